// The fixture of the SQL statements' tests: a statement of the SQL family
// called through the interpreter's family-4 dispatcher, its arguments in a
// global block as far addresses reach it, and its answer read back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "data/sql.h"
#include "qftest.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "win/memory.h"

namespace qfdt {

// Calls a SQL statement by its index and decodes the answer. F copies the arguments into the
// global block, fills the call record and reads the result buffer by type; N and S keep only the
// number or the text, so a trap looks like 0 or an empty string there.
struct Res {
  bool trap = false;
  std::uint8_t type = 0;
  std::string texte;
  std::int32_t n = 0;
};

class SqlTest : public QfTest {
 public:
  void TearDown() override {
    // Runs while the base fixture is still up.
    kv::nSQL_Fin();
    QfTest::TearDown();
  }
  Res F(std::uint8_t index, std::vector<Arg> args = {}) {
    auto* base = static_cast<std::uint8_t*>(win::GlobalLock(bloc_));
    kv::LIB_Appel call{};
    std::uint16_t status = 0;
    call.nNbParam = static_cast<std::int16_t>(args.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::memcpy(base + at, args[i].bytes.data(), args[i].bytes.size());
      // Slot 0 is the result's, so arguments start at 1.
      call.pValeur[i + 1] = win::FarFromPtr(base + at);
      // Leaves 8 bytes between arguments: after a 4-byte one at 0, the next starts at 12.
      at += args[i].bytes.size() + 8;
      call.cType[i + 1] = args[i].type;
      call.wTaille[i + 1] = static_cast<std::uint16_t>(args[i].bytes.size());
    }
    std::memset(call.cFlag, 'N', sizeof call.cFlag);
    call.pValeur[0] = win::FarFromPtr(kv::E().pResBuf);
    call.wTaille[0] = 1000;
    call.nIndex = index;
    call.pwEtat = &status;
    Res r;
    try {
      kv::nSQL_AppelFamille4(&call);
    } catch (const kv::WR_Trap&) {
      r.trap = true;
      return r;
    }
    // The flags were preset to 'N', so without an 'O' the defaults are returned.
    if (call.cFlag[0] != 'O') return r;
    r.type = call.cType[0];
    const auto* p = kv::E().pResBuf;
    // The size counts one byte beyond the text: 4 gives three characters.
    if (r.type == kv::TYP_CHZ) r.texte.assign(reinterpret_cast<const char*>(p), call.wTaille[0] - 1u);
    else if (r.type == kv::TYP_ENTIER) r.n = *reinterpret_cast<const std::int16_t*>(p);
    else std::memcpy(&r.n, p, 4);
    return r;
  }
  std::int32_t N(std::uint8_t index, std::vector<Arg> args = {}) { return F(index, std::move(args)).n; }
  std::string S(std::uint8_t index, std::vector<Arg> args = {}) { return F(index, std::move(args)).texte; }
};

}  // namespace qfdt
