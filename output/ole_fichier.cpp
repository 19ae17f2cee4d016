#include "output/ole_fichier.h"

#include <cstddef>
#include <cstring>

namespace kv {

std::int16_t bOLE_LitEntete(FIC_Handle h, std::int32_t fileSize, OLE_EnteteFichier* out) {
  std::memset(out, 0, sizeof *out);
  std::uint16_t size;
  if (!bFIC_LitBloc(h, &size, 2) || size < offsetof(OLE_EnteteFichier, dwTaille) || size > sizeof *out) return 0;
  if (fileSize < size || !bFIC_Positionne(h, 0) || !bFIC_LitBloc(h, out, size)) return 0;
  out->szClasse[128] = '\0';
  out->szNom[128] = '\0';
  if (size < sizeof *out) out->dwTaille = 0;
  return out->dwTaille <= static_cast<std::uint32_t>(fileSize - size) ? 1 : 0;
}

std::int16_t bOLE_EcritEntete(FIC_Handle h, const char* className, const char* objectName, std::uint32_t size) {
  OLE_EnteteFichier e{};
  e.wTaille = sizeof e;
  std::strncpy(e.szClasse, className ? className : "", 128);
  std::strncpy(e.szNom, objectName ? objectName : "", 128);
  e.dwTaille = size;
  return bFIC_EcritBloc(h, &e, sizeof e);
}

}  // namespace kv
