// A job handed to the system's spooler: a CUPS scheduler started for the
// run (cups_imprimante.sh) with a queue whose device is a file; the
// document arrives there whole.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "../support/support.h"
#include "imp_support.h"

namespace {

using namespace imptest;

class ImpCups : public ImpTest {
 protected:
  std::string SessionIni() const override { return "[Printing]\r\nSystemPrinter=KVFICHIER\r\n"; }
};

TEST_F(ImpCups, TheDocumentReachesTheQueuesFile) {
  const char* out = std::getenv("KV_CUPS_SORTIE");
  if (!out) GTEST_SKIP() << "run by cups_imprimante.sh, which starts the scheduler";
  ASSERT_EQ(Prog(Appel(0x150, {I(0), S("SPOULEUR")}) + Appel(0x138, {S("Vers le spouleur")}) + Appel(0x13A, {}) +
                 Appel(0x138, {S("Seconde page")}) + Appel(0x134, {}) + " PUSHRES\n SETRES").err, 0);
  EXPECT_EQ(Int(), 0) << "the spooler took the document";
  // The scheduler writes the file once the job has passed its filter.
  for (int i = 0; i < 100 && (!std::filesystem::exists(out) || NbPages(out) != 2); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(NbPages(out), 2);
  EXPECT_NE(Sortie(std::string("pdftotext '") + out + "' -").find("Seconde page"), std::string::npos);
  EXPECT_NE(Sortie(std::string("pdfinfo '") + out + "'").find("SPOULEUR"), std::string::npos) << "its title";
}

}  // namespace
