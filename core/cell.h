// Fixed-size cells taken from chains of memory blocks, with guard marks that
// catch overruns and double frees, and the internal assertion box.
#pragma once

#include <cstdint>

namespace kv {

// CEL_Bloc, the 22-byte header of one block of a chain (cells follow it):
//   0  u8   first mark: 0xAA valid, 0xCC freed
//   1  far  next block of the chain, null at the end
//   5  u16  growth value of the next block
//   7  u16  cell size (record size, at least 4, + 2)
//   9  u16  cells in use
//  11  u16  capacity (cells the block holds)
//  13  far  free list: the last freed cell, null when none
//  17  far  block end: the first byte after the last cell
//  21  u8   second mark: 0xBB
// A cell: 0x55 (handed out) or 0x77 (freed), the record, 0x66.
#pragma pack(push, 1)
struct CEL_Bloc {
  std::uint8_t cMarque1;     // 0xAA while valid
  std::uint32_t lpSuivant;   // next block (far pointer)
  std::uint16_t wCroissance; // growth value
  std::uint16_t wCellSize;   // size of every cell
  std::uint16_t wNbCell;     // cells handed out
  std::uint16_t wCapacite;   // cells the block holds
  std::uint32_t lpLibres;    // last freed cell (far pointer)
  std::uint32_t lpFin;       // first byte after the last cell (far pointer)
  std::uint8_t cMarque2;     // 0xBB
};
#pragma pack(pop)
static_assert(sizeof(CEL_Bloc) == 22);

constexpr std::uint16_t CEL_MAX_OCTETS = 65498;

CEL_Bloc* pstCEL_CreeBloc(std::uint16_t recordSize, std::uint16_t blockBytes, std::uint16_t growth);
void* pCEL_AlloueCellule(CEL_Bloc* chain);
std::int16_t bCEL_LibereCellule(CEL_Bloc* chain, void* record);
std::int16_t bCEL_LibereBloc(CEL_Bloc* chain);
std::int32_t lCEL_NombreCellules(CEL_Bloc* chain);
std::int16_t bCEL_ChaineVide(CEL_Bloc* chain);
std::uint16_t wCEL_TailleCellule(CEL_Bloc* block);
std::int32_t lCEL_TailleChaine(CEL_Bloc* chain);

// The assertion box: No returns to the caller, Yes runs the recovery
// routine and returns, or, without one, stops the program like Cancel.
void xassert(const char* condition, const char* file, std::uint16_t line);
void vAST_FixeResponsable(const char* text);
void vAST_FixeReprise(void (*recovery)(), const char* text);

}  // namespace kv
