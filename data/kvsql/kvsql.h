// The SQL library KVSQL416: SQL queries over the QF files of an analysis.
// Each client (task) has a session: an SQLite database in memory whose
// virtual tables are the analysis's files, read through the QF engine's
// exports on an engine instance of the session's own.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qfdll/exports.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_exports.h"

namespace kvsql {

// The engine's entries the library calls, bound by name.
struct Moteur {
#define KVSQL_ENTREES(X)                                                                                     \
  X(WDLLGUSI) X(WDLLINIT) X(WDLLQUIT) X(WSIPINIT) X(WSIPSETKVD) X(WSIPPASSE) X(WSIPOPEN) X(WSIPCLOSE)       \
  X(WSIPGET) X(WSIPRECH) X(WSIPSUITE) X(WSIPMMOLITL) X(WSIPCONVE) X(WSIPCONVV) X(WSIPCONVG) X(WSIPCONVU)    \
  X(WSIPCONVR) X(WSIPCONVD) X(WSIPDOS2WIN) X(WSIPWIN2DOS) X(NQFINITKVD) X(BQFKVDNOMBREFICHIER)             \
  X(BQFKVDINFOFICHIER) X(BQFKVDFICHIER) X(WSIPERR)
#define KVSQL_CELLULE(n) decltype(&::n) n;
  KVSQL_ENTREES(KVSQL_CELLULE)
#undef KVSQL_CELLULE
};

// The result of a query, read whole when it runs.
struct Requete {
  std::vector<std::string> colonnes;  // names
  std::vector<char> genres;           // 'N' numeric, 'T' text, by the first row's values
  std::vector<std::vector<std::string>> lignes;  // values as texts (code page 1252)
  std::size_t suivante = 0;           // the next row QFSQLFetchNext gives
  std::string etat, message;          // last error of the request
};

struct Table;

struct Session {
  sqlite3* db = nullptr;
  std::uint16_t wInstance = 0;
  kv::qf::ANA_Reference reference{};
  std::string analyse;   // name of the analysis (the registry name of opens)
  std::vector<std::string> tables;  // virtual tables made for its files
  std::int64_t lLectures = 0;       // records the cursors read from the engine
  std::map<std::int32_t, Requete> requetes;
  std::int32_t prochaine = 1;
  std::string etat, message;        // last error of the session (handle 0)
};

const Moteur* pMoteur();
// The session of the calling client, or null before ZO4RiziDavazuvi.
Session* pSession();

// Registers the virtual-table module "qf" and the functions qf_analyse
// (path, base, password) and qf_lectures() on the session's database.
bool bEnregistre(Session& s);
// Opens the analysis: its files become tables (earlier ones dropped). An
// empty text, or the error's text.
std::string sOuvreAnalyse(Session& s, const std::string& chemin, std::uint32_t base, const std::string& passe);
// Drops the analysis's tables and closes its files.
void vFermeAnalyse(Session& s);

}  // namespace kvsql
