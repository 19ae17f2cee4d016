#include "imp_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "../support/support.h"
#include "core/ins.h"
#include "display/png.h"
#include "output/img_cache.h"
#include "output/imp.h"
#include "sb/lib.h"
#include "vazovar/fen.h"
#include "win/profile.h"

namespace imptest {

void ImpTest::SetUp() {
  root_ = kvtest::FreshSession(SessionIni());
  win::WriteProfileString("windows", "device", "Office,PDF,FILE:");
  win::WriteProfileString("devices", "Office", "PDF,FILE:");
  win::WriteProfileString("PrinterPorts", "Office", "PDF,FILE:,15,45");
  sbtest::SbTest::SetUp();
  kv::nLIB_Arrete();
  ASSERT_TRUE(kv::bLIB_Demarre());
  // The print windows are entered in the window-handle map a client start makes.
  ASSERT_NE(kv::pstFEN_CreeTableHandles(), nullptr);
  ASSERT_TRUE(kv::bIMG_Init(kv::hFEN_InstanceTache()));
  ASSERT_TRUE(kv::bIMP_Init());
}

void ImpTest::TearDown() {
  kv::nIMP_Fin();
  kv::vIMG_Fin();
  kv::nLIB_Arrete();
  sbtest::SbTest::TearDown();
}

sbtest::Issue ImpTest::Prog(const std::string& code) {
  const std::string src = "module P" + std::to_string(++n_) +
                          "\nvar R real8\nvar I int\nvar L long\nvar S dyn\ncode\n" + code + "\n RET\nend\n";
  Load(src);
  return Call();
}

std::vector<std::string> ImpTest::Pdfs() const { return PdfsDe(Spool()); }

std::string Appel(int number, const std::vector<std::string>& args) {
  std::string code;
  for (const std::string& a : args) code += a + "\n";
  char buf[32];
  std::snprintf(buf, sizeof buf, " CALLBI 0x%X %zu\n", number, args.size());
  return code + buf;
}

std::string R(double v) {
  std::ostringstream o;
  o.precision(17);
  o << " PUSHR8 " << v;
  return o.str();
}
std::string S(const std::string& s) { return " PUSHSTR \"" + s + "\""; }
std::string I(int v) { return " PUSHI16 " + std::to_string(v); }
std::string L(long v) { return " PUSHI32 " + std::to_string(v); }

}  // namespace imptest
