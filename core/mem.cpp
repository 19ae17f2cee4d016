// Memory blocks on the platform's global blocks, and the text helpers.
#include "core/mem.h"

#include <cstring>

#include "core/loc.h"
#include "core/msg.h"
#include "win/memory.h"

namespace kv {
namespace {

// Hands out memory as global blocks known to callers only by their locked address. Prend takes a
// block with one lock, Redimensionne gives that lock back around the resize, and bMEM_Libere
// expects to release the last one, so a block must carry a single lock between calls. Failures are
// reported through the message layer, except in the SansErreur variants, which just return null.
// The text helpers trim in place.
constexpr std::uint16_t MSG_LIBERE_NULL = 1002;
constexpr std::uint16_t MSG_LIBERE_REFUSE = 1004;
constexpr std::uint16_t MSG_PAS_DE_MEMOIRE = 1067;
constexpr std::uint16_t MSG_BLOC_TROP_GRAND = 1081;
constexpr std::uint16_t MSG_NON_ALLOUE = 1417;
constexpr std::uint16_t MSG_DEVERROUILLE = 1418;

// A moveable block of `bytes`, locked once; null when refused.
void* Prend(std::uint32_t bytes, win::UINT flags) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | flags, bytes);
  if (!h) return nullptr;
  void* p = win::GlobalLock(h);
  if (!p) win::GlobalFree(h);
  return p;
}

// The handle of the block whose first byte is `p`; 0 when none.
win::HGLOBAL HandleDe(const void* p) {
  // GlobalHandle returns the handle in its low word, so the address alone is enough to find the
  // block again.
  return win::LOWORD(win::GlobalHandle(win::SelectorOf(p)));
}

void* Redimensionne(void* block, std::uint32_t bytes, win::UINT flags) {
  win::HGLOBAL h = HandleDe(block);
  if (!h) return nullptr;
  // Unlocked so that the block may move; callers must go on with the returned address.
  win::GlobalUnlock(h);
  win::HGLOBAL n = win::GlobalReAlloc(h, bytes, win::GMEM_MOVEABLE | flags);
  if (!n) {
    win::GlobalLock(h);  // the old block stays valid and unchanged
    return nullptr;
  }
  return win::GlobalLock(n);
}

}  // namespace

void* pMEM_Alloue(std::uint16_t size) {
  if (size < 16) size = 16;
  if (size > MEM_TAILLE_MAX) return pMSG_Erreur(MSG_BLOC_TROP_GRAND);
  void* p = Prend(size, win::GMEM_ZEROINIT);
  return p ? p : pMSG_Erreur(MSG_PAS_DE_MEMOIRE);
}

void* pMEM_AlloueGrand(std::uint32_t size) {
  void* p = Prend(size, win::GMEM_ZEROINIT);
  return p ? p : pMSG_Erreur(MSG_PAS_DE_MEMOIRE);
}

std::uint16_t wMEM_TailleMax() { return MEM_TAILLE_MAX; }

void* pMEM_Realloue(void* block, std::uint16_t size) {
  // size + 2 must not wrap to a tiny block that the caller then overruns.
  if (size > MEM_TAILLE_MAX - 2) return pMSG_Erreur(MSG_BLOC_TROP_GRAND);
  void* p = Redimensionne(block, size + 2u, win::GMEM_ZEROINIT);
  return p ? p : pMSG_Erreur(MSG_PAS_DE_MEMOIRE);
}

void* pMEM_RealloueGrand(void* block, std::uint32_t size) {
  // 0xFFFFFFFD + 2 is the largest sum that fits in 32 bits; one more would wrap to 0.
  void* p = size <= 0xFFFFFFFDu ? Redimensionne(block, size + 2, win::GMEM_ZEROINIT) : nullptr;
  return p ? p : pMSG_Erreur(MSG_PAS_DE_MEMOIRE);
}

std::int16_t bMEM_Libere(void* block) {
  if (!block) return nMSG_Erreur(MSG_LIBERE_NULL);
  win::FARPTR fp = win::FarFromPtr(block);
  win::HGLOBAL h = HandleDe(block);
  if (!h) return nMSG_Erreur(MSG_NON_ALLOUE, {win::SELECTOROF(fp), win::OFFSETOF(fp)});
  // A non-zero result means that another lock remains, so the block is still in use and is not
  // freed.
  if (win::GlobalUnlock(h)) {
    win::GlobalLock(h);  // leave the block as it was
    return nMSG_Erreur(MSG_DEVERROUILLE, {win::SELECTOROF(fp), win::OFFSETOF(fp)});
  }
  if (win::GlobalFree(h)) {
    win::GlobalLock(h);
    return nMSG_Erreur(MSG_LIBERE_REFUSE);
  }
  return 1;
}

void* pMEM_AlloueSansErreur(std::uint16_t size) {
  return size > MEM_TAILLE_MAX ? nullptr : Prend(size, 0);
}

void* pMEM_RealloueSansErreur(void* block, std::uint16_t size) {
  if (size > MEM_TAILLE_MAX - 2) return nullptr;
  return Redimensionne(block, size + 2u, 0);
}

char* pszCHN_SupprimeBlancsDebut(char* text) {
  if (!text) return text;
  std::size_t n = std::strspn(text, " ");
  // Source and target overlap, hence memmove. The start address does not change, so a text that
  // begins a block can still be freed through it.
  if (n) std::memmove(text, text + n, std::strlen(text + n) + 1);
  return text;
}

char* pszCHN_SupprimeBlancsFin(char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text);
  while (n && text[n - 1] == ' ') --n;
  text[n] = 0;
  return text;
}

char* pszCHN_SupprimeBlancs(char* text) {
  return pszCHN_SupprimeBlancsDebut(pszCHN_SupprimeBlancsFin(text));
}

char* pszCHN_CoupeBlancsFin(char* text, std::uint16_t size) {
  if (!text || !*text) return text;
  // Leaves room for the final zero in a field of `size` bytes: with `size` 5, "abc def" is cut to
  // "abc " and then trimmed to "abc". A `size` of 0 cuts nothing.
  if (size && std::strlen(text) >= size) text[size - 1] = 0;
  return pszCHN_SupprimeBlancsFin(text);
}

char* pszCHN_DupliqueFenetre(win::HWND hwnd, char* old, char* text) {
  // The old copy goes first, so `text` must not point into it, and it is given up even when null
  // is returned. The conversion changes the caller's `text` too; the new copy is the caller's to
  // free with bMEM_Libere.
  if (old) bMEM_Libere(old);
  pszCHN_VersJeuFenetre(hwnd, text);
  std::size_t n = std::strlen(text) + 1;
  if (n > MEM_TAILLE_MAX) return nullptr;
  auto* copy = static_cast<char*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace kv
