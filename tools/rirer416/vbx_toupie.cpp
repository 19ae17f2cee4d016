// Plug-in control: a spin button, two arrow halves; a click on the upper
// half steps Value up to Max ("SpinUp"), on the lower half down to Min
// ("SpinDown").
#include <algorithm>

#include "tools/rirer416/vbx_modele.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/window.h"

namespace rirer {
namespace {

using namespace win;

enum { P_VALEUR, P_MIN, P_MAX, P_NB };
constexpr VBX_DefPropriete kProprietes[P_NB] = {
    {"Value", VBX_ENTIER, "0"}, {"Min", VBX_ENTIER, "0"}, {"Max", VBX_ENTIER, "100"}};
enum { E_HAUT, E_BAS };
constexpr const char* kEvenements[] = {"SpinUp", "SpinDown"};

// A raised half with its arrow pointing up or down.
void Moitie(HDC dc, RECT r, bool haut) {
  vVBX_Releve(dc, r);
  auto c16 = [](int v) { return static_cast<std::int16_t>(v); };
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int d = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4), base = haut ? d / 2 : -d / 2;
  POINT p[3] = {{c16(cx - d), c16(cy + base)}, {c16(cx + d), c16(cy + base)}, {c16(cx), c16(cy - base)}};
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Polygon(dc, p, 3);
}

LRESULT Proc(VBX_Controle& c, UINT msg, WPARAM wp, LPARAM lp) {
  RECT r;
  GetClientRect(c.hwnd, &r);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(c.hwnd, &ps);
      std::int16_t mi = static_cast<std::int16_t>(r.bottom / 2);
      Moitie(dc, RECT{0, 0, r.right, mi}, true);
      Moitie(dc, RECT{0, mi, r.right, r.bottom}, false);
      EndPaint(c.hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      bool haut = static_cast<std::int16_t>(HIWORD(lp)) < r.bottom / 2;
      long v = lVBX_Entier(c, P_VALEUR) + (haut ? 1 : -1);
      vVBX_FixeEntier(c, P_VALEUR, std::clamp(v, lVBX_Entier(c, P_MIN), std::max(lVBX_Entier(c, P_MIN), lVBX_Entier(c, P_MAX))));
      vVBX_Declenche(c, haut ? E_HAUT : E_BAS);
      return 0;
    }
    default:
      return DefWindowProc(c.hwnd, msg, wp, lp);
  }
}

}  // namespace

const VBX_Classe kVBX_Toupie{"SPIN.VBX", "SpinButton", kProprietes, P_NB, kEvenements, std::size(kEvenements), Proc};

}  // namespace rirer
