// The seven entries of the SQL library, the clients' sessions and the
// binding of the QF engine.
//
// Answer block of QFSQLExecReq (1,032 bytes): 0 u16 success (1, or 0 on an
// error), 2 u16 column count, 4 u16 row count (65,535 at most: the rows
// themselves are all given by QFSQLFetchNext), 6 u16 zero, 8 the column
// titles, one line per column ("name" TAB kind letter N or T), lines
// separated by CR LF, zero-terminated within the block (the lines that do
// not fit are left out).
//
// A request reads its rows whole when it runs. Texts are code page 1252 on
// the caller's side and UTF-8 inside SQLite. QFSQLValLine writes at most
// 32,767 characters and a zero: the caller's text holds 32,768 bytes.
#include <algorithm>
#include <cstring>
#include <new>

#include "data/kvsql/kvsql.h"
#include "kv/export.h"
#include "win/codepage.h"
#include "win/task.h"

namespace kvsql {
namespace {

constexpr std::size_t TAILLE_REPONSE = 1032;
constexpr std::size_t TAILLE_LIGNE = 32768;
constexpr std::size_t TAILLE_MESSAGE = 512;

struct Bibliotheque {
  win::HINSTANCE hMoteur = 0;
  bool bLie = false;
  Moteur m{};
  std::map<win::HTASK, Session> sessions;
};

Bibliotheque& B() {
  static Bibliotheque b;
  return b;
}

template <class F>
bool Lie(win::HINSTANCE h, F& cell, const char* name) {
  cell = reinterpret_cast<F>(win::GetProcAddress(h, name));
  return cell != nullptr;
}

bool ChargeMoteur() {
  Bibliotheque& b = B();
  if (b.bLie) return true;
  if (!b.hMoteur) b.hMoteur = win::LoadLibrary("KVQF416.DLL");
  if (b.hMoteur < 32) {
    b.hMoteur = 0;
    return false;
  }
  bool ok = true;
#define KVSQL_LIE(n) ok = Lie(b.hMoteur, b.m.n, #n) && ok;
  KVSQL_ENTREES(KVSQL_LIE)
#undef KVSQL_LIE
  b.bLie = ok;
  return ok;
}

// The SQL state of an SQLite error, by its text.
const char* Etat(const std::string& message) {
  if (message.find("syntax error") != std::string::npos || message.find("incomplete input") != std::string::npos)
    return "42000";
  if (message.rfind("no such table", 0) == 0) return "42S02";
  if (message.rfind("no such column", 0) == 0) return "42S22";
  if (message.rfind("qf_analyse:", 0) == 0) return "08001";
  return "HY000";
}

void Pose16(std::uint8_t* b, std::size_t at, std::size_t v) {
  auto w = static_cast<std::uint16_t>(std::min<std::size_t>(v, 0xFFFF));
  std::memcpy(b + at, &w, 2);
}

void Copie(char* out, std::size_t size, const std::string& s) {
  std::size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

std::string Texte(const unsigned char* utf8) {
  return utf8 ? win::Utf8ToAnsi(reinterpret_cast<const char*>(utf8)) : std::string();
}

// Runs a query whole into a request; false with the error kept.
bool Execute(Session& s, const std::string& requete, Requete& r) {
  std::string sql = win::AnsiToUtf8(requete);
  const char* reste = sql.c_str();
  sqlite3_stmt* st = nullptr;
  int rc = SQLITE_OK;
  // Every statement of the text runs; the last one's rows are the result.
  while (rc == SQLITE_OK && *reste) {
    sqlite3_stmt* un = nullptr;
    rc = sqlite3_prepare_v2(s.db, reste, -1, &un, &reste);
    if (rc != SQLITE_OK || !un) break;
    sqlite3_finalize(st);
    st = un;
    r.colonnes.clear();
    r.genres.clear();
    r.lignes.clear();
    int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
      r.colonnes.push_back(Texte(reinterpret_cast<const unsigned char*>(sqlite3_column_name(st, c))));
      const char* decl = sqlite3_column_decltype(st, c);
      bool nombre = decl && (sqlite3_strnicmp(decl, "INT", 3) == 0 || sqlite3_strnicmp(decl, "REAL", 4) == 0);
      r.genres.push_back(nombre ? 'N' : 'T');
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::vector<std::string> ligne;
      for (int c = 0; c < n; ++c) {
        int type = sqlite3_column_type(st, c);
        if (r.lignes.empty() && !sqlite3_column_decltype(st, c) && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
          r.genres[static_cast<std::size_t>(c)] = 'N';
        ligne.push_back(type == SQLITE_NULL ? std::string() : Texte(sqlite3_column_text(st, c)));
      }
      r.lignes.push_back(std::move(ligne));
    }
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  sqlite3_finalize(st);
  if (rc == SQLITE_OK) return true;
  std::string message = sqlite3_errmsg(s.db);
  s.etat = r.etat = Etat(message);
  s.message = r.message = win::Utf8ToAnsi(message);
  return false;
}

void Reponse(std::uint8_t* answer, const Requete& r, bool ok) {
  std::memset(answer, 0, TAILLE_REPONSE);
  Pose16(answer, 0, ok ? 1 : 0);
  Pose16(answer, 2, r.colonnes.size());
  Pose16(answer, 4, r.lignes.size());
  std::string titres;
  for (std::size_t c = 0; c < r.colonnes.size(); ++c) {
    std::string l = (c ? "\r\n" : "") + r.colonnes[c] + "\t" + r.genres[c];
    if (8 + titres.size() + l.size() >= TAILLE_REPONSE) break;
    titres += l;
  }
  std::memcpy(answer + 8, titres.data(), titres.size());
}

Requete* DeLaSession(Session* s, std::int32_t handle) {
  if (!s) return nullptr;
  auto it = s->requetes.find(handle);
  return it == s->requetes.end() ? nullptr : &it->second;
}

}  // namespace

const Moteur* pMoteur() { return B().bLie ? &B().m : nullptr; }

Session* pSession() {
  auto it = B().sessions.find(win::GetCurrentTask());
  return it == B().sessions.end() ? nullptr : &it->second;
}

}  // namespace kvsql

using namespace kvsql;

// Starts the calling client's session: the engine bound, an instance of its
// own, the database in memory. 1, or 0 when the engine or SQLite cannot start.
KV_EXPORT std::int16_t ZO4RiziDavazuvi(std::int16_t, std::int16_t, void*) {
  if (pSession()) return 1;
  if (!ChargeMoteur()) return 0;
  const Moteur& m = *pMoteur();
  Session s;
  std::uint16_t st = 0;
  m.WDLLGUSI(&s.wInstance, &st);
  if (st || !m.WDLLINIT(s.wInstance)) return 0;
  // Shared use: an open takes the write lock only while it opens, so that
  // the cursors never keep another program's writes out.
  m.WSIPINIT(s.wInstance, 0, &st);
  if (sqlite3_open_v2(":memory:", &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(s.db);
    m.WDLLQUIT(s.wInstance);
    return 0;
  }
  // Queries reach the analysis's files and nothing else: no database can be
  // attached, so no query makes or writes a file (VACUUM INTO attaches too).
  sqlite3_limit(s.db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_db_config(s.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  Session& mine = B().sessions[win::GetCurrentTask()] = std::move(s);
  if (!bEnregistre(mine)) {
    sqlite3_close(mine.db);
    m.WDLLQUIT(mine.wInstance);
    B().sessions.erase(win::GetCurrentTask());
    return 0;
  }
  return 1;
}

// Ends the calling client's session; the engine is freed with the last one.
KV_EXPORT std::int16_t KVSQLFinInstance(std::int16_t, std::int16_t) {
  Session* s = pSession();
  if (!s) return 0;
  s->requetes.clear();
  vFermeAnalyse(*s);
  sqlite3_close(s->db);
  pMoteur()->WDLLQUIT(s->wInstance);
  B().sessions.erase(win::GetCurrentTask());
  if (B().sessions.empty()) {
    win::FreeLibrary(B().hMoteur);
    B().hMoteur = 0;
    B().bLie = false;
  }
  return 1;
}

// Runs a query: the answer block filled, the request's handle in *handle
// (0 on an error, whose state and text QFSQLErreur(0, ...) gives). The
// success word.
KV_EXPORT std::int16_t QFSQLExecReq(const char* query, std::uint8_t* answer, std::int32_t* handle) {
  if (handle) *handle = 0;
  Session* s = pSession();
  if (!s || !query || !answer) return 0;
  Requete r;
  bool ok;
  try {
    ok = Execute(*s, query, r);
  } catch (const std::bad_alloc&) {
    s->etat = "HY001";
    s->message = "Plus de place m\xE9moire";
    ok = false;
  }
  Reponse(answer, r, ok);
  if (!ok) return 0;
  s->etat.clear();
  s->message.clear();
  std::int32_t h = s->prochaine++;
  s->requetes[h] = std::move(r);
  if (handle) *handle = h;
  return 1;
}

// Moves to the next row: 0 when there is one, 1 after the last.
KV_EXPORT std::int16_t QFSQLFetchNext(std::int32_t handle) {
  Requete* r = DeLaSession(pSession(), handle);
  if (!r || r->suivante >= r->lignes.size()) {
    if (r) r->suivante = r->lignes.size() + 1;
    return 1;
  }
  ++r->suivante;
  return 0;
}

// The current row, its columns joined by the separator. 0, or 1 when there
// is no current row (an empty text).
KV_EXPORT std::int16_t QFSQLValLine(std::int32_t handle, std::int16_t separator, char* out) {
  if (!out) return 1;
  out[0] = 0;
  Requete* r = DeLaSession(pSession(), handle);
  if (!r || r->suivante == 0 || r->suivante > r->lignes.size()) return 1;
  std::string l;
  const auto& ligne = r->lignes[r->suivante - 1];
  for (std::size_t c = 0; c < ligne.size(); ++c) (c ? l += static_cast<char>(separator) : l) += ligne[c];
  Copie(out, TAILLE_LIGNE, l);
  return 0;
}

// The last error of a request, or of the session for handle 0: the state in
// 6 bytes, the message in 512. 1 when there is one.
KV_EXPORT std::int16_t QFSQLErreur(std::int32_t handle, char* state, char* message) {
  Session* s = pSession();
  Requete* r = DeLaSession(s, handle);
  std::string e = r ? r->etat : s && !handle ? s->etat : "";
  std::string m = r ? r->message : s && !handle ? s->message : "";
  if (state) Copie(state, 6, e);
  if (message) Copie(message, TAILLE_MESSAGE, m);
  return e.empty() ? 0 : 1;
}

KV_EXPORT std::int16_t QFSQLFinRequete(std::int32_t handle) {
  Session* s = pSession();
  return s && s->requetes.erase(handle) ? 1 : 0;
}
