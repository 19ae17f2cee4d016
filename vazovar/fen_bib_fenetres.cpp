// The members that move the input between fields and act on whole windows:
// focus, opening, replacing and closing, the end of the program, display
// and size states, geometry, handles, MDI, and the names and indices of the
// current and next fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "sb/lib.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"
#include "vazovar/fen_bib.h"
#include "vazovar/fen_bib_membres.h"
#include "vazovar/fen_champs.h"
#include "vazovar/fen_code.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_outils.h"
#include "vazovar/run_programme.h"
#include "win/input.h"
#include "win/mdi.h"
#include "win/message.h"
#include "win/rect.h"
#include "win/task.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_FENETRE_INCONNUE = 2081, MSG_FENETRE_INVALIDE = 2082, MSG_TYPE_PREMIER = 2091,
                        MSG_TYPES = 2719, MSG_SOEUR_MODALE = 3873, MSG_SOEUR_PREMIERE = 3874;
constexpr std::int16_t EVE_REMPLACE = 27, EVE_FIN_PROGRAMME = 30;
// Starting flag sets of the Ouvre family, handed to OuvreParNom, which may add more from control
// bytes in the name. UTILISE and IMPRIME_ETAT both contain the two bits of OUVRE, so a change to
// the meaning of 1 or 2 touches all three.
constexpr std::uint16_t OUVRE = 3, OUVRE_FILLE = 2, OUVRE_SOEUR = 4, UTILISE = 0x83, IMPRIME_ETAT = 0x103;

// The report-closed indicator of iFinEtat.
win::PerClient<std::int16_t> gEtatFerme(KvSegment());

// The window of argument 1 (pstFEN_FenetreArgument, with the empty name
// for no argument).
FEN_Contexte* FenetreArgument() {
  // The limit passed is one less than the buffer, which leaves room for the terminating zero; the
  // same pairing is used wherever an argument is read.
  char name[FEN_NOM];
  return pstFEN_FenetreArgument(pszFEN_Argument(1, name, FEN_NOM - 1));
}

// The window of argument 1 or the functions' window without argument;
// message 2081 when a name finds none.
FEN_Contexte* FenetreOuCourante(std::int16_t* status) {
  *status = 0;
  // Without an argument the result can be null while *status stays 0. Callers must then stop
  // quietly with that status, since no report was made.
  if (nFEN_NbArguments() == 0) return pstFEN_FenetreDesFonctions();
  FEN_Contexte* w = FenetreArgument();
  if (!w) {
    // The name is read again for the report because the buffer FenetreArgument used is gone once
    // it returns.
    char name[FEN_NOM];
    *status = nFEN_Signale(MSG_FENETRE_INCONNUE, pszFEN_Argument(1, name, FEN_NOM - 1));
  }
  return w;
}

// A report after which the call stops whatever the answer.
std::int16_t Arrete(std::int16_t) { return FEN_ETAT_ERREUR; }

// Reports message id with the text of argument 1 and passes on the answer to the report. Callers
// that must stop whatever that answer is wrap the call in Arrete.
std::int16_t FenetreAbsente(std::uint16_t id) {
  char name[FEN_NOM];
  return nFEN_Signale(id, pszFEN_Argument(1, name, FEN_NOM - 1));
}

// The name of the window's current or next field, or its index; a window
// not found is reported, and the call stops unless it is ChampEnCours that
// the person let go on.
std::int16_t NomOuIndice(bool next, bool index, std::int16_t row, std::uint16_t missing) {
  // row chooses which index is asked for: the four members built on this pass 1, while
  // nBIB_ColonneEnCours passes 0 in its own call.
  FEN_Contexte* w = FenetreArgument();
  if (!w) {
    std::int16_t r = FenetreAbsente(missing);
    return next || index ? FEN_ETAT_ERREUR : r;
  }
  // Cleared first, so that a lookup that writes no name still gives an empty text.
  char name[FEN_NOM_OBJET] = {};
  // One lookup gives both answers, the index as its return value and the name in the buffer; index
  // then decides which of them becomes the result.
  std::int16_t n = next ? nFEN_IndiceSuivant(w, row, name) : nFEN_IndiceCourant(w, row, name);
  return index ? nFEN_ResultatEntier(n) : nFEN_ResultatTexte(name);
}

// The size state of a window: 0 normal, 1 minimized, 2 maximized; any
// other value only clears the size-by-code bit.
std::int16_t AfficheEtat(FEN_Contexte* w, std::int16_t state) {
  // kShow and kBits are parallel and indexed by state, so a new state needs an entry in both and a
  // wider range check below.
  static constexpr int kShow[] = {win::SW_SHOWNORMAL, win::SW_SHOWMINIMIZED, win::SW_SHOWMAXIMIZED};
  static constexpr std::uint16_t kBits[] = {FEN_ETAT_NORMAL, FEN_ETAT_ICONE, FEN_ETAT_ZOOM};
  if (state < 0 || state > 2) {
    w->dwFlags &= ~FEN_TAILLE_LIBRE;
    return 0;
  }
  // Set before ShowWindow, which sends its size messages before it returns, so code handling them
  // already finds the bit set.
  w->dwFlags |= FEN_TAILLE_LIBRE;
  if (w->hFenetre) win::ShowWindow(w->hFenetre, kShow[state]);
  // 0x1C covers the size bits; they are cleared together so that only the new one remains. This is
  // done even without a handle, so the state is remembered for a window that has none.
  w->wEtat = static_cast<std::uint16_t>((w->wEtat & ~0x1C) | kBits[state]);
  bUTI_TraiteMessages();
  return 0;
}

// Shared by Maximise, Restaure and Iconise, which differ only in the state number they pass. With
// no argument and no functions' window it returns 0 and changes nothing.
std::int16_t Affiche(std::int16_t state) {
  std::int16_t status;
  FEN_Contexte* w = FenetreOuCourante(&status);
  return w ? AfficheEtat(w, state) : status;
}

// The body of the Ouvre family: the name (its control bytes 1 to 4 add open
// flags), an alias before '=', a position after commas.
std::int16_t OuvreParNom(std::uint16_t flags) {
  // Worked example: "b=client,10,20" is raised to "B=CLIENT,10,20", then split into alias "B",
  // name "CLIENT", x 10 and y 20. The order matters: control bytes are taken out first, then the
  // alias, and the commas are looked for only in what follows the '='.
  char text[FEN_NOM];
  pszFEN_Argument(1, text, FEN_NOM - 1);
  char clean[FEN_NOM] = {};
  std::size_t n = 0;
  for (const char* p = text; *p; ++p) {
    static constexpr std::uint16_t kControles[] = {FEN_FLOTTANTE, FEN_PREMIER_PLAN, FEN_FILLE_MDI, FEN_VOLETS};
    // The byte value less one indexes kControles, so byte 2 adds FEN_PREMIER_PLAN. These bytes are
    // not copied to clean and so never reach the file name. Only the letters a to z are raised;
    // accented ones stay as they are.
    if (*p >= 1 && *p <= 4) flags = static_cast<std::uint16_t>(flags | kControles[*p - 1]);
    else clean[n++] = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
  }
  char alias[FEN_NOM] = {};
  char* name = clean;
  if (char* eq = std::strchr(clean, '=')) {
    *eq = 0;
    std::snprintf(alias, sizeof alias, "%s", clean);
    name = eq + 1;
  }
  // -1 is passed on for a coordinate the name does not give: "CLIENT,10" leaves y at -1.
  std::int16_t x = -1, y = -1;
  if (char* comma = std::strchr(name, ',')) {
    *comma = 0;
    // The second comma need not be cut out, because atoi stops reading x when it meets it.
    char* second = std::strchr(comma + 1, ',');
    x = static_cast<std::int16_t>(std::atoi(comma + 1));
    if (second) y = static_cast<std::int16_t>(std::atoi(second + 1));
  }
  // A deferred opening only queues a request when the program already has a window. The alias
  // travels as typed, since the automatic one is worked out on the direct path below. With no
  // window yet, the deferred flag is dropped and the window opens at once as a modal daughter.
  if (flags & FEN_DIFFEREE) {
    if (pstFEN_PremiereFenetre()) {
      auto* request = static_cast<FEN_DemandeDifferee*>(pMEM_AlloueSansErreur(sizeof(FEN_DemandeDifferee)));
      if (!request) return FEN_ETAT_ERREUR;
      *request = FEN_DemandeDifferee{};
      std::snprintf(request->szFichier, sizeof request->szFichier, "%.80s", name);
      std::snprintf(request->szAlias, sizeof request->szAlias, "%s", alias);
      request->nX = x;
      request->nY = y;
      request->wFlags = flags;
      // The request goes with the event and is not freed here, so it must come from the heap and
      // not from this stack frame.
      bEVE_PosteEvenement(pstFEN_ContexteCourantValide(), EVE_REMPLACE, request);
      return FEN_ETAT_FIN;
    }
    flags = static_cast<std::uint16_t>((flags & ~FEN_DIFFEREE) | FEN_MODALE | FEN_FILLE);
  }
  vFEN_AliasAutomatique(name, alias);
  char file[FEN_NOM];
  std::snprintf(file, sizeof file, "%s", name);
  // An embedded window's file gets the default extension only if its name holds no dot at all:
  // "FACTURE" becomes "FACTURE.KVE", while "FACTURE.ABC" is kept. The length given to strncat
  // leaves room for its terminator.
  if ((flags & FEN_IMBRIQUEE) && !std::strchr(file, '.')) std::strncat(file, ".KVE", sizeof file - std::strlen(file) - 1);
  std::int16_t r = nFEN_OuvreFenetre(file, alias, x, y, flags);
  // An answer of 2 means a step was prepared that the caller has to run, and 4 is a failure; other
  // answers let the code go on with 0.
  return r == 2 ? FEN_ETAT_GARDE | FEN_ETAT_ETAPE : r == 4 ? FEN_ETAT_ERREUR : 0;
}

// The window's outer rectangle (relative to its mother's for an MDI
// daughter) and its client rectangle.
void Rectangles(const FEN_Contexte* w, win::RECT* outer, win::RECT* client) {
  win::GetWindowRect(w->hFenetre, outer);
  if (w->wMDI == 2) {
    win::RECT parent;
    win::GetWindowRect(win::GetParent(w->hFenetre), &parent);
    // The parent of an MDI daughter is the client window of its mother. With that window at left
    // 100, top 50 and the daughter at 130, 90 on the screen, outer starts at 30, 40 and its size
    // is unchanged.
    win::OffsetRect(outer, -parent.left, -parent.top);
  }
  win::GetClientRect(w->hFenetre, client);
}

// The program's first window when it is an MDI mother.
FEN_Contexte* MereMDI() {
  FEN_Contexte* first = pstFEN_PremiereFenetre();
  return first && first->wMDI == 1 ? first : nullptr;
}

}  // namespace

// ---- focus ----

std::int16_t nBIB_RepriseSaisie() {
  FEN_Objet* o = pstFEN_ChampArgument();
  if (!o) {
    char name[FEN_NOM];
    return nFEN_ChampInconnu(pszFEN_Argument(1, name, FEN_NOM - 1));
  }
  FEN_Contexte* w = o->pFenetre.get();
  if (!w) return 0;
  // While the window is being displayed the focus may not be moved. Answer 3 to the refusal lets
  // the code continue without the move; any other answer stops it.
  if (w->dwFlags & FEN_AFFICHAGE) return nMSG_RefuseFonction(1, o) == 3 ? 0 : FEN_ETAT_ERREUR;
  // A focus change asked for earlier may still be queued; it is withdrawn so that it cannot take
  // the focus away from the field set here.
  if (FEN_Objet* next = w->pDemande.get()) bEVE_AnnuleEvenement(w, EVE_FOCUS, static_cast<std::int16_t>(next->hObjet));
  vFEN_ChangeChampCourant(w, o);
  vFEN_MarqueFocusForce(w);
  vFEN_MarqueFocusDemande(w, 1);
  w->dwFlags |= FEN_FOCUS_SUIVI;
  return FEN_ETAT_FIN;
}

// Places the current field and returns 0, without the forced-focus marks and the FEN_ETAT_FIN of
// nBIB_RepriseSaisie.
std::int16_t nBIB_EcranPremier() {
  FEN_Objet* o = pstFEN_ChampArgument();
  if (!o) {
    char name[FEN_NOM];
    return nFEN_ChampInconnu(pszFEN_Argument(1, name, FEN_NOM - 1));
  }
  vFEN_PlaceChampCourant(o, 0);
  return 0;
}

std::int16_t nBIB_RenvoieTouche() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  // The refusal applies only when there is a current window in display; without a window the key
  // is sent back normally.
  if (w && (w->dwFlags & FEN_AFFICHAGE)) return nMSG_RefuseFonction(2, w->pCourant.get()) == 3 ? 0 : FEN_ETAT_ERREUR;
  char key[FEN_NOM];
  pszFEN_Argument(1, key, FEN_NOM - 1);
  vEVE_DemandeRetourHote(1);
  // With no argument the key is "ESC"; an argument that is present but empty is passed as it is.
  vINS_ResultatTouche(nFEN_NbArguments() ? key : "ESC");
  return FEN_ETAT_HOTE;
}

std::int16_t nBIB_ChampEnCours() { return NomOuIndice(false, false, 1, MSG_FENETRE_INCONNUE); }
std::int16_t nBIB_ChampSuivant() { return NomOuIndice(true, false, 1, MSG_FENETRE_INVALIDE); }
std::int16_t nBIB_IndiceEnCours() { return NomOuIndice(false, true, 1, MSG_FENETRE_INCONNUE); }
std::int16_t nBIB_IndiceSuivant() { return NomOuIndice(true, true, 1, MSG_FENETRE_INVALIDE); }

// Gives -1 for an unknown window and makes no report, unlike the four members above.
std::int16_t nBIB_ColonneEnCours() {
  FEN_Contexte* w = FenetreArgument();
  char name[FEN_NOM_OBJET] = {};
  return nFEN_ResultatEntier(w ? nFEN_IndiceCourant(w, 0, name) : -1);
}

std::int16_t nBIB_FenEnCours() {
  const FEN_Contexte* w = pstFEN_Focus();
  return nFEN_ResultatTexte(w ? pszFEN_NomFenetre(w) : "");
}

std::int16_t nBIB_FenPrecedente() {
  const FEN_Contexte* w = pstFEN_FocusPerdu();
  return nFEN_ResultatTexte(w ? pszFEN_NomFenetre(w) : "");
}

std::int16_t nBIB_NombreFenetre() { return nFEN_ResultatEntier(nFEN_NbFenetresAvecHandle()); }

// Counts the occurrences of a control; the indices in the name are split off but play no part. A
// name without a window part is looked up in the functions' window. An unknown window gives 0
// without a report, and a name that cannot be split returns before a result is set.
std::int16_t nBIB_Occurrence() {
  char name[FEN_NOM];
  pszFEN_Argument(1, name, FEN_NOM - 1);
  char window[FEN_NOM], control[FEN_NOM_OBJET];
  std::int16_t indices[8];
  if (!bFEN_DecoupeNom(name, window, control, indices, 8)) return 0;
  FEN_Contexte* w = window[0] ? pstFEN_ChercheFenetre(window) : pstFEN_FenetreDesFonctions();
  std::int16_t count = 0;
  if (w) pstFEN_ChercheObjet(w, control, &count);
  return nFEN_ResultatEntier(count);
}

std::int16_t nBIB_NumHelp() {
  char name[FEN_NOM];
  FEN_Contexte* window = nullptr;
  FEN_Objet* o = pstFEN_ResoudNom(pszFEN_Argument(1, name, FEN_NOM - 1), &window);
  if (!o) return nFEN_ChampInconnu(name);
  return nFEN_ResultatLong(static_cast<std::int32_t>(o->dwAide));
}

// ---- windows ----

std::int16_t nBIB_Ouvre() { return OuvreParNom(OUVRE); }
std::int16_t nBIB_OuvreFille() { return OuvreParNom(OUVRE_FILLE); }
std::int16_t nBIB_Utilise() { return OuvreParNom(UTILISE); }
std::int16_t nBIB_ImprimeEtat() { return OuvreParNom(IMPRIME_ETAT); }

std::int16_t nBIB_OuvreSoeur() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  // This test must come first, as the next one reads the window's open flags.
  if (!w || !w->hFenetre) return nFEN_ErreurFatale(MSG_SOEUR_PREMIERE);
  if (w->wOuverture & FEN_MODALE) return nFEN_ErreurFatale(MSG_SOEUR_MODALE);
  return OuvreParNom(OUVRE_SOEUR);
}

std::int16_t nBIB_Ferme() {
  vFEN_SansResultat();
  FEN_Contexte* w = FenetreArgument();
  if (!w) {
    // The answer to the report is ignored on purpose of the return below: closing an unknown
    // window never stops the code.
    FenetreAbsente(MSG_FENETRE_INCONNUE);
    return 0;
  }
  // Noted before any closing starts; nBIB_FinEtat reads this mark and clears it.
  if (w->wOuverture & FEN_IMBRIQUEE) *gEtatFerme = 1;
  FEN_Contexte* current = pstFEN_ContexteCourantValide();
  // The code closes its own window or one of that window's parents.
  bool own = current && (w == current || bFEN_EstDescendant(w->nLigneRegistre, current->nLigneRegistre));
  // Two ways to close follow. A window that is neither the running code's own nor modal with code
  // is closed directly through its register line. The others get WM_CLOSE, since their code has to
  // unwind first.
  bool modalWithCode = (w->wOuverture & FEN_MODALE) && w->nCodes[0];
  if (!own && !modalWithCode) {
    if (!w->nLigneRegistre) return 0;
    return nFEN_PrepareFermeture(w->nLigneRegistre, w->nLigneRegistre, 0, 0) == 2
               ? FEN_ETAT_GARDE | FEN_ETAT_ETAPE
               : 0;
  }
  // The window is already running its closing code, so a Ferme called from there does nothing
  // instead of starting the close again.
  if (w->dwFlags & FEN_CODE_FERMETURE) return 0;
  // Must precede the SendMessage, which runs the window procedure before it returns.
  w->dwFlags |= FEN_FERMETURE_HOTE;
  if (w->hFenetre && win::IsWindow(w->hFenetre)) win::SendMessage(w->hFenetre, win::WM_CLOSE, 0, 0);
  // The close is an event of the modal window; when the code is another
  // window's, a pass of the loop takes it now, or the window would stay
  // until the next input (for code run by the host, after its answer).
  if (!own && nFEN_LanceAttente(0, 0, 1) == 2) return FEN_ETAT_GARDE | FEN_ETAT_ETAPE;
  return FEN_ETAT_GARDE | FEN_ETAT_FIN;
}

std::int16_t nBIB_Raz() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (!w) return 0;
  return nFEN_LanceRaz(w, nFEN_ArgumentEntier(1, 0)) == 2 ? FEN_ETAT_ETAPE : 0;
}

std::int16_t nBIB_FinProgramme() {
  if (const char* text = pszFEN_JoindreArguments(1)) {
    nFEN_Info(text);
    vMSG_NoteLocalisation(pszFEN_NomFonction());
    vINS_ResultatTouche("*E*");
  }
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (w) {
    // The end is queued, not carried out here: the function returns first and the event is handled
    // afterwards.
    bEVE_PosteEvenement(w, EVE_FIN_PROGRAMME, w);
    w->dwFlags |= FEN_FERMETURE_HOTE;
  }
  return FEN_ETAT_FIN;
}

// Reading clears the indicator, so a second call gives 0 until Ferme closes another embedded
// window.
std::int16_t nBIB_FinEtat() {
  std::int16_t closed = *gEtatFerme;
  *gEtatFerme = 0;
  return nFEN_ResultatEntier(closed);
}

std::int16_t nBIB_Maximise() { return Affiche(2); }
std::int16_t nBIB_Restaure() { return Affiche(0); }
std::int16_t nBIB_Iconise() { return Affiche(1); }

std::int16_t nBIB_Geometrie() {
  FEN_Contexte* w = FenetreArgument();
  if (!w || !w->hFenetre) return Arrete(FenetreAbsente(MSG_FENETRE_INVALIDE));
  win::RECT outer, client;
  Rectangles(w, &outer, &client);
  win::RECT adjusted = client;
  std::uint32_t style = static_cast<std::uint32_t>(win::GetWindowLong(w->hFenetre, win::GWL_STYLE));
  // The client rectangle starts at 0, 0, so after the adjustment its left and top are minus the
  // frame thickness, with caption and menu counted in the top. Subtracting them from outer gives
  // the client origin: outer.top 100 and adjusted.top -50 give 150 for function 78.
  win::AdjustWindowRect(&adjusted, style, win::GetMenu(w->hFenetre) != 0);
  std::int16_t v = 0;
  switch (nFEN_IndexFonction()) {
    case 76: v = static_cast<std::int16_t>(outer.top); break;
    case 77: v = static_cast<std::int16_t>(outer.left); break;
    case 78: v = static_cast<std::int16_t>(outer.top - adjusted.top); break;
    case 79: v = static_cast<std::int16_t>(outer.left - adjusted.left); break;
    case 80: v = static_cast<std::int16_t>(outer.bottom - outer.top); break;
    case 81: v = static_cast<std::int16_t>(outer.right - outer.left); break;
    case 82: v = static_cast<std::int16_t>(client.bottom - client.top); break;
    default: v = static_cast<std::int16_t>(client.right - client.left); break;
  }
  return nFEN_ResultatEntier(v);
}

std::int16_t nBIB_FenEtat() {
  // Set first, so that an unknown or unopened window answers 8 without a report.
  nFEN_ResultatEntier(8);
  FEN_Contexte* w = FenetreArgument();
  if (!w || !w->hFenetre) return 0;
  // 0x1E0 covers the visibility bits, separate from the size bits 0x1C in the same word. Code
  // gives 8 when they match none of the four states.
  std::uint16_t state = w->wEtat & 0x1E0;
  auto Code = [](std::uint16_t bits) -> std::int16_t {
    switch (bits) {
      case FEN_ETAT_ECRAN: return 0;
      case FEN_ETAT_INACTIVE: return 1;
      case FEN_ETAT_CACHEE: return 2;
      case FEN_ETAT_HORS_ECRAN: return 16;
      default: return 8;
    }
  };
  if (nFEN_NbArguments() < 2) return nFEN_ResultatEntier(Code(state));
  if (bFEN_ArgumentTexte(2)) {
    char mode[2];
    pszFEN_Argument(2, mode, 1);
    std::uint16_t topmost = w->wOuverture & (FEN_FLOTTANTE | FEN_PREMIER_PLAN);
    char previous[2] = {static_cast<char>(topmost & FEN_FLOTTANTE ? 1 : topmost & FEN_PREMIER_PLAN ? 2 : 0), 0};
    // The mode is the byte value 0, 1 or 2, not a digit: the character "1" is 49 and changes
    // nothing. An empty text reads as 0 and clears both topmost flags. The previous mode is
    // returned in the same form in each case.
    std::uint8_t m = static_cast<std::uint8_t>(mode[0]);
    if (m <= 2) {
      w->wOuverture = static_cast<std::uint16_t>(w->wOuverture & ~(FEN_FLOTTANTE | FEN_PREMIER_PLAN));
      if (m == 1) w->wOuverture |= FEN_FLOTTANTE;
      if (m == 2) w->wOuverture |= FEN_PREMIER_PLAN;
      vFEN_PremierPlan(w, m == 2);
    }
    return nFEN_ResultatTexte(previous);
  }
  std::int16_t s = nFEN_ArgumentEntier(2, 0);
  win::RECT r;
  win::GetWindowRect(w->hFenetre, &r);
  bool offScreen = state == FEN_ETAT_HORS_ECRAN;
  // Brings back a window that was moved off the screen, to the position saved in ptEcran; it does
  // nothing for the other states.
  auto Revient = [&](bool redraw) {
    if (offScreen)
      win::SetWindowPos(w->hFenetre, 0, w->ptEcran.x, w->ptEcran.y, 0, 0,
                        win::SWP_NOSIZE | win::SWP_NOZORDER | (redraw ? 0 : win::SWP_NOREDRAW));
  };
  std::uint16_t bits = 0;
  switch (s) {
    case 0:
    case 1:
      win::ShowWindow(w->hFenetre, win::SW_SHOW);
      win::EnableWindow(w->hFenetre, s == 0);
      Revient(true);
      bits = s == 0 ? FEN_ETAT_ECRAN : FEN_ETAT_INACTIVE;
      break;
    case 2:
      // Activation is handed to a chosen window before hiding, otherwise Windows would pick the
      // next active window itself.
      if (!(w->wOuverture & FEN_MODALE) && win::GetActiveWindow() == w->hFenetre)
        if (FEN_Contexte* other = pstFEN_FenetreAActiver(w); other && other->hFenetre)
          win::SetActiveWindow(other->hFenetre);
      win::ShowWindow(w->hFenetre, win::SW_HIDE);
      win::EnableWindow(w->hFenetre, 0);
      // Saved only from an on-screen state. For a window already off the screen, r holds the
      // outside position and would overwrite the one to return to.
      if (state == FEN_ETAT_ECRAN || state == FEN_ETAT_INACTIVE) w->ptEcran = {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top)};
      Revient(false);
      bits = FEN_ETAT_CACHEE;
      break;
    // Returns at once, so the state bits below are not written to a window that is closing.
    case 8: return nBIB_Ferme();
    case 16:
      win::EnableWindow(w->hFenetre, 1);
      win::ShowWindow(w->hFenetre, win::SW_SHOW);
      if (!offScreen) w->ptEcran = {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top)};
      // Moved by its own size beyond the origin: a window 300 wide and 200 high goes to -300,
      // -200, still shown and enabled but outside the main screen.
      win::SetWindowPos(w->hFenetre, 0, -(r.right - r.left), -(r.bottom - r.top), 0, 0,
                        win::SWP_NOSIZE | win::SWP_NOZORDER);
      bits = FEN_ETAT_HORS_ECRAN;
      break;
    default: break;
  }
  w->wEtat = static_cast<std::uint16_t>((w->wEtat & ~0x1E0) | bits);
  if (bits != state) w->wOuverture = static_cast<std::uint16_t>(w->wOuverture & ~(FEN_FLOTTANTE | FEN_PREMIER_PLAN));
  return nFEN_ResultatEntier(Code(bits));
}

std::int16_t nBIB_FenTaille() {
  std::int16_t count = nFEN_NbArguments();
  // The argument count decides the form: none, or a name alone, only asks for the size; one number
  // sets the state; four numbers set the geometry; two or five are the same with a name in front.
  // Three or more than five are refused.
  bool named = count == 2 || count == 5 || (count == 1 && !bLIB_TypeNumerique(cFEN_TypeArgument(1)));
  if (count == 3 || count > 5) return Arrete(nFEN_Signale(MSG_TYPES, nullptr));
  FEN_Contexte* w = named ? FenetreArgument() : pstFEN_FenetreDesFonctions();
  if (!w) return Arrete(FenetreAbsente(MSG_FENETRE_INCONNUE));
  if (!w->hFenetre || !win::IsWindow(w->hFenetre))
    return Arrete(FenetreAbsente(MSG_FENETRE_INVALIDE));
  std::int16_t first = named ? 2 : 1;
  if (count - (named ? 1 : 0) == 1) {
    AfficheEtat(w, nFEN_ArgumentEntier(first, 0));
  } else if (count - (named ? 1 : 0) == 4) {
    win::RECT r;
    win::GetWindowRect(w->hFenetre, &r);
    // The arguments come top first, then left, while MoveWindow takes x first. -1 keeps the
    // present value: 10, -1, -1, 200 sets the top to 10 and the height to 200 and leaves left and
    // width alone.
    std::int16_t y = nFEN_ArgumentEntier(first, -1), x = nFEN_ArgumentEntier(first + 1, -1);
    std::int16_t width = nFEN_ArgumentEntier(first + 2, -1), height = nFEN_ArgumentEntier(first + 3, -1);
    if (y == -1) y = static_cast<std::int16_t>(r.top);
    if (x == -1) x = static_cast<std::int16_t>(r.left);
    if (width == -1) width = static_cast<std::int16_t>(r.right - r.left);
    if (height == -1) height = static_cast<std::int16_t>(r.bottom - r.top);
    w->dwFlags |= FEN_TAILLE_LIBRE;
    win::MoveWindow(w->hFenetre, x, y, width, height, 1);
  }
  std::int16_t size = win::IsIconic(w->hFenetre) || (w->wEtat & FEN_ETAT_ICONE) ? 1 : win::IsZoomed(w->hFenetre) ? 2 : 0;
  return nFEN_ResultatEntier(size);
}

std::int16_t nBIB_Handle() {
  if (nFEN_NbArguments() == 0) {
    FEN_Contexte* w = pstFEN_ContexteCourantValide();
    return nFEN_ResultatEntier(static_cast<std::int16_t>(w ? w->hFenetre : 0));
  }
  if (!bFEN_ArgumentTexte(1)) return nFEN_ErreurFatale(MSG_TYPE_PREMIER);
  char name[FEN_NOM];
  pszFEN_Argument(1, name, FEN_NOM - 1);
  if (!name[0]) {
    FEN_Contexte* w = pstFEN_FenetreDesFonctions();
    return nFEN_ResultatEntier(static_cast<std::int16_t>(w ? w->hFenetre : 0));
  }
  FEN_Contexte* window = nullptr;
  // Fields are tried before windows, so a field hides a window of the same name.
  if (FEN_Objet* o = pstFEN_ResoudNom(name, &window)) {
    if (nFEN_NbArguments() >= 2)
      if (FEN_Objet* e = pstFEN_ElementObjet(o, static_cast<std::int16_t>(nFEN_ArgumentEntier(2, 1) - 1))) o = e;
    return nFEN_ResultatEntier(static_cast<std::int16_t>(hRUN_HandleObjet(o)));
  }
  if (FEN_Contexte* w = pstFEN_FenetreArgument(name)) return nFEN_ResultatEntier(static_cast<std::int16_t>(w->hFenetre));
  return nFEN_ChampInconnu(name);
}

// ---- MDI ----

std::int16_t nBIB_MDIMenuFenetre() {
  char command[4] = {};
  vMDI_Commande(MereMDI(), pszFEN_Argument(1, command, 3));
  return 0;
}

std::int16_t nBIB_MDIActive() {
  FEN_Contexte* mother = MereMDI();
  if (!mother || !mother->hClientMDI) return nFEN_ResultatTexte("");
  // Asked before any activation; the answer is used only by the form without argument.
  win::HWND active = static_cast<win::HWND>(win::SendMessage(mother->hClientMDI, win::WM_MDIGETACTIVE, 0, 0));
  if (nFEN_NbArguments() >= 1) {
    FEN_Contexte* w = FenetreArgument();
    if (!w) return Arrete(FenetreAbsente(MSG_FENETRE_INVALIDE));
    // Only an MDI daughter can be activated here; for another window the result is an empty text
    // and nothing changes.
    if (w->wMDI != 2) return nFEN_ResultatTexte("");
    win::SendMessage(mother->hClientMDI, win::WM_MDIACTIVATE, w->hFenetre, 0);
    return nFEN_ResultatTexte(pszFEN_NomFenetre(w));
  }
  const FEN_Contexte* w = active ? pstFEN_ContexteDeHandle(active) : nullptr;
  return nFEN_ResultatTexte(w ? pszFEN_NomFenetre(w) : "");
}

std::int16_t nBIB_MDIMere() {
  const FEN_Contexte* mother = MereMDI();
  return nFEN_ResultatTexte(mother ? pszFEN_NomFenetre(mother) : "");
}

}  // namespace kv
