// Object spaces of the Win32 runtime: slot lists against a model, the slot
// cap, strings, the check's codes, the fatal box, sorting, saved files read
// by both managers, damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/dyn.h"
#include "core/dynfile.h"
#include "core/fic.h"
#include "core/lzw.h"
#include "core/mtf.h"
#include "support.h"
#include "win/session.h"
#include "win32/dyn.h"

namespace {

using namespace kv::w32;
using kv::FIC_AUCUN;
using kv::FIC_Handle;

void Echo() { setenv("KV_MSGBOX_ECHO", "1", 1); }

std::string Bytes(DYN_Espace e, DYN_Handle h) {
  return std::string(static_cast<const char*>(pDynObjet(e, h)), nDynTaille(e, h));
}

TEST(Dyn32, TheModuleCarriesItsVersionText) {
  EXPECT_STREQ(pszDynVersion(), "\r\nVersionDY: 3.00 -- 27.06.95\r\n");
}

// The handles of the object list, first to last.
std::vector<DYN_Handle> Order(DYN_Espace e) {
  const DYN_Entree* x = pDynEntree(e);
  std::vector<DYN_Handle> v;
  for (DYN_Handle k = x->pSlots[1].wSuivant; k != 1 && v.size() < x->wNbSlots; k = x->pSlots[k].wSuivant)
    v.push_back(k);
  return v;
}

int Spaces() {
  int n = 0;
  for (DYN_Espace e = 1; e < 400; ++e) n += bDynEspaceValide(e);
  return n;
}

class WDyn : public ::testing::Test {
 protected:
  void SetUp() override {
    vDynInit();
    vDynFixeSilencieux(0);
    vDynFixeDebug(1);
  }
  void TearDown() override {
    for (DYN_Espace e : spaces_) vDynLibereEspace(e);
    vDynFixeDebug(0);
    vDynFixeSilencieux(0);
    vDynFin();  // fatal if a test left a space behind
  }
  DYN_Espace Space(std::uint16_t capacity) {
    DYN_Espace e = hDynCreeEspace(capacity);
    spaces_.push_back(e);
    return e;
  }
  std::vector<DYN_Espace> spaces_;
};

TEST_F(WDyn, SlotsGrowByTwentyAndFreedSlotsComeBackFirst) {
  DYN_Espace e = Space(0);
  EXPECT_EQ(nDynNbSlots(e), 22);
  for (DYN_Handle want = 2; want < 22; ++want) ASSERT_EQ(hDynAjoute(e, 1), want);
  EXPECT_EQ(nDynNbSlots(e), 22);
  EXPECT_EQ(hDynAjoute(e, 1), 22) << "the 21st object";
  EXPECT_EQ(nDynNbSlots(e), 42);
  bDynLibere(e, 5);
  bDynLibere(e, 9);
  EXPECT_EQ(hDynAjoute(e, 0), 9);
  EXPECT_EQ(hDynAjoute(e, 0), 5);
  EXPECT_EQ(hDynAjoute(e, 0), 23);
  EXPECT_EQ(bDynLibere(e, 0), 1) << "handle 0 is ignored";
  // A handle beyond the slots grows the space to hold it and 20 more.
  EXPECT_EQ(hDynAjouteHandle(e, 3, 100), 100);
  EXPECT_EQ(nDynNbSlots(e), 120);
  EXPECT_EQ(nDynTaille(e, 100), 3u);
  EXPECT_EQ(hDynAjouteHandle(e, 3, 30), 30);
  EXPECT_FALSE(bDynObjetValide(e, 31));
  EXPECT_FALSE(bDynObjetValide(e, 1));
  EXPECT_EQ(bDynCompacteEspace(e, 0), 0);
  EXPECT_EQ(nDynNbSlots(0), 0);
  EXPECT_EQ(nDynNbSlots(999), 0);
  // A freed entry is the next one taken.
  DYN_Espace a = Space(1), b = Space(1);
  vDynLibereEspace(a);
  spaces_.erase(std::find(spaces_.begin(), spaces_.end(), a));
  EXPECT_EQ(Space(1), a);
  EXPECT_GT(b, a);
}

// Every operation on one space, with a model of the objects, their order
// and the free list; the check runs before and after each call.
TEST_F(WDyn, RandomSequenceAgainstAModel) {
  DYN_Espace e = Space(0);
  struct Obj {
    std::string bytes;
    std::uint8_t type = 0;
  };
  std::map<DYN_Handle, Obj> model;
  std::vector<DYN_Handle> order;
  std::deque<DYN_Handle> libres;
  std::uint16_t slots = 22;
  for (DYN_Handle k = 2; k < slots; ++k) libres.push_back(k);
  std::mt19937 rng(24);
  auto rnd = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto octets = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  auto pick = [&] {
    auto it = model.begin();
    std::advance(it, rnd(static_cast<std::uint32_t>(model.size())));
    return it->first;
  };
  auto grow = [&](std::uint32_t to) {
    for (std::uint32_t k = to; k-- > slots;) libres.push_front(static_cast<DYN_Handle>(k));
    slots = static_cast<std::uint16_t>(to);
  };
  auto born = [&](DYN_Handle h, std::string bytes) {
    model[h] = {std::move(bytes), 0};
    order.push_back(h);
  };
  auto dies = [&](DYN_Handle h) {
    model.erase(h);
    order.erase(std::find(order.begin(), order.end(), h));
    libres.push_front(h);
  };
  auto same = [&] {
    vDynFixeDebug(0);  // the calls were checked; reading every object need not be
    for (const auto& [h, o] : model) {
      ASSERT_EQ(Bytes(e, h), o.bytes) << h;
      ASSERT_EQ(nDynType(e, h), o.type) << h;
      ASSERT_EQ(static_cast<const char*>(pDynObjet(e, h))[o.bytes.size()], 0) << "the terminating byte";
    }
    vDynFixeDebug(1);
  };
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    std::uint32_t op = model.size() < 3 ? 0 : rnd(9);
    if (op <= 1) {
      if (libres.empty()) grow(slots + 20u);
      std::string s = octets(rnd(200));
      DYN_Handle h = hDynAjouteCopie(e, static_cast<std::uint32_t>(s.size()), s.data());
      ASSERT_EQ(h, libres.front());
      libres.pop_front();
      born(h, s);
    } else if (op == 2) {
      DYN_Handle h = pick();
      ASSERT_EQ(bDynLibere(e, h), 1);
      dies(h);
    } else if (op == 3) {
      DYN_Handle h = pick();
      std::uint32_t n = rnd(300);
      vDynRedimensionne(e, h, n);
      model[h].bytes.resize(n, '\0');  // growth reads as zeros
    } else if (op == 4) {
      DYN_Handle h = pick();
      std::string s = "texte " + std::to_string(rnd(1000000));
      ASSERT_EQ(hDynFixeChaine(e, h, s.c_str()), h);
      model[h].bytes = s + '\0';
    } else if (op == 5) {
      if (libres.empty()) grow(slots + 20u);
      DYN_Handle h = pick();
      DYN_Handle d = hDynDuplique(e, h);
      ASSERT_EQ(d, libres.front());
      libres.pop_front();
      born(d, model[h].bytes);
    } else if (op == 6) {
      DYN_Handle h = pick();
      auto t = static_cast<std::uint8_t>(rnd(256));
      vDynFixeType(e, h, t);
      model[h].type = t;
    } else if (op == 7) {
      DYN_Handle h = static_cast<DYN_Handle>(2 + rnd(slots + 30u));
      if (model.count(h)) continue;
      std::uint32_t n = rnd(50);
      ASSERT_EQ(hDynAjouteHandle(e, n, h), h);
      if (h >= slots) grow(h + 20u);
      libres.erase(std::find(libres.begin(), libres.end(), h));
      born(h, std::string(n, '\0'));
    } else {
      DYN_Handle target = pick(), source = pick();
      if (target == source) continue;
      ASSERT_EQ(bDynDeplaceObjet(e, target, source), 1);
      model[target].bytes = model[source].bytes;
      dies(source);
    }
    ASSERT_EQ(nDynNbSlots(e), slots);
    if (step % 50 == 49) same();
  }
  same();
  EXPECT_EQ(Order(e), order);
  EXPECT_EQ(pDynEntree(e)->wUtilises, model.size());
  EXPECT_GT(model.size(), 100u);
}

TEST_F(WDyn, AtMost65532ObjectsAndTheNextIsRefused) {
  vDynFixeDebug(0);  // a check per call would walk every slot each time
  DYN_Espace e = Space(0);
  for (std::uint32_t i = 0; i < DYN_CAPACITE_MAX; ++i) ASSERT_EQ(hDynAjoute(e, 0), i + 2);
  EXPECT_EQ(nDynNbSlots(e), 65534) << "the last growth is cut to the cap";
  EXPECT_EQ(hDynAjoute(e, 0), 0);
  EXPECT_EQ(hDynAjouteHandle(e, 1, 65534), 0);
  EXPECT_EQ(hDynAjouteHandle(e, 1, 65535), 0);
  EXPECT_EQ(nDynNbSlots(e), 65534);
  EXPECT_EQ(wDynControle(e), 0);
  bDynLibere(e, 40000);
  EXPECT_EQ(hDynAjoute(e, 3), 40000);
  EXPECT_EQ(nDynNbSlots(Space(65535)), 65534) << "a larger capacity is cut";
}

TEST_F(WDyn, Strings) {
  DYN_Espace e = Space(0);
  EXPECT_EQ(hDynFixeChaine(e, 0, ""), 0);
  EXPECT_EQ(pDynEntree(e)->wUtilises, 0);
  DYN_Handle h = hDynFixeChaine(e, 0, "Korvan");
  EXPECT_EQ(nDynTaille(e, h), 7u);
  EXPECT_EQ(hDynFixeChaine(e, h, "un texte plus long que le premier"), h);
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, h)), "un texte plus long que le premier");
  // A text taken from the object itself survives its resize.
  EXPECT_EQ(hDynFixeChaine(e, h, static_cast<char*>(pDynObjet(e, h)) + 9), h);
  EXPECT_STREQ(static_cast<char*>(pDynObjet(e, h)), "plus long que le premier");
  EXPECT_EQ(hDynFixeChaine(e, h, ""), 0) << "an empty text frees the object";
  EXPECT_FALSE(bDynObjetValide(e, h));

  std::string longue(1000, 'x');
  longue += "fin";
  struct Case {
    int kind;  // 0 left, 1 right, 2 middle
    const char* text;
    std::uint32_t a, b;
    std::string want;
  } cases[] = {
      {0, "abcdef", 3, 0, "abc"},      {0, "abc", 10, 0, "abc"},     {0, "abc", 0, 0, ""},
      {1, "abcdef", 2, 0, "ef"},       {1, "abc", 10, 0, "abc"},     {2, "abcdef", 1, 3, "bcd"},
      {2, "abcdef", 4, 10, "ef"},      {2, "abc", 3, 1, ""},         {2, "abc", 50, 1, ""},
      {0, longue.c_str(), 1002, 0, longue.substr(0, 1002)},  // far beyond a fixed 255-byte buffer
      {1, longue.c_str(), 1001, 0, longue.substr(2)},
      {2, longue.c_str(), 1, 1001, longue.substr(1, 1001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text).substr(0, 10) + " " + std::to_string(c.kind) + " " + std::to_string(c.a));
    DYN_Handle s = hDynAjouteChaine(e, "ancien");
    DYN_Handle r = c.kind == 0   ? hDynFixeGauche(e, s, c.text, c.a)
                   : c.kind == 1 ? hDynFixeDroite(e, s, c.text, c.a)
                                 : hDynFixeMilieu(e, s, c.text, c.a, c.b);
    if (c.want.empty()) {
      EXPECT_EQ(r, 0);
      EXPECT_FALSE(bDynObjetValide(e, s));
    } else {
      ASSERT_EQ(r, s);
      EXPECT_EQ(Bytes(e, s), c.want + '\0');
      bDynLibere(e, s);
    }
  }
  // Handle 0 makes a new object.
  DYN_Handle n = hDynFixeMilieu(e, 0, "abcdef", 2, 2);
  EXPECT_EQ(Bytes(e, n), std::string("cd") + '\0');
}

TEST_F(WDyn, TheCheckNamesEachFault) {
  vDynFixeDebug(0);  // the faults are made by hand below
  DYN_Espace e = Space(4);  // slots 2 to 5
  DYN_Handle a = hDynAjoute(e, 8), b = hDynAjoute(e, 8), c = hDynAjoute(e, 8);
  bDynLibere(e, b);  // objects a, c; free b, 5
  ASSERT_EQ(wDynControle(e), 0);
  DYN_Entree* x = pDynEntree(e);
  DYN_Slot* s = x->pSlots;
  char stray[16];
  struct Case {
    std::uint16_t code;
    void (*faute)(DYN_Entree*, DYN_Slot*, DYN_Handle, DYN_Handle, DYN_Handle, void*);
  } cases[] = {
      {2, [](DYN_Entree*, DYN_Slot* s, DYN_Handle a, DYN_Handle, DYN_Handle, void* p) { s[a].pBloc = p; }},
      {3, [](DYN_Entree*, DYN_Slot* s, DYN_Handle, DYN_Handle, DYN_Handle c, void*) { s[c].dwLongueur = 100; }},
      {4, [](DYN_Entree* x, DYN_Slot*, DYN_Handle, DYN_Handle, DYN_Handle, void*) { ++x->wUtilises; }},
      {5, [](DYN_Entree*, DYN_Slot* s, DYN_Handle a, DYN_Handle, DYN_Handle, void*) { s[5].pBloc = s[a].pBloc; }},
      {6, [](DYN_Entree*, DYN_Slot* s, DYN_Handle, DYN_Handle b, DYN_Handle, void*) { s[b].wSuivant = 0; }},
      {6, [](DYN_Entree*, DYN_Slot* s, DYN_Handle, DYN_Handle b, DYN_Handle, void*) { s[b].wSuivant = 9; }},
      {7, [](DYN_Entree* x, DYN_Slot*, DYN_Handle, DYN_Handle, DYN_Handle, void*) { x->wNbSlots = 0; }},
      {8, [](DYN_Entree*, DYN_Slot* s, DYN_Handle a, DYN_Handle, DYN_Handle, void*) { s[1].wPrecedent = a; }},
      {9, [](DYN_Entree*, DYN_Slot* s, DYN_Handle, DYN_Handle b, DYN_Handle, void*) { s[0].wPrecedent = b; }},
      {4, [](DYN_Entree*, DYN_Slot* s, DYN_Handle, DYN_Handle, DYN_Handle c, void*) { s[c].wSuivant = c; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    DYN_Entree keep = *x;
    std::vector<DYN_Slot> slots(s, s + x->wNbSlots);
    k.faute(x, s, a, b, c, stray);
    EXPECT_EQ(wDynControle(e), k.code);
    *x = keep;
    std::copy(slots.begin(), slots.end(), s);
    ASSERT_EQ(wDynControle(e), 0);
  }
  EXPECT_EQ(wDynControle(0), 1);
  EXPECT_EQ(wDynControle(399), 1);
  // With the debug flag any operation finds the fault and the box ends the process.
  vDynNommeEspace(e, "ECD");
  vDynFixeDebug(1);
  EXPECT_EXIT(
      {
        Echo();
        ++x->wUtilises;
        nDynTaille(e, a);
      },
      ::testing::ExitedWithCode(3), "Erreur 4 dans DynVerif.*Nom de l'espace:  ECD");
}

TEST_F(WDyn, MisuseEndsTheProcessWithTheBox) {
  DYN_Espace e = Space(0);
  vDynNommeEspace(e, "FENSxyz");
  DYN_Handle h = hDynAjoute(e, 4);
  bDynLibere(e, h);
  EXPECT_EXIT((Echo(), bDynLibere(e, h)), ::testing::ExitedWithCode(3),
              "d.*tecte un probl.*me:\n\n\n-->  Handle incorrect\n\nNom de l'espace:  FENS\n\n");
  EXPECT_EXIT((Echo(), nDynTaille(e, 30)), ::testing::ExitedWithCode(3), "Handle incorrect");
  EXPECT_EXIT((Echo(), hDynAjouteHandle(e, 1, 1)), ::testing::ExitedWithCode(3), "Handle incorrect");
  DYN_Handle used = hDynAjoute(e, 1);
  EXPECT_EXIT((Echo(), hDynAjouteHandle(e, 1, used)), ::testing::ExitedWithCode(3), "Handle incorrect");
  EXPECT_EXIT((Echo(), pDynObjet(77, 2)), ::testing::ExitedWithCode(3),
              "Handle incorrect\n\nNom de l'espace:  num.*ro >77<");
  EXPECT_EXIT(
      {
        Echo();
        vDynLibereEspace(e);
        DYN_Espace left = hDynCreeEspace(0);
        vDynNommeEspace(left, "ECD");
        vDynFin();
      },
      ::testing::ExitedWithCode(3), "Espace pas lib.*r.*ECD");
}

// --- sorting ---

std::int32_t Descending(const void* a, const void* b, std::uint32_t) {
  std::int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? 1 : x > y ? -1 : 0;
}

struct Rows {
  std::vector<std::string> v;
  std::string probe;
};

TEST(WDynSort, BothSortsOnATableOfInputs) {
  std::mt19937 rng(8131);
  std::vector<std::vector<std::int32_t>> inputs = {{}, {5}, {2, 1}, {1, 2, 3, 4, 5, 6, 7}, {8, 7, 6, 5, 4, 3, 2, 1},
                                                   std::vector<std::int32_t>(50, 4)};
  std::vector<std::int32_t> random(1000), dupes(500), pipe;
  for (auto& x : random) x = static_cast<std::int32_t>(rng());
  for (auto& x : dupes) x = static_cast<std::int32_t>(rng() % 5) - 2;
  for (int i = 0; i < 60; ++i) pipe.push_back(i < 30 ? i : 60 - i);
  inputs.push_back(random);
  inputs.push_back(dupes);
  inputs.push_back(pipe);
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    // Bytes by default: big-endian keys sort as their bytes.
    std::vector<std::array<std::uint8_t, 4>> keys;
    for (std::int32_t x : in) {
      auto u = static_cast<std::uint32_t>(x);
      keys.push_back({std::uint8_t(u >> 24), std::uint8_t(u >> 16), std::uint8_t(u >> 8), std::uint8_t(u)});
    }
    auto want = keys;
    std::sort(want.begin(), want.end());
    vDynTrie(keys.data(), static_cast<std::uint32_t>(keys.size()), 4, nullptr, nullptr);
    EXPECT_EQ(keys, want);
    // A comparison of the caller's.
    std::vector<std::int32_t> v = in, down = in;
    std::sort(down.begin(), down.end(), std::greater<>());
    vDynTrie(v.data(), static_cast<std::uint32_t>(v.size()), 4, Descending, nullptr);
    EXPECT_EQ(v, down);
    // Elements reached only through the callbacks: rows of text.
    Rows r;
    for (std::int32_t x : in) r.v.push_back(std::to_string(x));
    auto rows = r.v;
    std::sort(rows.begin(), rows.end());
    ASSERT_TRUE(bDynTrieIndexe(
        &r, static_cast<std::int32_t>(r.v.size()),
        [](void* c, std::int32_t i, const void* p) {
          return static_cast<std::int32_t>(static_cast<Rows*>(c)->v[i].compare(*static_cast<const std::string*>(p)));
        },
        [](void* c, std::int32_t i, std::int32_t j) { std::swap(static_cast<Rows*>(c)->v[i], static_cast<Rows*>(c)->v[j]); },
        [](void* c, std::int32_t i) -> const void* {
          auto* rr = static_cast<Rows*>(c);
          rr->probe = rr->v[i];  // a value that the next fetch replaces
          return &rr->probe;
        }));
    EXPECT_EQ(r.v, rows);
  }
  EXPECT_EQ(bDynTrieIndexe(nullptr, 3, nullptr, nullptr, nullptr), 0);
}

// --- saved spaces ---

std::string C(const std::string& name) { return win::session::Root() + "/drive_c/" + name; }
void Put16(std::string& f, std::uint16_t x) { f.append({char(x), char(x >> 8)}); }
void Put32(std::string& f, std::uint32_t x) {
  Put16(f, static_cast<std::uint16_t>(x));
  Put16(f, static_cast<std::uint16_t>(x >> 16));
}
std::uint16_t At16(const std::string& f, std::size_t at) {
  return static_cast<std::uint16_t>(std::uint8_t(f[at]) | (std::uint8_t(f[at + 1]) << 8));
}
std::uint32_t At32(const std::string& f, std::size_t at) { return At16(f, at) | (std::uint32_t{At16(f, at + 2)} << 16); }

struct Rec {
  std::uint16_t h;
  std::uint32_t header;
  std::string bytes;
};
std::uint32_t Header(std::uint8_t type, std::uint32_t length, std::uint8_t flags = 0x80) {
  return (std::uint32_t{type} << 24) | (std::uint32_t{flags} << 16) | (length + 4);
}
// A "DYN V01.00" file by hand.
std::string File(std::uint16_t slots, std::uint16_t root, const std::vector<Rec>& recs) {
  std::string f("DYN V01.00\0\x1A\0\0\0", 15);
  Put32(f, 4);
  Put32(f, 0);
  Put16(f, slots);
  Put32(f, 100);
  Put16(f, root);
  for (const Rec& r : recs) {
    Put16(f, r.h);
    Put32(f, r.header);
    f += r.bytes;
  }
  std::uint32_t rest = static_cast<std::uint32_t>(f.size() - 19);
  for (int i = 0; i < 4; ++i) f[19 + i] = static_cast<char>(rest >> (8 * i));
  return f;
}

class WDynFile : public WDyn {
 protected:
  void SetUp() override {
    WDyn::SetUp();
    kvtest::FreshSession();
    ASSERT_TRUE(kv::bDOS_InitModule(20));  // the file numbers of the 32-bit file service
    kv::bMTF_InitFichiers("KVEXE432");
    kv::vDynInit();
  }
  void TearDown() override {
    for (kv::DYN_Espace* e : olds_) kv::vDynLibereEspace(e);
    kv::vDynTermine();
    kv::vMTF_FinFichiers();
    kv::vDOS_FinModule();
    WDyn::TearDown();
  }
  DYN_Espace Load(const char* name, DYN_Handle* root = nullptr, const std::uint16_t* tailles = nullptr,
                  FIC_Handle cont = FIC_AUCUN) {
    DYN_Handle r = 0;
    DYN_Espace e = hDynChargeFichier(name, cont, root ? root : &r, tailles);
    if (e) spaces_.push_back(e);
    return e;
  }
  kv::DYN_Espace* Load16(const char* name, kv::DYN_HandleObjet* root) {
    kv::DYN_Espace* e = kv::pstDynChargeFichier(name, FIC_AUCUN, root, nullptr);
    if (e) olds_.push_back(e);
    return e;
  }
  std::vector<kv::DYN_Espace*> olds_;
};

TEST_F(WDynFile, SavedSpaceReloadsWithItsHandlesOrderAndRoot) {
  DYN_Espace e = Space(0);
  DYN_Handle a = hDynAjouteChaine(e, "premier");
  DYN_Handle gone = hDynAjoute(e, 5);
  DYN_Handle b = hDynAjouteHandle(e, 3, 60);
  std::memcpy(pDynObjet(e, b), "\x01\x02\x03", 3);
  vDynFixeType(e, b, 0xC8);
  bDynLibere(e, gone);
  DYN_Handle c = hDynAjoute(e, 0);  // takes the freed slot, last in the list
  EXPECT_EQ(c, gone);
  ASSERT_EQ(bDynSauveFichier(e, "C:\\ECRAN.DYN", FIC_AUCUN, b), 1);
  std::string f = kvtest::ReadFile(C("ECRAN.DYN"));
  EXPECT_EQ(At32(f, 19), f.size() - 19);
  EXPECT_EQ(At16(f, 23), 80) << "the slot count";
  EXPECT_EQ(At16(f, 31), a) << "allocation order";
  EXPECT_EQ(At32(f, 33), 0x0080000Cu) << "flags byte 0x80 beside length + 4";

  DYN_Handle root = 0;
  DYN_Espace l = Load("C:\\ECRAN.DYN", &root);
  ASSERT_NE(l, 0);
  EXPECT_EQ(root, b);
  EXPECT_EQ(nDynNbSlots(l), 80);
  EXPECT_EQ(Order(l), Order(e));
  for (DYN_Handle h : Order(e)) {
    EXPECT_EQ(Bytes(l, h), Bytes(e, h));
    EXPECT_EQ(nDynType(l, h), nDynType(e, h));
  }
  EXPECT_EQ(std::string(pDynEntree(l)->szNom, 4), "ECRA") << "named from the file name";

  // A container member, written and read through the same calls.
  FIC_Handle lib = FIC_AUCUN;
  ASSERT_TRUE(kv::bMTF_Cree("C:\\WIN.KVW", &lib, 13));
  ASSERT_EQ(bDynSauveFichier(e, "FENETRE", lib, a), 1);
  DYN_Espace m = Load("FENETRE", &root, nullptr, lib);
  ASSERT_NE(m, 0);
  EXPECT_EQ(root, a);
  EXPECT_EQ(Bytes(m, a), std::string("premier") + '\0');
  kv::bMTF_Ferme(lib);
}

TEST_F(WDynFile, FilesOfEitherManagerReadInTheOther) {
  // Win32 -> 16-bit, with two objects that no single 16-bit data block holds.
  DYN_Espace e = Space(0);
  std::vector<DYN_Handle> hs;
  for (int i = 0; i < 5; ++i) hs.push_back(hDynAjouteChaine(e, ("objet " + std::to_string(i)).c_str()));
  DYN_Handle big1 = hDynAjoute(e, 40000), big2 = hDynAjouteHandle(e, 30000, 40);
  std::memset(pDynObjet(e, big1), 'g', 40000);
  std::memset(pDynObjet(e, big2), 'h', 30000);
  vDynFixeType(e, hs[1], 7);
  bDynLibere(e, hs[3]);
  ASSERT_EQ(bDynSauveFichier(e, "C:\\W32.DYN", FIC_AUCUN, hs[2]), 1);
  std::string f = kvtest::ReadFile(C("W32.DYN"));
  EXPECT_EQ(At32(f, 25), 65520u) << "the data size the 16-bit reader takes at most";
  kv::DYN_HandleObjet root16 = 0;
  kv::DYN_Espace* old = Load16("C:\\W32.DYN", &root16);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(root16, hs[2]);
  for (DYN_Handle h : Order(e)) {
    SCOPED_TRACE(h);
    EXPECT_EQ(kv::nDynTaille(old, h), nDynTaille(e, h));
    EXPECT_EQ(std::memcmp(kv::pDynObjet(old, h), pDynObjet(e, h), nDynTaille(e, h)), 0);
    EXPECT_EQ(kv::nDynType(old, h), nDynType(e, h));
  }
  EXPECT_EQ(kv::nDynNbObjets(old), Order(e).size());

  // 16-bit -> Win32, in handle order, plain and packed.
  kv::DYN_Espace* s16 = kv::pstDynCreeEspace(400);
  olds_.push_back(s16);
  std::vector<kv::DYN_HandleObjet> ks;
  for (int i = 0; i < 8; ++i) ks.push_back(kv::hDynAjouteChaine(s16, ("ligne " + std::to_string(i)).c_str()));
  kv::vDynFixeType(s16, ks[4], 3);
  kv::bDynLibere(s16, ks[0]);
  ASSERT_TRUE(kv::bDynSauveFichier(ks[6], FIC_AUCUN, "C:\\K16.DYN", s16));
  std::string plain = kvtest::ReadFile(C("K16.DYN"));
  std::vector<std::uint8_t> packed;
  ASSERT_TRUE(kv::bLZW_CompresseMemoire(plain.data(), static_cast<std::uint32_t>(plain.size()), packed));
  kvtest::WriteFile(C("K16P.DYN"), std::string(packed.begin(), packed.end()));
  for (const char* name : {"C:\\K16.DYN", "C:\\K16P.DYN"}) {
    SCOPED_TRACE(name);
    DYN_Handle root = 0;
    DYN_Espace l = Load(name, &root);
    ASSERT_NE(l, 0);
    EXPECT_EQ(root, ks[6]);
    EXPECT_EQ(nDynNbSlots(l), kv::nDynNbHandles(s16));
    EXPECT_EQ(Order(l), std::vector<DYN_Handle>(ks.begin() + 1, ks.end()));
    for (std::size_t i = 1; i < ks.size(); ++i) {
      EXPECT_EQ(Bytes(l, ks[i]), std::string(static_cast<const char*>(kv::pDynObjet(s16, ks[i])), kv::nDynTaille(s16, ks[i])));
      EXPECT_EQ(nDynType(l, ks[i]), kv::nDynType(s16, ks[i]));
    }
  }
}

TEST_F(WDynFile, RecordsInAnyOrderWithEitherHeaderAndExpectedSizes) {
  // Handles given downwards, one beyond the slot count, one header without
  // the flags byte (as an older writer left it).
  kvtest::WriteFile(C("MAIN.DYN"), File(4, 9, {{9, Header(3, 6), "sixsix"},
                                               {3, Header(0, 2, 0), "ab"},
                                               {2, Header(5, 1), "z"},
                                               {4, Header(3, 9), "123456789"}}));
  const std::uint16_t tailles[] = {3, 0, 0, 8};
  DYN_Handle root = 0;
  DYN_Espace l = Load("C:\\MAIN.DYN", &root, tailles);
  ASSERT_NE(l, 0);
  EXPECT_EQ(root, 9);
  EXPECT_EQ(nDynNbSlots(l), 29) << "grown to hold handle 9";
  EXPECT_EQ(Order(l), (std::vector<DYN_Handle>{9, 3, 2, 4}));
  EXPECT_EQ(Bytes(l, 9), std::string("sixsix\0\0", 8)) << "enlarged to the expected size";
  EXPECT_EQ(Bytes(l, 4), "12345678") << "cut to it";
  EXPECT_EQ(Bytes(l, 3), "ab");
  EXPECT_EQ(Bytes(l, 2), "z") << "a type beyond the table keeps its length";
  EXPECT_EQ(nDynType(l, 2), 5);
}

TEST_F(WDynFile, DamagedFilesAreRefusedQuietly) {
  std::string good = File(4, 2, {{2, Header(1, 3), "abc"}});
  std::string cut = good.substr(0, good.size() - 1);
  std::string shortHead = good.substr(0, 20);
  std::string halfRec = good + std::string("\x03\x00\x08", 3);
  std::string badL = good;
  badL[19] = static_cast<char>(badL[19] + 1);
  std::string lzw = std::string("MVELTRAXLZCS@") + std::string("\0\0\x10\0\0\0\0\x40", 8) + std::string(40, '\xFF');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a saved space", "DYX V01.00" + good.substr(10)},
      {"empty", ""},
      {"header cut", shortHead},
      {"slot count 1", File(1, 0, {})},
      {"length below its header", File(4, 0, {{2, 3, ""}})},
      {"length beyond an object", File(4, 0, {{2, Header(0, 0x10000), std::string(0x10000, 'x')}})},
      {"handle 1", File(4, 0, {{1, Header(0, 1), "a"}})},
      {"handle 0", File(4, 0, {{0, Header(0, 1), "a"}})},
      {"handle twice", File(4, 0, {{3, Header(0, 1), "a"}, {3, Header(0, 1), "b"}})},
      {"handle beyond a space", File(4, 0, {{65534, Header(0, 1), "a"}})},
      {"bytes missing", cut},
      {"half a record", halfRec},
      {"size field wrong (debug flag)", badL},
      {"packed stream damaged", lzw},
  };
  vDynFixeSilencieux(1);
  int before = Spaces();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::WriteFile(C("BAD.DYN"), c.bytes);
    EXPECT_EQ(Load("C:\\BAD.DYN"), 0);
    EXPECT_EQ(bDynEchec(), 1);
    EXPECT_EQ(Spaces(), before) << "the space made for the file is freed";
  }
  EXPECT_EQ(Load("C:\\ABSENT.DYN"), 0);
  EXPECT_EQ(bDynEchec(), 1);
  EXPECT_EQ(Load(std::string(79, 'N').c_str()), 0);
  // Without the debug flag the size field is not read; the good file loads.
  vDynFixeDebug(0);
  kvtest::WriteFile(C("BAD.DYN"), badL);
  EXPECT_NE(Load("C:\\BAD.DYN"), 0);
  EXPECT_EQ(bDynEchec(), 0);
  // Outside quiet mode a bad file is the fatal box.
  vDynFixeSilencieux(0);
  kvtest::WriteFile(C("BAD.DYN"), "DYX");
  EXPECT_EXIT((Echo(), Load("C:\\BAD.DYN")), ::testing::ExitedWithCode(3), "Ce n'est pas un fichier cr.* par DYN");
  EXPECT_EXIT((Echo(), Load("C:\\ABSENT.DYN")), ::testing::ExitedWithCode(3),
              "Impossible d'ouvrir le fichier \"C:.ABSENT.DYN\" en lecture");
}

// Random damage to a good file, plain and packed: each load either gives a
// sound space or fails quietly, and leaves no space behind.
TEST_F(WDynFile, MutatedFilesLoadSoundlyOrNotAtAll) {
  std::string good = File(30, 2, {{2, Header(1, 3), "abc"}, {7, Header(2, 40), std::string(40, 'q')},
                                   {5, Header(0, 0), ""}, {20, Header(9, 12), "douze octets"}});
  std::vector<std::uint8_t> p;
  ASSERT_TRUE(kv::bLZW_CompresseMemoire(good.data(), static_cast<std::uint32_t>(good.size()), p));
  std::string packed(p.begin(), p.end());
  std::mt19937 rng(47);
  vDynFixeSilencieux(1);
  int before = Spaces(), loaded = 0;
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    std::string f = i % 2 ? packed : good;
    for (std::uint32_t n = 1 + rng() % 4; n--;) f[rng() % f.size()] = static_cast<char>(rng());
    if (rng() % 4 == 0) f.resize(rng() % f.size());
    kvtest::WriteFile(C("MUT.DYN"), f);
    DYN_Espace e = hDynChargeFichier("C:\\MUT.DYN", FIC_AUCUN, nullptr, nullptr);
    if (e) {
      ++loaded;
      EXPECT_EQ(wDynControle(e), 0);
      vDynLibereEspace(e);
    } else {
      EXPECT_EQ(bDynEchec(), 1);
    }
    ASSERT_EQ(Spaces(), before);
  }
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, 400);
}

TEST_F(WDynFile, ASaveThatCannotBeReadIsRefusedBeforeTheFileIsMade) {
  DYN_Espace e = Space(0);
  hDynAjoute(e, 65535);
  ASSERT_EQ(bDynSauveFichier(e, "C:\\OK.DYN", FIC_AUCUN, 0), 1) << "65,535 bytes still fit";
  std::string before = kvtest::ReadFile(C("OK.DYN"));
  EXPECT_EQ(At32(before, 33), 0x00810003u) << "bit 16 of length + 4 beside the flags bit";
  DYN_Espace l = Load("C:\\OK.DYN");
  ASSERT_NE(l, 0);
  EXPECT_EQ(nDynTaille(l, 2), 65535u);
  hDynAjoute(e, 65536);
  vDynFixeSilencieux(1);
  EXPECT_EQ(bDynSauveFichier(e, "C:\\OK.DYN", FIC_AUCUN, 0), 0);
  EXPECT_EQ(bDynEchec(), 1);
  EXPECT_EQ(kvtest::ReadFile(C("OK.DYN")), before);
  EXPECT_EQ(bDynSauveFichier(e, std::string(79, 'N').c_str(), FIC_AUCUN, 0), 0);
  vDynFixeSilencieux(0);
  EXPECT_EXIT((Echo(), bDynSauveFichier(e, "C:\\OK.DYN", FIC_AUCUN, 0)), ::testing::ExitedWithCode(3),
              "Taille d'objet trop grande");
}

}  // namespace
