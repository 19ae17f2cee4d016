// The reporting layer: fetching, formatting and showing numbered messages,
// the last error, and the runtime's report of errors in running code.
#include "core/msg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/msgint.h"
#include "core/msgtable.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen.h"
#include "vazovar/fen_outils.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

// Turns numbered messages into text, shows them according to their severity digit and remembers
// the last error for the current client. A raw text is sought in the open message library first,
// then in the built-in table; formatting drops the digit and returns it as the severity, which
// picks the box. The buffers live in per-client globals and are reused, so a returned text has to
// be used or copied before the next message is formatted. Reports of errors in running code note
// the location first, then go to a box or, under OPT_CR, to the host's result. The exported
// functions select the home data before they look at a client.
constexpr std::uint16_t MSG_GENERIQUE = 1001;     // "1%s"
constexpr std::uint16_t MSG_FATAL = 1080;         // "2%s"
constexpr std::uint16_t MSG_CONTINUER = 2076;     // the go-on question
constexpr std::uint16_t MSG_ARRET = 2077;         // the application stops
constexpr std::uint16_t MSG_ID_LIBRE = 500;       // first id handed out at run time
constexpr std::size_t TEXTE_SIGNALE = 256;        // a runtime error report
constexpr std::size_t TEXTE_INFO = 300;
constexpr std::size_t ERREUR_WR_MAX = 551;        // the interpreter's error message

const char kTitreErreur[] = "RUNTIME Erreur";
const char kTitreQuestion[] = "Veltrax Korvan";
const char kFinExecution[] = "Fin d'ex\xE9" "cution. Retour au syst\xE8me";

win::PerClient<MsgGlobals> g(KvSegment());
MsgGlobals& G() { return *g; }

// A text cut to fit `size` bytes with its zero.
void Copie(char* out, std::size_t size, const char* text) {
  // Null counts as an empty text. The size must be at least 1, since size - 1 would wrap at 0; a
  // 30-byte field keeps at most 29 characters.
  std::size_t n = strnlen(text ? text : "", size - 1);
  std::memcpy(out, text ? text : "", n);
  out[n] = 0;
}

// The character '2' gives 2; an empty text, meaning an unknown id, gives -1.
std::int16_t Severite(const char* raw) { return raw[0] ? raw[0] - '0' : -1; }

}  // namespace

MsgGlobals& stMSG_Globals() { return G(); }

void vMSG_Initialise(const char*) {
  MsgGlobals& g = G();
  // A new client's data is a copy of another client's: forget, never free,
  // what the copy points at.
  g.wCompteurIds = MSG_ID_LIBRE;
  g.wDerniereErreur = 0;
  g.bAffichage = 1;
  g.szBrut[0] = 0;
  g.szMessage[0] = 0;
  g.szTravail[0] = 0;
  vMSG_OublieBibliotheque();
}

// Closing the library leaves the grown raw buffer in place for the next library, so the buffer is
// freed separately here. Both calls do nothing when nothing is held.
void vMSG_Termine() {
  vMSG_FermeFichierMessages();
  vMSG_LibereBrut();
}

const char* pszMSG_TexteBrut(std::uint16_t id) {
  MsgGlobals& g = G();
  // A library text is read into this same buffer when no larger one was grown, so it starts empty,
  // both at the digit and behind it.
  g.szBrut[0] = 0;
  g.szBrut[1] = 0;
  if (const char* lib = pszMSG_TexteBibliotheque(id)) return lib;
  Copie(g.szBrut, sizeof g.szBrut, pszMSG_TexteInterne(id));
  return g.szBrut;
}

std::int16_t nMSG_FormateMessage(std::uint16_t id, char* out, MsgArgs args) {
  // The last message is wiped before the arguments are read, even when `out` is another buffer. An
  // argument must therefore not point into szMessage, nor into `out`.
  G().szMessage[0] = 0;
  const char* raw = pszMSG_TexteBrut(id);
  if (!raw[0]) {
    win::wsprintf(out, MSG_TEXTE_MAX + 1, "Error %d", {id});
    return -1;
  }
  // With the raw text "1%s" and the argument "abc", `out` receives "abc" and the result is 1.
  win::wvsprintf(out, MSG_TEXTE_MAX + 1, raw + 1, args.begin(), args.size());
  return Severite(raw);
}

// All calls share one work buffer: a second call overwrites the first text, so a caller that needs
// two texts copies the first.
const char* pszMSG_Texte(std::uint16_t id, MsgArgs args) {
  MsgGlobals& g = G();
  nMSG_FormateMessage(id, g.szTravail, args);
  return g.szTravail;
}

char* pszMSG_CopieTexte(std::uint16_t id, char* out) {
  nMSG_FormateMessage(id, out, {});
  return out;
}

std::int16_t nMSG_AfficheMessage(std::uint16_t id, MsgArgs args) {
  MsgGlobals& g = G();
  g.wDerniereErreur = id;
  std::int16_t sev = nMSG_FormateMessage(id, g.szMessage, args);
  // With boxes off, the caller gets the severity instead of the box's answer. Severity 2 is shown
  // regardless of the setting.
  if (!g.bAffichage && sev != 2) return sev;
  int answer = win::MessageBox(0, g.szMessage, kTitreErreur, win::MB_ICONEXCLAMATION | win::MB_OK);
  if (sev == 2) {
    vINS_Termine();
    win::FatalAppExit(0, kFinExecution);
  }
  return static_cast<std::int16_t>(answer);
}

// The result is fixed whatever the box answers, so a caller can report and fail in one return
// statement.
std::int16_t nMSG_Erreur(std::uint16_t id, MsgArgs args) {
  nMSG_AfficheMessage(id, args);
  return 0;
}

void* pMSG_Erreur(std::uint16_t id, MsgArgs args) {
  nMSG_AfficheMessage(id, args);
  return nullptr;
}

std::int16_t nMSG_ErreurMoinsUn(std::uint16_t id, MsgArgs args) {
  nMSG_AfficheMessage(id, args);
  return -1;
}

std::int16_t nMSG_NoteErreur(std::uint16_t id) {
  G().wDerniereErreur = id;
  return 0;
}

std::int16_t nMSG_NoteErreurMoinsUn(std::uint16_t id) {
  G().wDerniereErreur = id;
  return -1;
}

std::int16_t nMSG_Question(std::uint16_t owner, std::uint16_t id, MsgArgs args) {
  // Neither the last error nor the bAffichage setting plays a part here: a question is asked even
  // while error boxes are off.
  MsgGlobals& g = G();
  std::int16_t sev = nMSG_FormateMessage(id, g.szMessage, args);
  win::UINT style;
  switch (sev) {
    case 3: style = win::MB_ICONINFORMATION | win::MB_OK; break;
    case 4: style = win::MB_ICONQUESTION | win::MB_YESNO; break;
    case 5: style = win::MB_ICONQUESTION | win::MB_YESNOCANCEL; break;
    case 6: style = win::MB_ICONEXCLAMATION | win::MB_OKCANCEL; break;
    default: return -1;
  }
  return static_cast<std::int16_t>(win::MessageBox(owner, g.szMessage, kTitreQuestion, style));
}

std::int16_t bMSG_FixeAffichage(std::int16_t on) {
  // The old setting is returned so that a caller can switch boxes off for a while and then put
  // back what it found.
  std::int16_t old = G().bAffichage;
  G().bAffichage = on ? 1 : 0;
  return old;
}

// `length` counts characters without the zero, so `out` needs length + 1 bytes. Reading clears the
// last error: a second call gives an empty text until another error is recorded.
char* pszMSG_DernierMessage(char* out, std::uint16_t length) {
  MsgGlobals& g = G();
  if (g.wDerniereErreur == 0) {
    out[0] = 0;
  } else {
    std::size_t n = strnlen(g.szMessage, length);
    std::memcpy(out, g.szMessage, n);
    out[n] = 0;
  }
  g.wDerniereErreur = 0;
  return out;
}

std::uint16_t nMSG_FixeMessage(const char* text, std::uint16_t id) {
  MsgGlobals& g = G();
  Copie(g.szMessage, sizeof g.szMessage, text);
  g.wDerniereErreur = id;
  return id;
}

std::uint16_t wMSG_DerniereErreur() { return G().wDerniereErreur; }

std::uint16_t wMSG_PremierIdLibre() { return MSG_ID_LIBRE; }

std::uint16_t wMSG_PrendIds(std::uint16_t n) {
  MsgGlobals& g = G();
  std::uint16_t id = g.wCompteurIds;
  // From 500, a request for 10 returns 500 and leaves 510. A request for 0, 1 or more than 1,000
  // reserves a single id.
  g.wCompteurIds += (n >= 2 && n <= 1000) ? n : 1;
  return id;
}

// --- runtime error report ---

void vMSG_NoteLocalisation(const char* text) {
  MsgGlobals& g = G();
  Copie(g.szErrTexte, sizeof g.szErrTexte, text);
  g.nErrLigne = nWrLigneEnCours();
  Copie(g.szErrElement, sizeof g.szErrElement, pszWrNomModuleEnCours());
  g.szErrFenetre[0] = 0;
}

// The line number and the bErreurSignalee flag stay as they are; just the three texts are emptied.
void vCHP_EffaceContexteErreur() {
  MsgGlobals& g = G();
  g.szErrFenetre[0] = 0;
  g.szErrElement[0] = 0;
  g.szErrTexte[0] = 0;
}

std::int16_t bCHP_ErreurSignalee() { return G().bErreurSignalee; }

// `kind` is the message that frames the text, and its severity decides what happens: MSG_GENERIQUE
// comes back after the box, MSG_FATAL ends the program. Under OPT_CR no box appears, so even a
// fatal kind returns 4 to the caller.
std::int16_t nMSG_AfficheErreurCommande(std::uint16_t kind, const char* text, std::uint16_t id) {
  vMSG_NoteLocalisation(text);
  vWrCopieMessageErreur(text, ERREUR_WR_MAX);
  if (*pnCMD_Option(OPT_CR)) {
    // The host asked for its errors in the result block.
    G().wDerniereErreur = id;
    vINS_ResultatTouche("*E*");
    vINS_ResultatEntier(static_cast<std::int16_t>(id));
    return 4;
  }
  char box[MSG_TEXTE_MAX + 1];
  // The text travels as an argument, not as a format, so a percent sign in it is shown as it
  // stands.
  win::wsprintf(box, sizeof box, "%s\n%s", {"", text});
  nMSG_AfficheMessage(kind, {box});
  return 4;
}

std::int16_t bMSG_DemandeContinuer(const char* context, const char* text) {
  MsgGlobals& g = G();
  std::int16_t answer = bFEN_OuiNon(pszMSG_Texte(MSG_CONTINUER, {context ? context : "", text}), 0);
  if (answer) return 1;
  // Outside test mode a refusal to go on ends the program through MSG_FATAL; the return below is
  // reached when OPT_CR sends the error to the host instead. In test mode the error is merely
  // recorded and flagged.
  if (!bINS_ModeTest()) {
    nMSG_AfficheErreurCommande(MSG_FATAL, pszMSG_Texte(MSG_ARRET), MSG_ARRET);
    return 0;
  }
  char both[TEXTE_INFO + 1];
  win::wsprintf(both, sizeof both, "%s\n\n%s", {context ? context : "", text});
  vMSG_NoteLocalisation(both);
  vWrCopieMessageErreur(both, ERREUR_WR_MAX);
  g.bErreurSignalee = 1;
  return 0;
}

std::int16_t nMSG_Signale(std::int16_t mode, std::uint16_t id, MsgArgs args) {
  char text[MSG_TEXTE_MAX + 1];
  std::int16_t sev = nMSG_FormateMessage(id, text, args);
  text[TEXTE_SIGNALE - 1] = 0;
  // Any mode but 1 stops, and so does a message of severity 2 in mode 1. Otherwise test mode asks
  // the user, and normal mode shows the error and goes on with 3.
  if (mode != 1 || sev == 2) {
    nMSG_AfficheErreurCommande(MSG_FATAL, text, id);
    return 4;
  }
  if (bINS_ModeTest()) return bMSG_DemandeContinuer("", text) ? 3 : 4;
  nMSG_AfficheErreurCommande(MSG_GENERIQUE, text, id);
  return 3;
}

std::int16_t nMSG_AfficheInfo(std::uint16_t id, MsgArgs args) {
  char text[MSG_TEXTE_MAX + 1];
  nMSG_FormateMessage(id, text, args);
  text[TEXTE_INFO] = 0;
  nFEN_Info(text);
  return 3;
}

std::int16_t nMSG_SignaleArret() {
  vMSG_NoteLocalisation(pszWrMessageErreur());
  // Resetting the nesting count is skipped when there is no program context.
  if (FEN_Contexte* root = pstFEN_ContexteProgramme()) root->nImbrication = 0;
  if (*pnCMD_Option(OPT_CR)) vINS_ResultatTouche("*E*");
  return 4;
}

std::int16_t nMSG_RefuseFonction(std::int16_t kind, const FEN_Objet* control) {
  constexpr std::uint16_t MSG_RENVOIE = 3744, MSG_REPRISE = 3745, MSG_DU_CHAMP = 3746, MSG_DE_FENETRE = 3747;
  constexpr std::uint16_t MSG_EXECUTE_PAR = 3748, MSG_FIN_OBJET = 3757, MSG_FIN_FENETRE = 3762;
  constexpr std::uint16_t MSG_TIMER = 3772;
  if (kind != 1 && kind != 2) return 4;
  std::uint16_t event = nEVE_TraitementEnCours();
  char what[MSG_TEXTE_MAX + 1] = "execute", of[MSG_TEXTE_MAX + 1] = "execute", name[FEN_NOM + 1] = "";
  if (event) {
    // The running event's number is itself the id of the message that describes it. Each text is
    // copied at once because the next pszMSG_Texte call reuses the buffer.
    Copie(what, sizeof what, pszMSG_Texte(event));
    if (event == MSG_TIMER) {
      of[0] = 0;
    } else if (event >= MSG_EXECUTE_PAR && event <= MSG_FIN_OBJET) {
      Copie(of, sizeof of, pszMSG_Texte(MSG_DU_CHAMP));
      if (control) Copie(name, sizeof name, pszFEN_NomObjet(control));
    } else if (event <= MSG_FIN_FENETRE) {
      Copie(of, sizeof of, pszMSG_Texte(MSG_DE_FENETRE));
      // Without a control, the current window supplies the name.
      const FEN_Contexte* w = control ? control->pFenetre.get() : pstFEN_ContexteCourant();
      if (w) Copie(name, sizeof name, pszFEN_NomFenetre(w));
    }
  } else {
    Copie(name, sizeof name, "execute");
  }
  return nMSG_Signale(1, kind == 1 ? MSG_REPRISE : MSG_RENVOIE, {what, of, name});
}

void vMSG_TraceErreur() {
  MsgGlobals& g = G();
  char* out = pszINS_Tampon();
  if (!out) return;
  // The error text goes last, since it may itself contain commas.
  win::wsprintf(out, win::WSPRINTF_MAX, "%d,%s,%s,%s",
                {g.nErrLigne, g.szErrFenetre, g.szErrElement, g.szErrTexte});
  vINS_ResultatTexteLong(out, 0);
}

}  // namespace kv

KV_EXPORT const char* KVRECUPDIRECT(std::uint16_t id) {
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  const char* raw = kv::pszMSG_TexteBrut(id);
  // An unknown id gives an empty text, not null. The pointer leads into a buffer that the next
  // fetch may overwrite.
  return raw[0] ? raw + 1 : raw;
}

namespace {

char* DernierMessage(std::uint16_t key, char* out, std::int16_t length) {
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  if (!out || !kv::bINS_SelectionneClient(key)) return nullptr;
  // The length is the buffer's size: the text and its zero fit in it.
  if (length <= 0) return out;
  // A buffer of 80 bytes asks for at most 79 characters, leaving one for the zero.
  return kv::pszMSG_DernierMessage(out, static_cast<std::uint16_t>(length - 1));
}

std::uint16_t FixeMessage(std::uint16_t key, const char* text, std::uint16_t id) {
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  if (!text || !kv::bINS_SelectionneClient(key)) return 0;
  return kv::nMSG_FixeMessage(text, id);
}

}  // namespace

#if KV_WIN32
KV_EXPORT char* pszEXE_GetMessage(std::uint16_t key, char* out, std::int16_t length) {
  return DernierMessage(key, out, length);
}
KV_EXPORT std::uint16_t EXE_SetMessage(std::uint16_t key, const char* text, std::uint16_t id) {
  return FixeMessage(key, text, id);
}
#else
KV_EXPORT char* PSZEXE_GETMESSAGE(std::uint16_t key, char* out, std::int16_t length) {
  return DernierMessage(key, out, length);
}
KV_EXPORT std::uint16_t EXE_SETMESSAGE(std::uint16_t key, const char* text, std::uint16_t id) {
  return FixeMessage(key, text, id);
}
#endif
