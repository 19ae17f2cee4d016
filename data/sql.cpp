// The SQL statements over ODBC: connections and requests of a client, rows
// retrieved in memory, the lists of sources, tables and columns, and the SQL
// variables block.
//
// ODBC handles are pointers; programs see them as 32-bit numbers, the index
// (from 1) of a slot in the client's handle table. Texts cross to ODBC in
// UTF-8 and come back in code page 1252 (a character outside it becomes '?').
#include "data/sql.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "core/mem.h"
#include "core/pump.h"
#include "data/qf_glue.h"
#include "data/sql_analyse.h"
#include "data/sql_noms.h"
#include "data/sql_odbc.h"
#include "kv/segment.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "vazovar/fen.h"
#include "win/codepage.h"
#include "win/format.h"
#include "win/memory.h"

namespace kv {
namespace {

constexpr int NB_HANDLES = 256;
constexpr int NB_TITRES = 90;
constexpr int TAILLE_TITRE = 256;
constexpr int TAILLE_MESSAGE = 512;
constexpr std::uint16_t LOC_SQL = 2629;

// The SQL variables, in a global block so that programs reach them by far
// address. The counts are 32-bit, so results above 65,535 rows keep their
// count and their rows.
#pragma pack(push, 1)
struct SQL_Variables {
  char szErreur[6];
  char szMesErreur[TAILLE_MESSAGE];
  std::int32_t lNbLig;
  std::int32_t lEncours;
  std::uint16_t nNbCol;
  std::uint8_t bEndehors;
  std::int32_t lConnexion;
  std::int32_t lRequete;
  std::int32_t lEnvironnement;
  char aszTitreCol[NB_TITRES][TAILLE_TITRE];
};
#pragma pack(pop)
static_assert(sizeof(SQL_Variables) == 6 + 512 + 4 + 4 + 2 + 1 + 12 + 90 * 256);

enum Genre : std::uint8_t { G_OD = 1, G_SQL = 3, G_QF = 4 };

// A connection on an analysis has the handle -1; a request of the SQL
// library the handle -2 - its library handle, so that no ODBC slot number
// and no other request has it.
constexpr std::int32_t H_ANALYSE = -1;
bool EstQF(std::int32_t h) { return h <= -2; }
std::int32_t HandleQF(std::int32_t h) { return -2 - h; }

// A variable bound to a column of a named request (no place: the argument
// was a value, which has no storage to receive the column).
struct SQL_Lien {
  win::FARPTR pAdresse;
  std::uint8_t bType;
  std::uint16_t wTaille;
};

// A connection or a request.
struct SQL_Requete {
  std::int32_t hOdbc = 0;       // statement or connection handle number
  std::int32_t hConnexion = 0;  // its connection's handle number
  std::uint8_t bGenre = 0;
  bool bRecupere = false;
  std::int32_t lNbLig = 0, lEncours = 0;
  std::uint16_t nNbCol = 0;
  char szNom[21] = {};
  std::vector<std::string> titres;   // column names
  std::vector<std::string> lignes;   // retrieved rows, TAB-joined
  std::vector<std::string> courante; // columns of the row fetched by odFetchNext
  std::vector<SQL_Lien> liens;       // bound variables, for columns 1..n
  bool bEchec = false;               // the query failed: no rows, its state below
  std::string etat, message;         // state and text of that failure
  SQL_Requete* pSuivant = nullptr;
};

struct SQL_Etat {
  bool bDemarre;
  bool bAbsentSignale;
  std::int32_t hEnv;
  std::int16_t nCode;
  char szEtat[6];
  char szMessage[TAILLE_MESSAGE];
  SQL_Requete* pConnexions;
  SQL_Requete* pRequetes;
  SQL_Requete* pCourante;
  void* apHandle[NB_HANDLES];
  win::HGLOBAL hBloc;
};

win::PerClient<SQL_Etat> g(KvSegment());

SQL_Etat& S() { return *g; }

// The variables' block, made on first use.
SQL_Variables* V() {
  if (!S().hBloc) S().hBloc = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, sizeof(SQL_Variables));
  return S().hBloc ? static_cast<SQL_Variables*>(win::GlobalLock(S().hBloc)) : nullptr;
}

// ---- the call ----

struct Appel {
  LIB_Appel* c;
  std::string nom;
};

Appel* A = nullptr;  // the statement being run (one at a time)

// A statement's run: A is its call until it ends, also by a throw.
struct Portee {
  Appel a;
  Appel* outer;
  Portee(LIB_Appel* c, std::string nom) : a{c, std::move(nom)}, outer(A) { A = &a; }
  ~Portee() { A = outer; }
  Portee(const Portee&) = delete;
  Portee& operator=(const Portee&) = delete;
};

[[noreturn]] void Trap() { throw WR_Trap{5}; }

[[noreturn]] void ErreurArgument(std::uint16_t id, std::int16_t i = 0) {
  std::string detail = A->nom;
  if (i) detail = win::FormatW(pszQF_Message(2650), {A->nom.c_str(), static_cast<int>(i)});
  nWrErreurTexte(id, detail.c_str(), pszQF_Message(LOC_SQL));
  Trap();
}

// An error of the SQL statements: reported, the statement goes on.
void Signale(std::uint16_t id, const std::string& detail = "") {
  nWrErreurTexte(id, detail.c_str(), A->nom.c_str());
}

void Nombre(int min, int max) {
  if (A->c->nNbParam < min) ErreurArgument(2715);
  if (A->c->nNbParam > max) ErreurArgument(2714);
}

int N() { return A->c->nNbParam; }

std::string Txt(int i) {
  const LIB_Appel& c = *A->c;
  if ((c.cType[i] & 0x1F) != TYP_CHZ || !c.wTaille[i]) ErreurArgument(2719, static_cast<std::int16_t>(i));
  const char* p = static_cast<const char*>(win::PtrFromFar(c.pValeur[i], c.wTaille[i]));
  if (!p) ErreurArgument(2719, static_cast<std::int16_t>(i));
  return std::string(p, strnlen(p, c.wTaille[i]));
}

std::int32_t Ent(int i) {
  const LIB_Appel& c = *A->c;
  std::uint8_t t = c.cType[i] & 0x1F;
  static const std::uint8_t kTaille[10] = {0, 0, 1, 2, 2, 4, 4, 4, 0, 8};
  if (t < 2 || t > 9 || !kTaille[t] || c.wTaille[i] < kTaille[t]) ErreurArgument(2719, static_cast<std::int16_t>(i));
  const void* p = win::PtrFromFar(c.pValeur[i], kTaille[t]);
  if (!p) ErreurArgument(2719, static_cast<std::int16_t>(i));
  WR_Valeur v{};
  std::memcpy(&v, p, kTaille[t]);
  switch (t) {
    case 2: return v.b;
    case 3: return v.n;
    case 4: return v.w;
    case 7: return static_cast<std::int32_t>(v.r4);
    case 9: return static_cast<std::int32_t>(v.r8);
    default: return v.l;
  }
}

std::int32_t EntOpt(int i, std::int32_t dflt) { return N() >= i ? Ent(i) : dflt; }

void Resultat(std::int16_t v) { vLIB_PoseResultat(A->c, TYP_ENTIER, &v, 2); }
void ResultatLong(std::int32_t v) { vLIB_PoseResultat(A->c, TYP_LONG, &v, 4); }
void FixeErreur(const char* etat, const std::string& message);

// A text past what a result holds is cut, and said so (state 01004).
void ResultatTexte(const std::string& s) {
  constexpr std::size_t MAX = 65000;
  if (s.size() > MAX) FixeErreur("01004", "Texte tronqu\xE9 \xE0 65000 caract\xE8res");
  std::string t = s.size() > MAX ? s.substr(0, MAX) : s;
  vLIB_PoseResultat(A->c, TYP_CHZ, t.c_str(), static_cast<std::uint16_t>(t.size() + 1));
}

// ---- handles ----

std::int32_t Numero(void* h) {
  for (int i = 0; i < NB_HANDLES; ++i)
    if (!S().apHandle[i]) {
      S().apHandle[i] = h;
      return i + 1;
    }
  FixeErreur("HY014", "Trop de connexions et de requ\xEAtes ouvertes");
  S().nCode = SQL_ERROR;
  return 0;
}

void* Handle(std::int32_t n) { return n >= 1 && n <= NB_HANDLES ? S().apHandle[n - 1] : nullptr; }

void Libere(std::int32_t n) {
  if (n >= 1 && n <= NB_HANDLES) S().apHandle[n - 1] = nullptr;
}

// ---- ODBC ----

const SQL_Odbc* O() { return pstSQL_ChargeOdbc(nullptr); }

bool Succes(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

void FixeErreur(const char* etat, const std::string& message) {
  std::snprintf(S().szEtat, sizeof S().szEtat, "%s", etat);
  std::snprintf(S().szMessage, sizeof S().szMessage, "%s", message.c_str());
}

// Keeps the code and, for an error, the first error record of the handles;
// a call that did not fail clears the error, as ODBC clears its records.
SQLRETURN Code(SQLRETURN rc, std::int32_t env, std::int32_t dbc, std::int32_t stmt) {
  S().nCode = rc;
  if (rc != SQL_ERROR) FixeErreur("", "");
  if (rc != SQL_ERROR || !O()) return rc;
  SQLCHAR etat[6] = {}, msg[TAILLE_MESSAGE] = {};
  SQLINTEGER natif = 0;
  SQLSMALLINT n = 0;
  if (Succes(O()->SQLError(Handle(env), Handle(dbc), Handle(stmt), etat, &natif, msg, sizeof msg, &n)))
    FixeErreur(reinterpret_cast<char*>(etat), win::Utf8ToAnsi(reinterpret_cast<char*>(msg)));
  else FixeErreur("HY000", "");
  return rc;
}

// Loads the driver manager; its absence is reported once per client.
bool Charge() {
  const char* manquante = nullptr;
  if (pstSQL_ChargeOdbc(&manquante)) return true;
  if (!S().bAbsentSignale) {
    S().bAbsentSignale = true;
    std::string quoi = manquante ? std::string(pszQF_Message(3936)) + " (" + manquante + ")" : pszSQL_NomOdbc();
    nWrErreurTexte(1, win::FormatW(pszQF_Message(3918), {quoi.c_str()}).c_str(), A->nom.c_str());
  }
  FixeErreur("IM003", pszQF_Message(3936));
  S().nCode = SQL_ERROR;
  return false;
}

std::int32_t Env() {
  if (S().hEnv) return S().hEnv;
  if (!Charge()) return 0;
  vSQL_PrepareConfiguration();
  SQLHENV h = nullptr;
  if (!Succes(Code(O()->SQLAllocEnv(&h), 0, 0, 0))) return 0;
  S().hEnv = Numero(h);
  if (!S().hEnv) O()->SQLFreeEnv(h);
  if (SQL_Variables* v = V()) v->lEnvironnement = S().hEnv;
  return S().hEnv;
}

SQLRETURN Repete(auto f) {
  SQLRETURN rc;
  do rc = f();
  while (rc == SQL_STILL_EXECUTING);
  return rc;
}

// Reads column c of the current row as text, whole (the driver's pieces
// joined); false on an error.
bool Colonne(std::int32_t stmt, int c, std::string* out) {
  out->clear();
  std::vector<char> buf(32768);
  for (;;) {
    SQLLEN ind = 0;
    SQLRETURN rc = Repete([&] {
      return O()->SQLGetData(Handle(stmt), static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buf.data(),
                             static_cast<SQLLEN>(buf.size()), &ind);
    });
    if (rc == SQL_NO_DATA) break;
    if (!Succes(rc)) {
      Code(rc, S().hEnv, 0, stmt);
      return false;
    }
    if (ind == SQL_NULL_DATA) break;
    bool coupe = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(buf.size()));
    out->append(buf.data(), strnlen(buf.data(), buf.size()));
    if (!coupe) break;
  }
  *out = win::Utf8ToAnsi(*out);
  return true;
}

std::int16_t NbColonnes(std::int32_t stmt) {
  SQLSMALLINT n = 0;
  if (!Handle(stmt) || !O() || !Succes(Code(O()->SQLNumResultCols(Handle(stmt), &n), 0, 0, stmt))) return 0;
  return n;
}

// Fetches the next row into its columns; false at the end or on an error.
bool Ligne(std::int32_t stmt, std::uint16_t nbCol, std::vector<std::string>* cols) {
  if (EstQF(stmt)) return bSQL_LigneQF(HandleQF(stmt), nbCol, cols);
  if (!Handle(stmt) || !O()) return false;
  SQLRETURN rc = Repete([&] { return O()->SQLFetch(Handle(stmt)); });
  if (!Succes(Code(rc, S().hEnv, 0, stmt))) return false;
  cols->assign(nbCol, std::string());
  for (int c = 1; c <= nbCol; ++c)
    if (!Colonne(stmt, c, &(*cols)[c - 1])) return false;
  return true;
}

std::string Joint(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) (i ? s += sep : s) += v[i];
  return s;
}

std::vector<std::string> Coupe(const std::string& s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    std::size_t t = s.find('\t', at);
    out.push_back(s.substr(at, t == std::string::npos ? std::string::npos : t - at));
    if (t == std::string::npos) return out;
    at = t + 1;
  }
}

// ---- connections and requests ----

std::string NomRequete(const std::string& s) {
  std::string n = s.substr(0, 20);
  for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return n;
}

SQL_Requete* Requete(const std::string& nom) {
  std::string n = NomRequete(nom);
  for (SQL_Requete* r = S().pRequetes; r; r = r->pSuivant)
    if (r->szNom[0] && n == r->szNom) return r;
  return nullptr;
}

SQL_Requete* RequeteDe(std::int32_t stmt) {
  for (SQL_Requete* r = S().pRequetes; r; r = r->pSuivant)
    if (r->hOdbc == stmt) return r;
  return nullptr;
}

SQL_Requete* ConnexionDe(std::int32_t dbc) {
  for (SQL_Requete* r = S().pConnexions; r; r = r->pSuivant)
    if (r->hOdbc == dbc) return r;
  return nullptr;
}

void Retire(SQL_Requete*& liste, SQL_Requete* r) {
  for (SQL_Requete** p = &liste; *p; p = &(*p)->pSuivant)
    if (*p == r) {
      *p = r->pSuivant;
      return;
    }
}

void LibereInstruction(std::int32_t stmt) {
  if (EstQF(stmt)) return vSQL_FinQF(HandleQF(stmt));
  if (Handle(stmt) && O()) O()->SQLFreeStmt(Handle(stmt), SQL_DROP);
  Libere(stmt);
}

void DetruitRequete(SQL_Requete* r) {
  Retire(S().pRequetes, r);
  LibereInstruction(r->hOdbc);
  delete r;
}

void DetruitConnexion(SQL_Requete* c) {
  for (SQL_Requete* r = S().pRequetes; r;) {
    SQL_Requete* n = r->pSuivant;
    if (r->hConnexion == c->hOdbc) DetruitRequete(r);
    r = n;
  }
  Retire(S().pConnexions, c);
  if (S().pCourante == c) S().pCourante = nullptr;
  if (c->bGenre == G_QF) {
    vSQL_DeconnecteAnalyse();
  } else if (Handle(c->hOdbc) && O()) {
    O()->SQLDisconnect(Handle(c->hOdbc));
    O()->SQLFreeConnect(Handle(c->hOdbc));
  }
  Libere(c->hOdbc);
  delete c;
}

void EffaceVariables() {
  SQL_Variables* v = V();
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->lEnvironnement = S().hEnv;
}

// A value of the connection string: placed as it is. A ';', '{' or '}'
// would let it add attributes (the embedded driver reads no braces), so such
// a value is refused.
bool Valeur(const char* cle, const std::string& v, std::string* out) {
  if (v.find_first_of(";{}") != std::string::npos) {
    FixeErreur("01S00", win::FormatW("Caract\xE8re interdit dans la valeur de %s", {cle}));
    S().nCode = SQL_ERROR;
    return false;
  }
  (((*out += cle) += "=") += v);
  return true;
}

// Connects: mode G_OD (odConnect) or G_SQL (SQLConnecte). The connection
// record or null.
SQL_Requete* Connecte(std::uint8_t mode) {
  Nombre(3, 4);
  std::string dsn = Txt(1), uid = Txt(2), pwd = Txt(3);
  bool chaine = false;
  std::string base;
  if (N() == 4) {
    if (mode == G_OD) chaine = Ent(4) != 0;
    else {
      chaine = true;
      base = Txt(4);
    }
  }
  if (bSQL_EstAnalyse(dsn)) {
    std::string etat, message;
    if (nSQL_ConnecteAnalyse(dsn, pwd, &etat, &message)) {
      FixeErreur(etat.c_str(), message);
      S().nCode = SQL_ERROR;
      return nullptr;
    }
    S().nCode = SQL_SUCCESS;
    FixeErreur("", "");
    // The context has one analysis: its connection is made once.
    if (SQL_Requete* c = ConnexionDe(H_ANALYSE)) return c;
    auto* c = new SQL_Requete;
    c->hOdbc = c->hConnexion = H_ANALYSE;
    c->bGenre = G_QF;
    c->pSuivant = S().pConnexions;
    S().pConnexions = c;
    return c;
  }
  std::int32_t env = Env();
  if (!env) return nullptr;
  SQLHDBC h = nullptr;
  if (!Succes(Code(O()->SQLAllocConnect(Handle(env), &h), env, 0, 0))) return nullptr;
  std::int32_t dbc = Numero(h);
  if (!dbc) {
    O()->SQLFreeConnect(h);
    return nullptr;
  }
  std::string udsn = win::AnsiToUtf8(dsn), uuid = win::AnsiToUtf8(uid), upwd = win::AnsiToUtf8(pwd);
  SQLRETURN rc = SQL_ERROR;
  bool direct = !chaine;
  if (chaine) {
    std::string s;
    bool ok = Valeur("DSN", udsn, &s) && Valeur(";UID", uuid, &s) && Valeur(";PWD", upwd, &s) &&
              (base.empty() || Valeur(";DATABASE", win::AnsiToUtf8(base), &s));
    if (!ok) {
      O()->SQLFreeConnect(h);
      Libere(dbc);
      return nullptr;
    }
    // The completed string holds the password: it is wiped, never kept.
    SQLCHAR sortie[200] = {};
    SQLSMALLINT n = 0;
    rc = Code(O()->SQLDriverConnect(h, nullptr, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS, sortie, sizeof sortie,
                                    &n, SQL_DRIVER_NOPROMPT),
              env, dbc, 0);
    std::memset(sortie, 0, sizeof sortie);
    std::fill(s.begin(), s.end(), '\0');
    direct = rc == SQL_ERROR && std::strcmp(S().szEtat, "IM001") == 0;
  }
  if (direct) {
    auto p = [](std::string& v) { return reinterpret_cast<SQLCHAR*>(v.data()); };
    rc = Code(O()->SQLConnect(h, p(udsn), SQL_NTS, p(uuid), SQL_NTS, p(upwd), SQL_NTS), env, dbc, 0);
  }
  std::fill(upwd.begin(), upwd.end(), '\0');
  if (!Succes(rc)) {
    O()->SQLFreeConnect(h);
    Libere(dbc);
    return nullptr;
  }
  auto* c = new SQL_Requete;
  c->hOdbc = c->hConnexion = dbc;
  c->bGenre = mode;
  c->pSuivant = S().pConnexions;
  S().pConnexions = c;
  return c;
}

// A query through the SQL library on an analysis connection.
SQL_Requete* ExecuteQF(const std::string& query) {
  std::int32_t h = 0;
  std::vector<std::string> titres;
  std::string etat, message;
  if (!bSQL_ExecuteQF(query, &h, &titres, &etat, &message)) {
    FixeErreur(etat.c_str(), message);
    S().nCode = SQL_ERROR;
    return nullptr;
  }
  FixeErreur("", "");
  S().nCode = SQL_SUCCESS;
  auto* r = new SQL_Requete;
  r->hOdbc = HandleQF(h);
  r->hConnexion = H_ANALYSE;
  r->bGenre = G_QF;
  r->nNbCol = static_cast<std::uint16_t>(titres.size());
  r->titres = std::move(titres);
  r->pSuivant = S().pRequetes;
  S().pRequetes = r;
  return r;
}

// A new statement on an ODBC connection: its handle number, or 0.
std::int32_t NouvelleInstruction(const SQL_Requete* cnx) {
  SQLHSTMT h = nullptr;
  if (!O() || !Handle(cnx->hOdbc)) return 0;
  if (!Succes(Code(O()->SQLAllocStmt(Handle(cnx->hOdbc), &h), S().hEnv, cnx->hOdbc, 0))) return 0;
  std::int32_t stmt = Numero(h);
  if (!stmt) O()->SQLFreeStmt(h, SQL_DROP);
  return stmt;
}

// Runs a query on a connection; the request (not yet named) or null.
SQL_Requete* Execute(SQL_Requete* cnx, const std::string& query, std::uint8_t genre) {
  if (cnx->bGenre == G_QF) return ExecuteQF(query);
  std::int32_t stmt = NouvelleInstruction(cnx);
  if (!stmt) return nullptr;
  SQLHSTMT h = Handle(stmt);
  std::string q = win::AnsiToUtf8(query);
  SQLRETURN rc = Repete([&] { return O()->SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS); });
  if (!Succes(Code(rc, S().hEnv, cnx->hOdbc, stmt)) && rc != SQL_NO_DATA) {
    LibereInstruction(stmt);
    return nullptr;
  }
  S().nCode = SQL_SUCCESS;
  auto* r = new SQL_Requete;
  r->hOdbc = stmt;
  r->hConnexion = cnx->hOdbc;
  r->bGenre = genre;
  r->nNbCol = static_cast<std::uint16_t>(NbColonnes(stmt));
  for (int c = 1; c <= r->nNbCol; ++c) {
    SQLCHAR nom[256] = {};
    SQLSMALLINT n = 0, type = 0, dec = 0, nul = 0;
    SQLULEN taille = 0;
    O()->SQLDescribeCol(h, static_cast<SQLUSMALLINT>(c), nom, sizeof nom, &n, &type, &taille, &dec, &nul);
    r->titres.push_back(win::Utf8ToAnsi(reinterpret_cast<char*>(nom)));
  }
  r->pSuivant = S().pRequetes;
  S().pRequetes = r;
  return r;
}

// Fetches every row of a request into memory.
bool Recupere(SQL_Requete* r) {
  if (r->bRecupere) return true;
  std::vector<std::string> cols;
  while (Ligne(r->hOdbc, r->nNbCol, &cols)) r->lignes.push_back(Joint(cols, "\t"));
  if (S().nCode == SQL_ERROR) return false;
  r->bRecupere = true;
  r->lNbLig = static_cast<std::int32_t>(r->lignes.size());
  r->lEncours = 0;
  S().nCode = SQL_SUCCESS;
  return true;
}

SQL_Requete* Nommee(int i) {
  std::string nom = Txt(i);
  SQL_Requete* r = Requete(nom);
  if (!r) Signale(3920, NomRequete(nom));
  return r;
}

SQL_Requete* Courante() {
  if (!S().pCourante) Signale(3919);
  return S().pCourante;
}

// Stores a column's text into a bound variable, converted to its type.
void Remplit(const SQL_Lien& l, const std::string& v) {
  static const std::uint8_t kTaille[11] = {0, 0, 1, 2, 2, 4, 4, 4, 6, 8, 10};
  if (!l.pAdresse) return;
  if (l.bType >= TYP_NUMTEXTE && l.bType <= TYP_CHZ) {
    std::uint16_t place = l.bType == TYP_NUMTEXTE ? static_cast<std::uint16_t>(l.wTaille >> 8) : l.wTaille;
    if (l.bType == TYP_DYN) place = 2;
    if (void* d = win::PtrFromFar(l.pAdresse, place ? place : 1))
      WrCvtCh(d, l.bType, l.wTaille, v.data(), TYP_CHF, static_cast<std::uint16_t>(v.size()));
    return;
  }
  if (l.bType < 2 || l.bType > 10) return;
  WR_Valeur x{};
  x.r8 = std::strtod(v.c_str(), nullptr);
  WR_Type t{TYP_REEL8, 0, 0, {}};
  bWrTransformeType(&x, &t, l.bType);
  if (void* d = win::PtrFromFar(l.pAdresse, kTaille[l.bType])) std::memcpy(d, &x, kTaille[l.bType]);
}

void Montre(const SQL_Requete* r) {
  if (SQL_Variables* v = V()) {
    v->lNbLig = r->lNbLig;
    v->lEncours = r->lEncours;
    v->nNbCol = r->nNbCol;
  }
}

// ---- lists ----

std::string Sources() {
  std::vector<std::string> noms;
  if (std::int32_t env = Env()) {
    SQLCHAR nom[256], desc[256];
    SQLSMALLINT n1 = 0, n2 = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (Succes(O()->SQLDataSources(Handle(env), dir, nom, sizeof nom, &n1, desc, sizeof desc, &n2))) {
      noms.push_back(win::Utf8ToAnsi(reinterpret_cast<char*>(nom)));
      dir = SQL_FETCH_NEXT;
    }
  }
  // Then the analyses on the drives.
  std::string analyses = sSQL_ListeAnalyses();
  if (!analyses.empty()) noms.push_back(analyses);
  return Joint(noms, "\r\n");
}

// Runs a catalogue call on a connection's fresh statement and gives its rows.
template <class F>
std::vector<std::vector<std::string>> Catalogue(SQL_Requete* cnx, F appel) {
  std::vector<std::vector<std::string>> rows;
  std::int32_t stmt = NouvelleInstruction(cnx);
  if (!stmt) return rows;
  if (Succes(Code(appel(Handle(stmt)), S().hEnv, cnx->hOdbc, stmt))) {
    auto nb = static_cast<std::uint16_t>(NbColonnes(stmt));
    std::vector<std::string> cols;
    while (Ligne(stmt, nb, &cols)) rows.push_back(cols);
  }
  LibereInstruction(stmt);
  return rows;
}

std::string Tables(SQL_Requete* cnx, bool detail, bool filtre) {
  if (cnx->bGenre == G_QF) return sSQL_TablesAnalyse(detail);
  std::string types = "'TABLE','VIEW'";
  auto rows = Catalogue(cnx, [&](SQLHSTMT h) {
    return O()->SQLTables(h, nullptr, 0, nullptr, 0, nullptr, 0,
                          filtre ? reinterpret_cast<SQLCHAR*>(types.data()) : nullptr, filtre ? SQL_NTS : 0);
  });
  std::vector<std::string> lignes;
  for (auto& r : rows) {
    r.resize(4);
    lignes.push_back(detail ? r[2] + "\t" + r[0] + "\t" + r[1] + "\t" + r[3] : r[2]);
  }
  return Joint(lignes, "\r\n");
}

bool Numerique(int type) { return (type >= 2 && type <= 8) || (type >= -7 && type <= -2); }

std::string Pad(const std::string& s, std::size_t n) { return s.size() < n ? s + std::string(n - s.size(), ' ') : s; }

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string Colonnes(SQL_Requete* cnx, const std::string& table, bool detail, bool etendu) {
  if (cnx->bGenre == G_QF) return sSQL_ColonnesAnalyse(table, detail);
  std::string owner, nom = win::AnsiToUtf8(table);
  if (std::size_t p = nom.find('.'); p != std::string::npos) {
    owner = nom.substr(0, p);
    nom = nom.substr(p + 1);
  }
  auto rows = Catalogue(cnx, [&](SQLHSTMT h) {
    auto t = [](std::string& v) { return v.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(v.data()); };
    return O()->SQLColumns(h, nullptr, 0, t(owner), owner.empty() ? 0 : SQL_NTS, t(nom), nom.empty() ? 0 : SQL_NTS,
                           nullptr, 0);
  });
  std::vector<std::string> lignes;
  for (auto& r : rows) {
    r.resize(11);
    if (!detail) {
      lignes.push_back(r[3]);
      continue;
    }
    int type = std::atoi(r[4].c_str());
    bool n = Numerique(type);
    std::string l = Pad(r[3], 30) + "\t" + (n ? "N" : "T") + "\t" + Pad(std::to_string(type + 8), 15) + "\t" +
                    Pad(r[7], 15);
    if (etendu)
      l += "\t" + Trim(r[5]) + "\t" + r[9] + "\t" + r[6] + "\t" + (n ? r[8] : std::string()) + "\t" +
           (r[10] == "0" ? "1" : "2");
    lignes.push_back(l);
  }
  return Joint(lignes, "\r\n");
}

// ---- statements ----

void OdConnect() {
  SQL_Requete* c = Connecte(G_OD);
  ResultatLong(c ? c->hOdbc : 0);
}

void OdExecSQL() {
  Nombre(2, 2);
  std::int32_t dbc = Ent(1);
  std::string q = Txt(2);
  SQL_Requete* cnx = ConnexionDe(dbc);
  SQL_Requete* r = cnx ? Execute(cnx, q, G_OD) : nullptr;
  ResultatLong(r ? r->hOdbc : 0);
}

SQL_Requete* Instruction(int i) {
  std::int32_t stmt = Ent(i);
  return stmt ? RequeteDe(stmt) : nullptr;
}

void OdFetchNext() {
  Nombre(1, 1);
  SQL_Requete* r = Instruction(1);
  Resultat(r && Ligne(r->hOdbc, r->nNbCol, &r->courante) ? 0 : 1);
}

void OdEndSQL() {
  Nombre(1, 1);
  if (SQL_Requete* r = Instruction(1)) DetruitRequete(r);
  Resultat(1);
}

void OdValChar() {
  Nombre(2, 2);
  SQL_Requete* r = Instruction(1);
  std::int32_t c = Ent(2);
  ResultatTexte(r && c >= 1 && c <= static_cast<std::int32_t>(r->courante.size()) ? r->courante[c - 1] : "");
}

void OdValLine() {
  Nombre(1, 1);
  SQL_Requete* r = Instruction(1);
  ResultatTexte(r ? Joint(r->courante, "\t") : "");
}

void OdNumCol() {
  Nombre(1, 1);
  SQL_Requete* r = Instruction(1);
  Resultat(r ? static_cast<std::int16_t>(r->nNbCol) : 0);
}

void OdDisconnect() {
  Nombre(1, 1);
  SQL_Requete* c = ConnexionDe(Ent(1));
  if (c) DetruitConnexion(c);
  Resultat(c ? 1 : 0);
}

// odColName, odColType, odColSize: 0, 1 or 2.
void OdCol(int quoi) {
  Nombre(2, 2);
  SQL_Requete* r = Instruction(1);
  std::int32_t c = Ent(2);
  if (r && r->bGenre == G_QF) {
    // The SQL library gives the names alone.
    bool dans = c >= 1 && c <= r->nNbCol;
    if (quoi == 0) ResultatTexte(dans ? r->titres[static_cast<std::size_t>(c - 1)] : "");
    else ResultatLong(0);
    return;
  }
  SQLCHAR nom[256] = {};
  SQLSMALLINT n = 0, type = 0, dec = 0, nul = 0;
  SQLULEN taille = 0;
  bool ok = r && c >= 1 && c <= r->nNbCol && O() &&
            Succes(Code(O()->SQLDescribeCol(Handle(r->hOdbc), static_cast<SQLUSMALLINT>(c), nom, sizeof nom, &n, &type,
                                            &taille, &dec, &nul),
                        S().hEnv, 0, r->hOdbc));
  if (quoi == 0) ResultatTexte(ok ? win::Utf8ToAnsi(reinterpret_cast<char*>(nom)) : "");
  else ResultatLong(!ok ? 0 : quoi == 1 ? type : static_cast<std::int32_t>(taille));
}

void OdTable() {
  Nombre(1, 3);
  SQL_Requete* c = ConnexionDe(Ent(1));
  bool detail = EntOpt(2, 1) != 0, filtre = EntOpt(3, 0) != 0;
  if (!c) Signale(3919);
  ResultatTexte(c ? Tables(c, detail, filtre) : "");
}

void OdColumn() {
  Nombre(2, 4);
  SQL_Requete* c = ConnexionDe(Ent(1));
  std::string t = Txt(2);
  bool detail = EntOpt(3, 1) != 0, etendu = EntOpt(4, 0) != 0;
  if (!c) Signale(3919);
  ResultatTexte(c ? Colonnes(c, t, detail, etendu) : "");
}

// A named request is recorded whatever its outcome: a failed one holds no
// rows and keeps its state for SQLInfoGene.
void Echouee(const SQL_Requete* cnx, const std::string& nom) {
  auto* r = new SQL_Requete;
  r->hConnexion = cnx->hOdbc;
  r->bGenre = G_SQL;
  r->bRecupere = true;
  r->bEchec = true;
  r->etat = S().szEtat;
  r->message = S().szMessage;
  std::snprintf(r->szNom, sizeof r->szNom, "%s", NomRequete(nom).c_str());
  r->pSuivant = S().pRequetes;
  S().pRequetes = r;
}

void SqlExec() {
  Nombre(1, 2);
  std::string q = Txt(1), nom = N() == 2 ? Txt(2) : "";
  SQL_Requete* cnx = Courante();
  if (!cnx) return Resultat(0);
  if (SQL_Requete* old = nom.empty() ? nullptr : Requete(nom)) DetruitRequete(old);
  SQL_Requete* r = Execute(cnx, q, G_SQL);
  if (!r) {
    if (!nom.empty()) Echouee(cnx, nom);
    return Resultat(0);
  }
  EffaceVariables();
  if (nom.empty()) {
    DetruitRequete(r);
  } else {
    std::snprintf(r->szNom, sizeof r->szNom, "%s", NomRequete(nom).c_str());
    if (SQL_Variables* v = V()) v->nNbCol = r->nNbCol;
  }
  Resultat(1);
}

void SqlFerme() {
  Nombre(1, 1);
  SQL_Requete* r = Nommee(1);
  if (r) DetruitRequete(r);
  Resultat(r ? 1 : 0);
}

void SqlConnecte() {
  SQL_Requete* c = Connecte(G_SQL);
  if (c) S().pCourante = c;
  Resultat(c ? 1 : 0);
}

// Drops the current connection alone and resets the SQL variables; the
// other connections stay.
void SqlDeconnecte() {
  Nombre(0, 0);
  SQL_Requete* c = Courante();
  if (c) DetruitConnexion(c);
  EffaceVariables();
  S().szEtat[0] = S().szMessage[0] = 0;
  Resultat(c ? 1 : 0);
}

// Moves: 0 first, 1 last, 2 next, 3 previous, 4 seek.
void SqlDeplace(int mode) {
  Nombre(mode == 4 ? 2 : 1, mode == 4 ? 2 : 1);
  SQL_Requete* r = Nommee(1);
  std::int32_t ligne = mode == 4 ? Ent(2) : 0;
  if (!r) return Resultat(0);
  if (!Recupere(r)) {
    Signale(3926, r->szNom);
    return Resultat(0);
  }
  std::int32_t n = r->lNbLig, cur = r->lEncours, cible = -1;
  switch (mode) {
    case 0: if (n) cible = 1; break;
    case 1: if (n) cible = n; break;
    case 2: if (cur < n) cible = cur + 1; break;
    case 3: if (cur >= 2) cible = cur - 1; break;
    default: if (ligne >= 1 && ligne <= n) cible = ligne;
  }
  if (cible > 0) {
    r->lEncours = cible;
    auto f = Coupe(r->lignes[cible - 1]);
    for (std::size_t k = 0; k < r->liens.size() && k < f.size(); ++k) Remplit(r->liens[k], f[k]);
  }
  Montre(r);
  if (SQL_Variables* v = V()) v->bEndehors = cible > 0 ? 0 : 1;
  Resultat(cible > 0 ? 1 : 0);
}

void SqlInfoGene() {
  Nombre(0, 1);
  SQL_Requete* r = nullptr;
  SQL_Requete* c = nullptr;
  if (N() == 1) {
    r = Nommee(1);
    if (!r) return Resultat(0);
  } else {
    c = Courante();
    if (!c) return Resultat(0);
  }
  SQL_Variables* v = V();
  if (!v) return Resultat(0);
  v->lConnexion = r ? r->hConnexion : c->hOdbc;
  v->lRequete = r ? r->hOdbc : 0;
  bool propre = r && r->bEchec;
  std::snprintf(v->szErreur, sizeof v->szErreur, "%s", propre ? r->etat.c_str() : S().szEtat);
  std::snprintf(v->szMesErreur, sizeof v->szMesErreur, "%s", propre ? r->message.c_str() : S().szMessage);
  if (r) {
    Montre(r);
    // At most 90 titles: the variable's array has no more.
    for (int i = 0; i < NB_TITRES; ++i)
      std::snprintf(v->aszTitreCol[i], TAILLE_TITRE, "%s",
                    i < static_cast<int>(r->titres.size()) ? r->titres[i].c_str() : "");
  }
  Resultat(1);
}

void SqlModifie() {
  Nombre(3, 3);
  SQL_Requete* r = Nommee(1);
  std::int32_t ligne = Ent(2);
  std::string t = Txt(3);
  if (!r) return Resultat(0);
  if (!r->bRecupere) {
    Signale(3926, r->szNom);
    return Resultat(0);
  }
  if (ligne < 1 || ligne > r->lNbLig) {
    Signale(3928, std::to_string(ligne));
    return Resultat(0);
  }
  r->lignes[ligne - 1] = t;
  Resultat(1);
}

void SqlCol() {
  Nombre(2, 2);
  SQL_Requete* r = Nommee(1);
  std::int32_t c = Ent(2);
  if (!r) return ResultatTexte("");
  if (!Recupere(r)) {
    Signale(3926, r->szNom);
    return ResultatTexte("");
  }
  std::string v;
  if (r->lEncours >= 1 && r->lEncours <= r->lNbLig) {
    auto f = Coupe(r->lignes[r->lEncours - 1]);
    if (c >= 1 && c <= static_cast<std::int32_t>(f.size())) v = f[c - 1];
  }
  ResultatTexte(v);
}

// The column titles (TAB-separated) and widths (blank-separated numbers,
// in widths of "E" as TableAjuste takes them) of a table; false after the
// message of the part that failed.
bool AjusteTable(FEN_Objet* o, const std::string& titles, const std::string& widths) {
  std::vector<std::string> names = Coupe(titles);
  std::vector<TAB_Ajustement> entries;
  std::size_t at = 0;
  for (std::size_t i = 0; at < widths.size() || i < names.size(); ++i) {
    at = widths.find_first_not_of(' ', at);
    std::int16_t width = -1;
    if (at != std::string::npos) {
      char* end = nullptr;
      long w = std::strtol(widths.c_str() + at, &end, 10);
      if (end == widths.c_str() + at || w < 0 || w > 32767 || (*end && *end != ' ')) {
        Signale(3923, widths);
        return false;
      }
      width = static_cast<std::int16_t>(w);
      at = static_cast<std::size_t>(end - widths.c_str());
    } else {
      at = widths.size();
    }
    entries.push_back(TAB_Ajustement{i < names.size() ? names[i].c_str() : nullptr, width, -1, 0});
  }
  auto count = static_cast<std::int16_t>(entries.size());
  if (count && nTAB_AjusteColonnes(o, entries.data(), count, 0, false) < count) {
    Signale(3922, titles);
    return false;
  }
  return true;
}

// SQLTable (request, control[, maximum][, titles, widths]): the request's
// rows added to a memory table, a list or a combo box by its field
// operations, the program's messages handled every 200 rows; the request
// is then retrieved.
void SqlTable() {
  Nombre(2, 5);
  SQL_Requete* r = Nommee(1);
  std::string name = Txt(2);
  if (!r) return Resultat(0);
  if (r->bRecupere) {
    Signale(3927, r->szNom);
    return Resultat(0);
  }
  // Without a window there is no control to name.
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  FEN_Objet* o = w ? pstFEN_ChercheObjet(w, name.c_str(), nullptr) : nullptr;
  if (!o) {
    Signale(3925, name);
    return Resultat(0);
  }
  bool table = o->nType == O_TABLEAU;
  if (table && bTAB_EstFichier(o)) {
    Signale(3921, name);
    return Resultat(0);
  }
  if (!table && o->nType != O_LISTE && o->nType != O_COMBO) {
    Signale(3924, name);
    return Resultat(0);
  }
  std::int32_t maximum = N() == 3 || N() == 5 ? Ent(3) : 0;
  if (table && N() >= 4 && !AjusteTable(o, Txt(N() - 1), Txt(N()))) return Resultat(0);
  // The row goes to the operation through a far address.
  constexpr std::uint16_t ROOM = 32768;
  char* value = static_cast<char*>(pMEM_AlloueSansErreur(ROOM));
  if (!value) return Resultat(0);
  std::vector<std::string> cols;
  std::int32_t rows = 0;
  while ((maximum < 1 || rows < maximum) && Ligne(r->hOdbc, r->nNbCol, &cols)) {
    std::snprintf(value, ROOM, "%s", Joint(cols, "\t").c_str());
    CHP_Operation op{};
    op.nCode = CHP_AJOUTE;
    op.nIndice = -1;
    op.lpValeur = win::FarFromPtr(value);
    op.wOptions = 0x08;
    nCHP_Manip(o, &op, 0);
    if (op.wControle & CHP_REFUSE) break;
    if (++rows % 200 == 0) bUTI_TraiteMessages();
  }
  bMEM_Libere(value);
  if (S().nCode == SQL_ERROR) return Resultat(0);
  r->bRecupere = true;
  r->lNbLig = rows;
  r->lEncours = 0;
  S().nCode = SQL_SUCCESS;
  Resultat(1);
}

void SqlListeTable() {
  Nombre(0, 2);
  bool detail = EntOpt(1, 1) != 0, filtre = EntOpt(2, 0) != 0;
  SQL_Requete* c = Courante();
  ResultatTexte(c ? Tables(c, detail, filtre) : "");
}

void Liste() {
  Nombre(0, 0);
  ResultatTexte(Sources());
}

void OdErr(bool message) {
  Nombre(0, 1);
  ResultatTexte(message ? S().szMessage : S().szEtat);
}

bool EstTexte(int i) { return i <= N() && (A->c->cType[i] & 0x1F) == TYP_CHZ; }

const SQL_Arguments kArguments = {
    N, Nombre, EstTexte, Txt, Ent, Resultat, ResultatTexte,
    [](std::uint16_t id, const std::string& detail) { Signale(id, detail); },
    [] { return static_cast<const char*>(S().szEtat); },
    [] { return static_cast<const char*>(S().szMessage); },
};

bool Lance(std::uint8_t i) {
  switch (i) {
    case 12: OdConnect(); break;
    case 13: OdExecSQL(); break;
    case 14: OdFetchNext(); break;
    case 15: OdEndSQL(); break;
    case 16: OdValChar(); break;
    case 17: OdErr(false); break;
    case 18: OdErr(true); break;
    case 19: OdDisconnect(); break;
    case 20: OdValLine(); break;
    case 21: case 65: OdNumCol(); break;
    case 22: case 63: case 61: Liste(); break;
    case 23: case 62: OdTable(); break;
    case 24: case 64: OdColumn(); break;
    case 25: OdCol(0); break;
    case 26: OdCol(1); break;
    case 27: OdCol(2); break;
    case 47: SqlExec(); break;
    case 48: SqlFerme(); break;
    case 49: SqlConnecte(); break;
    case 50: SqlDeconnecte(); break;
    case 51: SqlTable(); break;
    case 52: SqlDeplace(0); break;
    case 53: SqlDeplace(1); break;
    case 54: SqlDeplace(2); break;
    case 55: SqlDeplace(3); break;
    case 56: SqlDeplace(4); break;
    case 57: SqlInfoGene(); break;
    case 58: SqlModifie(); break;
    case 59: SqlCol(); break;
    case 60: SqlListeTable(); break;
    default:
      if (i >= 31 && i <= 46) return bSQL_Analyse(i, kArguments);
      // The older statements are accepted and do nothing.
      return (i >= 1 && i <= 11) || (i >= 28 && i <= 30) || i == 66;
  }
  return true;
}

constexpr const char* kVariables[10][2] = {
    {"Erreur", "Error"},   {"MesErreur", "MesError"}, {"NbLig", "NbLine"},         {"Encours", "Current"},
    {"NbCol", "NbCol"},    {"TitreCol", "TitleCol"},  {"Endehors", "Outside"},     {"Connexion", "Connection"},
    {"Requete", "Query"},  {"Environnement", "Environment"},
};

}  // namespace

// A new client's state is a copy of another's: its blocks are not ours.
void vSQL_Init() {
  S() = SQL_Etat{};
  S().bDemarre = true;
}

std::int16_t nSQL_Fin() {
  SQL_Etat& s = S();
  if (!s.bDemarre) return 0;
  while (s.pRequetes) DetruitRequete(s.pRequetes);
  while (s.pConnexions) DetruitConnexion(s.pConnexions);
  if (s.hEnv && O() && Handle(s.hEnv)) O()->SQLFreeEnv(Handle(s.hEnv));
  Libere(s.hEnv);
  if (s.hBloc) win::GlobalFree(s.hBloc);
  vSQL_LibereBibliotheque();
  s = SQL_Etat{};
  return 0;
}

void vSQL_FinSurFaute() { nSQL_Fin(); }

std::int16_t nSQL_AppelFonction(LIB_Appel* call) {
  if (!S().bDemarre) vSQL_Init();
  // The analysis queries are not named in their reports.
  bool anonyme = call->nIndex >= 31 && call->nIndex <= 46;
  Portee portee(call, anonyme ? "" : pszSbNomFonction(static_cast<std::uint16_t>(0x400 | call->nIndex)));
  return Lance(call->nIndex) ? 0 : 1;
}

std::int16_t nSQL_ExecuteRequete(std::int16_t count, const win::FARPTR* values, const std::uint8_t* types,
                                 const std::uint16_t* sizes) {
  if (!S().bDemarre) vSQL_Init();
  Portee portee(nullptr, "SQL");
  if (count < 1 || (types[1] & 0x1F) != TYP_DYN) ErreurArgument(2719, 1);
  if (count < 2) ErreurArgument(2715);
  const void* p = win::PtrFromFar(values[1], 2);
  if (!p) ErreurArgument(2719, 1);
  std::uint16_t h;
  std::memcpy(&h, p, 2);
  std::string nom(pWrTexteChaine(h), wWrLongueurChaine(h));
  SQL_Requete* r = Requete(nom);
  if (!r) {
    Signale(3920, NomRequete(nom));
    return 0;
  }
  r->liens.clear();
  for (int i = 2; i <= count; ++i) {
    bool ref = types[i] & TYP_ADR;
    r->liens.push_back({ref ? values[i] : 0, static_cast<std::uint8_t>(types[i] & 0x1F), sizes[i]});
  }
  return 0;
}

std::int16_t nSQL_ResoutVariable(const char* file, const char* name, WR_RefVariable* out) {
  if (strcasecmp(file, "SQL") != 0 || !*name) return 0;
  if (!S().bDemarre) vSQL_Init();
  int k = 0;
  while (k < 10 && strcasecmp(name, kVariables[k][0]) != 0 && strcasecmp(name, kVariables[k][1]) != 0) ++k;
  SQL_Variables* v = k < 10 ? V() : nullptr;
  if (!v) return 0;
  win::FARPTR base = win::FarFromPtr(v);
  struct Champ {
    std::size_t off;
    std::uint8_t type;
    std::uint16_t lng, nombre;
  };
  const Champ kChamps[10] = {
      {offsetof(SQL_Variables, szErreur), TYP_CHZ, 6, 1},
      {offsetof(SQL_Variables, szMesErreur), TYP_CHZ, TAILLE_MESSAGE, 1},
      {offsetof(SQL_Variables, lNbLig), TYP_LONG, 4, 1},
      {offsetof(SQL_Variables, lEncours), TYP_LONG, 4, 1},
      {offsetof(SQL_Variables, nNbCol), TYP_ENTIERNS, 2, 1},
      {offsetof(SQL_Variables, aszTitreCol), TYP_CHZ, TAILLE_TITRE, NB_TITRES},
      {offsetof(SQL_Variables, bEndehors), TYP_OCTET, 1, 1},
      {offsetof(SQL_Variables, lConnexion), TYP_LONG, 4, 1},
      {offsetof(SQL_Variables, lRequete), TYP_LONG, 4, 1},
      {offsetof(SQL_Variables, lEnvironnement), TYP_LONG, 4, 1},
  };
  const Champ& c = kChamps[k];
  *out = WR_RefVariable{};
  out->pAdresse = base + static_cast<win::FARPTR>(c.off);
  out->bType = c.type;
  out->wLongueur = c.lng;
  out->wNombre = c.nombre;
  return 1;
}

}  // namespace kv
