// The xBase driver on index work, for each index kind (.NDX, .NTX, .IDX):
//   N appends of a record with a 20-character text key, each key added to
//   the index; N/5 searches of random keys; a scan of the whole index in
//   key order; N/10 removals of random keys.
// Prints microseconds per operation (wall time) for each kind.
//
// Usage: xbase_driver [N]   (default 10,000)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_args.h"
#include "kv/kvdb.h"
#include "win/session.h"

namespace {

const bench::Usage kUsage{
    "xbase_driver", "[RECORDS]",
    "The xBase driver's indexes (.NDX, .NTX, .IDX): RECORDS appends (default 10,000)\n"
    "with a 20-character key each, searches of a fifth of the keys, a scan in key\n"
    "order and removals of a tenth; prints microseconds per operation. Its session\n"
    "and files are made under TMPDIR and removed."};

struct Kind {
  const char* ext;
  decltype(&SCDNOPENX) open;
  decltype(&SCDNKADD) add;
  decltype(&SCDNKDEL) del;
  decltype(&SCDNKFIND) find;
  decltype(&SCDNKTOP) top;
  decltype(&SCDNKNEXT) next;
};

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

bool Fail(const char* what, int r) {
  std::fprintf(stderr, "xbase_driver: %s answered %d\n", what, r);
  return false;
}

bool Run(const Kind& k, const std::vector<std::string>& keys, double us[4]) {
  const int n = static_cast<int>(keys.size());
  std::string dbf = std::string("C:\\BENCH") + k.ext + ".DBF", idx = std::string("C:\\BENCH.") + k.ext;
  KVDB_FIELD f{};
  std::strcpy(f.name, "NOM");
  f.type = 'C';
  f.length = 20;
  if (int r = SCDDCREATE(dbf.c_str(), 1, &f, 1)) return Fail("SCDDCREATE", r);
  if (int r = SCDNCREATE(idx.c_str(), "NOM", 'C', 20, 0)) return Fail("SCDNCREATE", r);
  std::int16_t h = 0, x = 0;
  if (int r = SCDDOPENX(&h, dbf.c_str(), 1)) return Fail("SCDDOPENX", r);
  if (int r = k.open(&x, idx.c_str(), 2)) return Fail("index open", r);
  KVDB_DINFO info{};
  SCDDRINFOH(h, &info);
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& key : keys) {
    std::memset(info.record, ' ', static_cast<std::size_t>(info.size));
    std::memcpy(info.record + 1, key.data(), 20);
    std::int32_t rec = 0;
    if (int r = SCDDRPUT(h, &rec, 0)) return Fail("SCDDRPUT", r);
    if (int r = k.add(x, key.c_str(), rec)) return Fail("KADD", r);
  }
  us[0] = Since(t0) / n;
  std::mt19937 rng(3);
  char buf[KVDB_KEYMAX + 1];
  std::int32_t rec = 0;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n / 5; ++i) {
    std::memcpy(buf, keys[rng() % keys.size()].data(), 20);
    if (int r = k.find(x, buf, 20, &rec, 1)) return Fail("KFIND", r);
  }
  us[1] = Since(t0) / std::max(1, n / 5);
  t0 = std::chrono::steady_clock::now();
  int seen = 0;
  for (std::int16_t r = k.top(x, buf, &rec); r == 0; r = k.next(x, buf, &rec)) ++seen;
  us[2] = Since(t0) / std::max(1, seen);
  if (seen != n) return Fail("the scan's count", seen);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n / 10; ++i) {
    int at = i * 10;
    if (int r = k.del(x, keys[static_cast<std::size_t>(at)].c_str(), at + 1)) return Fail("KDEL", r);
  }
  us[3] = Since(t0) / std::max(1, n / 10);
  SCDDCLOSE(h);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int n = static_cast<int>(bench::Number(argc, argv, 1, 10000, 10, 1000000, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  win::session::Open(root.c_str());
  SCDINIT(100, 0);
  std::vector<std::string> keys;
  std::mt19937 rng(1);
  for (int i = 0; i < n; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%-20u", static_cast<unsigned>(rng()));
    keys.emplace_back(key, 20);
  }
  const Kind kinds[] = {{"NDX", SCDNOPENX, SCDNKADD, SCDNKDEL, SCDNKFIND, SCDNKTOP, SCDNKNEXT},
                        {"NTX", SCDCOPENX, SCDCKADD, SCDCKDEL, SCDCKFIND, SCDCKTOP, SCDCKNEXT},
                        {"IDX", SCDIOPENX, SCDIKADD, SCDIKDEL, SCDIKFIND, SCDIKTOP, SCDIKNEXT}};
  std::printf("xbase_driver: %d records, microseconds per operation\n", n);
  std::printf("%-6s %12s %12s %12s %12s\n", "index", "append+add", "search", "scan step", "remove");
  bool ok = true;
  for (const Kind& k : kinds) {
    double us[4];
    if (!Run(k, keys, us)) {
      ok = false;
      break;
    }
    std::printf("%-6s %12.1f %12.1f %12.2f %12.1f\n", k.ext, us[0], us[1], us[2], us[3]);
  }
  SCDTERM();
  std::filesystem::remove_all(root);
  return ok ? 0 : 1;
}
