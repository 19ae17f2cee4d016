// The demonstration's interpreter step: a Sarbo module assembled from text
// through the interpreter's own opcode table, declared, and run as a
// function with an argument, its result read back.
#include "sarbo.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "lib/sbasm.h"
#include "lib/sbexemples.h"
#include "sb/sb.h"

namespace {

// The module FIBO calls the procedure FIB.PRO with its argument.
constexpr const char* kFibo = R"(module FIBO
var FIB none flags=ext
var N int flags=param
code
  MARKNEW
  PUSHVAL_I N
  CALL FIB 1
  SETRES
  RET
end
)";

}  // namespace

void DemoSarbo() {
  std::string err;
  // Declared modules are used in place until the interpreter stops.
  static std::vector<kvfix::SbModule> mods;
  mods = kvfix::SbAssemble(std::string(kFibo) + kvfix::kSbFibonacci, &err);
  if (!err.empty()) {
    std::printf("sarbo: %s\n", err.c_str());
    return;
  }
  for (auto& m : mods)
    if (!kv::bWrDeclareModule(m.image.data(), static_cast<std::uint32_t>(m.image.size()))) {
      std::printf("sarbo: module %s refused\n", m.name.c_str());
      return;
    }
  if (!kv::pstWrCreeContexte(nullptr, false)) return;
  kv::WR_EntreePile arg{};
  arg.t.cType = kv::TYP_ENTIER;
  arg.v.n = 24;
  kv::vWrEmpile(&arg.v, &arg.t);
  std::int16_t count = 1;
  kv::PilEmpiler(&count, kv::TYP_ENTIER);
  std::uint16_t status = 0;
  auto start = std::chrono::steady_clock::now();
  std::uint16_t e = kv::nWrExecuteTraitement(mods[0].image.data(), 1, 1, false, &status);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  kv::WR_EntreePile r = *kv::pWrResultat();
  std::printf("sarbo: FIBO(24) = %ld (error %u, %.1f ms, %zu p-code modules assembled)\n",
              static_cast<long>(r.t.cType == kv::TYP_LONG ? r.v.l : r.v.n), e, ms, mods.size());
  kv::vWrLibereContexte();
}
