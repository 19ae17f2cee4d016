// Harness of the print tests: a session with a printer of the platform's
// driver, the interpreter with one context, the image and print layers
// started, Sarbo programs assembled from text and run, and the documents
// they print read back with poppler's tools.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sb/sbtest.h"

namespace imptest {

// A word of a PDF page and its box, in points from the page's top left.
struct Mot {
  std::string texte;
  double xMin, yMin, xMax, yMax;
};

// What a command prints on its standard output.
std::string Sortie(const std::string& command);
// The words of page `page` (from 1) of a PDF, in reading order.
std::vector<Mot> Mots(const std::string& pdf, int page);
// The nth word (from 1) equal to `text` (a failure when there is none).
Mot Cherche(const std::vector<Mot>& words, const std::string& text, int nth = 1);
int NbPages(const std::string& pdf);
// Page `page` of a PDF rasterised at `dpi` (no smoothing) compared with the
// golden tests/output/golden/NAME.png.
void ExpectPageGolden(const std::string& pdf, int page, int dpi, const std::string& name);
// Device units of the 300 dpi printer to PDF points.
inline double Pt(double dots) { return dots * 72.0 / 300.0; }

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
