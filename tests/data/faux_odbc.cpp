// A stand-in driver manager for the tests, loaded by name like the real one:
// its driver answers the connection string with state IM001 (not
// supported), says "still executing" before each query and row, and journals
// every call (FauxJournal). Built without FAUX_COMPLET it lacks SQLProcedures.
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string journal;
int env, dbc, stmt;
int attente = 0;  // "still executing" answers left
int lignes = 0;   // rows left
bool im001 = false;

void Note(const std::string& s) { journal += s + "\n"; }

std::string Txt(const SQLCHAR* s, SQLSMALLINT n) {
  if (!s) return "";
  return n == SQL_NTS ? std::string(reinterpret_cast<const char*>(s)) : std::string(reinterpret_cast<const char*>(s), n);
}

}  // namespace

extern "C" {

#define EXPORT __attribute__((visibility("default")))

EXPORT const char* FauxJournal() { return journal.c_str(); }

EXPORT SQLRETURN SQLAllocEnv(SQLHENV* h) {
  *h = &env;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLAllocConnect(SQLHENV, SQLHDBC* h) {
  *h = &dbc;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLAllocStmt(SQLHDBC, SQLHSTMT* h) {
  *h = &stmt;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLFreeEnv(SQLHENV) { return SQL_SUCCESS; }
EXPORT SQLRETURN SQLFreeConnect(SQLHDBC) { return SQL_SUCCESS; }
EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_SUCCESS; }
EXPORT SQLRETURN SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }

EXPORT SQLRETURN SQLDriverConnect(SQLHDBC, SQLHWND, SQLCHAR* in, SQLSMALLINT n, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                  SQLUSMALLINT) {
  Note("SQLDriverConnect " + Txt(in, n));
  im001 = true;
  return SQL_ERROR;
}
EXPORT SQLRETURN SQLConnect(SQLHDBC, SQLCHAR* dsn, SQLSMALLINT n1, SQLCHAR* uid, SQLSMALLINT n2, SQLCHAR*,
                            SQLSMALLINT) {
  Note("SQLConnect " + Txt(dsn, n1) + " " + Txt(uid, n2));
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLError(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR* etat, SQLINTEGER* natif, SQLCHAR* msg, SQLSMALLINT max,
                          SQLSMALLINT* n) {
  if (!im001) return SQL_NO_DATA;
  im001 = false;
  std::strcpy(reinterpret_cast<char*>(etat), "IM001");
  *natif = 0;
  std::snprintf(reinterpret_cast<char*>(msg), max, "Driver does not support this function");
  *n = static_cast<SQLSMALLINT>(std::strlen(reinterpret_cast<char*>(msg)));
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLExecDirect(SQLHSTMT, SQLCHAR* q, SQLINTEGER) {
  if (attente == 0) attente = 2;
  if (--attente > 0) {
    Note("SQLExecDirect 2");
    return SQL_STILL_EXECUTING;
  }
  Note("SQLExecDirect " + Txt(q, SQL_NTS));
  lignes = 2;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLNumResultCols(SQLHSTMT, SQLSMALLINT* n) {
  *n = 1;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLDescribeCol(SQLHSTMT, SQLUSMALLINT, SQLCHAR* nom, SQLSMALLINT max, SQLSMALLINT* n,
                                SQLSMALLINT* type, SQLULEN* taille, SQLSMALLINT* dec, SQLSMALLINT* nul) {
  std::snprintf(reinterpret_cast<char*>(nom), max, "C");
  *n = 1;
  *type = SQL_CHAR;
  *taille = 1;
  *dec = 0;
  *nul = 1;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLFetch(SQLHSTMT) {
  static bool pret = false;
  if (!pret && lignes) {
    pret = true;
    Note("SQLFetch 2");
    return SQL_STILL_EXECUTING;
  }
  pret = false;
  if (!lignes) return SQL_NO_DATA;
  --lignes;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLGetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER out, SQLLEN, SQLLEN* ind) {
  std::strcpy(static_cast<char*>(out), lignes ? "un" : "deux");
  *ind = static_cast<SQLLEN>(std::strlen(static_cast<char*>(out)));
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLDataSources(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*, SQLSMALLINT,
                                SQLSMALLINT*) {
  return SQL_NO_DATA;
}
EXPORT SQLRETURN SQLTables(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                           SQLSMALLINT) {
  return SQL_ERROR;
}
EXPORT SQLRETURN SQLColumns(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                            SQLSMALLINT) {
  return SQL_ERROR;
}
EXPORT SQLRETURN SQLBindCol(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) { return SQL_ERROR; }
EXPORT SQLRETURN SQLColAttributes(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*,
                                  SQLLEN*) {
  return SQL_ERROR;
}
EXPORT SQLRETURN SQLExecute(SQLHSTMT) { return SQL_ERROR; }
EXPORT SQLRETURN SQLPrepare(SQLHSTMT, SQLCHAR*, SQLINTEGER) { return SQL_ERROR; }
#ifdef FAUX_COMPLET
EXPORT SQLRETURN SQLProcedures(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return SQL_ERROR;
}
#endif

}  // extern "C"
