// Reliability: programs sharing one file with record locks and retries,
// and programs killed inside transactions.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/dosprim.h"
#include "suite.h"
#include "win/powercut.h"

using namespace qfsuite;

namespace {

using Modele = std::map<i32, std::string>;

// Retries a call refused by another program's lock; the write lock is
// given back after every call.
template <class Op>
u16 Essaie(Fichier& f, Op op) {
  u16 st = 100;
  for (int i = 0; i < 20000 && st == 100; ++i) {
    st = op();
    f.Libere();
    if (st == 100) usleep(50);
  }
  return st;
}

// One program's share of the work: inserts, modifications and deletions of
// its own identifiers, each record locked by a read before it changes.
struct Ouvrier {
  Fichier f;
  i32 base;
  std::mt19937 rng;
  Modele modele;
  std::map<i32, i32> numeros;
  i32 suivant = 0;
  bool ok = true;

  void Pas() {
    int choix = modele.size() < 5 ? 0 : int(rng() % 3);
    if (choix == 0) {
      i32 id = base + suivant++;
      std::string nom = "I" + std::to_string(id % 1000);
      i32 n = 0;
      u16 st = Essaie(f, [&] { return f.Insere(id, nom, &n); });
      if (st) std::fprintf(stderr, "insert %d: %d\n", id, st);
      ok = ok && st == 0;
      modele[id] = Nom(nom);
      numeros[id] = n;
      return;
    }
    auto it = modele.begin();
    std::advance(it, rng() % modele.size());
    i32 id = it->first, n = numeros[id];
    std::string ancien = it->second;
    u16 st = Essaie(f, [&] { return f.Lit(n, 1); });
    if (st || f.Name() != ancien) std::fprintf(stderr, "read %d n=%d: %d [%s] [%s]\n", id, n, st, f.Name().c_str(), ancien.c_str());
    ok = ok && st == 0 && f.Name() == ancien;
    if (choix == 1) {
      std::string nom = "M" + std::to_string(rng() % 100000);
      st = Essaie(f, [&] { return f.Modifie(n, id, ancien, nom); });
      modele[id] = Nom(nom);
    } else {
      st = Essaie(f, [&] { return f.Supprime(n, id, ancien); });
      modele.erase(id);
      numeros.erase(id);
    }
    if (st) std::fprintf(stderr, "op %d on %d: %d\n", choix, id, st);
    ok = ok && st == 0;
  }
};

// Two instances of this program working in turn on one file.
bool Travaille(const std::string& dir, i32 base, int pas, Modele* out) {
  Ouvrier a{Fichier{Instance()}, base, std::mt19937(std::uint32_t(base)), {}, {}};
  Ouvrier b{Fichier{Instance()}, base + 100000, std::mt19937(std::uint32_t(base + 1)), {}, {}};
  // An open takes the write lock for a moment: it is retried as well.
  for (Ouvrier* o : {&a, &b}) {
    u16 st = Essaie(o->f, [&] { return o->f.Ouvre(dir, "SHARE"); });
    if (st) {
      std::fprintf(stderr, "open: %d\n", st);
      return false;
    }
  }
  for (int i = 0; i < pas; ++i) {
    a.Pas();
    b.Pas();
  }
  a.f.Ferme();
  b.f.Ferme();
  *out = a.modele;
  out->insert(b.modele.begin(), b.modele.end());
  return a.ok && b.ok;
}

TEST(QfReliability, TwoProcessesAndTwoInstancesShareOneFileWithRecordLocks) {
  std::string dir = Dossier("SHARE");
  Fichier c{Instance()};
  ASSERT_EQ(c.Cree(dir, "SHARE"), 0);
  ASSERT_EQ(c.Ferme(), 0);
  std::string sortie = Linux("C:\\SHARE") + "/child.txt";
  pid_t pid = fork();
  if (pid == 0) {
    Modele m;
    bool ok = Travaille(dir, 2000000, 500, &m);
    std::ofstream o(sortie);
    for (auto& [id, nom] : m) o << id << ' ' << nom << '\n';
    o.close();
    _exit(ok ? 0 : 1);
  }
  Modele attendu;
  EXPECT_TRUE(Travaille(dir, 1000000, 500, &attendu));
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(sortie);
  std::string ligne;
  while (std::getline(in, ligne)) {
    std::istringstream s(ligne);
    i32 id;
    s >> id;
    attendu[id] = ligne.substr(ligne.find(' ') + 1);
  }
  Fichier v{Instance()};
  ASSERT_EQ(v.Ouvre(dir, "SHARE"), 0);
  EXPECT_EQ(Contenu(v), attendu);
  EXPECT_EQ(v.Ferme(), 0);
}

// --- transactions ---

const char* kListe = "C:\\TRANS\\TX.LST";

Modele Initial() {
  Modele m;
  for (i32 id = 1; id <= 20; ++id) m[id] = Nom("S" + std::to_string(id));
  return m;
}

u16 Prepare(const std::string& dir, const char* name, std::map<i32, i32>* numeros) {
  Fichier f{Instance()};
  if (u16 st = f.Cree(dir, name)) return st;
  for (auto& [id, nom] : Initial()) {
    i32 n = 0;
    if (u16 st = f.Insere(id, nom, &n)) return st;
    (*numeros)[id] = n;
  }
  return f.Ferme();
}

// Transaction t: three modifications, an insertion and a deletion, chosen
// from the state; every fourth is cancelled. With a file, it is run.
bool Transaction(int t, Modele* m, std::map<i32, i32>* numeros, Fichier* f) {
  std::mt19937 rng(std::uint32_t(7919 * t + 17));
  auto pick = [&] {
    auto it = m->begin();
    std::advance(it, rng() % m->size());
    return it->first;
  };
  u16 st = 0;
  if (f) WSIPTRSCRE(f->inst, kListe, &st);
  bool ok = st == 0;
  for (int i = 0; i < 3 && ok; ++i) {
    i32 id = pick();
    std::string nom = "T" + std::to_string(t) + "_" + std::to_string(i);
    if (f) ok = f->Modifie((*numeros)[id], id, (*m)[id], nom) == 0;
    (*m)[id] = Nom(nom);
  }
  i32 nouveau = 1000 + t;
  i32 n = 0;
  if (f && ok) ok = f->Insere(nouveau, "N" + std::to_string(t), &n) == 0;
  (*m)[nouveau] = Nom("N" + std::to_string(t));
  (*numeros)[nouveau] = n;
  i32 id = pick();
  if (f && ok) ok = f->Supprime((*numeros)[id], id, (*m)[id]) == 0;
  m->erase(id);
  if (f && ok) {
    if (t % 4 == 3)
      WSIPTRSANN(f->inst, &st);
    else
      WSIPTRSFIN(f->inst, &st);
    ok = st == 0;
  }
  return ok;
}

bool Existe(const std::string& dos) { return kv::bDOS_IsFileExist(dos.c_str()) != 0; }

TEST(QfTransactions, CancelRestoresTheFileAsItWasAndEndKeepsTheChanges) {
  std::string dir = Dossier("TRANS");
  std::map<i32, i32> numeros;
  ASSERT_EQ(Prepare(dir, "CANCEL", &numeros), 0);
  std::string fic = Linux(dir + "CANCEL.FIC");
  std::string avantFic = kvtest::ReadFile(fic);
  Fichier f{Instance(2)};
  ASSERT_EQ(f.Ouvre(dir, "CANCEL"), 0);
  u16 st = 0;
  WSIPTRSCRE(f.inst, kListe, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NE(kvtest::ReadFile(Linux(kListe)).find("CANCEL.FIC\r\n"), std::string::npos);
  // Refused while it runs.
  WSIPBLKFIC(f.inst, 2, f.file, &st);
  EXPECT_EQ(st, 31);
  EXPECT_EQ(f.Ferme(), 31);
  Modele m = Initial();
  ASSERT_EQ(f.Modifie(numeros[3], 3, m[3], "ONCE"), 0);
  ASSERT_EQ(f.Modifie(numeros[3], 3, "ONCE", "TWICE"), 0);
  for (i32 id = 100; id < 160; ++id) {
    i32 n = 0;
    ASSERT_EQ(f.Insere(id, "NEW", &n), 0);
  }
  ASSERT_EQ(f.Supprime(numeros[5], 5, m[5]), 0);
  WSIPTRSANN(f.inst, &st);
  ASSERT_EQ(st, 0);
  EXPECT_FALSE(Existe(dir + "CANCEL.TRS"));
  EXPECT_FALSE(Existe(kListe));
  EXPECT_EQ(kvtest::ReadFile(fic), avantFic);  // records back, the file cut to its old size
  Fichier v{Instance()};
  ASSERT_EQ(v.Ouvre(dir, "CANCEL"), 0);
  EXPECT_EQ(Contenu(v), m);
  EXPECT_EQ(v.Ferme(), 0);

  ASSERT_EQ(f.Ouvre(dir, "CANCEL"), 0);
  WSIPTRSFIN(f.inst, &st);
  EXPECT_EQ(st, 33);
  WSIPTRSCRE(f.inst, kListe, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(f.Modifie(numeros[3], 3, m[3], "KEPT"), 0);
  WSIPTRSFIN(f.inst, &st);
  ASSERT_EQ(st, 0);
  EXPECT_FALSE(Existe(dir + "CANCEL.TRS"));
  ASSERT_EQ(f.Ferme(), 0);
  m[3] = Nom("KEPT");
  ASSERT_EQ(v.Ouvre(dir, "CANCEL"), 0);
  EXPECT_EQ(Contenu(v), m);
  EXPECT_EQ(v.Ferme(), 0);
}

// Appends outside a transaction leave a reserve of deleted records past the
// file's counted end; a transaction's appends go into it only when their
// writes are released, a cancel cuts the file back to the records it
// counted, and a committed transaction's records are the file's.
TEST(QfTransactions, ATransactionOverAFilesReserveCountsOnlyItsRecords) {
  std::string dir = Dossier("TRANS");
  std::map<i32, i32> numeros;
  ASSERT_EQ(Prepare(dir, "RESERVE", &numeros), 0);
  std::string fic = Linux(dir + "RESERVE.FIC");
  Modele m = Initial();
  Fichier f{Instance(2)};
  u16 st = 0;
  std::map<i32, i32> nums;
  auto ajoute = [&](i32 id) {
    m[id] = Nom("A" + std::to_string(id));
    return f.Insere(id, "A" + std::to_string(id), &nums[id]);
  };
  ASSERT_EQ(f.Ouvre(dir, "RESERVE"), 0);
  // The second append of the file's use brings a reserve.
  ASSERT_EQ(ajoute(21), 0);
  ASSERT_EQ(ajoute(23), 0);
  std::size_t compte = 23 * R;
  ASSERT_GT(kvtest::ReadFile(fic).size(), compte) << "no reserve";
  WSIPTRSCRE(f.inst, kListe, &st);
  ASSERT_EQ(st, 0);
  Modele avant = m;
  for (i32 id = 100; id < 110; ++id) ASSERT_EQ(ajoute(id), 0);
  WSIPTRSANN(f.inst, &st);
  ASSERT_EQ(st, 0);
  m = avant;
  EXPECT_EQ(kvtest::ReadFile(fic).size(), compte);

  ASSERT_EQ(f.Ouvre(dir, "RESERVE"), 0);
  ASSERT_EQ(ajoute(22), 0);
  WSIPTRSCRE(f.inst, kListe, &st);
  ASSERT_EQ(st, 0);
  for (i32 id = 200; id < 210; ++id) ASSERT_EQ(ajoute(id), 0);
  for (i32 id = 200; id < 210; ++id) {  // read back while the transaction holds them
    ASSERT_EQ(f.Lit(nums[id]), 0) << id;
    EXPECT_EQ(f.Id(), id);
  }
  WSIPTRSFIN(f.inst, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(Contenu(f), m);
  ASSERT_EQ(f.Ferme(), 0);
  EXPECT_EQ(kvtest::ReadFile(fic).size(), 34u * R);
  Fichier v{Instance()};
  ASSERT_EQ(v.Ouvre(dir, "RESERVE"), 0);
  EXPECT_EQ(Contenu(v), m);
  EXPECT_EQ(v.Ferme(), 0);
}

// The write lock looks for a transaction file at every lock: one that
// appears between two locks is seen by the next, however soon.
TEST(QfTransactions, ATransactionFileThatAppearsBlocksTheNextWriteLock) {
  std::string dir = Dossier("TRANS");
  std::map<i32, i32> numeros;
  ASSERT_EQ(Prepare(dir, "PARAIT", &numeros), 0);
  Fichier f{Instance()};
  ASSERT_EQ(f.Ouvre(dir, "PARAIT"), 0);
  u16 st = 0;
  for (int i = 0; i < 3; ++i) {
    WSIPLOCK2(f.inst, f.file, 0, &st);
    EXPECT_EQ(st, 0);
    f.Libere();
  }
  ASSERT_TRUE(kvtest::WriteFile(Linux(dir + "PARAIT.TRS"), ""));
  WSIPLOCK2(f.inst, f.file, 0, &st);
  EXPECT_EQ(st, 100);
  f.Libere();
  ASSERT_EQ(std::remove(Linux(dir + "PARAIT.TRS").c_str()), 0);
  WSIPLOCK2(f.inst, f.file, 0, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(f.Ferme(), 0);
}

TEST(QfTransactions, AFailedStartLeavesNothingAndOptionTwoSavesNothing) {
  std::string dir = Dossier("TRANS");
  std::map<i32, i32> numeros;
  ASSERT_EQ(Prepare(dir, "SHARED", &numeros), 0);
  Fichier f{Instance()};  // shared: the file cannot take part
  ASSERT_EQ(f.Ouvre(dir, "SHARED"), 0);
  u16 st = 0;
  WSIPTRSCRE(f.inst, kListe, &st);
  EXPECT_EQ(st, 32);
  EXPECT_FALSE(Existe(kListe));
  EXPECT_FALSE(Existe(dir + "SHARED.TRS"));
  EXPECT_EQ(f.Ferme(), 0);
  Fichier g{Instance(2)};
  WSIPOPTION(g.inst, 2, 1, &st);
  ASSERT_EQ(g.Ouvre(dir, "SHARED"), 0);
  WSIPTRSCRE(g.inst, kListe, &st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(Existe(kListe));
  WSIPTRSFIN(g.inst, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(g.Ferme(), 0);
}

// A child's work: transactions one after the other, each one reported
// finished on the pipe once it has ended.
[[noreturn]] void Enfant(const std::string& dir, const std::map<i32, i32>& numeros, int pipe) {
  Fichier f{Instance(2)};
  Modele m = Initial();
  std::map<i32, i32> nums = numeros;
  for (int t = 0; t < 1000; ++t) {
    if (f.file < 0 && f.Ouvre(dir, "CRASH")) _exit(2);
    Modele avant = m;
    if (!Transaction(t, &m, &nums, &f)) _exit(3);
    if (t % 4 == 3) {
      m = avant;
      f.file = -1;  // a cancel closes the file
    }
    unsigned char b = static_cast<unsigned char>(t);
    if (write(pipe, &b, 1) != 1) _exit(4);
  }
  _exit(0);
}

// After a child stopped with `faits` transactions finished: the recovery
// leaves the file with every finished transaction whole and nothing of the
// others; true when there was a transaction to undo.
bool Recupere(const std::string& dir, const std::map<i32, i32>& numeros, int faits, int tour) {
  Fichier v{Instance()};
  u16 st = v.Ouvre(dir, "CRASH");
  bool pendante = st == 34;
  if (pendante) {
    WSIPTRSCRE(v.inst, kListe, &st);
    EXPECT_EQ(st, 34);
    WSIPTRSREC(v.inst, kListe, &st);
    EXPECT_EQ(st, 0) << "tour " << tour;
    st = v.Ouvre(dir, "CRASH");
  } else {
    u16 r = 0;
    WSIPTRSREC(v.inst, kListe, &r);  // a list left by a start cut short
  }
  EXPECT_EQ(st, 0) << "tour " << tour;
  if (st) return pendante;
  Modele m = Initial();
  std::map<i32, i32> nums = numeros;
  for (int t = 0; t < faits; ++t) {
    Modele avant = m;
    Transaction(t, &m, &nums, nullptr);
    if (t % 4 == 3) m = avant;
  }
  Modele plus = m;
  Transaction(faits, &plus, &nums, nullptr);
  if (faits % 4 == 3) plus = m;
  Modele lu = Contenu(v);
  EXPECT_TRUE(lu == m || lu == plus) << "tour " << tour << " after " << faits << " transactions";
  EXPECT_EQ(v.Ferme(), 0);
  EXPECT_FALSE(Existe(dir + "CRASH.TRS"));
  EXPECT_FALSE(Existe(kListe));
  return pendante;
}

// A seed from the environment (to run a test with others), else its fixed
// default.
std::uint32_t Graine(const char* variable, std::uint32_t defaut) {
  const char* v = std::getenv(variable);
  return v && *v ? std::uint32_t(std::strtoul(v, nullptr, 10)) : defaut;
}

int Lus(int fd) {
  int n = 0;
  unsigned char b;
  while (read(fd, &b, 1) == 1) ++n;
  close(fd);
  return n;
}

// A child is killed at a random point of its transactions.
TEST(QfTransactions, KilledInsideTransactionsThenRecovered) {
  std::string dir = Dossier("TRANS");
  const std::uint32_t graine = Graine("KV_KILL_SEED", 20261221);
  SCOPED_TRACE("KV_KILL_SEED=" + std::to_string(graine));
  std::mt19937 rng(graine);
  int recuperes = 0;
  for (int tour = 0; tour < 25; ++tour) {
    std::map<i32, i32> numeros;
    ASSERT_EQ(Prepare(dir, "CRASH", &numeros), 0);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      Enfant(dir, numeros, p[1]);
    }
    close(p[1]);
    // The kill falls after the child's first transaction, however slow its
    // start on a loaded machine.
    unsigned char premiere;
    const int debut = read(p[0], &premiere, 1) == 1 ? 1 : 0;
    usleep(useconds_t(2000 + rng() % 40000));
    kill(pid, SIGKILL);
    int faits = debut + Lus(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "tour " << tour;
    if (Recupere(dir, numeros, faits, tour)) ++recuperes;
  }
  EXPECT_GT(recuperes, 5);  // most kills fall inside a transaction
}

// The machine stops after a chosen number of the child's writes, each file
// keeping an arbitrary part of what it had not synced (the file layer's
// power-cut mode), at many cut points.
TEST(QfTransactions, PowerCutsInsideTransactionsThenRecovered) {
  std::string dir = Dossier("TRANS");
  const std::uint32_t graine = Graine("KV_POWERCUT_SEED", 20261227);
  SCOPED_TRACE("KV_POWERCUT_SEED=" + std::to_string(graine));
  std::mt19937 rng(graine);
  int recuperes = 0;
  for (int tour = 0; tour < 40; ++tour) {
    std::map<i32, i32> numeros;
    ASSERT_EQ(Prepare(dir, "CRASH", &numeros), 0);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::uint64_t coupure = 1 + rng() % 600;
    pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      win::powercut::Arm(coupure, graine + std::uint32_t(tour));
      Enfant(dir, numeros, p[1]);
    }
    close(p[1]);
    int faits = Lus(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "tour " << tour << " status " << status;
    if (Recupere(dir, numeros, faits, tour)) ++recuperes;
  }
  EXPECT_GT(recuperes, 10);  // most cuts fall inside a transaction
}

// A transaction a program left pending (its writes on disk), whose
// transaction file or list is then damaged: the recovery either refuses it
// and leaves every file as it was, or undoes it into a file that opens and
// whose index agrees with its records.
TEST(QfTransactions, ADamagedTransactionFileIsRefusedAndTheFilesLeftAsTheyWere) {
  std::string dir = Dossier("TRANS");
  std::map<i32, i32> numeros;
  ASSERT_EQ(Prepare(dir, "ABIME", &numeros), 0);
  pid_t pid = fork();
  if (pid == 0) {
    Fichier f{Instance(2)};
    if (f.Ouvre(dir, "ABIME")) _exit(2);
    Modele m = Initial();
    u16 st = 0;
    WSIPTRSCRE(f.inst, kListe, &st);
    if (st) _exit(3);
    for (int i = 0; i < 6; ++i) {
      i32 n = 0;
      if (f.Insere(2000 + i, "P" + std::to_string(i), &n)) _exit(4);
    }
    i32 id = m.begin()->first;
    if (f.Modifie(numeros[id], id, m[id], "AVANT")) _exit(5);
    // Every write from now on is committed, with the writes held before.
    i32 out = 0;
    WSIPFONC(f.inst, 31, f.file, &st, &out);
    if (f.Modifie(numeros[id], id, "AVANT", "APRES")) _exit(6);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string fic = Linux(dir + "ABIME.FIC"), ndx = Linux(dir + "ABIME.NDX"),
                    trs = Linux(dir + "ABIME.TRS"), liste = Linux(kListe);
  const std::string fic0 = kvtest::ReadFile(fic), ndx0 = kvtest::ReadFile(ndx), trs0 = kvtest::ReadFile(trs),
                    liste0 = kvtest::ReadFile(liste);
  ASSERT_GT(trs0.size(), 1000u);
  auto remet = [&](const std::string& t, const std::string& l) {
    ASSERT_TRUE(kvtest::WriteFile(fic, fic0));
    ASSERT_TRUE(kvtest::WriteFile(ndx, ndx0));
    ASSERT_TRUE(kvtest::WriteFile(trs, t));
    ASSERT_TRUE(kvtest::WriteFile(liste, l));
  };
  auto recupere = [&] {
    Fichier v{Instance()};
    u16 st = 0;
    WSIPTRSREC(v.inst, kListe, &st);
    return st;
  };
  auto intact = [&](const char* what, const std::string& t) {
    EXPECT_EQ(kvtest::ReadFile(fic), fic0) << what;
    EXPECT_EQ(kvtest::ReadFile(ndx), ndx0) << what;
    EXPECT_EQ(kvtest::ReadFile(trs), t) << what;
  };
  // Lists that cannot be trusted: nothing is written, the file stays blocked.
  std::string autre = dir + "AUTRE.FIC";
  for (const std::string& l : {std::string("\x01\x02garbage\r\n"), autre + "\r\n" + liste0}) {
    remet(trs0, l);
    EXPECT_EQ(recupere(), 34) << l;
    intact("list", trs0);
  }
  // A list naming files without a transaction file has nothing to undo.
  std::map<i32, i32> autres;
  ASSERT_EQ(Prepare(dir, "AUTRE", &autres), 0);
  remet(trs0, autre + "\r\n");
  EXPECT_EQ(recupere(), 33);
  intact("other list", trs0);
  // Damaged transaction files.
  const std::uint32_t graine = Graine("KV_DAMAGE_SEED", 20261228);
  SCOPED_TRACE("KV_DAMAGE_SEED=" + std::to_string(graine));
  std::mt19937 rng(graine);
  int refuses = 0, repris = 0;
  for (int tour = 0; tour < 160; ++tour) {
    std::string t = trs0;
    // Headers and lengths mostly (the images' bytes are the files' own).
    for (int k = 1 + int(rng() % 3); k > 0; --k) {
      std::size_t at = rng() % t.size();
      t[at] = char(t[at] ^ (1 << (rng() % 8)));
    }
    if (tour % 10 == 0) t[rng() % 16] = char(rng());
    remet(t, liste0);
    u16 st = recupere();
    if (st) {
      ++refuses;
      EXPECT_EQ(st, 34) << tour;
      intact("damaged", t);
      continue;
    }
    // The images' own bytes carry no check: what they put back may be
    // damaged (the engine's reads find it), but the files keep their form.
    ++repris;
    Fichier v{Instance()};
    ASSERT_EQ(v.Ouvre(dir, "ABIME"), 0) << tour;
    EXPECT_LE(kvtest::ReadFile(ndx).size(), ndx0.size()) << tour;
    EXPECT_LE(kvtest::ReadFile(fic).size(), fic0.size()) << tour;
    EXPECT_FALSE(Existe(dir + "ABIME.TRS")) << tour;
  }
  EXPECT_GT(refuses, 10);
  // The transaction file as it was is undone whole.
  remet(trs0, liste0);
  EXPECT_EQ(recupere(), 0);
  Fichier v{Instance()};
  ASSERT_EQ(v.Ouvre(dir, "ABIME"), 0);
  EXPECT_EQ(Contenu(v), Initial());
}

}  // namespace
