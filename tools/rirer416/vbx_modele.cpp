// What the host gives its plug-ins: property look-up and values, events.
#include <strings.h>

#include <cstdlib>
#include <string>

#include "tools/rirer416/vbx_modele.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/message.h"
#include "win/paint.h"

namespace rirer {

// Turns property names, whatever their case, into the indexes that the value helpers take
// unchecked, so a caller must first rule out -1 and an element beyond the array.
int nVBX_Propriete(const VBX_Classe& c, const char* nom) {
  for (std::size_t i = 0; i < c.nProprietes; ++i)
    if (strcasecmp(c.proprietes[i].nom, nom) == 0) return static_cast<int>(i);
  return -1;
}

long lVBX_Entier(const VBX_Controle& c, int p, std::size_t e) { return std::strtol(c.valeurs[p][e].c_str(), nullptr, 10); }

// Skips the type check of a client's write and fires no event; a control calls vVBX_Declenche
// afterwards.
void vVBX_FixeEntier(VBX_Controle& c, int p, long v, std::size_t e) {
  c.valeurs[p][e] = std::to_string(v);
  win::InvalidateRect(c.hwnd, nullptr, win::TRUE);
}

void vVBX_Declenche(VBX_Controle& c, std::size_t numero) {
  if (numero >= c.classe->nEvenements) return;
  // Stored before the post, so a client that asks on receiving the message finds this event; a
  // later one overwrites it.
  c.dernierEvenement = c.classe->evenements[numero];
  if (c.client) win::PostMessage(c.client, win::WM_USER + 101, static_cast<win::WPARAM>(numero), 0);
}

void vVBX_Releve(win::HDC dc, win::RECT r) {
  using namespace win;
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveTo(dc, r.left, r.bottom - 1);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // LineTo leaves out its end point, so black starts at the top right pixel and the bottom left
  // one stays white.
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
}

}  // namespace rirer
