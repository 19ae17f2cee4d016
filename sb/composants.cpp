// Compiled components. A component file is read with the object-space layer
// in quiet mode, so that a file that cannot be read is skipped rather than
// stopping the program; its SOURCE root carries the far pointers of the
// other members' spaces once it is loaded.
#include "sb/composants.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/dynfile.h"
#include "core/fic.h"
#include "core/ins.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "core/prj.h"
#include "kv/segment.h"
#include "sb/classes.h"
#include "sb/module.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/task.h"

namespace kv {
namespace {

// Keeps a per-client table of loaded component files, one row per component in load order, and
// finds their compiled codes by name. Loading reads up to three members of a file into object
// spaces, writes the far pointers that join them into the SOURCE root, then adds a row. Look-ups
// go the other way, from row to SOURCE root to the PCODE list, where a code's name is the
// component or set name plus a suffix. Unloading takes the row out and releases the spaces. The
// table must be initialised before a load, and the two cursor walks share their position among all
// callers of one client.
constexpr std::int16_t TYPE_COMPOSANT = 16;
constexpr std::uint16_t MSG_ILLISIBLE = 2097;  // "Programme invalide : %s."
constexpr std::uint16_t TAILLES[] = {1, CMP::RACINE};
constexpr std::uint16_t TAILLE_TABLE = 100, MESSAGES_VIDES = 1000;

struct CmpGlobals {
  dyn::Espace espTable;      // the component table's space
  DYN_HandleObjet hTable;    // its one object of rows
  std::uint16_t wComposant;  // cursor of bCMP_ComposantSuivant
  std::uint16_t wEnsemble;   // cursor of bCMP_ProceduresSuivantes
  std::uint16_t wNumero;     // number and name of the set last returned
  char szNom[27];
};
win::PerClient<CmpGlobals> g(KvSegment());

// Words and far pointers are copied bytewise because the records are packed and reached through
// plain byte pointers, so no alignment is assumed.
std::uint16_t Mot(const std::uint8_t* p, std::uint32_t off) {
  std::uint16_t v;
  std::memcpy(&v, p + off, 2);
  return v;
}
void FixeMot(std::uint8_t* p, std::uint32_t off, std::uint16_t v) { std::memcpy(p + off, &v, 2); }
dyn::Espace Espace(const std::uint8_t* p, std::uint32_t off) {
  win::FARPTR fp;
  std::memcpy(&fp, p + off, 4);
  return dyn::espDynReference(fp);
}
void FixeEspace(std::uint8_t* p, std::uint32_t off, dyn::Espace e) {
  win::FARPTR fp = dyn::dwDynReference(e);
  std::memcpy(p + off, &fp, 4);
}

// The count is derived from the table object's size, so resizing that object is what adds or
// removes a row: 576 bytes make 2 rows. Without a table the count is 0, and the walks then end at
// once.
std::uint16_t NbLignes() {
  CmpGlobals& c = *g;
  return c.espTable ? static_cast<std::uint16_t>(dyn::nDynTaille(c.espTable, c.hTable) / CMP::LIGNE) : 0;
}
// No range check here: callers compare the index with NbLignes first. The address should not be
// kept across a resize of the table.
std::uint8_t* Ligne(std::uint16_t i) {
  CmpGlobals& c = *g;
  return static_cast<std::uint8_t*>(dyn::pDynObjet(c.espTable, c.hTable)) + CMP::LIGNE * i;
}

// Null unless the object holds at least the 308 bytes of a root, so callers may read any CMP root
// offset without a further size test.
std::uint8_t* Racine(dyn::Espace space, DYN_HandleObjet root) {
  return space && bCHG_HandleValide(space, root) && dyn::nDynTaille(space, root) >= CMP::RACINE
             ? static_cast<std::uint8_t*>(dyn::pDynObjet(space, root))
             : nullptr;
}

dyn::Espace Lit(const char* member, FIC_Handle h, DYN_HandleObjet* root) {
  return pstPRJ_ChargeMembre(member, h, root, TAILLES);
}

// An empty message root when the file has no MESSAGE member.
dyn::Espace MessagesVides(DYN_HandleObjet* root) {
  dyn::Espace e = dyn::pstDynCreeEspace(10);
  if (e) *root = dyn::hDynAjoute(e, MESSAGES_VIDES);
  return e;
}

// The object of `name` in the component's PCODE list, and its handle.
void* Code(const std::uint8_t* r, const char* name, DYN_HandleObjet* h) {
  // The list's space and handle come from the root, which is why they must have been written there
  // at load before any code can be found. `h` is optional and is set only when the name is found.
  dyn::Espace pcode = Espace(r, CMP::PCODE);
  DYN_HandleObjet found = 0;
  if (!pcode || nCHG_ChercheNomTrie(name, pcode, Mot(r, CMP::H_PCODE), &found) < 0) return nullptr;
  if (h) *h = found;
  return dyn::pDynObjet(pcode, found);
}

void* CodeSuffixe(const std::uint8_t* r, const char* suffix, DYN_HandleObjet* h) {
  char nom[40];
  std::snprintf(nom, sizeof nom, "%.20s%s", reinterpret_cast<const char*>(r + CMP::NOM), suffix);
  return Code(r, nom, h);
}

bool Composant(std::uint16_t i, dyn::Espace* space, DYN_HandleObjet* root) {
  if (i >= NbLignes()) return false;
  const std::uint8_t* l = Ligne(i);
  *space = Espace(l, CMP::LIGNE_ESPACE);
  *root = Mot(l, CMP::LIGNE_RACINE);
  return true;
}

// Row i of the component's list of procedure sets: its name and number.
bool Ensemble(dyn::Espace space, const std::uint8_t* r, std::uint16_t i, char name[27], std::uint16_t* number) {
  // The row count follows from the list's size, a partial last row being ignored: 95 bytes give 3
  // rows of 30. Name and number are written only on success, so the previous values survive the
  // end of a walk.
  DYN_HandleObjet liste = Mot(r, CMP::ENSEMBLES);
  if (!bCHG_HandleValide(space, liste) || i >= dyn::nDynTaille(space, liste) / CMP::ENSEMBLE) return false;
  const auto* e = static_cast<const std::uint8_t*>(dyn::pDynObjet(space, liste)) + CMP::ENSEMBLE * i;
  std::snprintf(name, 27, "%.25s", reinterpret_cast<const char*>(e));
  *number = Mot(e, CMP::ENSEMBLE_NUMERO);
  return true;
}

void* CodeEnsemble(const std::uint8_t* r, const char* set, DYN_HandleObjet* h) {
  std::string nom = std::string(set) + ".PRO";
  return Code(r, nom.c_str(), h);
}

void Libere(dyn::Espace e) {
  if (e) dyn::vDynLibereEspace(e);
}

// The source space must go last: `r` points into it, and the other two spaces are known only
// through the far pointers stored there.
void LibereComposant(std::uint8_t* r, dyn::Espace source) {
  Libere(Espace(r, CMP::PCODE));
  Libere(Espace(r, CMP::MESSAGE));
  dyn::vDynLibereEspace(source);
}

}  // namespace

std::int16_t bCMP_InitComposants() {
  CmpGlobals& c = *g;
  // A new client's data is a copy of another's: the table is made anew.
  c = CmpGlobals{};
  c.espTable = dyn::pstDynCreeEspace(TAILLE_TABLE);
  if (!c.espTable) return 0;
  dyn::vDynNommeEspace(c.espTable, "CMPS");
  c.hTable = dyn::hDynAjoute(c.espTable, 0);
  return c.hTable != 0;
}

std::int16_t bCMP_FinComposants() {
  // Unloading needs the rows to find the spaces, so it precedes the release of the table. Clearing
  // the space afterwards makes later counts 0 and later loads fail.
  bCMP_DechargeComposants();
  CmpGlobals& c = *g;
  Libere(c.espTable);
  c.espTable = {};
  c.hTable = 0;
  return 1;
}

std::int16_t bCMP_DechargeComposants() {
  // Works from the last row back, so that no remaining rows have to be moved down, and relies on
  // each unload shortening the table by one row.
  while (std::uint16_t n = NbLignes()) {
    std::uint8_t* l = Ligne(static_cast<std::uint16_t>(n - 1));
    dyn::Espace space = Espace(l, CMP::LIGNE_ESPACE);
    bCMP_DechargeComposant(space, Mot(l, CMP::LIGNE_RACINE));
  }
  return 1;
}

std::int16_t bCMP_ChargeComposant(const char* file, dyn::Espace* space, DYN_HandleObjet* root) {
  CmpGlobals& c = *g;
  if (!c.espTable || !file) return 0;
  // The directory is saved before moving to the project's own, against which a relative file name
  // is then resolved. Every exit from here on must restore it.
  bPRJ_SauveRepertoire();
  if (const std::uint8_t* p = bPRJ_ProjetCharge() ? pstPRJ_Projet() : nullptr) {
    const char* dir = reinterpret_cast<const char*>(p + PRJ::REPERTOIRE);
    if (*dir && bDOS_SetDrive(dir[0])) bDOS_SetCurDir(dir);
  }
  FIC_Handle h = FIC_AUCUN;
  // The error setting is changed only around the opening, and the previous one is put back whether
  // or not the file opened.
  std::int16_t oldErrors = bFIC_FixeGestionErreurs(0);
  bool opened = bMTF_EstMetaFichier(file) && bMTF_OuvreExistant(file, &h, TYPE_COMPOSANT);
  bFIC_FixeGestionErreurs(oldErrors);
  if (!opened) {
    bPRJ_RestaureRepertoire();
    return 0;
  }
  bMTF_RendCourant(h);
  DYN_HandleObjet hSource = 0, hPcode = 0, hMessage = 0;
  dyn::Espace source = Lit("SOURCE", h, &hSource);
  // Each member is read only if the one before it was obtained. MESSAGE alone may be absent from
  // the file, an empty one then taking its place; a MESSAGE that is present but unreadable still
  // fails the load.
  dyn::Espace pcode = source ? Lit("PCODE", h, &hPcode) : dyn::Espace{};
  dyn::Espace messages{};
  if (pcode) messages = bPRJ_MembreExiste("MESSAGE") ? Lit("MESSAGE", h, &hMessage) : MessagesVides(&hMessage);
  bMTF_Ferme(h);
  bPRJ_RestaureRepertoire();
  // Any of the three may be missing here, and Libere passes over an empty space, so one path
  // serves all partial loads.
  if (!source || !pcode || !messages) {
    Libere(messages);
    Libere(pcode);
    Libere(source);
    return 0;
  }
  // Brings the root to exactly 308 bytes, since the far pointers are written near its end. The old
  // size is taken before the resize so that only the added bytes are cleared: a root of 300 bytes
  // gets bytes 300 to 307 zeroed.
  if (dyn::nDynTaille(source, hSource) != CMP::RACINE) {
    std::uint16_t had = dyn::nDynTaille(source, hSource);
    dyn::vDynRedimensionne(source, hSource, CMP::RACINE);
    auto* r = static_cast<std::uint8_t*>(dyn::pDynObjet(source, hSource));
    if (r && had < CMP::RACINE) std::memset(r + had, 0, CMP::RACINE - had);
  }
  auto* r = static_cast<std::uint8_t*>(dyn::pDynObjet(source, hSource));
  FixeMot(r, CMP::MOT296, 0);
  // At most 260 characters and the terminator are written, which ends the path just before the
  // word at offset 282.
  std::snprintf(reinterpret_cast<char*>(r + CMP::CHEMIN), 261, "%s", file);
  FixeEspace(r, CMP::PCODE, pcode);
  FixeMot(r, CMP::H_PCODE, hPcode);
  FixeEspace(r, CMP::MESSAGE, messages);
  FixeMot(r, CMP::H_MESSAGE, hMessage);

  std::uint16_t n = NbLignes();
  dyn::vDynRedimensionne(c.espTable, c.hTable, CMP::LIGNE * (n + 1u));
  // Counting the rows again tells whether the resize took effect. If not, the component is
  // released, as without a row nothing could unload it later.
  if (NbLignes() != n + 1) {
    LibereComposant(r, source);
    return 0;
  }
  std::uint8_t* l = Ligne(n);
  // Clearing the row first supplies the terminators: the copies below fill 20 and 260 bytes of
  // fields that are 21 and 261 long.
  std::memset(l, 0, CMP::LIGNE);
  std::memcpy(l, r + CMP::NOM, 20);
  std::memcpy(l + CMP::CHEMIN, r + CMP::CHEMIN, 260);
  FixeEspace(l, CMP::LIGNE_ESPACE, source);
  FixeMot(l, CMP::LIGNE_RACINE, hSource);
  if (space) *space = source;
  if (root) *root = hSource;
  return 1;
}

std::int16_t bCMP_DechargeComposant(dyn::Espace space, DYN_HandleObjet root) {
  CmpGlobals& c = *g;
  std::uint16_t n = NbLignes();
  for (std::uint16_t i = 0; i < n; ++i) {
    std::uint8_t* l = Ligne(i);
    if (Espace(l, CMP::LIGNE_ESPACE) != space || Mot(l, CMP::LIGNE_RACINE) != root) continue;
    // Closes the gap before the table is cut: with 4 rows and i = 1, the last 2 rows (576 bytes)
    // move down by one. The row goes before the spaces do, so the table does not name a released
    // space.
    std::memmove(l, l + CMP::LIGNE, CMP::LIGNE * (n - i - 1u));
    dyn::vDynRedimensionne(c.espTable, c.hTable, CMP::LIGNE * (n - 1u));
    // Without a usable root the PCODE and MESSAGE pointers cannot be read, so only the source
    // space is released.
    if (std::uint8_t* r = Racine(space, root))
      LibereComposant(r, space);
    else
      dyn::vDynLibereEspace(space);
    break;
  }
  return 1;
}

std::int16_t bCMP_ChargeComposantsTest() {
  if (!bINS_ModeTest() || !bPRJ_ProjetCharge()) return 1;
  const std::uint8_t* p = pstPRJ_Projet();
  std::string dir = reinterpret_cast<const char*>(p + PRJ::REPERTOIRE);
  char line[PRJ::TEXTE];
  for (bool first = true; bPRJ_LigneTest(line, sizeof line, first); first = false) {
    std::string file = line;
    // A leading ".\" stands for the project's directory, and a separator is added only when
    // needed: "C:\APP" and ".\X.KVC" give "C:\APP\X.KVC", while "C:\" gets no second backslash.
    if (file.rfind(".\\", 0) == 0) file = dir + (dir.empty() || dir.back() == '\\' ? "" : "\\") + file.substr(2);
    char upper[PRJ::TEXTE];
    std::snprintf(upper, sizeof upper, "%s", file.c_str());
    win::AnsiUpper(upper);
    // A component that cannot be read is skipped, and said: its classes
    // would otherwise be missing without a word.
    if (std::strstr(upper, ".KVC") && !bCMP_ChargeComposant(upper, nullptr, nullptr))
      nMSG_Erreur(MSG_ILLISIBLE, {upper});
  }
  return 1;
}

// The cursor is a row index. Unloading a component during the walk moves later rows down, so the
// walk would pass over one; start again with `first` after such a change.
std::int16_t bCMP_ComposantSuivant(dyn::Espace* space, DYN_HandleObjet* root, bool first) {
  CmpGlobals& c = *g;
  if (first) c.wComposant = 0;
  return Composant(c.wComposant++, space, root);
}

// The cursor is not tied to a component: pass `first` when turning to another one. A result of 1
// does not promise a code, since `code` is null for a set without a compiled module.
std::int16_t bCMP_ProceduresSuivantes(dyn::Espace space, DYN_HandleObjet root, bool first, void** code) {
  CmpGlobals& c = *g;
  if (first) c.wEnsemble = 0;
  const std::uint8_t* r = Racine(space, root);
  if (!r || !Ensemble(space, r, c.wEnsemble++, c.szNom, &c.wNumero)) return 0;
  *code = CodeEnsemble(r, c.szNom, nullptr);
  return 1;
}

std::uint16_t nCMP_NumeroEnsemble() { return g->wNumero; }
// The pointer leads into the client's data, and the next successful bCMP_ProceduresSuivantes
// overwrites the name.
const char* pszCMP_NomEnsemble() { return g->szNom; }

std::int16_t bCMP_CodesFenetre(dyn::Espace space, DYN_HandleObjet root, void** opening, void** closing) {
  const std::uint8_t* r = Racine(space, root);
  *opening = r ? CodeSuffixe(r, ".INF", nullptr) : nullptr;
  *closing = r ? CodeSuffixe(r, ".FEF", nullptr) : nullptr;
  return 1;
}

// Identifies a code by address, filling `out` before each comparison, so its content means nothing
// when the result is false. Testing `code` for null first matters because an absent code is also
// null and would otherwise match. For a method, Ensemble replaces the component's name and source
// handle with the set's name and number.
bool bCMP_TrouveCode(const void* code, CMP_Code* out) {
  dyn::Espace space{};
  DYN_HandleObjet root = 0;
  for (std::uint16_t i = 0; code && Composant(i, &space, &root); ++i) {
    const std::uint8_t* r = Racine(space, root);
    if (!r) continue;
    *out = CMP_Code{r, {}, CMP_Genre::ouverture, Mot(r, CMP::SOURCE_OUVERTURE)};
    std::snprintf(out->szNom, sizeof out->szNom, "%.20s", reinterpret_cast<const char*>(r + CMP::NOM));
    if (CodeSuffixe(r, ".INF", nullptr) == code) return true;
    out->genre = CMP_Genre::fermeture;
    out->wSource = Mot(r, CMP::SOURCE_FERMETURE);
    if (CodeSuffixe(r, ".FEF", nullptr) == code) return true;
    out->genre = CMP_Genre::methode;
    for (std::uint16_t k = 0; Ensemble(space, r, k, out->szNom, &out->wSource); ++k)
      if (CodeEnsemble(r, out->szNom, nullptr) == code) return true;
  }
  return false;
}

bool bCMP_DeclareClasses() {
  dyn::Espace space{};
  DYN_HandleObjet root = 0;
  for (std::uint16_t i = 0; Composant(i, &space, &root); ++i) {
    const std::uint8_t* r = Racine(space, root);
    if (!r) continue;
    // The interpreter runs declared copies of the codes, which stay put
    // while the component's spaces may move.
    dyn::Espace pcode = Espace(r, CMP::PCODE);
    auto declared = [&](const char* name) {
      DYN_HandleObjet h = 0;
      return Code(r, name, &h) ? pWrDeclareObjet(pcode, h) : nullptr;
    };
    // The stored name is bounded to 20 characters, so a field without a terminator is not read
    // past its end.
    std::string nom(reinterpret_cast<const char*>(r + CMP::NOM),
                    strnlen(reinterpret_cast<const char*>(r + CMP::NOM), 20));
    void* opening = declared((nom + ".INF").c_str());
    void* closing = declared((nom + ".FEF").c_str());
    std::vector<void*> methods;
    char set[27];
    std::uint16_t number;
    // Sets without a compiled module are left out of the methods, whereas a missing opening or
    // closing code is passed on as null.
    for (std::uint16_t k = 0; Ensemble(space, r, k, set, &number); ++k)
      if (void* copy = declared((std::string(set) + ".PRO").c_str())) methods.push_back(copy);
    // The first refusal ends the walk; components declared before it are not withdrawn here.
    if (!bWrDeclareComposant(opening, closing, space, root, methods.data(), static_cast<std::uint16_t>(methods.size())))
      return false;
  }
  return true;
}

}  // namespace kv
