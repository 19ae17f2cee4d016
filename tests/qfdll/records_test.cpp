// Data files, records, the B-tree index and the page cache, through the
// engine's exports (linked in), with the index files checked page by page.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "gtest/gtest.h"
#include "qfdll/exports.h"
#include "qfdll/keyimage.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_cache.h"
#include "qfdll/qff_es.h"
#include "qfdll/qff_exports.h"
#include "qfdll/qff_fichier.h"
#include "qfdll/qff_index.h"
#include "support.h"
#include "win/dos.h"
#include "win/profile.h"

using namespace kv::qf;

// The syncs and cuts of every file of this program, counted on their way to
// the system.
namespace {
int gSyncs = 0, gCoupes = 0;
template <class F>
F Suivant(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  ++gSyncs;
  static auto next = Suivant<int (*)(int)>("fsync");
  return next(fd);
}
extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  ++gSyncs;
  static auto next = Suivant<int (*)(int)>("fdatasync");
  return next(fd);
}
extern "C" __attribute__((visibility("default"))) int ftruncate(int fd, off_t size) noexcept {
  ++gCoupes;
  static auto next = Suivant<int (*)(int, off_t)>("ftruncate");
  return next(fd, size);
}

namespace {

using u16 = std::uint16_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;

constexpr u16 R = 40;
// 40-byte records: status, the id (i32) at 1, a 10-character name at 5.
const char* kDesc = "105! c0040ABCD";    // generation 5, mode 'c' unused without password
const char* kDescClair = "105!  0040ABCD";

u16 Instance(u16 lockMode = 0) {
  u16 n = 0, st = 1;
  WDLLGUSI(&n, &st);
  EXPECT_EQ(WDLLINIT(n), 1);
  WSIPINIT(n, lockMode, &st);
  EXPECT_EQ(st, 0);
  return n;
}

std::string Dossier(const char* name) {
  std::string dir = std::string("C:\\") + name;
  win::dos::MakeDir(dir.c_str());
  return dir + "\\";
}

std::string Linux(const std::string& dos) {
  std::string l;
  win::dos::LinuxPath(dos.c_str(), &l);
  return l;
}

// Key record of keys (i32 id as 'G', 10-character name).
Bytes Cles(i32 id, const std::string& name) {
  Bytes k(18, 0);
  k[0] = '\\';
  nCLE_Convertit(&k[1], reinterpret_cast<const std::uint8_t*>(&id), 'G');
  k[5] = '\\';
  std::string n = name;
  n.resize(10, ' ');
  std::memcpy(&k[6], n.data(), 10);
  k[16] = '\\';
  return k;
}

void Remplit(std::uint8_t* rec, i32 id, const std::string& name) {
  std::memset(rec, '.', R);
  rec[0] = ' ';
  std::memcpy(rec + 1, &id, 4);
  std::string n = name;
  n.resize(10, ' ');
  std::memcpy(rec + 5, n.data(), 10);
  rec[R - 2] = '\r';
  rec[R - 1] = '\n';
}

struct Fichier {
  u16 inst;
  i16 file = -1;
  std::uint8_t rec[R] = {};
  u16 Insere(i32 id, const std::string& name, i32* n, u16 option = 0) {
    Remplit(rec, id, name);
    Bytes k = Cles(id, name);
    u16 st = 0;
    WSIPINS(inst, k.data(), file, &st, n, option);
    return st;
  }
  u16 Supprime(i32 id, const std::string& name, i32 n, u16 reuse = 1) {
    Bytes k = Cles(id, name);
    u16 st = 0;
    WSIPSUP(inst, reuse, k.data(), file, &st, n);
    return st;
  }
};

u16 Cree(Fichier& f, const std::string& dir, const char* name, const char* keys = "24,10",
         u16 kind = 1, const char* desc = kDescClair, u16 size = R) {
  u16 st = 0;
  WSIPCREE(f.inst, 1, f.rec, name, dir.c_str(), "FIC", desc, keys, size, kind, 5, 0, 0, &f.file, &st);
  return st;
}

u16 Ouvre(Fichier& f, const std::string& dir, const char* name, const char* keys = "24,10",
          u16 kind = 1, const char* desc = kDescClair, u16 gen = 5) {
  u16 st = 0;
  WSIPOPEN(f.inst, 1, f.rec, name, dir.c_str(), "FIC", desc, keys, R, kind, gen, 0, 0, 0, &f.file, &st);
  return st;
}

// --- a walk of an index file that checks every page ---

struct Entree {
  Bytes cle;      // stored key
  std::uint32_t rec;
};

struct Marche {
  NDX_Entete h{};
  std::string bytes;
  std::set<std::uint32_t> vues;
  std::vector<std::vector<Entree>> feuilles;  // per key, in index order
  std::vector<int> pleines;                   // per key: leaves that are full
  std::vector<int> nbFeuilles;

  const NDX_Page* Page(std::uint32_t off) {
    EXPECT_EQ(off % NDX_TAILLE_PAGE, 0u);
    EXPECT_LT(off + NDX_TAILLE_PAGE, bytes.size() + 1);
    EXPECT_TRUE(vues.insert(off).second) << "page " << off << " reached twice";
    return reinterpret_cast<const NDX_Page*>(bytes.data() + off);
  }

  // Returns the greatest stored key of the subtree.
  Bytes Sous(int k, std::uint32_t off, int level, int L, bool root) {
    const NDX_Page* p = Page(off);
    EXPECT_EQ(p->dwPropre, off);
    EXPECT_EQ(p->dwNiveau, std::uint32_t(level));
    int E = L + 5;
    EXPECT_LE(p->wNb * E, int(NDX_ZONE_ENTREES));
    if (!root) {
      EXPECT_GT(p->wNb, 0);
    }
    Bytes last;
    for (int i = 0; i < p->wNb; ++i) {
      const std::uint8_t* e = p->ab + i * E;
      Bytes cle(e, e + L + 1);
      std::uint32_t ptr;
      std::memcpy(&ptr, e + L + 1, 4);
      if (i) {
        EXPECT_LE(last, cle) << "entries out of order in page " << off;
      }
      if (level == 0) {
        feuilles[k].push_back({cle, ptr});
      } else {
        Bytes max = Sous(k, ptr, level - 1, L, false);
        EXPECT_EQ(max, cle) << "inner entry is not its child's greatest key";
      }
      last = cle;
    }
    if (level == 0) {
      ++nbFeuilles[k];
      if ((p->wNb + 1) * E > int(NDX_ZONE_ENTREES)) ++pleines[k];
    }
    return last;
  }

  void Lance(const std::string& linuxPath) {
    bytes = kvtest::ReadFile(linuxPath);
    ASSERT_GE(bytes.size(), NDX_TAILLE_PAGE);
    std::memcpy(&h, bytes.data(), NDX_TAILLE_ENTETE);
    feuilles.assign(h.wNbCles, {});
    pleines.assign(h.wNbCles, 0);
    nbFeuilles.assign(h.wNbCles, 0);
    vues.insert(0);
    for (int k = 0; k < h.wNbCles; ++k)
      Sous(k, h.adwRacine[k], h.awProfondeur[k] - 1, std::abs(h.anLgCle[k]), true);
    std::uint32_t libres = 0;
    for (std::uint32_t off = h.dwPremiereLibre; off; ++libres) {
      const NDX_Page* p = Page(off);
      EXPECT_EQ(p->dwNiveau, 0xFFFFFFFFu);
      off = p->dwPropre;
    }
    EXPECT_EQ(libres, +h.dwNbLibres);
    for (std::uint32_t off = h.dwPremiereListe; off;) off = Page(off)->dwNiveau;
    EXPECT_EQ(vues.size() * NDX_TAILLE_PAGE, +h.dwFin) << "pages lost or unaccounted";
  }
};

TEST(QfRecords, CreateInsertReadModifyDeleteAndReopenRoundTripByteForByte) {
  std::string dir = Dossier("RT");
  Fichier f{Instance()};
  ASSERT_EQ(Cree(f, dir, "CLIENT"), 0);
  i32 n1 = 0, n2 = 0, n3 = 0;
  ASSERT_EQ(f.Insere(7, "DUPONT", &n1), 0);
  ASSERT_EQ(f.Insere(9, "MARTIN", &n2), 0);
  ASSERT_EQ(f.Insere(8, "BERNARD", &n3), 0);
  EXPECT_EQ(n1, 1);
  EXPECT_EQ(n3, 3);
  std::uint8_t attendu[R];
  Remplit(attendu, 9, "MARTIN");
  u16 st = 0;
  i16 del = 9, live = 9;
  WSIPGET(f.inst, &del, &live, f.file, &st, 2, -1);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(live, 1);
  EXPECT_EQ(del, 0);
  EXPECT_EQ(0, std::memcmp(f.rec, attendu, R));

  // Modify record 2: both keys change.
  Bytes ancien = Cles(9, "MARTIN"), neuf = Cles(19, "AAA");
  Remplit(f.rec, 19, "AAA");
  WSIPMODIF(f.inst, ancien.data(), neuf.data(), f.file, &st, 2);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(f.Supprime(7, "DUPONT", 1), 0);
  i32 v = -1;
  WSIPFONC(f.inst, 18, f.file, &st, &v);
  EXPECT_EQ(v, 1);
  WSIPFONC(f.inst, 19, f.file, &st, &v);
  EXPECT_EQ(v, 3);
  WSIPCLOSE(f.inst, f.file, &st);
  ASSERT_EQ(st, 0);

  std::string raw = kvtest::ReadFile(Linux(dir + "CLIENT.FIC"));
  ASSERT_EQ(raw.size(), 4u * R);
  EXPECT_EQ(raw.substr(0, 15), std::string("*") + kDescClair);
  EXPECT_EQ(raw.substr(19, 3), " --");
  EXPECT_EQ(raw.substr(R - 2, 2), "\r\n");
  EXPECT_EQ(raw[R], '*');  // record 1 deleted: only its status byte changed
  EXPECT_EQ(raw.substr(R + 1, 10), std::string("\x07\0\0\0DUPONT", 10));
  Remplit(attendu, 19, "AAA");
  EXPECT_EQ(raw.substr(2 * R, R), std::string(reinterpret_cast<char*>(attendu), R));

  ASSERT_EQ(Ouvre(f, dir, "CLIENT"), 0);
  WSIPGET(f.inst, &del, &live, f.file, &st, 2, -1);
  EXPECT_EQ(0, std::memcmp(f.rec, attendu, R));
  WSIPGET(f.inst, &del, &live, f.file, &st, 1, -1);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(del, 1);
  WSIPCLOSE(f.inst, f.file, &st);
  Marche m;
  m.Lance(Linux(dir + "CLIENT.NDX"));
  ASSERT_EQ(m.feuilles[0].size(), 2u);
  EXPECT_EQ(m.feuilles[0][0].rec, 3u);  // id 8 before id 19
  EXPECT_EQ(m.feuilles[0][1].rec, 2u);
  EXPECT_EQ(m.feuilles[1][0].rec, 2u);  // "AAA" before "BERNARD"
}

TEST(QfRecords, BadCallsGiveTheirStatus) {
  std::string dir = Dossier("BAD");
  Fichier f{Instance()};
  u16 st = 0;
  i16 file = 0;
  WSIPCREE(f.inst, 1, f.rec, "PETIT", dir.c_str(), "FIC", kDescClair, "24,10", 19, 1, 5, 0, 0, &file, &st);
  EXPECT_EQ(st, 45);
  EXPECT_EQ(file, -1);
  EXPECT_FALSE(win::dos::GetAttributes((dir + "PETIT.FIC").c_str(), nullptr) == 0);
  WSIPPASSE(f.inst, "", "", 0, "", 0, "O", 0);
  ASSERT_EQ(Cree(f, dir, "BAD"), 0);
  WSIPOPTION(f.inst, 7, 1, &st);
  f.rec[0] = 0;
  i32 n = 0;
  ASSERT_EQ(f.Insere(1, "UN", &n), 0);
  WSIPFONC(f.inst, 2, f.file, &st, nullptr);
  i16 d, l;
  struct Cas {
    const char* what;
    u16 expected;
    u16 (*call)(Fichier&);
  } cas[] = {
      {"slot out of range", 114, [](Fichier& x) { u16 s; i16 a, b; WSIPGET(x.inst, &a, &b, 25, &s, 1, -1); return s; }},
      {"free slot", 114, [](Fichier& x) { u16 s; i16 a, b; WSIPGET(x.inst, &a, &b, 7, &s, 1, -1); return s; }},
      {"read of record 0", 7, [](Fichier& x) { u16 s; i16 a, b; WSIPGET(x.inst, &a, &b, x.file, &s, 0, -1); return s; }},
      {"write of record 0", 8, [](Fichier& x) { u16 s; WSIPPUT(x.inst, x.file, &s, 0); return s; }},
      {"read past the end", 2, [](Fichier& x) { u16 s; i16 a, b; WSIPGET(x.inst, &a, &b, x.file, &s, 5, -1); return s; }},
      {"duplicate unique key", 99, [](Fichier& x) { i32 m; return x.Insere(1, "DEUX", &m); }},
      {"unknown instance", 200, [](Fichier& x) { u16 s; i16 a, b; WSIPGET(999, &a, &b, x.file, &s, 1, -1); return s; }},
      {"record not in the index", 102, [](Fichier& x) { return x.Supprime(3, "TROIS", 1); }},
      {"missing file", 3, [](Fichier& x) { Fichier y{x.inst}; return Ouvre(y, "C:\\BAD\\", "NOPE"); }},
  };
  (void)d;
  (void)l;
  for (auto& c : cas) EXPECT_EQ(c.call(f), c.expected) << c.what;
}

TEST(QfRecords, DuplicateFlagOnlyMattersWithOptionSeven) {
  std::string dir = Dossier("DUP");
  Fichier f{Instance()};
  u16 st = 0;
  WSIPPASSE(f.inst, "", "", 0, "", 0, "OO", 0);
  ASSERT_EQ(Cree(f, dir, "DUP"), 0);
  i32 a = 0, b = 0;
  ASSERT_EQ(f.Insere(1, "X", &a), 0);
  EXPECT_EQ(f.Insere(1, "Y", &b), 0);  // not enforced
  WSIPOPTION(f.inst, 7, 1, &st);
  EXPECT_EQ(f.Insere(1, "Z", &b), 99);
  // A modification keeping its own value is no duplicate.
  Bytes k = Cles(2, "W"), n = Cles(2, "W2");
  i32 c = 0;
  ASSERT_EQ(f.Insere(2, "W", &c), 0);
  WSIPMODIF(f.inst, k.data(), n.data(), f.file, &st, c);
  EXPECT_EQ(st, 0);
  WSIPCLOSE(f.inst, f.file, &st);
}

TEST(QfRecords, GenerationsAndTheShortestHeader) {
  std::string dir = Dossier("GEN");
  Fichier f{Instance()};
  u16 st = 0;
  // Generation 100 is stored as "200" and opens its own file.
  WSIPCREE(f.inst, 1, f.rec, "G100", dir.c_str(), "FIC", "200!  0040ABCD", "24,10", R, 1, 100, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  WSIPCLOSE(f.inst, f.file, &st);
  EXPECT_EQ(Ouvre(f, dir, "G100", "24,10", 1, "200!  0040ABCD", 100), 0);
  WSIPCLOSE(f.inst, f.file, &st);
  ASSERT_EQ(Cree(f, dir, "G5"), 0);
  WSIPCLOSE(f.inst, f.file, &st);
  EXPECT_EQ(Ouvre(f, dir, "G5", "24,10", 1, kDescClair, 105), 0);  // 105 is 5 again
  WSIPCLOSE(f.inst, f.file, &st);
  EXPECT_EQ(Ouvre(f, dir, "G5", "24,10", 1, kDescClair, 4), 16);  // the file is newer
  EXPECT_EQ(Ouvre(f, dir, "G5", "24,10", 1, kDescClair, 6), 17);  // the file is older
  EXPECT_EQ(f.file, -1);

  // A 20-byte header keeps its counter (2: the create's open took and gave
  // back the write lock).
  WSIPCREE(f.inst, 1, f.rec, "VINGT", dir.c_str(), "FIC", kDescClair, "", 20, 0, 5, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  WSIPCLOSE(f.inst, f.file, &st);
  std::string raw = kvtest::ReadFile(Linux(dir + "VINGT.FIC"));
  ASSERT_EQ(raw.size(), 20u);
  EXPECT_EQ(raw.substr(15, 4), std::string("\2\0\0\0", 4));
  EXPECT_EQ(raw[19], '\n');
}

TEST(QfRecords, PutPastTheEndFillsTheGapWithDeletedCopies) {
  std::string dir = Dossier("PUT");
  Fichier f{Instance()};
  u16 st = 0;
  WSIPCREE(f.inst, 1, f.rec, "PUT", dir.c_str(), "FIC", kDescClair, "", R, 0, 5, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  for (int i = 1; i <= 5; ++i) {
    Remplit(f.rec, i, "R");
    WSIPPUT(f.inst, f.file, &st, i);
    ASSERT_EQ(st, 0);
  }
  Remplit(f.rec, 10, "DIX");
  WSIPPUT(f.inst, f.file, &st, 10);
  ASSERT_EQ(st, 0);
  i16 d, l;
  for (int i = 6; i <= 10; ++i) {
    WSIPGET(f.inst, &d, &l, f.file, &st, i, -1);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(l, i == 10 ? 1 : 0) << i;
    EXPECT_EQ(0, std::memcmp(f.rec + 5, "DIX", 3));
  }
  f.rec[0] = 'S';
  WSIPPUT(f.inst, f.file, &st, 3);
  WSIPGET(f.inst, &d, &l, f.file, &st, 3, -1);
  EXPECT_EQ(d, 1);
  i32 n = 0;
  ASSERT_EQ(f.Insere(11, "ONZE", &n), 0);  // a file without index appends
  EXPECT_EQ(n, 11);
  WSIPCLOSE(f.inst, f.file, &st);
}

// Thousands of random inserts and deletes against a model.
TEST(QfRecords, RandomInsertsAndDeletesAgreeWithAModel) {
  std::string dir = Dossier("RND");
  Fichier f{Instance(2)};  // exclusive use: no flush at every append
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "RND"), 0);
  std::mt19937 rng(1234);
  std::map<i32, std::pair<i32, std::string>> vivants;  // record -> (id, name)
  for (int step = 0; step < 6000; ++step) {
    if (vivants.empty() || rng() % 3 != 0) {
      i32 id = i32(rng() % 100000) - 50000;
      std::string name = "N" + std::to_string(rng() % 300);  // many duplicates
      i32 n = 0;
      ASSERT_EQ(f.Insere(id, name, &n), 0);
      ASSERT_EQ(vivants.count(n), 0u);
      vivants[n] = {id, name};
    } else {
      auto it = vivants.begin();
      std::advance(it, rng() % vivants.size());
      ASSERT_EQ(f.Supprime(it->second.first, it->second.second, it->first, rng() % 2), 0);
      vivants.erase(it);
    }
  }
  WSIPCLOSE(f.inst, f.file, &st);
  Marche m;
  m.Lance(Linux(dir + "RND.NDX"));
  for (int k = 0; k < 2; ++k) {
    // Keys as strings: the same order, and comparisons GCC 12 can see through.
    std::multiset<std::pair<std::string, std::uint32_t>> modele, index;
    for (auto& [rec, v] : vivants) {
      Bytes c = Cles(v.first, v.second);
      Bytes sk(c.begin() + (k ? 6 : 1), c.begin() + (k ? 16 : 5));
      sk.push_back(std::uint8_t(rec & 0xFF));
      modele.insert({std::string(sk.begin(), sk.end()), std::uint32_t(rec)});
    }
    for (auto& e : m.feuilles[k]) index.insert({std::string(e.cle.begin(), e.cle.end()), e.rec});
    EXPECT_EQ(index, modele) << "key " << k + 1;
  }
  EXPECT_GT(+m.h.awProfondeur[1], 1);
  EXPECT_GE(+m.h.dwNbLibres, 5u);  // the reserve of free pages
}

TEST(QfRecords, AscendingIdentifiersFillEveryLeafButTheLast) {
  std::string dir = Dossier("IDS");
  Fichier f{Instance(2)};  // exclusive use: no flush at every append
  u16 st = 0;
  WSIPPASSE(f.inst, "", "", 0, "", 0, "I", 0);
  ASSERT_EQ(Cree(f, dir, "IDS", "14"), 0);
  for (int i = 1; i <= 1000; ++i) {
    Bytes k = {'\\', 0, 0, 0, 0, '\\', 0};
    i32 n = 0;
    WSIPINS(f.inst, k.data(), f.file, &st, &n, 0);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(n, i);
    i32 id;
    std::memcpy(&id, f.rec + 1, 4);
    ASSERT_EQ(id, i);  // the identifier is written into the record
  }
  WSIPCLOSE(f.inst, f.file, &st);
  std::string raw = kvtest::ReadFile(Linux(dir + "IDS.FIC"));
  std::uint32_t counter;
  std::memcpy(&counter, raw.data() + 15, 4);
  EXPECT_EQ(counter, 1000u);
  Marche m;
  m.Lance(Linux(dir + "IDS.NDX"));
  ASSERT_EQ(m.feuilles[0].size(), 1000u);
  EXPECT_EQ(m.pleines[0], m.nbFeuilles[0] - 1);
  EXPECT_EQ(m.nbFeuilles[0], (1000 + 111) / 112);
}

TEST(QfRecords, IdentifiersAboveTheThresholdSkipValuesInUse) {
  std::string dir = Dossier("IDH");
  Fichier f{Instance()};
  u16 st = 0;
  WSIPPASSE(f.inst, "", "", 0, "", 0, "I", 0);
  ASSERT_EQ(Cree(f, dir, "IDH", "14"), 0);
  WSIPCLOSE(f.inst, f.file, &st);
  // Counter at the threshold, and the next value already in key 1.
  std::string path = Linux(dir + "IDH.FIC");
  std::string raw = kvtest::ReadFile(path);
  std::uint32_t c = 1536000000u;
  std::memcpy(&raw[15], &c, 4);
  kvtest::WriteFile(path, raw);
  ASSERT_EQ(Ouvre(f, dir, "IDH", "14"), 0);
  Bytes k = {'\\', 0, 0, 0, 0, '\\', 0};
  i32 v = 1536000001, n = 0;
  nCLE_Convertit(&k[1], reinterpret_cast<std::uint8_t*>(&v), 'G');
  Remplit(f.rec, v, "");
  WSIPPUT(f.inst, f.file, &st, 1);
  WSIPFONC(f.inst, 2, f.file, &st, nullptr);
  WSIPGET(f.inst, nullptr, nullptr, f.file, &st, 1, -1);
  WSIPINS(f.inst, k.data(), f.file, &st, &n, 2);  // keys only, for the current record
  ASSERT_EQ(st, 0);
  WSIPINS(f.inst, k.data(), f.file, &st, &n, 0);
  ASSERT_EQ(st, 0);
  i32 id;
  std::memcpy(&id, f.rec + 1, 4);
  EXPECT_EQ(id, 1536000002);
  WSIPCLOSE(f.inst, f.file, &st);
}

// Keys of 99 bytes: 9 entries a page, so that levels come quickly.
TEST(QfRecords, SplitsAtEachLevelGrowTheRootAndTheDepthIsLimited) {
  std::string dir = Dossier("DEEP");
  Fichier f{Instance(2)};  // exclusive use: no flush at every append
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "DEEP", "1-99"), 0);
  auto cle = [](int v) {
    Bytes k(102, 0);
    k[0] = '\\';
    for (int i = 0; i < 99; ++i) k[1 + i] = std::uint8_t('A' + (v >> (i % 24)) % 26);
    k[1] = std::uint8_t(v >> 8);
    k[2] = std::uint8_t(v);
    k[100] = '\\';
    return k;
  };
  std::vector<int> profondeurs;
  std::mt19937 rng(7);
  std::vector<int> ordre(900);
  for (int i = 0; i < 900; ++i) ordre[std::size_t(i)] = i;
  std::shuffle(ordre.begin(), ordre.end(), rng);
  for (int v : ordre) {
    Bytes k = cle(v);
    i32 n = 0;
    Remplit(f.rec, v, "");
    WSIPINS(f.inst, k.data(), f.file, &st, &n, 0);
    ASSERT_EQ(st, 0);
  }
  WSIPCLOSE(f.inst, f.file, &st);
  Marche m;
  m.Lance(Linux(dir + "DEEP.NDX"));
  EXPECT_GE(+m.h.awProfondeur[0], 4);
  ASSERT_EQ(m.feuilles[0].size(), 900u);
  for (std::size_t i = 1; i < 900; ++i) {
    const Bytes& a = m.feuilles[0][i - 1].cle;
    const Bytes& b = m.feuilles[0][i].cle;
    EXPECT_TRUE(std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end())) << "leaf " << i;
  }

  // A tree of 7 full levels on one path: the next split at level 6 fails.
  // Each page's last entry leads to the page below, whose keys lie between
  // that entry's key and the one before it.
  std::string path = Linux(dir + "DEEP.NDX");
  std::string raw = kvtest::ReadFile(path);
  NDX_Entete h;
  std::memcpy(&h, raw.data(), NDX_TAILLE_ENTETE);
  std::uint32_t base = h.dwFin;
  raw.resize(base + 7 * NDX_TAILLE_PAGE, '\0');
  for (int lev = 0; lev < 7; ++lev) {
    NDX_Page p{};
    p.dwPropre = base + std::uint32_t(lev) * NDX_TAILLE_PAGE;
    p.dwNiveau = std::uint32_t(lev);
    p.wNb = 9;
    for (int i = 0; i < 9; ++i) {
      std::uint8_t* e = p.ab + i * 104;
      std::memset(e, i == 8 ? 'I' : 'A', 100);
      if (i < 8) {
        std::memset(e, 'I', std::size_t(6 - lev));
        e[6 - lev] = std::uint8_t('A' + i);
      }
      std::uint32_t ptr = lev ? p.dwPropre - NDX_TAILLE_PAGE : std::uint32_t(i + 1);
      std::memcpy(e + 100, &ptr, 4);
    }
    std::memcpy(&raw[p.dwPropre], &p, sizeof p);
  }
  h.adwRacine[0] = base + 6 * NDX_TAILLE_PAGE;
  h.awProfondeur[0] = 7;
  h.dwFin = base + 7 * NDX_TAILLE_PAGE;
  std::memcpy(&raw[0], &h, NDX_TAILLE_ENTETE);
  kvtest::WriteFile(path, raw);
  ASSERT_EQ(Ouvre(f, dir, "DEEP", "1-99"), 0);
  Bytes k(102, 'Z');
  k[0] = '\\';
  i32 n = 0;
  WSIPINS(f.inst, k.data(), f.file, &st, &n, 0);
  EXPECT_EQ(st, 109);
  WSIPCLOSE(f.inst, f.file, &st);
}

TEST(QfRecords, FreedNumbersAreReusedInTheirOrder) {
  std::string dir = Dossier("FREE");
  Fichier f{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "FREE"), 0);
  for (int i = 1; i <= 60; ++i) {
    i32 n = 0;
    ASSERT_EQ(f.Insere(i, "X", &n), 0);
  }
  // 45 reusable numbers: the 41st pushes the first 40 to a list page.
  for (int i = 1; i <= 45; ++i) ASSERT_EQ(f.Supprime(i, "X", i, 1), 0);
  // Kept numbers are not reused until code 9 makes them reusable.
  ASSERT_EQ(f.Supprime(50, "X", 50, 0), 0);
  ASSERT_EQ(f.Supprime(51, "X", 51, 0), 0);
  i16 d, l;
  WSIPGET(f.inst, &d, &l, f.file, &st, 50, -1);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(d, 0);  // kept: not reported as deleted
  std::vector<i32> donnes;
  for (int i = 0; i < 46; ++i) {
    i32 n = 0;
    ASSERT_EQ(f.Insere(100 + i, "Y", &n), 0);
    donnes.push_back(n);
  }
  std::vector<i32> attendu = {45, 44, 43, 42, 41};  // inline list, last in first out
  for (int i = 1; i <= 40; ++i) attendu.push_back(i);  // then the list page in order
  attendu.push_back(61);
  EXPECT_EQ(donnes, attendu);
  WSIPFONC(f.inst, 9, f.file, &st, nullptr);
  i32 n = 0;
  ASSERT_EQ(f.Insere(200, "Z", &n), 0);
  EXPECT_EQ(n, 50);
  ASSERT_EQ(f.Insere(201, "Z", &n), 0);
  EXPECT_EQ(n, 51);
  i32 v = -1;
  WSIPFONC(f.inst, 18, f.file, &st, &v);
  EXPECT_EQ(v, 0);
  WSIPCLOSE(f.inst, f.file, &st);
  Marche m;
  m.Lance(Linux(dir + "FREE.NDX"));
  EXPECT_EQ(+m.h.dwPremiereListe, 0u);
  EXPECT_EQ(m.feuilles[0].size(), 60u - 47u + 48u);
}

TEST(QfRecords, ScrambledFilesOpenOnlyWithTheirPassword) {
  std::string dir = Dossier("PASS");
  Fichier f{Instance()};
  u16 st = 0;
  WSIPPASSE(f.inst, "SESAME", "", 0, "", 0, "", 0);
  ASSERT_EQ(Cree(f, dir, "PASS", "24,10; \xE7", 1, kDesc), 0);
  i32 n = 0;
  ASSERT_EQ(f.Insere(77, "SECRETNAME", &n), 0);
  WSIPCLOSE(f.inst, f.file, &st);
  std::string fic = kvtest::ReadFile(Linux(dir + "PASS.FIC"));
  std::string ndx = kvtest::ReadFile(Linux(dir + "PASS.NDX"));
  EXPECT_EQ(fic.find("SECRETNAME"), std::string::npos);
  EXPECT_EQ(ndx.find("SECRETNAME"), std::string::npos);
  EXPECT_NE(fic.substr(5, 2), " c");  // the header keeps the password word

  WSIPPASSE(f.inst, "OTHER", "", 0, "", 0, "", 0);
  EXPECT_EQ(Ouvre(f, dir, "PASS", "24,10; \xE7", 1, kDesc), 22);
  WSIPPASSE(f.inst, "", "", 0, "", 0, "", 0);
  EXPECT_EQ(Ouvre(f, dir, "PASS", "24,10; \xE7", 1, kDesc), 22);
  WSIPPASSE(f.inst, "SESAME", "", 0, "", 0, "", 0);
  ASSERT_EQ(Ouvre(f, dir, "PASS", "24,10; \xE7", 1, kDesc), 0);
  i16 d, l;
  WSIPGET(f.inst, &d, &l, f.file, &st, n, -1);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(0, std::memcmp(f.rec + 5, "SECRETNAME", 10));
  ASSERT_EQ(f.Supprime(77, "SECRETNAME", n), 0);  // its index is readable too
  WSIPCLOSE(f.inst, f.file, &st);

  u16 w1 = 0, w2 = 0;
  WSIPBUFSZE("SESAME", &w1);
  WSIPBUFSZE("SESAME", &w2);
  EXPECT_EQ(w1, w2);
  WSIPBUFSZE("", &w2);
  EXPECT_EQ(w2, 0);
  std::uint8_t buf[9] = {'*', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  EXPECT_EQ(WSIPANNSZE(buf, 9, 0x1234, 0, 5, 1), 5);
  EXPECT_NE(0, std::memcmp(buf + 1, "abcdefgh", 8));
  WSIPANNSZE(buf, 9, 0x1234, 0, 5, 0);
  EXPECT_EQ(0, std::memcmp(buf, "*abcdefgh", 9));
}

TEST(QfRecords, CacheSizeComesFromTheSettingAndOnlyLowersIt) {
  struct Cas {
    const char* value;
    u16 pages;
  } cas[] = {{"50", 50}, {"500", 200}, {"x", 200}, {"0", 0}, {nullptr, 200}};
  for (auto& c : cas) {
    win::WriteProfileString("DURAREDAZ", "QFCACHE", c.value);
    u16 inst = Instance(2);
    u16 st = 0;
    WSIPINIT(inst, 0x20, &st);
    WSIPINIT(inst, 0, &st);
    EXPECT_EQ(Cache().wPages, c.pages) << (c.value ? c.value : "(none)");
    // The cache works at that size.
    std::string dir = Dossier((std::string("C") + (c.value ? c.value : "N")).c_str());
    Fichier f{inst};
    ASSERT_EQ(Cree(f, dir, "C"), 0);
    for (int i = 0; i < 400; ++i) {
      i32 n;
      ASSERT_EQ(f.Insere(i * 7919 % 1000, "K" + std::to_string(i), &n), 0);
    }
    WSIPCLOSE(inst, f.file, &st);
    Marche m;
    m.Lance(Linux(dir + "C.NDX"));
    EXPECT_EQ(m.feuilles[1].size(), 400u);
    WDLLQUIT(inst);
  }
  win::WriteProfileString("DURAREDAZ", "QFCACHE", nullptr);
}

TEST(QfRecords, DeferredPagesReachTheFileAtFlush) {
  std::string dir = Dossier("DEF");
  Fichier f{Instance(2)};
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "DEF"), 0);
  WSIPFONC(f.inst, 29, f.file, &st, nullptr);
  i32 n;
  ASSERT_EQ(f.Insere(5, "CINQ", &n), 0);
  std::string avant = kvtest::ReadFile(Linux(dir + "DEF.NDX"));
  EXPECT_EQ(avant.find("CINQ"), std::string::npos);
  WSIPFONC(f.inst, 30, f.file, &st, nullptr);
  std::string apres = kvtest::ReadFile(Linux(dir + "DEF.NDX"));
  EXPECT_NE(apres.find("CINQ"), std::string::npos);
  WSIPCLOSE(f.inst, f.file, &st);
}

// Two instances (two caches) update one index in turn; each must see the
// other's pages.
TEST(QfRecords, TwoInstancesKeepOneIndexCoherent) {
  std::string dir = Dossier("COH");
  Fichier a{Instance()}, b{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(a, dir, "COH"), 0);
  WSIPUNLOCK(a.inst, a.file);
  ASSERT_EQ(Ouvre(b, dir, "COH"), 0);
  std::set<std::pair<i32, std::string>> tous;
  for (int round = 0; round < 20; ++round) {
    Fichier& x = round % 2 ? b : a;
    for (int i = 0; i < 150; ++i) {
      i32 id = round * 1000 + (i * 37) % 150, n;
      std::string name = "R" + std::to_string((i * 13) % 97);
      ASSERT_EQ(x.Insere(id, name, &n), 0) << round;
      tous.insert({id, name});
    }
    WSIPUNLOCK(x.inst, x.file);
  }
  i32 v = 0;
  WSIPFONC(b.inst, 19, b.file, &st, &v);
  EXPECT_EQ(v, 3000);
  WSIPCLOSE(a.inst, a.file, &st);
  WSIPCLOSE(b.inst, b.file, &st);
  Marche m;
  m.Lance(Linux(dir + "COH.NDX"));
  EXPECT_EQ(m.feuilles[0].size(), tous.size());
  EXPECT_EQ(m.feuilles[1].size(), tous.size());
}

TEST(QfRecords, TwoProcessesKeepOneIndexCoherent) {
  std::string dir = Dossier("PROC");
  Fichier a{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(a, dir, "PROC"), 0);
  for (int i = 0; i < 300; ++i) {
    i32 n;
    ASSERT_EQ(a.Insere(i, "P" + std::to_string(i), &n), 0);
  }
  WSIPUNLOCK(a.inst, a.file);
  pid_t pid = fork();
  if (pid == 0) {
    Fichier c{Instance()};
    int ok = Ouvre(c, dir, "PROC") == 0;
    for (int i = 0; i < 300 && ok; ++i) {
      i32 n;
      ok = c.Insere(1000 + i, "C" + std::to_string(i), &n) == 0;
    }
    WSIPUNLOCK(c.inst, c.file);
    WSIPCLOSE(c.inst, c.file, &st);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 300; ++i) {
    i32 n;
    ASSERT_EQ(a.Insere(2000 + i, "Q" + std::to_string(i), &n), 0);
    ASSERT_EQ(n, 601 + i);
  }
  WSIPCLOSE(a.inst, a.file, &st);
  Marche m;
  m.Lance(Linux(dir + "PROC.NDX"));
  EXPECT_EQ(m.feuilles[0].size(), 900u);
  EXPECT_EQ(m.feuilles[1].size(), 900u);
}

// In another process, reading the files as they are on disk (the engine
// keeps other programs out in exclusive use): whether each tree of the index,
// walked and checked page by page from its header, holds the record's key
// for record n and the data file holds its bytes, or, with `present` false,
// no tree holds the key for n and the record is deleted. Exit status 0 when so.
int VuAilleurs(const std::string& dir, const char* name, i32 id, const std::string& nom, i32 n, bool present) {
  pid_t pid = fork();
  if (pid == 0) {
    const ::testing::TestResult* res = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int avant = res->total_part_count();
    Marche m;
    m.Lance(Linux(dir + name + ".NDX"));
    int faux = res->total_part_count() > avant || m.h.dwProchainEnreg <= std::uint32_t(n) ? 1 : 0;
    Bytes k = Cles(id, nom);
    for (int key = 0; key < 2 && !faux; ++key) {
      const std::uint8_t* image = key == 0 ? &k[1] : &k[6];
      std::size_t L = key == 0 ? 4 : 10;
      bool vu = false;
      for (const Entree& e : m.feuilles[std::size_t(key)])
        vu = vu || (e.rec == std::uint32_t(n) && std::memcmp(e.cle.data(), image, L) == 0);
      if (vu != present) faux |= 2 << key;
    }
    std::uint8_t attendu[R];
    Remplit(attendu, id, nom);
    std::string fic = kvtest::ReadFile(Linux(dir + name + ".FIC"));
    if (fic.size() < std::size_t(n + 1) * R) faux |= 8;
    else if (present ? std::memcmp(fic.data() + std::size_t(n) * R, attendu, R) != 0 : fic[std::size_t(n) * R] != '*')
      faux |= 16;
    _exit(faux);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Exclusive use without deferred page writes (the benchmark's mode): every
// insert, key change and delete is in the files, header included, when the
// call returns, through many splits of both trees.
TEST(QfRecords, AnotherProcessSeesEachCallsWritesInExclusiveUse) {
  std::string dir = Dossier("VISIBLE");
  Fichier a{Instance(2)};
  u16 st = 0;
  WSIPOPTION(a.inst, 7, 1, &st);
  ASSERT_EQ(Cree(a, dir, "VISIBLE"), 0);
  for (int i = 1; i <= 600; ++i) {
    i32 n = 0;
    std::string nom = "N" + std::to_string((i * 7919) % 1000);
    ASSERT_EQ(a.Insere(i, nom, &n), 0);
    if (i % 97 == 0) {
      ASSERT_EQ(VuAilleurs(dir, "VISIBLE", i, nom, n, true), 0) << "insert " << i;
    }
  }
  for (i32 n : {5, 300, 599}) {
    std::string avant = "N" + std::to_string((n * 7919) % 1000), apres = "M" + std::to_string(n);
    Bytes ancien = Cles(n, avant), neuf = Cles(n, apres);
    Remplit(a.rec, n, apres);
    WSIPMODIF(a.inst, ancien.data(), neuf.data(), a.file, &st, n);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(VuAilleurs(dir, "VISIBLE", n, apres, n, true), 0) << "modify " << n;
    EXPECT_EQ(VuAilleurs(dir, "VISIBLE", n, avant, n, false) & 4, 0) << "old name still in key 2 " << n;
    ASSERT_EQ(a.Supprime(n, apres, n), 0);
    EXPECT_EQ(VuAilleurs(dir, "VISIBLE", n, apres, n, false), 0) << "delete " << n;
  }
  WSIPCLOSE(a.inst, a.file, &st);
}

// Whether every record of `raw` from `from` on is a deleted one.
bool SupprimesDepuis(const std::string& raw, std::size_t from) {
  for (std::size_t n = from; (n + 1) * R <= raw.size(); ++n)
    if (raw[n * R] != '*') return false;
  return raw.size() % R == 0;
}

// Appends in exclusive use bring a reserve of deleted records past the
// records the file counts (one system call for many appends): the engine's
// view stops at the counted end, a forked child's end leaves the parent's
// reserve alone, and the close cuts it off.
TEST(QfRecords, AnExclusiveFilesReserveIsNotCountedAndGoesAtTheClose) {
  std::string dir = Dossier("RESERVE");
  Fichier a{Instance(2)};
  u16 st = 0;
  ASSERT_EQ(Cree(a, dir, "RES"), 0);
  for (int i = 1; i <= 10; ++i) {
    i32 n = 0;
    ASSERT_EQ(a.Insere(i, "R" + std::to_string(i), &n), 0);
  }
  std::string fic = Linux(dir + "RES.FIC");
  std::string raw = kvtest::ReadFile(fic);
  ASSERT_GT(raw.size(), 11u * R);
  EXPECT_TRUE(SupprimesDepuis(raw, 11));
  i32 v = 0;
  WSIPFONC(a.inst, 19, a.file, &st, &v);
  EXPECT_EQ(v, 10);
  i16 del = 0, live = 0;
  u16 dehors = 0;
  WSIPGET(a.inst, &del, &live, a.file, &dehors, i32(raw.size() / R) + 1, -1);
  ASSERT_NE(dehors, 0);
  WSIPGET(a.inst, &del, &live, a.file, &st, 11, -1);
  EXPECT_EQ(st, dehors) << "a record of the reserve reads as one past the file's end";
  pid_t pid = fork();
  if (pid == 0) std::exit(0);  // the end handlers run in the child
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(kvtest::ReadFile(fic).size(), raw.size());
  i32 n = 0;
  ASSERT_EQ(a.Insere(11, "R11", &n), 0);
  EXPECT_EQ(n, 11);
  WSIPCLOSE(a.inst, a.file, &st);
  raw = kvtest::ReadFile(fic);
  ASSERT_EQ(raw.size(), 12u * R);
  std::uint8_t attendu[R];
  Remplit(attendu, 11, "R11");
  EXPECT_EQ(raw.substr(11 * R), std::string(reinterpret_cast<char*>(attendu), R));
}

// Shared use promises what others see, not what the disk keeps: inserts
// each in a lock period of its own (as the statements make them) neither
// sync the files nor cut a reserve off; write mode 2 syncs every write. The
// session binds the 32-bit file service, whose flush is a sync.
TEST(QfRecords, SharedUseSyncsNothingAndWriteModeTwoSyncsEveryWrite) {
  kvtest::FreshSession("[Windows]\r\nVersion=3.95\r\n");
  std::string dir = Dossier("SYNC");
  Fichier a{Instance(0)};
  u16 st = 0;
  ASSERT_TRUE(kv::bDOS_Service32());
  ASSERT_EQ(Cree(a, dir, "SYN"), 0);
  WSIPUNLOCK(a.inst, a.file);
  auto inserts = [&](i32 from) {
    for (i32 i = from; i < from + 100; ++i) {
      i32 n = 0;
      WSIPLOCK2(a.inst, a.file, 0, &st);
      EXPECT_EQ(a.Insere(i, "S" + std::to_string(i), &n), 0);
      WSIPUNLOCK(a.inst, a.file);
    }
  };
  int syncs = gSyncs, coupes = gCoupes;
  inserts(1);
  EXPECT_EQ(gSyncs - syncs, 0);
  EXPECT_EQ(gCoupes - coupes, 0);
  i32 out = 0;
  WSIPFONC(a.inst, 31, a.file, &st, &out);
  syncs = gSyncs;
  inserts(1000);
  EXPECT_GE(gSyncs - syncs, 100);
  WSIPCLOSE(a.inst, a.file, &st);
}

// A process that ends without closing its files cuts its reserves off; one
// that is killed leaves them as deleted records, which the file opened
// again takes as such: its records are the index's, and appends go on
// from the index's next number.
TEST(QfRecords, AReserveIsCutAtTheProcesssEndAndAKilledOneLeavesDeletedRecords) {
  std::string dir = Dossier("RESEND");
  auto enfant = [&](const char* name, bool tue) {
    pid_t pid = fork();
    if (pid == 0) {
      Fichier c{Instance(2)};
      int ok = Cree(c, dir, name) == 0;
      for (int i = 1; i <= 10 && ok; ++i) {
        i32 n = 0;
        ok = c.Insere(i, "E" + std::to_string(i), &n) == 0;
      }
      if (tue) _exit(ok ? 0 : 1);
      std::exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  };
  ASSERT_EQ(enfant("FINI", false), 0);
  EXPECT_EQ(kvtest::ReadFile(Linux(dir + "FINI.FIC")).size(), 11u * R);
  ASSERT_EQ(enfant("TUE", true), 0);
  std::string fic = Linux(dir + "TUE.FIC");
  std::string raw = kvtest::ReadFile(fic);
  ASSERT_GT(raw.size(), 11u * R);
  EXPECT_TRUE(SupprimesDepuis(raw, 11));

  Fichier a{Instance(2)};
  u16 st = 0;
  ASSERT_EQ(Ouvre(a, dir, "TUE"), 0);
  i32 v = 0;
  WSIPFONC(a.inst, 19, a.file, &st, &v);
  EXPECT_EQ(v, 10);
  i32 n = 0;
  ASSERT_EQ(a.Insere(11, "E11", &n), 0);
  EXPECT_EQ(n, 11);
  WSIPCLOSE(a.inst, a.file, &st);
  raw = kvtest::ReadFile(fic);
  std::uint8_t attendu[R];
  Remplit(attendu, 11, "E11");
  EXPECT_EQ(raw.substr(11 * R, R), std::string(reinterpret_cast<char*>(attendu), R));
  EXPECT_TRUE(SupprimesDepuis(raw, 12));
  Marche m;
  m.Lance(Linux(dir + "TUE.NDX"));
  EXPECT_EQ(m.feuilles[0].size(), 11u);
}

TEST(QfRecords, RootExchangeSwapsTwoTrees) {
  std::string dir = Dossier("EXCH");
  Fichier f{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "EXCH"), 0);
  i32 n;
  ASSERT_EQ(f.Insere(3, "TROIS", &n), 0);
  WSIPECHANGEBLOCRACINE(f.inst, f.file, "2,1/1,2", &st);
  ASSERT_EQ(st, 0);
  WSIPECHANGEBLOCRACINE(f.inst, f.file, "-1,3,6", &st);
  ASSERT_EQ(st, 0);
  WSIPCLOSE(f.inst, f.file, &st);
  Marche m;
  m.Lance(Linux(dir + "EXCH.NDX"));
  ASSERT_EQ(+m.h.wNbCles, 3);
  EXPECT_EQ(+m.h.anLgCle[0], 10);
  EXPECT_EQ(+m.h.anLgCle[1], 4);
  EXPECT_EQ(+m.h.anLgCle[2], 6);
  EXPECT_EQ(m.feuilles[0][0].cle[0], 'T');
  EXPECT_TRUE(m.feuilles[2].empty());
}

TEST(QfRecords, IndexKeyCountIsCheckedByTheSetting) {
  std::string dir = Dossier("TST");
  Fichier f{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "TST", "34,4,4"), 0);
  WSIPCLOSE(f.inst, f.file, &st);
  EXPECT_EQ(Ouvre(f, dir, "TST", "44,4,4,4"), 41);
  win::WriteProfileString("TSTINDEX", "MODE", "ON");
  EXPECT_EQ(Ouvre(f, dir, "TST", "44,4,4,4"), 0);
  WSIPCLOSE(f.inst, f.file, &st);
  win::WriteProfileString("TSTINDEX", "MODE", nullptr);
  Fichier g{f.inst};
  EXPECT_EQ(Cree(g, dir, "ZERO", "0"), 38);
}

TEST(QfRecords, AccentsConvertBetweenTheCharacterSets) {
  unsigned char t[] = {'a', 0xE9, 0xE0, 'z', 0xFC};
  WSIPWIN2DOS(t, 5);
  EXPECT_EQ(t[1], 130);
  EXPECT_EQ(t[2], 133);
  EXPECT_EQ(t[4], 129);
  WSIPDOS2WIN(t, 5);
  EXPECT_EQ(t[1], 0xE9);
  EXPECT_EQ(t[3], 'z');
}

}  // namespace

namespace {

// In shared use a search reads the header first: pages that another
// instance changed since they were cached are not used.
TEST(QfRecords, SharedSearchesSeeAnotherInstancesChanges) {
  std::string dir = Dossier("SRCH");
  Fichier a{Instance()}, b{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(a, dir, "SRCH"), 0);
  for (int i = 0; i < 50; ++i) {
    i32 n;
    ASSERT_EQ(a.Insere(i, "B" + std::to_string(i), &n), 0);
  }
  WSIPUNLOCK(a.inst, a.file);
  ASSERT_EQ(Ouvre(b, dir, "SRCH"), 0);
  Bytes k = Cles(0, "A-NEW");
  std::uint32_t rec = 0;
  WSIPFONC(b.inst, 2, b.file, &st, nullptr);  // B's state is the engine's
  EXPECT_EQ(wNDX_Cherche(std::uint16_t(b.file + 1), 1, &k[6], 10, &rec, true), 3);
  i32 n = 0;
  ASSERT_EQ(a.Insere(999, "A-NEW", &n), 0);
  WSIPUNLOCK(a.inst, a.file);
  WSIPFONC(b.inst, 2, b.file, &st, nullptr);
  EXPECT_EQ(wNDX_Cherche(std::uint16_t(b.file + 1), 1, &k[6], 10, &rec, true), 0);
  EXPECT_EQ(rec, std::uint32_t(n));
  WSIPCLOSE(a.inst, a.file, &st);
  WSIPCLOSE(b.inst, b.file, &st);
}

// A modified page that cannot be written when it must make room is kept:
// the call fails, and the page reaches the file once writing works again.
TEST(QfRecords, AVictimThatCannotBeWrittenIsKept) {
  win::WriteProfileString("DURAREDAZ", "QFCACHE", "8");
  std::string dir = Dossier("VICT");
  Fichier f{Instance(2)};
  win::WriteProfileString("DURAREDAZ", "QFCACHE", nullptr);
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "VICT"), 0);
  WSIPFONC(f.inst, 29, f.file, &st, nullptr);
  std::vector<std::pair<i32, std::string>> faits;
  std::mt19937 rng(5);
  for (int i = 0; i < 400; ++i) {
    i32 id = i32(rng() % 1000000), n;
    std::string name = "V" + std::to_string(rng() % 100000);
    ASSERT_EQ(f.Insere(id, name, &n), 0);
    faits.push_back({id, name});
  }
  int fd = win::dos::LinuxFd(static_cast<win::HFILE>(kv::hDOS_GetH32(pCAC_Descripteur(std::uint16_t(f.file + 1))->hFichier)));
  ASSERT_GE(fd, 0);
  int garde = dup(fd);
  int lecture = open(Linux(dir + "VICT.NDX").c_str(), O_RDONLY);
  dup2(lecture, fd);
  // The pages are written through a writable mapping of the index: dropped,
  // it is made again over the read-only descriptor, and writes fail.
  es::vLibereCarte(&pCAC_Descripteur(std::uint16_t(f.file + 1))->stCarte);
  u16 echec = 0;
  for (int i = 0; i < 50 && !echec; ++i) {
    i32 n;
    echec = f.Insere(i32(2000000 + i), "W" + std::to_string(rng()), &n);
    if (!echec) faits.push_back({2000000 + i, ""});
  }
  EXPECT_EQ(echec, 8);
  dup2(garde, fd);
  close(garde);
  close(lecture);
  WSIPFONC(f.inst, 30, f.file, &st, nullptr);
  EXPECT_EQ(st, 0);
  WSIPCLOSE(f.inst, f.file, &st);
  Marche m;
  m.Lance(Linux(dir + "VICT.NDX"));
  std::set<std::uint32_t> recs;
  for (auto& e : m.feuilles[0]) recs.insert(e.rec);
  for (std::size_t i = 0; i < faits.size(); ++i) EXPECT_TRUE(recs.count(std::uint32_t(i + 1))) << i + 1;
}

}  // namespace

namespace {

TEST(QfRecords, ARemovalMovesTheBrowsePositionOnward) {
  std::string dir = Dossier("BRW");
  Fichier f{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "BRW"), 0);
  i32 n1, n2, n3;
  ASSERT_EQ(f.Insere(1, "AAA", &n1), 0);
  ASSERT_EQ(f.Insere(2, "BBB", &n2), 0);
  ASSERT_EQ(f.Insere(3, "CCC", &n3), 0);
  std::uint16_t num = std::uint16_t(f.file + 1);
  auto positionne = [&](const char* name, i32 rec) {
    Bytes k = Cles(0, name);
    std::uint32_t r = 0;
    ASSERT_EQ(wNDX_Cherche(num, 1, &k[6], 10, &r, false), 0);
    QFF_Parcours& p = pQFF_Contexte(f.file)->stParcours;
    p.lEnreg = rec;
    p.wCle = 2;
    p.cEtat = ' ';
  };
  std::uint8_t cle[12];
  positionne("BBB", n2);
  ASSERT_EQ(f.Supprime(2, "BBB", n2), 0);
  EXPECT_EQ(pQFF_Contexte(f.file)->stParcours.cEtat, 'S');
  ASSERT_EQ(wNDX_CleCourante(num, 1, cle), 0);
  EXPECT_EQ(0, std::memcmp(cle, "CCC", 3));
  positionne("CCC", n3);
  ASSERT_EQ(f.Supprime(3, "CCC", n3), 0);
  EXPECT_EQ(pQFF_Contexte(f.file)->stParcours.cEtat, 'P');
  ASSERT_EQ(wNDX_CleCourante(num, 1, cle), 0);
  EXPECT_EQ(0, std::memcmp(cle, "AAA", 3));
  WSIPCLOSE(f.inst, f.file, &st);
}

TEST(QfRecords, ARemovalOfThePagesLastEntryMovesTheBrowsePositionBack) {
  std::string dir = Dossier("BRWP");
  Fichier f{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "BRWP"), 0);
  std::map<int, i32> recs;
  auto nom = [](int i) {
    std::string s = std::to_string(1000 + i);
    s[0] = 'N';
    return s;
  };
  for (int i = 0; i < 200; ++i) ASSERT_EQ(f.Insere(i, nom(i), &recs[i]), 0);
  std::uint16_t num = std::uint16_t(f.file + 1);
  NDX_Descripteur* d = pCAC_Descripteur(num);
  auto positionne = [&](int i) {
    Bytes k = Cles(0, nom(i));
    std::uint32_t r = 0;
    ASSERT_EQ(wNDX_Cherche(num, 1, &k[6], 10, &r, false), 0);
    QFF_Parcours& p = pQFF_Contexte(f.file)->stParcours;
    p.lEnreg = recs[i];
    p.wCle = 2;
    p.cEtat = ' ';
    pQFF_Contexte(f.file)->awRecherche[1] = 1;  // a search was started on the key
  };
  // An entry whose follower opens another leaf: the last of its page.
  int fin = -1;
  for (int i = 0; i < 199 && fin < 0; ++i) {
    positionne(i);
    std::uint32_t page = d->aChemins[1][0].dwPage, r = 0;
    ASSERT_EQ(wNDX_Suivant(num, 1, false, &r, false), 0);
    if (d->aChemins[1][0].dwPage != page) fin = i;
  }
  ASSERT_GT(fin, 0);
  positionne(fin);
  ASSERT_EQ(f.Supprime(fin, nom(fin), recs[fin]), 0);
  EXPECT_EQ(pQFF_Contexte(f.file)->stParcours.cEtat, 'P');
  std::uint8_t cle[12];
  ASSERT_EQ(wNDX_CleCourante(num, 1, cle), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cle), 4), nom(fin - 1));
  // A step on from there meets the entry that followed the removed one.
  i32 n = 0;
  WSIPSUITE(f.inst, 14, 2, f.file, &st, &n, -1, 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, recs[fin + 1]);
  WSIPCLOSE(f.inst, f.file, &st);
}

// Rebuilding: kind 3 creates only a new index for the records in place.
TEST(QfRecords, KindThreeRebuildsTheIndexOfTheRecordsInPlace) {
  std::string dir = Dossier("REB");
  Fichier f{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(f, dir, "REB"), 0);
  for (int i = 1; i <= 30; ++i) {
    i32 n;
    ASSERT_EQ(f.Insere(i, "R" + std::to_string(i), &n), 0);
  }
  WSIPCLOSE(f.inst, f.file, &st);
  std::string avant = kvtest::ReadFile(Linux(dir + "REB.FIC"));
  ASSERT_EQ(Cree(f, dir, "REB", "24,10", 3), 0);
  for (int i = 1; i <= 30; ++i) {
    i16 d, l;
    WSIPGET(f.inst, &d, &l, f.file, &st, i, -1);
    ASSERT_EQ(st, 0);
    i32 id;
    std::memcpy(&id, f.rec + 1, 4);
    Bytes k = Cles(id, std::string(reinterpret_cast<char*>(f.rec + 5), 10));
    i32 n;
    WSIPINS(f.inst, k.data(), f.file, &st, &n, 2);
    ASSERT_EQ(st, 0);
  }
  WSIPCLOSE(f.inst, f.file, &st);
  EXPECT_EQ(kvtest::ReadFile(Linux(dir + "REB.FIC")).substr(R), avant.substr(R));
  Marche m;
  m.Lance(Linux(dir + "REB.NDX"));
  EXPECT_EQ(m.feuilles[0].size(), 30u);
  EXPECT_EQ(+m.h.dwProchainEnreg, 31u);
  ASSERT_EQ(Ouvre(f, dir, "REB"), 0);
  WSIPCLOSE(f.inst, f.file, &st);
}

}  // namespace

namespace {

TEST(QfRecords, TheTwentyFirstOpenReusesTheLeastRecentlyUsedSlot) {
  std::string dir = Dossier("LRU");
  Fichier f{Instance()};
  u16 st = 0;
  std::vector<i16> slots;
  for (int i = 0; i < 20; ++i) {
    std::string name = "F" + std::to_string(i);
    WSIPCREE(f.inst, 1, f.rec, name.c_str(), dir.c_str(), "FIC", kDescClair, "", R, 0, 5, 0, 0, &f.file, &st);
    ASSERT_EQ(st, 0);
    slots.push_back(f.file);
  }
  // Every file but the one in slot 4 is used again.
  for (i16 s : slots)
    if (s != 4) WSIPFONC(f.inst, 2, s, &st, nullptr);
  WSIPCREE(f.inst, 1, f.rec, "F20", dir.c_str(), "FIC", kDescClair, "", R, 0, 5, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(f.file, 4);
  char name[9] = {};
  std::memcpy(name, pQFF_Contexte(4)->szNomLogique, 8);
  EXPECT_STREQ(name, "F20");
  WSIPINIT(f.inst, 0, &st);  // closes them all
  EXPECT_EQ(pQFF_Ouvert(0), nullptr);
}

}  // namespace

namespace {

TEST(QfRecords, AReadWithALockKeepsOthersFromWritingThatRecord) {
  std::string dir = Dossier("RLK");
  Fichier a{Instance()}, b{Instance()};
  u16 st = 0;
  ASSERT_EQ(Cree(a, dir, "RLK"), 0);
  for (int i = 1; i <= 6; ++i) {
    i32 n;
    ASSERT_EQ(a.Insere(i, "L" + std::to_string(i), &n), 0);
  }
  WSIPUNLOCK(a.inst, a.file);
  ASSERT_EQ(Ouvre(b, dir, "RLK"), 0);
  i16 d, l;
  WSIPGET(a.inst, &d, &l, a.file, &st, 5, 1);
  ASSERT_EQ(st, 0);
  WSIPGET(b.inst, &d, &l, b.file, &st, 5, -1);
  WSIPPUT(b.inst, b.file, &st, 5);
  EXPECT_EQ(st, 100);
  WSIPGET(b.inst, &d, &l, b.file, &st, 6, -1);
  WSIPPUT(b.inst, b.file, &st, 6);
  EXPECT_EQ(st, 0);
  WSIPCLOSE(a.inst, a.file, &st);
  WSIPPUT(b.inst, b.file, &st, 5);
  EXPECT_EQ(st, 0);
  WSIPCLOSE(b.inst, b.file, &st);
}

}  // namespace

namespace {

// Without an index the new number comes from the file's size under the
// write lock, not from a count kept since the open.
TEST(QfRecords, TwoProgramsAppendingToAFileWithoutIndexGetTheirOwnNumbers) {
  std::string dir = Dossier("APP");
  Fichier a{Instance()}, b{Instance()};
  u16 st = 0;
  WSIPCREE(a.inst, 1, a.rec, "APP", dir.c_str(), "FIC", kDescClair, "", R, 0, 5, 0, 0, &a.file, &st);
  ASSERT_EQ(st, 0);
  WSIPOPEN(b.inst, 1, b.rec, "APP", dir.c_str(), "FIC", kDescClair, "", R, 0, 5, 0, 0, 0, &b.file, &st);
  ASSERT_EQ(st, 0);
  std::vector<i32> numeros;
  for (int i = 0; i < 6; ++i) {
    Fichier& x = i % 2 ? b : a;
    i32 n = 0;
    ASSERT_EQ(x.Insere(i, "X", &n, 0), 0);
    WSIPUNLOCK(x.inst, x.file);
    numeros.push_back(n);
  }
  EXPECT_EQ(numeros, (std::vector<i32>{1, 2, 3, 4, 5, 6}));
  WSIPCLOSE(a.inst, a.file, &st);
  WSIPCLOSE(b.inst, b.file, &st);
  EXPECT_EQ(kvtest::ReadFile(Linux(dir + "APP.FIC")).size(), 7u * R);
}

}  // namespace

namespace {

// Reads, writes and the gap filling of a scrambled file agree on where a
// record is and how it is scrambled.
TEST(QfRecords, GapFillingOfAScrambledFileReadsBack) {
  std::string dir = Dossier("GAPS");
  Fichier f{Instance()};
  u16 st = 0;
  WSIPPASSE(f.inst, "PIN", "", 0, "", 0, "", 0);
  WSIPCREE(f.inst, 1, f.rec, "GAPS", dir.c_str(), "FIC", kDesc, "", R, 0, 5, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  Remplit(f.rec, 1, "PREMIER");
  WSIPPUT(f.inst, f.file, &st, 1);
  Remplit(f.rec, 6, "SIXIEME");
  WSIPPUT(f.inst, f.file, &st, 6);
  ASSERT_EQ(st, 0);
  WSIPCLOSE(f.inst, f.file, &st);
  std::string raw = kvtest::ReadFile(Linux(dir + "GAPS.FIC"));
  ASSERT_EQ(raw.size(), 7u * R);
  EXPECT_EQ(raw.find("SIXIEME"), std::string::npos);
  WSIPOPEN(f.inst, 1, f.rec, "GAPS", dir.c_str(), "FIC", kDesc, "", R, 0, 5, 0, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  i16 d, l;
  for (int i = 1; i <= 6; ++i) {
    WSIPGET(f.inst, &d, &l, f.file, &st, i, -1);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(l, i == 1 || i == 6 ? 1 : 0) << i;
    EXPECT_EQ(0, std::memcmp(f.rec + 5, i == 1 ? "PREMIER" : "SIXIEME", 7)) << i;
    EXPECT_EQ(0, std::memcmp(f.rec + R - 2, "\r\n", 2)) << i;
  }
  WSIPCLOSE(f.inst, f.file, &st);
}

}  // namespace
