// The preview's page list: per page, its items in drawing order (metafile
// segments and the images drawn between them), and their replay on the
// preview's page bitmap or on the printer.
#include <cstring>

#include "core/mem.h"
#include "output/imp_etat.h"
#include "win/dc.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"

namespace kv {
namespace {

constexpr std::uint32_t kPagesDebut = 100, kPagesPas = 100, kElementsDebut = 1000, kElementsPas = 100;

template <class T>
T* Agrandit(T* block, std::uint32_t count) {
  const std::uint32_t size = count * static_cast<std::uint32_t>(sizeof(T));
  return static_cast<T*>(block ? pMEM_RealloueGrand(block, size) : pMEM_AlloueGrand(size));
}

void LibereElement(IMP_Element& e) {
  if (e.nType == 1 && e.hMeta) win::DeleteMetaFile(e.hMeta);
  if (e.lpNom) bMEM_Libere(win::PtrFromFar(e.lpNom));
}

}  // namespace

std::int16_t bIMP_ListePagesInit(IMP_ListePages* list) {
  if (!list) return 0;
  *list = {};
  list->bNouvellePage = 1;
  return 1;
}

std::int16_t bIMP_ListePagesLibere(IMP_ListePages* list) {
  if (!list) return 0;
  for (std::int16_t p = 0; p < list->nPages; ++p) {
    IMP_Page& page = list->pPages[p];
    for (std::uint32_t i = 0; i < page.nElements; ++i) LibereElement(page.pElements[i]);
    if (page.pElements) bMEM_Libere(page.pElements);
  }
  if (list->pPages) bMEM_Libere(list->pPages);
  return bIMP_ListePagesInit(list);
}

std::int16_t bIMP_NouvellePage(IMP_ListePages* list) {
  if (!list || list->nPages == INT16_MAX) return 0;
  if (static_cast<std::uint32_t>(list->nPages) == list->nCapacite) {
    const std::uint32_t n = list->nCapacite ? list->nCapacite + kPagesPas : kPagesDebut;
    IMP_Page* pages = Agrandit(list->pPages, n);
    if (!pages) return 0;
    list->pPages = pages;
    list->nCapacite = n;
  }
  IMP_Page& page = list->pPages[list->nPages];
  page = {};
  page.pElements = Agrandit<IMP_Element>(nullptr, kElementsDebut);
  if (!page.pElements) return 0;
  page.nCapacite = kElementsDebut;
  list->nAffichee = ++list->nPages;
  list->bNouvellePage = 0;
  return 1;
}

std::int16_t bIMP_AjouteElement(IMP_ListePages* list, const IMP_Element* item) {
  if (!list || !item) return 0;
  if (list->bRejoue) return 1;
  if (list->bNouvellePage && !bIMP_NouvellePage(list)) return 0;
  IMP_Page& page = list->pPages[list->nPages - 1];
  if (page.nElements == page.nCapacite) {
    IMP_Element* items = Agrandit(page.pElements, page.nCapacite + kElementsPas);
    if (!items) return 0;
    page.pElements = items;
    page.nCapacite += kElementsPas;
  }
  page.pElements[page.nElements++] = *item;
  return 1;
}

std::int16_t bIMP_JouePage(IMP_ListePages* list, std::int16_t n, win::HDC hdc, bool printer) {
  if (!list || n < 1 || n > list->nPages || list->bRejoue) return 0;
  list->nAffichee = n;
  list->bRejoue = 1;
  const IMP_Page& page = list->pPages[n - 1];
  for (std::uint32_t i = 0; i < page.nElements; ++i) {
    const IMP_Element& e = page.pElements[i];
    if (e.nType == 1) {
      win::PlayMetaFile(hdc, e.hMeta);
    } else if (e.hMeta == 0 && e.lpNom) {
      // Images are drawn again from their files, in the context's own units.
      const int saved = printer ? win::SaveDC(hdc) : 0;
      if (printer) win::SetMapMode(hdc, win::MM_TEXT), win::SetWindowOrg(hdc, 0, 0), win::SetViewportOrg(hdc, 0, 0);
      bIMP_DessineImage(hdc, static_cast<const char*>(win::PtrFromFar(e.lpNom)), e.dRect, static_cast<std::int16_t>(e.nMode));
      if (printer) win::RestoreDC(hdc, saved);
    }
  }
  list->bRejoue = 0;
  return 1;
}

std::int16_t bIMP_DernierePageAffichee(const IMP_ListePages* list) {
  return list && list->nAffichee == list->nPages && list->bDerniereComplete ? 1 : 0;
}

}  // namespace kv
