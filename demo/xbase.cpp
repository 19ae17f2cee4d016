// The demonstration's xBase step: a client program whose Sarbo code
// describes a file of clients (code, name, town, a memo) with an .NDX index
// on the name and an .NTX index on the code, creates it through the xBase
// driver the runtime binds by name, adds records, then searches a name
// prefix and browses both keys. The files stay in the session for any
// other xBase tool.
#include "xbase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client.h"
#include "data/qf.h"
#include "data/qf_glue.h"
#include "win/dos.h"

namespace {

constexpr const char* kDossier = "C:\\DEMO\\XBASE";

struct Client {
  int code;
  const char* nom;
  const char* ville;
  const char* note;  // the memo, empty for none
};

const Client kClients[] = {
    {3, "DURAND", "Lyon", "Client depuis 1994; paie a 30 jours."},
    {1, "MARTIN", "Paris", ""},
    {4, "DUPONT", "Nantes", "Livrer le matin."},
    {2, "BERNARD", "Lille", ""},
};

// A text constant of the assembler (backslashes doubled).
std::string Texte(const std::string& s) {
  std::string out;
  for (char c : s) (c == '\\' ? out += "\\\\" : out += c);
  return "\"" + out + "\"";
}

// The client program: XBCREE describes, creates and fills the file,
// XBCHERCHE searches names beginning with DU, XBSUIVANT goes on with it,
// XBPREMIER / XBAPRES browse a key from its first entry.
std::string Source() {
  std::string dossier = Texte(kDossier);
  std::string s =
      "module XBCREE\n"
      "var CL.CODE numtext flags=ext\nvar CL.NOM chf len=20 flags=ext\nvar CL.VILLE chf len=15 flags=ext\n"
      "var CL.NOTE dyn flags=ext\n"
      "code\n"
      " PUSHSTR \"CLIENTS\"\n PUSHSTR \"CL\"\n PUSHSTR " + Texte(std::string(kDossier) + "\\CLIENTS.DBF") +
      "\n CALLBI 0x265 3\n";
  for (const char* f : {"CODE,N,6", "NOM,C,20", "VILLE,C,15", "NOTE,M"})
    s += std::string(" PUSHSTR \"") + f + "\"\n CALLBI 0x266 1\n";
  s += " PUSHSTR " + Texte(std::string(kDossier) + "\\NOM.NDX") + "\n PUSHSTR \"NOM\"\n PUSHSTR \"\"\n CALLBI 0x267 3\n";
  s += " PUSHSTR " + Texte(std::string(kDossier) + "\\CODE.NTX") + "\n PUSHSTR \"CODE\"\n PUSHSTR \"\"\n CALLBI 0x267 3\n";
  s += " CALLBI 0x268 0\n";
  for (const Client& c : kClients) {
    s += " PUSHREF CL.CODE\n PUSHSTR \"" + std::to_string(c.code) + "\"\n ASSIGN\n";
    s += std::string(" PUSHREF CL.NOM\n PUSHSTR \"") + c.nom + "\"\n ASSIGN\n";
    s += std::string(" PUSHREF CL.VILLE\n PUSHSTR \"") + c.ville + "\"\n ASSIGN\n";
    s += std::string(" PUSHREF CL.NOTE\n PUSHSTR \"") + c.note + "\"\n ASSIGN\n";
    s += " PUSHSTR \"CLIENTS\"\n CALLBI 0x201 1\n";
  }
  s += " RET\nend\n";
  s += "module XBCHERCHE\ncode\n PUSHSTR \"CLIENTS\"\n PUSHSTR \"NOM\"\n PUSHSTR \"DU\"\n CALLBI 0x211 3\n RET\nend\n";
  s += "module XBSUIVANT\ncode\n PUSHSTR \"CLIENTS\"\n PUSHSTR \"NOM\"\n CALLBI 0x213 2\n RET\nend\n";
  for (const char* k : {"NOM", "CODE"}) {
    s += std::string("module XBPREMIER") + k + "\ncode\n PUSHSTR \"CLIENTS\"\n PUSHSTR \"" + k +
         "\"\n CALLBI 0x20F 2\n RET\nend\n";
    s += std::string("module XBAPRES") + k + "\ncode\n PUSHSTR \"CLIENTS\"\n PUSHSTR \"" + k +
         "\"\n CALLBI 0x213 2\n RET\nend\n";
  }
  return s;
}

struct Ligne {
  std::string code, nom, ville, note;
};

// Runs `first`, then `next` while the statement found a record, keeping
// each record's items. False (after saying why) when a run failed.
bool Parcourt(DemoClient& client, const std::string& first, const std::string& next, std::vector<Ligne>* out) {
  for (std::string err = client.Run(first.c_str());; err = client.Run(next.c_str())) {
    if (!err.empty()) {
      std::printf("  FAILED: %s\n", err.c_str());
      return false;
    }
    if (!kv::H().Trouve || kv::H().Erreur) return true;
    out->push_back({DemoItem("CL", "CODE"), DemoItem("CL", "NOM"), DemoItem("CL", "VILLE"), DemoItem("CL", "NOTE")});
  }
}

}  // namespace

bool DemoXBase() {
  DemoClient client("DEMOXB");
  if (!client.ok()) {
    std::printf("  FAILED: the client program was not registered\n");
    return false;
  }
  win::dos::MakeDir("C:\\DEMO");
  win::dos::MakeDir(kDossier);
  // A project without analysis: its statements reach xBase files only.
  std::int16_t code = kv::nQF_OuvreAnalyse("", "");
  std::string err = code ? "no data context (code " + std::to_string(code) + ")" : client.Declare(Source());
  if (err.empty()) err = client.Run("XBCREE");
  if (!err.empty()) {
    std::printf("  FAILED: %s\n", err.c_str());
    return false;
  }
  std::printf("  CLIENTS.DBF described (CODE N 6, NOM C 20, VILLE C 15, NOTE memo), created with NOM.NDX and"
              " CODE.NTX\n  %zu records added by HAjoute, the last as record %d\n",
              std::size(kClients), static_cast<int>(kv::H().NumEnr));
  std::vector<Ligne> du, noms, codes;
  bool ok = Parcourt(client, "XBCHERCHE", "XBSUIVANT", &du) && Parcourt(client, "XBPREMIERNOM", "XBAPRESNOM", &noms) &&
            Parcourt(client, "XBPREMIERCODE", "XBAPRESCODE", &codes);
  std::printf("  names beginning with DU (HLitRecherche on NOM.NDX, then HLitSuivant):\n");
  for (const Ligne& l : du)
    std::printf("    %s %s, %s%s\n", l.code.c_str(), l.nom.c_str(), l.ville.c_str(),
                l.note.empty() ? "" : (", memo \"" + l.note + "\"").c_str());
  std::printf("  by name (NOM.NDX):");
  for (const Ligne& l : noms) std::printf(" %s", l.nom.c_str());
  std::printf("\n  by code (CODE.NTX):");
  for (const Ligne& l : codes) std::printf(" %s=%s", l.code.c_str(), l.nom.c_str());
  std::printf("\n");
  std::string linux;
  win::dos::LinuxPath((std::string(kDossier) + "\\CLIENTS.DBF").c_str(), &linux);
  std::printf("  open it with another xBase tool: %s (memos in CLIENTS.DBT, indexes beside it)\n", linux.c_str());
  auto parNom = [](const Ligne& a, const Ligne& b) { return a.nom < b.nom; };
  auto parCode = [](const Ligne& a, const Ligne& b) {
    return std::atoi(a.code.c_str()) < std::atoi(b.code.c_str());
  };
  if (!ok || du.size() != 2 || noms.size() != std::size(kClients) || codes.size() != std::size(kClients) ||
      !std::is_sorted(noms.begin(), noms.end(), parNom) || !std::is_sorted(codes.begin(), codes.end(), parCode)) {
    std::printf("  FAILED: %zu names found (2 expected), %zu and %zu records browsed in order (%zu expected)\n",
                du.size(), noms.size(), codes.size(), std::size(kClients));
    return false;
  }
  return true;
}
