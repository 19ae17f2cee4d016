// What both forms of the OLE fields share: finding a field's object and
// its slot, the field's state, names fitted to the records' fields.
#include <cstring>

#include "output/ole.h"
#include "output/ole_attente.h"

namespace kv {

using win::HWND;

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

}  // namespace kv
