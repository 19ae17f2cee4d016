// A driver library that refuses the interface level: the binding answers
// it, the library is freed again and the statements name it.
#include "data/xb.h"
#include "qftest.h"
#include "win/task.h"

namespace qfdt {
namespace {

TEST_F(QfTest, ADriverOfAnotherInterfaceIsRefusedAndFreed) {
  Prepare();
  for (std::uint8_t index : {86, 74}) {
    std::vector<Arg> args;
    if (index == 74) args = {T("F"), T("FF"), T("C:\\F.DBF")};
    Reponse r = Appel(index, args);
    EXPECT_EQ(r.kind, 7);
    EXPECT_EQ(kv::H().Erreur, 1008);
    EXPECT_NE(std::string(kv::pszQF_TexteErreur()).find("KVDB416"), std::string::npos) << kv::pszQF_TexteErreur();
    EXPECT_FALSE(kv::bXB_PiloteCharge());
  }
  // Nobody holds the library but this test.
  win::HINSTANCE h = win::LoadLibrary("KVDB416.DLL");
  ASSERT_GE(h, 32);
  EXPECT_EQ(win::GetModuleUsage(h), 1);
  win::FreeLibrary(h);
  // A project without analysis cannot start on it: entries out of date.
  kv::vQF_Termine();
  EXPECT_EQ(Ouvre(""), 7);
}

}  // namespace
}  // namespace qfdt
