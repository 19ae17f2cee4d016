// The data-access layer against the QF engine's exports called directly, on
// the same work: inserts, look-ups by key, a key-order scan, modifications
// of a key and deletions of one file. Prints the time per statement of
// each, the time of the engine calls the statement makes (the write
// statements lock and unlock the file around their call), and the ratio.
// Run with a record count (default 100,000).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "statement_call.h"
#include "data/qf_glue.h"
#include "win/memory.h"

namespace {

using bench::Appel;
using bench::Depuis;
using bench::Echec;
using bench::Horloge;

std::int32_t Id(int i, int n) { return static_cast<std::int32_t>((static_cast<long long>(i) * 7919) % n + 1); }

}  // namespace

constexpr bench::Usage kUsage{
    "data_vs_qf", "[RECORDS]",
    "The same work (RECORDS inserts, default 100,000, look-ups by key, a key-order\n"
    "scan, modifications of a key and deletions) as database statements of Sarbo and\n"
    "as the QF engine's exports called directly; prints microseconds per statement and\n"
    "the ratio. Its session and files are made under TMPDIR and removed."};

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int n = static_cast<int>(bench::Number(argc, argv, 1, 100000, 1, 10000000, kUsage));
  bench::Banc banc = bench::Demarre(
      kUsage, "analysis BENCH\nfile BENCH prefix BE\nitem ID type 5 size 4 unique\nitem NOM type 2 size 31 dup\n");
  std::uint8_t* block = banc.block;

  Appel cree(block);
  cree.Texte("BENCH");
  cree.Run(3);
  kv::WR_RefVariable rid{}, rnom{};
  kv::nQF_ResoutRubrique("BE", "ID", &rid);
  kv::nQF_ResoutRubrique("BE", "NOM", &rnom);
  // The items lie at any offset of the record: read and written by copy.
  void* id = win::PtrFromFar(rid.pAdresse, 4);
  auto lit = [](const void* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  auto pose = [](void* p, std::int32_t v) { std::memcpy(p, &v, 4); };
  auto* nom = static_cast<char*>(win::PtrFromFar(rnom.pAdresse, 31));
  kv::QF_Fichier f = *kv::Ctx()->pCourant;  // the description, for the direct side

  double glue[5] = {}, direct[5] = {};
  // Through the statements.
  Appel ajoute(block + 1024);
  ajoute.Texte("BENCH");
  auto t = Horloge::now();
  for (int i = 0; i < n; ++i) {
    pose(id, Id(i, n));
    std::snprintf(nom, 31, "NOM%09d", Id(i, n));
    ajoute.Run(1);
  }
  glue[0] = Depuis(t);
  Appel cherche(block + 2048);
  cherche.Texte("BENCH");
  cherche.Texte("ID");
  void* valeur = cherche.Arg(kv::TYP_LONG, id, 4);
  t = Horloge::now();
  for (int i = 0; i < n; ++i) {
    pose(valeur, Id(i, n));
    cherche.Run(17);
    if (!kv::H().Trouve || lit(id) != Id(i, n)) Echec("look-up", Id(i, n));
  }
  glue[1] = Depuis(t);
  Appel premier(block + 3072);
  premier.Texte("BENCH");
  premier.Texte("ID");
  t = Horloge::now();
  int vus = 0;
  for (premier.Run(15); kv::H().Trouve; premier.Run(19)) ++vus;
  glue[2] = Depuis(t);
  if (vus != n) Echec("scan", vus);
  // A key changed on every record (each read first, outside the time), then
  // every record deleted.
  Appel modifie(block + 4096), supprime(block + 5120);
  modifie.Texte("BENCH");
  supprime.Texte("BENCH");
  for (int pass = 3; pass <= 4; ++pass) {
    for (int i = 0; i < n; ++i) {
      pose(valeur, Id(i, n));
      cherche.Run(17);
      if (!kv::H().Trouve) Echec(pass == 3 ? "read to modify" : "read to delete", Id(i, n));
      std::snprintf(nom, 31, "MOD%09d", Id(i, n));
      auto t0 = Horloge::now();
      (pass == 3 ? modifie : supprime).Run(pass == 3 ? 22 : 30);
      glue[pass] += Depuis(t0);
      if (kv::H().Erreur) Echec(pass == 3 ? "modify" : "delete", kv::H().Erreur);
    }
  }

  // The same through the exports, on a file of its own.
  const kv::QF_Moteur& m = kv::G().m;
  std::uint16_t inst = 0, st = 0;
  m.WDLLGUSI(&inst, &st);
  m.WDLLINIT(inst);
  m.WSIPINIT(inst, 2, &st);
  m.WSIPPASSE(inst, "", "BENCH", 0, "", 0, f.szModeleCles, 0);
  std::vector<std::uint8_t> rec(f.wTailleEnreg);
  char desc[17] = {};
  std::memcpy(desc, f.szDescription, 16);
  std::int16_t file = -1;
  m.WSIPCREE(inst, f.wNumero, rec.data(), "DIRECT", "C:\\", f.szExtension, desc, f.szCreation, f.wTailleEnreg,
             f.wType, f.wGeneration, f.wEchange, 0, &file, &st);
  if (st) Echec("WSIPCREE", st);
  // The record of an identifier with a name, and its key record.
  auto remplit = [&](std::int32_t v, const char* prefix, std::uint8_t* cles) {
    std::memset(rec.data(), 0, rec.size());
    rec[0] = ' ';
    std::memcpy(rec.data() + 1, &v, 4);
    std::snprintf(reinterpret_cast<char*>(rec.data() + 5), 31, "%s%09d", prefix, v);
    cles[0] = '\\';
    m.WSIPCONVG(cles + 1, &v);
    cles[5] = '\\';
    std::memset(cles + 6, ' ', 30);
    std::memcpy(cles + 6, rec.data() + 5, 12);
    cles[36] = '\\';
    cles[37] = 0;
  };
  // Inserts as they are, and with the file's lock taken and released around
  // each as the statements' frame does (on a second file).
  auto inserts = [&](std::int16_t fh, bool locked) {
    std::uint8_t cles[64];
    auto t0 = Horloge::now();
    for (int i = 0; i < n; ++i) {
      std::int32_t v = Id(i, n), no = 0;
      remplit(v, "NOM", cles);
      if (locked) m.WSIPLOCK2(inst, fh, 0, &st);
      m.WSIPINS(inst, cles, fh, &st, &no, 0);
      if (st) Echec("WSIPINS", st);
      if (locked) m.WSIPUNLOCK(inst, fh);
    }
    return Depuis(t0);
  };
  std::int16_t verrou = -1;
  m.WSIPCREE(inst, f.wNumero, rec.data(), "VERROU", "C:\\", f.szExtension, desc, f.szCreation, f.wTailleEnreg,
             f.wType, f.wGeneration, f.wEchange, 0, &verrou, &st);
  if (st) Echec("WSIPCREE", st);
  double directLocked = inserts(verrou, true);
  m.WSIPCLOSE(inst, verrou, &st);
  const double direct0 = inserts(file, false);
  t = Horloge::now();
  for (int i = 0; i < n; ++i) {
    std::int32_t v = Id(i, n), no = 0;
    std::uint8_t image[8];
    m.WSIPCONVG(image, &v);
    m.WSIPRECH(inst, image, 1, file, &st, &no, 0, 1);
    if (st) Echec("WSIPRECH", st);
    m.WSIPUNLOCK(inst, file);
  }
  direct[1] = Depuis(t);
  t = Horloge::now();
  vus = 0;
  std::int32_t no = 0;
  for (m.WSIPSUITE(inst, 16, 1, file, &st, &no, 0, 1); st == 0; m.WSIPSUITE(inst, 14, 1, file, &st, &no, 0, 1)) ++vus;
  direct[2] = Depuis(t);
  if (vus != n) Echec("direct scan", vus);
  // Each record read by its key, then its name key changed (or the record
  // deleted) under the file's lock, as the statements do.
  for (int pass = 3; pass <= 4; ++pass) {
    for (int i = 0; i < n; ++i) {
      std::int32_t v = Id(i, n), no = 0;
      std::uint8_t image[8], avant[64], apres[64];
      m.WSIPCONVG(image, &v);
      m.WSIPRECH(inst, image, 1, file, &st, &no, 0, 1);
      if (st) Echec("WSIPRECH", st);
      m.WSIPUNLOCK(inst, file);
      remplit(v, pass == 3 ? "NOM" : "MOD", avant);
      remplit(v, "MOD", apres);
      auto t0 = Horloge::now();
      m.WSIPLOCK2(inst, file, 0, &st);
      if (pass == 3) m.WSIPMODIF(inst, avant, apres, file, &st, no);
      else m.WSIPSUP(inst, 1, apres, file, &st, no);
      if (st) Echec(pass == 3 ? "WSIPMODIF" : "WSIPSUP", st);
      m.WSIPUNLOCK(inst, file);
      direct[pass] += Depuis(t0);
    }
  }
  m.WSIPCLOSE(inst, file, &st);
  m.WDLLQUIT(inst);

  // The write statements are set against the engine calls they make: the
  // lock, the write and the unlock.
  direct[0] = directLocked;
  const char* what[5] = {"insert", "look-up by key", "key-order scan", "key modify", "delete"};
  std::printf("%d records; microseconds per statement\n", n);
  std::printf("%-16s %12s %12s %8s\n", "", "statements", "exports", "ratio");
  for (int k = 0; k < 5; ++k) {
    double g = glue[k] * 1e6 / n, d = direct[k] * 1e6 / n;
    std::printf("%-16s %12.3f %12.3f %8.2f\n", what[k], g, d, g / d);
  }
  std::printf("insert through the exports without the lock: %.3f\n", direct0 * 1e6 / n);
  bench::Termine(banc);
  return 0;
}
