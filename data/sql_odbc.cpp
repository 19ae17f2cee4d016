// Loading of the ODBC driver manager by name: the 23 entries the SQL
// functions use, all or none.
#include "data/sql_odbc.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "win/session.h"

namespace kv {
namespace {

struct Chargement {
  std::string nom;  // the library tried
  bool bOk = false;
  const char* pszManquante = nullptr;
  SQL_Odbc odbc{};
};

Chargement& C() {
  static Chargement c;
  return c;
}

template <class F>
bool Lie(void* lib, const char* nom, F* out, const char** manquante) {
  *out = reinterpret_cast<F>(dlsym(lib, nom));
  if (!*out && !*manquante) *manquante = nom;
  return *out != nullptr;
}

// The first of the usual driver folders that holds the file.
std::string Pilote(const char* fichier) {
  static const char* const kDossiers[] = {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/",
                                          "/usr/lib/i386-linux-gnu/odbc/", "/usr/lib/odbc/", "/usr/lib64/"};
  for (const char* d : kDossiers) {
    std::string p = std::string(d) + fichier;
    if (access(p.c_str(), R_OK) == 0) return p;
  }
  return std::string();
}

}  // namespace

void vSQL_PrepareConfiguration() {
  std::string dir = win::session::WindowsDirLinux();
  std::string inst = dir + "/odbcinst.ini", ini = dir + "/odbc.ini";
  if (access(inst.c_str(), F_OK) != 0) {
    std::ofstream f(inst);
    std::string sqlite = Pilote("libsqlite3odbc.so"), pg = Pilote("psqlodbca.so");
    // Drivers stay loaded once used (DontDLClose): a connection made again
    // does not load them anew.
    if (!sqlite.empty()) f << "[SQLite3]\nDriver=" << sqlite << "\nDontDLClose=1\n";
    if (!pg.empty()) f << "[PostgreSQL]\nDriver=" << pg << "\nDontDLClose=1\n";
  }
  if (access(ini.c_str(), F_OK) != 0) {
    std::ofstream f(ini);
    f << "[KVLOCAL]\nDriver=SQLite3\nDatabase=" << win::session::Root() << "/kvlocal.db\n";
  }
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", ini.c_str(), 1);
}

const char* pszSQL_NomOdbc() {
  const char* n = std::getenv("KV_ODBC");
  return n && *n ? n : "libodbc.so.2";
}

const SQL_Odbc* pstSQL_ChargeOdbc(const char** manquante) {
  Chargement& c = C();
  if (c.nom != pszSQL_NomOdbc()) {
    // Another name (a test's setting): the earlier library stays loaded, as
    // what it allocated may still be in use.
    c = Chargement{};
    c.nom = pszSQL_NomOdbc();
    if (void* lib = dlopen(c.nom.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      SQL_Odbc& o = c.odbc;
      const char** m = &c.pszManquante;
      bool ok = true;
#define KV_LIE(n) ok = Lie(lib, #n, &o.n, m) && ok
      KV_LIE(SQLConnect); KV_LIE(SQLDriverConnect); KV_LIE(SQLDisconnect); KV_LIE(SQLAllocConnect);
      KV_LIE(SQLAllocEnv); KV_LIE(SQLAllocStmt); KV_LIE(SQLFreeConnect); KV_LIE(SQLFreeEnv);
      KV_LIE(SQLFreeStmt); KV_LIE(SQLExecDirect); KV_LIE(SQLFetch); KV_LIE(SQLGetData);
      KV_LIE(SQLNumResultCols); KV_LIE(SQLError); KV_LIE(SQLDataSources); KV_LIE(SQLTables);
      KV_LIE(SQLBindCol); KV_LIE(SQLColumns); KV_LIE(SQLDescribeCol); KV_LIE(SQLColAttributes);
      KV_LIE(SQLExecute); KV_LIE(SQLPrepare); KV_LIE(SQLProcedures);
#undef KV_LIE
      // The library stays loaded for the rest of the process.
      c.bOk = ok;
    }
  }
  if (manquante) *manquante = c.pszManquante;
  return c.bOk ? &c.odbc : nullptr;
}

}  // namespace kv
