// What the engine's benchmarks share: the record of 100 bytes (status byte,
// i32 id, 30-character name, padding, CR LF), its key record, a clock, the
// way out on a failure, the system calls made so far, and the checked
// SQLite calls they compare with.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qfdll/keyimage.h"

namespace qfbench {

constexpr int R = 100;
constexpr int LG_NOM = 30;

using Horloge = std::chrono::steady_clock;
inline double Depuis(Horloge::time_point t) { return std::chrono::duration<double>(Horloge::now() - t).count(); }

[[noreturn]] inline void Echec(const char* what, int code) {
  std::fprintf(stderr, "%s failed: %d\n", what, code);
  std::exit(2);
}

// Read and write system calls of this process so far.
inline double Appels() {
  FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return 0;
  char line[128];
  double v = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "syscr:", 6) == 0 || std::strncmp(line, "syscw:", 6) == 0) v += std::atof(line + 6);
  std::fclose(f);
  return v;
}

// A SQLite call that must succeed.
inline void Verifie(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(2);
  }
}

inline sqlite3_stmt* PrepareSql(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  Verifie(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, sql);
  return s;
}

inline void Enreg(std::uint8_t* rec, std::int32_t id, const std::string& nom) {
  std::memset(rec, 'x', R);
  rec[0] = ' ';
  std::memcpy(rec + 1, &id, 4);
  std::memcpy(rec + 5, nom.data(), LG_NOM);
  rec[R - 2] = '\r';
  rec[R - 1] = '\n';
}

// The key record: '\', the id's key image, '\', the name, '\', 0.
inline void Cles(std::uint8_t* k, std::int32_t id, const std::string& nom) {
  k[0] = '\\';
  kv::qf::nCLE_Convertit(k + 1, reinterpret_cast<const std::uint8_t*>(&id), 'G');
  k[5] = '\\';
  std::memcpy(k + 6, nom.data(), LG_NOM);
  k[6 + LG_NOM] = '\\';
  k[7 + LG_NOM] = 0;
}

}  // namespace qfbench
