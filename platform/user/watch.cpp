// Descriptors the message loop watches (win/watch.h).
#include "win/watch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace win {
namespace {

struct Watched {
  int fd;
  ReadyProc ready;
  void* arg;
};

std::vector<Watched>& List() {
  static std::vector<Watched> l;
  return l;
}

}  // namespace

void WatchDescriptor(int fd, ReadyProc ready, void* arg) {
  UnwatchDescriptor(fd);
  if (fd >= 0 && ready) List().push_back({fd, ready, arg});
}

void UnwatchDescriptor(int fd) {
  std::erase_if(List(), [fd](const Watched& w) { return w.fd == fd; });
}

namespace watch {

bool Any() { return !List().empty(); }

bool Poll(long ms, int extraFd) {
  std::vector<Watched> now = List();
  std::vector<pollfd> p;
  for (const Watched& w : now) p.push_back({w.fd, POLLIN, 0});
  if (extraFd >= 0) p.push_back({extraFd, POLLIN, 0});
  if (p.empty()) return false;
  int timeout = ms < 0 ? -1 : static_cast<int>(std::min<long>(ms, 1 << 30));
  int n;
  do {
    n = poll(p.data(), p.size(), timeout);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    // A procedure may unwatch others: run only those still watched.
    auto& l = List();
    bool still = std::any_of(l.begin(), l.end(), [&](const Watched& w) { return w.fd == now[i].fd && w.arg == now[i].arg; });
    if (still) now[i].ready(now[i].fd, now[i].arg);
  }
  return extraFd >= 0 && (p.back().revents & POLLIN);
}

}  // namespace watch
}  // namespace win
