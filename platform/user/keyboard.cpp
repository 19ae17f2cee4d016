// The keyboard layouts (see win/keyboard.h).
//
// A layout is a table of its character keys (scan code, virtual key, the
// characters unshifted, shifted and with AltGr, and whether Caps Lock or a
// dead accent applies) over a table of the keys that every layout shares
// (Esc, Enter, the function keys, the keypad, the navigation block).
#include "win/keyboard.h"

#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <algorithm>

#include "win/codepage.h"
#include "win/session.h"

namespace win {
namespace {

constexpr BYTE kCaps = 1;       // Caps Lock gives the shifted character
constexpr BYTE kDeadNormal = 2; // the unshifted character is a dead accent
constexpr BYTE kDeadShift = 4;  // the shifted one is

struct CharKey {
  BYTE scan;
  BYTE vk;
  BYTE normal;
  BYTE shifted;
  BYTE altGr;
  BYTE flags;
};

// Letters: the virtual key is the capital, Caps Lock applies.
constexpr CharKey L(BYTE scan, char capital) {
  return {scan, static_cast<BYTE>(capital), static_cast<BYTE>(capital - 'A' + 'a'), static_cast<BYTE>(capital), 0,
          kCaps};
}
constexpr CharKey K(BYTE scan, UINT vk, char normal, char shifted, char altGr = 0, BYTE flags = 0) {
  return {scan, static_cast<BYTE>(vk), static_cast<BYTE>(normal), static_cast<BYTE>(shifted),
          static_cast<BYTE>(altGr), flags};
}

constexpr CharKey kUs[] = {
    K(0x29, VK_OEM_3, '`', '~'),     K(0x02, '1', '1', '!'),          K(0x03, '2', '2', '@'),
    K(0x04, '3', '3', '#'),          K(0x05, '4', '4', '$'),          K(0x06, '5', '5', '%'),
    K(0x07, '6', '6', '^'),          K(0x08, '7', '7', '&'),          K(0x09, '8', '8', '*'),
    K(0x0A, '9', '9', '('),          K(0x0B, '0', '0', ')'),          K(0x0C, VK_OEM_MINUS, '-', '_'),
    K(0x0D, VK_OEM_PLUS, '=', '+'),  L(0x10, 'Q'), L(0x11, 'W'), L(0x12, 'E'), L(0x13, 'R'), L(0x14, 'T'),
    L(0x15, 'Y'), L(0x16, 'U'), L(0x17, 'I'), L(0x18, 'O'), L(0x19, 'P'),
    K(0x1A, VK_OEM_4, '[', '{'),     K(0x1B, VK_OEM_6, ']', '}'),
    L(0x1E, 'A'), L(0x1F, 'S'), L(0x20, 'D'), L(0x21, 'F'), L(0x22, 'G'), L(0x23, 'H'), L(0x24, 'J'),
    L(0x25, 'K'), L(0x26, 'L'),      K(0x27, VK_OEM_1, ';', ':'),     K(0x28, VK_OEM_7, '\'', '"'),
    K(0x2B, VK_OEM_5, '\\', '|'),    L(0x2C, 'Z'), L(0x2D, 'X'), L(0x2E, 'C'), L(0x2F, 'V'), L(0x30, 'B'),
    L(0x31, 'N'), L(0x32, 'M'),      K(0x33, VK_OEM_COMMA, ',', '<'), K(0x34, VK_OEM_PERIOD, '.', '>'),
    K(0x35, VK_OEM_2, '/', '?'),     K(0x56, VK_OEM_102, '\\', '|'),
};

constexpr CharKey kFrench[] = {
    K(0x29, VK_OEM_7, '\xB2', 0),
    K(0x02, '1', '&', '1', 0, kCaps),         K(0x03, '2', '\xE9', '2', '~', kCaps),
    K(0x04, '3', '"', '3', '#', kCaps),       K(0x05, '4', '\'', '4', '{', kCaps),
    K(0x06, '5', '(', '5', '[', kCaps),       K(0x07, '6', '-', '6', '|', kCaps),
    K(0x08, '7', '\xE8', '7', '`', kCaps),    K(0x09, '8', '_', '8', '\\', kCaps),
    K(0x0A, '9', '\xE7', '9', '^', kCaps),    K(0x0B, '0', '\xE0', '0', '@', kCaps),
    K(0x0C, VK_OEM_4, ')', '\xB0', ']'),      K(0x0D, VK_OEM_PLUS, '=', '+', '}'),
    L(0x10, 'A'), L(0x11, 'Z'), K(0x12, 'E', 'e', 'E', '\x80', kCaps), L(0x13, 'R'), L(0x14, 'T'),
    L(0x15, 'Y'), L(0x16, 'U'), L(0x17, 'I'), L(0x18, 'O'), L(0x19, 'P'),
    K(0x1A, VK_OEM_6, '^', '\xA8', 0, kDeadNormal | kDeadShift), K(0x1B, VK_OEM_1, '$', '\xA3', '\xA4'),
    L(0x1E, 'Q'), L(0x1F, 'S'), L(0x20, 'D'), L(0x21, 'F'), L(0x22, 'G'), L(0x23, 'H'), L(0x24, 'J'),
    L(0x25, 'K'), L(0x26, 'L'), L(0x27, 'M'), K(0x28, VK_OEM_3, '\xF9', '%'), K(0x2B, VK_OEM_5, '*', '\xB5'),
    K(0x56, VK_OEM_102, '<', '>'), L(0x2C, 'W'), L(0x2D, 'X'), L(0x2E, 'C'), L(0x2F, 'V'), L(0x30, 'B'),
    L(0x31, 'N'), K(0x32, VK_OEM_COMMA, ',', '?'), K(0x33, VK_OEM_PERIOD, ';', '.'),
    K(0x34, VK_OEM_2, ':', '/'), K(0x35, VK_OEM_8, '!', '\xA7'),
};

// Keys every layout shares, with the character they give (0: none).
struct OtherKey {
  UINT scan;
  BYTE vk;
  BYTE ch;
  const char* name;
};

// Where a scan code appears twice (the keypad), the first row is the key
// without Num Lock; VkOfScan gives the second with it.
constexpr OtherKey kOther[] = {
    {0x01, VK_ESCAPE, 27, "Esc"},        {0x0E, VK_BACK, 8, "Backspace"},
    {0x0F, VK_TAB, 9, "Tab"},            {0x1C, VK_RETURN, 13, "Enter"},
    {0x1D, VK_CONTROL, 0, "Ctrl"},       {0x2A, VK_SHIFT, 0, "Shift"},
    {0x36, VK_SHIFT, 0, "Right Shift"},  {0x37, VK_MULTIPLY, '*', "Num *"},
    {0x38, VK_MENU, 0, "Alt"},           {0x39, VK_SPACE, ' ', "Space"},
    {0x3A, VK_CAPITAL, 0, "Caps Lock"},  {0x3B, VK_F1, 0, "F1"},
    {0x3C, VK_F2, 0, "F2"},              {0x3D, VK_F3, 0, "F3"},
    {0x3E, VK_F4, 0, "F4"},              {0x3F, VK_F5, 0, "F5"},
    {0x40, VK_F6, 0, "F6"},              {0x41, VK_F7, 0, "F7"},
    {0x42, VK_F8, 0, "F8"},              {0x43, VK_F9, 0, "F9"},
    {0x44, VK_F10, 0, "F10"},            {0x45, VK_NUMLOCK, 0, "Num Lock"},
    {0x46, VK_SCROLL, 0, "Scroll Lock"}, {0x47, VK_HOME, 0, "Num 7"},
    {0x48, VK_UP, 0, "Num 8"},           {0x49, VK_PRIOR, 0, "Num 9"},
    {0x4A, VK_SUBTRACT, '-', "Num -"},   {0x4B, VK_LEFT, 0, "Num 4"},
    {0x4C, VK_CLEAR, 0, "Num 5"},        {0x4D, VK_RIGHT, 0, "Num 6"},
    {0x4E, VK_ADD, '+', "Num +"},        {0x4F, VK_END, 0, "Num 1"},
    {0x50, VK_DOWN, 0, "Num 2"},         {0x51, VK_NEXT, 0, "Num 3"},
    {0x52, VK_INSERT, 0, "Num 0"},       {0x53, VK_DELETE, 0, "Num Del"},
    {0x57, VK_F11, 0, "F11"},            {0x58, VK_F12, 0, "F12"},
    {0x47, VK_NUMPAD0 + 7, '7', "Num 7"}, {0x48, VK_NUMPAD0 + 8, '8', "Num 8"},
    {0x49, VK_NUMPAD0 + 9, '9', "Num 9"}, {0x4B, VK_NUMPAD0 + 4, '4', "Num 4"},
    {0x4C, VK_NUMPAD0 + 5, '5', "Num 5"}, {0x4D, VK_NUMPAD0 + 6, '6', "Num 6"},
    {0x4F, VK_NUMPAD0 + 1, '1', "Num 1"}, {0x50, VK_NUMPAD0 + 2, '2', "Num 2"},
    {0x51, VK_NUMPAD0 + 3, '3', "Num 3"}, {0x52, VK_NUMPAD0 + 0, '0', "Num 0"},
    {0x53, VK_DECIMAL, '.', "Num Del"},
    {0x11C, VK_RETURN, 13, "Num Enter"}, {0x11D, VK_CONTROL, 0, "Right Ctrl"},
    {0x135, VK_DIVIDE, '/', "Num /"},    {0x137, VK_SNAPSHOT, 0, "Prnt Scrn"},
    {0x138, VK_MENU, 0, "Right Alt"},    {0x145, VK_PAUSE, 0, "Pause"},
    {0x146, VK_CANCEL, 3, "Break"},      {0x147, VK_HOME, 0, "Home"},
    {0x148, VK_UP, 0, "Up"},             {0x149, VK_PRIOR, 0, "Page Up"},
    {0x14B, VK_LEFT, 0, "Left"},         {0x14D, VK_RIGHT, 0, "Right"},
    {0x14F, VK_END, 0, "End"},           {0x150, VK_DOWN, 0, "Down"},
    {0x151, VK_NEXT, 0, "Page Down"},    {0x152, VK_INSERT, 0, "Insert"},
    {0x153, VK_DELETE, 0, "Delete"},
};

// Accent, then pairs of base and accented character; the space gives the accent.
constexpr const char* kCompose[] = {
    "^" "a\xE2" "e\xEA" "i\xEE" "o\xF4" "u\xFB" "A\xC2" "E\xCA" "I\xCE" "O\xD4" "U\xDB",
    "\xA8" "a\xE4" "e\xEB" "i\xEF" "o\xF6" "u\xFC" "y\xFF" "A\xC4" "E\xCB" "I\xCF" "O\xD6" "U\xDC" "Y\x9F",
};

struct State {
  std::string root;  // the session the layout was read in
  keyboard::Layout layout = keyboard::Layout::us;
  bool chosen = false;  // SetLayout decides, not the session
  BYTE dead = 0;        // a waiting dead accent
};

State& S() {
  static State s;
  return s;
}

keyboard::Layout Current() {
  State& s = S();
  if (s.chosen || (!s.root.empty() && s.root == session::Root())) return s.layout;
  s.root = session::Root();
  std::string name = session::Setting("Keyboard", "Layout", "US");
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  s.layout = name == "FR" || name == "FRENCH" ? keyboard::Layout::french : keyboard::Layout::us;
  s.dead = 0;
  return s.layout;
}

std::span<const CharKey> Keys() {
  if (Current() == keyboard::Layout::french) return kFrench;
  return kUs;
}

const CharKey* CharKeyOfVk(UINT vk) {
  for (const CharKey& k : Keys()) {
    if (k.vk == vk) return &k;
  }
  return nullptr;
}

const CharKey* CharKeyOfScan(UINT scan) {
  for (const CharKey& k : Keys()) {
    if (k.scan == scan) return &k;
  }
  return nullptr;
}

const OtherKey* OtherOfVk(UINT vk) {
  for (const OtherKey& k : kOther) {
    if (k.vk == vk) return &k;
  }
  return nullptr;
}

const OtherKey* OtherOfScan(UINT scan) {
  for (const OtherKey& k : kOther) {
    if (k.scan == scan) return &k;
  }
  return nullptr;
}

// The character accented by `accent`, 0 when none.
BYTE Compose(BYTE accent, BYTE base) {
  if (base == ' ') return accent;
  for (const char* row : kCompose) {
    std::string_view ansi = row;
    if (static_cast<BYTE>(ansi[0]) != accent) continue;
    for (std::size_t i = 1; i + 1 < ansi.size(); i += 2) {
      if (static_cast<BYTE>(ansi[i]) == base) return static_cast<BYTE>(ansi[i + 1]);
    }
  }
  return 0;
}

struct Produced {
  BYTE ch = 0;
  bool dead = false;
};

// The character of a key in a state, before dead keys.
Produced Produce(UINT vk, const BYTE* keyState) {
  const bool shift = keyState[VK_SHIFT] & 0x80;
  const bool ctrl = keyState[VK_CONTROL] & 0x80;
  const bool alt = keyState[VK_MENU] & 0x80;
  const bool caps = keyState[VK_CAPITAL] & 1;
  if (const CharKey* k = CharKeyOfVk(vk)) {
    if (ctrl && alt) {
      if (Current() != keyboard::Layout::french || !k->altGr) return {};
      return {k->altGr, false};
    }
    if (ctrl) {
      if (k->vk >= 'A' && k->vk <= 'Z') return {static_cast<BYTE>(k->vk - 'A' + 1), false};
      switch (k->normal) {
        case '[': return {27, false};
        case '\\': return {28, false};
        case ']': return {29, false};
        default: return {};
      }
    }
    const bool up = shift != (caps && (k->flags & kCaps));
    return {up ? k->shifted : k->normal, (k->flags & (up ? kDeadShift : kDeadNormal)) != 0};
  }
  const OtherKey* o = OtherOfVk(vk);
  if (!o) return {};
  if (ctrl && alt) return {};
  if (ctrl) {
    switch (vk) {
      case VK_BACK: return {0x7F, false};
      case VK_RETURN: return {10, false};
      case VK_TAB: return {};
      default: return {o->ch, false};
    }
  }
  return {o->ch, false};
}

}  // namespace

int ToAscii(UINT vk, UINT scan, const BYTE* keyState, DWORD* chars, UINT /*flags*/) {
  *chars = 0;
  if (scan & 0x8000) return 0;
  Produced p = Produce(vk, keyState);
  if (!p.ch) return 0;
  State& s = S();
  if (p.dead && !s.dead) {
    s.dead = p.ch;
    *chars = p.ch;
    return -1;
  }
  if (s.dead) {
    BYTE accent = s.dead;
    s.dead = 0;
    if (BYTE c = p.dead ? 0 : Compose(accent, p.ch)) {
      *chars = c;
      return 1;
    }
    *chars = DWORD{accent} | (DWORD{p.ch} << 8);
    return 2;
  }
  *chars = p.ch;
  return 1;
}

int VkKeyScan(char ansi) {
  const BYTE c = static_cast<BYTE>(ansi);
  for (const CharKey& k : Keys()) {
    if (k.normal == c) return k.vk;
  }
  for (const CharKey& k : Keys()) {
    if (k.shifted == c) return 0x100 | k.vk;
  }
  if (Current() == keyboard::Layout::french) {
    for (const CharKey& k : Keys()) {
      if (k.altGr == c) return 0x600 | k.vk;
    }
  }
  for (const OtherKey& k : kOther) {
    if (k.ch == c && k.scan < 0x100 && !(k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE)) return k.vk;
  }
  if (c >= 1 && c <= 26) return 0x200 | ('A' + c - 1);
  if (c == 10) return 0x200 | VK_RETURN;
  if (c == 0x7F) return 0x200 | VK_BACK;
  return -1;
}

UINT MapVirtualKey(UINT code, UINT mapType) {
  switch (mapType) {
    case 0:
      if (const CharKey* k = CharKeyOfVk(code)) return k->scan;
      if (code == VK_LSHIFT) return 0x2A;
      if (code == VK_RSHIFT) return 0x36;
      if (const OtherKey* o = OtherOfVk(code)) return o->scan & 0xFF;
      return 0;
    case 1:
    case 3:
      if (mapType == 3) {
        if (code == 0x2A) return VK_LSHIFT;
        if (code == 0x36) return VK_RSHIFT;
        if (code == 0x1D) return VK_LCONTROL;
        if (code == 0x38) return VK_LMENU;
      }
      return keyboard::VkOfScan(code & 0xFF, false);
    case 2: {
      if (const CharKey* k = CharKeyOfVk(code)) {
        UINT ch = code >= 'A' && code <= 'Z' ? code : k->normal;
        return (k->flags & kDeadNormal) ? (ch | 0x8000) : ch;
      }
      const OtherKey* o = OtherOfVk(code);
      return o ? o->ch : 0;
    }
    default:
      return 0;
  }
}

int GetKeyNameText(LONG lParam, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  UINT scan = (static_cast<DWORD>(lParam) >> 16) & 0xFF;
  const bool extended = (lParam >> 24) & 1;
  const bool anySide = (lParam >> 25) & 1;
  if (extended) scan |= 0x100;
  if (anySide && (scan == 0x36 || scan == 0x11D || scan == 0x138)) scan = scan == 0x36 ? 0x2A : scan & 0xFF;
  std::string name;
  if (const OtherKey* o = OtherOfScan(scan)) {
    name = o->name;
  } else if (const CharKey* k = scan < 0x100 ? CharKeyOfScan(scan) : nullptr) {
    name.assign(1, static_cast<char>(k->vk >= 'A' && k->vk <= 'Z' ? k->vk : k->normal));
  }
  int n = static_cast<int>(std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1)));
  std::memcpy(out, name.data(), static_cast<std::size_t>(n));
  out[n] = 0;
  return n;
}

DWORD OemKeyScan(WORD oemChar) {
  if (oemChar > 0xFF) return 0xFFFFFFFF;
  char oem[2] = {static_cast<char>(oemChar), 0};
  char ansi[2] = {0, 0};
  OemToAnsiBuff(oem, ansi, 1);
  int v = VkKeyScan(ansi[0]);
  if (v == -1) return 0xFFFFFFFF;
  UINT scan = MapVirtualKey(v & 0xFF, 0);
  if (!scan) return 0xFFFFFFFF;
  return MAKELONG(static_cast<WORD>(scan), static_cast<WORD>((v >> 8) & 0xFF));
}

int GetKeyboardType(int typeFlag) {
  switch (typeFlag) {
    case 0: return 4;
    case 2: return 12;
    default: return 0;
  }
}

int GetKBCodePage() { return Current() == keyboard::Layout::french ? 850 : 437; }

namespace keyboard {

Layout CurrentLayout() { return Current(); }

void SetLayout(Layout layout) {
  State& s = S();
  s.layout = layout;
  s.chosen = true;
  s.dead = 0;
}

void UseSessionLayout() {
  State& s = S();
  s.chosen = false;
  s.root.clear();
}

void ResetDeadKey() { S().dead = 0; }

int StrokesFor(BYTE ansi, Stroke out[2]) {
  auto stroke = [](int v) {
    UINT vk = static_cast<UINT>(v & 0xFF);
    return Stroke{vk, MapVirtualKey(vk, 0), static_cast<BYTE>((v >> 8) & 0xFF)};
  };
  int v = VkKeyScan(static_cast<char>(ansi));
  if (v != -1) {
    out[0] = stroke(v);
    const CharKey* k = CharKeyOfVk(out[0].vk);
    const bool dead = k && (k->flags & ((out[0].shift & 1) ? kDeadShift : kDeadNormal)) && !(out[0].shift & 6);
    if (!dead) return 1;
    out[1] = stroke(VK_SPACE);
    return 2;
  }
  // A dead key and the key it accents.
  for (const CharKey& k : Keys()) {
    for (int shifted = 0; shifted < 2; ++shifted) {
      if (!(k.flags & (shifted ? kDeadShift : kDeadNormal))) continue;
      BYTE accent = shifted ? k.shifted : k.normal;
      for (int base = 'A'; base <= 'z'; ++base) {
        if (!std::isalpha(base) || Compose(accent, static_cast<BYTE>(base)) != ansi) continue;
        int b = VkKeyScan(static_cast<char>(base));
        if (b == -1) continue;
        out[0] = Stroke{k.vk, k.scan, static_cast<BYTE>(shifted)};
        out[1] = stroke(b);
        return 2;
      }
    }
  }
  return 0;
}

UINT VkOfScan(UINT scan, bool numLock) {
  if (scan < 0x100) {
    if (const CharKey* k = CharKeyOfScan(scan)) return k->vk;
  }
  const OtherKey* first = nullptr;
  for (const OtherKey& k : kOther) {
    if (k.scan != scan) continue;
    if (!first) {
      first = &k;
      if (!numLock) break;
    } else {
      return k.vk;  // the keypad's Num Lock row
    }
  }
  return first ? first->vk : 0;
}

}  // namespace keyboard
}  // namespace win
