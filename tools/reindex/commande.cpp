// The command of one file ("A=", "G=" with its "!" parts, "/N" and its
// letters, "/NCOK", "/M", "/CLE="), the key list of a selective run and the
// automatic choice of the fast mode.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tools/reindex/ndx.h"

namespace kv::ndx {
namespace {

std::string Majuscules(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::string SansBlancsFin(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The text after `tag` up to the first of `stops` (or the end).
bool Apres(const std::string& s, const char* tag, const char* stops, std::string* out) {
  std::size_t at = s.find(tag);
  if (at == std::string::npos) return false;
  at += std::strlen(tag);
  std::size_t end = s.find_first_of(stops, at);
  *out = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return true;
}

}  // namespace

std::string sNDX_ListeCles(const std::string& text) {
  std::string list;
  Apres(text, "/CLE=", " ", &list);
  return list;
}

Commande stNDX_LitCommande(const std::string& text) {
  Commande c;
  std::string s = Majuscules(text);
  c.cles = sNDX_ListeCles(s);
  // "A=" and "G=" are looked for before the key list, whose numbers and
  // commas would otherwise read as their parts.
  std::string avant = s.substr(0, s.find("/CLE="));
  Apres(avant, "A=", " ,", &c.analyse);
  std::string g;
  if (Apres(avant, "G=", " ,", &g)) {
    std::size_t bang = g.find('!');
    c.logique = SansBlancsFin(g.substr(0, bang));
    if (bang != std::string::npos) {
      c.bPhysique = true;
      std::string reste = g.substr(bang + 1);
      std::size_t second = reste.find('!');
      c.physique = SansBlancsFin(reste.substr(0, second));
      if (second != std::string::npos) c.repertoire = SansBlancsFin(reste.substr(second + 1));
    }
  }
  std::size_t n = avant.find("/N");
  if (n != std::string::npos) {
    c.bN = true;
    for (std::size_t i = n + 2; i < n + 4 && i < avant.size(); ++i) {
      char l = avant[i];
      if (l == 'S') c.bS = true;
      else if (l == 'C') c.bC = true;
      else if (l == 'T') c.bT = true;
      else break;
    }
  }
  c.bSansConfirmation = avant.find("/NCOK") != std::string::npos;
  c.bMuet = avant.find("/M") != std::string::npos;
  return c;
}

std::string sNDX_ClesSelectives(const std::string& list) {
  std::string flags(23, 'X');
  bool any = false;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('/', at);
    std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? list.size() : end + 1;
    long v[3] = {0, 0, 0};
    const char* p = item.c_str();
    int count = 0;
    for (; count < 3 && *p; ++count) {
      char* next = nullptr;
      v[count] = std::strtol(p, &next, 10);
      if (next == p) break;
      p = *next == ',' ? next + 1 : next;
    }
    if (count < 2) continue;
    long a = v[0], b = v[1], len = v[2];
    if (b < 1 || b > 23) continue;
    if (a == -1 || a == b || len != 0) {
      flags[std::size_t(b - 1)] = ' ';
      any = true;
    }
  }
  return any ? flags : std::string();
}

bool bNDX_ChoixRapide(bool fast, int keys, std::int32_t records) {
  if (keys <= 0) return fast;
  if (keys == 1) return false;
  if (keys <= 4) return fast || records >= 40000;
  if (keys <= 7) return fast || records >= 20000;
  if (keys <= 16) return fast || records >= 10000;
  return true;
}

}  // namespace kv::ndx
