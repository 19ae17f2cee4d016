// The tool's command line and its batch list KVINDEX.$$$, and the sending
// of commands to the runtime.
#include <cctype>
#include <cstdlib>
#include <map>

#include "tools/reindex/ndx.h"
#include "win/codepage.h"
#include "win/dos.h"

namespace kv::ndx {
namespace {

constexpr std::size_t kMaxCommande = 255;
constexpr win::DWORD kMorceau = 511;

std::string Majuscules(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// One line of the list; false when it names a file whose run failed.
bool Ligne(Outil* o, std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line = Majuscules(line);
  if (line.find("/CLE=") != std::string::npos) o->listeCles = sNDX_ListeCles(line);
  bool ok = true;
  if (line.compare(0, 2, "/I") == 0) o->Envoie("info," + line.substr(2));
  else if (line.compare(0, 2, "/N") == 0) {
    Bilan b = stNDX_Reindexe(o, line);
    ok = b.bComplet && b.lRefuses == 0;
  }
  o->listeCles.clear();
  return ok;
}

}  // namespace

const char* Outil::T(const char* french, const char* english) const {
  static std::map<const char*, std::string> ansi;
  const char* text = bAnglais ? english : french;
  auto [at, added] = ansi.try_emplace(text);
  if (added) at->second = win::Utf8ToAnsi(text);
  return at->second.c_str();
}

Reponse Outil::Envoie(const std::string& command) {
  // The runtime reads at most 255 characters of a command.
  return envoi ? envoi(command.substr(0, kMaxCommande)) : Reponse{};
}

int nNDX_Lot(Outil* o, const std::string& folder) {
  std::string dir = folder;
  if (dir.empty()) {
    const char* comspec = std::getenv("COMSPEC");
    std::string c = comspec ? comspec : "";
    dir = c.substr(0, c.rfind('\\') == std::string::npos ? 0 : c.rfind('\\') + 1);
  }
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  std::string path = dir + "KVINDEX.$$$";
  win::HFILE h = 0;
  if (win::dos::Open(path.c_str(), win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYWRITE, &h)) return 0;
  // The list is read within its size, in pieces; a line cut by a piece's
  // end is carried to the next one.
  std::vector<std::string> lines;
  std::string reste;
  char buf[kMorceau];
  for (win::DWORD n = 0; !win::dos::Read(h, buf, sizeof buf, &n) && n > 0;) {
    reste.append(buf, n);
    std::size_t at;
    while ((at = reste.find_first_of("\r\n")) != std::string::npos) {
      if (at) lines.push_back(reste.substr(0, at));
      reste.erase(0, at + 1);
    }
  }
  if (!reste.empty()) lines.push_back(reste);
  win::dos::Close(h);
  o->bLot = true;
  o->Envoie("ouvre,barre2.kvw");
  o->bBarreOuverte = true;
  std::string echecs;
  int nEchecs = 0;
  for (const std::string& l : lines) {
    if (Ligne(o, l)) continue;
    ++nEchecs;
    echecs += l + "\r\n";
  }
  o->Envoie("ferme");
  o->bBarreOuverte = false;
  o->bLot = false;
  // The list keeps the lines that failed, so that they can be run again.
  if (!nEchecs) {
    win::dos::Delete(path.c_str());
  } else if (!win::dos::Create(path.c_str(), 0, &h)) {
    win::DWORD n = 0;
    win::dos::Write(h, echecs.data(), static_cast<win::DWORD>(echecs.size()), &n);
    win::dos::Close(h);
  }
  return nEchecs;
}

void vNDX_LigneDeCommande(Outil* o, const std::string& line) {
  if (line.find("/LANG3") != std::string::npos) {
    o->bAnglais = true;
    o->Envoie("nation,3");
  }
  o->listeCles = sNDX_ListeCles(line);
  std::size_t lot = line.find("/$");
  if (lot != std::string::npos) {
    std::size_t end = line.find(' ', lot + 2);
    nNDX_Lot(o, line.substr(lot + 2, end == std::string::npos ? std::string::npos : end - lot - 2));
  } else if (Majuscules(line).find("/V") != std::string::npos) {
    nNDX_VerifieAnalyse(o, line);
  } else if (Majuscules(line).find("/D") != std::string::npos) {
    bNDX_Decrire(o, line);
  } else {
    stNDX_Reindexe(o, line);
  }
  o->listeCles.clear();
}

}  // namespace kv::ndx
