// Harness of the interpreter tests: a started interpreter with one
// context, programs assembled from text and run end to end.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "lib/sbasm.h"
#include "sb/sb.h"

namespace sbtest {

struct Issue {
  std::uint16_t err;     // error id that ended the run (0 none)
  std::uint16_t status;  // run status word
};

class SbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Assembles and declares the modules of `src` (kept for the test's life);
  // fails the test on an assembly error.
  void Load(const std::string& src);
  // Runs module `name` (first loaded when empty) as a function with the
  // arguments pushed by `push`, result pending (mode 1, flags 1).
  Issue Call(const std::string& name = {}, std::vector<kv::WR_EntreePile> args = {});
  Issue Run(const std::string& src, std::vector<kv::WR_EntreePile> args = {}) {
    Load(src);
    return Call({}, std::move(args));
  }
  void* Module(const std::string& name);
  // The pending result, consumed.
  std::int16_t Int();
  std::int32_t Long();
  double Real();
  std::string Text();
  kv::WR_EntreePile Result();
  // Boxes shown since the test started.
  std::vector<std::string> Boxes();
  std::list<kvfix::SbModule> mods_;  // stable addresses: the modules are declared
  void* first_ = nullptr;            // first module of the last Load
  std::uint16_t status_ = 0;
};

kv::WR_EntreePile I16(std::int16_t v);
kv::WR_EntreePile I32(std::int32_t v);
kv::WR_EntreePile R8(double v);
// A temporary dynamic string.
kv::WR_EntreePile Str(const std::string& s);

}  // namespace sbtest
