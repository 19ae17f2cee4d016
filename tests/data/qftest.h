// Harness of the data-access tests: a started interpreter, an analysis
// written by the toolkit into a fresh session, statements called through the
// entry with call blocks built here, and assembled programs run end to end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "data/qf_glue.h"
#include "lib/sbasm.h"

namespace qfdt {

// One argument of a call: its type code and bytes.
struct Arg {
  std::uint8_t type;
  std::string bytes;
};
Arg T(const std::string& s);  // zero-terminated text
Arg I16(std::int16_t v);
Arg I32(std::int32_t v);
Arg R8(double v);

struct Reponse {
  std::int16_t kind;       // the entry's result
  std::uint16_t status;    // the call status word
  std::int16_t resultat;   // a 16-bit result, when set
  std::vector<std::string> sorties;  // the arguments flagged 'O', as texts
};

// Clients: customers with orders (one memo item), in a zero-terminated-text
// analysis.
extern const char* kGestion;

class QfTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // Writes the analysis to a DOS path of the session (its folder made).
  void Analyse(const std::string& dosPath, const std::string& text = kGestion);
  std::int16_t Ouvre(const std::string& name = "GESTION");
  // Opens GESTION from C:\QSF and creates both files.
  void Prepare();
  Reponse Appel(std::uint8_t index, std::vector<Arg> args = {});
  // Asserts a statement succeeded.
  void Ok(std::uint8_t index, std::vector<Arg> args = {});
  // Storage of a name of data, or null.
  void* Donnee(const char* file, const char* item);
  std::string Texte(const char* file, const char* item);
  void FixeTexte(const char* file, const char* item, const std::string& v);
  std::int32_t Long(const char* file, const char* item);
  void FixeLong(const char* file, const char* item, std::int32_t v);
  // Adds a customer through the record buffer.
  void Client(std::int32_t code, const std::string& nom);
  // Runs an assembled program (its first module) as a function; the error id
  // that ended it (0 none).
  std::uint16_t Programme(const std::string& src);
  std::vector<std::string> Boites();
  std::string root_;
  std::list<kvfix::SbModule> mods_;
  win::HGLOBAL bloc_ = 0;
};

}  // namespace qfdt
