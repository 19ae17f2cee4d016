// The link between an OLE client and its object server (win/olelink.h).
#include "win/olelink.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "user/wnd.h"
#include "win/childenv.h"
#include "win/message.h"
#include "win/session.h"
#include "win/watch.h"
#include "win/window.h"


namespace win::olelink {
namespace {

constexpr int kChildFd = 3;
constexpr w32::UINT WM_LINK = 0x7F00;  // a private message of the hidden window

std::vector<pid_t>& Children() {
  static std::vector<pid_t> c;
  return c;
}

void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

std::uint16_t Get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

void OnReadable(int, void* arg) { static_cast<Channel*>(arg)->Readable(); }

LRESULT LinkProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_LINK) {
    auto* c = reinterpret_cast<Channel*>(GetWindowLongPtr(hwnd, 0));
    if (c) c->Deliver();
    return 0;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

const char* LinkClass() {
  static const char* name = [] {
    w32::WNDCLASS wc{};
    wc.lpfnWndProc = LinkProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = "KvOleLink";
    user::RegisterSystemClass(wc);
    return "KvOleLink";
  }();
  return name;
}

}  // namespace

const std::string& Message::Field(std::size_t i) const {
  static const std::string none;
  return i < fields.size() ? fields[i] : none;
}

int Launch(const std::string& linuxExe, pid_t* pid) {
  ReapChildren();
  struct stat st;
  if (linuxExe.empty() || stat(linuxExe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(linuxExe.c_str(), X_OK))
    return -1;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, sv[1], kChildFd);
  std::vector<std::string> env =
      ChildEnvironment({"KV_OLE_LINK=" + std::to_string(kChildFd), "KV_SESSION=" + session::Root()});
  std::vector<char*> envp = EnvironmentPointers(env);
  std::string arg0 = linuxExe, arg1 = "-Embedding";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t child = 0;
  int r = posix_spawn(&child, linuxExe.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(sv[1]);
  if (r != 0) {
    close(sv[0]);
    return -1;
  }
  Children().push_back(child);
  *pid = child;
  return sv[0];
}

int Inherited() {
  const char* v = std::getenv("KV_OLE_LINK");
  if (!v || std::atoi(v) != kChildFd) return -1;
  struct stat st;
  if (fstat(kChildFd, &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  // The pair was made by the program that started us: its credentials are
  // the peer's.
  ucred peer{};
  socklen_t len = sizeof peer;
  if (getsockopt(kChildFd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) return -1;
  if (peer.uid != getuid() || peer.pid != getppid()) return -1;
  fcntl(kChildFd, F_SETFD, FD_CLOEXEC);
  unsetenv("KV_OLE_LINK");
  return kChildFd;
}

std::string Encode(const Message& m) {
  std::string body;
  for (const std::string& f : m.fields) {
    Put32(body, static_cast<std::uint32_t>(f.size()));
    body += f;
  }
  std::string out;
  out.push_back(static_cast<char>(m.kind & 0xFF));
  out.push_back(static_cast<char>(m.kind >> 8));
  out.push_back(static_cast<char>(m.fields.size() & 0xFF));
  out.push_back(static_cast<char>(m.fields.size() >> 8));
  Put32(out, m.id);
  Put32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

bool Send(int fd, const Message& m) {
  if (fd < 0) return false;
  std::string bytes = Encode(m);
  if (bytes.size() - 12 > kMaxFrame) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      usleep(1000);
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Decode(std::string& buffer, std::vector<Message>* out) {
  while (buffer.size() >= 12) {
    std::uint32_t size = Get32(buffer, 8);
    if (size > kMaxFrame) return false;
    if (buffer.size() < 12 + static_cast<std::size_t>(size)) return true;
    Message m;
    m.kind = static_cast<Kind>(Get16(buffer, 0));
    m.id = Get32(buffer, 4);
    std::size_t count = Get16(buffer, 2), at = 12, end = 12 + size;
    for (std::size_t i = 0; i < count; ++i) {
      if (end - at < 4) return false;
      std::uint32_t n = Get32(buffer, at);
      at += 4;
      if (end - at < n) return false;
      m.fields.push_back(buffer.substr(at, n));
      at += n;
    }
    if (at != end) return false;
    out->push_back(std::move(m));
    buffer.erase(0, end);
  }
  return true;
}

DWORD AnswerMs() {
  long ms = std::atol(session::Setting("OLE", "Attente", "15000").c_str());
  return static_cast<DWORD>(ms > 0 ? ms : 15000);
}

void ReapChildren() {
  std::erase_if(Children(), [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
}

Channel::Channel(int fd, Handler handler, Closed closed, void* owner)
    : fd_(fd), handler_(handler), closed_(closed), owner_(owner) {
  if (fd_ < 0) return;
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  hwnd_ = CreateWindowEx(0, LinkClass(), "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (hwnd_) SetWindowLongPtr(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
  WatchDescriptor(fd_, OnReadable, this);
}

Channel::~Channel() {
  Close();
  if (hwnd_) {
    SetWindowLongPtr(hwnd_, 0, 0);
    DestroyWindow(hwnd_);
  }
}

void Channel::Close() {
  if (fd_ < 0) return;
  UnwatchDescriptor(fd_);
  close(fd_);
  fd_ = -1;
  ready_.clear();
  ReapChildren();
}

bool Channel::Send(const Message& m) { return fd_ >= 0 && olelink::Send(fd_, m); }

void Channel::Readable() {
  char buf[65536];
  for (;;) {
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
      in_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    ended_ = true;  // the other end is gone
    UnwatchDescriptor(fd_);
    break;
  }
  if (!Decode(in_, &ready_)) {
    ended_ = true;
    UnwatchDescriptor(fd_);
  }
  if (!posted_ && (ended_ || !ready_.empty()) && hwnd_) {
    posted_ = true;
    w32::PostMessage(hwnd_, WM_LINK, 0, 0);
  }
}

void Channel::Deliver() {
  posted_ = false;
  while (fd_ >= 0 && !ready_.empty()) {
    Message m = std::move(ready_.front());
    ready_.erase(ready_.begin());
    handler_(owner_, m);  // may close or destroy the channel's owner's state
  }
  if (fd_ >= 0 && ended_) {
    Close();
    closed_(owner_);
  }
}

}  // namespace win::olelink
