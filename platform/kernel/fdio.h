// Writing to a Linux file descriptor, for the platform's own files.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace win {

// Writes all of `bytes`, again after an interrupted or partial write; false
// when the system refuses.
inline bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace win
