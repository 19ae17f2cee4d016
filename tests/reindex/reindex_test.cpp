// The reindex tool on QF files built through the engine and damaged on
// purpose: after each rebuild every live record is found once by every key,
// in key order, as the engine browses it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "controls/chp_objet.h"
#include "fixtures/lib/container.h"
#include "fixtures/lib/kvd.h"
#include "gtest/gtest.h"
#include "support.h"
#include "display/png.h"
#include "tests/vazovar/vz.h"
#include "tools/reindex/ndx.h"
#include "win/controls.h"
#include "win/cursor.h"
#include "win/dos.h"
#include "win/resource.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/window.h"

using namespace kv::ndx;

namespace {

using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;

// Six keys: a unique identifier, two texts, a signed byte, a real and a
// composite of the two texts.
const char* kAnalyse = R"(
analysis GESTION version 5 language 2 ident ABCD
file CLIENT dir C:\DATA gen 3
item ID type 5 size 4 unique
item NOM type 2 size 13 dup
item VILLE type 2 size 9 dup
item AGE type 4 size 1 dup
item SOLDE type 7 size 8 dup
key NOMVILLE parts NOM,VILLE dup
)";

constexpr int P_ID = 1, P_NOM = 5, P_VILLE = 18, P_AGE = 27, P_SOLDE = 28;  // offsets in the record

struct Valeurs {
  i32 id;
  std::string nom, ville;
  std::int8_t age;
  double solde;
};

Valeurs De(int i) {
  char nom[16], ville[12];
  std::snprintf(nom, sizeof nom, "N%05d", (i * 7919) % 30011);
  std::snprintf(ville, sizeof ville, "V%03d", i % 97);
  return {i * 3 + 1000, nom, ville, static_cast<std::int8_t>(i % 256 - 128), (i % 13) * -1.5 + i * 0.25};
}

void Ecrit(std::uint8_t* r, const Valeurs& v, std::size_t size) {
  std::memset(r, 0, size);
  r[0] = ' ';
  std::memcpy(r + P_ID, &v.id, 4);
  std::memcpy(r + P_NOM, v.nom.c_str(), v.nom.size());
  std::memcpy(r + P_VILLE, v.ville.c_str(), v.ville.size());
  std::memcpy(r + P_AGE, &v.age, 1);
  std::memcpy(r + P_SOLDE, &v.solde, 8);
  r[size - 2] = '\r';
  r[size - 1] = '\n';
}

Valeurs Lit(const std::uint8_t* r) {
  Valeurs v{};
  std::memcpy(&v.id, r + P_ID, 4);
  v.nom = reinterpret_cast<const char*>(r + P_NOM);
  v.ville = reinterpret_cast<const char*>(r + P_VILLE);
  std::memcpy(&v.age, r + P_AGE, 1);
  std::memcpy(&v.solde, r + P_SOLDE, 8);
  return v;
}

// Key k's order, as the test computes it from the values.
bool Avant(int k, const Valeurs& a, const Valeurs& b) {
  switch (k) {
    case 0: return a.id < b.id;
    case 1: return a.nom < b.nom;
    case 2: return a.ville < b.ville;
    case 3: return std::uint8_t(a.age) < std::uint8_t(b.age);  // as the runtime stores 8-bit keys
    case 4: return a.solde < b.solde;
    default: return std::tie(a.nom, a.ville) < std::tie(b.nom, b.ville);
  }
}

// What the runtime answered to the tool, and what it was sent.
struct Hote {
  std::vector<std::string> recus;
  std::map<std::string, Reponse> reponses;  // by command prefix
  Reponse operator()(const std::string& c) {
    recus.push_back(c);
    for (auto& [prefix, r] : reponses)
      if (c.compare(0, prefix.size(), prefix) == 0) return r;
    return {};
  }
  bool A(const std::string& prefix) const {
    return std::any_of(recus.begin(), recus.end(), [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; });
  }
};

std::string Linux(const std::string& dos) {
  std::string l;
  win::dos::LinuxPath(dos.c_str(), &l);
  return l;
}

class Reindex : public testing::Test {
 protected:
  Hote hote;
  Outil outil;
  Fichier f;
  std::string ana = "C:\\QSF\\GESTION.KVD";
  std::string fic = "C:\\DATA\\CLIENT.FIC", ndx = "C:\\DATA\\CLIENT.NDX";
  decltype(&::WSIPSUITE) suite = nullptr;
  decltype(&::WSIPSUP) sup = nullptr;

  void SetUp() override {
    kvtest::FreshSession();
    win::dos::MakeDir("C:\\QSF");
    win::dos::MakeDir("C:\\DATA");
    Analyse(kAnalyse);
    outil.envoi = [this](const std::string& c) { return hote(c); };
    ASSERT_EQ(nNDX_LieMoteur(&outil.moteur), 0);
    suite = reinterpret_cast<decltype(suite)>(win::GetProcAddress(outil.moteur.h, "WSIPSUITE"));
    sup = reinterpret_cast<decltype(sup)>(win::GetProcAddress(outil.moteur.h, "WSIPSUP"));
    ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
    f.physique = "CLIENT";
    f.repertoire = "C:\\DATA\\";
  }
  void TearDown() override { vNDX_FinMoteur(&outil.moteur); }

  void Analyse(const std::string& text) {
    kvfix::KvdAnalysis a;
    ASSERT_EQ(kvfix::ParseKvd(text, &a), "");
    ASSERT_EQ(kvfix::WriteKvd(Linux(ana), a), "");
  }

  u16 inst() const { return outil.moteur.wInstance; }

  std::string dir = "C:\\DATA\\";
  std::string motDePasse;  // of the files the test makes and reads
  u16 facteurMemo = 0;     // nonzero: their memo files are made and opened

  i16 Ouvre(std::vector<std::uint8_t>& rec, bool create, u16* st) {
    const Moteur& m = outil.moteur;
    i16 file = -1;
    *st = 0;
    m.WSIPPASSE(inst(), motDePasse.c_str(), "GESTION", 0, "", facteurMemo, f.drapeaux.c_str(), 0);
    if (create)
      m.WSIPCREE(inst(), 1, rec.data(), f.logique.c_str(), dir.c_str(), f.extension.c_str(), f.description.c_str(), f.creation.c_str(),
                 f.wTaille, 2, f.wGeneration, 0, 0, &file, st);
    else
      m.WSIPOPEN(inst(), 1, rec.data(), f.logique.c_str(), dir.c_str(), f.extension.c_str(), f.description.c_str(), f.creation.c_str(),
                 f.wTaille, 2, f.wGeneration, 0, 0, 0, &file, st);
    return file;
  }

  // `count` records through the engine (each then given to `each` with
  // its number, the record in `rec`); those of `deleted` deleted after.
  void Cree(int count, const std::set<int>& deleted = {},
            const std::function<void(i16 file, i32 n, std::vector<std::uint8_t>& rec)>& each = nullptr) {
    std::vector<std::uint8_t> rec(f.wTaille);
    u16 st = 0;
    i16 file = Ouvre(rec, true, &st);
    ASSERT_EQ(st, 0);
    for (int i = 1; i <= count; ++i) {
      Ecrit(rec.data(), De(i), rec.size());
      std::string k = sNDX_TamponCles(outil.moteur, f, rec.data());
      i32 n = 0;
      outil.moteur.WSIPINS(inst(), reinterpret_cast<std::uint8_t*>(k.data()), file, &st, &n, 0);
      ASSERT_EQ(st, 0);
      if (each) each(file, n, rec);
    }
    for (int i : deleted) {
      Ecrit(rec.data(), De(i), rec.size());
      std::string k = sNDX_TamponCles(outil.moteur, f, rec.data());
      sup(inst(), 0, reinterpret_cast<std::uint8_t*>(k.data()), file, &st, i);
      ASSERT_EQ(st, 0);
    }
    outil.moteur.WSIPCLOSE(inst(), file, &st);
  }

  // Every key browsed whole: each record of `live` (by its rank i, whose
  // identifier is unique) once, in key order, its contents whole. Returns
  // the first status that is not the browse's end.
  u16 Verifie(const std::set<int>& live, int keys = 6) {
    std::vector<std::uint8_t> rec(f.wTaille);
    u16 st = 0;
    i16 file = Ouvre(rec, false, &st);
    if (st) return st;
    for (int k = 0; k < keys && !st; ++k) {
      std::set<int> seen;
      Valeurs prev{};
      i32 n = 0;
      suite(inst(), 16, static_cast<u16>(k + 1), file, &st, &n, -1, 1);
      while (st == 0) {
        Valeurs v = Lit(rec.data());
        int i = (v.id - 1000) / 3;
        Valeurs e = De(i);
        EXPECT_TRUE(v.nom == e.nom && v.ville == e.ville && v.age == e.age && v.solde == e.solde)
            << "key " << k + 1 << " record " << n;
        EXPECT_TRUE(seen.insert(i).second) << "key " << k + 1 << " gives record " << n << " twice";
        if (seen.size() > 1) {
          EXPECT_FALSE(Avant(k, v, prev)) << "key " << k + 1 << " out of order at " << n;
        }
        prev = v;
        suite(inst(), 14, static_cast<u16>(k + 1), file, &st, &n, -1, 1);
      }
      if (st == 2) st = 0;
      EXPECT_EQ(seen, live) << "key " << k + 1 << ": " << seen.size() << " of " << live.size();
    }
    u16 c = 0;
    outil.moteur.WSIPCLOSE(inst(), file, &c);
    return st;
  }

  // The first status other than a browse's end, opening and browsing every
  // key whole (what a damaged index answers).
  u16 Etat(int keys = 6) {
    std::vector<std::uint8_t> rec(f.wTaille);
    u16 st = 0;
    i16 file = Ouvre(rec, false, &st);
    for (int k = 0; k < keys && !st; ++k) {
      i32 n = 0;
      int pas = 0;
      for (suite(inst(), 16, static_cast<u16>(k + 1), file, &st, &n, -1, 1); st == 0 && ++pas < 100000;)
        suite(inst(), 14, static_cast<u16>(k + 1), file, &st, &n, -1, 1);
      if (st == 2) st = 0;
    }
    u16 c = 0;
    if (file >= 0) outil.moteur.WSIPCLOSE(inst(), file, &c);
    return st;
  }

  // Each key's record numbers in its order, as the engine browses it.
  std::vector<std::vector<i32>> Ordres(int keys = 6) {
    std::vector<std::uint8_t> rec(f.wTaille);
    std::vector<std::vector<i32>> ordres(static_cast<std::size_t>(keys));
    u16 st = 0;
    i16 file = Ouvre(rec, false, &st);
    EXPECT_EQ(st, 0);
    for (int k = 0; k < keys && !st; ++k) {
      i32 n = 0;
      for (suite(inst(), 16, static_cast<u16>(k + 1), file, &st, &n, -1, 1); st == 0;
           suite(inst(), 14, static_cast<u16>(k + 1), file, &st, &n, -1, 1))
        ordres[std::size_t(k)].push_back(n);
      EXPECT_EQ(st, 2) << "key " << k + 1;
      st = 0;
    }
    outil.moteur.WSIPCLOSE(inst(), file, &st);
    return ordres;
  }

  std::set<int> Tous(int count, const std::set<int>& deleted = {}) {
    std::set<int> s;
    for (int i = 1; i <= count; ++i)
      if (!deleted.count(i)) s.insert(i);
    return s;
  }

  Bilan Lance(const std::string& options) {
    return stNDX_Reindexe(&outil, "A=" + ana + " G=CLIENT!CLIENT!C:\\DATA " + options);
  }
};

// A file of language 4 with a real key, its index rebuilt by the tool: the
// reals in value order, and each found by the image the runtime searches
// with (the engine's conversion of the value).
TEST_F(Reindex, RealKeysOfALanguage4FileAreTheRuntimes) {
  std::string text = kAnalyse;
  text.replace(text.find("language 2"), 10, "language 4");
  Analyse(text);
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
  f.physique = "CLIENT";
  f.repertoire = "C:\\DATA\\";
  const int N = 400;
  Cree(N);
  win::dos::Delete(ndx.c_str());
  Bilan b = Lance("/N");
  ASSERT_TRUE(b.bComplet) << b.erreur;
  ASSERT_EQ(Verifie(Tous(N)), 0);
  auto rech = reinterpret_cast<decltype(&::WSIPRECH)>(win::GetProcAddress(outil.moteur.h, "WSIPRECH"));
  ASSERT_NE(rech, nullptr);
  std::vector<std::uint8_t> rec(f.wTaille);
  u16 st = 0;
  i16 file = Ouvre(rec, false, &st);
  ASSERT_EQ(st, 0);
  for (int i : {1, 7, 200, N}) {
    const double solde = De(i).solde;
    std::uint8_t image[8];
    outil.moteur.WSIPCONVD(image, &solde);
    i32 n = 0;
    rech(inst(), image, 5, file, &st, &n, -1, 1);
    EXPECT_EQ(st, 0) << i;
    EXPECT_EQ(Lit(rec.data()).solde, solde) << i;
  }
  outil.moteur.WSIPCLOSE(inst(), file, &st);
}

void Patche(const std::string& linux, long offset, const std::string& bytes) {
  std::string b = kvtest::ReadFile(linux);
  ASSERT_LE(offset + long(bytes.size()), long(b.size()));
  b.replace(std::size_t(offset), bytes.size(), bytes);
  ASSERT_TRUE(kvtest::WriteFile(linux, b));
}

TEST_F(Reindex, DamagedIndexRebuiltFromTheRecords) {
  const int N = 600;
  Cree(N);
  ASSERT_EQ(Verifie(Tous(N)), 0);
  const std::string intact = kvtest::ReadFile(Linux(ndx));
  struct Cas {
    const char* nom;
    std::function<void()> abime;
  } cas[] = {
      {"index deleted", [&] { win::dos::Delete(ndx.c_str()); }},
      {"index cut after its header", [&] { ASSERT_EQ(::truncate(Linux(ndx).c_str(), 1024), 0); }},
      {"a page of key 2 zeroed", [&] { Patche(Linux(ndx), 3 * 1024 + 100, std::string(600, '\0')); }},
      {"header's key count changed", [&] { Patche(Linux(ndx), 262, std::string(1, '\x03')); }},
      {"header's next record beyond the file", [&] { Patche(Linux(ndx), 266, std::string(4, '\x7F')); }},
      {"header's mark gone", [&] { Patche(Linux(ndx), 261, "#"); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    ASSERT_TRUE(kvtest::WriteFile(Linux(ndx), intact));
    c.abime();
    EXPECT_NE(Etat(), 0);
    Bilan b = Lance("/N /M");
    EXPECT_TRUE(b.bComplet) << b.erreur;
    EXPECT_EQ(b.lEnreg, N);
    EXPECT_EQ(b.lRefuses, 0);
    EXPECT_EQ(Verifie(Tous(N)), 0);
  }
  // Nothing of the work folder is left behind.
  win::WORD a = 0;
  EXPECT_NE(win::dos::GetAttributes("C:\\DATA\\KVNDX.$$$", &a), 0);
}

std::int64_t Taille(const std::string& linux) { return static_cast<std::int64_t>(kvtest::ReadFile(linux).size()); }

// Each mode on one file with deleted and damaged records: the live records
// found by every key; compaction drops the others and cuts the file.
TEST_F(Reindex, EachModeRebuildsEveryKey) {
  const int N = 900;
  const std::set<int> effaces{1, 2, 450, 899, 900};
  struct Cas {
    const char* nom;
    const char* options;
    const char* ini;      // [KORVAN] KVINDEX
    bool compacte;
    bool supprime;        // the damaged record removed
  } cas[] = {
      {"normal", "/N /M", "NORMAL", false, false},
      {"fast", "/N /M", "FAST", false, false},
      {"automatic", "/N /M", "", false, false},
      {"damaged removed", "/NS /M", "NORMAL", false, true},
      {"compacting", "/NC /NCOK /M", "", true, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    win::WriteProfileString("KORVAN", "KVINDEX", c.ini);
    Cree(N, effaces);
    // Record 300 damaged: its status byte is neither live nor deleted.
    Patche(Linux(fic), 300L * f.wTaille, "X");
    win::dos::Delete(ndx.c_str());
    Bilan b = Lance(c.options);
    EXPECT_TRUE(b.bComplet) << b.erreur;
    std::set<int> live = Tous(N, effaces);
    live.erase(300);
    EXPECT_EQ(b.lEndommages, c.compacte ? 0 : 1);
    EXPECT_EQ(Verifie(live), 0);
    if (c.compacte) {
      EXPECT_EQ(Taille(Linux(fic)), std::int64_t(live.size() + 1) * f.wTaille);
    } else {
      std::string r = kvtest::ReadFile(Linux(fic)).substr(300UL * f.wTaille, 1);
      EXPECT_EQ(r, c.supprime ? "*" : "X");
      EXPECT_EQ(b.erreur.empty(), c.supprime);
    }
  }
  win::WriteProfileString("KORVAN", "KVINDEX", "");
}

TEST_F(Reindex, FastModeChosenByKeysAndRecords) {
  struct Cas {
    int keys;
    i32 records;
    bool before, after;
  } cas[] = {
      {1, 1000000, true, false},   {3, 39999, false, false}, {3, 40000, false, true}, {5, 19999, false, false},
      {5, 20000, false, true},     {8, 10000, false, true},  {16, 9999, false, false}, {17, 0, false, true},
      {0, 5, true, true},          {3, 10, true, true},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(bNDX_ChoixRapide(c.before, c.keys, c.records), c.after) << c.keys << " keys, " << c.records;
}

TEST_F(Reindex, CommandOfAFile) {
  Commande c = stNDX_LitCommande("a=gestion g=client!cli2!d:\\data /ns /m /CLE=1,2,10/3,3");
  EXPECT_EQ(c.analyse, "GESTION");
  EXPECT_EQ(c.logique, "CLIENT");
  EXPECT_EQ(c.physique, "CLI2");
  EXPECT_EQ(c.repertoire, "D:\\DATA");
  EXPECT_TRUE(c.bN && c.bS && !c.bC && c.bMuet && !c.bSansConfirmation);
  EXPECT_EQ(c.cles, "1,2,10/3,3");
  c = stNDX_LitCommande("/NCOK A=X.KVD,G=F");
  EXPECT_TRUE(c.bC && c.bSansConfirmation);
  EXPECT_EQ(c.logique, "F");
  // Keys marked: new (a = -1), emptied (a = b), moved with a new length;
  // a plain move keeps its tree, and numbers outside 1 to 23 mark nothing.
  std::string k = sNDX_ClesSelectives("-1,4,12/2,2/5,6,8/7,8/1,30,4");
  ASSERT_EQ(k.size(), 23u);
  EXPECT_EQ(k.substr(0, 8), "X X X XX");
  EXPECT_EQ(sNDX_ClesSelectives("7,8"), "");
}

// A selective run rebuilds the keys its list names and keeps the others'
// trees; a change of keys adds the analysis's new key to an older index.
TEST_F(Reindex, SelectiveRunsAndAChangeOfKeys) {
  const int N = 500;
  Cree(N);
  // Key 2 rebuilt alone from the intact index, then from one whose key 2
  // root is zeroed: a tree that cannot be emptied makes the run whole.
  const std::string intact = kvtest::ReadFile(Linux(ndx));
  std::uint32_t racine2 = 0;
  std::memcpy(&racine2, intact.data() + 46 + 4, 4);
  for (bool abime : {false, true}) {
    SCOPED_TRACE(abime ? "damaged" : "intact");
    ASSERT_TRUE(kvtest::WriteFile(Linux(ndx), intact));
    if (abime) Patche(Linux(ndx), long(racine2) + 16, std::string(900, '\0'));
    outil.listeCles = "2,2";
    Bilan b = Lance("/N /M");
    EXPECT_TRUE(b.bComplet) << b.erreur;
    EXPECT_EQ(Verifie(Tous(N)), 0);
  }

  // An index of the analysis without its composite key, then the analysis
  // with it: the list adds key 6 (12 + 8 bytes).
  std::string ancienne = kAnalyse;
  ancienne.erase(ancienne.find("key NOMVILLE"));
  Analyse(ancienne);
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
  f.physique = "CLIENT";
  f.repertoire = "C:\\DATA\\";
  Cree(N);
  EXPECT_EQ(Verifie(Tous(N), 5), 0);
  Analyse(kAnalyse);
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
  f.physique = "CLIENT";
  f.repertoire = "C:\\DATA\\";
  outil.listeCles = "-1,6,20";
  Bilan b = Lance("/N /M");
  EXPECT_TRUE(b.bComplet) << b.erreur;
  EXPECT_EQ(Verifie(Tous(N)), 0);
}

// A batch list over two files: its lines in upper case, "/I" lines shown,
// other lines skipped, a line longer than a piece read whole; the list
// keeps only the line that failed.
TEST_F(Reindex, BatchListOverSeveralFiles) {
  const int N = 300;
  win::dos::MakeDir("C:\\DATA2");
  win::dos::MakeDir("C:\\LISTS");
  for (const char* d : {"C:\\DATA\\", "C:\\DATA2\\"}) {
    dir = d;
    Cree(N);
    win::dos::Delete((dir + "CLIENT.NDX").c_str());
  }
  std::string longue = "/i" + std::string(600, 'x');
  std::string list = "/Ihello\r\nnothing to do\r\n/n a=c:\\qsf\\gestion.kvd g=client!client!c:\\data\r\n" + longue +
                     "\n/N A=C:\\QSF\\GESTION.KVD G=CLIENT!CLIENT!C:\\DATA2   \r\n/N A=C:\\QSF\\GESTION.KVD G=AUTRE\r\n";
  ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\LISTS\\KVINDEX.$$$"), list));
  vNDX_LigneDeCommande(&outil, "/$C:\\LISTS /LANG3");
  EXPECT_TRUE(outil.bAnglais);
  EXPECT_TRUE(hote.A("nation,3"));
  EXPECT_TRUE(hote.A("info,HELLO"));
  EXPECT_TRUE(hote.A("info,XXXXXXXX"));
  for (const std::string& c : hote.recus) EXPECT_LE(c.size(), 255u);
  for (const char* d : {"C:\\DATA\\", "C:\\DATA2\\"}) {
    dir = d;
    EXPECT_EQ(Verifie(Tous(N)), 0) << d;
  }
  EXPECT_EQ(kvtest::ReadFile(Linux("C:\\LISTS\\KVINDEX.$$$")), "/N A=C:\\QSF\\GESTION.KVD G=AUTRE\r\n");
  // The empty folder is COMSPEC's; a list that does not exist runs nothing.
  ::setenv("COMSPEC", "C:\\LISTS\\COMMAND.COM", 1);
  hote.recus.clear();
  EXPECT_EQ(nNDX_Lot(&outil, ""), 1);
  EXPECT_EQ(nNDX_Lot(&outil, "C:\\NOWHERE"), 0);
}

// The tool killed at seeded points of its runs: the file then reads whole
// through the engine, by the old index or by the new one.
TEST_F(Reindex, KilledAtAnyPointLeavesTheOldIndexOrTheNewOne) {
  const int N = 3000;
  const std::set<int> effaces{5, 6, 2999};
  Cree(N, effaces);
  const std::string donnees = kvtest::ReadFile(Linux(fic));
  std::uint32_t seed = 44;
  if (const char* s = std::getenv("KV_KILL_SEED")) seed = static_cast<std::uint32_t>(std::atoi(s));
  std::mt19937 alea(seed);
  // One run's duration bounds the kill points.
  auto debut = std::chrono::steady_clock::now();
  ASSERT_TRUE(Lance("/N /M").bComplet);
  long duree = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - debut).count();
  for (int point = 0; point < 50; ++point) {
    const char* options = point % 2 ? "/NC /NCOK /M" : "/N /M";
    SCOPED_TRACE(std::to_string(point) + options);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      stNDX_Reindexe(&outil, "A=" + ana + " G=CLIENT!CLIENT!C:\\DATA " + options);
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(alea() % static_cast<std::uint32_t>(duree + 1)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A compaction stopped while its two files took the old ones' place
    // leaves its mark, and no index in between: the tool's next run finishes
    // the replacement before anything else, as a person's next run does.
    if (point % 2 && std::filesystem::exists(Linux("C:\\DATA\\KVNDX.$$$\\COMPLET")) &&
        !std::filesystem::exists(Linux(ndx))) {
      ASSERT_TRUE(Lance(options).bComplet);
    }
    EXPECT_EQ(Verifie(Tous(N, effaces)), 0);
    std::string now = kvtest::ReadFile(Linux(fic));
    if (!(point % 2)) EXPECT_EQ(now, donnees);
    else EXPECT_TRUE(now == donnees || now.size() == (Tous(N, effaces).size() + 1) * f.wTaille);
    // Back to the records with their deleted ones for the next point.
    std::error_code ec;
    std::filesystem::remove_all(Linux("C:\\DATA\\KVNDX.$$$"), ec);
    ASSERT_TRUE(kvtest::WriteFile(Linux(fic), donnees));
    ASSERT_TRUE(Lance("/N /M").bComplet);
  }
}

// A rebuild sorts each key's entries and writes its tree at once, in memory
// or through sorted runs when they outgrow the budget: the trees hold what
// inserting the records one by one gives, each key's entries in the same
// order (equal stored keys too: the signed byte's values repeat every 256
// records, with the low byte of their numbers), and they take inserts and
// removals as any other.
TEST_F(Reindex, ABulkRebuildHoldsWhatInsertsOneByOneGive) {
  const int N = 20000, M = 600;
  const std::set<int> effaces{1, 300, 7777, N};
  Cree(N, effaces);
  const auto attendu = Ordres();
  struct Cas {
    const char* nom;
    const char* ini;      // [KORVAN] KVINDEX
    const char* memoire;  // [KORVAN] QFMEMTRI, KiB
  } cas[] = {
      {"normal, in memory", "NORMAL", nullptr},
      {"normal, in runs", "NORMAL", "64"},
      {"fast, in runs", "FAST", "64"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    win::WriteProfileString("KORVAN", "KVINDEX", c.ini);
    win::WriteProfileString("KORVAN", "QFMEMTRI", c.memoire);
    win::dos::Delete(ndx.c_str());
    Bilan b = Lance("/N /M");
    EXPECT_TRUE(b.bComplet) << b.erreur;
    EXPECT_EQ(b.lRefuses, 0);
    EXPECT_TRUE(Ordres() == attendu);
  }
  win::WriteProfileString("KORVAN", "KVINDEX", nullptr);
  win::WriteProfileString("KORVAN", "QFMEMTRI", nullptr);
  std::vector<std::uint8_t> rec(f.wTaille);
  u16 st = 0;
  i16 file = Ouvre(rec, false, &st);
  ASSERT_EQ(st, 0);
  for (int i = N + 1; i <= N + M; ++i) {
    Ecrit(rec.data(), De(i), rec.size());
    std::string k = sNDX_TamponCles(outil.moteur, f, rec.data());
    i32 n = 0;
    outil.moteur.WSIPINS(inst(), reinterpret_cast<std::uint8_t*>(k.data()), file, &st, &n, 0);
    ASSERT_EQ(st, 0);
  }
  std::set<int> live = Tous(N + M, effaces);
  for (int i = 2; i < N; i += 97) {
    if (!live.count(i)) continue;
    Ecrit(rec.data(), De(i), rec.size());
    std::string k = sNDX_TamponCles(outil.moteur, f, rec.data());
    sup(inst(), 0, reinterpret_cast<std::uint8_t*>(k.data()), file, &st, i);
    ASSERT_EQ(st, 0) << i;
    live.erase(i);
  }
  outil.moteur.WSIPCLOSE(inst(), file, &st);
  EXPECT_EQ(Verifie(live), 0);
}

// With unique keys checked (option 7), a record whose identifier an earlier
// record holds is refused with all its keys, as when the records are
// inserted one by one.
TEST_F(Reindex, AUniqueKeyRefusesTheLaterDuplicate) {
  const int N = 2000;
  Cree(N);
  const i32 pris = De(100).id;
  Patche(Linux(fic), 1500L * f.wTaille + P_ID, std::string(reinterpret_cast<const char*>(&pris), 4));
  u16 st = 0;
  outil.moteur.WSIPOPTION(inst(), 7, 1, &st);
  Bilan b = Lance("/N /M");
  outil.moteur.WSIPOPTION(inst(), 7, 0, &st);
  EXPECT_TRUE(b.bComplet) << b.erreur;
  EXPECT_EQ(b.lRefuses, 1);
  for (const auto& ordre : Ordres()) {
    EXPECT_EQ(ordre.size(), std::size_t(N - 1));
    EXPECT_EQ(std::count(ordre.begin(), ordre.end(), 1500), 0);
    EXPECT_EQ(std::count(ordre.begin(), ordre.end(), 100), 1);
  }
}

// The new index cannot be written whole (the file size limit stops its
// growth while its trees are written): the run fails and the old index
// stays, untouched.
TEST_F(Reindex, AFailedWriteOfTheNewIndexLeavesTheOldOne) {
  const int N = 3000;
  Cree(N);
  const std::string avant = kvtest::ReadFile(Linux(ndx));
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limite{32 * 1024, 32 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    Bilan b = Lance("/N /M");
    ::_exit(b.bComplet ? 1 : b.erreur.empty() ? 2 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(kvtest::ReadFile(Linux(ndx)), avant);
  EXPECT_EQ(Verifie(Tous(N)), 0);
}

// A program killed while it appends leaves the engine's reserve of deleted
// records behind its last one: the rebuild lists each as free.
TEST_F(Reindex, TheReserveOfAKilledProgramCountedAfterARebuild) {
  const int N = 200, M = 400;
  Cree(N);
  auto lock = reinterpret_cast<decltype(&::WSIPLOCK)>(win::GetProcAddress(outil.moteur.h, "WSIPLOCK"));
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<std::uint8_t> rec(f.wTaille);
    u16 st = 0;
    outil.moteur.WSIPOPTION(inst(), 4, 2, &st);  // exclusive use: appends take a reserve
    i16 file = Ouvre(rec, false, &st);
    lock(inst(), file, &st);
    for (int i = N + 1; i <= N + M && !st; ++i) {
      Ecrit(rec.data(), De(i), rec.size());
      std::string k = sNDX_TamponCles(outil.moteur, f, rec.data());
      i32 n = 0;
      outil.moteur.WSIPINS(inst(), reinterpret_cast<std::uint8_t*>(k.data()), file, &st, &n, 0);
    }
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::int64_t records = Taille(Linux(fic)) / f.wTaille - 1;
  ASSERT_GT(records, N + M);  // the reserve is there
  Bilan b = Lance("/N /M");
  EXPECT_TRUE(b.bComplet) << b.erreur;
  EXPECT_EQ(b.lEnreg, records);
  EXPECT_EQ(b.lEndommages, 0);
  EXPECT_EQ(Verifie(Tous(N + M)), 0);
  std::string h = kvtest::ReadFile(Linux(ndx));
  std::uint32_t next = 0, libres = 0;
  std::memcpy(&next, h.data() + 266, 4);
  std::memcpy(&libres, h.data() + 280, 4);
  EXPECT_EQ(next, records + 1);
  EXPECT_EQ(libres, records - N - M);
}

// The checks of the data file against its analysis, each shown once and
// leaving the files untouched; the reindex kind asked in its window.
TEST_F(Reindex, ChecksAndTheReindexKindWindow) {
  const int N = 50;
  const std::string commande = "A=" + ana + " G=CLIENT!CLIENT!C:\\DATA ";
  struct Cas {
    const char* nom;
    std::function<void()> prepare;
    const char* attendu;  // the last command sent to the runtime
  } cas[] = {
      {"file not found", [&] { win::dos::Delete(fic.c_str()); }, "Fichier inexistant"},
      {"other generation", [&] { Patche(Linux(fic), 1, "104"); }, "Le fichier n'est pas de la g\xE9n\xE9ration 3 "},
      {"other application", [&] { Patche(Linux(fic), 11, "WXYZ"); }, "Le fichier n'appartient pas \xE0 cette application"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Cree(N);
    const std::string avant = kvtest::ReadFile(Linux(ndx));
    c.prepare();
    hote.recus.clear();
    Bilan b = stNDX_Reindexe(&outil, commande + "/N");
    EXPECT_FALSE(b.bLance);
    ASSERT_EQ(hote.recus.size(), 1u);
    EXPECT_EQ(hote.recus[0], std::string("Erreur,R\xE9indexation de C:\\DATA\\CLIENT.FIC\n") + c.attendu + "\n");
    EXPECT_EQ(kvtest::ReadFile(Linux(ndx)), avant);
  }
  // A file another program holds is only reported.
  Cree(N);
  win::HFILE h = 0;
  ASSERT_EQ(win::dos::Open(fic.c_str(), win::dos::OPEN_ACCESS_READONLY | win::dos::OPEN_SHARE_DENYNONE, &h), 0);
  hote.recus.clear();
  EXPECT_FALSE(stNDX_Reindexe(&outil, commande + "/N").bLance);
  EXPECT_EQ(hote.recus, std::vector<std::string>{"INFO,Fichier C:\\DATA\\CLIENT.FIC en cours d'utilisation!"});
  win::dos::Close(h);

  // Without "/N" the window asks: cancelled, nothing runs; "HNS" removes
  // the damaged record.
  Patche(Linux(fic), 10L * f.wTaille, "X");
  hote.reponses["ecran,saisie"] = {"ESC", 0, ""};
  EXPECT_FALSE(stNDX_Reindexe(&outil, commande).bLance);
  EXPECT_TRUE(hote.A("ouvre,qfindm.kvw"));
  hote.reponses["ecran,saisie"] = {"HNS", 0, ""};
  Bilan b = stNDX_Reindexe(&outil, commande + "/M");
  EXPECT_TRUE(b.bComplet) << b.erreur;
  EXPECT_EQ(b.lEndommages, 1);
  std::set<int> live = Tous(N);
  live.erase(10);
  EXPECT_EQ(Verifie(live), 0);

  // An empty data file (its header alone): nothing to read, nothing said.
  ASSERT_EQ(::truncate(Linux(fic).c_str(), f.wTaille), 0);
  hote.recus.clear();
  b = stNDX_Reindexe(&outil, commande + "/N");
  EXPECT_TRUE(b.bComplet);
  EXPECT_EQ(b.lEnreg, 0);
  EXPECT_FALSE(hote.A("Erreur"));
  EXPECT_EQ(Verifie({}), 0);
}

// The program itself, on its command line, with the runtime it binds:
// the index deleted, then rebuilt.
TEST_F(Reindex, TheProgramRebuildsFromItsCommandLine) {
  const int N = 400;
  Cree(N);
  win::dos::Delete(ndx.c_str());
  std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  std::string cmd = "'" + self + "/KVNDX416' 'A=C:\\QSF\\GESTION' 'G=CLIENT!CLIENT!C:\\DATA' /N /M";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(Verifie(Tous(N)), 0);

  // It carries its windows: the library its trailer names holds them.
  std::string program = kvtest::ReadFile(self + "/KVNDX416");
  ASSERT_GT(program.size(), 16u);
  const char* trailer = program.data() + program.size() - 16;
  ASSERT_EQ(std::string(trailer, 8), std::string("KVBIBLI\0", 8));
  std::uint32_t at = 0, length = 0;
  std::memcpy(&at, trailer + 8, 4);
  std::memcpy(&length, trailer + 12, 4);
  ASSERT_LE(std::uint64_t{at} + length, program.size() - 16);
  ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\KVINDX.KVL"), program.substr(at, length)));
  std::vector<kvfix::Member> members;
  ASSERT_EQ(kvfix::ListContainer(Linux("C:\\KVINDX.KVL"), &members, nullptr), "");
  std::set<std::string> names;
  for (const kvfix::Member& m : members) names.insert(m.name);
  for (const char* w : {"KVINDX.KVP", "BARRE2.KVW", "QFINDM.KVW", "LISTEKVD.KVW", "LLISTE.KVW"})
    EXPECT_TRUE(names.count(w)) << w;
}

// A registry line of the analysis's .REP: logical name, physical name, the
// directory as given and resolved.
std::string LigneRegistre(const char* logical, const char* physical, const char* dir, char first = ' ') {
  char l[120];
  std::snprintf(l, sizeof l, "%c %-8s %-8s %-30s %-64s !\r\n", first, logical, physical, dir, dir);
  return std::string(l, 119);
}

// Without a "!" part the file's assignments are offered: its own entry and
// the registry's entries of its name, each once; the chosen one gives the
// physical name and the directory.
TEST_F(Reindex, TheAssociationListOffersTheRegistryEntries) {
  ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\QSF\\GESTION.REP"),
                                LigneRegistre("CLIENT", "CLI2", "C:\\AUTRE") + LigneRegistre("FOURNIS", "F1", "C:\\F") +
                                    LigneRegistre("CLIENT", "CLI3", "C:\\X", ';') +
                                    LigneRegistre("CLIENT", "CLI2", "C:\\AUTRE") +
                                    LigneRegistre("CLIENT", "CLIENT", "C:\\DATA")));
  hote.reponses["Liste,Select,?"] = {"", 2, "CLIENT    CLI2      C:\\AUTRE"};
  Fichier choisi;
  ASSERT_TRUE(bNDX_Choisit(&outil, stNDX_LitCommande("A=" + ana + " G=CLIENT"), &choisi));
  std::vector<std::string> lignes;
  for (const std::string& c : hote.recus)
    if (c.rfind("Liste,Ajoute,LISTE1,", 0) == 0) lignes.push_back(c.substr(20));
  EXPECT_EQ(lignes, (std::vector<std::string>{"CLIENT    CLIENT    C:\\DATA", "CLIENT    CLI2      C:\\AUTRE"}));
  EXPECT_EQ(choisi.physique, "CLI2");
  EXPECT_EQ(choisi.repertoire, "C:\\AUTRE\\");
}

// A journalled file keeps its journal through a rebuild: the damaged
// record's removal is written to the journal beside the data file.
TEST_F(Reindex, AJournalledFileJournalsTheRebuildsWrites) {
  std::string a = kAnalyse;
  a.replace(a.find("gen 3"), 5, "gen 3 journal 1");
  Analyse(a);
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
  ASSERT_EQ(f.wJournal, 1);
  const int N = 40;
  Cree(N);
  // The journal made through the engine, as the runtime makes it.
  auto cree = reinterpret_cast<decltype(&::WSIPJNLCRE)>(win::GetProcAddress(outil.moteur.h, "WSIPJNLCRE"));
  ASSERT_NE(cree, nullptr);
  std::vector<std::uint8_t> rec(f.wTaille);
  u16 st = 0;
  outil.moteur.WSIPPASSE(inst(), "", "GESTION", 1, "C:\\DATA\\", 0, f.drapeaux.c_str(), 0);
  i16 file = -1;
  outil.moteur.WSIPOPEN(inst(), 1, rec.data(), f.logique.c_str(), dir.c_str(), f.extension.c_str(), f.description.c_str(),
                        f.creation.c_str(), f.wTaille, 2, f.wGeneration, 0, 0, 0, &file, &st);
  ASSERT_EQ(st, 0);
  cree(inst(), file, &st);
  ASSERT_EQ(st, 0);
  outil.moteur.WSIPCLOSE(inst(), file, &st);
  const std::string jnl = Linux("C:\\DATA\\CLIENT.JNL");
  const std::size_t avant = kvtest::ReadFile(jnl).size();
  ASSERT_GE(avant, 356u);

  Patche(Linux(fic), 10L * f.wTaille, "X");
  Bilan b = Lance("/NS /M");
  EXPECT_TRUE(b.bComplet) << b.erreur;
  std::string j = kvtest::ReadFile(jnl);
  ASSERT_GT(j.size(), avant + 16);
  std::uint16_t op = 0;
  std::uint32_t offset = 0;
  std::memcpy(&op, j.data() + avant, 2);
  std::memcpy(&offset, j.data() + avant + 8, 4);
  EXPECT_EQ(op, 1);
  EXPECT_EQ(offset, 10u * f.wTaille);
  std::set<int> live = Tous(N);
  live.erase(10);
  EXPECT_EQ(Verifie(live), 0);
}

// What the fatal stop saw in a child: the work folder cleaned, the error
// text sent, the runtime client ended, in that order.
std::vector<std::string>* gRecus = nullptr;
bool gNettoye = false, gFin = false;

[[noreturn]] void ArretFatal(const char* text) {
  bool ok = std::string(text) == "Erreur QF Korvan" && gFin && gRecus && gRecus->size() == 1 &&
            gRecus->back().rfind("ERREUR,", 0) == 0 && gRecus->back().size() > 7;
  ::_exit(ok ? 5 : 6);
}

// The engine's statuses as the tool takes them: the light ones pass, a lock
// ends the loop, a duplicate is tolerated; a serious one cleans up, shows
// its text, ends the runtime client and stops the program.
TEST_F(Reindex, ASeriousEngineStatusStopsTheProgramWithItsText) {
  hote.recus.clear();
  for (u16 st : {0, 1, 2}) EXPECT_EQ(nNDX_Statut(&outil, st, fic, nullptr), 0) << st;
  EXPECT_EQ(nNDX_Statut(&outil, 100, fic, nullptr), 2);
  EXPECT_EQ(nNDX_Statut(&outil, 7, fic, nullptr), 1);
  EXPECT_TRUE(hote.recus.empty());
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    gRecus = &hote.recus;
    outil.fin = [] { gFin = gNettoye; };
    win::SetFatalExitHook(ArretFatal);
    nNDX_Statut(&outil, 31, fic, [] { gNettoye = gRecus->empty(); });
    ::_exit(7);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

// ---- enciphered files ----

// A file enciphered with its data (1) or its data and index (2), made with
// a password the tool does not know: rebuilt from the parameters its header
// gives, in each mode, then read whole with the password.
TEST_F(Reindex, EncipheredFilesRebuiltFromTheirHeader) {
  const std::pair<int, const char*> cas[] = {{1, "/N"}, {2, "/N"}, {2, "/NS"}, {2, "/NC /NCOK"}};
  for (auto [mode, options] : cas) {
    SCOPED_TRACE(std::string("cipher ") + std::to_string(mode) + " " + options);
    std::string text = kAnalyse;
    text.replace(text.find("gen 3"), 5, "gen 3 cipher " + std::to_string(mode));
    Analyse(text);
    ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
    motDePasse = "Secret42";
    Cree(300, {9, 300});
    // The records are stored scrambled: no name can be read in the file.
    ASSERT_EQ(kvtest::ReadFile(Linux(fic)).find(De(1).nom), std::string::npos);
    win::dos::Delete(ndx.c_str());
    Bilan b = Lance(options);
    EXPECT_TRUE(b.bComplet) << b.erreur;
    EXPECT_EQ(b.lRefuses, 0);
    EXPECT_EQ(Verifie(Tous(300, {9, 300})), 0);
    // Without the password the engine refuses the file.
    motDePasse = "Autre";
    std::vector<std::uint8_t> rec(f.wTaille);
    u16 st = 0;
    i16 file = Ouvre(rec, false, &st);
    EXPECT_NE(st, 0);
    if (!st) outil.moteur.WSIPCLOSE(inst(), file, &st);
    win::dos::Delete(fic.c_str());
    win::dos::Delete(ndx.c_str());
  }
}

// ---- the analysis's check-up ----

// The analysis's own description files, described by KVANA4.EXT and kept
// in the folder named like the analysis with ".KVA" (a P file shares the
// description of its file without P): each is checked and rebuilt.
TEST_F(Reindex, TheAnalysisCheckUpRebuildsItsDescriptionFiles) {
  const char* const bases[] = {"DEFFIC", "DEFRUB", "DEFGFI", "DEFGLI", "DEFGSE", "DEFMDL"};
  const std::set<std::string> avecP{"DEFFIC", "DEFRUB", "DEFMDL"};
  std::string ext = "analysis KVANA4 version 5 language 2 ident KVAN\n";
  std::string items = kAnalyse;
  items = items.substr(items.find("item ID"));
  for (const char* b : bases) ext += std::string("file ") + b + " gen 3\n" + items;
  kvfix::KvdAnalysis a;
  ASSERT_EQ(kvfix::ParseKvd(ext, &a), "");
  const std::string kvana4 = "C:\\QSF\\KVANA4.EXT";
  std::string attendu = "Erreur,V\xE9rification de l'analyse C:\\QSF\\GESTION.KVD\nLe fichier KVANA4.EXT est introuvable!\n";
  EXPECT_EQ(nNDX_VerifieAnalyse(&outil, "A=" + ana + " /V"), 0);
  ASSERT_TRUE(hote.A(attendu)) << hote.recus.size();
  ASSERT_EQ(kvfix::WriteKvd(Linux(kvana4), a), "");

  dir = "C:\\QSF\\GESTION.KVA\\";
  win::dos::MakeDir("C:\\QSF\\GESTION.KVA");
  for (const char* b : bases) {
    ASSERT_TRUE(bNDX_Decrit(outil.moteur, kvana4, b, &f));
    Cree(40, {2});
    for (const char* e : {".FIC", ".NDX"})
      if (avecP.count(b)) std::filesystem::copy_file(Linux(dir + b + e), Linux(dir + b + "P" + e));
  }
  for (const char* b : bases)
    for (const char* p : {"", "P"})
      if (!*p || avecP.count(b)) Patche(Linux(dir + b + p + ".NDX"), 261, "#");
  EXPECT_EQ(nNDX_VerifieAnalyse(&outil, "A=" + ana + " /V"), 0);
  // The tool leaves each P file's name standing for its file's.
  for (const char* b : bases) outil.moteur.WSIPSUBSTN(inst(), b, "");
  for (const char* b : bases) {
    ASSERT_TRUE(bNDX_Decrit(outil.moteur, kvana4, b, &f));
    EXPECT_EQ(Verifie(Tous(40, {2})), 0) << b;
    if (!avecP.count(b)) continue;
    outil.moteur.WSIPSUBSTN(inst(), b, (std::string(b) + "P").c_str());
    EXPECT_EQ(Verifie(Tous(40, {2})), 0) << b << "P";
    outil.moteur.WSIPSUBSTN(inst(), b, "");
  }
  // A file of another generation is reported in the check-up's words.
  Patche(Linux(dir + "DEFGSE.FIC"), 1, "104");
  hote.recus.clear();
  EXPECT_EQ(nNDX_VerifieAnalyse(&outil, "A=" + ana + " /V"), 1);
  EXPECT_TRUE(hote.A("Erreur,R\xE9indexation de C:\\QSF\\GESTION.KVA\\DEFGSE.FIC\n"
                     "Le fichier est de g\xE9n\xE9ration 4 alors que le .KVD est de g\xE9n\xE9ration 3\n"));
}

// ---- memos ----

// Each live record's memo (its reference in the record) read back whole
// after a rebuild and after a compaction, whose records move.
TEST_F(Reindex, MemosReadBackAfterARebuildAndACompaction) {
  std::string text = kAnalyse;
  text.insert(text.find("key NOMVILLE"), "item NOTE type 15 size 20\n");
  Analyse(text);
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
  constexpr int P_NOTE = P_SOLDE + 8;
  auto ecrit = reinterpret_cast<decltype(&::WSIPMMOMODL)>(win::GetProcAddress(outil.moteur.h, "WSIPMMOMODL"));
  auto lit = reinterpret_cast<decltype(&::WSIPMMOLITL)>(win::GetProcAddress(outil.moteur.h, "WSIPMMOLITL"));
  ASSERT_TRUE(ecrit && lit);
  facteurMemo = 1;
  auto memo = [](int i) { return "memo " + std::to_string(i) + std::string(std::size_t(i % 300), 'x'); };
  const int N = 200;
  const std::set<int> supprimes{1, 50, 51, 199};
  Cree(N, supprimes);
  std::vector<std::uint8_t> rec(f.wTaille);
  u16 st = 0;
  i16 file = Ouvre(rec, false, &st);
  ASSERT_EQ(st, 0);
  for (i32 n = 1; n <= N; ++n) {
    if (supprimes.count(n)) continue;
    i16 del = 0, live = 0;
    outil.moteur.WSIPGET(inst(), &del, &live, file, &st, n, -1);
    ASSERT_EQ(st, 0);
    std::string m = memo(n);
    i32 ref = 0;
    ecrit(inst(), file, n, 0, m.data(), i32(m.size()), &ref, &st);
    ASSERT_EQ(st, 0);
    std::memcpy(rec.data() + P_NOTE, &ref, 4);
    outil.moteur.WSIPPUT(inst(), file, &st, n);
    ASSERT_EQ(st, 0);
  }
  outil.moteur.WSIPCLOSE(inst(), file, &st);
  for (const char* options : {"/N", "/NC /NCOK"}) {
    SCOPED_TRACE(options);
    win::dos::Delete(ndx.c_str());
    Bilan b = Lance(options);
    ASSERT_TRUE(b.bComplet) << b.erreur;
    file = Ouvre(rec, false, &st);
    ASSERT_EQ(st, 0);
    std::set<int> vus;
    i32 n = 0;
    for (suite(inst(), 16, 1, file, &st, &n, -1, 1); st == 0; suite(inst(), 14, 1, file, &st, &n, -1, 1)) {
      const int i = (Lit(rec.data()).id - 1000) / 3;
      i32 ref = 0;
      std::memcpy(&ref, rec.data() + P_NOTE, 4);
      std::string m(400, '\0');
      i32 longueur = 0;
      u16 s2 = 0;
      lit(inst(), file, ref, m.data(), i32(m.size()), &longueur, &s2);
      EXPECT_EQ(s2, 0);
      EXPECT_EQ(m.substr(0, std::size_t(longueur)), memo(i)) << "record " << n;
      vus.insert(i);
    }
    EXPECT_EQ(vus, Tous(N, supprimes));
    outil.moteur.WSIPCLOSE(inst(), file, &st);
  }
}

// ---- the older index layout ----

// An index of the current layout rewritten in the older one (up to 10
// keys, a 324-byte header, the same pages): the fields of the current
// header moved to their older places, the rest of block 0 cleared.
std::string VersQF3(const std::string& ndx) {
  std::string b = ndx;
  std::string h(324, '\0');
  auto place = [&](std::size_t from, std::size_t to, std::size_t n) { h.replace(to, n, ndx, from, n); };
  place(0, 0, 20);       // depths
  place(46, 20, 40);     // roots
  place(138, 60, 20);    // key lengths
  place(184, 80, 12);    // first free page, free pages, end of the file
  place(196, 92, 65);    // path
  h[157] = '@';
  place(262, 158, 22);   // key count, pointer size, next record, scramble word, free-record lists
  place(284, 180, 2);    // generation
  place(302, 182, 4);    // modification counter, bytes of the inline list
  place(306, 186, 120);  // inline list (30 numbers)
  place(466, 306, 8);    // last number handed out, use counter
  b.replace(0, 734, std::string(734, '\0'));
  b.replace(0, h.size(), h);
  return b;
}

// ---- 100,000 records with 5 keys and memos ----

// One file at scale, its index deleted, damaged in each way the engine
// reports or left in the older layout, rebuilt in each mode: every key
// browsed whole (each live record once, in key order, its contents whole)
// and every live record's memo read back.
class Echelle : public Reindex {
 protected:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr int N = 10000;  // every access checked: a tenth, within a test's time
#else
  static constexpr int N = 100000;
#endif
  static constexpr int P_NOTE = P_SOLDE + 8;
  const std::set<int> effaces{1, 2, N / 20, N * 7 / 9, N};
  const int abime = N / 8 + 1;  // a damaged record (status byte 'X')
  decltype(&::WSIPMMOMODL) ecritMemo = nullptr;
  decltype(&::WSIPMMOLITL) litMemo = nullptr;
  std::string donnees, memos, index;  // the file as made

  static std::string Texte(bool soldeCle) {
    std::string t = R"(
analysis GESTION version 5 language 2 ident ABCD
file CLIENT dir C:\DATA gen 3
item ID type 5 size 4 unique
item NOM type 2 size 13 dup
item VILLE type 2 size 9 dup
item AGE type 4 size 1 dup
item SOLDE type 7 size 8 dup
item NOTE type 15 size 20
)";
    if (!soldeCle) t.replace(t.find("size 8 dup"), 10, "size 8");
    return t;
  }
  static std::string Memo(int i) { return "memo " + std::to_string(i) + std::string(std::size_t(i % 97), 'm'); }

  void Decrit(bool soldeCle) {
    Analyse(Texte(soldeCle));
    ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &f));
    f.physique = "CLIENT";
    f.repertoire = "C:\\DATA\\";
  }

  void SetUp() override {
    Reindex::SetUp();
    ecritMemo = reinterpret_cast<decltype(ecritMemo)>(win::GetProcAddress(outil.moteur.h, "WSIPMMOMODL"));
    litMemo = reinterpret_cast<decltype(litMemo)>(win::GetProcAddress(outil.moteur.h, "WSIPMMOLITL"));
    ASSERT_TRUE(ecritMemo && litMemo);
    facteurMemo = 1;
    win::WriteProfileString("KORVAN", "KVINDEX", "NORMAL");
    Exclusif();
  }
  // The test's own reads in exclusive use, so that browsing 100,000
  // records takes no lock at each step; the tool runs in its own mode.
  void Exclusif(bool on = true) {
    u16 st = 0;
    outil.moteur.WSIPOPTION(inst(), 4, on ? 2 : 0, &st);
  }
  void TearDown() override {
    win::WriteProfileString("KORVAN", "KVINDEX", nullptr);
    Reindex::TearDown();
  }

  // The records, each with its memo, then the deleted ones removed and one
  // record damaged; the three files kept to start each case from.
  void Fabrique(bool soldeCle = true) {
    Decrit(soldeCle);
    Cree(N, effaces, [this](i16 file, i32 n, std::vector<std::uint8_t>& rec) {
      std::string m = Memo((Lit(rec.data()).id - 1000) / 3);
      i32 ref = 0;
      u16 st = 0;
      ecritMemo(inst(), file, n, 0, m.data(), i32(m.size()), &ref, &st);
      ASSERT_EQ(st, 0);
      std::memcpy(rec.data() + P_NOTE, &ref, 4);
      outil.moteur.WSIPPUT(inst(), file, &st, n);
      ASSERT_EQ(st, 0);
    });
    Patche(Linux(fic), long(abime) * f.wTaille, "X");
    donnees = kvtest::ReadFile(Linux(fic));
    memos = kvtest::ReadFile(Linux("C:\\DATA\\CLIENT.MMO"));
    index = kvtest::ReadFile(Linux(ndx));
    ASSERT_FALSE(memos.empty());
  }
  void Remet() {
    ASSERT_TRUE(kvtest::WriteFile(Linux(fic), donnees));
    ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\DATA\\CLIENT.MMO"), memos));
    ASSERT_TRUE(kvtest::WriteFile(Linux(ndx), index));
  }
  std::set<int> Vivants() {
    std::set<int> s = Tous(N, effaces);
    s.erase(abime);
    return s;
  }

  // Each live record's memo, by its reference in the record, read whole.
  void VerifieMemos(const std::set<int>& vivants) {
    std::vector<std::uint8_t> rec(f.wTaille);
    u16 st = 0;
    i16 file = Ouvre(rec, false, &st);
    ASSERT_EQ(st, 0);
    std::set<int> vus;
    std::string m(200, '\0');
    i32 n = 0;
    for (suite(inst(), 16, 1, file, &st, &n, -1, 1); st == 0; suite(inst(), 14, 1, file, &st, &n, -1, 1)) {
      const int i = (Lit(rec.data()).id - 1000) / 3;
      i32 ref = 0, longueur = 0;
      std::memcpy(&ref, rec.data() + P_NOTE, 4);
      u16 s2 = 0;
      litMemo(inst(), file, ref, m.data(), i32(m.size()), &longueur, &s2);
      if (s2 || m.compare(0, std::size_t(longueur), Memo(i)) != 0 || std::size_t(longueur) != Memo(i).size()) {
        ADD_FAILURE() << "memo of record " << n << " (" << s2 << ")";
        break;
      }
      vus.insert(i);
    }
    EXPECT_EQ(vus, vivants);
    outil.moteur.WSIPCLOSE(inst(), file, &st);
  }

  // A rebuild with `options` and the KVINDEX words `ini`, then the file
  // read back; `compacte`: the deleted and damaged records gone from it.
  void Reconstruit(const std::string& options, const char* ini, bool compacte, const std::set<int>& vivants,
                   int endommages) {
    win::WriteProfileString("KORVAN", "KVINDEX", ini);
    Exclusif(false);
    Bilan b = Lance(options);
    Exclusif();
    ASSERT_TRUE(b.bComplet) << b.erreur;
    EXPECT_EQ(b.lEnreg, N);
    EXPECT_EQ(b.lRefuses, 0);
    EXPECT_EQ(b.lEndommages, compacte ? 0 : endommages);
    const std::string h = kvtest::ReadFile(Linux(ndx));
    ASSERT_GT(h.size(), 1024u);
    EXPECT_EQ(h[261], '@');  // the current layout
    EXPECT_EQ(Verifie(vivants, 5), 0);
    VerifieMemos(vivants);
    const std::string now = kvtest::ReadFile(Linux(fic));
    if (compacte) {
      EXPECT_EQ(now.size(), (vivants.size() + 1) * f.wTaille);
      for (std::size_t r = 1; r < now.size() / f.wTaille; ++r)
        if (now[r * f.wTaille] != ' ') {
          ADD_FAILURE() << "record " << r << " is not live after compacting";
          break;
        }
    } else {
      EXPECT_EQ(now.size(), donnees.size());
    }
  }
};

// Each mode from a deleted index: normal, fast, compacting, and a selective
// run, which with no trees to keep rebuilds every key.
TEST_F(Echelle, EachModeRebuildsADeletedIndex) {
  Fabrique();
  struct Cas {
    const char* nom;
    const char* options;
    const char* ini;
    bool compacte;
    const char* cles;
  } cas[] = {
      {"normal", "/N /M", "NORMAL", false, ""},
      {"fast", "/N /M", "FAST", false, ""},
      {"automatic", "/N /M", "", false, ""},
      {"compacting", "/NC /NCOK /M", "", true, ""},
      {"selective", "/N /M", "", false, "2,2"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Remet();
    outil.listeCles = c.cles;
    win::dos::Delete(ndx.c_str());
    EXPECT_NE(Etat(5), 0);
    Reconstruit(c.options, c.ini, c.compacte, Vivants(), 1);
  }
}

// The other trees are kept as they are: the record left live in them.
TEST_F(Echelle, ASelectiveRunAddsTheKeyTheAnalysisGained) {
  Fabrique(false);
  Patche(Linux(fic), long(abime) * f.wTaille, " ");
  std::set<int> vivants = Vivants();
  vivants.insert(abime);
  EXPECT_EQ(Verifie(vivants, 4), 0);
  Decrit(true);
  EXPECT_NE(Etat(5), 0);  // 4 keys where the analysis has 5
  outil.listeCles = "-1,5,-8";
  Reconstruit("/N /M", "", false, vivants, 0);
}

// Each of the engine's damage cases, and the older layout, which the engine
// refuses as such (46) and the tool rebuilds into the current one.
TEST_F(Echelle, EachDamagedIndexAndTheOlderLayoutRebuilt) {
  Fabrique();
  std::set<int> indexes = Vivants();  // the damaged record is in the index as made
  indexes.insert(abime);
  ASSERT_EQ(Verifie(indexes, 5), 0);
  std::uint32_t racine2 = 0;
  std::memcpy(&racine2, index.data() + 46 + 4, 4);
  struct Cas {
    const char* nom;
    std::function<void()> abime;
    u16 etat;  // what the engine answers before the rebuild (0: any failure)
    const char* options;
    const char* ini;
    const char* cles;  // a key list: selective
  } cas[] = {
      {"cut after its header", [&] { ASSERT_EQ(::truncate(Linux(ndx).c_str(), 1024), 0); }, 0, "/N /M", "NORMAL", ""},
      {"a root zeroed", [&] { Patche(Linux(ndx), long(racine2) + 16, std::string(900, '\0')); }, 0, "/N /M", "FAST", "2,2"},
      {"a page of key 2 zeroed", [&] { Patche(Linux(ndx), 3 * 1024 + 100, std::string(600, '\0')); }, 0, "/N /M", "FAST", ""},
      {"key count changed", [&] { Patche(Linux(ndx), 262, std::string(1, '\x03')); }, 0, "/NC /NCOK /M", "", ""},
      {"next record beyond the file", [&] { Patche(Linux(ndx), 266, std::string(4, '\x7F')); }, 0, "/N /M", "", ""},
      {"mark gone", [&] { Patche(Linux(ndx), 261, "#"); }, 46, "/N /M", "NORMAL", "1,1"},
      {"older layout, normal", [&] { kvtest::WriteFile(Linux(ndx), VersQF3(index)); }, 46, "/N /M", "NORMAL", ""},
      {"older layout, fast", [&] { kvtest::WriteFile(Linux(ndx), VersQF3(index)); }, 46, "/N /M", "FAST", ""},
      {"older layout, selective", [&] { kvtest::WriteFile(Linux(ndx), VersQF3(index)); }, 46, "/N /M", "", "3,3"},
      {"older layout, compacting", [&] { kvtest::WriteFile(Linux(ndx), VersQF3(index)); }, 46, "/NC /NCOK /M", "", ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Remet();
    c.abime();
    const u16 etat = Etat(5);
    if (c.etat) EXPECT_EQ(etat, c.etat);
    else EXPECT_NE(etat, 0);
    outil.listeCles = c.cles;
    Reconstruit(c.options, c.ini, std::string(c.options).find("/NC") != std::string::npos, Vivants(), 1);
  }
}

// ---- listings ----

using Lignes = std::vector<std::string>;

Lignes Description(Outil* o, const Fichier& f, std::size_t limit = 600) {
  Listage l;
  l.o = o;
  l.limite = limit;
  EXPECT_TRUE(bNDX_ListeAnalyse(&l, f));
  return l.lignes;
}

// The description of a file in its analysis, French and English, with the
// extra settings each line reads; the registry's heading only when the
// analysis has one; no line past the caller's limit less 5.
TEST_F(Reindex, TheDescriptionListingOfAFile) {
  Analyse(R"(
analysis GESTION version 5 language 2 ident ABCD
file CLIENT prefix CL label "Clients" dir C:\DATA gen 3
item ID type 5 size 4 unique
item NOM type 2 size 13 dup
file STOCK prefix ST label "Articles" dir C:\STOCK ext DAT gen 7 journal 18 jdir 4 jpath C:\JNL cipher 2 oem autoid exchange 64
item REF type 2 size 10 unique
item QTE type 5 size 4 dup
)");
  const std::string sep(120, '-');
  Fichier client, stock;
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &client));
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "STOCK", &stock));
  EXPECT_EQ(Description(&outil, client),
            (Lignes{sep, "Informations contenues dans le descripteur C:\\QSF\\GESTION.KVD (V5)", sep,
                    "Fichier                    : CLIENT", "Identifiant d'analyse      : 65 66 67 68 ",
                    "Taille                     : 20 octets par enregistrement", "Cryptage                   : Aucun",
                    "Langage                    : Microsoft C", "Libell\xE9                    : Clients",
                    "Abr\xE9viation                : CL", "R\xE9pertoire                 : C:\\DATA",
                    "Extension                  : FIC", "G\xE9n\xE9ration                 : 3",
                    "Type                       : Index\xE9", "Journal                    : Non",
                    "Fichier au format          : langage", "Accents                    : Au format Windows/ANSI.",
                    "Identifiant automatique    : Non."}));
  ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\QSF\\GESTION.REP"), ""));
  outil.bAnglais = true;
  EXPECT_EQ(Description(&outil, stock),
            (Lignes{sep, "Informations from description file C:\\QSF\\GESTION.KVD (V5)", sep,
                    "File                       : STOCK", "Description string         : 65 66 67 68 ",
                    "Record size                : 17 bytes per record", "Encryption                 : of data and index",
                    "Language                   : Microsoft C", "Description                : Articles",
                    "Abbreviation               : ST", "Directory                  : C:\\STOCK",
                    "Extension                  : DAT", "Generation                 : 7",
                    "Type                       : Indexed", "Journaling                 : Data and index without encryption",
                    "Log directory              : C:\\JNL", "File format                : exchange ",
                    "Lowercases                 : DOS/OEM.", "Auto identifier            : Yes.", sep,
                    "Information from file STOCK ", sep}));
  // Each line also went to the window's list.
  EXPECT_TRUE(hote.A("Liste,Ajoute,Liste1,Abbreviation               : ST"));
  EXPECT_EQ(Description(&outil, stock, 10).size(), 5u);
}

// A data file and its index as their headers show them, and each way they
// can be missing, damaged or of another layout.
TEST_F(Reindex, TheDataFileAndIndexListings) {
  Cree(20, {3, 5});
  outil.bAnglais = true;
  const Affectation a{"CLIENT", "", "C:\\DATA\\"};
  auto donnees = [&] {
    Listage l;
    l.o = &outil;
    vNDX_ListeDonnees(&l, f, a);
    return l.lignes;
  };
  auto index = [&] {
    Listage l;
    l.o = &outil;
    vNDX_ListeIndex(&l, f, a);
    return l.lignes;
  };
  const std::string entete = kvtest::ReadFile(Linux(fic)).substr(0, 19);
  char dernier[80];
  i32 id = 0;
  std::memcpy(&id, entete.data() + 15, 4);
  std::snprintf(dernier, sizeof dernier, "    Last identifier       : %ld", static_cast<long>(id));
  EXPECT_EQ(donnees(), (Lignes{"Information from data file C:\\DATA\\CLIENT.FIC", "    Description string    : -35 -34 -33 -32 ",
                               "    Encryption            : None", "    Record size           : 0038  bytes per record",
                               "    Generation            : 03", "    Records count         : 20", dernier,
                               "    Memo file             : No"}));
  const long blocs = static_cast<long>(kvtest::ReadFile(Linux(ndx)).size() / 1024);
  Lignes attendu{"Informations from index file C:\\DATA\\CLIENT.NDX", "    NDX Format : QF4",
                 "    Generation : 3", "    Block size : 1024 bytes per block",
                 "    Blocks     : " + std::to_string(blocs), "    Encryption : None", "    Keys       : 6",
                 "    Records    : 20", "    Deleted    : 2",
                 "   1    Type  : Numerical    , size      : 4", "   2    Type  : Alphabetical , size      : 12",
                 "   3    Type  : Alphabetical , size      : 8", "   4    Type  : Numerical    , size      : 1",
                 "   5    Type  : Numerical    , size      : 8", "   6    Type  : Alphabetical , size      : 20"};
  EXPECT_EQ(index(), attendu);
  // The same index in the older layout shows the same fields.
  const std::string intact = kvtest::ReadFile(Linux(ndx));
  ASSERT_TRUE(kvtest::WriteFile(Linux(ndx), VersQF3(intact)));
  attendu[1] = "    NDX Format : QF3";
  EXPECT_EQ(index(), attendu);
  ASSERT_TRUE(kvtest::WriteFile(Linux(ndx), intact));
  ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\DATA\\CLIENT.MMO"), "memo"));
  EXPECT_EQ(donnees().back(), "    Memo file             : Yes");

  Patche(Linux(fic), 4, "X");
  EXPECT_EQ(donnees().at(1), "------- Damaged or locked file -------");
  Patche(Linux(ndx), 261, "$");
  EXPECT_EQ(index().at(1), "------- Old or damaged file -------");
  win::dos::Delete(fic.c_str());
  win::dos::Delete(ndx.c_str());
  EXPECT_EQ(donnees(), (Lignes{"Information from data file C:\\DATA\\CLIENT.FIC", "-------- File not found --------"}));
  EXPECT_EQ(index(), (Lignes{"Informations from index file C:\\DATA\\CLIENT.NDX", "------- File not found -------"}));
  // A file without an index has no index listing.
  Fichier direct = f;
  direct.wType = 0;
  Listage l;
  l.o = &outil;
  vNDX_ListeIndex(&l, direct, a);
  EXPECT_TRUE(l.lignes.empty());
}

// The assignments listed: the file's own entry, then its registry lines,
// a line that repeats an earlier one byte for byte dropped.
TEST_F(Reindex, TheAssignmentsOfAFile) {
  ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\QSF\\GESTION.REP"),
                                LigneRegistre("CLIENT", "CLI2", "C:\\AUTRE") + LigneRegistre("FOURNIS", "F1", "C:\\F") +
                                    LigneRegistre("CLIENT", "CLI3", "C:\\X", ';') + LigneRegistre("CLIENT", "CLI2", "C:\\AUTRE") +
                                    LigneRegistre("CLIENT", "CLI4", "D:")));
  std::vector<std::string> vus;
  for (const Affectation& a : vNDX_Affectations(f)) vus.push_back(a.physique + "|" + a.texte + "|" + a.repertoire);
  EXPECT_EQ(vus, (std::vector<std::string>{"CLIENT||C:\\DATA\\", "CLI2|C:\\AUTRE|C:\\AUTRE\\", "CLI4|D:|D:"}));
}

// ---- the list browser ----

// A window with the column "vision" as the browser sees it: the rows it
// shows, the indicators, the keys the user presses in turn.
struct Ecran {
  std::int32_t V = 3, E = 0;
  std::vector<std::string> rangees;
  std::deque<std::string> touches;
  std::vector<std::string> recus;
  std::string haut, bas;
  Reponse courant;  // what ECRAN,COURANT answers
  int beeps = 0;
  Reponse operator()(const std::string& c) {
    recus.push_back(c);
    auto commence = [&](const char* p) { return c.rfind(p, 0) == 0; };
    if (rangees.empty()) rangees.assign(std::size_t(V), "?");
    if (c == "ECRAN,XVAR,haut") return {"", 1, ""};
    if (c == "ECRAN,XVAR,ASC") return {"", E, ""};
    if (c == "ECRAN,XVAR,vision") return {"", V, ""};
    if (c == "ECRAN,RECUPERE,haut") return {"", 0, "^^^"};
    if (c == "ECRAN,RECUPERE,bas") return {"", 0, "vvv"};
    if (c == "ECRAN,COURANT") return courant;
    if (c == "ECRAN,SAISIE/CR") {
      std::string k = touches.empty() ? "ESC" : touches.front();
      if (!touches.empty()) touches.pop_front();
      return {k, 0, ""};
    }
    if (c == "BEEP") ++beeps;
    if (commence("AFFICHE,haut=")) haut = c.substr(13);
    if (commence("AFFICHE,bas=")) bas = c.substr(12);
    if (commence("AFFICHE,Vision,")) {
      std::size_t eq = c.find('=');
      rangees.at(std::size_t(std::stoi(c.substr(15, eq - 15)) - 1)) = c.substr(eq + 1);
    }
    if (c == "SCROLLING,MONTE,vision,1") rangees.erase(rangees.begin()), rangees.push_back("?");
    if (c == "SCROLLING,DESCEND,vision,1") rangees.insert(rangees.begin(), "?"), rangees.pop_back();
    return {};
  }
};

class Navigateur : public testing::Test {
 protected:
  Ecran ecran;
  Outil outil;
  std::vector<std::string> items;
  Navigation nav;
  std::int32_t choisi = -2;
  void SetUp() override {
    outil.envoi = [this](const std::string& c) { return ecran(c); };
  }
  std::string Navigue(std::initializer_list<const char*> keys) {
    ecran.touches.assign(keys.begin(), keys.end());
    return sNDX_Navigue(&outil, &items, &nav, &choisi);
  }
  // What the rows show from the first shown item on.
  std::vector<std::string> Page() const {
    std::vector<std::string> p;
    for (std::int32_t r = 0; r < ecran.V; ++r) {
      std::size_t i = std::size_t(nav.premier + r);
      p.push_back(i < items.size() ? items[i] : "");
    }
    return p;
  }
};

// The keys move the current row and the page; the rows always show the
// items of the page; the ends beep; the indicators follow what lies
// beyond; the key that ends gives the item of the current row.
TEST_F(Navigateur, KeysMoveTheRowAndThePage) {
  for (int i = 0; i < 10; ++i) items.push_back("ligne " + std::to_string(i));
  EXPECT_EQ(Navigue({"FLB", "FLB", "FLB", "FLB"}), "ESC");
  EXPECT_EQ(nav.premier, 2);
  EXPECT_EQ(nav.ligne, 3);
  EXPECT_EQ(ecran.rangees, Page());
  EXPECT_EQ(ecran.beeps, 0);
  EXPECT_EQ(ecran.haut, "^^^");
  EXPECT_EQ(ecran.bas, "vvv");
  EXPECT_EQ(choisi, 4);
  EXPECT_TRUE(std::count(ecran.recus.begin(), ecran.recus.end(),
                         "Sortie,ESC=A,TF9=V,RET=V,PGU=A,PGD=A,HOM=A,END=A,FLB=A,FLH=A"));

  EXPECT_EQ(Navigue({"HOM", "FLH", "PGD", "PGD", "PGD", "*H*", "END", "FLB", "RET"}), "RET");
  EXPECT_EQ(ecran.beeps, 2);
  EXPECT_EQ(nav.premier, 7);
  EXPECT_EQ(ecran.rangees, Page());
  EXPECT_EQ(choisi, 9);
  EXPECT_EQ(ecran.haut, "^^^");
  EXPECT_EQ(ecran.bas, "\xB7\xB7\xB7");
}

// On an empty list: empty rows, and the first move beeps.
TEST_F(Navigateur, AnEmptyListShowsEmptyRows) {
  EXPECT_EQ(Navigue({"FLB"}), "ESC");
  EXPECT_EQ(ecran.rangees, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(ecran.beeps, 1);
  EXPECT_EQ(choisi, -1);
  EXPECT_EQ(ecran.haut, "\xB7\xB7\xB7");
}

// The marking mode: TF2 toggles the mark of the current item and moves
// down; a click on the elevator jumps to its place in the list.
TEST_F(Navigateur, MarksAndTheElevator) {
  for (int i = 0; i < 20; ++i) items.push_back(" item " + std::to_string(i));
  nav.bMarque = true;
  ecran.E = 6;
  ecran.courant = {"", 5, "", "ASC"};
  EXPECT_EQ(Navigue({"TF2", "TF2", "FLH", "TF2", "TF9", "RET"}), "RET");
  EXPECT_EQ(items[0], "*item 0");
  EXPECT_EQ(items[1], " item 1");
  EXPECT_TRUE(std::count(ecran.recus.begin(), ecran.recus.end(),
                         "Sortie,ESC=A,TF9=V,RET=V,PGU=A,PGD=A,HOM=A,END=A,FLB=A,FLH=A,TF2=A"));
  // Row 5 of an elevator of 6 rows: (5 - 1) x (20 - 3 - 1) / (6 - 2).
  EXPECT_EQ(nav.premier, 16);
  EXPECT_EQ(ecran.rangees, Page());
  EXPECT_EQ(ecran.recus.back(), "ECRAN,RECUPERE,vision");
  EXPECT_TRUE(std::count(ecran.recus.begin(), ecran.recus.end(), std::string("AFFICHE,ASC,5=") + char(219)));
}

// ---- the side tools ----

// Samples of a straight line, an exponential and a power law: each is
// recognised and predicts beyond the samples; two samples, a constant or a
// sample no model can take predict nothing more than they can.
TEST(Estimateur, TheBestFittingModelPredicts) {
  struct Cas {
    const char* nom;
    double (*y)(double);
  };
  const Cas cas[] = {{"line", [](double x) { return 3 + 2 * x; }},
                     {"exponential", [](double x) { return std::exp(0.5 * x); }},
                     {"power", [](double x) { return 2 * std::pow(x, 1.5); }},
                     {"falling line", [](double x) { return 4 - x; }}};
  for (const Cas& c : cas) {
    Estimateur e;
    vNDX_DebutEstimation(&e);
    double y = 0;
    for (int x = 1; x <= 6; ++x) {
      EXPECT_EQ(bNDX_Prevoit(e, 10, &y), x > 3) << c.nom << " after " << x - 1;
      vNDX_AjouteEchantillon(&e, x, c.y(x));
    }
    ASSERT_TRUE(bNDX_Prevoit(e, 10, &y)) << c.nom;
    EXPECT_NEAR(y, c.y(10), 1e-6 * std::abs(c.y(10)) + 1e-9) << c.nom;
  }
  Estimateur e;
  for (int x = 1; x <= 5; ++x) vNDX_AjouteEchantillon(&e, x, 7);
  double y = 0;
  EXPECT_FALSE(bNDX_Prevoit(e, 10, &y));
}

TEST(Aides, TheTimeLeftFromTheRate) {
  Cadence c;
  c.abDebut[0] = 10;
  const std::uint8_t t5[3] = {10, 0, 5}, t20[3] = {10, 0, 20}, t40[3] = {10, 0, 40};
  EXPECT_EQ(sNDX_TempsRestant(&c, 50, 1000, t5), "");  // not 10 seconds yet
  EXPECT_EQ(sNDX_TempsRestant(&c, 200, 1000, t20), "00h02'40\"");  // (0 + 10) / 2 records a second
  EXPECT_EQ(sNDX_TempsRestant(&c, 980, 1000, t40), "< 1 minute");
  const std::uint8_t t1h[3] = {11, 0, 0};
  Cadence lent;
  lent.abDebut[0] = 10;
  EXPECT_EQ(sNDX_TempsRestant(&lent, 3600, 100000, t1h), "53h33'20\"");  // half a record a second
}

TEST(Aides, TheArgumentCounter) {
  const std::pair<const char*, int> cas[] = {{"A=X G=Y /N /M", 4}, {"/NS/M  G=Y", 3}, {"", 0}, {"   ", 0}, {"A=B", 1}};
  for (auto [text, n] : cas) EXPECT_EQ(nNDX_CompteArguments(text), n) << text;
}

// The assignment written into the analysis is what the analysis then
// describes; a drive's root keeps its backslash, another folder loses it.
TEST_F(Reindex, TheAssignmentWrittenIntoTheAnalysis) {
  ASSERT_TRUE(bNDX_EcritAffectation(f, "CLI9", "C:\\AUTRE\\"));
  Fichier g;
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &g));
  EXPECT_EQ(g.physique, "CLI9");
  EXPECT_EQ(g.repertoireAnalyse, "C:\\AUTRE");
  EXPECT_EQ(g.wTaille, f.wTaille);
  EXPECT_EQ(g.creation, f.creation);
  ASSERT_TRUE(bNDX_EcritAffectation(f, "CLIENT", "D:\\"));
  ASSERT_TRUE(bNDX_Decrit(outil.moteur, ana, "CLIENT", &g));
  EXPECT_EQ(g.repertoireAnalyse, "D:\\");
}

TEST_F(Reindex, TheFileCutAndTheHourglass) {
  ASSERT_TRUE(kvtest::WriteFile(Linux("C:\\DATA\\COUPE.BIN"), std::string(100, 'x')));
  ASSERT_TRUE(bNDX_Coupe("C:\\DATA\\COUPE.BIN", 40));
  EXPECT_EQ(kvtest::ReadFile(Linux("C:\\DATA\\COUPE.BIN")), std::string(40, 'x'));
  EXPECT_FALSE(bNDX_Coupe("C:\\DATA\\AUCUN.BIN", 0));

  const win::HCURSOR avant = win::GetCursor();
  vNDX_Sablier(true);
  EXPECT_EQ(win::GetCursor(), win::LoadCursor(0, win::IDC_WAIT));
  vNDX_Sablier(false);
  EXPECT_EQ(win::GetCursor(), avant);
}

// ---- the tool's windows, from its own library, shown by the runtime ----

// The tool run in a task of its own, a client of the runtime with the
// tool's library and project open; the test's task drives its windows.
class Fenetres : public Reindex {
 protected:
  Bilan bilan;
  bool fini = false, lance = false;
  std::uint16_t cle = 0;
  std::string commande;
  bool ligne = false;  // the command is the program's whole command line
  std::function<void(Outil*)> corps;  // run in place of the command, when set

  void SetUp() override {
    Reindex::SetUp();
    win::dos::MakeDir("C:\\NDX");
    std::filesystem::copy_file(KV_NDX_BIBLI, Linux("C:\\NDX\\KVINDX.KVL"));
  }
  void TearDown() override {
    // A tool still waiting in a window is sent away, so that its task
    // ends before the fixture does.
    for (int i = 0; lance && !fini && i < 20; ++i) {
      ADD_FAILURE() << "the tool still waits in a window";
      for (const char* w : {"LISTEKVD", "LLISTE", "QFINDM"})
        if (win::HWND h = vz::Handle(cle, (std::string(w) + ".ANNULER").c_str()); h && win::IsWindowVisible(h))
          Clic((std::string(w) + ".ANNULER").c_str());
      vz::Attend([&] { return fini; });
    }
    Reindex::TearDown();
  }

  static void Main(void* arg) {
    auto* self = static_cast<Fenetres*>(arg);
    {
      kvhost::Client c(win::GetCurrentTask(), vz::Entrees());
      if (c.Register()) {
        self->cle = win::SelectorOf(c.data());
        self->outil.envoi = [&](const std::string& cmd) {
          kvhost::Reponse a = c.Send(cmd);
          return stNDX_Reponse(a.key, a.text, a.contents, a.field);
        };
        if (self->outil.Envoie("BIBLI,DISK,C:\\NDX\\KVINDX.KVL").code != "*E*") self->outil.Envoie("Projet,KVINDX");
        if (self->corps) self->corps(&self->outil);
        else if (self->ligne) vNDX_LigneDeCommande(&self->outil, self->commande);
        else self->bilan = stNDX_Reindexe(&self->outil, self->commande);
        self->outil.envoi = nullptr;
      }
    }
    self->fini = true;
  }

  void Lance(const std::string& command, bool whole = false) {
    commande = command;
    ligne = whole;
    lance = true;
    win::TaskSpawn("KVNDX416", 1024, Main, this);
    ASSERT_TRUE(vz::Attend([&] { return cle != 0 || fini; }));
  }

  // The tool's window of that name once it shows.
  win::HWND Montre(const char* name) {
    win::HWND h = 0;
    return vz::Attend([&] { return (h = vz::Handle(cle, name)) && win::IsWindowVisible(h); }) ? h : 0;
  }
  void Golden(win::HWND h, const char* name) {
    for (int i = 0; i < 200; ++i) win::Yield();
    std::string why = win::gfx::png::CheckGolden(vz::Capture(h), std::string(KV_NDX_GOLDEN_DIR) + "/" + name, 0, 0);
    EXPECT_TRUE(why.empty()) << why;
  }
  void Clic(const char* name) {
    win::HWND h = vz::Handle(cle, name);
    ASSERT_NE(h, 0) << name;
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

// Nothing given on the command: the analysis, the file and its assignment
// chosen in the lists, the kind in its window, the index rebuilt.
TEST_F(Fenetres, FilesChosenInTheListsThenRebuilt) {
  const int N = 300;
  Cree(N);
  win::dos::Delete(ndx.c_str());
  Lance("");
  win::HWND analyses = Montre("LISTEKVD");
  ASSERT_NE(analyses, 0);
  Golden(analyses, "listekvd.png");
  Clic("LISTEKVD.OK");
  win::HWND fichiers = Montre("LLISTE");
  ASSERT_NE(fichiers, 0);
  EXPECT_EQ(vz::Texte(fichiers), "Liste des fichiers");
  Golden(fichiers, "lliste.png");
  Clic("LLISTE.OK");
  ASSERT_TRUE(vz::Attend([&] {
    win::HWND h = vz::Handle(cle, "LLISTE");
    return h && vz::Texte(h) == "Liste des Affectations d'un Fichier";
  }));
  Clic("LLISTE.OK");
  win::HWND type = Montre("QFINDM");
  ASSERT_NE(type, 0);
  Golden(type, "qfindm.png");
  Clic("QFINDM.HNN");
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
  EXPECT_TRUE(bilan.bComplet) << bilan.erreur;
  EXPECT_EQ(bilan.lEnreg, N);
  EXPECT_EQ(Verifie(Tous(N)), 0);
}

// Each mode from the kind's window, clicked: fast (the KVINDEX word), a
// selective run (the command's key list), damaged records removed, and
// compaction once its question is answered.
TEST_F(Fenetres, EachModeChosenInTheKindWindow) {
  const int N = 400;
  const std::set<int> effaces{3, 200, N};
  struct Cas {
    const char* nom;
    const char* bouton;
    const char* options;
    const char* ini;
    bool abime;  // record 100 damaged
  } cas[] = {
      {"fast", "QFINDM.HNN", "", "FAST", false},
      {"selective", "QFINDM.HNN", " /CLE=2,2", "NORMAL", false},
      {"damaged removed", "QFINDM.HNS", "", "NORMAL", true},
      {"compacting", "QFINDM.HNC", "", "", true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    win::WriteProfileString("KORVAN", "KVINDEX", c.ini);
    Cree(N, effaces);
    if (c.abime) Patche(Linux(fic), 100L * f.wTaille, "X");
    if (std::string(c.bouton) == "QFINDM.HNC") win::MsgBoxScript({win::IDYES});
    fini = false;
    cle = 0;
    Lance("A=" + ana + " G=CLIENT!CLIENT!C:\\DATA" + c.options, true);
    ASSERT_NE(Montre("QFINDM"), 0);
    Clic(c.bouton);
    ASSERT_TRUE(vz::Attend([&] { return fini; }));
    std::set<int> live = Tous(N, effaces);
    if (c.abime) live.erase(100);
    EXPECT_EQ(Verifie(live), 0);
    const std::string now = kvtest::ReadFile(Linux(fic));
    if (std::string(c.bouton) == "QFINDM.HNC") {
      EXPECT_EQ(now.size(), (live.size() + 1) * f.wTaille);
    } else if (c.abime) {
      EXPECT_EQ(now[100 * f.wTaille], '*');
    }
  }
  win::WriteProfileString("KORVAN", "KVINDEX", nullptr);
}

// A label holding commas reaches the list whole: the runtime takes the
// rest of the command as the line's text.
TEST_F(Fenetres, ALabelWithCommasListedWhole) {
  std::string text = kAnalyse;
  text.replace(text.find("file CLIENT"), 11, "file CLIENT label \"Clients, prospects, anciens\"");
  Analyse(text);
  Cree(10);
  Lance("A=" + ana);
  win::HWND fichiers = Montre("LLISTE");
  ASSERT_NE(fichiers, 0);
  const win::HWND liste = vz::DansClient(vz::Handle(cle, "LLISTE.LISTE1"),
                                         [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
  char ligne[128] = {};
  ASSERT_TRUE(vz::Attend([&] {
    return win::SendMessage(liste, win::LB_GETTEXT, 0, reinterpret_cast<win::LPARAM>(ligne)) > 0;
  }));
  EXPECT_EQ(std::string(ligne), "CLIENT    Clients, prospects, anciens");
  Clic("LLISTE.OK");
  ASSERT_TRUE(vz::Attend([&] {
    win::HWND h = vz::Handle(cle, "LLISTE");
    return h && vz::Texte(h) == "Liste des Affectations d'un Fichier";
  }));
  Clic("LLISTE.ANNULER");
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
  EXPECT_FALSE(bilan.bLance);
}

// Escape in the kind's window: nothing runs, the files stay as they were;
// Cancel in the analyses' list abandons the file.
TEST_F(Fenetres, CancelledInTheKindWindowOrTheList) {
  Cree(50);
  const std::string avant = kvtest::ReadFile(Linux(ndx));
  Lance("A=" + ana + " G=CLIENT!CLIENT!C:\\DATA");
  ASSERT_NE(Montre("QFINDM"), 0);
  for (int i = 0; i < 200; ++i) win::Yield();
  vz::Touche(win::VK_ESCAPE);
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
  EXPECT_FALSE(bilan.bLance);
  EXPECT_EQ(kvtest::ReadFile(Linux(ndx)), avant);

  fini = false;
  cle = 0;
  Lance("");
  ASSERT_NE(Montre("LISTEKVD"), 0);
  Clic("LISTEKVD.ANNULER");
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
  EXPECT_FALSE(bilan.bLance);
  EXPECT_EQ(kvtest::ReadFile(Linux(ndx)), avant);
}

// The run shows its progress: the bar grows in the progress window while
// the records are read (the tool lets the test run after every record).
TEST_F(Fenetres, TheRunDrawsItsProgressInTheBar) {
  const int N = 2000;
  Cree(N);
  win::WriteProfileString("KORVAN", "KVINDEX", "NORMAL YIELD=1");
  Lance("A=" + ana + " G=CLIENT!CLIENT!C:\\DATA /N");
  win::HWND barre = Montre("BARRE2");
  ASSERT_NE(barre, 0);
  // The bar's first pixel inside its left end turns red once a percent is
  // done; its right end stays white until the end.
  auto pixel = [&](int dx) {
    win::RECT c;
    win::GetClientRect(barre, &c);
    win::POINT p{static_cast<std::int16_t>(dx < 0 ? c.right - 7 + dx : 7 + dx), static_cast<std::int16_t>(c.bottom - 2 - 8)};
    win::ClientToScreen(barre, &p);
    return win::gfx::Screen().Row(p.y)[p.x] & 0xFFFFFF;
  };
  bool rouge = vz::Attend([&] { return fini || pixel(1) == 0xFF0000; });
  EXPECT_TRUE(rouge && !fini);
  if (!fini) {
    EXPECT_EQ(pixel(-2), 0xFFFFFFu);
  }
  for (int i = 0; i < 100 && !fini; ++i) vz::Attend([&] { return fini; });
  ASSERT_TRUE(fini);
  EXPECT_TRUE(bilan.bComplet) << bilan.erreur;
  EXPECT_EQ(Verifie(Tous(N)), 0);
}

// The list browser in its window, shown by the runtime: the keys it names
// end each input (the list never moves by itself), the rows scroll at the
// page's edge and jump by a page, the indicators follow what lies beyond,
// and a click on a row chooses its item.
TEST_F(Fenetres, TheBrowserPagesThroughItsWindow) {
  std::vector<std::string> items;
  for (int i = 1; i <= 25; ++i) items.push_back("Ligne " + std::to_string(i));
  Navigation nav;
  std::int32_t choisi = -2;
  std::string fin;
  corps = [&](Outil* o) {
    o->Envoie("OUVRE,PARCOURS.KVW");
    fin = sNDX_Navigue(o, &items, &nav, &choisi);
    o->Envoie("FERME");
  };
  Lance("");
  win::HWND h = Montre("PARCOURS");
  ASSERT_NE(h, 0);
  const win::HWND liste = vz::DansClient(vz::Handle(cle, "PARCOURS.VISION"),
                                         [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
  auto texte = [&](int row) {
    char buf[64] = {};
    win::SendMessage(liste, win::LB_GETTEXT, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(buf));
    return std::string(buf);
  };
  auto choix = [&] { return static_cast<int>(win::SendMessage(liste, win::LB_GETCURSEL, 0, 0)); };
  const int V = static_cast<int>(win::SendMessage(liste, win::LB_GETCOUNT, 0, 0));
  ASSERT_GT(V, 3);
  ASSERT_TRUE(vz::Attend([&] { return choix() == 0 && texte(0) == "Ligne 1" && win::GetFocus() == liste; }));
  // Each key waits for the browser's answer to the one before.
  auto touche = [&](win::UINT vk, int first, int row) {
    vz::Touche(vk);
    return vz::Attend([&] { return texte(0) == items[std::size_t(first)] && choix() == row - 1; });
  };
  for (int row = 2; row <= V; ++row) ASSERT_TRUE(touche(win::VK_DOWN, 0, row)) << row;
  ASSERT_TRUE(touche(win::VK_DOWN, 1, V));  // the page scrolls by one
  EXPECT_EQ(texte(V - 1), items[std::size_t(V)]);
  ASSERT_TRUE(touche(win::VK_NEXT, std::min(1 + V, 25 - V), V));
  ASSERT_TRUE(touche(win::VK_END, 25 - V, V));
  EXPECT_EQ(texte(V - 1), "Ligne 25");
  Golden(h, "parcours.png");
  for (int row = V - 1; row >= 1; --row) ASSERT_TRUE(touche(win::VK_UP, 25 - V, row)) << row;
  ASSERT_TRUE(touche(win::VK_UP, 25 - V - 1, 1));  // scrolls back by one
  EXPECT_EQ(texte(V - 1), items[std::size_t(25 - 2)]);
  ASSERT_TRUE(touche(win::VK_HOME, 0, 1));
  ASSERT_TRUE(touche(win::VK_UP, 0, 1));  // at the top: a beep, nothing moves
  win::RECT r;
  win::SendMessage(liste, win::LB_GETITEMRECT, 2, reinterpret_cast<win::LPARAM>(&r));
  win::POINT p{static_cast<std::int16_t>(r.left + 20), static_cast<std::int16_t>((r.top + r.bottom) / 2)};
  win::ClientToScreen(liste, &p);
  win::inject::Click(p.x, p.y);
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
  EXPECT_EQ(fin, "TF9");
  EXPECT_EQ(choisi, 2);
  EXPECT_EQ(nav.premier, 0);
}

// The progress window as the run fills it, its bar at 40 percent.
TEST_F(Fenetres, TheProgressWindowAndItsBar) {
  vz::Client c;
  ASSERT_EQ(c.Send("BIBLI,DISK,C:\\NDX\\KVINDX.KVL").key, "   ");
  c.Send("Projet,KVINDX");
  c.Send("ouvre,barre2.kvw");
  win::HWND h = vz::Handle(c.Key(), "BARRE2");
  ASSERT_NE(h, 0);
  c.Send("affiche,libbarre,=C:\\DATA\\CLIENT.FIC");
  c.Send("affiche,maxrec,=100000");
  c.Send("Affiche,Temps=< 5 minutes");
  for (int i = 0; i < 200; ++i) win::Yield();
  Barre b = stNDX_OuvreBarre();
  ASSERT_EQ(b.hFenetre, h);
  vNDX_DessineBarre(b, 40);
  vNDX_FermeBarre(&b);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(h), std::string(KV_NDX_GOLDEN_DIR) + "/barre2.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  c.Send("ferme");
}

}  // namespace

namespace {

// The listing of a file in its window: its description, then its data
// file and index as their headers show them.
TEST_F(Fenetres, TheListingOfAFileInItsWindow) {
  Cree(20, {4});
  Lance("A=" + ana + " G=CLIENT /D", true);
  win::HWND h = Montre("DESCRIP");
  ASSERT_NE(h, 0);
  EXPECT_EQ(vz::Texte(h), "Description du fichier CLIENT");
  Golden(h, "descrip.png");
  Clic("DESCRIP.OK");
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
}

// /LANG3: the windows in English, the tool's titles too.
TEST_F(Fenetres, TheWindowsInEnglish) {
  Cree(10);
  Lance("A=" + ana + " G=CLIENT!CLIENT!C:\\DATA /LANG3", true);
  win::HWND h = Montre("QFINDM");
  ASSERT_NE(h, 0);
  EXPECT_EQ(vz::Texte(vz::Handle(cle, "QFINDM.ANNULER")), "Cancel");
  Golden(h, "qfindm_en.png");
  Clic("QFINDM.HNN");
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
  EXPECT_EQ(Verifie(Tous(10)), 0);

  fini = false;
  cle = 0;
  Lance("/LANG3", true);
  h = Montre("LISTEKVD");
  ASSERT_NE(h, 0);
  EXPECT_EQ(vz::Texte(h), "List of analyses");
  Golden(h, "listekvd_en.png");
  Clic("LISTEKVD.ANNULER");
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
}

// A double click on a list's row presses OK.
TEST_F(Fenetres, ADoubleClickOnARowPressesOK) {
  Cree(10);
  Lance("");
  ASSERT_NE(Montre("LISTEKVD"), 0);
  for (int i = 0; i < 200; ++i) win::Yield();
  win::HWND liste = vz::Handle(cle, "LISTEKVD.LISTE1");
  ASSERT_NE(liste, 0);
  win::RECT r;
  win::GetWindowRect(liste, &r);
  win::inject::DoubleClick(r.left + 40, r.top + 8);
  win::HWND fichiers = Montre("LLISTE");
  ASSERT_NE(fichiers, 0);
  EXPECT_EQ(vz::Texte(fichiers), "Liste des fichiers");
  Clic("LLISTE.ANNULER");
  ASSERT_TRUE(vz::Attend([&] { return fini; }));
  EXPECT_FALSE(bilan.bLance);
}

// "/D=" writes the listing into a text file, each line ended by CR LF.
TEST_F(Reindex, TheListingWrittenToAFile) {
  Cree(20, {4});
  ASSERT_TRUE(bNDX_Decrire(&outil, "A=" + ana + " G=CLIENT /D=C:\\DATA\\CLIENT.LST"));
  const std::string t = kvtest::ReadFile(Linux("C:\\DATA\\CLIENT.LST"));
  Listage l;
  l.o = &outil;
  l.bEnvoie = false;
  vNDX_ListeFichier(&l, f);
  std::string attendu;
  for (const std::string& line : l.lignes) attendu += line + "\r\n";
  EXPECT_EQ(t, attendu);
  EXPECT_NE(t.find("\r\n    Nbre enreg.: 20\r\n    Nbre suppr.: 1\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("D\xE9tails sur le fichier de donn\xE9" "es C:\\DATA\\CLIENT.FIC\r\n"), std::string::npos);
  // Nothing went to a window.
  EXPECT_FALSE(hote.A("OUVRE"));
  EXPECT_FALSE(bNDX_Decrire(&outil, "A=" + ana + " G=CLIENT /D=C:\\NUL\\X\\Y.LST"));
}

}  // namespace
