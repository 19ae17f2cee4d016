// Compound files of the COM layer, checked with an independent reader
// (python3-olefile) and read back.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support.h"
#include "win/dos.h"
#include "win/storage.h"

namespace {

using namespace win;

std::string Linux(const char* dos) {
  std::string out;
  dos::LinuxPath(dos, &out);
  return out;
}

TEST(Storage, ACompoundFileIsWrittenAsPublishedAndReadBack) {
  kvtest::FreshSession();
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(u"C:\\TEST.STG", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  const CLSID clsid{0x6F1D2A9C, 0x3B47, 0x4E52, {0x9D, 0x1A, 0x7C, 0x0E, 0x5B, 0x2F, 0x8A, 0x61}};
  ASSERT_EQ(WriteClassStg(root, clsid), S_OK);
  ASSERT_TRUE(WriteWholeStream(root, u"\1Ole10Native", std::string("\4\0\0\0ABCD", 8)));
  IStorage* sub = nullptr;
  ASSERT_EQ(root->lpVtbl->CreateStorage(root, u"Sous", STGM_CREATE | STGM_READWRITE, 0, 0, &sub), S_OK);
  std::string big(5000, 'x');
  ASSERT_TRUE(WriteWholeStream(sub, u"Gros", big));
  IStream* s = nullptr;
  EXPECT_EQ(sub->lpVtbl->CreateStream(sub, u"Gros", STGM_READWRITE, 0, 0, &s), STG_E_FILEALREADYEXISTS);
  sub->lpVtbl->Release(sub);
  root->lpVtbl->Release(root);  // written whole at the last release

  std::string script = "import olefile,sys\nf=olefile.OleFileIO(sys.argv[1])\n"
                       "print(sorted('/'.join(e) for e in f.listdir(storages=True)))\n"
                       "print(f.openstream('\\x01Ole10Native').read()[4:].decode(), len(f.openstream('Sous/Gros').read()),"
                       " f.root.clsid)\n";
  kvtest::WriteFile(std::string(::testing::TempDir()) + "/cfb.py", script);
  std::string cmd = "/usr/bin/python3 " + std::string(::testing::TempDir()) + "/cfb.py " + Linux("C:\\TEST.STG") + " > " +
                    std::string(::testing::TempDir()) + "/cfb.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << kvtest::ReadFile(std::string(::testing::TempDir()) + "/cfb.txt");
  EXPECT_EQ(kvtest::ReadFile(std::string(::testing::TempDir()) + "/cfb.txt"),
            "['\\x01Ole10Native', 'Sous', 'Sous/Gros']\nABCD 5000 6F1D2A9C-3B47-4E52-9D1A-7C0E5B2F8A61\n");

  ASSERT_EQ(StgOpenStorage(u"C:\\TEST.STG", nullptr, STGM_READ, nullptr, 0, &root), S_OK);
  CLSID back;
  ASSERT_EQ(ReadClassStg(root, &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, clsid));
  ASSERT_EQ(root->lpVtbl->OpenStorage(root, u"Sous", nullptr, STGM_READ, nullptr, 0, &sub), S_OK);
  std::string got;
  ASSERT_TRUE(ReadWholeStream(sub, u"Gros", &got));
  EXPECT_EQ(got, big);
  EXPECT_FALSE(WriteWholeStream(sub, u"Autre", "x")) << "opened for reading";
  sub->lpVtbl->Release(sub);
  root->lpVtbl->Release(root);

  kvtest::WriteFile(Linux("C:\\TEXTE.STG"), "not a compound file");
  EXPECT_EQ(StgOpenStorage(u"C:\\TEXTE.STG", nullptr, STGM_READ, nullptr, 0, &root), STG_E_INVALIDHEADER);
  EXPECT_EQ(StgOpenStorage(u"C:\\NULLE.STG", nullptr, STGM_READ, nullptr, 0, &root), STG_E_FILENOTFOUND);

  // A temporary docfile goes at its last release.
  ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  STATSTG st;
  ASSERT_EQ(root->lpVtbl->Stat(root, &st, STATFLAG_NONAME), S_OK);
  root->lpVtbl->Release(root);
}

}  // namespace
