// What both forms of the OLE fields share: finding a field's object and
// its slot, the field's state, names fitted to the records' fields.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "core/fic.h"
#include "core/msg.h"
#include "output/ole.h"
#include "output/ole_fichier.h"
#include "vazovar/fen.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {

using namespace win;

std::int16_t nOLE_ChercheObjet(const OLE_Document* d, HWND field, std::int16_t* freeSlot) {
  std::int16_t found = OLE_AUCUN, free = OLE_AUCUN;
  for (std::int16_t i = 0; i < OLE_NB_OBJETS; ++i) {
    const OLE_Objet* o = d->pstObjets[i];
    if (!o) free = i;
    else if (o->hChamp == field && found == OLE_AUCUN) found = i;
  }
  if (freeSlot) *freeSlot = free;
  return found;
}

namespace {

// The description of an OLE field keeps its object's far pointer in the
// spare bytes behind the flags.
constexpr std::size_t kObjetOle = offsetof(CHP_DescBoutonImage, cLibre);

CHP_DescBoutonImage* DescriptionOle(const FEN_Objet* o) {
  return o && o->nType == O_BOUTONIMAGE ? pCHP_Description<CHP_DescBoutonImage>(o) : nullptr;
}

// The field's control record in the window engine, its window's record
// through `window`.
FEN_Objet* Champ(HWND field, FEN_Contexte** window) {
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(field, &w);
  if (!DescriptionOle(o)) return nullptr;
  if (window) *window = w;
  return o;
}

void AttacheObjet(HWND field, OLE_Objet* object, const OLE_Objet* only) {
  if (FEN_Objet* o = Champ(field, nullptr)) {
    CHP_DescBoutonImage* d = DescriptionOle(o);
    if (only && pstOLE_ObjetDeChamp(o) != only) return;
    win::FARPTR fp = object ? win::FarFromPtr(object) : 0;
    std::memcpy(reinterpret_cast<std::uint8_t*>(d) + kObjetOle, &fp, sizeof fp);
    if (object) d->cOle |= 1;
  }
}

}  // namespace

std::int16_t bOLE_EstChampOle(const FEN_Objet* o) {
  const CHP_DescBoutonImage* d = DescriptionOle(o);
  return d && (d->cOle & 1);
}

OLE_Objet* pstOLE_ObjetDeChamp(const FEN_Objet* o) {
  const CHP_DescBoutonImage* d = DescriptionOle(o);
  if (!d) return nullptr;
  win::FARPTR fp;
  std::memcpy(&fp, reinterpret_cast<const std::uint8_t*>(d) + kObjetOle, sizeof fp);
  return static_cast<OLE_Objet*>(win::PtrFromFar(fp, sizeof(OLE_Objet)));
}

bool bOLE_FenetreConnue(HWND hwnd) {
  return pstFEN_RecordDeHandle(hwnd) != nullptr;
}

OLE_Document* pstOLE_DocumentDuChamp(HWND field) {
  FEN_Contexte* w = nullptr;
  if (!Champ(field, &w) || !w) return nullptr;
  return static_cast<OLE_Document*>(win::PtrFromFar(w->lpDocumentOle, sizeof(OLE_Document)));
}

HWND hOLE_ChampNomme(const char* name, OLE_Document** document) {
  *document = nullptr;
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  HWND field = hFEN_HandleDeNom(name);
  if (w) *document = static_cast<OLE_Document*>(win::PtrFromFar(w->lpDocumentOle, sizeof(OLE_Document)));
  return field;
}

void vOLE_FixeFichierChamp(HWND field, const char* file) {
  if (FEN_Objet* o = Champ(field, nullptr))
    vOLE_CopieNom(DescriptionOle(o)->stImage.szFichier, file, sizeof(CHP_DescImage::szFichier));
}

OLE_Objet* pstOLE_ObjetDuChamp(HWND field) {
  OLE_Document* d = pstOLE_DocumentDuChamp(field);
  if (!d) return nullptr;
  std::int16_t slot = nOLE_ChercheObjet(d, field, nullptr);
  return slot == OLE_AUCUN ? nullptr : d->pstObjets[slot];
}

std::int16_t bOLE_ChampLibre(HWND field) {
  OLE_Objet* o = pstOLE_ObjetDuChamp(field);
  return !o || !o->pstObjet || !o->bOuvert;
}


bool bOLE_NomsAdmis(const char* className, const char* objectName, const char* fileName) {
  auto fits = [](const char* t, std::size_t room) { return !t || std::strlen(t) < room; };
  return fits(className, sizeof(OLE_Objet::szClasse)) && fits(objectName, sizeof(OLE_Objet::szNom)) &&
         fits(fileName, sizeof(OLE_Objet::szFichier));
}

void vOLE_CopieNom(char* to, const char* from, std::size_t room) {
  std::size_t n = from ? strnlen(from, room - 1) : 0;
  if (n) std::memcpy(to, from, n);
  to[n] = '\0';
}


void vOLE_Redessine(HWND hwnd) {
  if (!IsWindow(hwnd)) return;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

std::int16_t nOLE_PrendPlace(OLE_Document* d, HWND field, const char* cls, const char* name, const char* file) {
  if (!bOLE_NomsAdmis(cls, name, file)) return OLE_AUCUN;
  std::int16_t free;
  std::int16_t slot = nOLE_ChercheObjet(d, field, &free);
  if (slot != OLE_AUCUN) bOLE_DetruitObjet(d, slot);
  else slot = free;
  if (slot == OLE_AUCUN) nMSG_Erreur(3880, {std::int32_t{OLE_NB_OBJETS}});
  return slot;
}

void vOLE_Place(OLE_Document* d, std::int16_t slot, OLE_Objet* o, HWND field, const char* cls, const char* name,
                const char* file, WNDPROC proc, WNDPROC* saved) {
  vOLE_CopieNom(o->szClasse, cls, sizeof o->szClasse);
  vOLE_CopieNom(o->szNom, name, sizeof o->szNom);
  vOLE_CopieNom(o->szFichier, file, sizeof o->szFichier);
  o->pstDocument = d;
  o->hChamp = field;
  d->pstObjets[slot] = o;
  ++d->nObjets;
  AttacheObjet(field, o, nullptr);
  auto now = reinterpret_cast<WNDPROC>(GetWindowLongPtr(field, GWL_WNDPROC));
  if (now != proc) {
    if (!*saved) *saved = now;
    SetWindowLongPtr(field, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  }
}

void vOLE_Retire(OLE_Document* d, std::int16_t slot) {
  OLE_Objet* o = d->pstObjets[slot];
  d->pstObjets[slot] = nullptr;
  --d->nObjets;
  AttacheObjet(o->hChamp, nullptr, o);
}

DWORD lOLE_LitFlux(OLESTREAM* stream, void* buffer, DWORD size) {
  auto* f = reinterpret_cast<OLE_Flux*>(stream);
  if (f->hFichier < 0) return 0;
  DWORD done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < size) {
    auto n = static_cast<std::uint16_t>(std::min<DWORD>(size - done, 32768));
    std::uint16_t got = wFIC_LectFic(f->hFichier, p + done, n);
    done += got;
    if (got < n) break;
  }
  return done;
}

std::int16_t bOLE_OuvreFichier(OLE_Objet* o, const char* file, FIC_Handle* h) {
  std::int32_t size = lFIC_TailleFic(file);
  if (size < 0 || !bFIC_OuvreFicLect(file, h, -1)) return 0;
  OLE_EnteteFichier e;
  if (!bOLE_LitEntete(*h, size, &e)) {
    bFIC_FermeFic(*h);
    return 0;
  }
  vOLE_CopieNom(o->szClasse, e.szClasse, sizeof o->szClasse);
  vOLE_CopieNom(o->szNom, e.szNom, sizeof o->szNom);
  return 1;
}

std::int16_t nOLE_ChargeObjet(HWND field, OLE_Document* d, const char* file) {
  std::int16_t slot = nOLE_NouvelObjet(field, d, "", "", nullptr);
  if (slot == OLE_AUCUN) return 0;
  OLE_Objet* o = d->pstObjets[slot];
  if (!file || !*file) {
    // The old object is gone: its place in the parent is painted anew.
    bOLE_DetruitObjet(d, slot);
    RECT r;
    GetWindowRect(field, &r);
    HWND parent = GetParent(field);
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r.right));
    InvalidateRect(parent, &r, TRUE);
    UpdateWindow(parent);
    return 1;
  }
  if (!bOLE_LitFichier(o, file)) {
    bOLE_DetruitObjet(d, slot);
    vOLE_Redessine(field);
    return 0;
  }
  nOLE_FixeNomsHote(o);
  vOLE_Redessine(field);
  return 1;
}

}  // namespace kv
