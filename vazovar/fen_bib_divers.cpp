// The members that talk to the person (boxes, the message bar, the beep,
// the hourglass, sound), run code by name, act on menu options and code
// timers, and the remaining ones: versions, memory, environment, modules,
// pictures, modes and bindings.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "controls/bul.h"
#include "controls/chp_lien.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/prj.h"
#include "data/qf.h"
#include "output/img.h"
#include "output/img_cache.h"
#include "sb/lib.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen_bib.h"
#include "vazovar/fen_bib_membres.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen_code.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_info.h"
#include "vazovar/fen_menus.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_statique.h"
#include "vazovar/fen_titres.h"
#include "vazovar/run_timer.h"
#include "vazovar/son.h"
#include "win/msgbox.h"
#include "win/system.h"
#include "win/task.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_FENETRE_INCONNUE = 2081, MSG_FENETRE_INVALIDE = 2082, MSG_TYPE_PREMIER = 2091,
                        MSG_INTROUVABLE = 2108, MSG_EVENEMENT = 4025;
constexpr std::uint16_t MSG_CHARGE = 2669, MSG_DECHARGE = 2674;
constexpr std::uint16_t TITRE = 32767;
constexpr std::int16_t TEXTE_MESSAGE = 260, OPTION = 21, TEXTE_JAUGE = 100;

// The text of the yes/no and confirm boxes: from argument 2 when argument 1
// is a 16-bit integer and a second argument exists.
bool PremierEntier() { return cFEN_TypeArgument(1) == TYP_ENTIER && nFEN_NbArguments() >= 2; }

// Menu option states: [window,] option ... with the state letter.
std::int16_t EtatOptions(char letter) {
  std::int16_t count = nFEN_NbArguments(), first = 1;
  FEN_Contexte* w = pstFEN_FenetreDesFonctions();
  char text[FEN_NOM];
  // A window name is looked for only when an option can follow it. If argument 1 names no window,
  // it is itself taken as an option of the functions' window.
  if (count > 1)
    if (FEN_Contexte* named = pstFEN_FenetreArgument(pszFEN_Argument(1, text, FEN_NOM - 1))) {
      w = named;
      first = 2;
    }
  if (!w) return 0;
  // The outcome of each change is not looked at, so an option that fails does not stop those after
  // it.
  for (std::int16_t i = first; i <= count; ++i) bFEN_EtatOptionMenu(w, letter, pszFEN_Argument(i, text, OPTION));
  return 0;
}

// MenuMarquage and MenuEtat: the option's state, the window named when two
// arguments are given.
std::int16_t LitEtatOption(std::int16_t mark, std::int16_t* answer) {
  char text[FEN_NOM];
  // With one argument and no such window the answer becomes -1, which nBIB_MenuMarquage turns into
  // 0 and nBIB_MenuEtat passes on.
  FEN_Contexte* w = pstFEN_FenetreDesFonctions();
  std::int16_t option = 1;
  if (nFEN_NbArguments() >= 2) {
    w = pstFEN_FenetreArgument(pszFEN_Argument(1, text, FEN_NOM - 1));
    if (!w) return nFEN_Signale(MSG_FENETRE_INCONNUE, text);
    option = 2;
  }
  *answer = w ? nFEN_LitEtatOptionMenu(w, mark, pszFEN_Argument(option, text, 50)) : -1;
  return 1;
}

// A fatal report of a module's loading (2669...) or unloading (2674...).
std::int16_t Module(std::int16_t (*work)(const char*), std::uint16_t first, std::int16_t last) {
  char name[FEN_NOM];
  pszFEN_Argument(1, name, FEN_NOM - 1);
  // The work function and the report both get the upper-case name. The cast to unsigned char is
  // needed because toupper is undefined for negative values, which accented letters can have.
  for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  std::int16_t r = work(name);
  // Codes 1 to last have consecutive messages: code 2 from loading gives 2669 + 2 - 1 = 2670. A
  // code outside that range gives the result 0 without a report, and code 0 gives the result 1.
  if (r >= 1 && r <= last) {
    nFEN_ErreurFatale(static_cast<std::uint16_t>(first + r - 1), name);
    return FEN_ETAT_ERREUR;
  }
  return nFEN_ResultatEntier(r == 0 ? 1 : 0);
}

// The code a process name of argument 1 designates.
struct Traitement {
  char szNom[256];
  FEN_Contexte* pFenetre;
  FEN_Objet* pObjet;
  std::uint16_t wMessage;  // why none was found (0: say nothing)
  win::FARPTR lpCode;
};
Traitement TraitementArgument() {
  Traitement t{};
  pszFEN_Argument(1, t.szNom, sizeof t.szNom - 1);
  // A null lpCode is the sign that no code was found. pFenetre can be null even when there is
  // code, so nBIB_Timer and nBIB_Evenement test it separately.
  t.lpCode = bEVE_AnalyseTraitement(t.szNom, &t.pFenetre, &t.pObjet, &t.wMessage);
  return t;
}
// Without a message the member just ends with status 0; with one, the answer to the report decides
// between 0 and 32.
std::int16_t TraitementAbsent(const Traitement& t) { return t.wMessage ? nFEN_Signale(t.wMessage, t.szNom) : 0; }

}  // namespace

// ---- boxes and texts ----

std::int16_t nBIB_Message() {
  char text[TEXTE_MESSAGE + 1];
  pszFEN_Argument(1, text, TEXTE_MESSAGE);
  // Without a window for the functions the text is dropped silently.
  if (FEN_Contexte* w = pstFEN_FenetreDesFonctions()) nFEN_TexteBarreMessage(w, 0, 0, text);
  return 0;
}

std::int16_t nBIB_Erreur() {
  // The table demands one argument, so the joined text cannot be null here.
  nFEN_Erreur(pszFEN_JoindreArguments(1));
  return 0;
}

std::int16_t nBIB_Info() {
  nFEN_Info(pszFEN_JoindreArguments(1));
  return 0;
}

std::int16_t nBIB_OuiNon() {
  // Only a 16-bit 0 followed by another argument is taken out of the text: (0, "Quit?") shows
  // "Quit?" alone and passes 1 to the box, while (1, "Quit?") joins both as lines.
  bool noDefault = PremierEntier() && nFEN_ArgumentEntier(1, 1) == 0;
  const char* text = pszFEN_JoindreArguments(noDefault ? 2 : 1);
  return nFEN_ResultatEntier(bFEN_OuiNon(text, noDefault ? 1 : 0) ? 1 : 0);
}

std::int16_t nBIB_Confirmer() {
  bool withMode = PremierEntier();
  // Any 16-bit first argument with a second behind it is the mode here and stays out of the text,
  // unlike in nBIB_OuiNon. A single argument is text, shown with mode 1.
  std::int16_t mode = withMode ? nFEN_ArgumentEntier(1, 1) : 1;
  return nFEN_ResultatEntier(nFEN_Confirmer(pszFEN_JoindreArguments(withMode ? 2 : 1), mode));
}

std::int16_t nBIB_TitreSuivant() {
  // TITRE is one less than the work buffer's 32,768 bytes, which leaves room for the closing zero.
  // Without an argument an empty title is passed on, whereas nBIB_TitreEnCours then does nothing.
  vFEN_FixeTitreBoite(pszFEN_Argument(1, pszFEN_Travail(), TITRE));
  return 0;
}

std::int16_t nBIB_TitreEnCours() {
  if (nFEN_NbArguments() == 0) return 0;
  if (FEN_Contexte* w = pstFEN_FenetreDesFonctions()) nFEN_FixeTitre(w, pszFEN_Argument(1, pszFEN_Travail(), TITRE));
  return 0;
}

std::int16_t nBIB_DF4() {
  // The table asks for no argument, so the joined text may be null; then no box is shown and only
  // the closing is prepared.
  if (const char* text = pszFEN_JoindreArguments(1)) nFEN_Info(text);
  FEN_Contexte* root = pstFEN_PremiereFenetre();
  if (!root || !root->nLigneRegistre) return 0;
  return nFEN_PrepareFermeture(root->nLigneRegistre, root->nLigneRegistre, 0, 0) == 2 ? FEN_ETAT_ETAPE : 0;
}

std::int16_t nBIB_Bip() {
  win::MessageBeep(0);
  return 0;
}

std::int16_t nBIB_Rien() { return 0; }

std::int16_t nBIB_Version() { return nFEN_ResultatTexte("4.00A"); }

std::int16_t nBIB_LigneCommande() {
  char line[261];
  nFEN_LigneCommande(line, 260);
  return nFEN_ResultatTexte(line);
}

std::int16_t nBIB_Sablier() {
  // The text test must come first, because reading the number would convert a text in place. A
  // text switches the hourglass on when it begins with O or o, so "Oui" does and the text "1" does
  // not; a number does when it is not 0.
  bool on = nFEN_NbArguments() == 0 ||
            (bFEN_ArgumentTexte(1) ? [] {
              char c[2];
              pszFEN_Argument(1, c, 1);
              return c[0] == 'O' || c[0] == 'o';
            }()
                                    : nFEN_ArgumentEntier(1, 1) != 0);
  if (on) nFEN_Sablier();
  else nFEN_FinSablier();
  return 0;
}

std::int16_t nBIB_TraceCommandes() {
  // The sense is turned round: 0 or no argument passes 1, any other number passes 0.
  bINS_FixeTraceCommandes(nFEN_ArgumentEntier(1, 0) == 0 ? 1 : 0);
  return 0;
}

// ---- code by name, waits, resets ----

std::int16_t nBIB_Execute() {
  Traitement t = TraitementArgument();
  if (!t.lpCode) return TraitementAbsent(t);
  // A prepared step gives 8 + 2 = 10, so the arguments stay on the stack while the step is
  // pending. Any other answer gives 0 and the calling code goes on.
  return nEVE_LanceCode(t.pFenetre, t.pObjet, t.lpCode, 0) == 2 ? FEN_ETAT_GARDE | FEN_ETAT_ETAPE : 0;
}

// A wait of |n| hundredths with the messages processed: the controls'
// input is held for n >= 0, while a negative n lets the runtime's events
// run meanwhile (-1 waits for nothing).
std::int16_t nBIB_Multitache() {
  std::int32_t n = lFEN_ArgumentLong(1, 0);
  // -250 becomes a wait of 250 and -1 a wait of 0, not of 1. No argument counts as 0, with the
  // input held.
  std::int32_t duration = n == -1 ? 0 : n < 0 ? -n : n;
  // Unlike in nBIB_Execute, a step that could not be prepared is an error status here.
  return nFEN_LanceAttente(duration, n >= 0 ? 1 : 0, 0) == 2 ? FEN_ETAT_ETAPE : FEN_ETAT_ERREUR;
}

std::int16_t nBIB_InitFenetre() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (!w) return 0;
  // No argument and the number 1 both ask for the reset; any other number passes 0.
  std::int16_t reset = nFEN_NbArguments() < 1 || nFEN_ArgumentEntier(1, 1) == 1;
  return nFEN_LanceInit(w, reset) == 2 ? FEN_ETAT_ETAPE : 0;
}

std::int16_t nBIB_EcranVersFichier() {
  char name[FEN_NOM];
  // When no window answers to the name, nothing is saved and nothing is reported.
  if (FEN_Contexte* w = pstFEN_FenetreArgument(pszFEN_Argument(1, name, FEN_NOM - 1)))
    nCHP_SauveLies(w->pTete.get(), 0);
  return 0;
}

std::int16_t nBIB_FichierVersEcran() {
  char name[FEN_NOM];
  if (FEN_Contexte* w = pstFEN_FenetreArgument(pszFEN_Argument(1, name, FEN_NOM - 1)))
    nCHP_RafraichitLies(w->pTete.get(), 0);
  return 0;
}

// ---- menus ----

std::int16_t nBIB_MenuSelectPlus() { return EtatOptions('+'); }
std::int16_t nBIB_MenuSelectMoins() { return EtatOptions('-'); }
std::int16_t nBIB_MenuMarque() { return EtatOptions('M'); }
std::int16_t nBIB_MenuDemarque() { return EtatOptions('D'); }
std::int16_t nBIB_MenuInvisible() { return EtatOptions('I'); }

std::int16_t nBIB_MenuMarquage() {
  std::int16_t answer = 0;
  if (!LitEtatOption(1, &answer)) return nFEN_ResultatEntier(0);
  // An option not found (-1) is not marked.
  return nFEN_ResultatEntier(answer > 0 ? 1 : 0);
}

std::int16_t nBIB_MenuEtat() {
  std::int16_t answer = 0;
  if (!LitEtatOption(0, &answer)) return nFEN_ResultatEntier(0);
  // State 1 is given as 4; other values, -1 included, go through unchanged.
  return nFEN_ResultatEntier(answer == 1 ? 4 : answer);
}

std::int16_t nBIB_MenuLibelle() {
  std::int16_t count = nFEN_NbArguments();
  char text[FEN_NOM];
  // Argument 1 is read as text before any conversion, since nFEN_ArgumentEntier would overwrite a
  // window's name with a number.
  FEN_Contexte* w = pstFEN_FenetreArgument(pszFEN_Argument(1, text, FEN_NOM - 1));
  if (count >= 3 && !w) {
    nFEN_Signale(MSG_FENETRE_INVALIDE, text);
    return FEN_ETAT_ERREUR;
  }
  std::int16_t number, label;
  // Two arguments can mean (window, number) or (number, label); whether the first names a window
  // decides. With three the first has to be a window, hence the report above. label is the
  // position where a new text would stand.
  if (w && count >= 2) {
    number = nFEN_ArgumentEntier(2, 0);
    label = 3;
  } else {
    w = pstFEN_FenetreDesFonctions();
    number = nFEN_ArgumentEntier(1, 0);
    label = 2;
  }
  char before[256] = {};
  if (w) {
    // Null when no label was given, so that the label is only read. The former label goes to a
    // buffer of its own because the new one occupies the work buffer.
    const char* replacement = count >= label ? pszFEN_Argument(label, pszFEN_Travail(), 32767) : nullptr;
    nFEN_LibelleOptionMenu(w, number, replacement, before, 255);
  }
  return nFEN_ResultatTexte(before);
}

// ---- timers, gauge, sound ----

std::int16_t nBIB_Timer() {
  if (nFEN_NbArguments() == 0) {
    // Called without arguments, the member starts nothing and gives the current timer's number, or
    // 0 when there is none.
    const RUN_TimerCode* t = pstRUN_TimerCourant();
    return nFEN_ResultatEntier(t ? t->nNumero : 0);
  }
  Traitement code = TraitementArgument();
  if (!code.lpCode) return TraitementAbsent(code);
  RUN_TimerCode t{};
  t.nNumero = nFEN_ArgumentEntier(3, 0);
  t.nValeur = nFEN_ArgumentEntier(4, -1);
  // The period counts hundredths of a second, fractions too.
  double hundredths = dFEN_ArgumentReel(2, 0);
  // Ten milliseconds to the hundredth: 2.5 gives 25. The tests keep the conversion within 32 bits:
  // zero, negative values and not-a-number give 0, and from 4e8 on the largest value is used.
  t.dwPeriode = !(hundredths > 0) ? 0u : hundredths >= 4e8 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(hundredths * 10);
  t.lpCode = code.lpCode;
  // Code without a window of its own is tied to the functions' window.
  t.pFenetre = code.pFenetre ? code.pFenetre : pstFEN_FenetreDesFonctions();
  t.dwDernier = win::GetTickCount();
  // A timer already running under this positive number is ended before the new one is added; with
  // 0 or no number none is ended.
  if (t.nNumero > 0) nRUN_FinTimer(t.nNumero);
  return nFEN_ResultatEntier(nRUN_AjouteTimer(&t));
}

std::int16_t nBIB_FinTimer() { return nFEN_ResultatEntier(nRUN_FinTimer(nFEN_ArgumentEntier(1, 0))); }

std::int16_t nBIB_Jauge() {
  FEN_Contexte* w = pstFEN_FenetreDesFonctions();
  if (!w) return 0;
  if (nFEN_NbArguments() == 0) {
    vFEN_EffaceJauge(w);
    return 0;
  }
  double value = dFEN_ArgumentReel(1, 0), maximum = dFEN_ArgumentReel(2, 100);
  // 45 of 60 gives 75. A maximum of 0 counts as full, which avoids the division.
  double percent = maximum == 0 ? 100 : value * 100 / maximum;
  // A value outside its range shows an empty or a full gauge.
  if (!(percent > 0)) percent = 0;
  if (percent > 100) percent = 100;
  char text[TEXTE_JAUGE + 1] = {};
  if (nFEN_NbArguments() >= 3) pszFEN_Argument(3, text, TEXTE_JAUGE);
  auto first = static_cast<std::uint32_t>(lFEN_ArgumentLong(4, 0x0000FF));
  auto second = static_cast<std::uint32_t>(lFEN_ArgumentLong(5, 0xFFFFFF));
  // The value is within 0 to 100 by now, not-a-number having become 0 in the negated test above,
  // so the cast is defined. It drops the fraction: 1 of 3 shows 33.
  bFEN_AfficheJauge(w, static_cast<std::int16_t>(percent), text, first, second);
  return 0;
}

std::int16_t nBIB_SonInit() {
  if (nFEN_NbArguments() > 2) return 0;
  char device[FEN_NOM];
  vSON_Initialise(pszFEN_Argument(1, device, FEN_NOM - 1), nFEN_ArgumentEntier(2, 0));
  return 0;
}

std::int16_t nBIB_Son() {
  if (nFEN_NbArguments() == 0) return 0;
  // Argument 2 must already be a 16-bit integer: a long or a text is not converted but reported as
  // fatal. When it is absent, 1 is used.
  if (nFEN_NbArguments() >= 2 && cFEN_TypeArgument(2) != TYP_ENTIER) return nFEN_ErreurFatale(MSG_TYPE_PREMIER);
  char file[FEN_NOM];
  nSON_JoueFichier(pszFEN_Argument(1, file, FEN_NOM - 1), static_cast<std::uint16_t>(nFEN_ArgumentEntier(2, 1)));
  return 0;
}

// ---- bindings ----

namespace {

constexpr std::uint16_t LIEN_APRES = 0x08, LIEN_NOMME = 0x80;

// One binding of the process to a holder's list the flags name.
bool Lie(const Traitement& t, EVE_Liaisons* holder, win::HWND target, std::uint16_t flags,
         std::uint16_t message, std::uint16_t id) {
  EVE_DemandeLiaison r{};
  r.bApres = (flags & LIEN_APRES) ? 1 : 0;
  r.hCible = target;
  r.wCible = flags;
  r.pHolder = holder;
  r.stLiaison = {message, id, t.lpCode, Lien<FEN_Contexte>::De(t.pFenetre), Lien<FEN_Objet>::De(t.pObjet)};
  // The global flags are tested before the holder is needed, as callers pass a null holder with
  // them. If both were set only the first list would be served, so nBIB_Evenement calls twice for
  // "*.*".
  if (flags & EVE_CIBLE_TOUTES_FENETRES) return bEVE_AjouteLiaisonGlobale(1, &r) != 0;
  if (flags & EVE_CIBLE_TOUS_OBJETS) return bEVE_AjouteLiaisonGlobale(0, &r) != 0;
  return bEVE_AjouteLiaison(&r) != 0;
}

}  // namespace

std::int16_t nBIB_Evenement() {
  auto message = static_cast<std::uint16_t>(nFEN_ArgumentEntier(3, 0));
  std::uint16_t pass = nFEN_ArgumentEntier(4, 0) ? LIEN_APRES : EVE_CIBLE_AVANT;
  // Set before anything can fail, so the early returns below leave 0; only success replaces it
  // with the identifier.
  nFEN_ResultatEntier(0);
  if (!bFEN_ArgumentTexte(1) || !bFEN_ArgumentTexte(2)) return nFEN_ErreurFatale(MSG_EVENEMENT);
  Traitement t = TraitementArgument();
  if (!t.lpCode) return TraitementAbsent(t);
  char raw[256], target[256];
  pszFEN_Argument(2, raw, sizeof raw - 1);
  // raw keeps the name as given, for the reports; target loses its blanks and goes to upper case
  // for the searches.
  std::memcpy(target, raw, sizeof target);
  pszCHN_SupprimeBlancs(target);
  for (char* c = target; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  // Both bindings of "*.*" carry this one identifier, so the single number returned stands for the
  // two.
  std::uint16_t id = nEVE_IdentifiantLibre(pstEVE_TableLiaisons());
  win::HWND runs = t.pFenetre ? t.pFenetre->hFenetre : 0;
  bool ok = true;
  std::size_t n = std::strlen(target);
  if (target[0] == '*') {
    // "*.*" binds to all windows and all objects, "*." to windows only, its character at index 2
    // being the closing zero. Any other target beginning with * ends with result 0 and no report.
    if (std::strcmp(target, "*.*") && std::strcmp(target, "*.")) return 0;
    ok = Lie(t, nullptr, runs, EVE_CIBLE_TOUTES_FENETRES | pass, message, id);
    if (ok && target[2] == '*') ok = Lie(t, nullptr, runs, EVE_CIBLE_TOUS_OBJETS | pass, message, id);
  } else if (n > 2 && std::strcmp(target + n - 2, ".*") == 0) {
    // Cuts the target down to the window's name: "CLIENT.*" has 8 characters, and a zero at index
    // 6 leaves "CLIENT". The test n > 2 sends a bare ".*" to the last branch.
    target[n - 2] = 0;
    FEN_Contexte* w = pstFEN_ChercheFenetre(target);
    if (!w) return nFEN_ChampInconnu(raw);
    // The binding joins the window's list for its objects, not its own list, which the last branch
    // uses.
    ok = Lie(t, &w->stLiaisonsObjets, w->hFenetre, EVE_CIBLE_FENETRE | EVE_CIBLE_OBJETS_FENETRE | pass, message, id);
  } else {
    FEN_Contexte* in = nullptr;
    FEN_Objet* o = target[0] ? pstFEN_ResoudNom(target, &in) : nullptr;
    // A field takes precedence over a window of the same name. An empty target skips both searches
    // and is reported as an unknown field.
    FEN_Contexte* w = o || !target[0] ? nullptr : pstFEN_ChercheFenetre(target);
    if (o) ok = Lie(t, &o->stLiaisons, o->hControle, EVE_CIBLE_OBJET | pass, message, id);
    else if (w) ok = Lie(t, &w->stLiaisons, w->hFenetre, EVE_CIBLE_FENETRE | LIEN_NOMME | pass, message, id);
    else return nFEN_ChampInconnu(raw);
  }
  // An identifier above 32767 shows as negative in the 16-bit result; nBIB_FinEvenement casts it
  // back to unsigned and finds the same bits.
  return ok ? nFEN_ResultatEntier(static_cast<std::int16_t>(id)) : 0;
}

std::int16_t nBIB_FinEvenement() {
  auto id = static_cast<std::uint16_t>(nFEN_ArgumentEntier(1, 0));
  return nFEN_ResultatEntier(nEVE_FinLiaison(id) ? 1 : 0);
}

// ---- the others ----

std::int16_t nBIB_Environnement() {
  if (nFEN_NbArguments() == 0) return nFEN_ResultatTexte(pszINS_Environnement());
  char name[FEN_NOM];
  pszFEN_Argument(1, name, FEN_NOM - 1);
  // The line of that name: PATH is not PATHEXT.
  std::size_t n = std::strlen(name);
  // "PATH" becomes "PATH=" if both the sign and the closing zero still fit; the two bytes copied
  // are exactly these. An empty name is left alone.
  if (n && name[n - 1] != '=' && n + 1 < sizeof name) std::memcpy(name + n, "=", 2);
  char* out = pszFEN_Travail();
  // The work buffer may hold an older text, so a failed search has to empty it.
  if (!bINS_ChercheEnvironnement(name, out, 32767)) out[0] = 0;
  return nFEN_ResultatTexte(out);
}

// The table presets a 16-bit integer; a long is set in its place because a larger amount would not
// fit.
std::int16_t nBIB_MemoireLibre() { return nFEN_ResultatLong(static_cast<std::int32_t>(win::GetFreeSpace(0))); }

std::int16_t nBIB_SourisPosH() {
  const FEN_Contexte* w = pstFEN_ContexteCourantValide();
  return nFEN_ResultatEntier(w ? static_cast<std::int16_t>(w->ptSouris.x) : 0);
}

std::int16_t nBIB_SourisPosV() {
  const FEN_Contexte* w = pstFEN_ContexteCourantValide();
  return nFEN_ResultatEntier(w ? static_cast<std::int16_t>(w->ptSouris.y) : 0);
}

std::int16_t nBIB_HRaz() {
  char file[FEN_NOM];
  pszFEN_Argument(1, file, FEN_NOM - 1);
  WR_RefVariable item{};
  constexpr std::int16_t SANS_MOTEUR = 3, FICHIER_INCONNU = 4;
  std::int16_t r = nQF_PremiereRubrique(file, &item);
  // Without an analysis open no file is known either.
  if (r == SANS_MOTEUR || r == FICHIER_INCONNU) return nFEN_ErreurFatale(MSG_INTROUVABLE, file);
  // Every element of every item takes the empty text in its own type.
  for (; r == 0; r = nQF_RubriqueSuivante(&item)) {
    // A count of 0 stands for a single element.
    std::uint16_t count = item.wNombre ? item.wNombre : 1;
    auto* at = static_cast<std::uint8_t*>(win::PtrFromFar(item.pAdresse, static_cast<std::uint32_t>(count) * item.wLongueur + 1));
    // An item without an address is skipped, but the walk goes on to the next one.
    for (std::uint16_t e = 0; at && e < count; ++e) {
      CHP_Lien link{};
      // Elements lie end to end: three of length 10 start at 0, 10 and 20. Each gets a link of its
      // own, with a count of 1, so that it is converted as a single value.
      link.lpStockage = win::FarFromPtr(at + static_cast<std::size_t>(e) * item.wLongueur);
      link.cType = item.bType;
      link.wTaille = item.wLongueur;
      link.wNombre = 1;
      nCHP_TexteVersLiaison("", &link);
    }
  }
  return 0;
}

std::int16_t nBIB_InfoObjet() { return nFEN_InfoObjet(); }

std::int16_t nBIB_ChargeImage() {
  FEN_Contexte* w = pstFEN_FenetreDesFonctions();
  std::int16_t n = static_cast<std::int16_t>(nFEN_ArgumentEntier(1, 1) - 1);
  // The caller counts from 1, the list from 0 to 8; numbers outside are brought to the nearest
  // end, so 12 gives 8 and 0 gives 0.
  n = n < 0 ? 0 : n > 8 ? 8 : n;
  char file[FEN_NOM], letter[2];
  pszFEN_Argument(2, file, FEN_NOM - 1);
  std::uint16_t rows = static_cast<std::uint16_t>(nFEN_ArgumentEntier(3, 1));
  std::uint16_t columns = static_cast<std::uint16_t>(nFEN_ArgumentEntier(4, 1));
  pszFEN_Argument(5, letter, 1);
  if (!w) return 0;
  return nFEN_ResultatEntier(
      bIMG_ChargeImageListe(&w->stImages, n, file, rows, columns, letter[0] == 'C' || letter[0] == 'c', 0) ? 1 : 0);
}

std::int16_t nBIB_Imbrique() {
  std::int16_t n = nINS_NiveauImbrication();
  // A level above 0 is given less one: 3 gives 2 and 1 gives 0. Other values pass unchanged.
  return nFEN_ResultatEntier(n > 0 ? static_cast<std::int16_t>(n - 1) : n);
}

// The last parameter is the highest code that has a message: 2669 to 2673 for loading, 2674 to
// 2676 for unloading.
std::int16_t nBIB_ChargeProcedure() { return Module(nPRJ_ChargeModule, MSG_CHARGE, 5); }
std::int16_t nBIB_DechargeProcedure() { return Module(nPRJ_DechargeModule, MSG_DECHARGE, 3); }

std::int16_t nBIB_InfoBitmap() {
  char name[FEN_NOM], info[261] = {};
  pszIMG_InfoImage(pszFEN_Argument(1, name, FEN_NOM - 1), info, 260);
  return nFEN_ResultatTexte(info);
}

std::int16_t nBIB_TrameImage() {
  // Read before the change, because the member's result is the former setting.
  std::int16_t before = bIMG_Tramage();
  vIMG_FixeTramage(nFEN_ArgumentEntier(1, 0));
  return nFEN_ResultatEntier(before);
}

std::int16_t nBIB_ChampSansEspace() { return nFEN_ResultatEntier(nCHP_FixeSansEspace(nFEN_ArgumentEntier(1, 0))); }

std::int16_t nBIB_BulleActive() {
  BUL_Bulle* r = pstBUL_Bulle();
  // Without an argument tooltips are switched on.
  return nFEN_ResultatEntier(nBUL_Active(r, nFEN_ArgumentEntier(1, 1)));
}

std::int16_t nBIB_EspaceSignificatif() {
  // The former setting has to be taken before the next line replaces it.
  std::int16_t before = bQF_EspaceSignificatif();
  vQF_FixeEspaceSignificatif(nFEN_ArgumentEntier(1, 0));
  return nFEN_ResultatEntier(before);
}

std::int16_t nBIB_Instance() { return nFEN_ResultatLong(static_cast<std::int32_t>(hFEN_InstanceDLL())); }

}  // namespace kv
