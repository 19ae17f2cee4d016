// The keyboard layouts: characters of keys, dead keys, key look-ups.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support.h"
#include "win/keyboard.h"

using namespace win;

namespace {

struct Mods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps = false;
};

std::array<BYTE, 256> State(Mods m) {
  std::array<BYTE, 256> s{};
  if (m.shift) s[VK_SHIFT] = 0x80;
  if (m.ctrl) s[VK_CONTROL] = 0x80;
  if (m.alt) s[VK_MENU] = 0x80;
  if (m.caps) s[VK_CAPITAL] = 1;
  return s;
}

// The characters a key gives, as a string; "dead:X" for a dead key.
std::string Press(UINT vk, Mods m = {}) {
  auto s = State(m);
  DWORD chars = 0;
  int n = ToAscii(vk, MapVirtualKey(vk, 0), s.data(), &chars, 0);
  if (n == -1) return "dead:" + std::string(1, static_cast<char>(chars & 0xFF));
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>((chars >> (8 * i)) & 0xFF);
  return out;
}

class Keyboard : public ::testing::Test {
 protected:
  void TearDown() override { keyboard::UseSessionLayout(); }
};

TEST_F(Keyboard, LayoutComesFromTheSession) {
  kvtest::FreshSession("[Keyboard]\nLayout=fr\n");
  EXPECT_EQ(keyboard::CurrentLayout(), keyboard::Layout::french);
  EXPECT_EQ(MapVirtualKey('A', 0), 0x10u);  // the virtual key follows the letter
  EXPECT_EQ(GetKBCodePage(), 850);
  kvtest::FreshSession();
  EXPECT_EQ(keyboard::CurrentLayout(), keyboard::Layout::us);
  EXPECT_EQ(MapVirtualKey('A', 0), 0x1Eu);
  keyboard::SetLayout(keyboard::Layout::french);
  kvtest::FreshSession();
  EXPECT_EQ(keyboard::CurrentLayout(), keyboard::Layout::french) << "a chosen layout stays";
}

TEST_F(Keyboard, UsCharacters) {
  keyboard::SetLayout(keyboard::Layout::us);
  struct Case {
    UINT vk;
    Mods mods;
    std::string out;
  };
  const std::vector<Case> cases = {
      {'A', {}, "a"},
      {'A', {.shift = true}, "A"},
      {'A', {.caps = true}, "A"},
      {'A', {.shift = true, .caps = true}, "a"},
      {'1', {.caps = true}, "1"},  // Caps Lock leaves the digits
      {'2', {.shift = true}, "@"},
      {VK_OEM_1, {}, ";"},
      {VK_OEM_7, {.shift = true}, "\""},
      {'C', {.ctrl = true}, "\x03"},
      {VK_OEM_4, {.ctrl = true}, "\x1B"},
      {VK_BACK, {}, "\b"},
      {VK_BACK, {.ctrl = true}, "\x7F"},
      {VK_RETURN, {}, "\r"},
      {VK_RETURN, {.ctrl = true}, "\n"},
      {VK_SPACE, {.alt = true}, " "},  // Alt keeps the character (WM_SYSCHAR)
      {'Q', {.ctrl = true, .alt = true}, ""},
      {VK_NUMPAD0 + 7, {}, "7"},
      {VK_DECIMAL, {}, "."},
      {VK_LEFT, {}, ""},
      {VK_F1, {}, ""},
      {VK_SHIFT, {.shift = true}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Press(c.vk, c.mods), c.out) << "vk " << c.vk;
  // A key release gives nothing.
  auto s = State({});
  DWORD chars = 0;
  EXPECT_EQ(ToAscii('A', 0x1E | 0x8000, s.data(), &chars, 0), 0);
}

TEST_F(Keyboard, FrenchCharactersAndDeadKeys) {
  keyboard::SetLayout(keyboard::Layout::french);
  struct Case {
    std::vector<std::pair<UINT, Mods>> keys;
    std::string out;  // of the last key
  };
  const Mods none{};
  const Mods shift{.shift = true};
  const Mods altGr{.ctrl = true, .alt = true};
  const std::vector<Case> cases = {
      {{{'2', none}}, "\xE9"},           // é
      {{{'7', none}}, "\xE8"},           // è
      {{{'9', none}}, "\xE7"},           // ç
      {{{'0', none}}, "\xE0"},           // à
      {{{'2', shift}}, "2"},
      {{{'2', {.caps = true}}}, "2"},
      {{{VK_OEM_3, none}}, "\xF9"},      // ù
      {{{VK_OEM_4, shift}}, "\xB0"},     // °
      {{{VK_OEM_7, none}}, "\xB2"},      // ²
      {{{VK_OEM_1, shift}}, "\xA3"},     // £
      {{{VK_OEM_5, shift}}, "\xB5"},     // µ
      {{{VK_OEM_8, shift}}, "\xA7"},     // §
      {{{'E', altGr}}, "\x80"},          // €
      {{{'0', altGr}}, "@"},
      {{{'3', altGr}}, "#"},
      {{{'Q', none}}, "q"},
      {{{'A', shift}}, "A"},
      {{{'M', none}}, "m"},
      {{{VK_OEM_COMMA, shift}}, "?"},
      {{{VK_OEM_6, none}}, "dead:^"},
      {{{VK_OEM_6, none}, {'E', none}}, "\xEA"},           // ê
      {{{VK_OEM_6, none}, {'E', shift}}, "\xCA"},          // Ê
      {{{VK_OEM_6, none}, {'O', none}}, "\xF4"},           // ô
      {{{VK_OEM_6, shift}, {'E', none}}, "\xEB"},          // ë
      {{{VK_OEM_6, shift}, {'Y', none}}, "\xFF"},          // ÿ
      {{{VK_OEM_6, shift}, {'Y', shift}}, "\x9F"},         // Ÿ
      {{{VK_OEM_6, shift}, {'U', {.caps = true}}}, "\xDC"},// Ü
      {{{VK_OEM_6, none}, {VK_SPACE, none}}, "^"},
      {{{VK_OEM_6, shift}, {VK_SPACE, none}}, "\xA8"},     // ¨
      {{{VK_OEM_6, none}, {'Z', none}}, "^z"},             // no ẑ: both
      {{{VK_OEM_6, none}, {VK_OEM_6, shift}}, "^\xA8"},    // two accents
      {{{VK_OEM_6, none}, {VK_SHIFT, shift}, {'A', none}}, "\xE2"},  // modifiers wait
      {{{VK_OEM_6, none}, {'E', none}, {'E', none}}, "e"},  // used up
  };
  for (const Case& c : cases) {
    keyboard::ResetDeadKey();
    std::string out;
    for (const auto& [vk, mods] : c.keys) out = Press(vk, mods);
    EXPECT_EQ(out, c.out) << "case ending with vk " << c.keys.back().first;
  }
  // A change of layout forgets a waiting accent.
  Press(VK_OEM_6);
  keyboard::SetLayout(keyboard::Layout::french);
  EXPECT_EQ(Press('E'), "e");
}

// Every character a layout claims to type comes back through ToAscii.
TEST_F(Keyboard, StrokesTypeTheirCharacter) {
  for (auto layout : {keyboard::Layout::us, keyboard::Layout::french}) {
    keyboard::SetLayout(layout);
    int typable = 0;
    for (int c = 1; c < 256; ++c) {
      keyboard::Stroke st[2];
      int n = keyboard::StrokesFor(static_cast<BYTE>(c), st);
      if (n == 0) continue;
      ++typable;
      std::string out;
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(MapVirtualKey(st[i].vk, 0), st[i].scan & 0xFF);
        out = Press(st[i].vk, {.shift = (st[i].shift & 1) != 0, .ctrl = (st[i].shift & 2) != 0,
                              .alt = (st[i].shift & 4) != 0});
      }
      EXPECT_EQ(out, std::string(1, static_cast<char>(c))) << "char " << c << " layout " << int(layout);
    }
    EXPECT_GT(typable, 95);
  }
  keyboard::SetLayout(keyboard::Layout::french);
  keyboard::Stroke st[2];
  EXPECT_EQ(keyboard::StrokesFor(0xEE, st), 2);  // î: dead ^ then i
  EXPECT_EQ(st[0].vk, VK_OEM_6);
  EXPECT_EQ(st[1].vk, 'I');
  EXPECT_EQ(keyboard::StrokesFor(0xF1, st), 0);  // ñ: no key
  keyboard::SetLayout(keyboard::Layout::us);
  EXPECT_EQ(keyboard::StrokesFor(0xE9, st), 0);  // é
}

TEST_F(Keyboard, LookUps) {
  keyboard::SetLayout(keyboard::Layout::us);
  EXPECT_EQ(VkKeyScan('A'), 0x100 | 'A');
  EXPECT_EQ(VkKeyScan('\r'), VK_RETURN);
  EXPECT_EQ(VkKeyScan('\x01'), 0x200 | 'A');
  EXPECT_EQ(VkKeyScan('\xE9'), -1);
  EXPECT_EQ(MapVirtualKey('A', 0), 0x1Eu);
  EXPECT_EQ(MapVirtualKey(0x1E, 1), UINT{'A'});
  EXPECT_EQ(MapVirtualKey(VK_LEFT, 0), 0x4Bu);
  EXPECT_EQ(MapVirtualKey(0x2A, 3), VK_LSHIFT);
  EXPECT_EQ(MapVirtualKey('A', 2), UINT{'A'});
  EXPECT_EQ(MapVirtualKey(VK_OEM_2, 2), UINT{'/'});
  EXPECT_EQ(MapVirtualKey(0x7E, 1), 0u);
  EXPECT_EQ(keyboard::VkOfScan(0x47, false), VK_HOME);
  EXPECT_EQ(keyboard::VkOfScan(0x47, true), VK_NUMPAD0 + 7);
  EXPECT_EQ(keyboard::VkOfScan(0x147, true), VK_HOME);
  EXPECT_EQ(OemKeyScan('a'), 0x1Eu);
  EXPECT_EQ(OemKeyScan('A'), 0x1001Eu);
  EXPECT_EQ(OemKeyScan(0x82), 0xFFFFFFFFu);  // é in code page 850: not on this layout

  keyboard::SetLayout(keyboard::Layout::french);
  EXPECT_EQ(VkKeyScan('\xE9'), '2');
  EXPECT_EQ(VkKeyScan('@'), 0x600 | '0');
  EXPECT_EQ(VkKeyScan('^'), static_cast<int>(VK_OEM_6));  // the dead key
  EXPECT_EQ(MapVirtualKey(VK_OEM_6, 2), 0x8000u | '^');
  EXPECT_EQ(OemKeyScan(0x82), 0x03u);  // é

  struct Name {
    LONG lParam;
    const char* name;
  };
  for (Name n : std::vector<Name>{{0x1E << 16, "Q"}, {0x1C << 16, "Enter"}, {(0x1C << 16) | (1 << 24), "Num Enter"},
                                  {(0x4B << 16) | (1 << 24), "Left"}, {0x4B << 16, "Num 4"},
                                  {0x36 << 16, "Right Shift"}, {(0x36 << 16) | (1 << 25), "Shift"},
                                  {0x1A << 16, "^"}, {0x7E << 16, ""}}) {
    char buf[32];
    GetKeyNameText(n.lParam, buf, sizeof buf);
    EXPECT_STREQ(buf, n.name);
  }
  char small[3];
  EXPECT_EQ(GetKeyNameText(0x01 << 16, small, sizeof small), 2);
  EXPECT_STREQ(small, "Es");
}

}  // namespace
