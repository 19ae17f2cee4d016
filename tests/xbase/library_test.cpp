// The built library KVDB416, loaded by name as the runtime loads it: every
// entry is found, and the start the runtime makes answers as it expects.
#include "win/task.h"
#include "xbtest.h"

namespace {

TEST(XbLibrary, AllEntriesBindAndStart) {
  win::HINSTANCE lib = win::LoadLibrary("KVDB416.DLL");
  ASSERT_GE(lib, 32);
#define KVDB_BIND(name) EXPECT_NE(win::GetProcAddress(lib, #name), nullptr) << #name;
  KVDB_ENTRIES(KVDB_BIND)
#undef KVDB_BIND
  auto init = kvtest::Entry<decltype(&SCDINIT)>(lib, "SCDINIT");
  auto version = kvtest::Entry<decltype(&SCDVERSION)>(lib, "SCDVERSION");
  auto term = kvtest::Entry<decltype(&SCDTERM)>(lib, "SCDTERM");
  auto create = kvtest::Entry<decltype(&SCDDCREATE)>(lib, "SCDDCREATE");
  auto open = kvtest::Entry<decltype(&SCDDOPENX)>(lib, "SCDDOPENX");
  EXPECT_EQ(init(100, 0), 0);
  EXPECT_EQ(version(3), 0);
  EXPECT_EQ(version(4), 1);
  KVDB_FIELD f = xbtest::Field("A", 'C', 3);
  ASSERT_EQ(create("C:\\LIB.DBF", 1, &f, 1), 0);
  std::int16_t h = 0;
  EXPECT_EQ(open(&h, "C:\\LIB.DBF", 2), 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(term(), 0);
  win::FreeLibrary(lib);
}

}  // namespace
