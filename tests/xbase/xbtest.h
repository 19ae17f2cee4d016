// Shared helpers of the xBase driver tests: a fresh session per test, DOS
// and Linux names of its files, and record buffers filled by field name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kv/kvdb.h"
#include "support.h"

namespace xbtest {

inline KVDB_FIELD Field(const char* name, char type, int length = 0, int decimals = 0) {
  KVDB_FIELD f{};
  std::memcpy(f.name, name, std::min(std::strlen(name), sizeof f.name - 1));
  f.type = type;
  f.length = static_cast<std::int16_t>(length);
  f.decimals = static_cast<std::int16_t>(decimals);
  return f;
}

class Xb : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kvtest::FreshSession();
    ASSERT_EQ(SCDINIT(100, 0), 0);
  }
  void TearDown() override { SCDTERM(); }
  // "C:\NAME" as a Linux path.
  std::string Linux(const std::string& name) const { return root_ + "/drive_c/" + name; }
  static std::string Dos(const std::string& name) { return "C:\\" + name; }

  std::int16_t Open(const std::string& name, std::int16_t mode = 1) {
    std::int16_t h = 0;
    EXPECT_EQ(SCDDOPENX(&h, Dos(name).c_str(), mode), 0) << name;
    return h;
  }
  // Sets a field of the record buffer (text blank-padded on the right).
  static void Set(std::int16_t h, const char* field, const std::string& text) {
    KVDB_DINFO info{};
    ASSERT_EQ(SCDDRINFOH(h, &info), 0);
    int offset = 1;
    for (std::int16_t i = 1; i <= info.fields; ++i) {
      KVDB_FIELD f{};
      ASSERT_EQ(SCDDFINFO(h, i, &f), 0);
      if (std::strcmp(f.name, field) == 0) {
        std::string t = text;
        t.resize(static_cast<std::size_t>(f.length), ' ');
        std::memcpy(info.record + offset, t.data(), t.size());
        return;
      }
      offset += f.length;
    }
    FAIL() << "no field " << field;
  }
  static std::string Get(std::int16_t h, const char* field) {
    KVDB_DINFO info{};
    EXPECT_EQ(SCDDRINFOH(h, &info), 0);
    int offset = 1;
    for (std::int16_t i = 1; i <= info.fields; ++i) {
      KVDB_FIELD f{};
      EXPECT_EQ(SCDDFINFO(h, i, &f), 0);
      if (std::strcmp(f.name, field) == 0)
        return std::string(reinterpret_cast<char*>(info.record + offset), static_cast<std::size_t>(f.length));
      offset += f.length;
    }
    ADD_FAILURE() << "no field " << field;
    return {};
  }
  static void Blank(std::int16_t h) {
    KVDB_DINFO info{};
    ASSERT_EQ(SCDDRINFOH(h, &info), 0);
    std::memset(info.record, ' ', static_cast<std::size_t>(info.size));
  }
  // Appends a record of the given field values.
  static std::int32_t Append(std::int16_t h, const std::vector<std::pair<const char*, std::string>>& values) {
    Blank(h);
    for (const auto& [f, v] : values) Set(h, f, v);
    std::int32_t rec = 0;
    EXPECT_EQ(SCDDRPUT(h, &rec, 0), 0);
    return rec;
  }
  // Runs a command line; its standard output, and its status in *status.
  static std::string Run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = st;
    return out;
  }

  std::string root_;
};

}  // namespace xbtest
