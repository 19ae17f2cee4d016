// Runtime context, project opening and closing, the module table, sorted
// name lists, window-file names and the save and restore of the current
// folder around every load.
//
// What is read of a project file (container kind 14; the root's whole
// layout is in core/prj.h):
//   member    root object
//   PROG      PRJ_Projet, type 3, at least 7,531 bytes (brought to 35,070)
//   SOURPRG   sorted name list: initialisation and procedure sources
//   PCODEPRG  sorted name list: procedure name -> code object
//   MESSAGE   optional; its root is kept for the message functions
// and of a module file (kind 13): PCODEINT (sorted name list of its
// procedures) and, in test mode, SOURCEIN (their sources). A sorted-list
// row: 0 26 name (NUL-terminated) | 26 2 object handle | 28 2 word.
//
// Everything read from a project or module file is checked before use:
// handles must name live objects, the root must have its full size, texts
// are read within their fields; a damaged file is refused like a file that
// is no project, never followed.
#include "core/prj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/masque/msq.h"
#include "controls/masque/msq_format.h"
#include "core/dosprim.h"
#include "core/dynapi.h"
#include "core/ins.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "core/names.h"
#include "kv/segment.h"
#include "sb/composants.h"
#include "sb/dbg_lien.h"
#include "vazovar/sty.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/profile.h"
#include "win/task.h"

namespace kv {
namespace {

// Opens a project container, keeps its members in memory and serves their contents to the runtime.
// bPRJ_InitContexte resets a client's state, so it comes before any project; nPRJ_OuvreProjet then
// loads the members and writes live references into the root, and nPRJ_ChargeModule and
// bPRJ_AjouteProcedures fill slots of the module table held in that same root. The state is per
// client, except for one hook shared by all clients. Opening, loading and unloading advance
// dwGeneration, which lets a holder of lookup results notice that they may be stale. The
// sorted-list functions work on any space and keep a copy of the last row found.
constexpr std::uint16_t MSG_PAS_CONTENEUR = 1105;
constexpr std::uint16_t MSG_PAS_FENETRE = 1106;
constexpr std::uint16_t MSG_PROJET_EN_COURS = 1440;
constexpr std::uint16_t MSG_VERSION = 1392;

constexpr std::int16_t TYPE_FENETRE = 13;
constexpr std::int16_t TYPE_PROJET = 14;
constexpr std::int16_t TYPE_KVE = 15;

// Sizes of the sixteen work records, in the order they are cut.
constexpr std::uint16_t TAILLES_TRAVAIL[16] = {93,  165, 200, 406, 373,  365, 691, 697,
                                               380, 27,  1737, 804, 561, 512, 512, 160};
// The sum of the sixteen sizes above; a changed record size must change this too, or the last
// records run past the block.
constexpr std::uint16_t TAILLE_CONTEXTE = 7683;
// The first number counts the sizes after it: 3 here, 23 in the next table. The PROG root is of
// type 3 and so takes the third size, PRJ::TAILLE.
constexpr std::uint16_t TAILLES_PROJET[] = {3, 1811, 80, PRJ::TAILLE};
constexpr std::uint16_t TAILLES_FENETRE[] = {23,  295, 91,  389, 14,  45,  41,  12,  485, 16,  2,  5,
                                             226, 91,  302, 190, 190, 416, 416, 310, 324, 152, 160, 244};
constexpr std::uint16_t TAILLE_TABLE_FENETRES = 1000;

// Compared with the leading dot and without case. A name ending in anything else gets a default
// extension appended by Complete.
constexpr const char* EXTENSIONS[] = {".KVP", ".KVW", ".KVE", ".KVC", ".CPW",
                                      ".BKW", ".BKE", ".BKC", ".BKP", ".KV#"};

struct PrjGlobals {
  std::uint8_t* pContexte;         // PRJ_Contexte, one block
  // Running sums of TAILLES_TRAVAIL: 0, 93, 258, 458 and so on.
  std::uint16_t wTravail[16];      // offset of each work record in it
  // Set only once nPRJ_OuvreProjet has accepted the root; espProg is already filled before that,
  // so the two are tested separately.
  std::int16_t bProjet;            // a project is loaded
  dyn::Espace espProg;             // PROG member and its root
  // An object handle has a meaning only in the space loaded with it, here espProg; the pairs below
  // follow the same rule.
  DYN_HandleObjet hProg;
  dyn::Espace espSourPrg;          // SOURPRG
  DYN_HandleObjet hSourPrg;
  dyn::Espace espPcodePrg;         // PCODEPRG: the global procedures
  DYN_HandleObjet hPcodePrg;
  dyn::Espace espMessage;          // MESSAGE, or null
  DYN_HandleObjet hMessage;
  dyn::Espace espFenetres;         // the table of loaded window descriptions
  DYN_HandleObjet hFenetres;
  char szRepertoire[261];          // the saved current folder
  // A copy, not a pointer, so it stays readable after the list it came from is resized or
  // released.
  CHG_LigneNom stLigne;            // the row last found in a sorted list
  std::uint16_t wLigneTest;        // cursor of bPRJ_LigneTest in the test list
  std::uint32_t dwGeneration;      // changes with the procedures that can be found
};
win::PerClient<PrjGlobals> g(KvSegment());
// The same code for every client: set by the window engine.
PRJ_AvantLiberation gAvantLiberation = nullptr;

// A comparison of ANSI texts without case.
int SansCasse(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The bytes are taken as unsigned before folding, so accented ANSI letters order above the
    // ASCII ones whatever the sign of char.
    std::uint8_t x = win::AnsiUpperChar(static_cast<std::uint8_t>(*a));
    std::uint8_t y = win::AnsiUpperChar(static_cast<std::uint8_t>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// --- the root's fields ---

std::uint16_t Mot(const std::uint8_t* p, std::uint32_t off) {
  std::uint16_t v;
  // Copied byte by byte because a field may start at an odd offset, where a direct 16-bit access
  // is not guaranteed to work.
  std::memcpy(&v, p + off, 2);
  return v;
}
void FixeMot(std::uint8_t* p, std::uint32_t off, std::uint16_t v) { std::memcpy(p + off, &v, 2); }
win::FARPTR Long(const std::uint8_t* p, std::uint32_t off) {
  win::FARPTR v;
  std::memcpy(&v, p + off, 4);
  return v;
}
void FixeLong(std::uint8_t* p, std::uint32_t off, win::FARPTR v) { std::memcpy(p + off, &v, 4); }

// A text of the root read within its field (ended at its width).
void CopieChamp(char* dst, std::size_t dstSize, const std::uint8_t* p, std::uint32_t off, std::size_t width) {
  std::size_t n = strnlen(reinterpret_cast<const char*>(p + off), width);
  // dstSize must be at least 1, since 0 would wrap here. The result always ends in a zero: an
  // 81-byte field with no zero in it gives 81 characters in an 82-byte buffer, and fewer in a
  // smaller one.
  n = std::min(n, dstSize - 1);
  std::memcpy(dst, p + off, n);
  dst[n] = 0;
}
void FixeTexte(std::uint8_t* p, std::uint32_t off, const char* text) {
  // At most TEXTE - 1 characters, so the zero still falls inside the field. Bytes after the zero
  // keep their old content.
  std::size_t n = strnlen(text, PRJ::TEXTE - 1);
  std::memcpy(p + off, text, n);
  p[off + n] = 0;
}
// Moves an older-layout text into its run-time field.
void Convertit(std::uint8_t* p, std::uint32_t from, std::size_t width, std::uint32_t to) {
  // The detour through a local buffer lets the old and new fields overlap.
  char t[PRJ::TEXTE];
  CopieChamp(t, sizeof t, p, from, width);
  FixeTexte(p, to, t);
}
const char* Texte(const std::uint8_t* p, std::uint32_t off) { return reinterpret_cast<const char*>(p + off); }

win::FARPTR FarEspace(dyn::Espace e) { return dyn::dwDynReference(e); }
dyn::Espace EspaceDe(win::FARPTR fp) { return dyn::espDynReference(fp); }

// --- the current folder ---

// Saves the current drive and folder for the length of a load.
class GardeRepertoire {
 public:
  // When the folder cannot be read, ok_ stays 0 and the destructor changes nothing.
  GardeRepertoire() { ok_ = bDOS_GetCurDir(0, dir_, sizeof dir_); }
  ~GardeRepertoire() {
    if (!ok_) return;
    win::AnsiUpper(dir_);
    // The drive is selected before the folder, its letter being the first character of the saved
    // path.
    bDOS_SetDrive(dir_[0]);
    bDOS_SetCurDir(dir_);
  }
  // A copy would restore the folder a second time, at the end of its own life.
  GardeRepertoire(const GardeRepertoire&) = delete;
  GardeRepertoire& operator=(const GardeRepertoire&) = delete;

 private:
  char dir_[261] = {};
  std::int16_t ok_;
};

std::string RepertoireCourant() {
  char d[261] = {};
  if (!bDOS_GetCurDir(0, d, sizeof d)) return {};
  return d;
}

std::string AvecBarre(std::string p) {
  // "C:\APP" becomes "C:\APP\", while the root "C:\" is left as it is, so a file name can follow
  // directly.
  if (!p.empty() && p.back() != '\\') p += '\\';
  return p;
}

// The file name without folder and without the extension after its last '.'.
std::string NomModule(const char* path) {
  std::string s = path;
  // The colon counts as a separator too, so "C:MENU.KVW" gives "MENU". Only the last extension
  // goes: "C:\APP\MENU.V2.KVW" gives "MENU.V2".
  std::size_t slash = s.find_last_of("\\/:");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  std::size_t dot = s.rfind('.');
  if (dot != std::string::npos) s.resize(dot);
  return s;
}

void Libere(dyn::Espace& e) {
  if (e) dyn::vDynLibereEspace(e);
  // The caller's variable is cleared, so releasing it twice does no harm.
  e = {};
}

// The spaces of the project's members, whichever of them were read: an open
// that fails gives back what it read, and its root's module table (still
// the file's bytes) is not followed.
void LibereMembres(PrjGlobals& c) {
  Libere(c.espSourPrg);
  Libere(c.espPcodePrg);
  Libere(c.espMessage);
  Libere(c.espProg);
  // Handles are dropped with their spaces, so none can be used later with another project's space.
  c.hProg = c.hSourPrg = c.hPcodePrg = c.hMessage = 0;
}

std::int16_t Echec(std::int16_t code, std::int16_t quiet, const char* key, const char* name) {
  // The profile entry is written even in quiet mode, which suppresses only the message; a null key
  // writes nothing.
  if (key) win::WriteProfileString("KORVAN", key, name);
  if (quiet) return code;
  // Indexed by the return code, so the order must follow codes 1 to 4 of nPRJ_OuvreProjet. Code 0
  // is success and does not come here.
  static constexpr std::uint16_t ids[] = {0, MSG_PAS_CONTENEUR, MSG_PAS_FENETRE, MSG_PROJET_EN_COURS, MSG_VERSION};
  nMSG_Erreur(ids[code]);
  return code;
}

// Empties the run-time part of the root: the file's bytes there are not ours.
void VideModules(std::uint8_t* p) { std::memset(p + PRJ::NB_MODULES, 0, PRJ::TAILLE - PRJ::NB_MODULES); }

void ConvertitAncien(std::uint8_t* p) {
  // An empty run-time folder field marks the older layout, whose shorter texts are then moved to
  // their wide fields.
  if (p[PRJ::REPERTOIRE] == 0) {
    Convertit(p, PRJ::NOM_ANCIEN, 9, PRJ::NOM);
    Convertit(p, PRJ::TEXTE9, 81, PRJ::TEXTE4881);
    Convertit(p, PRJ::REP_ANCIEN, 97, PRJ::REPERTOIRE);
    Convertit(p, PRJ::TEXTE304, 112, PRJ::TEXTE5403);
    Convertit(p, PRJ::STYLE_ANCIEN, 16, PRJ::STYLE);
    Convertit(p, PRJ::TEXTE432, 409, PRJ::TEXTE5925);
    // The spacing grows from 129 to 261 bytes: the third text (i = 2) moves from 258 bytes into
    // the old block to 522 bytes into the new one.
    for (int i = 0; i < 4; ++i) Convertit(p, PRJ::TEXTES1107 + 129u * i, 129, PRJ::TEXTES6186 + 261u * i);
  }
  // The mark makes this step happen once: after it is set, the old window field is no longer
  // consulted. An old value of "-" leaves the run-time field unchanged.
  if (p[PRJ::MARQUE] != '+') {
    char f[82];
    CopieChamp(f, sizeof f, p, PRJ::FENETRE_ANCIEN, 81);
    if (std::strcmp(f, "-") != 0) FixeTexte(p, PRJ::FENETRE, f);
    p[PRJ::MARQUE] = '+';
    p[PRJ::FENETRE_ANCIEN] = 0;
  }
  // Every run-time text ends inside its field.
  for (std::uint32_t off : {PRJ::NOM, PRJ::TEXTE4881, PRJ::REPERTOIRE, PRJ::TEXTE5403, PRJ::STYLE, PRJ::TEXTE5925,
                            PRJ::FENETRE})
    p[off + PRJ::TEXTE - 1] = 0;
}

void RemplitAnalyse(const std::uint8_t* p, PRJ_Analyse* out) {
  char nom[19];
  CopieChamp(nom, sizeof nom, p, PRJ::ANALYSE, 18);
  // A name starting with '<' counts as no name when the analysis word is 0; any other name is
  // passed on whatever that word says.
  if (nom[0] == '<' && !Mot(p, PRJ::AVEC_ANALYSE)) nom[0] = 0;
  std::strcpy(out->szNom, nom);
  out->bIntegrite = Mot(p, PRJ::INTEGRITE) == 1;
  out->bDoublons = Mot(p, PRJ::DOUBLONS) == 1;
  // The stored values 1 and 2 are swapped for the caller and 3 is folded into 0. Any other value
  // leaves wBlocage as the caller had it.
  switch (Mot(p, PRJ::BLOCAGE)) {
    case 0: case 3: out->wBlocage = 0; break;
    case 1: out->wBlocage = 2; break;
    case 2: out->wBlocage = 1; break;
    default: break;
  }
}

// The slot of a module name (without folder and extension), -1 when none.
int SlotDe(const std::uint8_t* p, const std::string& nom) {
  for (int i = 0; i < PRJ::NB_SLOTS; ++i) {
    const char* n = Texte(p, PRJ::MOD_NOM + 261u * i);
    // A slot is in use when its space reference is not 0. An empty name is skipped, so sets added
    // by bPRJ_AjouteProcedures are not found here.
    if (Long(p, PRJ::MOD_ESPACE + 4u * i) && *n && SansCasse(n, nom.c_str()) == 0) return i;
  }
  return -1;
}

}  // namespace

// --- the context ---

void* pPRJ_Travail(int n) {
  PrjGlobals& c = *g;
  // Records are numbered from 1: n = 3 gives the third one, at offset 258. Null before the context
  // is allocated and for a number outside 1 to 16.
  if (!c.pContexte || n < 1 || n > 16) return nullptr;
  return c.pContexte + c.wTravail[n - 1];
}
// The tables never change: callers get the aligned constants that the
// context's records (at odd offsets) were filled from.
const std::uint16_t* pwPRJ_TaillesProjet() { return TAILLES_PROJET; }
const std::uint16_t* pwPRJ_TaillesFenetre() { return TAILLES_FENETRE; }

std::int16_t bPRJ_AlloueContexte() {
  PrjGlobals& c = *g;
  c.pContexte = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(TAILLE_CONTEXTE));
  if (!c.pContexte) return 0;
  std::memset(c.pContexte, 0, TAILLE_CONTEXTE);
  std::uint16_t off = 0;
  for (int i = 0; i < 16; ++i) {
    // Each record starts where the one before it ends, without padding, so some start at odd
    // offsets.
    c.wTravail[i] = off;
    off = static_cast<std::uint16_t>(off + TAILLES_TRAVAIL[i]);
  }
  vLOC_InitLangue();
  bCMP_InitComposants();
  char langue[11];
  win::GetProfileString("KORVAN", "LANGUAGE", "FRENCH", langue, sizeof langue);
  // Only the first letter decides, and it must be a capital U; otherwise no message file is opened
  // here.
  if (langue[0] == 'U') {
    char chemin[261];
    // The 12 bytes held back are for the 11 characters of the file name and the zero. The path
    // itself takes at most 248 characters, so the whole needs 260 of the 261 bytes.
    pszPRJ_CheminRuntime(chemin, sizeof chemin - 12);
    std::strcat(chemin, "KV-PROG.DLL");
    if (bDOS_IsFileExist(chemin)) nMSG_OuvreFichierMessages(chemin);
  }
  return 1;
}

std::int16_t bPRJ_InitContexte() {
  PrjGlobals& c = *g;
  // A copied data area names the blocks of the client it was copied from.
  c = PrjGlobals{};
  vMSQ_FixeSansFormat(false);
  vMSQ_LitIntl();
  if (!bPRJ_AlloueContexte()) return 0;
  // Must follow the allocation: pPRJ_Travail returns null until the block exists.
  std::memcpy(pPRJ_Travail(PRJ_TAILLES_PROJET), TAILLES_PROJET, sizeof TAILLES_PROJET);
  std::memcpy(pPRJ_Travail(PRJ_TAILLES_FENETRE), TAILLES_FENETRE, sizeof TAILLES_FENETRE);
  c.espFenetres = dyn::pstDynCreeEspace(TAILLE_TABLE_FENETRES);
  if (c.espFenetres) {
    dyn::vDynNommeEspace(c.espFenetres, "FENS");
    DYN_HandleObjet a = dyn::hDynAjoute(c.espFenetres, 0), b = dyn::hDynAjoute(c.espFenetres, 0);
    // The root is 6 bytes, three words: 0, then the handles of the two empty objects made just
    // before it. Both must exist before their handles are stored.
    c.hFenetres = dyn::hDynAjoute(c.espFenetres, 6);
    auto* w = static_cast<std::uint16_t*>(dyn::pDynObjet(c.espFenetres, c.hFenetres));
    w[0] = 0;
    w[1] = a;
    w[2] = b;
  }
  return 1;
}

void vPRJ_FinContexte() {
  PrjGlobals& c = *g;
  Libere(c.espFenetres);
  // The project goes while the components and the context are still up, because unloading it also
  // unloads its components.
  bPRJ_DechargeProjet();
  // Cleared after the release so that pPRJ_Travail answers null again.
  if (c.pContexte) bMEM_Libere(c.pContexte);
  c.pContexte = nullptr;
  bCMP_FinComposants();
  vLOC_FinLangue();
}

// --- containers and members ---

std::int16_t nPRJ_TypeConteneur(const char* name) {
  // A container on disk, or a member of the application's library.
  if (!bMTF_EstMetaFichier(name) && !bFIC_ExisteFic(name)) return -2;
  FIC_Handle h = FIC_AUCUN;
  // Probing a name is not an error for the caller, so reporting is off for the attempt and the
  // previous setting is put back on the single way out below.
  std::int16_t old = bFIC_FixeGestionErreurs(0);
  // -2 stays the answer when the container cannot be opened, as for a name that does not exist;
  // callers cannot tell the two apart.
  std::int16_t type = -2;
  if (bMTF_OuvreExistant(name, &h, -1)) {
    type = nMTF_Type(h);
    bMTF_Ferme(h);
  }
  bFIC_FixeGestionErreurs(old);
  return type;
}

dyn::Espace pstPRJ_ChargeMembre(const char* member, FIC_Handle h, DYN_HandleObjet* root,
                                const std::uint16_t* sizes) {
  // Loads in quiet mode and restores the caller's mode before returning. A member whose root
  // handle names no live object is released and reported as a null space, so callers need test
  // only the space before they use the root.
  std::int16_t old = dyn::bDynSilencieux();
  dyn::vDynFixeSilencieux(1);
  dyn::Espace e = dyn::pstDynChargeFichier(member, h, root, sizes);
  dyn::vDynFixeSilencieux(old);
  if (e && !bCHG_HandleValide(e, *root)) {
    dyn::vDynLibereEspace(e);
    return {};
  }
  return e;
}

std::int16_t bPRJ_MembreExiste(const char* member) {
  // The bar, up to 18 characters and the zero fill the 20 bytes. The search gets the name without
  // the bar.
  char nom[20] = "|";
  std::strncat(nom, member, sizeof nom - 2);
  std::int16_t old = bFIC_FixeGestionErreurs(0);
  // No container is passed, so the caller makes its own current with bMTF_RendCourant first.
  bool ok = bMTF_ChercheEntree(nom + 1, 0) >= 0;
  bFIC_FixeGestionErreurs(old);
  return ok;
}

// --- projects ---

std::int16_t bPRJ_ProjetCharge() { return g->bProjet; }
std::uint32_t dwPRJ_Generation() { return g->dwGeneration; }

std::uint8_t* pstPRJ_Projet() {
  PrjGlobals& c = *g;
  // Looked up through the handle at each call and usable as soon as PROG is read, even before
  // bProjet is set; nPRJ_OuvreProjet depends on that. Callers fetch it again after a call that may
  // have changed the spaces.
  return c.espProg ? static_cast<std::uint8_t*>(dyn::pDynObjet(c.espProg, c.hProg)) : nullptr;
}
dyn::Espace pstPRJ_EspaceProg() { return g->espProg; }
dyn::Espace pstPRJ_EspaceMessages(DYN_HandleObjet* root) {
  if (root) *root = g->hMessage;
  return g->espMessage;
}
dyn::Espace pstPRJ_EspaceProcedures(DYN_HandleObjet* list) {
  if (list) *list = g->hPcodePrg;
  return g->espPcodePrg;
}
dyn::Espace pstPRJ_EspaceSources(DYN_HandleObjet* list) {
  if (list) *list = g->hSourPrg;
  return g->espSourPrg;
}

dyn::Espace pstPRJ_TableFenetres(DYN_HandleObjet* root) {
  if (root) *root = g->hFenetres;
  return g->espFenetres;
}

dyn::Espace pstPRJ_EspaceModule(std::uint16_t slot, DYN_HandleObjet* list) {
  std::uint8_t* p = pstPRJ_Projet();
  // Slots count from 0. For a slot out of range or without a project, the result is a null space
  // and *list is left untouched.
  if (!p || slot >= PRJ::NB_SLOTS) return {};
  if (list) *list = Mot(p, PRJ::MOD_LISTE + 2u * slot);
  return EspaceDe(Long(p, PRJ::MOD_ESPACE + 4u * slot));
}

std::int16_t bPRJ_DechargeProjet() {
  // Advanced before the early return, so the value changes even when nothing was loaded.
  ++g->dwGeneration;
  PrjGlobals& c = *g;
  // Cleared first, so functions that test the flag see no project while its parts are being
  // released.
  c.bProjet = 0;
  if (!c.espProg) return 1;
  bCMP_DechargeComposants();
  if (std::uint8_t* p = pstPRJ_Projet()) {
    // The module spaces go before the root, which holds the only references to them. All slots are
    // visited, since unloading single modules leaves gaps.
    for (int i = 0; i < PRJ::NB_SLOTS; ++i) {
      dyn::Espace e = EspaceDe(Long(p, PRJ::MOD_ESPACE + 4u * i));
      dyn::Espace s = EspaceDe(Long(p, PRJ::MOD_SOURCE + 4u * i));
      Libere(e);
      Libere(s);
    }
  }
  LibereMembres(c);
  return 1;
}

namespace {

// The project's style sheet: found as named (a plain file or a member of
// the default library), else in the folder the caller named the project in.
void ChargeStyleProjet(const std::uint8_t* p, const char* given) {
  char style[PRJ::TEXTE];
  CopieChamp(style, sizeof style, p, PRJ::STYLE, PRJ::TEXTE);
  // An empty style field means the project names no sheet, and the current styles stay.
  if (!style[0]) return;
  if (!bFIC_ExisteFic(style)) {
    std::string dir = given;
    std::size_t slash = dir.find_last_of('\\');
    if (slash == std::string::npos) return;
    dir.resize(slash);
    // May change the drive and folder; the GardeRepertoire of nPRJ_OuvreProjet puts the caller's
    // back.
    if (dir.size() >= 2 && dir[1] == ':') bDOS_SetDrive(dir[0]);
    if (!dir.empty() && !bDOS_SetCurDir(dir.c_str())) return;
    if (!bFIC_ExisteFic(style)) return;
  }
  vSTY_ChargeStyles("", style);
}

}  // namespace

// Returns the test list one line per call, starting over when first is set. For "AB", CR, LF, "CD"
// the first call gives "AB" and leaves the cursor at 4, the second gives "CD" and leaves it at 6,
// and the third returns 0.
std::int16_t bPRJ_LigneTest(char* buffer, std::uint16_t length, bool first) {
  PrjGlobals& c = *g;
  if (first) c.wLigneTest = 0;
  buffer[0] = 0;
  std::uint8_t* p = c.bProjet ? pstPRJ_Projet() : nullptr;
  DYN_HandleObjet h = p ? Mot(p, PRJ::LISTE_TEST) : 0;
  if (!h || !bCHG_HandleValide(c.espProg, h)) return 0;
  const char* text = static_cast<const char*>(dyn::pDynObjet(c.espProg, h));
  std::uint16_t size = dyn::nDynTaille(c.espProg, h);
  std::uint16_t end = c.wLigneTest;
  while (end < size && text[end] && text[end] != '\n') ++end;
  // Only the end of the text stops the reading. An empty line in the middle has a newline at the
  // cursor, so it returns 1 with an empty buffer.
  if (end == c.wLigneTest && (end >= size || !text[end])) return 0;
  std::size_t n = end - c.wLigneTest;
  // With n above 0 the byte looked at belongs to this line, never to the one before.
  if (n && text[end - 1] == '\r') --n;
  // A line longer than the buffer is cut, and the cursor still moves past the whole line.
  std::snprintf(buffer, length, "%.*s", static_cast<int>(n), text + c.wLigneTest);
  c.wLigneTest = static_cast<std::uint16_t>(end < size && text[end] == '\n' ? end + 1 : end);
  return 1;
}

std::int16_t nPRJ_OuvreProjet(const char* name, std::int16_t quiet, PRJ_Analyse* out) {
  ++g->dwGeneration;
  PrjGlobals& c = *g;
  // An empty or null name is the way to close: the project is unloaded and 0 returned.
  if (!name || !*name) {
    bPRJ_DechargeProjet();
    return 0;
  }
  // Restores the caller's folder on every return below, including the refusals, since the search
  // for the file moves into its folder.
  GardeRepertoire garde;
  char donne[261], complet[261], fichier[261];
  std::snprintf(donne, sizeof donne, "%s", name);
  vPRJ_NomFichierProjet(donne, complet);
  // From here fichier is a bare file name, found through the current folder.
  vPRJ_VaDansRepertoire(fichier, complet);
  std::int16_t type = nPRJ_TypeConteneur(fichier);
  if (type == -2) return Echec(1, quiet, "ERRORP1", fichier);
  if (type != TYPE_FENETRE && type != TYPE_PROJET) return Echec(2, quiet, "ERRORP2", fichier);
  // A loaded project is refused, not replaced: the caller must close it first.
  if (c.bProjet) return Echec(3, quiet, "ERRORP3", fichier);
  bPRJ_DechargeProjet();

  FIC_Handle h = FIC_AUCUN;
  // Window containers passed the kind test above; this open asks for a project, and a refusal
  // gives code 2 as well.
  if (!bMTF_OuvreExistant(fichier, &h, TYPE_PROJET)) return Echec(2, quiet, "ERRORP2", fichier);
  // bPRJ_MembreExiste below searches the current container, so this one must be current before it
  // is called.
  bMTF_RendCourant(h);
  c.espProg = pstPRJ_ChargeMembre("PROG", h, &c.hProg, TAILLES_PROJET);
  c.espSourPrg = pstPRJ_ChargeMembre("SOURPRG", h, &c.hSourPrg, TAILLES_PROJET);
  c.espPcodePrg = pstPRJ_ChargeMembre("PCODEPRG", h, &c.hPcodePrg, TAILLES_PROJET);
  if (bPRJ_MembreExiste("MESSAGE")) c.espMessage = pstPRJ_ChargeMembre("MESSAGE", h, &c.hMessage, TAILLES_PROJET);
  bMTF_Ferme(h);
  std::uint8_t* p = pstPRJ_Projet();
  // MESSAGE is not in this test because it is optional. The root's size is tested before any field
  // is used, since the code below writes up to PRJ::TAILLE.
  if (!p || !c.espSourPrg || !c.espPcodePrg || dyn::nDynTaille(c.espProg, c.hProg) < PRJ::TAILLE) {
    LibereMembres(c);
    return Echec(2, quiet, "ERRORP2", fichier);
  }
  ConvertitAncien(p);
  // Must come before the first bPRJ_DechargeProjet on this root: that call follows the module
  // references, which until now are bytes from the file.
  VideModules(p);
  FixeLong(p, PRJ::MESSAGE, FarEspace(c.espMessage));
  FixeMot(p, PRJ::H_MESSAGE, c.hMessage);
  FixeLong(p, PRJ::SOURPRG, FarEspace(c.espSourPrg));
  FixeMot(p, PRJ::H_SOURPRG, c.hSourPrg);
  FixeLong(p, PRJ::PCODEPRG, FarEspace(c.espPcodePrg));
  FixeMot(p, PRJ::H_PCODEPRG, c.hPcodePrg);
  // The name comes from the file opened, so a renamed project file also renames the project.
  FixeTexte(p, PRJ::NOM, NomModule(fichier).c_str());
  if (Mot(p, PRJ::VERSION) > PRJ_VERSION_PCODE) {
    // Released at once: nothing else will read it.
    bPRJ_DechargeProjet();
    return Echec(4, quiet, nullptr, fichier);
  }
  // A start window beginning with '<' means none; once cleared, bPRJ_NomFenetreDepart returns 0.
  if (p[PRJ::FENETRE] == '<') p[PRJ::FENETRE] = 0;
  c.bProjet = 1;

  // Read before ChargeStyleProjet, which may move to another folder. With "C:\APP" and "MAIN.KVP"
  // the path field becomes "C:\APP\MAIN.KVP".
  std::string rep = RepertoireCourant();
  FixeTexte(p, PRJ::REPERTOIRE, rep.c_str());
  FixeTexte(p, PRJ::CHEMIN, (AvecBarre(rep) + fichier).substr(0, PRJ::TEXTE - 1).c_str());
  ChargeStyleProjet(p, donne);
  if (bINS_ModeTest()) {
    char r[261];
    win::GetProfileString("KORVAN", "REP", "", r, sizeof r);
    // In test mode the profile's folder replaces the project's, even when it is empty; the full
    // path set above stays.
    FixeTexte(p, PRJ::REPERTOIRE, r);
  }
  bCMP_ChargeComposantsTest();
  if (Mot(p, PRJ::DEBOGUEUR)) vDBG_FixeDemandeArret(1);
  if (out) RemplitAnalyse(p, out);
  return 0;
}

std::int16_t bPRJ_NomFenetreDepart(char* buffer, std::uint16_t length) {
  std::uint8_t* p = g->bProjet ? pstPRJ_Projet() : nullptr;
  // A zero length is refused here because CopieChamp needs room for at least the zero.
  if (!p || !length || !p[PRJ::FENETRE]) return 0;
  // At most length - 1 characters and the zero: the buffer holds length bytes.
  CopieChamp(buffer, length, p, PRJ::FENETRE, PRJ::TEXTE);
  return 1;
}

std::int16_t bPRJ_ChargeStyle(const char* name) {
  char file[PRJ::TEXTE];
  std::snprintf(file, sizeof file, "%s", name ? name : "");
  char upper[PRJ::TEXTE];
  std::memcpy(upper, file, sizeof upper);
  // Upper-cased in a copy, so the extension is found in any case while the file name keeps its
  // own.
  win::AnsiUpper(upper);
  if (!std::strstr(upper, ".KVS") && std::strlen(file) + 4 < sizeof file) std::strcat(file, ".KVS");
  // The result is 1 when the file is missing and 0 once the styles are loaded, the reverse of most
  // functions named with b.
  if (!bFIC_ExisteFic(file)) return 1;
  vSTY_ChargeStyles("", file);
  return 0;
}

char* pszPRJ_CheminRuntime(char* buffer, std::uint16_t length) {
  win::HMODULE m = win::GetModuleHandle(pszINS_NomDll(DLL_EXE));
  // When no module is loaded under the table's name, the module that holds this very function is
  // used.
  if (!m) m = win::ModuleOfAddress(reinterpret_cast<const void*>(&pszPRJ_CheminRuntime));
  char f[261] = {};
  win::GetModuleFileName(m, f, sizeof f);
  char* slash = std::strrchr(f, '\\');
  // The last backslash is kept, so callers can append a file name directly. A path without one
  // gives an empty text.
  if (slash) slash[1] = 0;
  else f[0] = 0;
  std::snprintf(buffer, length, "%s", f);
  return buffer;
}

// --- modules ---

std::int16_t nPRJ_ChargeModule(const char* name) {
  ++g->dwGeneration;
  PrjGlobals& c = *g;
  std::uint8_t* p = c.bProjet ? pstPRJ_Projet() : nullptr;
  if (!p) return 1;
  if (Mot(p, PRJ::NB_MODULES) >= PRJ::NB_SLOTS) return 2;
  GardeRepertoire garde;
  char donne[261], fichier[261];
  std::snprintf(donne, sizeof donne, "%s", name ? name : "");
  // Only a name with a dot is split from its folder here; another is first tried exactly as given,
  // then completed with .KVW.
  if (std::strchr(donne, '.')) vPRJ_VaDansRepertoire(fichier, donne);
  else std::strcpy(fichier, donne);
  // Reads fichier by reference, so the second call tests the completed name.
  auto trouve = [&] {
    std::int16_t t = nPRJ_TypeConteneur(fichier);
    return t == TYPE_FENETRE || t == TYPE_PROJET;
  };
  if (!trouve()) {
    char complet[261];
    vPRJ_NomFichierFenetre(donne, complet);
    vPRJ_VaDansRepertoire(fichier, complet);
    if (!trouve()) return 3;
  }
  if (bPRJ_CheminLecteurSeul(fichier)) return 4;
  FIC_Handle h = FIC_AUCUN;
  if (!bMTF_OuvreExistant(fichier, &h, -1)) return 3;
  bMTF_RendCourant(h);
  DYN_HandleObjet liste = 0, source = 0;
  dyn::Espace code = pstPRJ_ChargeMembre("PCODEINT", h, &liste, TAILLES_PROJET);
  // The sources are read only in test mode; otherwise the slot's source reference comes from a
  // null space.
  dyn::Espace sources = bINS_ModeTest() && bPRJ_MembreExiste("SOURCEIN")
                            ? pstPRJ_ChargeMembre("SOURCEIN", h, &source, TAILLES_PROJET)
                            : dyn::Espace{};
  bMTF_Ferme(h);
  // Built before garde puts the caller's folder back.
  std::string chemin = AvecBarre(RepertoireCourant()) + fichier;
  // An empty procedure list is refused like a missing one, so a module in the table has at least
  // something to search.
  if (!code || dyn::nDynTaille(code, liste) == 0) {
    Libere(code);
    Libere(sources);
    return 5;
  }
  p = pstPRJ_Projet();
  // The first free slot, not the one after the last. With slots 0 to 2 filled and 1 unloaded, the
  // count is 2 and the next module takes slot 1.
  int slot = 0;
  while (slot < PRJ::NB_SLOTS && Long(p, PRJ::MOD_ESPACE + 4u * slot)) ++slot;
  if (slot == PRJ::NB_SLOTS) {
    Libere(code);
    Libere(sources);
    return 2;
  }
  FixeMot(p, PRJ::NB_MODULES, static_cast<std::uint16_t>(Mot(p, PRJ::NB_MODULES) + 1));
  FixeLong(p, PRJ::MOD_ESPACE + 4u * slot, FarEspace(code));
  FixeMot(p, PRJ::MOD_LISTE + 2u * slot, liste);
  FixeLong(p, PRJ::MOD_SOURCE + 4u * slot, FarEspace(sources));
  FixeMot(p, PRJ::MOD_H_SOURCE + 2u * slot, source);
  // This is the name that SlotDe compares, so a module is later found by its bare file name in any
  // case.
  FixeTexte(p, PRJ::MOD_NOM + 261u * slot, NomModule(fichier).c_str());
  FixeTexte(p, PRJ::MOD_CHEMIN + 261u * slot, chemin.substr(0, PRJ::TEXTE - 1).c_str());
  return 0;
}

void vPRJ_FixeAvantLiberation(PRJ_AvantLiberation f) { gAvantLiberation = f; }

std::int16_t nPRJ_DechargeModule(const char* name) {
  ++g->dwGeneration;
  std::uint8_t* p = g->bProjet ? pstPRJ_Projet() : nullptr;
  if (!p) return 1;
  if (Mot(p, PRJ::NB_MODULES) == 0) return 2;
  // The argument may carry a folder and an extension; both are removed, as they were at loading.
  int slot = SlotDe(p, NomModule(name ? name : ""));
  if (slot < 0) return 3;
  if (gAvantLiberation) {
    // Called while the slot's code is still in memory, so that whatever uses it can let go. The
    // root is then looked up again, in case the hook changed it.
    gAvantLiberation(static_cast<std::int16_t>(slot));
    p = pstPRJ_Projet();
  }
  dyn::Espace e = EspaceDe(Long(p, PRJ::MOD_ESPACE + 4u * slot));
  dyn::Espace s = EspaceDe(Long(p, PRJ::MOD_SOURCE + 4u * slot));
  Libere(e);
  Libere(s);
  // A zero reference is what marks the slot free; without it the next search would reach released
  // memory.
  FixeLong(p, PRJ::MOD_ESPACE + 4u * slot, 0);
  FixeLong(p, PRJ::MOD_SOURCE + 4u * slot, 0);
  p[PRJ::MOD_NOM + 261u * slot] = 0;
  FixeMot(p, PRJ::NB_MODULES, static_cast<std::uint16_t>(Mot(p, PRJ::NB_MODULES) - 1));
  return 0;
}

std::int16_t nPRJ_SlotModule(const char* name) {
  std::uint8_t* p = g->bProjet ? pstPRJ_Projet() : nullptr;
  return static_cast<std::int16_t>(p ? SlotDe(p, NomModule(name ? name : "")) : -1);
}

std::int16_t bPRJ_AjouteProcedures(const char* name, const void* code, std::uint16_t length) {
  ++g->dwGeneration;
  std::uint8_t* p = g->bProjet ? pstPRJ_Projet() : nullptr;
  // Twenty-one characters, the four of ".PRO" and the zero make the 26 bytes of a list row's name.
  if (!p || !name || Mot(p, PRJ::NB_MODULES) >= PRJ::NB_SLOTS || std::strlen(name) > 21) return 0;
  char nom[32];
  // "calc" becomes "CALC.PRO", which serves both as the list entry and as the key kept in the
  // slot's path field.
  std::strcpy(nom, name);
  win::AnsiUpper(pszCHN_SupprimeBlancs(nom));
  std::strcat(nom, ".PRO");
  // A set already added under this name is replaced in its slot, so the module count does not
  // change.
  int slot = -1;
  for (int i = 0; i < PRJ::NB_SLOTS && slot < 0; ++i)
    if (Long(p, PRJ::MOD_ESPACE + 4u * i) && SansCasse(Texte(p, PRJ::MOD_CHEMIN + 261u * i), nom) == 0) slot = i;
  if (slot >= 0) {
    // What holds code addresses into the old set lets them go first.
    if (gAvantLiberation) gAvantLiberation(static_cast<std::int16_t>(slot));
    p = pstPRJ_Projet();
    dyn::Espace old = EspaceDe(Long(p, PRJ::MOD_ESPACE + 4u * slot));
    Libere(old);
  } else {
    slot = 0;
    while (slot < PRJ::NB_SLOTS && Long(p, PRJ::MOD_ESPACE + 4u * slot)) ++slot;
    if (slot == PRJ::NB_SLOTS) return 0;
    FixeMot(p, PRJ::NB_MODULES, static_cast<std::uint16_t>(Mot(p, PRJ::NB_MODULES) + 1));
  }
  dyn::Espace e = dyn::pstDynCreeEspace(100);
  dyn::vDynNommeEspace(e, "PROC");
  DYN_HandleObjet liste = dyn::hDynAjoute(e, 0);
  // The code object is made before the row that names its handle.
  DYN_HandleObjet objet = dyn::hDynAjouteCopie(e, length, code);
  nCHG_InsereNomTrie(e, liste, nom, objet, 0);
  p = pstPRJ_Projet();
  FixeLong(p, PRJ::MOD_ESPACE + 4u * slot, FarEspace(e));
  FixeMot(p, PRJ::MOD_LISTE + 2u * slot, liste);
  FixeLong(p, PRJ::MOD_SOURCE + 4u * slot, 0);
  FixeMot(p, PRJ::MOD_H_SOURCE + 2u * slot, 0);
  FixeTexte(p, PRJ::MOD_CHEMIN + 261u * slot, nom);
  // Left empty on purpose of lookup: SlotDe skips such a slot, and the set is found only through
  // its path field.
  p[PRJ::MOD_NOM + 261u * slot] = 0;
  return 1;
}

// --- sorted name lists ---

std::int16_t bCHG_HandleValide(dyn::Espace space, DYN_HandleObjet h) {
  return dyn::bDynObjetValide(space, h);
}

const CHG_LigneNom* pstCHG_DerniereLigne() { return &g->stLigne; }

namespace {

// The upper-cased name of a row (or of a key), cut to the row's width.
void Majuscules(const char* name, char out[26]) {
  // Names are compared on their first 25 characters, the most a row can hold with its zero.
  std::size_t n = strnlen(name, 25);
  std::memcpy(out, name, n);
  out[n] = 0;
  win::AnsiUpper(out);
}

int CompareNoms(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Unsigned bytes, so the order is the same whatever the sign of char; search and insertion
    // both rely on it.
    auto x = static_cast<std::uint8_t>(*a), y = static_cast<std::uint8_t>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace

// Binary search for the first row with the name, in any case. Returns its position counted from 1,
// or -1, and then leaves *out and the saved row unchanged. With rows A, B, B, C and the key B, the
// bounds go 0-3, 0-1, 1-1 and the result is 2.
std::int16_t nCHG_ChercheNomTrie(const char* name, dyn::Espace space, DYN_HandleObjet list, DYN_HandleObjet* out) {
  if (!name || !bCHG_HandleValide(space, list)) return -1;
  std::uint16_t count = dyn::nDynTaille(space, list) / sizeof(CHG_LigneNom);
  // An empty list must leave here, since count - 1 below would wrap to 65,535.
  if (!count) return -1;
  auto* rows = static_cast<const CHG_LigneNom*>(dyn::pDynObjet(space, list));
  char cle[26], nom[26];
  Majuscules(name, cle);
  std::uint16_t bas = 0, haut = static_cast<std::uint16_t>(count - 1);
  while (bas != haut) {
    // Rounded down, so milieu stays below haut and each turn narrows the range.
    std::uint16_t milieu = static_cast<std::uint16_t>((bas + haut) / 2);
    Majuscules(rows[milieu].szNom, nom);
    if (CompareNoms(cle, nom) <= 0) haut = milieu;
    else bas = static_cast<std::uint16_t>(milieu + 1);
  }
  Majuscules(rows[bas].szNom, nom);
  if (CompareNoms(cle, nom) != 0) return -1;
  g->stLigne = rows[bas];
  // The row comes from a file and may lack its zero; the copy is given one.
  g->stLigne.szNom[25] = 0;
  if (out) *out = rows[bas].hObjet;
  return static_cast<std::int16_t>(bas + 1);
}

std::int16_t nCHG_InsereNomTrie(dyn::Espace space, DYN_HandleObjet list, const char* name, DYN_HandleObjet handle,
                                std::uint16_t word) {
  if (!space || !name || !bCHG_HandleValide(space, list)) return 0;
  std::uint16_t count = dyn::nDynTaille(space, list) / sizeof(CHG_LigneNom);
  // Keeps the list within the largest object size before it is grown.
  if (count >= DYN_TAILLE_MAX / sizeof(CHG_LigneNom)) return 0;
  CHG_LigneNom row{};
  char t[261];
  std::snprintf(t, sizeof t, "%s", name);
  pszCHN_SupprimeBlancs(t);
  // Only names with a dot are stored upper-cased; others keep their case, which does not affect
  // the order because comparisons fold it.
  if (std::strchr(t, '.')) win::AnsiUpper(t);
  // A longer name is cut so that the row keeps its zero.
  std::memcpy(row.szNom, t, strnlen(t, sizeof row.szNom - 1));
  row.hObjet = handle;
  row.wMot = word;
  dyn::vDynRedimensionne(space, list, (count + 1u) * sizeof(CHG_LigneNom));
  if (dyn::bDynEchec()) return 0;  // quiet mode: the list could not grow
  // Fetched after the resize, which may move the object.
  auto* rows = static_cast<CHG_LigneNom*>(dyn::pDynObjet(space, list));
  char cle[26], nom[26];
  Majuscules(row.szNom, cle);
  std::uint16_t at = 0;
  while (at < count) {
    Majuscules(rows[at].szNom, nom);
    // Stops at the first greater name, so a duplicate goes after its equals and
    // nCHG_ChercheNomTrie keeps finding the oldest.
    if (CompareNoms(nom, cle) > 0) break;
    ++at;
  }
  // The regions overlap, hence memmove. Inserting at the end moves 0 bytes.
  std::memmove(rows + at + 1, rows + at, (count - at) * sizeof(CHG_LigneNom));
  rows[at] = row;
  return static_cast<std::int16_t>(at + 1);
}

// --- names and folders ---

std::int16_t bPRJ_ExtensionNonReconnue(const char* extension) {
  // A missing extension counts as unrecognised, so the result is 1.
  if (!extension) return 1;
  for (const char* e : EXTENSIONS)
    if (SansCasse(extension, e) == 0) return 0;
  return 1;
}

namespace {

void Complete(char* name, char* out, const char* ext) {
  // Works in the caller's buffer: name itself loses its blanks.
  pszCHN_SupprimeBlancs(name);
  const char* e = pszFIC_Extension(name);
  // An unknown extension is treated as part of the name: with .KVW as default, "MENU.V2" becomes
  // "MENU.V2.KVW", while "MENU.KVE" is kept. The 255 characters, four more and the zero fit the
  // 261 bytes that out must have.
  if (e && !bPRJ_ExtensionNonReconnue(e)) std::snprintf(out, 261, "%s", name);
  else std::snprintf(out, 261, "%.255s%s", name, ext);
}

std::int16_t EstDeType(char* name, const char* ext, std::int16_t a, std::int16_t b) {
  char complet[261];
  Complete(name, complet, ext);
  std::int16_t t = nPRJ_TypeConteneur(complet);
  // Judged by the kind stored in the container, not by the extension. A missing file gives -2,
  // which matches neither kind.
  return t == a || t == b;
}

}  // namespace

void vPRJ_NomFichierFenetre(char* name, char* out) { Complete(name, out, ".KVW"); }
void vPRJ_NomFichierFenetreKVE(char* name, char* out) { Complete(name, out, ".KVE"); }
void vPRJ_NomFichierProjet(char* name, char* out) { Complete(name, out, ".KVP"); }
std::int16_t bPRJ_EstFichierFenetre(char* name) { return EstDeType(name, ".KVW", TYPE_FENETRE, TYPE_PROJET); }
std::int16_t bPRJ_EstFichierKVE(char* name) { return EstDeType(name, ".KVE", TYPE_KVE, TYPE_KVE); }

void vPRJ_VaDansRepertoire(char* out, const char* path) {
  std::string p = path ? path : "";
  std::size_t slash = p.find_last_of("\\/");
  if (slash == std::string::npos) {
    std::snprintf(out, 261, "%s", p.c_str());
    return;
  }
  // The separator is kept for a root folder: "C:\MAIN.KVP" gives "C:\", since "C:" alone would
  // mean the drive's current folder. "C:\APP\MAIN.KVP" gives "C:\APP".
  std::string dir = p.substr(0, slash == 0 || (slash == 2 && p[1] == ':') ? slash + 1 : slash);
  std::snprintf(out, 261, "%s", p.substr(slash + 1).c_str());
  // The folder changes only when the file is there; out gets the bare name either way.
  if (bDOS_IsFileExist(p.c_str())) bFIC_ChangeRepertoire(dir.c_str());
}

// One folder is kept per client, so a second save overwrites the first; pairs of calls cannot be
// nested.
std::int16_t bPRJ_SauveRepertoire() { return bDOS_GetCurDir(0, g->szRepertoire, sizeof g->szRepertoire); }

std::int16_t bPRJ_RestaureRepertoire() {
  PrjGlobals& c = *g;
  // Nothing saved yet gives 0. The saved text is not cleared afterwards, so it can be restored
  // again.
  if (!c.szRepertoire[0]) return 0;
  win::AnsiUpper(c.szRepertoire);
  return bDOS_SetDrive(c.szRepertoire[0]) && bDOS_SetCurDir(c.szRepertoire);
}

std::int16_t bPRJ_SansBarreFinale(const char* path) {
  std::size_t n = path ? std::strlen(path) : 0;
  // An empty or null path also answers 1, and a final '/' does not count as the bar.
  return n == 0 || path[n - 1] != '\\';
}

std::int16_t bPRJ_CheminLecteurSeul(const char* name) {
  std::size_t n = name ? std::strlen(name) : 0;
  // Decided by length: any two-character text counts, such as "C:", and of the single letters only
  // H.
  return n == 2 || (n == 1 && (name[0] == 'H' || name[0] == 'h'));
}

}  // namespace kv
