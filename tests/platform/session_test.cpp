#include "win/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support.h"
#include "win/task.h"

using namespace win;

namespace {
bool IsDir(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

TEST(Session, DefaultsToDriveCAndTheWindowsFolder) {
  std::string root = kvtest::FreshSession();
  const session::Drive* c = session::DriveOf('c');
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->folder, root + "/drive_c");
  EXPECT_EQ(c->kind, DRIVE_FIXED);
  EXPECT_EQ(session::WindowsDirDos(), "C:\\WINDOWS");
  EXPECT_TRUE(IsDir(root + "/drive_c/WINDOWS"));
  char buf[64];
  EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "C:\\WINDOWS");
  EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
  EXPECT_EQ(GetDriveType(3), 0);
  EXPECT_EQ(session::DriveOf('D'), nullptr);
}

TEST(Session, DriveMapKindsAndSettingsFromSessionIni) {
  std::string root = kvtest::FreshSession(
      "[Drives]\nC = drive_c\nA=floppy, removable\nE=/tmp,cdrom\nN=net,remote\n"
      "[Windows]\nDirectory=c:\\win\nVersion=3.10\n");
  EXPECT_EQ(session::DriveOf('A')->folder, root + "/floppy");
  EXPECT_TRUE(IsDir(root + "/floppy"));
  EXPECT_EQ(session::DriveOf('A')->kind, DRIVE_REMOVABLE);
  EXPECT_EQ(session::DriveOf('E')->kind, DRIVE_CDROM);
  EXPECT_EQ(GetDriveType(4), DRIVE_REMOTE);  // a CD-ROM shows as remote to the 16-bit call
  EXPECT_EQ(GetDriveType(13), DRIVE_REMOTE);
  EXPECT_EQ(session::WindowsDirDos(), "C:\\WIN");
  EXPECT_EQ(session::WindowsDirLinux(), root + "/drive_c/WIN");
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x0A03);  // 3.10
  EXPECT_EQ(session::Setting("windows", "version", "x"), "3.10");
  EXPECT_EQ(session::Setting("Windows", "Missing", "dflt"), "dflt");
  kvtest::FreshSession();
}

TEST(Session, AFolderOnNoDriveGetsTheHighestFreeLetter) {
  std::string root = kvtest::FreshSession("[Drives]\nC=drive_c\nZ=z\n");
  kvtest::TempDir elsewhere;
  const session::Drive* d = session::DriveForLinuxPath(elsewhere.path() + "/lib.so");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->letter, 'Y');
  EXPECT_EQ(d->folder, elsewhere.path());
  EXPECT_EQ(session::DriveForLinuxPath(elsewhere.path() + "/other"), d);  // same folder, same drive
  EXPECT_EQ(session::DriveForLinuxPath(root + "/drive_c/x/y")->letter, 'C');
  kvtest::FreshSession();
}
