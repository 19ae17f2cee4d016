// Helpers of the tests of locks, memos, the journal, transactions and
// browsing: files of 40-byte records with an i32 id key and a 10-character
// name key, through the engine's exports (linked in).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "qfdll/exports.h"
#include "qfdll/keyimage.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_exports.h"
#include "support.h"
#include "win/dos.h"

namespace qfsuite {

using u16 = std::uint16_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;

// Record layout used throughout: byte 0 is the status, 1 to 4 the id, 5 to 14 the name, 15 to 37
// filler, 38 and 39 CR LF.
constexpr u16 R = 40;
inline const char* kDesc = "105!  0040ABCD";

inline u16 Instance(u16 lockMode = 0) {
  u16 n = 0, st = 1;
  WDLLGUSI(&n, &st);
  EXPECT_EQ(WDLLINIT(n), 1);
  WSIPINIT(n, lockMode, &st);
  EXPECT_EQ(st, 0);
  return n;
}

// The folder is made without its final backslash but returned with it: "A" makes C:\A and gives
// "C:\A\". The result of MakeDir is not checked.
inline std::string Dossier(const char* name) {
  std::string dir = std::string("C:\\") + name;
  win::dos::MakeDir(dir.c_str());
  return dir + "\\";
}

inline std::string Linux(const std::string& dos) {
  std::string l;
  win::dos::LinuxPath(dos.c_str(), &l);
  return l;
}

// Pads with spaces or cuts to exactly 10 characters, so the fixed 10-byte copies below stay within
// the string.
inline std::string Nom(const std::string& n) {
  std::string s = n;
  s.resize(10, ' ');
  return s;
}

inline Bytes Image(i32 id) {
  Bytes b(4);
  kv::qf::nCLE_Convertit(b.data(), reinterpret_cast<const std::uint8_t*>(&id), 'G');
  return b;
}

// Key record of the two keys.
inline Bytes Cles(i32 id, const std::string& name) {
  // Each key value sits between backslashes: the id's image at 1 to 4, the name at 6 to 15, and a
  // zero byte last at 17.
  Bytes k(18, 0);
  k[0] = '\\';
  Bytes im = Image(id);
  std::memcpy(&k[1], im.data(), 4);
  k[5] = '\\';
  std::memcpy(&k[6], Nom(name).data(), 10);
  k[16] = '\\';
  return k;
}

// A file of an instance of its own, which ends with it.
struct Fichier {
  // Has no default, so it must be given when the object is made; 0 makes the destructor skip
  // WDLLQUIT. A copy would end the same instance twice.
  u16 inst;
  i16 file = -1;
  // Given to the engine at create or open; later reads and writes name no buffer and go through
  // this one, so the object must not move while the file is open.
  std::uint8_t rec[R] = {};

  ~Fichier() {
    if (inst) WDLLQUIT(inst);
  }

  void Remplit(i32 id, const std::string& name) {
    std::memset(rec, '.', R);
    rec[0] = ' ';
    std::memcpy(rec + 1, &id, 4);
    std::memcpy(rec + 5, Nom(name).data(), 10);
    rec[R - 2] = '\r';
    rec[R - 1] = '\n';
  }
  i32 Id() const {
    i32 v;
    std::memcpy(&v, rec + 1, 4);
    return v;
  }
  std::string Name() const { return std::string(reinterpret_cast<const char*>(rec + 5), 10); }
  u16 Cree(const std::string& dir, const char* name, u16 kind = 1, const char* keys = "24,10") {
    u16 st = 0;
    WSIPCREE(inst, 1, rec, name, dir.c_str(), "FIC", kDesc, keys, R, kind, 5, 0, 0, &file, &st);
    return st;
  }
  u16 Ouvre(const std::string& dir, const char* name, u16 kind = 1, u16 options = 0) {
    u16 st = 0;
    WSIPOPEN(inst, 1, rec, name, dir.c_str(), "FIC", kDesc, "24,10", R, kind, 5, 0, options, 0, &file, &st);
    return st;
  }
  u16 Ferme() {
    u16 st = 0;
    WSIPCLOSE(inst, file, &st);
    return st;
  }
  // Overwrites rec even when the insert fails; the engine returns the new record's number in n.
  u16 Insere(i32 id, const std::string& name, i32* n) {
    Remplit(id, name);
    Bytes k = Cles(id, name);
    u16 st = 0;
    WSIPINS(inst, k.data(), file, &st, n, 0);
    return st;
  }
  // The deleted and live flags are dropped here, so a caller that must tell them apart calls
  // WSIPGET itself, as Contenu does.
  u16 Lit(i32 n, i16 lockMode = -1) {
    u16 st = 0;
    i16 del = 0, live = 0;
    WSIPGET(inst, &del, &live, file, &st, n, lockMode);
    return st;
  }
  // Writes rec as it stands and passes no key record; a change of name goes through Modifie, which
  // gives the old and new keys.
  u16 Ecrit(i32 n) {
    u16 st = 0;
    WSIPPUT(inst, file, &st, n);
    return st;
  }
  // Both key records carry the same id, so only the name can change.
  u16 Modifie(i32 n, i32 id, const std::string& oldName, const std::string& name) {
    Bytes o = Cles(id, oldName), k = Cles(id, name);
    Remplit(id, name);
    u16 st = 0;
    WSIPMODIF(inst, o.data(), k.data(), file, &st, n);
    return st;
  }
  u16 Supprime(i32 n, i32 id, const std::string& name) {
    Bytes k = Cles(id, name);
    u16 st = 0;
    WSIPSUP(inst, 1, k.data(), file, &st, n);
    return st;
  }
  void Libere() { WSIPUNLOCK(inst, file); }
};

// The live records of a file (id -> name), read record by record, and a
// check that each key of the index lists exactly them, in key order.
inline std::map<i32, std::string> Contenu(Fichier& f) {
  std::map<i32, std::string> m;
  i32 count = 0;
  u16 st = 0;
  WSIPFONC(f.inst, 19, f.file, &st, &count);
  // Reads 64 numbers past the count, so a count of 10 tries 1 to 74; numbers that fail or are not
  // live are skipped. Each read replaces f.rec.
  for (i32 n = 1; n <= count + 64; ++n) {
    u16 st2 = 0;
    i16 del = 0, live = 0;
    WSIPGET(f.inst, &del, &live, f.file, &st2, n, -1);
    if (st2 || !live) continue;
    EXPECT_TRUE(m.emplace(f.Id(), f.Name()).second) << "id " << f.Id() << " twice";
  }
  for (u16 key = 1; key <= 2; ++key) {
    std::vector<std::pair<i32, std::string>> vus;
    i32 n = 0;
    u16 s = 0;
    // 16 starts the browse and 14 moves on; status 2 is the expected end.
    for (WSIPSUITE(f.inst, 16, key, f.file, &s, &n, -1, 1); s == 0; WSIPSUITE(f.inst, 14, key, f.file, &s, &n, -1, 1))
      vus.emplace_back(f.Id(), f.Name());
    EXPECT_EQ(s, 2) << "key " << key;
    EXPECT_EQ(vus.size(), m.size()) << "key " << key;
    for (std::size_t i = 0; i < vus.size(); ++i) {
      EXPECT_EQ(m.count(vus[i].first), 1u);
      // Ids are unique, so their order is strict; names may repeat, so equal neighbours pass for
      // key 2.
      if (i && key == 1) {
        EXPECT_LT(vus[i - 1].first, vus[i].first);
      }
      if (i && key == 2) {
        EXPECT_LE(vus[i - 1].second, vus[i].second);
      }
    }
  }
  return m;
}

}  // namespace qfsuite
