// Runtime context and project loading.
//
// Per client: the runtime context PRJ_Contexte (the loaders' work records
// and the expected-size tables of loaded members) and the open project,
// whose root PRJ_Projet is the root object of member PROG of a project file
// (container kind 14, ".KVP"). The project also holds the table of 50
// loaded modules (compiled Sarbo modules read from window or module files,
// and procedure sets compiled at run time). Every loader saves the current
// drive and folder and restores them afterwards.
#pragma once

#include <cstdint>

#include "core/dynapi.h"
#include "core/fic.h"

namespace kv {

// PRJ_Projet, the root object of member PROG (object type 3, brought to
// 35,070 bytes when read). Up to 7,530 from the file; the rest at run time.
//   offset  width        field
//        0  9            project name, older layout
//        9  81           older-layout text, copied to 4881
//       90  18           analysis name; '<' first = none unless word 7521
//      108  97           project directory, older layout
//      205  u16          handle, in PROG, of the test list of component files
//      207  far pointer  SOURPRG space (set at load)
//      211  u16          SOURPRG root handle (set at load)
//      213  far pointer  PCODEPRG space: the global procedures (set at load)
//      217  u16          PCODEPRG root handle (set at load)
//      219  u16          lowest runtime p-code version that may run the project
//      221  u16          source handle of the initialisation code in SOURPRG
//      223  81           first window, older layout ('-' = none)
//      224  char         '+' once the older layout has been converted
//      304  112          older-layout text, copied to 5403
//      416  16           style file, older layout
//      432  409          older-layout text, copied to 5925
//      841  u16          start under the debugger
//      843  far pointer  MESSAGE space, or 0 (set at load)
//      847  u16          MESSAGE root handle (set at load)
//     1107  4 x 129      older-layout texts, copied to 6186 + 261 i
//     4620  261          project file name without extension
//     4881, 5403, 5925   261 each, texts copied from the older layout
//     5142  261          project directory
//     5664  261          style file name (empty = none)
//     6186  4 x 261      texts copied from the older layout
//     7230  261          first window ('<' first = none)
//     7521  u16          analysis present although its name begins with '<'
//     7525  u16          lock mode: 0 or 3 automatic, 1 personal, 2 semi-personal
//     7527  u16          1 = integrity management
//     7529  u16          1 = duplicate management
//     8107  u16          loaded modules and procedure sets
//     8109  50 x far ptr code space of each slot (0 = free)
//     8309  50 x u16     handle of the slot's procedure list
//     8409  50 x 261     module name; empty for a procedure set
//    21459  50 x 261     full path of the module file, or "NAME.PRO"
//    34509  50 x far ptr SOURCEIN space of the slot (test mode), or 0
//    34709  50 x u16     SOURCEIN root handle
//    34809  261          full path of the project file
namespace PRJ {
constexpr std::uint16_t NOM_ANCIEN = 0, TEXTE9 = 9, ANALYSE = 90, REP_ANCIEN = 108, LISTE_TEST = 205,
                        SOURPRG = 207, H_SOURPRG = 211, PCODEPRG = 213, H_PCODEPRG = 217, VERSION = 219,
                        SOURCE_INIT = 221, FENETRE_ANCIEN = 223, MARQUE = 224, TEXTE304 = 304,
                        STYLE_ANCIEN = 416, TEXTE432 = 432, DEBOGUEUR = 841, MESSAGE = 843, H_MESSAGE = 847,
                        TEXTES1107 = 1107, NOM = 4620, TEXTE4881 = 4881, REPERTOIRE = 5142, TEXTE5403 = 5403,
                        STYLE = 5664, TEXTE5925 = 5925, TEXTES6186 = 6186, FENETRE = 7230, AVEC_ANALYSE = 7521,
                        BLOCAGE = 7525, INTEGRITE = 7527, DOUBLONS = 7529, FICHIER_FIN = 7531, NB_MODULES = 8107,
                        MOD_ESPACE = 8109, MOD_LISTE = 8309, MOD_NOM = 8409, MOD_CHEMIN = 21459,
                        MOD_SOURCE = 34509, MOD_H_SOURCE = 34709, CHEMIN = 34809;
constexpr std::uint16_t TAILLE = 35070;
constexpr std::uint16_t TEXTE = 261;        // a text field of the run-time part
constexpr std::uint16_t NB_SLOTS = 50;
constexpr std::uint8_t TYPE_RACINE = 3;
}  // namespace PRJ

// The lowest p-code version this runtime runs (the interpreter's version).
constexpr std::uint16_t PRJ_VERSION_PCODE = 24;

// Sorted name list: an object made of 30-byte rows, ascending by the
// upper-cased names.
#pragma pack(push, 1)
struct CHG_LigneNom {
  char szNom[26];        // NUL-terminated, at most 25 characters
  std::uint16_t hObjet;  // handle of an object in the same space
  std::uint16_t wMot;    // word given at insertion
};
// The caller's record of nPRJ_OuvreProjet.
struct PRJ_Analyse {
  char szNom[100];           // analysis name
  std::uint16_t wBlocage;    // 0 automatic, 1 semi-personal, 2 personal
  std::uint16_t bIntegrite;  // integrity management
  std::uint16_t bDoublons;   // duplicate management
};
#pragma pack(pop)
static_assert(sizeof(CHG_LigneNom) == 30);
static_assert(sizeof(PRJ_Analyse) == 106);

// Work records of PRJ_Contexte, 1 to 16 (14 and 15 the expected-size tables
// of window-file members and of project members). The records lie at the
// offsets their sizes give, odd ones included: read them bytewise. The two
// tables are also given as aligned word arrays, for pstDynChargeFichier.
constexpr int PRJ_TAILLES_FENETRE = 14;
constexpr int PRJ_TAILLES_PROJET = 15;
void* pPRJ_Travail(int n);
const std::uint16_t* pwPRJ_TaillesProjet();
const std::uint16_t* pwPRJ_TaillesFenetre();

// Client start and end.
std::int16_t bPRJ_InitContexte();
std::int16_t bPRJ_AlloueContexte();
void vPRJ_FinContexte();

// A container's kind without kind check; -2 when the file is none.
std::int16_t nPRJ_TypeConteneur(const char* name);
// A member of the current container read in the objects' quiet mode, with
// an expected-size table; null when absent or damaged (its root is no
// object).
dyn::Espace pstPRJ_ChargeMembre(const char* member, FIC_Handle h, DYN_HandleObjet* root, const std::uint16_t* sizes);
std::int16_t bPRJ_MembreExiste(const char* member);

// Projects: codes 0 done, 1 not a container (or missing), 2 not a window or
// project container (or damaged), 3 a project is already open, 4 needs a
// newer runtime. quiet = 0 shows the fatal messages 1105, 1106, 1440, 1392.
std::int16_t nPRJ_OuvreProjet(const char* name, std::int16_t quiet, PRJ_Analyse* out);
std::int16_t bPRJ_DechargeProjet();
std::int16_t bPRJ_ProjetCharge();
// The root of the open project (valid until the next allocation in PROG);
// null when none.
std::uint8_t* pstPRJ_Projet();
dyn::Espace pstPRJ_EspaceProg();
dyn::Espace pstPRJ_EspaceMessages(DYN_HandleObjet* root);
// A module slot's code space and list handle (null for a free slot).
dyn::Espace pstPRJ_EspaceModule(std::uint16_t slot, DYN_HandleObjet* list);
dyn::Espace pstPRJ_EspaceProcedures(DYN_HandleObjet* list);
dyn::Espace pstPRJ_EspaceSources(DYN_HandleObjet* list);
// The table of loaded window descriptions (a space of 1,000 bytes whose
// root holds three words: a count, then the handles of two empty objects),
// filled by the window loader; null when the context could not be made.
dyn::Espace pstPRJ_TableFenetres(DYN_HandleObjet* root);

// Modules: 0 done, 1 no project, 2 the table is full, 3 no such module
// file, 4 a drive name, 5 the module is empty (or damaged).
std::int16_t nPRJ_ChargeModule(const char* name);
// 0 done, 1 no project, 2 no module, 3 not found.
std::int16_t nPRJ_DechargeModule(const char* name);
// The slot of the loaded module the name designates (as unloading reads
// it), or -1.
std::int16_t nPRJ_SlotModule(const char* name);
// A procedure set compiled again under its name replaces the first.
std::int16_t bPRJ_AjouteProcedures(const char* name, const void* code, std::uint16_t length);
// Called with a module's slot before its space is freed (unloaded, or a
// procedure set replaced), while its code can still be found there, so that
// whatever keeps code addresses into it lets them go.
using PRJ_AvantLiberation = void (*)(std::int16_t slot);
void vPRJ_FixeAvantLiberation(PRJ_AvantLiberation f);
// A number that changes whenever the set of procedures that can be found
// changes (a project or a module file loaded or unloaded, procedures
// added), so that callers keeping what they found know when to look again.
std::uint32_t dwPRJ_Generation();

std::int16_t bPRJ_NomFenetreDepart(char* buffer, std::uint16_t length);
// Loads a style file (".KVS" added when the name lacks it): 1 when it is
// absent, 0 when it was loaded.
std::int16_t bPRJ_ChargeStyle(const char* name);
char* pszPRJ_CheminRuntime(char* buffer, std::uint16_t length);

// Sorted name lists.
std::int16_t nCHG_ChercheNomTrie(const char* name, dyn::Espace space, DYN_HandleObjet list,
                                 DYN_HandleObjet* out);
std::int16_t nCHG_InsereNomTrie(dyn::Espace space, DYN_HandleObjet list, const char* name,
                                DYN_HandleObjet handle, std::uint16_t word);
// The row last found by nCHG_ChercheNomTrie.
const CHG_LigneNom* pstCHG_DerniereLigne();
// TRUE when the handle names a live object of the space.
std::int16_t bCHG_HandleValide(dyn::Espace space, DYN_HandleObjet h);

// Names and folders. `out` holds 261 bytes; `name` is trimmed in place.
void vPRJ_NomFichierFenetre(char* name, char* out);
void vPRJ_NomFichierFenetreKVE(char* name, char* out);
void vPRJ_NomFichierProjet(char* name, char* out);
std::int16_t bPRJ_ExtensionNonReconnue(const char* extension);
std::int16_t bPRJ_EstFichierFenetre(char* name);
std::int16_t bPRJ_EstFichierKVE(char* name);
void vPRJ_VaDansRepertoire(char* out, const char* path);
// The next line of the open project's test list (LF-ended lines; first:
// from the start), at most length - 1 characters; FALSE after the last.
std::int16_t bPRJ_LigneTest(char* buffer, std::uint16_t length, bool first);
std::int16_t bPRJ_SauveRepertoire();
std::int16_t bPRJ_RestaureRepertoire();
std::int16_t bPRJ_SansBarreFinale(const char* path);
std::int16_t bPRJ_CheminLecteurSeul(const char* name);

}  // namespace kv
