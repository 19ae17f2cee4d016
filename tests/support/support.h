// Test support shared by every test executable.
#pragma once

#include <string>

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

}  // namespace kvtest
