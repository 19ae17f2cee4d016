// Memo files, the journal, locks between handles and processes, key search,
// browsing, filters and saved positions.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "lib/mmo.h"
#include "qfdll/qff_journal.h"
#include "qfdll/qff_memo.h"
#include "suite.h"
#include "win/profile.h"

using namespace qfsuite;
using kv::qf::JNL_Entete;
using kv::qf::JNL_Entree;
using kv::qf::MMO_Bloc;

namespace {

void Passe(u16 inst, u16 journal, u16 memo, const char* jdir = "") {
  WSIPPASSE(inst, "", "", journal, jdir, memo, "", 0);
}

MMO_Bloc BlocA(const std::string& bytes, std::uint32_t off) {
  MMO_Bloc b{};
  std::memcpy(&b, bytes.data() + off, sizeof b);
  return b;
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The trace number of the engine's error log, "<none>" when empty.
std::string Trace() {
  char b[16];
  win::GetPrivateProfileString("DURAREDAZ", "ERROR", "<none>", b, sizeof b, "KV.INI");
  return b;
}

std::string Texte(std::size_t n, char base = 'a') {
  std::string t(n, ' ');
  for (std::size_t i = 0; i < n; ++i) t[i] = char(base + i % 26);
  return t;
}

// --- memo files ---

TEST(QfMemo, NewLayoutChainsAreWrittenReusedAndFreed) {
  std::string dir = Dossier("MEMO");
  Fichier f{Instance()};
  Passe(f.inst, 0, 1);
  ASSERT_EQ(f.Cree(dir, "MEMO"), 0);
  std::string path = Linux(dir + "MEMO.MMO");
  std::string h = kvtest::ReadFile(path);
  ASSERT_EQ(h.size(), 128u);
  EXPECT_EQ(h.substr(0, 4), std::string("MM2\0", 4));
  i32 n = 0;
  ASSERT_EQ(f.Insere(1, "A", &n), 0);
  f.Libere();

  std::string t = Texte(300);
  i32 ref = 0;
  u16 st = 9;
  WSIPMMOMOD(f.inst, f.file, n, 1, t.data(), 300, &ref, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(ref, 128);  // the first block of the first run
  std::string b = kvtest::ReadFile(path);
  ASSERT_EQ(b.size(), 128u + 4096u);
  struct {
    std::uint32_t off, next;
    std::uint16_t used;
    std::uint32_t total;
  } attendu[] = {{128, 256, 116, 300}, {256, 384, 116, 0}, {384, 0, 68, 0}};
  for (auto& a : attendu) {
    MMO_Bloc bl = BlocA(b, a.off);
    EXPECT_EQ(bl.dwSuivant, a.next);
    EXPECT_EQ(bl.wCapacite, 116);
    EXPECT_EQ(bl.wUtilises, a.used);
    EXPECT_EQ(bl.dwTotal, a.total);
  }
  EXPECT_EQ(U32(b, 4), 512u);  // the rest of the run is the free list of class 0
  EXPECT_EQ(b.substr(128 + 12, 116), t.substr(0, 116));
  u16 size = 0;
  WSIPMMOSIZ(f.inst, f.file, &size, ref, &st);
  EXPECT_EQ(size, 300);
  std::string lu(300, '\0');
  WSIPMMOLIT(f.inst, f.file, ref, lu.data(), &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(lu, t);

  // 50 bytes keep the first block; the other two go back to class 0.
  std::string court = Texte(50, 'A');
  WSIPMMOMOD(f.inst, f.file, n, 1, court.data(), 50, &ref, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(ref, 128);
  b = kvtest::ReadFile(path);
  EXPECT_EQ(BlocA(b, 128).dwSuivant, 0u);
  EXPECT_EQ(BlocA(b, 128).dwTotal, 50u);
  // The unneeded rest of the chain goes whole, in its order, to the head of
  // the list; only its last block is relinked, to the former head.
  EXPECT_EQ(U32(b, 4), 256u);
  EXPECT_EQ(BlocA(b, 256).dwSuivant, 384u);
  EXPECT_EQ(BlocA(b, 256).wUtilises, 116u);
  EXPECT_EQ(BlocA(b, 384).dwSuivant, 512u);

  // Length 0 returns the chain and the reference becomes 0.
  WSIPMMOMOD(f.inst, f.file, n, 1, "", 0, &ref, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(U32(kvtest::ReadFile(path), 4), 128u);
  WSIPMMOSIZ(f.inst, f.file, &size, 0, &st);
  EXPECT_EQ(size, 0);

  // Over 64 KiB: blocks of 8,192 bytes, and the 16-bit calls are bounded.
  std::string grand = Texte(70000, 'K');
  i32 ref2 = 0;
  WSIPMMOMODL(f.inst, f.file, n, 64, grand.data(), i32(grand.size()), &ref2, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ((std::uint32_t(ref2) - 128) % 4096, 0u);
  WSIPMMOSIZ(f.inst, f.file, &size, ref2, &st);
  EXPECT_EQ(size, 0xFFFF);
  std::string tout(70000 + 16, '#');
  i32 len = 0;
  WSIPMMOLITL(f.inst, f.file, ref2, tout.data(), 70000, &len, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(len, 70000);
  EXPECT_EQ(tout.substr(0, 70000), grand);
  EXPECT_EQ(tout.substr(70000), std::string(16, '#'));
  std::string borne(0xFFFF + 16, '#');
  WSIPMMOLIT(f.inst, f.file, ref2, borne.data(), &st);
  EXPECT_EQ(borne.substr(0, 0xFFFF), grand.substr(0, 0xFFFF));
  EXPECT_EQ(borne.substr(0xFFFF), std::string(16, '#'));
  EXPECT_EQ(f.Ferme(), 0);
}

TEST(QfMemo, DamagedChainsAndHeadersAreRefused) {
  std::string dir = Dossier("MEMOBAD");
  Fichier f{Instance()};
  Passe(f.inst, 0, 1);
  ASSERT_EQ(f.Cree(dir, "BAD"), 0);
  i32 n = 0, ref = 0;
  u16 st = 0;
  ASSERT_EQ(f.Insere(1, "A", &n), 0);
  std::string t = Texte(200);
  WSIPMMOMOD(f.inst, f.file, n, 1, t.data(), 200, &ref, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(f.Ferme(), 0);
  std::string path = Linux(dir + "BAD.MMO");
  std::string b = kvtest::ReadFile(path);
  // The second block links back to the first: a loop that claims more.
  std::uint32_t loop = 128, total = 100000;
  std::memcpy(&b[256], &loop, 4);
  std::memcpy(&b[128 + 8], &total, 4);
  ASSERT_TRUE(kvtest::WriteFile(path, b));
  Passe(f.inst, 0, 1);
  ASSERT_EQ(f.Ouvre(dir, "BAD"), 0);
  std::string buf(300, '#');
  i32 len = 0;
  WSIPMMOLITL(f.inst, f.file, ref, buf.data(), 250, &len, &st);
  EXPECT_EQ(len, 250);  // the caller's size holds, loop or not
  EXPECT_EQ(buf.substr(250), std::string(50, '#'));
  std::string grand(100000, '#');
  WSIPMMOLITL(f.inst, f.file, ref, grand.data(), 100000, &len, &st);
  EXPECT_EQ(st, 7);
  // A count above the capacity.
  std::uint16_t trop = 500;
  b = kvtest::ReadFile(path);
  std::memcpy(&b[128 + 6], &trop, 2);
  ASSERT_TRUE(kvtest::WriteFile(path, b));
  WSIPMMOLIT(f.inst, f.file, ref, grand.data(), &st);
  EXPECT_EQ(st, 7);
  EXPECT_EQ(f.Ferme(), 0);
  // A header of an unknown form is trace 10; one that cannot be read,
  // trace 9. The open fails with 36 either way.
  auto trace = [] {
    char v[16];
    win::GetPrivateProfileString("DURAREDAZ", "ERROR", "", v, sizeof v, "KV.INI");
    return std::string(v);
  };
  for (const auto& [bytes, logged] : {std::pair{std::string("XYZ\0", 4) + std::string(124, '\0'), "10"},
                                      std::pair{std::string("MM"), "9"}}) {
    ASSERT_TRUE(kvtest::WriteFile(path, bytes));
    Passe(f.inst, 0, 1);
    EXPECT_EQ(f.Ouvre(dir, "BAD"), 36);
    EXPECT_EQ(trace(), logged);
    u16 s2 = 0;
    WSIPOPTION(f.inst, 1, 0, &s2);  // a success clears the log for the next case
  }
}

TEST(QfMemo, OlderLayoutIsReadWrittenAndGrowsPastItsEnd) {
  std::string dir = Dossier("MEMOOLD");
  Fichier f{Instance()};
  Passe(f.inst, 0, 4);
  ASSERT_EQ(f.Cree(dir, "OLD"), 0);
  i32 n = 0;
  ASSERT_EQ(f.Insere(1, "A", &n), 0);
  ASSERT_EQ(f.Ferme(), 0);
  std::vector<std::string> memos = {"short memo", Texte(1200), ""};
  std::vector<std::uint32_t> refs;
  std::string bytes = kvfix::BuildMmo(memos, &refs);
  bytes += std::string(100, 'Z');  // a size that is not a whole run
  std::string path = Linux(dir + "OLD.MMO");
  ASSERT_TRUE(kvtest::WriteFile(path, bytes));
  Passe(f.inst, 0, 4);
  ASSERT_EQ(f.Ouvre(dir, "OLD"), 0);
  u16 st = 0, size = 0;
  for (std::size_t i = 0; i < memos.size(); ++i) {
    WSIPMMOSIZ(f.inst, f.file, &size, i32(refs[i]), &st);
    EXPECT_EQ(size, memos[i].size());
    std::string lu(memos[i].size(), '\0');
    WSIPMMOLIT(f.inst, f.file, i32(refs[i]), lu.data(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(lu, memos[i]);
  }
  // Factor 4: 512-byte blocks from the free list; any other: 8,192 bytes,
  // whose list is empty, so the file grows at its size rounded up.
  i32 ref = 0;
  std::string t = Texte(1000);
  WSIPMMOMOD(f.inst, f.file, n, 4, t.data(), 1000, &ref, &st);
  ASSERT_EQ(st, 0);
  EXPECT_LT(std::uint32_t(ref) * 512, bytes.size());
  i32 gros = 0;
  std::string g = Texte(5000, 'G');
  WSIPMMOMOD(f.inst, f.file, n, 8, g.data(), 5000, &gros, &st);
  ASSERT_EQ(st, 0);
  std::uint32_t fin = (std::uint32_t(bytes.size()) + 8191) / 8192 * 8192;
  EXPECT_EQ(std::uint32_t(gros) * 512, fin);
  std::string after = kvtest::ReadFile(path);
  EXPECT_EQ(after.substr(bytes.size() - 100, 100), std::string(100, 'Z'));
  // Replacing the long memo by a short one and freeing it.
  WSIPMMOMOD(f.inst, f.file, n, 4, "tiny", 4, &gros, &st);
  EXPECT_EQ(st, 0);
  std::string lu(4, '\0');
  WSIPMMOLIT(f.inst, f.file, gros, lu.data(), &st);
  EXPECT_EQ(lu, "tiny");
  WSIPMMOMOD(f.inst, f.file, n, 4, "", 0, &gros, &st);
  EXPECT_EQ(gros, 0);
  std::string lu2(1000, '\0');
  WSIPMMOLIT(f.inst, f.file, ref, lu2.data(), &st);
  EXPECT_EQ(lu2, t);
  EXPECT_EQ(kvtest::ReadFile(path).substr(0, 4), std::string("MMO\0", 4));
  EXPECT_EQ(f.Ferme(), 0);
}

// --- journal ---

struct Entree {
  JNL_Entree e;
  std::string data;
};
std::vector<Entree> Entrees(const std::string& j, JNL_Entete* h) {
  std::vector<Entree> v;
  if (j.size() < sizeof *h) return v;
  std::memcpy(h, j.data(), sizeof *h);
  for (std::size_t at = sizeof *h; at + 16 <= j.size();) {
    Entree x;
    std::memcpy(&x.e, j.data() + at, 16);
    x.data = j.substr(at + 16, x.e.wLongueur);
    at += 16 + x.e.wLongueur;
    v.push_back(x);
  }
  return v;
}

// Replays the data writes of a journal over an empty file.
std::string Rejoue(const std::string& journal) {
  JNL_Entete h{};
  std::string replay;
  for (const Entree& e : Entrees(journal, &h)) {
    if (e.e.wOperation == 3) replay.clear();
    if (e.e.wOperation != 1) continue;
    if (replay.size() < e.e.dwOffset + e.data.size()) replay.resize(e.e.dwOffset + e.data.size(), '\0');
    replay.replace(e.e.dwOffset, e.data.size(), e.data);
  }
  return replay;
}

TEST(QfJournal, HeaderAndEntriesByteForByte) {
  std::string dir = Dossier("JDATA");
  Dossier("JNLDIR");
  Fichier f{Instance()};
  Passe(f.inst, 1, 0, "C:\\JNLDIR noise");
  WSIPPOSTE(f.inst, 7);
  ASSERT_EQ(f.Cree(dir, "CLIENT"), 0);
  u16 st = 0;
  WSIPJNLCRE(f.inst, f.file, &st);
  ASSERT_EQ(st, 0);
  i32 n = 0;
  ASSERT_EQ(f.Insere(1, "ONE", &n), 0);
  std::string image(reinterpret_cast<char*>(f.rec), R);
  std::string cent(100, 'T');
  WSIPJNLINF(f.inst, f.file, cent.c_str(), &st);
  EXPECT_EQ(st, 0);
  WSIPJNLSTP(f.inst, f.file, &st);
  ASSERT_EQ(f.Insere(2, "TWO", &n), 0);
  WSIPJNLDEM(f.inst, f.file, &st);
  ASSERT_EQ(f.Insere(3, "THREE", &n), 0);
  std::string j = kvtest::ReadFile(Linux("C:\\JNLDIR\\CLIENT.JNL"));
  JNL_Entete h{};
  std::vector<Entree> v = Entrees(j, &h);
  EXPECT_EQ(h.wVersion, 400);
  EXPECT_EQ(h.wTaille, 356);
  EXPECT_EQ(h.wTailleEntree, 400);  // 40 + 356 rounded up to 16
  EXPECT_EQ(h.bIndex, 0);
  EXPECT_EQ(h.bClair, 0);
  EXPECT_EQ(h.wGeneration, 5);
  EXPECT_EQ(h.wTailleEnreg, R);
  EXPECT_STREQ(h.szChemin, (dir + "CLIENT.FIC").c_str());
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].e.wOperation, 1);
  EXPECT_EQ(v[0].e.dwOffset, R);
  EXPECT_EQ(v[0].e.wCle, 0);
  EXPECT_EQ(v[0].e.wStation, 7);
  EXPECT_EQ(v[0].data, image);
  EXPECT_EQ(v[1].e.wOperation, 0);
  EXPECT_EQ(v[1].data, std::string(80, 'T'));
  EXPECT_EQ(v[2].e.wOperation, 1);
  EXPECT_EQ(v[2].e.dwOffset, 3u * R);
  EXPECT_GT(v[2].e.wDate, 0);
  EXPECT_EQ(f.Ferme(), 0);

  // Kind 2 has index pages: entry size at least 1,040, one entry per page.
  Fichier g{Instance()};
  Passe(g.inst, 2, 0);
  ASSERT_EQ(g.Cree(dir, "PAGES"), 0);
  ASSERT_EQ(g.Insere(1, "ONE", &n), 0);
  std::string jp = kvtest::ReadFile(Linux(dir + "PAGES.JNL"));
  std::vector<Entree> vp = Entrees(jp, &h);
  EXPECT_EQ(h.wTailleEntree, 1040);
  EXPECT_EQ(h.bIndex, 1);
  int pages = 0;
  for (const Entree& e : vp) {
    if (e.e.wOperation != 2) continue;
    ++pages;
    EXPECT_TRUE(e.data.size() == 1024 || (e.e.dwOffset == 0 && e.data.size() == 734));
  }
  EXPECT_GE(pages, 2);
  EXPECT_EQ(g.Ferme(), 0);

  // Memo writes: their block headers and data, as written.
  Fichier m{Instance()};
  Passe(m.inst, 1, 1);
  ASSERT_EQ(m.Cree(dir, "MEMOJ"), 0);
  ASSERT_EQ(m.Insere(1, "ONE", &n), 0);
  i32 ref = 0;
  WSIPMMOMOD(m.inst, m.file, n, 1, "hello", 5, &ref, &st);
  ASSERT_EQ(st, 0);
  std::vector<Entree> vm = Entrees(kvtest::ReadFile(Linux(dir + "MEMOJ.JNL")), &h);
  // Replayed over the empty memo file, they give the memo file.
  std::string memo = std::string("MM2\0", 4) + std::string(124, '\0');
  int memos = 0;
  for (const Entree& e : vm) {
    if (e.e.wOperation != 5) continue;
    ++memos;
    if (memo.size() < e.e.dwOffset + e.data.size()) memo.resize(e.e.dwOffset + e.data.size(), '\0');
    memo.replace(e.e.dwOffset, e.data.size(), e.data);
  }
  EXPECT_EQ(memo, kvtest::ReadFile(Linux(dir + "MEMOJ.MMO")));
  EXPECT_GE(memos, 3);  // the new run, the block header, the data (and the list head)
  EXPECT_EQ(m.Ferme(), 0);
}

TEST(QfJournal, AWriteIsRefusedBeforeItIsMadeWhenTheJournalIsOfAnotherGeneration) {
  std::string dir = Dossier("JGEN");
  Fichier f{Instance()};
  Passe(f.inst, 1, 0);
  ASSERT_EQ(f.Cree(dir, "GEN"), 0);
  i32 n = 0;
  ASSERT_EQ(f.Insere(1, "ONE", &n), 0);
  std::string jpath = Linux(dir + "GEN.JNL");
  std::string j = kvtest::ReadFile(jpath);
  j[10] = 9;
  ASSERT_TRUE(kvtest::WriteFile(jpath, j));
  std::string avant = kvtest::ReadFile(Linux(dir + "GEN.FIC"));
  EXPECT_EQ(f.Insere(2, "TWO", &n), 29);
  EXPECT_EQ(Trace(), "30");
  f.Remplit(1, "CHANGED");
  EXPECT_EQ(f.Ecrit(1), 29);
  EXPECT_EQ(kvtest::ReadFile(Linux(dir + "GEN.FIC")), avant);
  u16 st = 0;
  WSIPJNLCRE(f.inst, f.file, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(f.Ecrit(1), 0);
  EXPECT_EQ(f.Ferme(), 0);
  // A file that is not journalled.
  Fichier g{Instance()};
  Passe(g.inst, 0, 0);
  ASSERT_EQ(g.Cree(dir, "PLAIN"), 0);
  WSIPJNLCRE(g.inst, g.file, &st);
  EXPECT_EQ(st, 28);
  WSIPJNLINF(g.inst, g.file, "x", &st);
  EXPECT_EQ(st, 29);
  EXPECT_EQ(g.Ferme(), 0);
}

TEST(QfJournal, ReplayedFromEmptyGivesTheSameDataFile) {
  std::string dir = Dossier("JREPLAY");
  Fichier f{Instance()};
  Passe(f.inst, 1, 0);
  ASSERT_EQ(f.Cree(dir, "REP"), 0);
  std::map<i32, i32> recs;
  for (i32 id = 1; id <= 60; ++id) {
    i32 n = 0;
    ASSERT_EQ(f.Insere(id, "N" + std::to_string(id), &n), 0);
    recs[id] = n;
  }
  for (i32 id = 1; id <= 60; id += 3) ASSERT_EQ(f.Modifie(recs[id], id, "N" + std::to_string(id), "M"), 0);
  for (i32 id = 2; id <= 60; id += 5) {
    std::string nom = (id - 1) % 3 == 0 ? "M" : "N" + std::to_string(id);
    ASSERT_EQ(f.Supprime(recs[id], id, nom), 0);
  }
  f.Remplit(99, "PUT");
  ASSERT_EQ(f.Ecrit(70), 0);
  ASSERT_EQ(f.Ferme(), 0);
  EXPECT_EQ(Rejoue(kvtest::ReadFile(Linux(dir + "REP.JNL"))), kvtest::ReadFile(Linux(dir + "REP.FIC")));
}

TEST(QfJournal, ACancelledTransactionIsJournalledAsTheWritesThatUndoIt) {
  std::string dir = Dossier("JCANCEL");
  Fichier f{Instance(2)};
  Passe(f.inst, 1, 0);
  ASSERT_EQ(f.Cree(dir, "UNDO"), 0);
  std::map<i32, i32> recs;
  for (i32 id = 1; id <= 10; ++id) ASSERT_EQ(f.Insere(id, "N" + std::to_string(id), &recs[id]), 0);
  // The header and the ten records: the open file may carry a reserve of
  // deleted records past them, which the cancel's cut takes away.
  std::string avant = kvtest::ReadFile(Linux(dir + "UNDO.FIC")).substr(0, 11 * R);
  u16 st = 0;
  WSIPTRSCRE(f.inst, (dir + "TX.LST").c_str(), &st);
  ASSERT_EQ(st, 0);
  for (i32 id = 2; id <= 10; id += 2) ASSERT_EQ(f.Modifie(recs[id], id, "N" + std::to_string(id), "CHANGED"), 0);
  ASSERT_EQ(f.Supprime(recs[3], 3, "N3"), 0);
  WSIPTRSANN(f.inst, &st);
  ASSERT_EQ(st, 0);
  std::string fic = kvtest::ReadFile(Linux(dir + "UNDO.FIC"));
  EXPECT_EQ(fic, avant);
  EXPECT_EQ(Rejoue(kvtest::ReadFile(Linux(dir + "UNDO.JNL"))), fic);
}

// --- locks ---

TEST(QfLocks, RecordLocksBetweenTwoHandlesOfOneProcess) {
  std::string dir = Dossier("LOCKS");
  Fichier a{Instance()}, b{Instance()};
  ASSERT_EQ(a.Cree(dir, "LCK"), 0);
  for (i32 id = 1; id <= 10; ++id) {
    i32 n = 0;
    ASSERT_EQ(a.Insere(id, "R", &n), 0);
  }
  a.Libere();
  ASSERT_EQ(b.Ouvre(dir, "LCK"), 0);
  ASSERT_EQ(a.Lit(5, 1), 0);
  ASSERT_EQ(b.Lit(5), 0);
  EXPECT_EQ(b.Ecrit(5), 100);
  ASSERT_EQ(b.Lit(6, 1), 0);
  EXPECT_EQ(b.Ecrit(6), 0);  // and its lock is released by the write
  b.Libere();
  EXPECT_EQ(a.Lit(6, 1), 0);
  // A's own tests (an insertion tests the stations) keep its locks.
  i32 n = 0;
  ASSERT_EQ(a.Insere(11, "R", &n), 0);
  a.Libere();
  ASSERT_EQ(b.Lit(5), 0);
  EXPECT_EQ(b.Ecrit(5), 100);
  EXPECT_EQ(b.Ecrit(6), 100);
  WSIPDBLKENR(a.inst, a.file, 5);
  EXPECT_EQ(b.Ecrit(5), 0);
  b.Libere();
  // Lock mode 0 locks only with option 5.
  ASSERT_EQ(a.Lit(7, 0), 0);
  EXPECT_EQ(b.Lit(7, 1), 0);
  u16 st = 0;
  WSIPOPTION(a.inst, 5, 1, &st);
  ASSERT_EQ(a.Lit(8, 0), 0);
  EXPECT_EQ(b.Lit(8, 1), 100);
  WSIPOPTION(a.inst, 5, 0, &st);
  EXPECT_EQ(a.Ferme(), 0);
  EXPECT_EQ(b.Lit(8), 0);
  EXPECT_EQ(b.Ecrit(8), 0);
  EXPECT_EQ(b.Ferme(), 0);
}

TEST(QfLocks, WholeFileLocksStationsAndTheWriteLock) {
  std::string dir = Dossier("WHOLE");
  Fichier a{Instance()}, b{Instance()};
  ASSERT_EQ(a.Cree(dir, "WH"), 0);
  i32 n = 0;
  for (i32 id = 1; id <= 3; ++id) ASSERT_EQ(a.Insere(id, "W", &n), 0);
  a.Libere();
  ASSERT_EQ(b.Ouvre(dir, "WH"), 0);
  u16 st = 0;
  WSIPBLKFIC(a.inst, 1, a.file, &st);
  EXPECT_EQ(st, 0);
  WSIPBLKFIC(b.inst, 2, b.file, &st);
  EXPECT_EQ(st, 100);
  WSIPBLKFIC(b.inst, 1, b.file, &st);
  EXPECT_EQ(st, 0);
  // Stations 2 and 3 are held, 4 is free.
  win::HFILE h = 0;
  ASSERT_EQ(win::dos::Open((dir + "WH.FIC").c_str(), 0x42, &h), 0);
  EXPECT_NE(win::dos::Lock(h, 0x7FFFFFFE - 2, 1), 0);
  EXPECT_NE(win::dos::Lock(h, 0x7FFFFFFE - 3, 1), 0);
  EXPECT_EQ(win::dos::Lock(h, 0x7FFFFFFE - 4, 1), 0);
  win::dos::Unlock(h, 0x7FFFFFFE - 4, 1);
  // A reader may not write; holding the file for reading needs no record lock.
  ASSERT_EQ(a.Lit(1), 0);
  EXPECT_EQ(a.Ecrit(1), 100);
  EXPECT_EQ(b.Lit(2, 1), 0);
  // The release is made, and reports that another program still reads.
  WSIPBLKFIC(a.inst, 0, a.file, &st);
  EXPECT_EQ(st, 100);
  WSIPBLKFIC(b.inst, 0, b.file, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(win::dos::Lock(h, 0x7FFFFFFE - 3, 1), 0);
  win::dos::Unlock(h, 0x7FFFFFFE - 3, 1);
  // Exclusive: the other can take nothing.
  WSIPBLKFIC(a.inst, 2, a.file, &st);
  EXPECT_EQ(st, 0);
  WSIPBLKFIC(b.inst, 1, b.file, &st);
  EXPECT_EQ(st, 100);
  ASSERT_EQ(b.Lit(1), 0);
  EXPECT_EQ(b.Ecrit(1), 100);
  ASSERT_EQ(a.Lit(1), 0);
  EXPECT_EQ(a.Ecrit(1), 0);
  a.Libere();
  WSIPBLKFIC(a.inst, 0, a.file, &st);
  // The write lock: a test with a mode locks nothing.
  WSIPLOCK(a.inst, a.file, &st);
  EXPECT_EQ(st, 0);
  WSIPLOCK2(b.inst, b.file, 1, &st);
  EXPECT_EQ(st, 100);
  WSIPLOCK2(b.inst, b.file, 0, &st);
  EXPECT_EQ(st, 100);
  WSIPUNLOCK(a.inst, a.file);
  WSIPLOCK2(b.inst, b.file, 1, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(win::dos::Lock(h, 0x7FFFFFFE, 1), 0);
  win::dos::Unlock(h, 0x7FFFFFFE, 1);
  win::dos::Close(h);
  EXPECT_EQ(a.Ferme(), 0);
  EXPECT_EQ(b.Ferme(), 0);
}

TEST(QfLocks, TheListOfLockedRecordsIsBounded) {
  std::string dir = Dossier("MANY");
  Fichier a{Instance()};
  ASSERT_EQ(a.Cree(dir, "MANY", 0, ""), 0);
  a.Remplit(1, "X");
  ASSERT_EQ(a.Ecrit(16400), 0);
  a.Libere();
  for (i32 n = 1; n <= 16384; ++n) ASSERT_EQ(a.Lit(n, 1), 0) << n;
  EXPECT_EQ(a.Lit(16385, 1), 26);
  EXPECT_EQ(a.Ferme(), 0);
}

// The drive's locking is tested at open only under Windows 3.1: in a folder
// where no file can be created (immutable), the open fails there with 24,
// and under Windows 95 (the default) opens without a test.
TEST(QfLocks, TheDriveIsTestedOnlyUnderWindows31) {
  for (const char* version : {"3.10", "3.95"}) {
    kvtest::FreshSession(std::string("[Windows]\r\nVersion=") + version + "\r\n");
    std::string dir = Dossier("LOCKT");
    {
      Fichier a{Instance()};
      ASSERT_EQ(a.Cree(dir, "LOCKT", 0, ""), 0);
      a.Ferme();
    }
    std::string folder = Linux(dir.substr(0, dir.size() - 1));
    if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no immutable folders here";
    Fichier b{Instance()};
    u16 st = b.Ouvre(dir, "LOCKT", 0);
    std::string trace = Trace();
    b.Ferme();
    std::system(("chattr -i '" + folder + "'").c_str());
    EXPECT_EQ(st, std::string(version) == "3.10" ? 24 : 0) << version;
    if (st) {
      EXPECT_EQ(trace, "15");
    }
  }
}

TEST(QfLocks, RecordLocksBetweenProcesses) {
  std::string dir = Dossier("LOCKP");
  Fichier a{Instance()};
  ASSERT_EQ(a.Cree(dir, "LP"), 0);
  i32 n = 0;
  for (i32 id = 1; id <= 6; ++id) ASSERT_EQ(a.Insere(id, "P", &n), 0);
  a.Libere();
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  pid_t pid = fork();
  if (pid == 0) {
    Fichier c{Instance()};
    char ok = c.Ouvre(dir, "LP") == 0 && c.Lit(5, 1) == 0 ? 'y' : 'n';
    (void)!write(up[1], &ok, 1);
    char go;
    (void)!read(down[0], &go, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(up[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  ASSERT_EQ(a.Lit(5), 0);
  EXPECT_EQ(a.Ecrit(5), 100);
  EXPECT_EQ(a.Lit(5, 1), 100);
  ASSERT_EQ(a.Lit(6), 0);
  EXPECT_EQ(a.Ecrit(6), 0);
  a.Libere();
  (void)!write(down[1], "g", 1);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(a.Lit(5), 0);
  EXPECT_EQ(a.Ecrit(5), 0);
  EXPECT_EQ(a.Ferme(), 0);
}

// --- search, browsing, filters, positions ---

struct Parcours : ::testing::Test {
  Fichier f{0};
  std::map<std::string, i32> recs;
  void SetUp() override {
    f.inst = Instance();
    std::string dir = Dossier("BROWSE");
    ASSERT_EQ(f.Cree(dir, "BR"), 0);
    const char* noms[] = {"ALPHA", "DUPA", "DUPB", "DUPC", "ZED"};
    for (i32 id = 1; id <= 5; ++id) {
      i32 n = 0;
      ASSERT_EQ(f.Insere(id, noms[id - 1], &n), 0);
      recs[noms[id - 1]] = n;
    }
    f.Libere();
  }
  void TearDown() override { f.Ferme(); }
  u16 Suite(u16 code, u16 key, i32* n) {
    u16 st = 0;
    WSIPSUITE(f.inst, code, key, f.file, &st, n, -1, 1);
    return st;
  }
  u16 Cherche(const std::string& v, u16 key, i32* n) {
    u16 st = 0;
    char value[16] = {};
    std::memcpy(value, v.data(), std::min<std::size_t>(v.size(), 10));
    WSIPRECH(f.inst, value, key, f.file, &st, n, -1, 1);
    return st;
  }
};

TEST_F(Parcours, PrefixSearchThenNextUntilTheValueNoLongerMatches) {
  i32 n = 0;
  EXPECT_EQ(Suite(14, 2, &n), 19);
  EXPECT_EQ(Cherche("DUP", 2, &n), 0);
  EXPECT_EQ(n, recs["DUPA"]);
  EXPECT_EQ(f.Name(), Nom("DUPA"));
  EXPECT_EQ(Suite(14, 2, &n), 0);
  EXPECT_EQ(n, recs["DUPB"]);
  EXPECT_EQ(Suite(14, 2, &n), 0);
  EXPECT_EQ(Suite(14, 2, &n), 1);
  EXPECT_EQ(n, recs["ZED"]);
  EXPECT_EQ(Suite(14, 2, &n), 2);
  EXPECT_EQ(Suite(15, 2, &n), 0);  // previous: DUPC, which matches again
  EXPECT_EQ(n, recs["DUPC"]);
  // Not found: on the next greater entry; a test (-1) moves nothing.
  EXPECT_EQ(Cherche("B", 2, &n), 1);
  EXPECT_EQ(n, recs["DUPA"]);
  i32 test = -1;
  EXPECT_EQ(Cherche("ZED", 2, &test), 0);
  EXPECT_EQ(Cherche("ZZZ", 2, &n), 2);
  char cle[10];
  u16 st = 0;
  WSIPCLE(f.inst, 10, cle, f.file, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(cle, 10), Nom("DUPA"));
  WSIPCLE(f.inst, 4, cle, f.file, &st);
  EXPECT_EQ(st, 11);
}

TEST_F(Parcours, AShortTextValueIsReadToItsTerminatorOnly) {
  // Heap blocks of exactly the value's size: a read past them is a fault
  // under the sanitizers.
  i32 n = 0;
  u16 st = 0;
  auto dup = std::make_unique<char[]>(4);
  std::memcpy(dup.get(), "DUP", 4);
  WSIPRECH(f.inst, dup.get(), 2, f.file, &st, &n, -1, 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, recs["DUPA"]);
  EXPECT_EQ(Suite(14, 2, &n), 0);
  EXPECT_EQ(n, recs["DUPB"]);
  // Repositioning on an entry by a short value, padded as the keys are.
  auto zed = std::make_unique<char[]>(4);
  std::memcpy(zed.get(), "ZED", 4);
  n = recs["ZED"];
  WSIPREPL(f.inst, reinterpret_cast<std::uint8_t*>(zed.get()), dup.get(), 2, f.file, &st, &n);
  EXPECT_EQ(st, 0);
  // The previous entry is DUPC, which begins with the search value.
  EXPECT_EQ(Suite(15, 2, &n), 0);
  EXPECT_EQ(n, recs["DUPC"]);
}

TEST_F(Parcours, FirstLastAndBothEnds) {
  i32 n = 0;
  EXPECT_EQ(Suite(16, 1, &n), 0);
  EXPECT_EQ(f.Id(), 1);
  EXPECT_EQ(Suite(15, 1, &n), 2);
  EXPECT_EQ(Suite(17, 1, &n), 0);
  EXPECT_EQ(f.Id(), 5);
  EXPECT_EQ(Suite(14, 1, &n), 2);
  EXPECT_EQ(Suite(15, 1, &n), 0);
  EXPECT_EQ(f.Id(), 4);
  // A removed current entry: next goes to what followed it.
  EXPECT_EQ(Suite(16, 1, &n), 0);
  EXPECT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 2);
  ASSERT_EQ(f.Supprime(n, 2, "DUPA"), 0);
  f.Libere();
  EXPECT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 3);
  u16 st = 0;
  WSIPRECH(f.inst, "x", 1, 19, &st, &n, -1, 1);
  EXPECT_EQ(st, 114);
}

TEST_F(Parcours, InsertsOfAnotherProgramBetweenTwoMovesSkipAndRepeatNothing) {
  Fichier b{Instance()};
  ASSERT_EQ(b.Ouvre("C:\\BROWSE\\", "BR"), 0);
  i32 n = 0;
  EXPECT_EQ(Suite(16, 1, &n), 0);
  EXPECT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 2);
  // Many entries before and after the position: pages split under it.
  for (i32 id = -300; id < 0; ++id) ASSERT_EQ(b.Insere(id, "B", &n), 0);
  for (i32 id = 6; id < 300; ++id) ASSERT_EQ(b.Insere(id * 10, "A", &n), 0);
  b.Libere();
  std::vector<i32> vus;
  while (Suite(14, 1, &n) == 0) vus.push_back(f.Id());
  std::vector<i32> attendu = {3, 4, 5};
  for (i32 id = 6; id < 300; ++id) attendu.push_back(id * 10);
  EXPECT_EQ(vus, attendu);
  EXPECT_EQ(b.Ferme(), 0);
}

TEST_F(Parcours, AMoveWhoseRecordIsLockedIsUndoneSoThatARetryMeetsIt) {
  Fichier b{Instance()};
  ASSERT_EQ(b.Ouvre("C:\\BROWSE\\", "BR"), 0);
  ASSERT_EQ(b.Lit(recs["DUPA"], 1), 0);
  i32 n = 0;
  EXPECT_EQ(Suite(16, 2, &n), 0);  // ALPHA
  u16 st = 0;
  WSIPSUITE(f.inst, 14, 2, f.file, &st, &n, 1, 1);
  EXPECT_EQ(st, 100);
  WSIPDBLKENR(b.inst, b.file, recs["DUPA"]);
  WSIPSUITE(f.inst, 14, 2, f.file, &st, &n, 1, 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, recs["DUPA"]);
  EXPECT_EQ(f.Name(), Nom("DUPA"));
  EXPECT_EQ(b.Ferme(), 0);
}

TEST_F(Parcours, FilterOnARangeOfImages) {
  Bytes lo = Image(2), hi = Image(4);
  u16 st = 0;
  WSIPFILTRE(f.inst, f.file, 1, lo.data(), hi.data(), &st);
  ASSERT_EQ(st, 0);
  i32 n = 0;
  EXPECT_EQ(Suite(16, 1, &n), 0);
  EXPECT_EQ(f.Id(), 2);
  EXPECT_EQ(Suite(17, 1, &n), 0);
  EXPECT_EQ(f.Id(), 4);
  EXPECT_EQ(Suite(14, 1, &n), 2);
  EXPECT_EQ(Suite(16, 1, &n), 0);
  EXPECT_EQ(Suite(15, 1, &n), 2);
  WSIPFILTRE(f.inst, f.file, 0, nullptr, nullptr, &st);
  EXPECT_EQ(Suite(17, 1, &n), 0);
  EXPECT_EQ(f.Id(), 5);
  WSIPFILTRE(f.inst, f.file, -1, nullptr, nullptr, &st);
  EXPECT_EQ(Suite(17, 1, &n), 0);
  EXPECT_EQ(f.Id(), 4);
}

// A pass of many entries (codes 18 and 19, no read) lands where as many
// single steps do, over many leaves and their parents (a tree of three
// levels), both ways; one that would run past an end, or out of a filter,
// leaves the position where it was.
TEST_F(Parcours, APassOfManyEntriesLandsWhereSingleStepsDo) {
  constexpr i32 kIds = 20000;
  std::map<i32, i32> rec;
  for (i32 id = 6; id <= kIds; ++id) ASSERT_EQ(f.Insere(id, "P", &rec[id]), 0);
  f.Libere();
  for (i32 id = 1; id <= 5; ++id) {
    i32 n = 0;
    ASSERT_EQ(Suite(16, 1, &n), 0);
    for (i32 k = 1; k < id; ++k) ASSERT_EQ(Suite(14, 1, &n), 0);
    rec[id] = n;
  }
  auto pass = [&](u16 code, i32 count, i32* n) {
    u16 st = 0;
    *n = count;
    WSIPSUITE(f.inst, code, 1, f.file, &st, n, -1, 0);
    return st;
  };
  struct Cas {
    bool back;
    i32 count;
  };
  const Cas cases[] = {{false, 1},    {false, 2},    {false, 60},   {false, 113},      {false, 1500},
                       {false, 9000}, {false, 15000}, {false, kIds - 1}, {true, 2}, {true, 200},
                       {true, 7000},  {true, kIds - 1}};
  for (const Cas& c : cases) {
    i32 n = 0;
    ASSERT_EQ(Suite(c.back ? 17 : 16, 1, &n), 0);
    i32 to = c.back ? kIds - c.count : 1 + c.count;
    EXPECT_EQ(pass(c.back ? 19 : 18, c.count, &n), 0) << c.count;
    EXPECT_EQ(n, rec[to]) << c.count;
    // The next step goes on from there.
    u16 st = Suite(c.back ? 15 : 14, 1, &n);
    if (to == 1 || to == kIds) {
      EXPECT_EQ(st, 2) << c.count;
    } else {
      EXPECT_EQ(st, 0) << c.count;
      EXPECT_EQ(f.Id(), c.back ? to - 1 : to + 1) << c.count;
    }
  }
  // Past the end: nothing moves.
  i32 n = 0;
  ASSERT_EQ(Suite(16, 1, &n), 0);
  ASSERT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(pass(18, kIds - 1, &n), 2);
  ASSERT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 3);
  // From inside a leaf, there and back.
  EXPECT_EQ(pass(18, 9999, &n), 0);
  EXPECT_EQ(n, rec[10002]);
  EXPECT_EQ(pass(19, 9990, &n), 0);
  EXPECT_EQ(n, rec[12]);
  ASSERT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 13);
  // Inside a filter: entry by entry, and not out of it.
  Bytes lo = Image(100), hi = Image(199);
  u16 st = 0;
  WSIPFILTRE(f.inst, f.file, 1, lo.data(), hi.data(), &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(Suite(16, 1, &n), 0);
  EXPECT_EQ(pass(18, 50, &n), 0);
  EXPECT_EQ(n, rec[150]);
  EXPECT_EQ(pass(18, 60, &n), 2);
  ASSERT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 151);
}

TEST_F(Parcours, SavedPositionsAreRestoredAfterOtherMovesAndFreed) {
  i32 n = 0;
  std::vector<i16> h;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i ? Suite(14, 1, &n) : Suite(16, 1, &n), 0);
    i16 handle = 0;
    u16 st = 0;
    WSIPSAVEPOSITION(f.inst, "POS", ("T" + std::to_string(i)).c_str(), f.file, &handle, &st);
    ASSERT_EQ(st, 0);
    h.push_back(handle);
  }
  EXPECT_EQ(Suite(17, 1, &n), 0);
  char name[9] = {};
  u16 st = 0;
  WSIPRESTOREPOSITION(f.inst, h[1], name, -1, nullptr, nullptr, &st);
  EXPECT_EQ(st, 0);
  EXPECT_STREQ(name, "POS");
  char text[11] = {};
  i32 r = 0;
  char pos[] = "POS";
  WSIPRESTOREPOSITION(f.inst, -1, pos, f.file, text, &r, &st);
  EXPECT_EQ(st, 0);
  EXPECT_STREQ(text, "T2");
  EXPECT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 4);
  WSIPRESTOREPOSITION(f.inst, h[0], nullptr, f.file, text, &r, &st);
  EXPECT_EQ(st, 0);
  EXPECT_STREQ(text, "T0");
  EXPECT_EQ(Suite(14, 1, &n), 0);
  EXPECT_EQ(f.Id(), 2);
  // The last saved is gone: restoring it again restores nothing, and fails.
  WSIPRESTOREPOSITION(f.inst, -1, pos, f.file, text, &r, &st);
  EXPECT_NE(st, 0);
  char tous[] = "*";
  WSIPRESTOREPOSITION(f.inst, -1, tous, f.file, nullptr, nullptr, &st);
  EXPECT_EQ(st, 0);
  WSIPRESTOREPOSITION(f.inst, h[1], nullptr, f.file, text, &r, &st);
  EXPECT_EQ(st, 47);
  // The kept position of WSIPCLE and WSIPREPL.
  EXPECT_EQ(Suite(16, 2, &n), 0);
  char kept[] = "KEPT";
  WSIPCLE(f.inst, 0, kept, f.file, &st);
  EXPECT_EQ(Suite(17, 2, &n), 0);
  Bytes dummy(16);
  i32 zero = 0;
  WSIPREPL(f.inst, dummy.data(), nullptr, 2, f.file, &st, &zero);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(zero, recs["ALPHA"]);
  EXPECT_EQ(Suite(14, 2, &n), 0);
  EXPECT_EQ(n, recs["DUPA"]);
}

}  // namespace
