// Window loading's part of an input field's mask.
#include "vazovar/chg_masque.h"

#include <cstring>

#include "vazovar/chg_format.h"

namespace kv {
namespace {

void Copie(char* room, const char* text) {
  std::strncpy(room, text ? text : "", MSQ_TAILLE - 1);
  room[MSQ_TAILLE - 1] = 0;
}

// A numeric mask written with '.' for thousands and ',' for decimals, in
// the regional separators.
void Regionale(char* mask) {
  const MSQ_Intl* intl = pstMSQ_Intl();
  for (char* p = mask; *p; ++p) {
    if (*p == '.') *p = intl->cMilliers;
    else if (*p == ',') *p = intl->cDecimal;
  }
}

}  // namespace

void vCHG_MasqueDateFrancais(char* mask) {
  for (char* p = mask; *p; ++p) {
    if (*p == 'D') *p = 'J';
    else if (*p == 'Y') *p = 'A';
  }
}

void vCHG_DonneMasque(std::int16_t inputType, std::int16_t number, const char* text, bool intl, char* room,
                      CHP_DescSaisie* d) {
  room[0] = 0;
  std::int16_t kind = 0, filter = 0;
  switch (inputType) {
    case chg::E_TEXTE:
      if (number == -1) {
        Copie(room, text);
        kind = MSQ_TEXTE;
      } else if (number > 0 && number < MSQ_NB_FILTRES) {
        filter = number;
        kind = MSQ_FILTRE;
      }
      break;
    case chg::E_DATE: case chg::E_HEURE:
      if (number > 0) {
        vMSQ_TexteMasque(room, number, inputType);
        vCHG_MasqueDateFrancais(room);
        kind = inputType == chg::E_DATE ? MSQ_DATE : MSQ_HEURE;
      }
      break;
    case chg::E_NUMERIQUE: case chg::E_MONETAIRE:
      kind = MSQ_NUMERIQUE;
      if (number == -1) {
        Copie(room, text);
        if (intl) Regionale(room);
      } else if (inputType == chg::E_MONETAIRE && number == 1) {
        vMSQ_MasqueNumDefaut(room);
      } else if (number > 0) {
        // A currency field's numbers start one place later than a numeric
        // field's, the default mask taking the first.
        if (inputType == chg::E_MONETAIRE) d->nMasque = --number;
        vMSQ_TexteMasque(room, number, inputType);
      }
      break;
    default:
      break;
  }
  d->cGenreMasque = static_cast<std::uint8_t>(kind);
  d->nFiltre = filter;
  d->lpMasque = room[0] ? win::FarFromPtr(room) : 0;
  d->bGereMasque = room[0] || filter ? 1 : 0;
}

}  // namespace kv
