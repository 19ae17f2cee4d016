// The data-access glue's own state and the procedures its modules share:
// the engine's entry cells, the current-file context, the h. variables, the
// statement frame and the error capture.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "data/qf.h"
#include "qfdll/exports.h"
#include "qfdll/kvd.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_exports.h"
#include "sb/sbtypes.h"
#include "win/task.h"
#include "win/types.h"

namespace kv {

using qf::QF_Fichier;
using qf::QF_Rubrique;

// ---- the engine's entry cells (bound by name) ----

// The 51 rows of the binding table, in their order.
#define QF_TABLE(X)                                                                                      \
  X(WDLLINIT) X(WDLLQUIT) X(WSIPCONVE) X(WSIPCONVU) X(WSIPCONVC) X(WSIPCONVV) X(WSIPCONVG) X(WSIPCONVR)  \
  X(WSIPCONVD) X(WSIPCONVP) X(WSIPPASSE) X(WSIPCLE) X(WSIPSUBSTR) X(WSIPSUBSTN) X(WSIPGRAVE) X(WSIPERR)  \
  X(WSIPMODIF) X(WSIPSUP) X(WSIPINS) X(WSIPFONC) X(WSIPSUITE) X(WSIPRECH) X(WSIPREPL) X(WSIPPUT)        \
  X(WSIPGET) X(WSIPCLOSE) X(WSIPOPEN) X(WSIPCREE) X(WSIPTSTF) X(WSIPTSTC) X(WSIPMEMC) X(WSIPINIT)       \
  X(WSIPBLKFIC) X(WSIPDBLKENR) X(WSIPLOCK) X(WSIPUNLOCK) X(WSIPJNLCRE) X(WSIPJNLDEM) X(WSIPJNLSTP)      \
  X(WSIPJNLINF) X(WSIPPOSTE) X(WSIPTRSCRE) X(WSIPTRSFIN) X(WSIPTRSANN) X(WSIPOPTION) X(WSIPDOS2WIN)     \
  X(WSIPWIN2DOS) X(WSIPLGCLE) X(WSIPMMOSIZ) X(WSIPMMOLIT) X(WSIPMMOMOD)
// The single entries of the normal mode, after WDLLGUSI.
#define QF_SEULES(X)                                                                                     \
  X(WSIPLOCK2) X(WSIPFILTRE) X(WSIPCONVM) X(BQFKVDFICHIER) X(BQFKVDPREFIXE) X(BQFKVDNOMBREFICHIER)     \
  X(BQFKVDNOMBRERUBRIQUE) X(BQFKVDINFOFICHIER) X(BQFKVDINFORUBRIQUE) X(BQFKVDNOMBRECLE) X(BQFKVDINFOCLE) \
  X(BQFKVDOCTOBRE) X(WSIPSETKVD) X(NQFINITKVD) X(WSIPSAVEPOSITION) X(WSIPRESTOREPOSITION)

using ZO4_Demarre = std::int16_t (*)(std::uint16_t* instance, void* versions);

struct QF_Moteur {
#define QF_CELLULE(n) decltype(&::n) n;
  QF_TABLE(QF_CELLULE) QF_SEULES(QF_CELLULE) QF_CELLULE(WDLLGUSI)
#undef QF_CELLULE
  ZO4_Demarre ZO4RiziDavazuvi;
};

// ---- h. variables ----

struct QF_VariablesH {
  std::int32_t NbSup, NbEnr, NumEnr;
  char AFaire, Action, ModeBlocage;
  char Desc[20], Cre[100], Rep[260], Ind[254], Ext[5], Commentaire[505], NomFichier[22];
  std::int16_t Trouve, EnDehors, Typ, Lenr, Gen, Erreur, ErrIgnore, ErrPasse, Doublon, Actif, Sup, Bloque,
      Niveau, NbEssais, NbEssaisMessage, Echange, Memo, Jnl, Integrite;
};

// ---- the current-file context ----

constexpr int QF_TAILLE_RECHERCHE = 101;

struct QF_Valeur {  // a searched value, as the argument checks copied it
  std::uint8_t bType;
  std::uint16_t wTaille;
  std::uint8_t ab[QF_TAILLE_RECHERCHE];
};

struct QF_Contexte {
  char szAnalyse[9];
  kv::qf::ANA_Reference stReference;  // path, member offset
  QF_Fichier* pFichiers;
  QF_Fichier* pCourant;
  std::uint16_t wLangue;
  char szIdent[5];
  QF_Valeur stRecherche1, stRecherche2;
  std::uint16_t wNumFichier;
  std::uint16_t bIntegrite;
  char szMotDePasse[21];
  std::uint16_t bBlancsSignificatifs;
};

// ---- the glue's state (per client) ----

constexpr std::uint16_t QF_MARQUE_INIT = 1234;
constexpr std::uint16_t QF_MARQUE_DEMANDE = 4321;
constexpr int QF_TAILLE_CLES = 1501;

enum : int { CTRL_BLOCAGE, CTRL_DOUBLON, CTRL_INTEGRITE };

struct QF_Glue {
  QF_Contexte* pCtx;  // null while no analysis is open
  win::HINSTANCE hMoteur;
  QF_Moteur m;
  std::uint16_t bLie;
  std::uint16_t bCede;  // yield during lock retries
  std::uint16_t wInstance, wInit, wDemande, bPartage;
  char szFichierOp[9], szCleOp[11];
  std::int16_t nNumMoteur;   // the engine's number of the file in operation
  std::uint16_t wNumFichier, wNumCle;
  std::int16_t nGenreBlocage, nEssais, nCompteBoite, nRecharges;
  std::int16_t abControle[3], abTeste[3];
  std::uint16_t bMemoNon, bPeriode, bRechIntegrite;
  QF_VariablesH h;
  std::uint8_t abImage[QF_TAILLE_CLES];  // key images: searched values, old keys
  std::uint8_t abCles[QF_TAILLE_CLES];   // the glue's key buffer
  char szValCle[101];                    // HValCle's answer
  char abConv[12];                       // a conversion's key image
  alignas(8) WR_Valeur vConv;            // and its value (aligned for the converters)
  std::int16_t nResultat;                // 16-bit results
  QF_Fichier* pEnum;                     // the item enumeration: its file
  int nEnum;                             // and its next row
};

QF_Glue& G();
QF_VariablesH& H();
QF_Contexte* Ctx();
// The current file of the context, null when none.
inline QF_Fichier* pstQF_Courant() { return Ctx() ? Ctx()->pCourant : nullptr; }

// ---- error capture ----

// Thrown to leave a statement: 1 quietly, 2 a grave error (text ready), 3
// the program is abandoned after a lock.
struct QF_Sortie {
  int code;
};

// ---- binding (qf_moteur.cpp) ----
std::int16_t nQF_ChargeMoteur(std::int16_t mode);
void vQF_LibereMoteur();
// Whether a second engine (the older format's) is bound: never, since that
// engine is not part of this system (its analyses are refused with 5).
std::int16_t bQF_SecondMoteur();

// ---- context (qf_contexte.cpp) ----
bool bQF_Fichier(const char* name);
bool bQF_FichierParNumero(std::uint16_t number);
bool bQF_DecritFichier(const char* name, int kind);
bool bQF_RetireFichier(const char* name);
QF_Fichier* pQF_ChercheFichier(const char* name, int kind);
void vQF_LibereFichier(QF_Fichier* f);
void vQF_Termine();  // QfTermine
void vQF_FinQfr();   // HFinQfr

// ---- names and items (qf_rubriques.cpp) ----
// Folds a name (up to its first blank or zero, at most `max` characters) into
// `out` (max + 1 bytes): upper case, accents folded.
std::size_t nQF_Plie(const char* name, char* out, std::size_t max);
bool bQF_MemeNom(const char* a, const char* b, std::size_t max);
void vQF_Echange(int code);
void vQF_ConstruitCles(QF_Fichier* f);
void vQF_ImageCle(const QF_Rubrique* r, const std::uint8_t* src, std::uint8_t* dst);
std::uint16_t wQF_TailleImage(const QF_Rubrique* r);
bool bQF_EstTexte(std::uint16_t analysisType);
void vQF_InitVariablesH();
// Offset of key k in the key buffer (1 + sum of (length + 1) before it).
int nQF_PlaceCle(const QF_Fichier* f, int k, int* length);

// ---- statement frame (qf_cadre.cpp) ----
void vQF_DebutOperation();
void vQF_SelectionneFichier(const char* name, int kind, int lockKind);
void vQF_SelectionneCle(const char* key);
void vQF_TraiteEtat(std::uint16_t status);
bool bQF_ReessaieBlocage();
bool bQF_DecideReessai(int afterCall);
void vQF_BoucleBlocage(int afterCall);
char cQF_PolitiqueBlocage();
void vQF_FixeModeBlocage(int mode);
[[noreturn]] void vQF_Abandon();
[[noreturn]] void vQF_ErreurGlue(int code, const char* text);
void vQF_RazIndicateurs();
void vQF_Cede();
void vQF_HInit();
void vQF_DialogueBlocage();
// An opening or creation the file's lock still refuses after the retries:
// the lock state, and under policy 'A' the box and the abandon.
void vQF_OuvertureBloquee();
void vQF_Deverrouille();
// The engine call in a lock-retry loop: `op` fills the status word.
template <class Op>
void vQF_AvecReessai(Op op) {
  std::uint16_t st;
  do {
    st = 0;
    op(&st);
    H().Erreur = static_cast<std::int16_t>(st);
  } while (st == 100 && bQF_ReessaieBlocage());
}
// Runs `op`, then `fin`, also when `op` throws (the throw goes on).
template <class Op, class Fin>
void vQF_Puis(Op op, Fin fin) {
  try {
    op();
  } catch (...) {
    fin();
    throw;
  }
  fin();
}
// Runs a statement's work, then unlocks whatever it left.
template <class Op>
void vQF_AvecDeverrouillage(Op op) {
  vQF_Puis(op, vQF_Deverrouille);
}
// An entry of a loaded library, looked up by name into its typed cell.
template <class F>
bool bQF_Lie(win::HINSTANCE h, F& cell, const char* name) {
  cell = reinterpret_cast<F>(win::GetProcAddress(h, name));
  return cell != nullptr;
}
// A message without its severity digit.
const char* pszQF_Message(std::uint16_t id);
// A text into a place of `size` bytes, cut to fit and zero-ended (a null
// text copies as empty).
void vQF_Copie(char* to, std::size_t size, const char* from);

// A statement called from inside data access (integrity searches, the
// exports): texts and values with their type codes; the entry's result.
struct QF_ArgInterne {
  std::uint8_t type;
  const void* data;
  std::uint16_t size;
};
std::int16_t nQF_AppelInterne(std::uint8_t index, std::initializer_list<QF_ArgInterne> args,
                              std::uint16_t* status = nullptr, std::int16_t* result = nullptr);
inline QF_ArgInterne ArgTexte(const char* t) {
  return {TYP_CHZ, t, static_cast<std::uint16_t>(std::strlen(t) + 1)};
}
// Unbinds the interpreter's identifiers of a file's items (its storage moves).
void vQF_DelieFichier(QF_Fichier* f);

// ---- referential integrity (qf_integrite.cpp) ----
// 0 when the statement may run; 1 a rule refuses it, 2 a lock stopped the
// check (h.Integrite, h.Erreur and the text say which).
std::int16_t nQF_ControleIntegrite(int index, const char* file);

// ---- files described at run time (qf_description.cpp) ----
void vQF_DecritFichier(const char* name, const char* prefix, const char* dir);
void vQF_DecritRubrique(const char* file, const char* text, std::int16_t count);
void vQF_DecritCle(const char* file, const char* key, const char* parts, std::int16_t dup);

// ---- reading (qf_lecture.cpp) and writing (qf_ecriture.cpp) ----
struct QF_Args;
void vQF_Lecture(int index, QF_Args& a);
void vQF_Ecriture(int index, QF_Args& a);
void vQF_LitMemos();
// The value to search the key in operation with (its image, or the value
// itself); false when a numeric value cannot take the key's type.
bool bQF_ValeurCle(const QF_Valeur& v, const std::uint8_t** out, std::uint8_t* image);

// ---- the call arguments, as the checks leave them (qf_appel.cpp) ----
struct QF_Args {
  int n;                   // argument count
  const char* t[5];        // text arguments (files, keys, values ...), "" when omitted
  std::int32_t numero;     // a record number
  std::int16_t entier;     // a 16-bit argument
  std::uint8_t* sortie;    // the output text (HValCle, conversions)
  WR_Valeur* valeur;       // a conversion's value
  std::uint8_t typeValeur;
};

// The argument checks alone (for the entry and its fuzz target): 0, or 4,
// 5, 6 as the entry answers them.
std::int16_t nQF_VerifParametres(std::uint8_t index, std::int16_t count, win::FARPTR* values, std::uint8_t* types,
                                 std::uint16_t* sizes, char* flags, QF_Args* out);

}  // namespace kv
