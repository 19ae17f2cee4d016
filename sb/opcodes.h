// The p-code instruction set: one table of the 118 opcodes (number,
// mnemonic, operands, handler), shared by the executor, the module check,
// the fixture assembler and disassembler, and the tests.
//
// Operand letters, each inline and little-endian after the opcode byte:
//   i identifier row (u16)   t jump target (u16, from the code start)
//   c string constant (u16 offset into the constants: u16 length, bytes)
//   w plain word (u16)       n 16-bit literal   l 32-bit literal
//   f 4-byte real            d 8-byte real      b byte   F built-in number (u16)
#pragma once

#include <cstdint>

namespace kv {

struct WR_Etat;
using WR_Handler = std::uint16_t (*)(WR_Etat& e);

struct WR_Opcode {
  std::uint8_t nOp;           // opcode number
  const char* pszNom;         // mnemonic
  const char* pszOperandes;   // operand letters
  WR_Handler pfn;             // handler; returns the stop code
};

constexpr int WR_NB_OPCODES = 118;
// Hidden, so that the loop reaches it directly rather than through the
// library's symbol table.
extern const WR_Opcode gWrOpcodes[WR_NB_OPCODES] __attribute__((visibility("hidden")));

// Bytes of the operands of an operand string.
std::uint16_t wWrTailleOperande(char kind);
std::uint16_t wWrTailleOperandes(const char* kinds);
// The opcode of a mnemonic (case-insensitive); null when none.
const WR_Opcode* pWrOpcodeParNom(const char* name);

}  // namespace kv
