// What the debugger knows of the stopped program, as the runtime's texts
// tell it; shared by the line and the window forms.
#pragma once

#include <string>
#include <vector>

namespace kvdbg {

struct Etat {
  std::string source, description;  // SRC= reference, LIB= description
  std::vector<std::string> pile;    // PIL=, innermost first
  unsigned ligne = 0;               // LIG=
  std::string Element() const { return pile.empty() ? std::string() : pile[0]; }
};

enum class Texte {
  note,   // a part of the state, kept
  arret,  // the program stopped: the debugger has the hand
  repos,  // the program waits for its user again
  fin,    // the program's run ends
};

// Keeps what a runtime text says and tells what it is.
Texte Note(Etat& e, const std::string& t);

// A watched expression as the runtime reads it: one holding a blank goes
// between the guillemets.
std::string Surveillance(const std::string& ansi);

// The guillemets that enclose a text holding blanks or line breaks.
constexpr char kOuvre = '\xAB', kFerme = '\xBB';

}  // namespace kvdbg
