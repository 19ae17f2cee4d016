// Harness of the print tests: a session with a printer of the platform's
// driver, the interpreter with one context, the image and print layers
// started, Sarbo programs assembled from text and run, and the documents
// they print read back with poppler's tools.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sb/sbtest.h"
#include "imp_poppler.h"

namespace imptest {

// Page `page` of a PDF compared with tests/output/golden/NAME.png.
inline void ExpectPageGolden(const std::string& pdf, int page, int dpi, const std::string& name) {
  ExpectPageGolden(pdf, page, dpi, KV_GDI_GOLDEN_DIR, name);
}

class ImpTest : public sbtest::SbTest {
 public:
  // For a producing task of the test's own.
  using sbtest::SbTest::Call;
  using sbtest::SbTest::Int;

 protected:
  void SetUp() override;
  void TearDown() override;
  // The session's settings (session.ini) of the test.
  virtual std::string SessionIni() const { return {}; }
  // Runs a module made of `code` (instructions, the variables of kVars at
  // hand); its result is what the code leaves with SETRES.
  sbtest::Issue Prog(const std::string& code);
  // The PDF documents of the spool folder, oldest first.
  std::vector<std::string> Pdfs() const;
  std::string Spool() const { return root_ + "/spool"; }
  std::string root_;
  int n_ = 0;
};

// Instructions that call built-in `number` with the arguments pushed by
// `args` (each an instruction line) and leave its result pending.
std::string Appel(int number, const std::vector<std::string>& args);
std::string R(double v);       // PUSHR8
std::string S(const std::string& s);  // PUSHSTR
std::string I(int v);          // PUSHI16
std::string L(long v);         // PUSHI32

}  // namespace imptest
