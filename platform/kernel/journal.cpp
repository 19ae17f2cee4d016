// The session journal (win/journal.h).
#include "win/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/fdio.h"
#include "win/session.h"

namespace win::journal {
namespace {

std::string Escape(const std::string& s, bool tabs) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += tabs ? "\\t" : "\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += s[i];
    }
  }
  return out;
}

// The file opened and locked, closed at scope exit; -1 when it cannot be.
class Locked {
 public:
  Locked(int flags, int lock) : fd_(open(Path().c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0 && flock(fd_, lock) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Locked() {
    if (fd_ >= 0) close(fd_);  // drops the lock
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string Path() { return session::Root() + "/journal.log"; }

bool Append(const std::string& source, const std::string& line) {
  Locked f(O_WRONLY | O_APPEND | O_CREAT, LOCK_EX);
  return f.fd() >= 0 && WriteAll(f.fd(), Escape(source, true) + '\t' + Escape(line, false) + '\n');
}

std::vector<Event> Read(const std::string& source) {
  std::string all;
  {
    Locked f(O_RDONLY, LOCK_SH);
    if (f.fd() < 0) return {};
    char buf[4096];
    ssize_t n;
    while ((n = read(f.fd(), buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) all.append(buf, static_cast<std::size_t>(n));
  }
  std::vector<Event> events;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    const std::string raw = all.substr(at, end - at);
    at = end + 1;
    const std::size_t tab = raw.find('\t');
    Event e{Unescape(raw.substr(0, tab)), tab == std::string::npos ? std::string() : Unescape(raw.substr(tab + 1))};
    if (source.empty() || e.source == source) events.push_back(std::move(e));
  }
  return events;
}

}  // namespace win::journal
