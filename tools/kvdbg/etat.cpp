/*
 * Folds the runtime's texts one at a time into Etat, so that at ACT=STATE+ the caller can show
 * what the earlier texts left there.
 */
#include "etat.h"

#include <cstdlib>

namespace kvdbg {
namespace {

// Takes off at most one guillemet at each end, each tested on its own, so a bare text passes
// unchanged.
std::string Entre(const std::string& text, std::size_t from) {
  std::string s = text.substr(from);
  if (!s.empty() && s[0] == kOuvre) s.erase(0, 1);
  if (!s.empty() && s.back() == kFerme) s.pop_back();
  return s;
}

}  // namespace

Texte Note(Etat& e, const std::string& t) {
  if (t.rfind("SRC=", 0) == 0) {
    e.source = t.substr(4);
  } else if (t.rfind("LIB=", 0) == 0) {
    e.description = Entre(t, 4);
  } else if (t.rfind("PIL=", 0) == 0) {
    // A new stack replaces the old one whole; "A", CRLF, "B", CRLF gives A then B, the empty piece
    // after the last break being dropped.
    e.pile.clear();
    std::string s = Entre(t, 4);
    for (std::size_t at = 0; at <= s.size();) {
      std::size_t end = s.find("\r\n", at);
      std::string one = s.substr(at, end == std::string::npos ? end : end - at);
      if (!one.empty()) e.pile.push_back(one);
      if (end == std::string::npos) break;
      at = end + 2;
    }
  } else if (t.rfind("LIG=", 0) == 0) {
    e.ligne = static_cast<unsigned>(std::strtoul(t.c_str() + 4, nullptr, 10));
  } else if (t == "ACT=STATE+") {
    return Texte::arret;
  } else if (t == "ACT=STATE0") {
    return Texte::repos;
  } else if (t == "ACT=QUIT") {
    return Texte::fin;
  }
  // An unrecognized text also ends here, with the state untouched.
  return Texte::note;
}

std::string Surveillance(const std::string& ansi) {
  return ansi.find(' ') != std::string::npos ? kOuvre + ansi + kFerme : ansi;
}

}  // namespace kvdbg
