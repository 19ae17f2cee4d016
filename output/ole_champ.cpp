// What both forms of the OLE fields share: finding a field's object and
// its slot, the field's state, names fitted to the records' fields.
#include <algorithm>
#include <cstring>

#include "core/fic.h"
#include "core/msg.h"
#include "output/ole.h"
#include "output/ole_attente.h"
#include "output/ole_fichier.h"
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

OLE_Objet* pstOLE_ObjetDuChamp(HWND field) {
  attente::FEN_Contexte* fen = nullptr;
  attente::FEN_Objet* obj = attente::pstFEN_ObjetDeHandleGlobal(field, &fen);
  if (!obj || !fen || !fen->pstDocumentOle) return nullptr;
  std::int16_t slot = nOLE_ChercheObjet(fen->pstDocumentOle, field, nullptr);
  return slot == OLE_AUCUN ? nullptr : fen->pstDocumentOle->pstObjets[slot];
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
  attente::FEN_Contexte* fen = nullptr;
  if (attente::FEN_Objet* obj = attente::pstFEN_ObjetDeHandleGlobal(field, &fen)) {
    obj->pstObjetOle = o;
    obj->bOle |= 1;
  }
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
  attente::FEN_Contexte* fen = nullptr;
  if (attente::FEN_Objet* obj = attente::pstFEN_ObjetDeHandleGlobal(o->hChamp, &fen))
    if (obj->pstObjetOle == o) obj->pstObjetOle = nullptr;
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
