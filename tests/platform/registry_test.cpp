// The registration database: the 16-bit and Win32 calls, the file's text,
// and two programs writing at once.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support.h"
#include "win/registry.h"

namespace {

using namespace win;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { kvtest::FreshSession(); }
};

std::string Query(HKEY k, const char* sub) {
  char buf[64];
  LONG n = sizeof buf;
  if (RegQueryValue(k, sub, buf, &n) != ERROR_SUCCESS) return "<none>";
  return buf;
}

TEST_F(Registry, KeysAndDefaultValuesOfThe16BitCalls) {
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "KvDessin\\protocol\\StdFileEditing\\server", REG_SZ, "C:\\KVDESSIN.EXE", 0),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "KvDessin", REG_SZ, "Dessin", 0), ERROR_SUCCESS);
  // Names are found without case; the Win32 number of the root is the same key.
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT32, "kvdessin\\PROTOCOL\\stdfileediting\\Server"), "C:\\KVDESSIN.EXE");
  HKEY k;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "KVDESSIN\\protocol", &k), ERROR_SUCCESS);
  EXPECT_EQ(Query(k, "StdFileEditing\\server"), "C:\\KVDESSIN.EXE");
  EXPECT_EQ(Query(k, nullptr), "") << "a key without a value has an empty one";
  HKEY none;
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Absent", &none), ERROR_BADKEY);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "a\\\\b", &none), ERROR_BADKEY) << "an empty name inside a path";

  // Subkeys in the order of their names, whatever the case; the end answered.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "alpha", REG_SZ, "1", 0), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Zeta", REG_SZ, "2", 0), ERROR_SUCCESS);
  std::string names;
  char name[32];
  DWORD i = 0;
  while (RegEnumKey(HKEY_CLASSES_ROOT, i++, name, sizeof name) == ERROR_SUCCESS) names += std::string(name) + ",";
  EXPECT_EQ(names, "alpha,KvDessin,Zeta,");
  EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);

  // A short buffer is refused with the size it needs.
  char small[4];
  LONG n = sizeof small;
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "KvDessin", small, &n), ERROR_MORE_DATA);
  EXPECT_EQ(n, 7);

  // Deleting takes everything below; an open key then answers ERROR_BADKEY.
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "KvDessin"), ERROR_SUCCESS);
  EXPECT_EQ(Query(k, nullptr), "<none>");
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_BADKEY);
  EXPECT_NE(RegDeleteKey(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS) << "a predefined key stays";
}

TEST_F(Registry, NamedValuesOfTheWin32CallsAndTheFileText) {
  HKEY k;
  ASSERT_EQ(RegCreateKey(HKEY_USERS, ".Default\\Control Panel\\Colors", &k), ERROR_SUCCESS);
  const char text[] = "255 255 225";
  ASSERT_EQ(RegSetValueEx(k, "InfoWindow", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  const BYTE font[6] = {0xF4, 0xFF, 0, 0, 0x22, 0x5C};
  ASSERT_EQ(RegSetValueEx(k, "StatusFont", 0, REG_BINARY, font, sizeof font), ERROR_SUCCESS);
  DWORD v = 42;
  ASSERT_EQ(RegSetValueEx(k, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(k);

  ASSERT_EQ(RegOpenKeyEx(HKEY_USERS, ".Default\\Control Panel\\Colors", 0, 1, &k), ERROR_SUCCESS);
  DWORD type, size = 0;
  ASSERT_EQ(RegQueryValueEx(k, "infowindow", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof text);
  BYTE buf[32];
  size = 3;
  EXPECT_EQ(RegQueryValueEx(k, "StatusFont", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k, "StatusFont", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::memcmp(buf, font, 6), 0);
  EXPECT_EQ(RegQueryValueEx(k, "Missing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);

  std::string names;
  char name[32];
  for (DWORD i = 0;; ++i) {
    DWORD nn = sizeof name;
    if (RegEnumValue(k, i, name, &nn, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names += std::string(name) + ",";
  }
  EXPECT_EQ(names, "InfoWindow,StatusFont,Count,");
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, "Nobody", 0, 1, &k), ERROR_FILE_NOT_FOUND);

  // The file is the registry editor's text, and reads back the same.
  std::string file = registry::Export("");
  EXPECT_NE(file.find("[HKEY_USERS\\.Default\\Control Panel\\Colors]\r\n\"InfoWindow\"=\"255 255 225\"\r\n"
                      "\"StatusFont\"=hex:f4,ff,00,00,22,5c\r\n\"Count\"=dword:0000002a\r\n"),
            std::string::npos)
      << file;
  kvtest::FreshSession();
  ASSERT_TRUE(registry::Import(file));
  EXPECT_EQ(registry::Export(""), file);
  EXPECT_FALSE(registry::Import("[HKEY_USERS\\x]\r\n")) << "a text without its first line";
}

TEST_F(Registry, AChangeByAnotherProgramIsSeenAtOnce) {
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Cle", REG_SZ, "avant", 0), ERROR_SUCCESS);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Cle"), "avant");
  std::string text = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Cle]\r\n@=\"apr\xE8s \\\"cit\xE9\\\"\"\r\n";
  ASSERT_TRUE(kvtest::WriteFile(registry::FilePath(), text));
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Cle"), "apr\xE8s \"cit\xE9\"");
}

TEST_F(Registry, TwoProgramsWritingAtOnceLoseNothing) {
  constexpr int kKeys = 60;
  auto write = [](const char* prefix) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = std::string(prefix) + "\\K" + std::to_string(i);
      if (RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, key.c_str(), 0) != ERROR_SUCCESS) return false;
    }
    return true;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(write("Enfant") ? 0 : 1);
  EXPECT_TRUE(write("Parent"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const char* prefix : {"Parent", "Enfant"}) {
    for (int i = 0; i < kKeys; ++i) {
      std::string key = std::string(prefix) + "\\K" + std::to_string(i);
      EXPECT_EQ(Query(HKEY_CLASSES_ROOT, key.c_str()), key);
    }
  }
}

}  // namespace
