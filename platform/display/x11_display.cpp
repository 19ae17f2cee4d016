// The X11 display (see x11_display.h) and the translation of X keys.
#include "display/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "display/display_input.h"
#include "win/codepage.h"
#include "win/keyboard.h"

namespace win::display {
namespace {

struct Special {
  KeySym sym;
  UINT vk;
  UINT scan;
};

// Keys that are keys, not characters.
constexpr Special kSpecial[] = {
    {XK_Return, VK_RETURN, 0x1C},     {XK_KP_Enter, VK_RETURN, 0x11C},  {XK_Escape, VK_ESCAPE, 0x01},
    {XK_BackSpace, VK_BACK, 0x0E},    {XK_Tab, VK_TAB, 0x0F},           {XK_ISO_Left_Tab, VK_TAB, 0x0F},
    {XK_Shift_L, VK_SHIFT, 0x2A},     {XK_Shift_R, VK_SHIFT, 0x36},     {XK_Control_L, VK_CONTROL, 0x1D},
    {XK_Control_R, VK_CONTROL, 0x11D}, {XK_Alt_L, VK_MENU, 0x38},        {XK_Alt_R, VK_MENU, 0x138},
    {XK_Meta_L, VK_MENU, 0x38},       {XK_Caps_Lock, VK_CAPITAL, 0x3A}, {XK_Num_Lock, VK_NUMLOCK, 0x45},
    {XK_Scroll_Lock, VK_SCROLL, 0x46}, {XK_Pause, VK_PAUSE, 0x145},     {XK_Print, VK_SNAPSHOT, 0x137},
    {XK_Home, VK_HOME, 0x147},        {XK_End, VK_END, 0x14F},          {XK_Prior, VK_PRIOR, 0x149},
    {XK_Next, VK_NEXT, 0x151},        {XK_Left, VK_LEFT, 0x14B},        {XK_Right, VK_RIGHT, 0x14D},
    {XK_Up, VK_UP, 0x148},            {XK_Down, VK_DOWN, 0x150},        {XK_Insert, VK_INSERT, 0x152},
    {XK_Delete, VK_DELETE, 0x153},    {XK_KP_Home, VK_HOME, 0x47},      {XK_KP_End, VK_END, 0x4F},
    {XK_KP_Prior, VK_PRIOR, 0x49},    {XK_KP_Next, VK_NEXT, 0x51},      {XK_KP_Left, VK_LEFT, 0x4B},
    {XK_KP_Right, VK_RIGHT, 0x4D},    {XK_KP_Up, VK_UP, 0x48},          {XK_KP_Down, VK_DOWN, 0x50},
    {XK_KP_Insert, VK_INSERT, 0x52},  {XK_KP_Delete, VK_DELETE, 0x53},  {XK_KP_Begin, VK_CLEAR, 0x4C},
    {XK_KP_Multiply, VK_MULTIPLY, 0x37}, {XK_KP_Add, VK_ADD, 0x4E},     {XK_KP_Subtract, VK_SUBTRACT, 0x4A},
    {XK_KP_Divide, VK_DIVIDE, 0x135}, {XK_KP_Decimal, VK_DECIMAL, 0x53}, {XK_KP_0, VK_NUMPAD0, 0x52},
    {XK_KP_1, VK_NUMPAD0 + 1, 0x4F},  {XK_KP_2, VK_NUMPAD0 + 2, 0x50},  {XK_KP_3, VK_NUMPAD0 + 3, 0x51},
    {XK_KP_4, VK_NUMPAD0 + 4, 0x4B},  {XK_KP_5, VK_NUMPAD0 + 5, 0x4C},  {XK_KP_6, VK_NUMPAD0 + 6, 0x4D},
    {XK_KP_7, VK_NUMPAD0 + 7, 0x47},  {XK_KP_8, VK_NUMPAD0 + 8, 0x48},  {XK_KP_9, VK_NUMPAD0 + 9, 0x49},
};

// The ANSI character of a keysym; 0 when it has none.
BYTE AnsiOfKeysym(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<BYTE>(sym);
  std::uint32_t cp = 0;
  if (sym == XK_EuroSign) cp = 0x20AC;
  else if ((sym & 0xFF000000) == 0x01000000) cp = static_cast<std::uint32_t>(sym & 0xFFFFFF);
  if (!cp || cp > 0xFFFF) return 0;
  char utf8[4];
  std::size_t n = 0;
  if (cp < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
  } else {
    utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  std::string ansi = Utf8ToAnsi(std::string_view(utf8, n));
  return ansi.size() == 1 && ansi[0] != '?' ? static_cast<BYTE>(ansi[0]) : 0;
}

}  // namespace

KeyAction KeyFromKeysym(std::uint32_t keysym, bool shifted) {
  for (const Special& s : kSpecial) {
    if (s.sym == keysym) return {KeyAction::Kind::key, s.vk, s.scan, 0};
  }
  if (keysym >= XK_F1 && keysym <= XK_F12) {
    const UINT n = static_cast<UINT>(keysym - XK_F1);
    return {KeyAction::Kind::key, static_cast<UINT>(VK_F1 + n), static_cast<UINT>(n < 10 ? 0x3B + n : 0x57 + (n - 10)), 0};
  }
  const BYTE ansi = AnsiOfKeysym(keysym);
  if (!ansi) return {};
  if (ansi == ' ') return {KeyAction::Kind::key, VK_SPACE, 0x39, 0};
  const int v = VkKeyScan(static_cast<char>(ansi));
  const int shift = v == -1 ? -1 : (v >> 8) & 0xFF;
  if (shift == (shifted ? 1 : 0)) {
    const UINT vk = static_cast<UINT>(v & 0xFF);
    return {KeyAction::Kind::key, vk, MapVirtualKey(vk, 0), 0};
  }
  return {KeyAction::Kind::character, 0, 0, ansi};
}

namespace x11 {
namespace {

struct X {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  std::vector<std::uint32_t> pixels;  // the window's copy, in the visual's format
  int width = 0;
  int height = 0;
  int shift[3] = {16, 8, 0};
  std::map<unsigned, KeyAction> held;  // X key code -> what its press gave
  Cursor cursor = 0;                   // the X cursor shown, ours to free
  int buttons = 0;                     // bits of the buttons down
};

X& S() {
  static X x;
  return x;
}

int ShiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return mask == 0xFF ? s : -1;
}

void Deliver(const KeyAction& a, bool down) {
  const InputProcs* p = CurrentInputProcs();
  if (!p) return;
  if (a.kind == KeyAction::Kind::key) p->key(a.vk, a.scan, down);
  else if (a.kind == KeyAction::Kind::character && down) p->character(a.ansi);
}

// Lets go of every key and button held (the window lost the focus).
void ReleaseAll() {
  X& x = S();
  for (const auto& [code, action] : x.held) Deliver(action, false);
  x.held.clear();
  const InputProcs* p = CurrentInputProcs();
  for (int b = 0; b < 3; ++b) {
    if ((x.buttons >> b) & 1 && p) p->mouseButton(b, false);
  }
  x.buttons = 0;
}

void FreeCursor(X& x) {
  if (x.cursor) XFreeCursor(x.display, x.cursor);
  x.cursor = 0;
}

}  // namespace

CursorBits CursorBitsOf(const icon::Picture& p) {
  CursorBits c;
  c.width = p.width;
  c.height = p.height;
  const int stride = (p.width + 7) / 8;
  c.source.assign(static_cast<std::size_t>(stride) * p.height, 0);
  c.mask.assign(c.source.size(), 0);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
      const bool keep = p.andMask[i];
      const std::uint32_t colour = p.xorColor[i] & 0xFFFFFF;
      if (keep && !colour) continue;  // the screen shows through
      const std::size_t at = static_cast<std::size_t>(y) * stride + x / 8;
      const auto bit = static_cast<std::uint8_t>(1u << (x % 8));
      c.mask[at] |= bit;
      // White where the picture is light and not an inversion.
      if (!keep && colour) {
        const int light = ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF);
        if (light >= 3 * 128) c.source[at] |= bit;
      }
    }
  }
  return c;
}

void SetCursorShape(const icon::Picture* picture) {
  X& x = S();
  if (!x.display) return;
  CursorBits bits;
  if (picture) bits = CursorBitsOf(*picture);
  else bits = {1, 1, {0}, {0}};
  Pixmap source = XCreateBitmapFromData(x.display, x.window, reinterpret_cast<const char*>(bits.source.data()),
                                        static_cast<unsigned>(bits.width), static_cast<unsigned>(bits.height));
  Pixmap mask = XCreateBitmapFromData(x.display, x.window, reinterpret_cast<const char*>(bits.mask.data()),
                                      static_cast<unsigned>(bits.width), static_cast<unsigned>(bits.height));
  XColor white{};
  XColor black{};
  white.red = white.green = white.blue = 0xFFFF;
  white.flags = black.flags = DoRed | DoGreen | DoBlue;
  const unsigned hx = picture ? static_cast<unsigned>(picture->hotSpot.x) : 0;
  const unsigned hy = picture ? static_cast<unsigned>(picture->hotSpot.y) : 0;
  Cursor c = XCreatePixmapCursor(x.display, source, mask, &white, &black, hx, hy);
  XFreePixmap(x.display, source);
  XFreePixmap(x.display, mask);
  XDefineCursor(x.display, x.window, c);
  FreeCursor(x);
  x.cursor = c;
  XFlush(x.display);
}

bool Open(int width, int height) {
  X& x = S();
  if (x.display) return true;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const int screen = DefaultScreen(d);
  Visual* v = DefaultVisual(d, screen);
  const int depth = DefaultDepth(d, screen);
  const int rs = ShiftOf(v->red_mask);
  const int gs = ShiftOf(v->green_mask);
  const int bs = ShiftOf(v->blue_mask);
  if ((depth != 24 && depth != 32) || rs < 0 || gs < 0 || bs < 0) {
    XCloseDisplay(d);
    return false;
  }
  x.display = d;
  x.shift[0] = rs;
  x.shift[1] = gs;
  x.shift[2] = bs;
  x.width = width;
  x.height = height;
  x.window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, BlackPixel(d, screen), BlackPixel(d, screen));
  XStoreName(d, x.window, "Korvan");
  XSizeHints hints{};
  hints.flags = PMinSize | PMaxSize;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  XSetWMNormalHints(d, x.window, &hints);
  XSelectInput(d, x.window,
               ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | FocusChangeMask | StructureNotifyMask);
  x.gc = XCreateGC(d, x.window, 0, nullptr);
  x.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  x.image = XCreateImage(d, v, static_cast<unsigned>(depth), ZPixmap, 0, reinterpret_cast<char*>(x.pixels.data()),
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
  XMapWindow(d, x.window);
  XFlush(d);
  return true;
}

void Close() {
  X& x = S();
  if (!x.display) return;
  ReleaseAll();
  if (x.image) {
    x.image->data = nullptr;  // the pixels are ours
    XDestroyImage(x.image);
  }
  FreeCursor(x);
  XFreeGC(x.display, x.gc);
  XDestroyWindow(x.display, x.window);
  XCloseDisplay(x.display);
  x = X{};
}

bool IsOpen() { return S().display != nullptr; }

int Fd() { return S().display ? ConnectionNumber(S().display) : -1; }

void Show(const gfx::Surface& screen, const gfx::Rect32& area) {
  X& x = S();
  if (!x.display) return;
  gfx::Rect32 r = gfx::Intersect(area, {0, 0, std::min(x.width, screen.width), std::min(x.height, screen.height)});
  if (r.Empty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint32_t* in = screen.Row(y);
    std::uint32_t* out = x.pixels.data() + static_cast<std::size_t>(y) * x.width;
    for (int i = r.left; i < r.right; ++i) {
      const std::uint32_t p = in[i];
      out[i] = (((p >> 16) & 0xFF) << x.shift[0]) | (((p >> 8) & 0xFF) << x.shift[1]) | ((p & 0xFF) << x.shift[2]);
    }
  }
  XPutImage(x.display, x.window, x.gc, x.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
            static_cast<unsigned>(r.bottom - r.top));
  XFlush(x.display);
}

bool Pending() { return S().display && XPending(S().display) > 0; }

bool Pump(const gfx::Surface& screen) {
  X& x = S();
  if (!x.display) return false;
  bool any = false;
  while (XPending(x.display)) {
    any = true;
    XEvent e;
    XNextEvent(x.display, &e);
    const InputProcs* p = CurrentInputProcs();
    switch (e.type) {
      case Expose:
        Show(screen, {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
        break;
      case MotionNotify:
        if (p) p->mouseMove(e.xmotion.x, e.xmotion.y);
        break;
      case ButtonPress:
      case ButtonRelease: {
        const int b = e.xbutton.button == 1 ? 0 : e.xbutton.button == 3 ? 1 : e.xbutton.button == 2 ? 2 : -1;
        if (b < 0 || !p) break;  // the wheel has no message here
        const bool down = e.type == ButtonPress;
        p->mouseMove(e.xbutton.x, e.xbutton.y);
        p->mouseButton(b, down);
        x.buttons = down ? (x.buttons | (1 << b)) : (x.buttons & ~(1 << b));
        break;
      }
      case KeyPress: {
        char text[8];
        KeySym sym = 0;
        XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
        KeyAction a = KeyFromKeysym(static_cast<std::uint32_t>(sym), (e.xkey.state & ShiftMask) != 0);
        if (a.kind == KeyAction::Kind::none) break;
        x.held[e.xkey.keycode] = a;
        Deliver(a, true);
        break;
      }
      case KeyRelease: {
        auto it = x.held.find(e.xkey.keycode);
        if (it == x.held.end()) break;
        // An auto-repeat release is followed at once by a press of the same key.
        if (XEventsQueued(x.display, QueuedAfterReading)) {
          XEvent next;
          XPeekEvent(x.display, &next);
          if (next.type == KeyPress && next.xkey.keycode == e.xkey.keycode && next.xkey.time == e.xkey.time) break;
        }
        Deliver(it->second, false);
        x.held.erase(it);
        break;
      }
      case FocusOut:
        ReleaseAll();
        break;
      default:
        break;
    }
  }
  return any;
}

}  // namespace x11
}  // namespace win::display
