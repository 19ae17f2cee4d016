// Memory shared between processes of a session: a block mapped by another
// process through its handle, and named mappings; each side sees the
// other's writes and whether the other is still there.
#include "win/sharedmem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "support.h"
#include "win/memory.h"

using namespace win;

namespace {

// Runs `child` in a forked process; its exit status (0 when it passed).
int InChild(const std::function<int()>& child) {
  pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SharedMemory : public ::testing::Test {
 protected:
  void SetUp() override { kvtest::FreshSession(); }
};

TEST_F(SharedMemory, AnotherProcessMapsABlockByItsHandle) {
  HGLOBAL h = GlobalAllocShared(1031);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GlobalSize(h), 1031u);
  auto* p = static_cast<char*>(GlobalLock(h));
  std::strcpy(p + 6, "from the owner");
  EXPECT_EQ(GlobalReAlloc(h, 2000, GMEM_MOVEABLE), 0) << "a shared block never grows";
  EXPECT_FALSE(GlobalSharedPeerAlive(h));
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    HGLOBAL m = GlobalMapShared(h);
    auto* q = m ? static_cast<char*>(GlobalLock(m)) : nullptr;
    if (!q) _exit(1);
    if (GlobalSize(m) != 1031 || std::strcmp(q + 6, "from the owner") != 0) _exit(2);
    if (!GlobalSharedPeerAlive(m)) _exit(3);
    std::strcpy(q + 6, "from the mapper");
    char c = 'm';
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(4);
    _exit(0);
  }
  close(ready[1]);  // a child that fails ends the wait
  close(done[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_STREQ(p + 6, "from the mapper");
  EXPECT_TRUE(GlobalSharedPeerAlive(h)) << "the mapper is there";
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(GlobalSharedPeerAlive(h)) << "the mapper has gone";
  close(ready[0]);
  close(done[1]);
  GlobalFree(h);
  EXPECT_EQ(InChild([&] { return GlobalMapShared(h) == 0 ? 0 : 1; }), 0) << "a freed block is no longer shared";
}

TEST_F(SharedMemory, OnlySharedBlocksOfLiveOwnersAreMapped) {
  HGLOBAL plain = GlobalAlloc(GMEM_DDESHARE, 100);
  EXPECT_EQ(InChild([&] { return GlobalMapShared(plain) == 0 ? 0 : 1; }), 0);
  EXPECT_EQ(GlobalMapShared(0), 0);
  EXPECT_EQ(GlobalMapShared(0x10000), 0);
  GlobalFree(plain);
  // A block whose owner died is not mapped, and its handle can be shared
  // again.
  HGLOBAL left = 0;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(InChild([&] {
              HGLOBAL s = GlobalAllocShared(64);
              return s && write(fds[1], &s, sizeof s) == sizeof s ? 0 : 1;  // ends without freeing it
            }),
            0);
  ASSERT_EQ(read(fds[0], &left, sizeof left), static_cast<ssize_t>(sizeof left));
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(GlobalMapShared(left), 0);
}

TEST_F(SharedMemory, NamedMappingsAreFoundByNameWithoutCase) {
  using namespace w32;
  EXPECT_EQ(CreateFileMapping(nullptr, nullptr, PAGE_READWRITE, 0, 100, "X"), nullptr) << "only paging-file mappings";
  EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, 0, "Kv.Essai"), nullptr);
  w32::HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1037, "Kv.Essai");
  ASSERT_NE(m, nullptr);
  auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 2000), nullptr);
  EXPECT_FALSE(FileMappingShared(m));
  EXPECT_EQ(InChild([] {
              w32::HANDLE o = OpenFileMapping(FILE_MAP_ALL_ACCESS, 0, "KV.ESSAI");
              auto* w = o ? static_cast<char*>(MapViewOfFile(o, FILE_MAP_ALL_ACCESS, 0, 0, 1037)) : nullptr;
              if (!w || !FileMappingShared(o)) return 1;
              std::strcpy(w + 12, "written across");
              UnmapViewOfFile(w);
              CloseHandle(o);
              return 0;
            }),
            0);
  EXPECT_STREQ(v + 12, "written across");
  EXPECT_FALSE(FileMappingShared(m));
  EXPECT_TRUE(UnmapViewOfFile(v));
  EXPECT_FALSE(UnmapViewOfFile(v));
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, 0, "Kv.Essai"), nullptr) << "gone with its last handle";
}

// A program started by the process that maps a view holds nothing of it:
// once that process is gone, the other side sees it gone.
TEST_F(SharedMemory, AProgramStartedMeanwhileKeepsNoViewOpen) {
  using namespace w32;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(InChild([&] {
              w32::HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1037, "Kv.Lance");
              if (!m || !MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0)) return 1;
              pid_t started = fork();
              if (started == 0) {
                execl("/bin/sleep", "sleep", "10", static_cast<char*>(nullptr));
                _exit(127);
              }
              return write(fds[1], &started, sizeof started) == sizeof started ? 0 : 1;  // ends with both open
            }),
            0);
  pid_t started = 0;
  ASSERT_EQ(read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
  close(fds[0]);
  close(fds[1]);
  w32::HANDLE o = OpenFileMapping(FILE_MAP_ALL_ACCESS, 0, "Kv.Lance");
  ASSERT_NE(o, nullptr);
  // the started program lets go once it runs its own image
  bool shared = true;
  for (int i = 0; i < 200 && (shared = FileMappingShared(o)); ++i) usleep(10000);
  EXPECT_FALSE(shared) << "the started program holds the view of its parent";
  kill(started, SIGKILL);
  waitpid(started, nullptr, 0);
  CloseHandle(o);
}

}  // namespace
