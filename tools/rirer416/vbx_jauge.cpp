// Plug-in control: a gauge, a sunken bar filled in proportion to Value
// out of Max, the percentage written in its middle, with up to four tick
// marks at the values of the array property Tick (0: no mark); a click
// fires "Click".
#include <algorithm>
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

enum { P_VALEUR, P_MAX, P_TICK, P_NB };
constexpr std::uint16_t kTicks = 4;
constexpr VBX_DefPropriete kProprietes[P_NB] = {
    {"Value", VBX_ENTIER, "0"}, {"Max", VBX_ENTIER, "100"}, {"Tick", VBX_ENTIER, "0", kTicks}};
constexpr const char* kEvenements[] = {"Click"};

LRESULT Proc(VBX_Controle& c, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(c.hwnd, &ps);
      RECT r;
      GetClientRect(c.hwnd, &r);
      long max = std::max(1L, lVBX_Entier(c, P_MAX)), v = std::clamp(lVBX_Entier(c, P_VALEUR), 0L, max);
      SelectObject(dc, GetStockObject(BLACK_PEN));
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
      Rectangle(dc, 0, 0, r.right, r.bottom);
      RECT plein{1, 1, static_cast<std::int16_t>(1 + (r.right - 2) * v / max), static_cast<std::int16_t>(r.bottom - 1)};
      HBRUSH bleu = CreateSolidBrush(RGB(0, 0, 128));
      FillRect(dc, &plein, bleu);
      DeleteObject(bleu);
      for (std::size_t i = 0; i < kTicks; ++i) {
        long t = lVBX_Entier(c, P_TICK, i);
        if (t <= 0 || t >= max) continue;
        auto x = static_cast<std::int16_t>(1 + (r.right - 2) * t / max);
        SelectObject(dc, GetStockObject(x < plein.right ? WHITE_PEN : BLACK_PEN));  // seen on the fill too
        MoveTo(dc, x, r.bottom - 1 - r.bottom / 3);
        LineTo(dc, x, r.bottom - 1);
      }
      std::string t = std::to_string(v * 100 / max) + "%";
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(128, 128, 128));
      DrawText(dc, t.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(c.hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      vVBX_Declenche(c, 0);
      return 0;
    default:
      return DefWindowProc(c.hwnd, msg, wp, lp);
  }
}

}  // namespace

const VBX_Classe kVBX_Jauge{"GAUGE.VBX", "Gauge", kProprietes, P_NB, kEvenements, std::size(kEvenements), Proc};

}  // namespace rirer
