// Damaged index files: every damage is a status of the call (the damaged
// index, or the open's refusal), never a crash, a hang, a runaway growth or
// a wrong record given as found.
#include <functional>
#include <string>

#include "qfdll/qff_cache.h"
#include "suite.h"

using namespace qfsuite;
using kv::qf::NDX_Entete;
using kv::qf::NDX_Page;
using kv::qf::NDX_TAILLE_ENTETE;
using kv::qf::NDX_TAILLE_PAGE;

namespace {

constexpr u16 ABIME = 21;       // the index does not match its data file
constexpr u16 PAS_OUVERT = 41;  // the open refuses the index
constexpr int E2 = 15;          // entry of key 2: 10 bytes, the record's low byte, u32

std::string NomDe(int id) {
  char b[8];
  std::snprintf(b, sizeof b, "N%03d", id);
  return b;
}

// 300 records (record n holds id n, name "Nnnn"), the first 60 deleted so
// that the free-record list has a page; the bytes of its two files.
struct Intact {
  std::string dir = Dossier("ABIME");
  std::string fic, ndx;
  Intact() {
    Fichier f{Instance()};
    EXPECT_EQ(f.Cree(dir, "ABIME"), 0);
    for (int id = 1; id <= 300; ++id) {
      i32 n = 0;
      EXPECT_EQ(f.Insere(id, NomDe(id), &n), 0);
    }
    for (int id = 1; id <= 60; ++id) EXPECT_EQ(f.Supprime(id, id, NomDe(id)), 0);
    f.Ferme();
    fic = kvtest::ReadFile(Linux(dir + "ABIME.FIC"));
    ndx = kvtest::ReadFile(Linux(dir + "ABIME.NDX"));
  }
};

const Intact& Fixture() {
  static Intact i;
  return i;
}

// Views of the index bytes being damaged.
struct Index {
  std::string& b;
  NDX_Entete& H() { return *reinterpret_cast<NDX_Entete*>(b.data()); }
  NDX_Page& P(std::uint32_t off) { return *reinterpret_cast<NDX_Page*>(b.data() + off); }
  NDX_Page& Racine2() { return P(H().adwRacine[1]); }
  std::uint32_t Ptr(NDX_Page& p, int i) {
    std::uint32_t v;
    std::memcpy(&v, p.ab + i * E2 + 11, 4);
    return v;
  }
  void SetPtr(NDX_Page& p, int i, std::uint32_t v) { std::memcpy(p.ab + i * E2 + 11, &v, 4); }
  NDX_Page& Feuille1() { return P(Ptr(Racine2(), 0)); }
};

enum class Op { Ouvre, Cherche, Parcours, Insere, Insertions, Supprime, SupprimeGarde };

// The status of the operation on the damaged files (the open's when it fails).
u16 Lance(Op op) {
  const Intact& fx = Fixture();
  Fichier f{Instance()};
  if (u16 st = f.Ouvre(fx.dir, "ABIME"); st || op == Op::Ouvre) return st;
  u16 st = 0;
  i32 n = 0;
  switch (op) {
    case Op::Cherche: {
      std::string v = Nom("N150");
      WSIPRECH(f.inst, v.data(), 2, f.file, &st, &n, -1, 1);
      if (st == 0 && f.Name() != Nom("N150")) st = 999;  // a wrong record as found
      break;
    }
    case Op::Parcours:
      for (u16 sens : {16, 17}) {
        int pas = 0;
        WSIPSUITE(f.inst, sens, 2, f.file, &st, &n, -1, 1);
        while (st == 0 && ++pas < 1000) WSIPSUITE(f.inst, sens == 16 ? 14 : 15, 2, f.file, &st, &n, -1, 1);
        if (pas >= 1000) return 998;  // a browse that does not end
        if (st != 2) break;
      }
      break;
    case Op::Insere: st = f.Insere(1000, "NEW", &n); break;
    case Op::Insertions:
      for (int id = 1000; id < 1300 && st == 0; ++id) st = f.Insere(id, NomDe(id), &n);
      break;
    case Op::Supprime: st = f.Supprime(150, 150, NomDe(150)); break;
    case Op::SupprimeGarde: {
      Bytes k = Cles(150, NomDe(150));
      WSIPSUP(f.inst, 0, k.data(), f.file, &st, 150);
      break;
    }
    case Op::Ouvre: break;
  }
  f.Ferme();
  return st;
}

struct Cas {
  const char* nom;
  std::function<void(Index&)> abime;
  Op op;
  u16 attendu;
};

TEST(QfDamagedIndex, EachDamageIsAStatusOfTheCall) {
  const Cas cas[] = {
      {"leaf count beyond its page", [](Index& x) { x.Feuille1().wNb = 0xFFFF; }, Op::Parcours, ABIME},
      {"inner count beyond its page", [](Index& x) { x.Racine2().wNb = 500; }, Op::Cherche, ABIME},
      {"child outside the file", [](Index& x) { x.SetPtr(x.Racine2(), 0, x.H().dwFin + 4096); }, Op::Parcours, ABIME},
      {"child not on a page", [](Index& x) { x.SetPtr(x.Racine2(), 0, x.Ptr(x.Racine2(), 0) + 7); }, Op::Parcours, ABIME},
      {"child at its parent's level", [](Index& x) { x.SetPtr(x.Racine2(), 0, x.H().adwRacine[1]); }, Op::Parcours, ABIME},
      {"leaf keys out of order",
       [](Index& x) {
         NDX_Page& p = x.Feuille1();
         std::uint8_t t[E2];
         std::memcpy(t, p.ab, E2);
         std::memcpy(p.ab, p.ab + E2, E2);
         std::memcpy(p.ab + E2, t, E2);
       },
       Op::Parcours, ABIME},
      {"inner key below its child's keys", [](Index& x) { std::memset(x.Racine2().ab, 0, 11); }, Op::Parcours, ABIME},
      {"leaf record past the next number", [](Index& x) { x.SetPtr(x.Feuille1(), 0, 100000); }, Op::Parcours, ABIME},
      {"inline list past its 160 bytes", [](Index& x) { x.H().wOctetsListe = 400; }, Op::Ouvre, PAS_OUVERT},
      {"inline number past the next", [](Index& x) { x.H().adwListe[0] = 0x00FFFFFF; }, Op::Ouvre, PAS_OUVERT},
      {"key length unlike the file's", [](Index& x) { x.H().anLgCle[1] = 50; }, Op::Ouvre, PAS_OUVERT},
      {"depth over the limit", [](Index& x) { x.H().awProfondeur[1] = 9; }, Op::Ouvre, PAS_OUVERT},
      {"root not on a page", [](Index& x) { x.H().adwRacine[0] += 3; }, Op::Ouvre, PAS_OUVERT},
      {"next record past the data file", [](Index& x) { x.H().dwProchainEnreg = 5000; }, Op::Ouvre, PAS_OUVERT},
      {"free list page head outside", [](Index& x) { x.H().dwPremiereListe = x.H().dwFin; }, Op::Ouvre, PAS_OUVERT},
      {"listed number far past the next",
       [](Index& x) {
         x.H().wOctetsListe = 0;
         NDX_Page& l = x.P(x.H().dwPremiereListe);
         l.ab[0] = 'O';
         std::uint32_t v = 0x01000000;
         std::memcpy(l.ab + 1, &v, 4);
       },
       Op::Insere, ABIME},
      {"list page that is its own next", [](Index& x) { x.P(x.H().dwDerniereListe).dwNiveau = x.H().dwDerniereListe; },
       Op::SupprimeGarde, ABIME},
      {"free page chain into a tree", [](Index& x) { x.H().dwPremiereLibre = x.H().adwRacine[0]; }, Op::Insertions, ABIME},
      {"index cut short", [](Index& x) { x.b.resize(3 * NDX_TAILLE_PAGE); }, Op::Ouvre, PAS_OUVERT},
      {"inner page without entries", [](Index& x) { x.Racine2().wNb = 0; }, Op::Insere, ABIME},
  };
  const Intact& fx = Fixture();
  {
    std::string b = fx.ndx;
    Index x{b};
    ASSERT_EQ(x.H().awProfondeur[1], 2);  // the cases need an inner root
    ASSERT_NE(x.H().dwPremiereListe, 0u);
  }
  for (const Cas& c : cas) {
    std::string b = fx.ndx;
    Index x{b};
    c.abime(x);
    ASSERT_TRUE(kvtest::WriteFile(Linux(fx.dir + "ABIME.FIC"), fx.fic));
    ASSERT_TRUE(kvtest::WriteFile(Linux(fx.dir + "ABIME.NDX"), b));
    EXPECT_EQ(Lance(c.op), c.attendu) << c.nom;
    std::size_t taille = kvtest::ReadFile(Linux(fx.dir + "ABIME.NDX")).size();
    EXPECT_LE(taille, fx.ndx.size() + 16 * NDX_TAILLE_PAGE) << c.nom << ": the index grew";
  }
}

TEST(QfDamagedIndex, AnEntryWhoseRecordIsDeletedIsNotAResult) {
  const Intact& fx = Fixture();
  std::string fic = fx.fic;
  fic[150 * R] = '*';  // record 150 deleted behind the index's back
  ASSERT_TRUE(kvtest::WriteFile(Linux(fx.dir + "ABIME.FIC"), fic));
  ASSERT_TRUE(kvtest::WriteFile(Linux(fx.dir + "ABIME.NDX"), fx.ndx));
  EXPECT_EQ(Lance(Op::Cherche), ABIME);
  EXPECT_EQ(Lance(Op::Parcours), ABIME);
}

TEST(QfDamagedIndex, RecordNumbersFarPastTheEndAreRefused) {
  const Intact& fx = Fixture();
  ASSERT_TRUE(kvtest::WriteFile(Linux(fx.dir + "ABIME.FIC"), fx.fic));
  ASSERT_TRUE(kvtest::WriteFile(Linux(fx.dir + "ABIME.NDX"), fx.ndx));
  Fichier f{Instance()};
  ASSERT_EQ(f.Ouvre(fx.dir, "ABIME"), 0);
  // n x 40 wraps 32 bits onto the header: refused, nothing written.
  f.Remplit(7, "WRAP");
  EXPECT_EQ(f.Ecrit(107374183), 8);
  // The current record past the end, then its keys inserted: refused,
  // without listing every number below it as free.
  EXPECT_EQ(f.Lit(1000000), 2);
  Bytes k = Cles(7, "WRAP");
  u16 st = 0;
  i32 n = 0;
  WSIPINS(f.inst, k.data(), f.file, &st, &n, 2);
  EXPECT_EQ(st, 38);
  f.Ferme();
  EXPECT_EQ(kvtest::ReadFile(Linux(fx.dir + "ABIME.FIC")), fx.fic);
  EXPECT_LE(kvtest::ReadFile(Linux(fx.dir + "ABIME.NDX")).size(), fx.ndx.size());
}

}  // namespace
