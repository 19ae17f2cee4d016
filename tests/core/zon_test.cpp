// Memory zones: growth, the overflow file, reading, moves, changes, sorting
// and searching, checked against a model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/zon.h"
#include "support.h"
#include "win/dos.h"
#include "win/profile.h"
#include "win/session.h"

namespace {

// Each test runs in a fresh session with TEMP on C:\TEMP and its own limits;
// a test that sets other limits starts the zones again.
class Zones : public testing::Test {
 protected:
  // The order matters: the old zones end before their session is replaced, root_ must be known
  // before TEMP can point into it, and both limits are written before bZON_Init starts the zones.
  // The first limit bounds the growths of all zones together, the second those of one zone.
  void Demarre(const char* maxBloc, const char* maxRealloc) {
    kv::bZON_Fin();
    unsetenv("TEMP");  // the last session's folder is gone
    root_ = kvtest::FreshSession();
    std::filesystem::create_directories(root_ + "/drive_c/TEMP");
    setenv("TEMP", (root_ + "/drive_c/TEMP").c_str(), 1);  // a Linux path, as the environment gives it
    win::WriteProfileString("KORVAN", "ZONEMAXBLOC", maxBloc);
    win::WriteProfileString("KORVAN", "ZONEMAXREALLOC", maxRealloc);
    kv::bZON_Init();
  }
  void SetUp() override { Demarre("128", "64"); }
  void TearDown() override { kv::bZON_Fin(); }
  // Counts regular files directly in the TEMP folder. The iterator throws if that folder does not
  // exist.
  std::size_t FichiersTemp() {
    std::size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(root_ + "/drive_c/TEMP")) n += e.is_regular_file();
    return n;
  }
  std::string root_;
};

// Appends a record with a four-byte 'L' key and a 'B' value. The value goes in without a
// terminating zero, and its length must fit 16 bits.
bool AjouteL(const char* zone, std::int32_t cle, const std::string& valeur) {
  return kv::bZON_Ajoute(zone, &cle, 4, 'L', valeur.data(), static_cast<std::uint16_t>(valeur.size()), 'B');
}

// Record numbers start at 1. The text is built from the returned length, so a zero stored at the
// end of a value counts: a stored "un" compares equal to three bytes, not two.
std::string Valeur(const char* zone, std::int32_t n) {
  char l;
  std::uint16_t len;
  auto* p = static_cast<const char*>(kv::pZON_Recupere(zone, nullptr, nullptr, n, kv::ZON_VALEUR, &l, &len));
  return p ? std::string(p, len) : std::string("<none>");
}

// Answers -1 when there is no record or when its key is not a four-byte 'L'. A key that is itself
// -1 gives the same answer.
std::int32_t CleL(const char* zone, std::int32_t n) {
  char l;
  std::uint16_t len;
  auto* p = kv::pZON_Recupere(zone, nullptr, nullptr, n, kv::ZON_CLE, &l, &len);
  std::int32_t v = -1;
  if (p && l == 'L' && len == 4) std::memcpy(&v, p, 4);
  return v;
}

// Builds a key in the form the search takes: the type letter, a two-byte length that counts the
// final zero, then the text and that zero. "DUP" becomes 'T', the length 4 and four bytes, seven
// in all.
std::string TexteCle(const std::string& t) {
  std::string k(1, 'T');
  std::uint16_t n = static_cast<std::uint16_t>(t.size() + 1);
  k.append(reinterpret_cast<const char*>(&n), 2);
  return k + t + '\0';
}

// Turns a record number counted from 1 into an index from 0. The zone must exist and hold record
// n, since neither is checked here.
std::uint32_t Offset(const char* zone, std::uint32_t n) {
  kv::ZON_Zone* z = kv::pstZON_Cherche(zone, 0);
  return z->pIndex->dwOffset[n - 1];
}

TEST_F(Zones, NamesDefaultAndUpperCase) {
  ASSERT_TRUE(AjouteL(nullptr, 1, "x"));
  EXPECT_TRUE(kv::bZON_Existe("KVMEMDEF"));
  ASSERT_TRUE(AjouteL("Clients", 1, "y"));
  EXPECT_TRUE(kv::bZON_Existe("CLIENTS"));
  EXPECT_STREQ(kv::pstZON_Cherche("", 0)->szNom, "CLIENTS");  // the current zone
  // The zone is created with 26 letters and found by its first 20, in lower case.
  ASSERT_TRUE(kv::bZON_Cree("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_TRUE(kv::bZON_Existe("abcdefghijklmnopqrst"));
  // An unknown zone is no error but has fixed answers: -1 for a count or position, 1 for being
  // outside, 0 for found and null for a record.
  EXPECT_EQ(kv::lZON_Occurrence("NONE"), -1);
  EXPECT_EQ(kv::lZON_EnCours("NONE"), -1);
  EXPECT_EQ(kv::bZON_EnDehors("NONE"), 1);
  EXPECT_EQ(kv::bZON_Trouve("NONE"), 0);
  EXPECT_EQ(kv::pZON_Premier("NONE", nullptr, nullptr), nullptr);
  EXPECT_EQ(kv::bZON_Supprime("*", 0), 1);
  EXPECT_FALSE(kv::bZON_Existe(nullptr));
  EXPECT_FALSE(kv::bZON_Existe("CLIENTS"));
}

TEST_F(Zones, ARecordThatDoesNotFitStartsTheNextSegment) {
  std::string big(8174, 'a');  // 2 + 8,174 + 11 = 8,187 bytes; 8 of them leave 40 bytes
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(kv::bZON_Ajoute("Z", "k", 2, 'T', big.data(), 8174, 'B'));
  ASSERT_TRUE(kv::bZON_Ajoute("Z", "k", 2, 'T', std::string(57, 'b').data(), 57, 'B'));  // 70 bytes
  EXPECT_EQ(Offset("Z", 8), 7u * 8187);
  // The 70-byte record does not fit the 40 bytes left at 65496, so they stay unused and it starts
  // at the segment boundary.
  EXPECT_EQ(Offset("Z", 9), 65536u);
  EXPECT_EQ(kv::pstZON_Cherche("Z", 0)->dwCapacite, 131072u);
  EXPECT_EQ(Valeur("Z", 9), std::string(57, 'b'));
}

TEST_F(Zones, OneGrowthThenTheOverflowFile) {
  Demarre("128", "1");
  std::string v(1000, 'v');
  // Records take 1,016 to 1,018 bytes, so 64 fit a segment. The two segments hold 128 records and
  // the other 72 go to the file.
  for (int i = 1; i <= 200; ++i) ASSERT_TRUE(AjouteL("F", i, v + std::to_string(i)));
  kv::ZON_Zone* z = kv::pstZON_Cherche("F", 0);
  EXPECT_EQ(z->dwCapacite, 131072u);
  EXPECT_GT(z->dwNbFichier, 0u);
  EXPECT_EQ(z->dwNbMemoire + z->dwNbFichier, 200u);
  // An offset at or above the capacity marks a record that lies in the overflow file.
  EXPECT_GE(Offset("F", 200), 131072u);
  EXPECT_EQ(FichiersTemp(), 1u);
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(Valeur("F", i), v + std::to_string(i)) << i;
  // Record number -1 deletes the whole zone rather than one record.
  ASSERT_TRUE(kv::bZON_Supprime("F", -1));
  EXPECT_EQ(FichiersTemp(), 0u);  // the overflow file goes with its zone
}

// A record's bytes, in the memory block and in the overflow file alike:
// its length word, a blank, the key and the value each with its letter and
// length.
TEST_F(Zones, RecordBytesInMemoryAndInTheOverflowFile) {
  Demarre("1", "64");
  const std::string v(40000, 'x');
  // N leaves out its own four bytes: 40,011 is 0x9C4B, stored low byte first, as are the key and
  // the value's length 0x9C40. The explicit counts keep the zero bytes, which would otherwise end
  // the literals.
  const std::string image = std::string("\x4B\x9C\0\0", 4) +  // N = 4 + 40,000 + 7
                            " L" + std::string("\x04\0", 2) + "\x04\x03\x02\x01" +
                            "B" + std::string("\x40\x9C", 2) + v;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(AjouteL("G", 0x01020304, v));  // the third goes to the file
  kv::ZON_Zone* z = kv::pstZON_Cherche("G", 0);
  ASSERT_EQ(z->dwNbFichier, 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(z->pDonnees + Offset("G", 1)), image.size()), image);
  EXPECT_EQ(Offset("G", 2), 65536u) << "a record does not straddle a segment";
  // A file record's offset is the capacity plus its place in the file, so the first one equals the
  // capacity exactly.
  EXPECT_EQ(Offset("G", 3), z->dwCapacite) << "the file's first record";
  std::string file;
  for (auto& e : std::filesystem::directory_iterator(root_ + "/drive_c/TEMP")) file = kvtest::ReadFile(e.path());
  // The whole file equals one record image, so it has no header and no padding.
  EXPECT_EQ(file, image);
}

// A zone that went to its file because the client's total of growths was
// reached must not grow when that total falls again: its file offsets
// count from the capacity.
TEST_F(Zones, AZoneWithAnOverflowFileNeverMovesItsCapacity) {
  Demarre("1", "64");
  std::string v(3000, 'w');
  // At 3,015 bytes a record, 21 fit the first segment and the 22nd forces the growth. B then finds
  // none left and sends its own 22nd record to the file.
  for (int i = 1; i <= 30; ++i) ASSERT_TRUE(AjouteL("A", i, v));  // A takes the one growth
  for (int i = 1; i <= 30; ++i) ASSERT_TRUE(AjouteL("B", i, v + std::to_string(i)));
  ASSERT_GT(kv::pstZON_Cherche("B", 0)->dwNbFichier, 0u);
  std::uint32_t capacite = kv::pstZON_Cherche("B", 0)->dwCapacite;
  ASSERT_TRUE(kv::bZON_Supprime("A", -1));
  for (int i = 31; i <= 60; ++i) ASSERT_TRUE(AjouteL("B", i, v + std::to_string(i)));
  EXPECT_EQ(kv::pstZON_Cherche("B", 0)->dwCapacite, capacite);
  for (int i = 1; i <= 60; ++i) ASSERT_EQ(Valeur("B", i), v + std::to_string(i)) << i;
}

TEST_F(Zones, AnOverflowFileThatCannotBeMadeFailsTheAppendAndKeepsTheRecords) {
  Demarre("128", "1");
  // This folder is never created, so no overflow file can be made there. The zones are started
  // again after the change of TEMP.
  setenv("TEMP", (root_ + "/drive_c/ABSENT").c_str(), 1);
  kv::bZON_Init();
  std::string v(1000, 'q');
  int n = 0;
  while (AjouteL("X", n + 1, v)) ++n;
  EXPECT_EQ(n, 128);  // two segments of 1,015-byte records
  EXPECT_EQ(kv::lZON_Occurrence("X"), n);
  EXPECT_EQ(kv::pstZON_Cherche("X", 0)->hFichier, -1);
  // This record takes 5 + 4 + 11 = 20 bytes. The 64 records of the last segment use 64,960 bytes
  // and leave 576, too few for another of 1,015.
  EXPECT_TRUE(AjouteL("X", 0, "small"));  // still fits the tail of the last segment
  EXPECT_FALSE(AjouteL("X", 0, v));
  // Counts the small record too, so the loop checks keys 1 to 128 and record 129 is the small one.
  ++n;
  for (int i = 1; i < n; ++i) ASSERT_EQ(CleL("X", i), i);
  EXPECT_EQ(Valeur("X", n), "small");
}

TEST_F(Zones, WithoutTempTheFileGoesToTheFolderCurrentAtFirstUse) {
  Demarre("128", "1");
  unsetenv("TEMP");
  std::filesystem::create_directories(root_ + "/drive_c/WORK");
  ASSERT_EQ(win::dos::ChangeDir("C:\\WORK"), 0);
  kv::bZON_Init();
  std::string v(1000, 'o');
  for (int i = 1; i <= 140; ++i) ASSERT_TRUE(AjouteL("O", i, v));
  std::string fichier = kv::pstZON_Cherche("O", 0)->szFichier;
  ASSERT_FALSE(fichier.empty());
  EXPECT_TRUE(std::filesystem::exists(root_ + "/drive_c/WORK/" + fichier));
  // Leaving the folder before the delete shows that the zone still finds its file when another
  // folder is current.
  ASSERT_EQ(win::dos::ChangeDir("C:\\"), 0);
  EXPECT_TRUE(kv::bZON_Supprime("O", -1));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/drive_c/WORK/" + fichier));
}

TEST_F(Zones, ModelWithFixedSeedThroughMemoryAndFileThenSortAndSearch) {
  Demarre("128", "2");
  std::mt19937 r(20261221);
  // Entry n of the model mirrors record n + 1 of the zone. Each step changes both alike, so
  // deleting a record must renumber the later ones just as erase shifts the vector.
  std::vector<std::pair<std::int32_t, std::string>> model;
  auto valeur = [&](std::size_t n) {
    std::string s(n, 0);
    for (auto& c : s) c = static_cast<char>('a' + r() % 26);
    return s;
  };
  for (int step = 0; step < 3000; ++step) {
    // Seven steps in ten append, two modify and one deletes. An empty model forces an append,
    // since the other two need a record to pick and would divide by zero.
    unsigned op = r() % 10;
    if (op < 7 || model.empty()) {
      // Keys run from -250 to 249, few enough for 3,000 steps to give many duplicates, which the
      // sort and search checks below rely on.
      std::int32_t k = static_cast<std::int32_t>(r() % 500) - 250;
      std::string v = valeur(1 + r() % 600);
      ASSERT_TRUE(AjouteL("M", k, v));
      model.emplace_back(k, v);
    } else if (op < 9) {
      std::size_t n = r() % model.size();
      std::int32_t k = static_cast<std::int32_t>(r() % 500) - 250;
      std::string v = valeur(1 + r() % 600);
      ASSERT_TRUE(kv::bZON_Modifie("M", &k, 4, 'L', v.data(), static_cast<std::uint16_t>(v.size()), 'B',
                                   static_cast<std::int32_t>(n + 1)));
      model[n] = {k, v};
    } else {
      std::size_t n = r() % model.size();
      ASSERT_TRUE(kv::bZON_Supprime("M", static_cast<std::int32_t>(n + 1)));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
  kv::ZON_Zone* z = kv::pstZON_Cherche("M", 0);
  ASSERT_EQ(z->dwCapacite, 3u * 65536);  // grew twice, then went to the file
  ASSERT_GT(z->dwNbFichier, 0u);
  ASSERT_EQ(kv::lZON_Occurrence("M"), static_cast<std::int32_t>(model.size()));
  std::uint32_t memoire = 0;
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(CleL("M", std::int32_t(i + 1)), model[i].first) << i;
    ASSERT_EQ(Valeur("M", std::int32_t(i + 1)), model[i].second) << i;
    memoire += Offset("M", std::uint32_t(i + 1)) < z->dwCapacite;
  }
  EXPECT_EQ(z->dwNbMemoire, memoire);  // the counts of each part stay right

  ASSERT_EQ(kv::bZON_Trie("M", 1), 1);
  std::multimap<std::int32_t, std::string> tries;
  for (auto& [k, v] : model) tries.emplace(k, v);
  std::vector<std::pair<std::int32_t, std::string>> lus;
  std::int32_t avant = INT32_MIN;
  for (std::size_t i = 0; i < model.size(); ++i) {
    std::int32_t k = CleL("M", std::int32_t(i + 1));
    ASSERT_LE(avant, k) << i;
    avant = k;
    lus.emplace_back(k, Valeur("M", std::int32_t(i + 1)));
  }
  // Records with equal keys may come out of the sort in any order, so both lists are sorted by key
  // and value before they are compared.
  auto attendu = model;
  std::sort(attendu.begin(), attendu.end());
  std::sort(lus.begin(), lus.end());
  EXPECT_TRUE(lus == attendu);  // every record kept

  // Starts below the lowest possible key and ends above the highest, so misses at both ends are
  // tried as well as gaps between keys.
  for (std::int32_t k = -252; k <= 252; ++k) {
    std::string cle(1, 'L');
    std::uint16_t n = 4;
    cle.append(reinterpret_cast<const char*>(&n), 2).append(reinterpret_cast<const char*>(&k), 4);
    char l;
    std::uint16_t len;
    auto* v = static_cast<const char*>(kv::pZON_Recherche("M", cle.data(), kv::ZON_VALEUR, &l, &len));
    if (!tries.count(k)) {
      EXPECT_EQ(v, nullptr) << k;
      EXPECT_EQ(kv::bZON_EnDehors("M"), 1);
      continue;
    }
    ASSERT_NE(v, nullptr) << k;
    EXPECT_EQ(CleL("M", kv::lZON_EnCours("M")), k);
    // With duplicate keys the search may stop on any of them, so any value stored under k is
    // accepted.
    bool connu = false;
    auto [a, b] = tries.equal_range(k);
    for (auto it = a; it != b; ++it) connu |= it->second == std::string(v, len);
    EXPECT_TRUE(connu) << k;
  }

  ASSERT_EQ(kv::bZON_Trie("M", 0), 1);
  for (std::size_t i = 1; i < model.size(); ++i) ASSERT_GE(CleL("M", std::int32_t(i)), CleL("M", std::int32_t(i + 1)));
  std::int32_t k = model.front().first;
  std::string cle(1, 'L');
  std::uint16_t n = 4;
  cle.append(reinterpret_cast<const char*>(&n), 2).append(reinterpret_cast<const char*>(&k), 4);
  EXPECT_NE(kv::pZON_Recherche("M", cle.data(), kv::ZON_VALEUR, nullptr, nullptr), nullptr);  // descending search
}

TEST_F(Zones, TextSearchByPrefixAndSortResults) {
  for (const char* t : {"MARTIN", "DUPONT", "BERNARD", "DURAND"})
    ASSERT_TRUE(kv::bZON_Ajoute("T", t, static_cast<std::uint16_t>(std::strlen(t) + 1), 'T', t,
                                static_cast<std::uint16_t>(std::strlen(t) + 1), 'T'));
  std::string dup = TexteCle("DUP");
  auto* v = static_cast<const char*>(kv::pZON_Recherche("T", dup.data(), kv::ZON_VALEUR, nullptr, nullptr));
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "DUPONT");
  // The zone is not sorted yet, and DUPONT was the second record added. A successful search also
  // makes the record current.
  EXPECT_EQ(kv::lZON_EnCours("T"), 2);
  ASSERT_EQ(kv::bZON_Trie("T", 1), 1);
  EXPECT_EQ(kv::bZON_Trie("T", 1), 0);  // already in that order: nothing done
  EXPECT_EQ(Valeur("T", 1), std::string("BERNARD", 8));
  std::string dur = TexteCle("DUR");
  v = static_cast<const char*>(kv::pZON_Recherche("T", dur.data(), kv::ZON_VALEUR, nullptr, nullptr));
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "DURAND");
  ASSERT_EQ(kv::bZON_Trie("T", 0), 1);  // the other order reverses
  EXPECT_EQ(Valeur("T", 1), std::string("MARTIN", 7));
  EXPECT_EQ(Valeur("T", 4), std::string("BERNARD", 8));
  std::string x = TexteCle("X");
  EXPECT_EQ(kv::pZON_Recherche("T", x.data(), kv::ZON_VALEUR, nullptr, nullptr), nullptr);
}

TEST_F(Zones, MovesAndTheirFlags) {
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(AjouteL("W", i, std::to_string(i)));
  EXPECT_EQ(kv::pZON_Suivant("W", nullptr, nullptr), nullptr);  // no current record yet
  char l;
  std::uint16_t n;
  // The call inside the argument fills n before the body runs, so n is the length of the record
  // just returned.
  auto txt = [&](const void* p) { return p ? std::string(static_cast<const char*>(p), n) : "<none>"; };
  EXPECT_EQ(txt(kv::pZON_Premier("W", &l, &n)), "1");
  EXPECT_EQ(l, 'B');
  EXPECT_EQ(txt(kv::pZON_Suivant("W", &l, &n)), "2");
  EXPECT_EQ(txt(kv::pZON_Suivant("W", &l, &n)), "3");
  EXPECT_EQ(kv::pZON_Suivant("W", &l, &n), nullptr);
  EXPECT_EQ(kv::bZON_EnDehors("W"), 1);
  // Moving past the end sets the outside flag but leaves the position on the last record.
  EXPECT_EQ(kv::lZON_EnCours("W"), 3);
  EXPECT_EQ(txt(kv::pZON_Precedent("W", &l, &n)), "3");  // back from after the end: the last record
  EXPECT_EQ(txt(kv::pZON_Dernier("W", &l, &n)), "3");
  EXPECT_EQ(txt(kv::pZON_Precedent("W", &l, &n)), "2");
  EXPECT_EQ(txt(kv::pZON_Precedent("W", &l, &n)), "1");
  EXPECT_EQ(kv::pZON_Precedent("W", &l, &n), nullptr);
  EXPECT_EQ(kv::bZON_EnDehors("W"), 1);
  EXPECT_EQ(txt(kv::pZON_Suivant("W", &l, &n)), "1");  // on from before the start: the first record
  EXPECT_EQ(txt(kv::pZON_Suivant("W", &l, &n)), "2");
  EXPECT_TRUE(kv::bZON_Positionne("W", 3));
  EXPECT_FALSE(kv::bZON_Positionne("W", 4));
  EXPECT_EQ(kv::bZON_Trouve("W"), 0);
  EXPECT_TRUE(kv::bZON_Supprime("W", 2));  // 1, 3 become 1, 2
  EXPECT_EQ(Valeur("W", 2), "3");
  EXPECT_EQ(kv::lZON_Occurrence("W"), 2);
  EXPECT_FALSE(kv::bZON_Supprime("W", 3));
  EXPECT_TRUE(kv::bZON_ModifieTexte("W", 1, "un"));
  EXPECT_EQ(Valeur("W", 1), std::string("un", 3));
  EXPECT_FALSE(kv::bZON_ModifieTexte("W", 9, "neuf"));
  kv::ZON_Zone* z = kv::pstZON_Cherche("W", 0);
  EXPECT_EQ(z->bEnDehors, 1);
}

}  // namespace
