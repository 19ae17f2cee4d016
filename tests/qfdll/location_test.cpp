// File location: substitutions, the physical path and the registry over
// the session's drives.
#include <cstring>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "qfdll/etat.h"
#include "qfdll/exports.h"
#include "qfdll/location.h"
#include "qfdll/qfio.h"
#include "lib/kvd.h"
#include "win/session.h"
#include "support.h"
#include "win/dos.h"

namespace {

using namespace kv::qf;

struct Instance {
  std::uint16_t n = 0;
  Instance() {
    std::uint16_t status;
    WDLLGUSI(&n, &status);
    EXPECT_EQ(WDLLINIT(n), 1);
  }
  ~Instance() { WDLLQUIT(n); }
  std::string Resolve(const char* dir, const char* name, const char* ext) {
    EXPECT_EQ(nQFF_EntreInstance(n), 0);
    std::string p = sQFF_ResoutChemin(dir, name, ext);
    vQFF_QuitteInstance();
    return p;
  }
  std::uint16_t Register(const char* name, const char* dir, const char* path) {
    EXPECT_EQ(nQFF_EntreInstance(n), 0);
    sQFF_ResoutChemin(dir, name, "FIC");
    std::uint16_t r = wQFF_MajRegistre(name, dir, path);
    vQFF_QuitteInstance();
    return r;
  }
};

TEST(QfLocation, SubstitutionsOfDirectoriesAndNames) {
  Instance i;
  EXPECT_EQ(i.Resolve("C:\\DATA  ", "CLIENT  ", "FIC"), "C:\\DATA\\CLIENT.FIC");
  EXPECT_EQ(WSIPSUBSTR(i.n, "C:\\DATA", "D:\\DATA"), 0);
  EXPECT_EQ(i.Resolve("c:\\data\\", "CLIENT", "FIC"), "D:\\DATA\\CLIENT.FIC");
  EXPECT_EQ(WSIPSUBSTN(i.n, "CLIENT.FIC", "CLI2"), 0);
  EXPECT_EQ(i.Resolve("C:\\DATA", "client", "NDX"), "D:\\DATA\\CLI2.NDX");
  EXPECT_EQ(WSIPSUBSTN(i.n, "CLIENT", ""), 0);
  EXPECT_EQ(i.Resolve("C:\\DATA", "CLIENT", "FIC"), "D:\\DATA\\CLIENT.FIC");
  // An empty directory meets an entry beginning with '?'.
  EXPECT_EQ(WSIPSUBSTR(i.n, "?", "E:\\ANY"), 0);
  EXPECT_EQ(i.Resolve("", "CLIENT", "FIC"), "E:\\ANY\\CLIENT.FIC");
  // Nothing to remove, an empty directory, a full table.
  EXPECT_EQ(WSIPSUBSTR(i.n, "C:\\NONE", ""), 1);
  EXPECT_EQ(WSIPSUBSTR(i.n, "", "D:\\X"), 1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(WSIPSUBSTR(i.n, ("C:\\S" + std::to_string(k)).c_str(), "D:\\S"), 0);
  EXPECT_EQ(WSIPSUBSTR(i.n, "C:\\ELEVENTH", "D:\\S"), 1);
  EXPECT_EQ(i.Resolve("C:\\ELEVENTH", "CLIENT", "FIC"), "C:\\ELEVENTH\\CLIENT.FIC");
}

TEST(QfLocation, RegistryOnAnotherDriveFoundAndWrittenOnce) {
  std::string root = kvtest::FreshSession(
      "[Drives]\r\nC=drive_c\r\nD=drive_d,cdrom\r\nE=drive_e\r\n[Windows]\r\nDirectory=C:\\WINDOWS\r\n");
  win::dos::MakeDir("E:\\QSF");
  win::dos::MakeDir("E:\\DATA");
  kvtest::WriteFile(root + "/drive_e/QSF/APPLI.REP", "");
  kvtest::WriteFile(root + "/drive_e/DATA/CLIENT.FIC", "*");
  // A registry on a CD-ROM drive is not searched.
  kvtest::WriteFile(root + "/drive_d/QSF/APPLI.REP", "");
  Instance i;
  EXPECT_EQ(WSIPPASSE(i.n, "", "APPLI", 0, "", 0, "", 1), 1);
  // The caller's directory is substituted onto the other drive.
  EXPECT_EQ(WSIPSUBSTR(i.n, "C:\\DATA", "E:\\DATA"), 0);
  EXPECT_EQ(i.Resolve("C:\\DATA", "CLIENT", "FIC"), "E:\\DATA\\CLIENT.FIC");
  EXPECT_EQ(i.Register("CLIENT", "C:\\DATA", "E:\\DATA\\CLIENT.FIC"), 0);
  EXPECT_EQ(i.Register("CLIENT", "C:\\DATA", "E:\\DATA\\CLIENT.FIC"), 0);
  std::string reg = kvtest::ReadFile(root + "/drive_e/QSF/APPLI.REP");
  ASSERT_EQ(reg.size(), 119u);
  EXPECT_EQ(reg, sQFF_LigneRegistre("CLIENT", "CLIENT", "C:\\DATA", "E:\\DATA"));
  EXPECT_EQ(reg.substr(0, 20), "  CLIENT   CLIENT   ");
  EXPECT_EQ(reg.substr(116), "!\r\n");
  EXPECT_TRUE(kvtest::ReadFile(root + "/drive_d/QSF/APPLI.REP").empty());
  EXPECT_FALSE(std::ifstream(root + "/drive_c/QSF/APPLI.REP").good());

  // Another file: a second line after the first.
  EXPECT_EQ(i.Register("FOURNIS", "C:\\DATA", "E:\\DATA\\FOURNIS.FIC"), 0);
  EXPECT_EQ(kvtest::ReadFile(root + "/drive_e/QSF/APPLI.REP").size(), 238u);
}

TEST(QfLocation, RegistryCreatedOnTheCurrentDriveWhenNoneExists) {
  std::string root = kvtest::FreshSession();
  Instance i;
  WSIPPASSE(i.n, "", "APPLI", 0, "", 0, "", 1);
  EXPECT_EQ(i.Register("CLIENT", "C:\\", "C:\\CLIENT.FIC"), 0);
  EXPECT_EQ(kvtest::ReadFile(root + "/drive_c/QSF/APPLI.REP").size(), 119u);
  // A registry name that would lead elsewhere sets none.
  Instance j;
  WSIPPASSE(j.n, "", "..\\EVIL", 0, "", 0, "", 1);
  EXPECT_EQ(j.Register("CLIENT", "C:\\", "C:\\CLIENT.FIC"), 0);
  EXPECT_FALSE(std::ifstream(root + "/drive_c/EVIL.REP").good());
}

TEST(QfLocation, PhysicalNameFromTheAnalysisWithLongFileNames) {
  kvtest::FreshSession("[Windows]\nVersion=3.95\n");  // Windows 95: the 32-bit file service is bound
  kvfix::KvdAnalysis a;
  ASSERT_EQ(kvfix::ParseKvd("analysis A\nfile CLIENT physical CLIPHYS\nitem CODE type 3 size 2\n", &a), "");
  ASSERT_TRUE(kvtest::WriteFile(win::session::Root() + "/drive_c/A.KVD", kvfix::KvdBytes(a)));
  Instance i;
  ANA_Reference ref{};
  std::strcpy(ref.szChemin, "C:\\A.KVD");
  ref.hFichier = -1;
  std::uint16_t status = 1;
  EXPECT_EQ(WSIPSETKVD(i.n, &ref, &status), 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(nQFF_EntreInstance(i.n), 0);
  bool longNames = kv::qf::io::bNomsLongs();
  vQFF_QuitteInstance();
  ASSERT_TRUE(longNames);
  EXPECT_EQ(i.Resolve("C:\\DATA", "CLIENT", "FIC"), "C:\\DATA\\CLIPHYS.FIC");
  // A name substitution wins over the analysis.
  EXPECT_EQ(WSIPSUBSTN(i.n, "CLIENT", "CLI2"), 0);
  EXPECT_EQ(i.Resolve("C:\\DATA", "CLIENT", "FIC"), "C:\\DATA\\CLI2.FIC");
  // Files the analysis does not know keep their logical name.
  EXPECT_EQ(i.Resolve("C:\\DATA", "OTHER", "FIC"), "C:\\DATA\\OTHER.FIC");
}

}  // namespace
