#include "support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "win/session.h"

namespace kvtest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

namespace {
TempDir*& Current() {
  static TempDir* dir = nullptr;
  return dir;
}
}  // namespace

std::string FreshSession(const std::string& sessionIni) {
  delete Current();
  Current() = new TempDir();
  const std::string& root = Current()->path();
  if (!sessionIni.empty()) WriteFile(root + "/session.ini", sessionIni);
  setenv("KV_SESSION", root.c_str(), 1);
  win::session::Open(root.c_str());
  return root;
}

void EndSessions() {
  delete Current();
  Current() = nullptr;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kvtest

// Every test executable starts in a session of its own, never the user's.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kvtest::FreshSession();
  int rc = RUN_ALL_TESTS();
  kvtest::EndSessions();
  return rc;
}

// The leak checker of the sanitizer build skips what libraries of the
// system keep or lose themselves, once per process: fontconfig while it
// parses its configuration, the ODBC driver manager and its drivers until
// the process ends.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libodbc.so\nleak:libodbcinst.so\nleak:libsqlite3odbc\nleak:psqlodbc\n"
         "leak:libltdl\n";
}
