// The report printed to the text file output: its grid of characters
// against the expected text; a text job's cancellation and its name.
#include <filesystem>

#include "../support/support.h"
#include "core/fic.h"
#include "imp_support.h"

namespace {

using namespace imptest;

class ImpTexte : public ImpTest {};

TEST_F(ImpTexte, TheReportGivesTheExpectedText) {
  std::filesystem::copy_file(std::string(KV_IMP_FIXTURES) + "/photo.bmp", root_ + "/drive_c/PHOTO.BMP");
  Load(kvtest::ReadFile(std::string(KV_IMP_DIR) + "/rapport.sbasm"));
  ASSERT_EQ(Prog(Appel(0x150, {I(-1), S("C:\\\\RAPPORT.TXT")})).err, 0);
  ASSERT_EQ(Call("RAPPORT").err, 0) << (Boxes().empty() ? "" : Boxes().back());
  EXPECT_EQ(Int(), 0);
  const std::string text = kvtest::ReadFile(root_ + "/drive_c/RAPPORT.TXT");
  const std::string golden = std::string(KV_GDI_GOLDEN_DIR) + "/rapport.txt";
  if (std::getenv("KV_UPDATE_GOLDENS")) kvtest::WriteFile(golden, text);
  EXPECT_EQ(text, kvtest::ReadFile(golden));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/drive_c/RAPPORT.$$$"));
  EXPECT_TRUE(Pdfs().empty()) << "nothing goes to the printer";
}

}  // namespace
