// The demonstration's SQL step: an analysis of sales written by the fixture
// toolkit, its file created and filled by a client's Sarbo code through the
// database statements, then queried in SQL through the SQL library bound by
// name, as the runtime binds it: rows of one customer (a condition on a
// key, which the library walks instead of reading every record) and totals
// by customer over a range of the key.
#include "sqlqf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client.h"
#include "data/qf.h"
#include "lib/kvd.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/task.h"

namespace {

// CLIENT is declared dup because several sales share a customer, while NUMERO is unique, so each
// sale needs its own number. The prefix VE gives the items the names VE.NUMERO, VE.CLIENT and so
// on that the client program refers to.
constexpr const char* kAnalyse = R"(
analysis VENTES language 2 ident VE01
file VENTE prefix VE label "Ventes"
item NUMERO type 5 size 4 unique
item CLIENT type 5 size 4 dup
item PRODUIT type 2 size 21
item MONTANT type 7 size 8
)";

struct Vente {
  int numero, client;
  const char* produit;
  double montant;
};

// The expected rows in DemoSqlQf are computed from these values, so changing a sale of customer 2
// or 3 means changing them too.
const Vente kVentes[] = {
    {1, 2, "Classeurs", 12.50}, {2, 1, "Stylos", 4.20},   {3, 3, "Ramette", 6.90}, {4, 2, "Agrafeuse", 18.00},
    {5, 3, "Stylos", 8.40},     {6, 2, "Enveloppes", 3.10}, {7, 1, "Cahiers", 9.75}, {8, 4, "Ramette", 13.80},
};

// The client program: VECREE creates the file and adds the sales.
std::string Source() {
  std::string s =
      "module VECREE\n"
      "var VE.NUMERO long flags=ext\nvar VE.CLIENT long flags=ext\nvar VE.PRODUIT chz len=21 flags=ext\n"
      "var VE.MONTANT real8 flags=ext\n"
      "code\n PUSHSTR \"VENTE\"\n CALLBI 0x203 1\n";
  // Each sale becomes four assignments, one per item, and then one call that adds the record. The
  // reference is pushed before the value, and ASSIGN takes both. Product names go between quotes
  // unescaped, so they must contain no double quote.
  for (const Vente& v : kVentes) {
    char montant[32];
    std::snprintf(montant, sizeof montant, "%.2f", v.montant);
    s += " PUSHREF VE.NUMERO\n PUSHI32 " + std::to_string(v.numero) + "\n ASSIGN\n";
    s += " PUSHREF VE.CLIENT\n PUSHI32 " + std::to_string(v.client) + "\n ASSIGN\n";
    s += std::string(" PUSHREF VE.PRODUIT\n PUSHSTR \"") + v.produit + "\"\n ASSIGN\n";
    s += std::string(" PUSHREF VE.MONTANT\n PUSHR8 ") + montant + "\n ASSIGN\n";
    s += " PUSHSTR \"VENTE\"\n CALLBI 0x201 1\n";
  }
  return s + " RET\nend\n";
}

// The SQL library's entries, bound by name.
struct Bibliotheque {
  // The signatures must match the library's exports, since the cast in Lie hides any mismatch from
  // the compiler. Success differs by entry: debut and execute answer 1, suivante and ligne answer
  // 0.
  std::int16_t (*debut)(std::int16_t, std::int16_t, void*);
  std::int16_t (*fin)(std::int16_t, std::int16_t);
  std::int16_t (*execute)(const char*, std::uint8_t*, std::int32_t*);
  std::int16_t (*suivante)(std::int32_t);
  std::int16_t (*ligne)(std::int32_t, std::int16_t, char*);
  std::int16_t (*erreur)(std::int32_t, char*, char*);
  std::int16_t (*libere)(std::int32_t);
};

// F is deduced from the cell, so each address is cast to the type of the field that receives it. A
// name that is not found leaves a null there.
template <class F>
void Lie(win::HINSTANCE h, const char* name, F* cell) {
  *cell = reinterpret_cast<F>(win::GetProcAddress(h, name));
}

// Looks up all the entries before testing them; one missing name makes the whole binding fail, and
// the caller then frees the library.
bool Lie(win::HINSTANCE h, Bibliotheque* b) {
  Lie(h, "ZO4RiziDavazuvi", &b->debut);
  Lie(h, "KVSQLFinInstance", &b->fin);
  Lie(h, "QFSQLExecReq", &b->execute);
  Lie(h, "QFSQLFetchNext", &b->suivante);
  Lie(h, "QFSQLValLine", &b->ligne);
  Lie(h, "QFSQLErreur", &b->erreur);
  Lie(h, "QFSQLFinRequete", &b->libere);
  return b->debut && b->fin && b->execute && b->suivante && b->ligne && b->erreur && b->libere;
}

// Neither size is passed to the library, so the buffers must be large enough for whatever it
// writes. The titles start at byte 8 of the answer, which leaves them 1024 bytes.
constexpr std::size_t kReponse = 1032, kLigne = 32768;

// Runs a query: its column titles, then its rows (columns joined by " | "),
// code page 1252 turned to UTF-8. False (after saying why) on an error.
bool Requete(const Bibliotheque& b, const std::string& q, std::vector<std::string>* out) {
  std::vector<std::uint8_t> reponse(kReponse);
  std::int32_t h = 0;
  if (b.execute(q.c_str(), reponse.data(), &h) != 1) {
    char etat[6] = {}, message[512] = {};
    b.erreur(0, etat, message);
    std::printf("  FAILED: %s -> state %s: %s\n", q.c_str(), etat, win::AnsiToUtf8(message).c_str());
    return false;
  }
  // The titles follow the three counts: "name TAB kind", lines joined by CR LF.
  std::string titres(reinterpret_cast<const char*>(reponse.data() + 8)), t;
  // Keeps the part of each line before the tab: "NUMERO TAB kind CR LF PRODUIT TAB kind" gives
  // "NUMERO | PRODUIT". A last line without CR LF ends the loop.
  for (std::size_t at = 0; at < titres.size();) {
    std::size_t tab = titres.find('\t', at), fin = titres.find("\r\n", at);
    t += (t.empty() ? "" : " | ") + titres.substr(at, tab - at);
    at = fin == std::string::npos ? titres.size() : fin + 2;
  }
  // The titles are always element 0, so a result of n rows has n + 1 elements; callers count on
  // this.
  out->push_back(t);
  std::vector<char> ligne(kLigne);
  while (b.suivante(h) == 0 && b.ligne(h, '|', ligne.data()) == 0) {
    std::string l = win::AnsiToUtf8(ligne.data()), joint;
    // Widens the separator, so "1|Classeurs|12.5" becomes "1 | Classeurs | 12.5", the form
    // DemoSqlQf compares with.
    for (char c : l) (c == '|' ? joint += " | " : joint += c);
    out->push_back(joint);
  }
  b.libere(h);
  return true;
}

// The counter is itself read by a query, so a good answer has two elements, the title and the
// value; otherwise the result is -1.
long Lectures(const Bibliotheque& b) {
  std::vector<std::string> r;
  return Requete(b, "SELECT qf_lectures()", &r) && r.size() == 2 ? std::atol(r[1].c_str()) : -1;
}

bool Montre(const Bibliotheque& b, const char* titre, const std::string& q, std::vector<std::string>* rows) {
  long avant = Lectures(b);
  if (!Requete(b, q, rows)) return false;
  // The counter is only useful as a difference, so it is read just before and just after the
  // query.
  long lues = Lectures(b) - avant;
  std::printf("  %s\n    %s\n", titre, q.c_str());
  for (const auto& r : *rows) std::printf("      %s\n", r.c_str());
  std::printf("    (the library read %ld of the file's %zu records%s)\n", lues, std::size(kVentes),
              lues >= 0 && static_cast<std::size_t>(lues) < std::size(kVentes) ? ", walking the key" : "");
  return true;
}

}  // namespace

bool DemoSqlQf() {
  // The result is not tested, so a directory left by an earlier run does not stop the step.
  win::dos::MakeDir("C:\\QSF");
  std::string linux, err;
  kvfix::KvdAnalysis a;
  err = kvfix::ParseKvd(kAnalyse, &a);
  if (err.empty()) err = win::dos::LinuxPath("C:\\QSF\\VENTES.KVD", &linux) ? "no path" : kvfix::WriteKvd(linux, a);
  if (!err.empty()) {
    std::printf("  FAILED: the analysis cannot be written: %s\n", err.c_str());
    return false;
  }
  DemoClient client("DEMOSQL");
  if (!client.ok()) {
    std::printf("  FAILED: the client program was not registered\n");
    return false;
  }
  // The analysis is opened before the program is declared and run, because VECREE works on its
  // file VENTE. The first error stops the chain and is the one printed.
  std::int16_t code = kv::nQF_OuvreAnalyse("VENTES", "");
  err = code ? "the analysis VENTES did not open (code " + std::to_string(code) + ")" : client.Declare(Source());
  if (err.empty()) err = client.Run("VECREE");
  if (!err.empty()) {
    std::printf("  FAILED: %s\n", err.c_str());
    return false;
  }
  std::printf("  analysis C:\\QSF\\VENTES.KVD (file VENTE: NUMERO and CLIENT keys, PRODUIT, MONTANT); %zu sales"
              " added by the client's HAjoute\n", std::size(kVentes));
  win::HINSTANCE h = win::LoadLibrary("KVSQL416.DLL");
  Bibliotheque b{};
  // A handle below 32 is an error code, not a module, so it is neither bound nor freed. The order
  // of the tests ensures debut is called only once it is bound.
  if (h < 32 || !Lie(h, &b) || b.debut(0, 0, nullptr) != 1) {
    std::printf("  FAILED: the SQL library KVSQL416 could not be loaded, bound and started (code %u)\n", h);
    if (h >= 32) win::FreeLibrary(h);
    return false;
  }
  std::vector<std::string> ouverture, une, totaux;
  bool ok = Requete(b, "SELECT qf_analyse('C:\\QSF\\VENTES.KVD', 0, '')", &ouverture) &&
            Montre(b, "the sales of customer 2 (a condition on the CLIENT key):",
                   "SELECT NUMERO, PRODUIT, MONTANT FROM VENTE WHERE CLIENT = 2 ORDER BY NUMERO", &une) &&
            Montre(b, "totals of customers 2 to 3 (a range of the key, an aggregate):",
                   "SELECT CLIENT, COUNT(*) AS VENTES, ROUND(SUM(MONTANT), 2) AS TOTAL FROM VENTE"
                   " WHERE CLIENT BETWEEN 2 AND 3 GROUP BY CLIENT",
                   &totaux);
  // The closing call comes before FreeLibrary, as the bound addresses are not valid once the
  // library is unloaded. It runs even when a query failed.
  b.fin(0, 0);
  win::FreeLibrary(h);
  // Customer 2 has sales 1, 4 and 6: three rows plus the titles, and 12.50 + 18.00 + 3.10 = 33.6.
  // Customer 3 has sales 3 and 5: 6.90 + 8.40 = 15.3.
  bool attendu = une.size() == 4 && une[1] == "1 | Classeurs | 12.5" && totaux.size() == 3 &&
                 totaux[1] == "2 | 3 | 33.6" && totaux[2] == "3 | 2 | 15.3";
  if (ok && !attendu) std::printf("  FAILED: the rows are not those of the sales added\n");
  return ok && attendu;
}
