// Growable arrays on the runtime's memory blocks, taken silently so that the
// caller reports a shortage in its own terms.
#include "sb/collection.h"

#include <cstring>

#include "core/mem.h"
#include "win/memory.h"

namespace kv {

void vWrCollInit(WR_Collection* c, std::uint16_t elementSize, std::uint16_t growth) {
  *c = WR_Collection{growth, elementSize, 0, 0, 0, 0};
}

bool bWrCollGrandit(WR_Collection* c) {
  std::uint32_t capacity = std::uint32_t{c->wCapacite} + c->wPas;
  std::uint32_t bytes = capacity * c->wTaille;
  // A resized block has 2 bytes more than asked: the largest block bounds
  // both forms alike.
  if (!c->wPas || bytes > MEM_TAILLE_MAX - 2u) return false;
  void* old = c->lpElements ? win::PtrFromFar(c->lpElements) : nullptr;
  void* p = old ? pMEM_RealloueSansErreur(old, static_cast<std::uint16_t>(bytes))
                : pMEM_AlloueSansErreur(static_cast<std::uint16_t>(bytes));
  if (!p) return false;  // the old block, if any, is left as it was
  c->lpElements = win::FarFromPtr(p);
  c->wCapacite = static_cast<std::uint16_t>(capacity);
  return true;
}

void* pWrCollAjoute(WR_Collection* c) {
  if (c->wNombre == c->wCapacite && !bWrCollGrandit(c)) return nullptr;
  auto* base = static_cast<std::uint8_t*>(win::PtrFromFar(c->lpElements));
  std::uint8_t* e = base + std::size_t{c->wNombre} * c->wTaille;
  std::memset(e, 0, c->wTaille);
  c->wCurseur = ++c->wNombre;
  return e;
}

void* pWrCollAjouteCopie(WR_Collection* c, const void* element) {
  void* e = pWrCollAjoute(c);
  if (e) std::memcpy(e, element, c->wTaille);
  return e;
}

void vWrCollAjuste(WR_Collection* c) {
  if (!c->lpElements) return;
  void* p = win::PtrFromFar(c->lpElements);
  if (!c->wNombre) {
    bMEM_Libere(p);
    c->lpElements = 0;
    c->wCapacite = 0;
    return;
  }
  // Shrinking cannot want more memory; should it be refused the block
  // stays as it is, capacity included.
  if (void* n = pMEM_RealloueSansErreur(p, static_cast<std::uint16_t>(c->wNombre * c->wTaille))) {
    c->lpElements = win::FarFromPtr(n);
    c->wCapacite = c->wNombre;
  }
}

void vWrCollVide(WR_Collection* c) { c->wNombre = 0; }

void* pWrCollElements(const WR_Collection* c) {
  return c->lpElements ? win::PtrFromFar(c->lpElements) : nullptr;
}

}  // namespace kv
