// The ODBC driver manager, loaded at run time by its library name and bound
// entry by entry; nothing of it is linked. The calls use the ODBC 2 forms,
// so the environment keeps ODBC 2 behaviour (date and time type codes 9 to
// 11).
#pragma once

#include <sql.h>
#include <sqlext.h>

// The ODBC headers name BOOL as a macro; the platform's BOOL is a type.
#undef BOOL

namespace kv {

struct SQL_Odbc {
  decltype(&::SQLConnect) SQLConnect;
  decltype(&::SQLDriverConnect) SQLDriverConnect;
  decltype(&::SQLDisconnect) SQLDisconnect;
  decltype(&::SQLAllocConnect) SQLAllocConnect;
  decltype(&::SQLAllocEnv) SQLAllocEnv;
  decltype(&::SQLAllocStmt) SQLAllocStmt;
  decltype(&::SQLFreeConnect) SQLFreeConnect;
  decltype(&::SQLFreeEnv) SQLFreeEnv;
  decltype(&::SQLFreeStmt) SQLFreeStmt;
  decltype(&::SQLExecDirect) SQLExecDirect;
  decltype(&::SQLFetch) SQLFetch;
  decltype(&::SQLGetData) SQLGetData;
  decltype(&::SQLNumResultCols) SQLNumResultCols;
  decltype(&::SQLError) SQLError;
  decltype(&::SQLDataSources) SQLDataSources;
  decltype(&::SQLTables) SQLTables;
  decltype(&::SQLBindCol) SQLBindCol;
  decltype(&::SQLColumns) SQLColumns;
  decltype(&::SQLDescribeCol) SQLDescribeCol;
  decltype(&::SQLColAttributes) SQLColAttributes;
  decltype(&::SQLExecute) SQLExecute;
  decltype(&::SQLPrepare) SQLPrepare;
  decltype(&::SQLProcedures) SQLProcedures;
};

// Points the driver manager at the session's own configuration: ODBCSYSINI
// and ODBCINI name the files of the session's Windows folder, written when
// missing with the drivers found (SQLite, PostgreSQL) and the default data
// source KVLOCAL, a SQLite database file in the session.
void vSQL_PrepareConfiguration();
// The library's name: KV_ODBC when set, else "libodbc.so.2".
const char* pszSQL_NomOdbc();
// Loads the driver manager once per process: the bound entries, or null
// when the library is absent (*manquante: the entry not found, else null).
const SQL_Odbc* pstSQL_ChargeOdbc(const char** manquante);

}  // namespace kv
