// The family-3 dispatcher, its table, and the helpers its members share.
#include "vazovar/fen_bib.h"

#include <cstdio>
#include <cstring>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "vazovar/fen_bib_membres.h"
#include "vazovar/fen_fonctions.h"
#include "win/task.h"

namespace kv {
namespace {

// The dispatcher tests this bit before the member runs: 0xa001 and 0xe001 contain it, 0xc001 and
// 0x8001 do not.
constexpr std::uint16_t PRESET_ENTIER = 0x2000;
constexpr std::uint16_t MSG_NB_ARGUMENTS = 2090, MSG_CHAMP_INCONNU = 2085, MSG_FATAL = 1080;
constexpr std::uint16_t TEXTE_NOMBRE = 20;
// The first byte of the raw-command record while a window function runs.
constexpr char MARQUE_FONCTION = 5;

struct Membre {
  FEN_Membre pTraite;
  // The dispatcher reads two things here: the low four bits, the least number of arguments, and
  // bit 0x2000. 0xe002 thus asks for two arguments and presets an integer 0. The other bits are
  // not tested there, but wFEN_DrapeauxFonction hands out the whole word, so a change to them is
  // visible outside.
  std::uint16_t wDrapeaux;
};

// Index i + 1 of the family; the flag words as the runtime's table has them.
constexpr Membre kMembres[FEN_NB_FONCTIONS] = {
    {nBIB_RepriseSaisie, 0x8000}, {nBIB_EcranVersFichier, 0}, {nBIB_FichierVersEcran, 0},
    {nBIB_ListeAjoute, 0xa001}, {nBIB_ListeModifie, 0x8001}, {nBIB_ListeSupprime, 0x8001},
    {nBIB_ListeSelect, 0xa001}, {nBIB_ListeSelectPlus, 0x8001}, {nBIB_ListeSelectMoins, 0x8001},
    {nBIB_Message, 0}, {nBIB_Erreur, 0x0001}, {nBIB_Info, 0x0001},                                   // 10-12
    {nBIB_OuiNon, 0x2001}, {nBIB_Ouvre, 0x0001}, {nBIB_Ferme, 0},                                    // 13-15
    {nBIB_Raz, 0}, {nBIB_Confirmer, 0x2001}, {nBIB_TitreSuivant, 0},                                 // 16-18
    {nBIB_InitFenetre, 0}, {nBIB_Bip, 0}, {nBIB_Maximise, 0},                                        // 19-21
    {nBIB_Restaure, 0}, {nBIB_Iconise, 0x4000}, {nBIB_Rien, 0},                                      // 22-24
    {nBIB_ListeInsere, 0xa001}, {nBIB_ListePosition, 0xa001}, {nBIB_EcranPremier, 0xc001},           // 25-27
    {nBIB_Version, 0x2000}, {nBIB_RenvoieTouche, 0}, {nBIB_ListeColonne, 0xe001},                    // 28-30
    {nBIB_Sablier, 0}, {nBIB_Utilise, 0x0001}, {nBIB_TitreEnCours, 0x4000},                          // 31-33
    {nBIB_ChampEnCours, 0x6000}, {nBIB_MenuSelectPlus, 0x4001}, {nBIB_Rien, 0},                      // 34-36
    {nBIB_ListeCherche, 0xe002}, {nBIB_DF4, 0}, {nBIB_TableEnregistre, 0xc001},                      // 37-39
    {nBIB_SonInit, 0}, {nBIB_Son, 0}, {nBIB_TableAffiche, 0xc001},                                   // 40-42
    {nBIB_ListeOccurrence, 0xe001}, {nBIB_TraceCommandes, 0}, {nBIB_TableAjoute, 0xa001},            // 43-45
    {nBIB_TableModifie, 0x8001}, {nBIB_TableSupprime, 0x8001}, {nBIB_TableSelect, 0xa001},           // 46-48
    {nBIB_TableSelectPlus, 0x8002}, {nBIB_TableSelectMoins, 0x8001}, {nBIB_TableInsere, 0xa001},     // 49-51
    {nBIB_TablePosition, 0xa001}, {nBIB_TableColonne, 0xe001}, {nBIB_TableCherche, 0xe001},          // 52-54
    {nBIB_TableOccurrence, 0xe001}, {nBIB_Multitache, 0}, {nBIB_Execute, 0x8001},                    // 55-57
    {nBIB_ListeSupprimeTout, 0x8001}, {nBIB_TableSupprimeTout, 0xc001}, {nBIB_NombreFenetre, 0x2000}, // 58-60
    {nBIB_MenuSelectMoins, 0x4001}, {nBIB_MenuMarque, 0x4001}, {nBIB_MenuDemarque, 0x4001},          // 61-63
    {nBIB_MenuInvisible, 0x4001}, {nBIB_IndiceEnCours, 0x6000}, {nBIB_Environnement, 0x2000},        // 64-66
    {nBIB_MemoireLibre, 0x2000}, {nBIB_ColonneEnCours, 0x6000}, {nBIB_LigneCommande, 0x2000},        // 67-69
    {nBIB_TableNumEnr, 0xe001}, {nBIB_SourisPosH, 0x2000}, {nBIB_SourisPosV, 0x2000},                // 70-72
    {nBIB_TableFin, 0xc001}, {nBIB_TableRefuse, 0xc001}, {nBIB_HRaz, 0x0001},                        // 73-75
    {nBIB_Geometrie, 0x6000}, {nBIB_Geometrie, 0x6000}, {nBIB_Geometrie, 0x6000},                    // 76-78
    {nBIB_Geometrie, 0x6000}, {nBIB_Geometrie, 0x6000}, {nBIB_Geometrie, 0x6000},                    // 79-81
    {nBIB_Geometrie, 0x6000}, {nBIB_Geometrie, 0x6000}, {nBIB_ChampSuivant, 0x6000},                 // 82-84
    {nBIB_Timer, 0x2000}, {nBIB_FinTimer, 0x2000}, {nBIB_InfoObjet, 0x2001},                         // 85-87
    {nBIB_Jauge, 0x4000}, {nBIB_Handle, 0xe000}, {nBIB_MenuMarquage, 0x6001},                        // 88-90
    {nBIB_MenuEtat, 0x6001}, {nBIB_ChargeImage, 0x2002}, {nBIB_ImprimeEtat, 0x0001},                 // 91-93
    {nBIB_Occurrence, 0xa001}, {nBIB_FinEtat, 0x2000}, {nBIB_NumHelp, 0xa001},                       // 94-96
    {nBIB_Imbrique, 0x2000}, {nBIB_ChargeProcedure, 0x2001}, {nBIB_DechargeProcedure, 0x2001},       // 97-99
    {nBIB_TableAjuste, 0x8001}, {nBIB_MenuLibelle, 0x4001}, {nBIB_InfoBitmap, 0x2001},               // 100-102
    {nBIB_OuvreFille, 0x0001}, {nBIB_OuvreSoeur, 0x0001}, {nBIB_FenEnCours, 0x2000},                 // 103-105
    {nBIB_FenEtat, 0x2000}, {nBIB_FenTaille, 0x2000}, {nBIB_FenPrecedente, 0x2000},                  // 106-108
    {nBIB_InfoObjet, 0x2001}, {nBIB_Environnement, 0x2000}, {nBIB_FinProgramme, 0},                  // 109-111
    {nBIB_MDIMenuFenetre, 0x0001}, {nBIB_MDIActive, 0x2000}, {nBIB_IndiceSuivant, 0x2000},           // 112-114
    {nBIB_TrameImage, 0x2001}, {nBIB_TableSomme, 0x2001}, {nBIB_TableTri, 0x2001},                   // 115-117
    {nBIB_ChampSansEspace, 0x2001}, {nBIB_Evenement, 0x2003}, {nBIB_FinEvenement, 0x2001},           // 118-120
    {nBIB_BulleActive, 0x2000}, {nBIB_EspaceSignificatif, 0x2001}, {nBIB_Instance, 0x2000},          // 121-123
    {nBIB_TableMode, 0x2002}, {nBIB_MDIMenuFenetre, 0x0001}, {nBIB_MDIActive, 0x2000},               // 124-126
    {nBIB_MDIMere, 0x2000},                                                                          // 127
};

// The running call, one per client; a member that runs code which calls
// another member finds its own call again afterwards.
struct BibGlobals {
  // Null when no member runs, which is how the destructor of AppelEnCours tells a nested call from
  // an outermost one. The argument and result helpers read through it without a test, so they need
  // a running member.
  LIB_Appel* pAppel;
  // nBIB_Geometrie stands in the table for 76 to 83 and members take no parameters, so this number
  // is what tells such calls apart. Reports also build the function's name from it.
  std::int16_t nIndex;
  // Where the field operations write a result for the call.
  std::uint8_t cTypeOperation;
  // Read according to cTypeOperation; when that is 0 the content means nothing.
  WR_Valeur vOperation;
};
win::PerClient<BibGlobals> g(KvSegment());

LIB_Appel* Appel() { return g->pAppel; }

// Slot 0 is not an argument: the dispatcher clears it before the member runs. The index is not
// checked here, so callers first ask cFEN_TypeArgument, which gives 0 for an argument that does
// not exist.
void* Valeur(std::int16_t i) { return win::PtrFromFar(Appel()->pValeur[i], sizeof(WR_Valeur)); }

// A result a field operation wrote becomes the call's: texts as texts.
void PrendResultatOperation() {
  // A type of 0 means that no field operation wrote anything, so a result the member set itself
  // stays. Otherwise the field operation's value is set after it.
  BibGlobals& c = *g;
  switch (c.cTypeOperation) {
    case 0: return;
    case TYP_DYN: {
      std::uint16_t h = c.vOperation.w;
      std::uint16_t n = h ? wWrLongueurChaine(h) : 0;
      // The text moves to the work buffer because its handle is released before the result is set.
      // Handle 0 stands for an empty text: n is 0 and the result is a single zero byte.
      char* text = pszFEN_Travail();
      std::memcpy(text, h ? pWrTexteChaine(h) : "", n);
      text[n] = 0;
      if (h) vWrLibereChaine(h);
      vLIB_PoseResultat(Appel(), TYP_CHZ, text, static_cast<std::uint16_t>(n + 1));
      break;
    }
    case TYP_LONG: vLIB_PoseResultat(Appel(), TYP_LONG, &c.vOperation, 4); break;
    default: vLIB_PoseResultat(Appel(), TYP_ENTIER, &c.vOperation, 2); break;
  }
  // Without this reset the same value could be taken twice, although its string handle has been
  // released.
  c.cTypeOperation = 0;
}

// Argument i converted in place to a numeric type (a text read as Sarbo
// reads a number).
void Convertit(std::int16_t i, std::uint8_t type) {
  LIB_Appel* call = Appel();
  // After a first conversion the type matches and nothing is done. Reading the argument as yet
  // another type starts from the converted value: 3.7 read as an integer has lost its fraction for
  // a later real read.
  if (call->cType[i] == type) return;
  auto* v = static_cast<WR_Valeur*>(Valeur(i));
  WR_Type t{};
  t.cType = call->cType[i];
  if (bLIB_TypeTexte(t.cType)) {
    const char* text = static_cast<const char*>(win::PtrFromFar(call->pValeur[i], call->wTaille[i]));
    WR_Valeur s{};
    // The conversion works on a WR_Valeur, so the characters first go into a dynamic string whose
    // handle s carries. The length stops at wTaille, so a text without a closing zero is not read
    // past its storage.
    s.w = hWrNouvelleChaine(text, static_cast<std::uint16_t>(strnlen(text, call->wTaille[i])), 0);
    t.cType = TYP_DYN;
    bWrTransformeType(&s, &t, type);
    // The argument copies hold at least 16 bytes: any number fits in place.
    std::memcpy(v, &s, sizeof s);
  } else {
    bWrTransformeType(v, &t, type);
  }
  // Type and size must change with the bytes, since later reads choose their path by cType. A text
  // "12" read as a 16-bit integer is from then on a TYP_ENTIER of 2 bytes, so a member that cares
  // about the type must test it before reading the number.
  call->cType[i] = type;
  call->wTaille[i] = static_cast<std::uint16_t>(type == TYP_ENTIER ? 2 : type == TYP_LONG ? 4 : 8);
}

// While a member runs: the call is the client's running one, the field
// operations write their results for it, and the raw-command record says
// which function runs, so that a report names it; all given back after,
// whichever way the member ends.
class AppelEnCours {
 public:
  // outer_ takes the whole record before it is overwritten, including a field operation's result
  // that the outer call has not collected yet.
  AppelEnCours(LIB_Appel* call, std::int16_t index) : outer_(*g), running_(pszINS_CommandeBrute()) {
    std::memcpy(before_, running_, sizeof before_);
    running_[0] = MARQUE_FONCTION;
    std::memcpy(running_ + 1, &index, 2);
    *g = BibGlobals{call, index, 0, {}};
    lCHP_FixeResultat(&g->cTypeOperation, &g->vOperation, 0);
  }
  ~AppelEnCours() {
    std::memcpy(running_, before_, sizeof before_);
    *g = outer_;
    // A nested call hands the field operations back to the outer call; the outermost one detaches
    // them, since no call is left to take a result.
    if (outer_.pAppel) lCHP_FixeResultat(&g->cTypeOperation, &g->vOperation, 0);
    else lCHP_FixeResultat(nullptr, nullptr, 0);
  }
  // A copy would run the destructor twice and put the saved state back over whatever call is
  // running by then.
  AppelEnCours(const AppelEnCours&) = delete;
  AppelEnCours& operator=(const AppelEnCours&) = delete;

 private:
  BibGlobals outer_;
  char* running_;
  // The mark and the 16-bit index, the three bytes the constructor overwrites.
  char before_[3];
};

}  // namespace

// The index picks the table entry, the call becomes the current one, its result is cleared or
// preset, the argument count is checked, the member runs, and a field operation's result is taken
// over. The return value only says whether the index was known; the member's outcome goes to
// pwEtat, as does a fatal report about missing arguments.
std::int16_t nFEN_AppelBibFenetre(LIB_Appel* call) {
  std::int16_t index = call->nIndex;
  // A number the table does not hold is refused, not taken for a success.
  if (index < 1 || index > FEN_NB_FONCTIONS) return 1;
  // Must precede the argument check and the member, because reports and helpers reach the call
  // through g. Its destructor runs at the returns below, after PrendResultatOperation has read the
  // record that it overwrites.
  AppelEnCours running(call, index);
  // A member that sets no result and has no preset leaves two zero bytes here, not what the slot
  // held before.
  std::memset(win::PtrFromFar(call->pValeur[0], 2), 0, 2);
  const Membre& m = kMembres[index - 1];
  if (m.wDrapeaux & PRESET_ENTIER) {
    std::int16_t zero = 0;
    vLIB_PoseResultat(call, TYP_ENTIER, &zero, 2);
  }
  // nBIB_Evenement has 0x2003, so with two arguments it is not entered and message 2090 is
  // reported. A member with 1 in the low bits can count on argument 1 being there. Surplus
  // arguments are not refused.
  if (call->nNbParam < (m.wDrapeaux & 0x0F)) {
    *call->pwEtat = static_cast<std::uint16_t>(nFEN_ErreurFatale(MSG_NB_ARGUMENTS));
    return 0;
  }
  *call->pwEtat = static_cast<std::uint16_t>(m.pTraite());
  // Also done when the member returned an error status, which releases a string a field operation
  // left behind.
  PrendResultatOperation();
  return 0;
}

void vFEN_EnregistreBibFenetre() {
  *g = BibGlobals{};
  // The same family number is built into pszFEN_NomFonction as 0x300; the two must agree.
  vWrEnregistreFamille(3, nFEN_AppelBibFenetre);
}

std::uint16_t wFEN_DrapeauxFonction(std::int16_t index) {
  return index >= 1 && index <= FEN_NB_FONCTIONS ? kMembres[index - 1].wDrapeaux : 0;
}

// ---- arguments ----

std::int16_t nFEN_IndexFonction() { return g->nIndex; }

std::int16_t nFEN_NbArguments() { return Appel()->nNbParam; }

// Index 0, the result's slot, also answers 0. The reading helpers use this answer as their range
// check.
std::uint8_t cFEN_TypeArgument(std::int16_t i) { return i >= 1 && i <= nFEN_NbArguments() ? Appel()->cType[i] : 0; }

std::int16_t bFEN_ArgumentTexte(std::int16_t i) { return bLIB_TypeTexte(cFEN_TypeArgument(i)); }

const char* pszFEN_Argument(std::int16_t i, char* out, std::uint16_t max) {
  out[0] = 0;
  std::uint8_t type = cFEN_TypeArgument(i);
  if (!type) return out;
  if (bLIB_TypeTexte(type)) {
    const char* s = static_cast<const char*>(win::PtrFromFar(Appel()->pValeur[i], Appel()->wTaille[i]));
    std::size_t n = strnlen(s, max);
    std::memcpy(out, s, n);
    out[n] = 0;
    return out;
  }
  if (type == TYP_CAR) {
    out[0] = *static_cast<const char*>(Valeur(i));
    out[1] = 0;
    return out;
  }
  // The number is written whole into a local buffer, then cut to max characters. The argument
  // keeps its type, unlike with the numeric helpers below.
  char number[64];
  vWrTexteNombre(static_cast<const WR_Valeur*>(Valeur(i)), type, number);
  std::snprintf(out, max + 1u, "%s", number);
  return out;
}

// A numeric argument converted in place to `type` and read as T.
template <class T>
T Nombre(std::int16_t i, T absent, std::uint8_t type) {
  // An absent argument must return before Convertit, which indexes the call's arrays unchecked. T
  // and type have to match in size, since T alone decides how many bytes are read.
  if (!cFEN_TypeArgument(i)) return absent;
  Convertit(i, type);
  T v;
  std::memcpy(&v, Valeur(i), sizeof v);
  return v;
}

std::int16_t nFEN_ArgumentEntier(std::int16_t i, std::int16_t absent) { return Nombre(i, absent, TYP_ENTIER); }

std::int32_t lFEN_ArgumentLong(std::int16_t i, std::int32_t absent) { return Nombre(i, absent, TYP_LONG); }

double dFEN_ArgumentReel(std::int16_t i, double absent) { return Nombre(i, absent, TYP_REEL8); }

// One buffer serves joined arguments, titles and field operation texts, so a pointer into it is
// good only until the next of these fills it.
char* pszFEN_Travail() { return pszINS_Tampon(); }

const char* pszFEN_JoindreArguments(std::int16_t first) {
  std::int16_t count = nFEN_NbArguments();
  if (count == 0 || first > count) return nullptr;
  char* out = pszFEN_Travail();
  std::size_t used = 0;
  constexpr std::size_t TAILLE = 32768;
  out[0] = 0;
  for (std::int16_t i = first; i <= count; ++i) {
    char piece[TEXTE_NOMBRE + 1];
    // A text is read where the argument lies; any other type is first written into piece.
    // Arguments "Total" and 12 give "Total", CR LF, "12", CR LF: the last line is ended too.
    const char* text = bFEN_ArgumentTexte(i)
                           ? static_cast<const char*>(win::PtrFromFar(Appel()->pValeur[i], Appel()->wTaille[i]))
                           : pszFEN_Argument(i, piece, TEXTE_NOMBRE);
    std::size_t n = strnlen(text, TAILLE);
    if (used + n + 3 > TAILLE) n = TAILLE - used - 3;
    std::memcpy(out + used, text, n);
    used += n;
    out[used++] = '\r';
    out[used++] = '\n';
    out[used] = 0;
  }
  return out;
}

// ---- results ----

std::int16_t nFEN_ResultatEntier(std::int16_t v) {
  vLIB_PoseResultat(Appel(), TYP_ENTIER, &v, 2);
  return 0;
}

std::int16_t nFEN_ResultatLong(std::int32_t v) {
  vLIB_PoseResultat(Appel(), TYP_LONG, &v, 4);
  return 0;
}

std::int16_t nFEN_ResultatTexte(const char* text) {
  if (!text) text = "";
  // The size passed counts the closing zero: "abc" goes over as 4 bytes.
  vLIB_PoseResultat(Appel(), TYP_CHZ, text, static_cast<std::uint16_t>(strnlen(text, 32766) + 1));
  return 0;
}

void vFEN_SansResultat() { Appel()->cFlag[0] = 'N'; }

// ---- reports ----

const char* pszFEN_NomFonction() {
  // Family in the high byte, index in the low one: index 12 asks for 0x30C. An index of at most
  // 127 cannot disturb the family.
  const char* name = pszSbNomFonction(static_cast<std::uint16_t>(0x300 | g->nIndex));
  return name ? name : "";
}

std::int16_t nFEN_ErreurFatale(std::uint16_t id, const char* text) {
  char message[512];
  nMSG_FormateMessage(id, message, {text ? text : ""});
  char both[600];
  // The name makes the first line and the formatted message the second; the pair becomes the text
  // of message 1080, with the original number passed along.
  std::snprintf(both, sizeof both, "%s\n%s", pszFEN_NomFonction(), message);
  nMSG_AfficheErreurCommande(MSG_FATAL, both, id);
  return FEN_ETAT_ERREUR;
}

std::int16_t nFEN_Signale(std::uint16_t id, const char* text) {
  // A member can return this value directly as its status: answer 3 gives 0, any other gives 32.
  return nMSG_Signale(1, id, {text ? text : ""}) == 3 ? 0 : FEN_ETAT_ERREUR;
}

std::int16_t nFEN_ChampInconnu(const char* name) { return nFEN_Signale(MSG_CHAMP_INCONNU, name); }

// ---- the field an argument names ----

FEN_Objet* pstFEN_ChampArgument() {
  if (nFEN_NbArguments() == 0) {
    FEN_Contexte* w = pstFEN_FenetreDesFonctions();
    return w ? w->pCourant.get() : nullptr;
  }
  char name[FEN_NOM];
  pszFEN_Argument(1, name, FEN_NOM - 1);
  FEN_Contexte* window = nullptr;
  FEN_Objet* o = pstFEN_ResoudNom(name, &window);
  // A name that is no field is tried as a window's. Nothing is reported here; a null is left for
  // the caller to deal with.
  if (!o) {
    FEN_Contexte* w = pstFEN_FenetreArgument(name);
    return w ? w->pDemande.get() : nullptr;
  }
  // Columns count from 1 for the caller and from 0 here, so 3 is stored as 2 and 0 as -1, no
  // column. This must precede pstFEN_AppliqueIndices, which picks the column from it. Without a
  // third argument an index already pending is used.
  if (nFEN_NbArguments() >= 3) o->nIndices[1] = static_cast<std::int16_t>(nFEN_ArgumentEntier(3, 0) - 1);
  if (FEN_Objet* column = pstFEN_AppliqueIndices(o)) return column;
  if (nFEN_NbArguments() >= 2) {
    std::int16_t n = nFEN_ArgumentEntier(2, 0);
    // An element number that finds nothing keeps the field itself instead of giving null.
    if (FEN_Objet* element = pstFEN_ElementObjet(o, static_cast<std::int16_t>(n - 1))) o = element;
  }
  return o;
}

FEN_Objet* pstFEN_AppliqueIndices(FEN_Objet* o) {
  if (!o) return nullptr;
  if (o->nType != O_TABLEAU) {
    std::int16_t indices[8];
    // The choice works on a copy, which then goes to the chosen instance; o keeps its own indices
    // unless it is the one chosen.
    std::memcpy(indices, o->nIndices, sizeof indices);
    FEN_Objet* chosen = pstFEN_ChoisitInstance(o, indices);
    if (chosen) std::memcpy(chosen->nIndices, indices, sizeof indices);
    return chosen;
  }
  if (o->nIndices[1] < 0) return nullptr;
  const TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t n = o->nIndices[1];
  // Used up before the table is checked, so a failure below leaves no pending index for the next
  // call either.
  o->nIndices[1] = -1;
  if (!t || t->nColonnes <= 0) return nullptr;
  // Index 5 in a table of 3 columns picks column 2, counted from 0. The check above keeps the
  // divisor from being 0.
  const TAB_Colonne* c = pTAB_Colonne(t, static_cast<std::int16_t>(n % t->nColonnes));
  return c ? c->pObjet.get() : nullptr;
}

}  // namespace kv
