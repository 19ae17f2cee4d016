// Loadable plug-in control (switch.so): a switch, a sunken track with its
// knob on the left (Value 0) or the right (Value 1) and its Caption beside;
// a click moves the knob over and fires "Change".
#include <string>

#include "tools/rirer416/vbx_modele.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/text.h"
#include "win/window.h"

namespace rirer {
namespace {

using namespace win;

enum { P_VALEUR, P_LEGENDE, P_NB };
constexpr VBX_DefPropriete kProprietes[P_NB] = {{"Value", VBX_ENTIER, "0"}, {"Caption", VBX_TEXTE, ""}};
constexpr const char* kEvenements[] = {"Change"};

LRESULT Proc(VBX_Controle& c, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(c.hwnd, &ps);
      RECT r;
      GetClientRect(c.hwnd, &r);
      auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
      const int piste = 2 * r.bottom;  // the track is twice as wide as high
      RECT fond{0, 0, s16(piste), r.bottom};
      FillRect(dc, &fond, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
      bool droite = lVBX_Entier(c, P_VALEUR) != 0;
      RECT bouton{s16(droite ? piste - r.bottom : 0), 0, s16(droite ? piste : r.bottom), r.bottom};
      vVBX_Releve(dc, bouton);
      RECT texte{s16(piste + 4), 0, r.right, r.bottom};
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, c.valeurs[P_LEGENDE][0].c_str(), -1, &texte, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      EndPaint(c.hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      vVBX_FixeEntier(c, P_VALEUR, lVBX_Entier(c, P_VALEUR) ? 0 : 1);
      vVBX_Declenche(c, 0);
      return 0;
    default:
      return DefWindowProc(c.hwnd, msg, wp, lp);
  }
}

const VBX_Classe kBascule{"SWITCH.VBX", "Switch", kProprietes, P_NB, kEvenements, std::size(kEvenements), Proc};
const VBX_Classe* const kClasses[] = {&kBascule};

}  // namespace
}  // namespace rirer

extern "C" __attribute__((visibility("default"))) const rirer::VBX_Classe* const* VBXClasses(std::uint32_t* version,
                                                                                             std::size_t* nombre) {
  *version = rirer::VBX_INTERFACE;
  *nombre = std::size(rirer::kClasses);
  return rirer::kClasses;
}
