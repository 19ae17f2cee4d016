// The keyboard: virtual keys, scan codes and the session's keyboard layout.
//
// Two layouts are built in, chosen by session.ini [Keyboard] Layout (US, the
// default, or FR) or by `keyboard::SetLayout`:
//
// - US: the American 101/102-key layout, no dead keys.
// - FR: the French AZERTY layout, with AltGr (Ctrl+Alt) for the third
//   character of a key (~ # { [ | ` \ ^ @ ] } and the euro sign) and the key
//   right of P as two dead keys: ^ (circumflex) and, shifted, the diaeresis.
//   A dead key followed by a vowel (or y for the diaeresis) gives the accented
//   character of code page 1252; followed by the space bar the accent alone;
//   followed by anything else the accent and then that character.
//
// Scan codes are those of the PC keyboard's set 1; extended keys (the
// navigation block, the right Ctrl and Alt, keypad Enter and /) carry 0x100.
// Every character is a byte of code page 1252.
#pragma once

#include "win/types.h"

namespace win {

// Virtual keys.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SELECT = 0x29;
constexpr UINT VK_PRINT = 0x2A;
constexpr UINT VK_EXECUTE = 0x2B;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their own virtual keys.
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_F16 = 0x7F;
constexpr UINT VK_F24 = 0x87;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;
constexpr UINT VK_OEM_8 = 0xDF;
constexpr UINT VK_OEM_102 = 0xE2;

// Translates a key of the layout, in the state `keyState` (256 bytes, bit
// 0x80 = down, bit 1 of VK_CAPITAL = toggled), to ANSI characters in the
// low bytes of `*chars`. Returns 1 or 2 (the count of characters), 0 when the
// key gives none, and -1 for a dead key (its accent in the low byte), which
// waits for the next key. Bit 0x8000 of `scan` marks a key release: no
// characters. `flags` bit 0 means a menu is active (Alt characters kept).
int ToAscii(UINT vk, UINT scan, const BYTE* keyState, DWORD* chars, UINT flags);
// The key of an ANSI character: virtual key in the low byte, shift state in
// the high byte (1 Shift, 2 Ctrl, 4 Alt); -1 when the layout has none. A
// dead accent answers its dead key.
int VkKeyScan(char ansi);
// mapType 0: virtual key -> scan code; 1: scan code -> virtual key; 2:
// virtual key -> its unshifted character (bit 0x8000 set for a dead key);
// 3: scan code -> virtual key with left and right shift keys told apart.
// 0 when there is no mapping.
UINT MapVirtualKey(UINT code, UINT mapType);
// The name of a key from the lParam of a key message (scan code in bits
// 16-23, extended in bit 24; bit 25 set: left and right keys alike).
// Returns the length copied (cut to size - 1).
int GetKeyNameText(LONG lParam, LPSTR out, int size);
// The scan code (low word) and shift state (high word, as VkKeyScan) of an
// OEM (code page 850) character; 0xFFFFFFFF when the layout has no key for it.
DWORD OemKeyScan(WORD oemChar);
// 0: keyboard type (4, enhanced 101/102 keys); 1: subtype (0); 2: function keys (12).
int GetKeyboardType(int typeFlag);
// The OEM code page of the layout (437 US, 850 FR).
int GetKBCodePage();

namespace keyboard {

enum class Layout { us, french };

// The session's layout (session.ini [Keyboard] Layout) unless SetLayout chose one.
Layout CurrentLayout();
// Chooses a layout (tests, a control panel); forgets a waiting dead key.
void SetLayout(Layout layout);
// Goes back to the session's layout.
void UseSessionLayout();
// Forgets a waiting dead key (focus changes).
void ResetDeadKey();

// One key press of a character's typing: the key and the modifiers held.
struct Stroke {
  UINT vk;
  UINT scan;   // with 0x100 for an extended key
  BYTE shift;  // 1 Shift, 2 Ctrl, 4 Alt (6 = AltGr)
};
// The key presses that type an ANSI character on the layout: 1 for a key of
// its own, 2 for a dead key and the key it accents (a dead accent alone is
// its dead key and the space bar); 0 when the layout cannot type it.
int StrokesFor(BYTE ansi, Stroke out[2]);
// The virtual key of a scan code (with 0x100 for extended keys); the keypad
// gives VK_NUMPAD0..9 and VK_DECIMAL when `numLock`. 0 when unknown.
UINT VkOfScan(UINT scan, bool numLock);

}  // namespace keyboard
}  // namespace win
