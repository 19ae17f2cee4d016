// Cell chains and the internal assertion box.
#include "core/cell.h"

#include <cstring>

#include "core/mem.h"
#include "kv/segment.h"
#include "win/format.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

// Hands out fixed-size records from a chain of blocks, each a header followed by equal cells with
// a mark byte before and after the record. Allocation takes the first block with room, reusing a
// freed cell before an untouched one, and appends a block when all are full. Freeing checks the
// marks, links the cell into its block's free list and gives back an emptied block unless it is
// the first. Failed checks go to xassert, which can end the program or return, so the code after
// each call still has to handle the failure.
constexpr std::uint8_t MARQUE_VALIDE = 0xAA;
constexpr std::uint8_t MARQUE_LIBERE = 0xCC;
constexpr std::uint8_t MARQUE_FIN_ENTETE = 0xBB;
constexpr std::uint8_t CELLULE_PRISE = 0x55;
constexpr std::uint8_t CELLULE_FIN = 0x66;
constexpr std::uint8_t CELLULE_LIBRE = 0x77;
constexpr std::size_t TEXTE_ASSERT = 300;
const char kFichier[] = "CELL";
const char kTitre[] = "Probl\xE8me d\xE9tect\xE9";

struct AstGlobals {
  char szResponsable[128] = "le responsable du module";
  void (*pfReprise)() = nullptr;  // code address, not an address of the data
  char szReprise[128] = "Panneau blanc";
};
win::PerClient<AstGlobals> ast(KvSegment());

std::uint8_t* Adresse(win::FARPTR fp) { return static_cast<std::uint8_t*>(win::PtrFromFar(fp)); }
CEL_Bloc* Bloc(win::FARPTR fp) { return reinterpret_cast<CEL_Bloc*>(Adresse(fp)); }
std::uint8_t* Cellules(CEL_Bloc* b) { return reinterpret_cast<std::uint8_t*>(b) + sizeof(CEL_Bloc); }

bool Valide(const CEL_Bloc* b) {
  // Freeing a block overwrites only the first mark, so both are tested.
  return b && b->cMarque1 == MARQUE_VALIDE && b->cMarque2 == MARQUE_FIN_ENTETE;
}

bool VerifieChaine(CEL_Bloc* chain, std::uint16_t line) {
  if (Valide(chain)) return true;
  xassert("bValidBlock(pstBlk)", kFichier, line);
  return false;
}

// The block of the chain holding the cell that starts at `cell`, and the one
// before it (null for the first); null when none holds it.
CEL_Bloc* BlocDe(CEL_Bloc* chain, const std::uint8_t* cell, CEL_Bloc** before) {
  *before = nullptr;
  for (CEL_Bloc* b = chain; b; *before = b, b = Bloc(b->lpSuivant)) {
    const std::uint8_t* first = Cellules(b);
    if (cell < first || cell >= first + std::size_t{b->wCapacite} * b->wCellSize) continue;
    // A pointer into the middle of a cell is refused: with 12-byte cells, offset 25 is not a
    // multiple of 12.
    if ((cell - first) % b->wCellSize) return nullptr;
    return b;
  }
  return nullptr;
}

}  // namespace

CEL_Bloc* pstCEL_CreeBloc(std::uint16_t recordSize, std::uint16_t blockBytes, std::uint16_t growth) {
  // A free cell stores a 4-byte link in place of its record, hence the minimum of 4. The other 2
  // bytes are the marks.
  std::uint32_t cell = std::uint32_t{recordSize < 4 ? std::uint16_t{4} : recordSize} + 2;
  if (cell > CEL_MAX_OCTETS) return nullptr;
  std::uint32_t bytes = blockBytes < cell ? cell : blockBytes;
  if (bytes > CEL_MAX_OCTETS) bytes = CEL_MAX_OCTETS;
  // Rounds down to whole cells: a 10-byte record makes 12-byte cells, so 100 bytes become 96, or 8
  // cells. At least one cell remains, since bytes is not below cell.
  bytes = bytes / cell * cell;
  auto* b = static_cast<CEL_Bloc*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(sizeof(CEL_Bloc) + bytes)));
  if (!b) return nullptr;
  win::FARPTR at = win::FarFromPtr(b);
  *b = CEL_Bloc{MARQUE_VALIDE, 0, growth, static_cast<std::uint16_t>(cell), 0,
                static_cast<std::uint16_t>(bytes / cell), 0,
                at + static_cast<win::FARPTR>(sizeof(CEL_Bloc) + bytes), MARQUE_FIN_ENTETE};
  return b;
}

void* pCEL_AlloueCellule(CEL_Bloc* chain) {
  if (!chain || !VerifieChaine(chain, __LINE__)) return nullptr;
  CEL_Bloc* b = chain;
  while (b->wNbCell == b->wCapacite) {
    if (!b->lpSuivant) {
      std::uint32_t g = b->wCroissance;
      // A growth of up to 100 is a factor on the last block's cell bytes, a larger one a byte
      // count: 2 turns 96 bytes into 192, while 500 asks for 500. Growth 0 gives a block of one
      // cell.
      std::uint32_t size = g <= 100 ? std::uint32_t{b->wCapacite} * b->wCellSize * g : g;
      if (size > 0xFFFF) size = 0xFFFF;
      // The marks are taken off because pstCEL_CreeBloc adds them again.
      CEL_Bloc* n = pstCEL_CreeBloc(static_cast<std::uint16_t>(b->wCellSize - 2),
                                    static_cast<std::uint16_t>(size), b->wCroissance);
      if (!n) return nullptr;
      b->lpSuivant = win::FarFromPtr(n);
    }
    b = Bloc(b->lpSuivant);
  }
  std::uint8_t* cell;
  if (b->lpLibres) {
    cell = Adresse(b->lpLibres);
    // The link follows the mark byte and so may be unaligned, which is why it is copied with
    // memcpy.
    std::memcpy(&b->lpLibres, cell + 1, sizeof b->lpLibres);
  } else {
    // With no free cell in the list, every cell used so far is still taken, so the count is also
    // the index of the first untouched one.
    cell = Cellules(b) + std::size_t{b->wNbCell} * b->wCellSize;
  }
  ++b->wNbCell;
  cell[0] = CELLULE_PRISE;
  cell[b->wCellSize - 1] = CELLULE_FIN;
  return cell + 1;
}

std::int16_t bCEL_LibereCellule(CEL_Bloc* chain, void* record) {
  if (!record) return 1;
  if (!VerifieChaine(chain, __LINE__)) return 0;
  std::uint8_t* cell = static_cast<std::uint8_t*>(record) - 1;
  CEL_Bloc* before;
  // The block is found before any mark is read, so a pointer from outside the chain is refused
  // without being followed.
  CEL_Bloc* b = BlocDe(chain, cell, &before);
  if (!b) return 0;
  // A failed check leaves the cell as it is, even when the user goes on.
  if (cell[b->wCellSize - 1] != CELLULE_FIN) {
    xassert("(\"Cellule invalide\",cCellMark2(pCell,pstBlk->wCellSize)==0x66)", kFichier, __LINE__);
    return 0;
  }
  // Tested before the general mark check so that a second release gets its own message.
  if (cell[0] == CELLULE_LIBRE) {
    xassert("(\"Cellule d\xE9j\xE0 lib\xE9r\xE9" "e\",cCellMark1(pCell)!=0x77)", kFichier, __LINE__);
    return 0;
  }
  if (cell[0] != CELLULE_PRISE) {
    xassert("(\"Cellule invalide\",cCellMark1(pCell)==0x55)", kFichier, __LINE__);
    return 0;
  }
  if (b->wNbCell == 0) {
    xassert("pstBlk->wNbCell!=0", kFichier, __LINE__);
    return 0;
  }
  // The link overwrites the first 4 bytes of the record, so its content is lost once freed.
  std::memcpy(cell + 1, &b->lpLibres, sizeof b->lpLibres);
  b->lpLibres = win::FarFromPtr(cell);
  cell[0] = CELLULE_LIBRE;
  // The first block stays even when empty, because its address is the caller's handle on the
  // chain. A later block can go at once: its free list holds only its own cells.
  if (--b->wNbCell == 0 && before) {
    before->lpSuivant = b->lpSuivant;
    b->cMarque1 = MARQUE_LIBERE;
    return bMEM_Libere(b);
  }
  return 1;
}

std::int16_t bCEL_LibereBloc(CEL_Bloc* chain) {
  bool ok = true;
  for (CEL_Bloc* b = chain; b;) {
    // The link is read before the block that holds it is freed.
    CEL_Bloc* next = Bloc(b->lpSuivant);
    b->cMarque1 = MARQUE_LIBERE;
    // The call stands before "&& ok" so that the remaining blocks are still freed after one
    // failure.
    ok = bMEM_Libere(b) && ok;
    b = next;
  }
  if (!ok) xassert("(\"Probl\xE8me \xE0 la lib\xE9ration du bloc\",bOK)", kFichier, __LINE__);
  return ok ? 1 : 0;
}

std::int32_t lCEL_NombreCellules(CEL_Bloc* chain) {
  std::int32_t n = 0;
  for (CEL_Bloc* b = chain; b; b = Bloc(b->lpSuivant)) {
    // The walk stops at the first invalid block, so the result then covers only the blocks before
    // it.
    if (!VerifieChaine(b, __LINE__)) break;
    n += b->wNbCell;
  }
  return n;
}

std::int16_t bCEL_ChaineVide(CEL_Bloc* chain) {
  // A second block counts as content: one is appended only to take a cell from it, and it leaves
  // with its last cell.
  return !chain || (chain->wNbCell == 0 && !chain->lpSuivant);
}

std::uint16_t wCEL_TailleCellule(CEL_Bloc* block) { return block->wCellSize; }

std::int32_t lCEL_TailleChaine(CEL_Bloc* chain) {
  std::int32_t n = 0;
  for (CEL_Bloc* b = chain; b; b = Bloc(b->lpSuivant)) {
    if (!VerifieChaine(b, __LINE__)) break;
    n += static_cast<std::int32_t>(sizeof(CEL_Bloc) + std::size_t{b->wCapacite} * b->wCellSize);
  }
  return n;
}

// --- assertions ---

void xassert(const char* condition, const char* file, std::uint16_t line) {
  AstGlobals& a = *ast;
  char text[win::WSPRINTF_MAX];
  int n = win::wsprintf(text, sizeof text,
                        "Notez le texte ci-dessous et pr\xE9venez %s.\n%s\nFichier %s, ligne %u\n\n"
                        "Oui\t-> %s (conseill\xE9)\nNon\t-> Continuer quand-m\xEAme (dangereux!)",
                        {a.szResponsable, condition, file, line, a.szReprise});
  if (a.pfReprise) n += win::wsprintf(text + n, sizeof text - n, "\nAnnuler\t-> Panneau blanc", {});
  if (static_cast<std::size_t>(n) >= TEXTE_ASSERT) {
    win::MessageBox(0, "xassert:Ecrasement m\xE9moire", kTitre, win::MB_OK | win::MB_ICONSTOP | win::MB_SYSTEMMODAL);
    text[TEXTE_ASSERT - 1] = 0;
  }
  win::UINT style = (a.pfReprise ? win::MB_YESNOCANCEL : win::MB_YESNO) | win::MB_ICONSTOP | win::MB_SYSTEMMODAL;
  int answer = win::MessageBox(0, text, kTitre, style);
  // No returns to the failed check. Yes runs the recovery routine when one is set, and xassert
  // returns if that routine does. Any other answer, including Yes without a routine, ends the
  // program.
  if (answer == win::IDNO) return;
  if (answer == win::IDYES && a.pfReprise) {
    a.pfReprise();
    return;
  }
  win::FatalAppExit(0, text);
}

void vAST_FixeResponsable(const char* text) {
  // The limit leaves room for the final zero, and a null text is stored as an empty one.
  std::size_t n = strnlen(text ? text : "", sizeof ast->szResponsable - 1);
  std::memcpy(ast->szResponsable, text ? text : "", n);
  ast->szResponsable[n] = 0;
}

void vAST_FixeReprise(void (*recovery)(), const char* text) {
  // A null routine removes the third button and makes Yes end the program.
  ast->pfReprise = recovery;
  std::size_t n = strnlen(text ? text : "", sizeof ast->szReprise - 1);
  std::memcpy(ast->szReprise, text ? text : "", n);
  ast->szReprise[n] = 0;
}

}  // namespace kv
