// The demonstration's interpreter step: Sarbo modules assembled from text
// through the interpreter's own opcode table and placed in the project; a
// procedure found by name there runs as a function with an argument, and
// its result is read back.
#include "sarbo.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "lib/sbexemples.h"
#include "sb/module.h"
#include "sb/sb.h"

namespace {

// FIBO calls the procedure FIB.PRO with its argument.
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

std::string DemoSarboSource() { return std::string(kFibo) + kvfix::kSbFibonacci; }

bool DemoSarbo() {
  // Found in the project's global procedures, checked, and copied out of
  // the project's object space to run.
  void* fibo = kv::pWrChercheModule("FIBO");
  if (!fibo) {
    std::printf("  FAILED: FIBO is not in the project\n");
    return false;
  }
  if (!kv::pstWrCreeContexte(nullptr, false)) {
    std::printf("  FAILED: no interpreter context\n");
    return false;
  }
  kv::WR_EntreePile arg{};
  arg.t.cType = kv::TYP_ENTIER;
  arg.v.n = 24;
  kv::vWrEmpile(&arg.v, &arg.t);
  std::int16_t count = 1;
  kv::PilEmpiler(&count, kv::TYP_ENTIER);
  std::uint16_t status = 0;
  auto start = std::chrono::steady_clock::now();
  std::uint16_t e = kv::nWrExecuteTraitement(fibo, 1, 1, false, &status);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  kv::WR_EntreePile r = *kv::pWrResultat();
  long value = static_cast<long>(r.t.cType == kv::TYP_LONG ? r.v.l : r.v.n);
  std::printf("  FIBO(24) = %ld (run-time error %u, %.1f ms; FIBO and FIB.PRO are procedures of the project)\n",
              value, e, ms);
  kv::vWrLibereContexte();
  if (e != 0 || value != 46368) {
    std::printf("  FAILED: FIBO(24) should be 46368 without error\n");
    return false;
  }
  return true;
}
