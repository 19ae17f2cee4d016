// Test support shared by every test executable.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win/task.h"

namespace kvtest {

// A temporary folder removed with everything in it at scope exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Opens a new session in a fresh temporary root (drive C: on root/drive_c)
// and returns the root. `sessionIni` is written as root/session.ini first
// when given. The session stays open until the next call.
std::string FreshSession(const std::string& sessionIni = {});

// Removes the last fresh session's root.
void EndSessions();

// Writes a whole file (Linux path); true on success.
bool WriteFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);

// The entry `name` of a loaded library as a function of type F; a failure
// of the test when the library does not give it.
template <class F>
F Entry(win::HINSTANCE lib, const char* name) {
  auto f = reinterpret_cast<F>(win::GetProcAddress(lib, name));
  EXPECT_NE(f, nullptr) << name;
  return f;
}

}  // namespace kvtest
