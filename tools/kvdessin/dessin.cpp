/*
 * Converts a picture between its item list, its native bytes and its command text, and renders it.
 * Decode and Execute check coordinates and limits while building a separate picture, and replace
 * the caller's only when the whole input is accepted. Draw holds the one rendering, which Metafile
 * records into a metafile context, so the window and the presentation look alike. No state is kept
 * between calls.
 */
#include "dessin.h"

#include <cstdio>
#include <cstring>

#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/text.h"

namespace kvdessin {
namespace {

// Low byte first, negatives in two's complement: 300 is written as 2C 01, -2 as FE FF.
void Put16(std::string& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Both far edges belong to the sheet, so Mirror can turn x = 0 into 160 and stay inside.
bool Inside(int x, int y) { return x >= 0 && x <= kWidth && y >= 0 && y <= kHeight; }

}  // namespace

std::string Encode(const Dessin& d) {
  std::string s = "KVDESSIN";
  // An empty picture is therefore 10 bytes, the least Decode accepts. A line adds 9 bytes, a text
  // 7 plus its characters.
  Put16(s, static_cast<int>(d.items.size()));
  for (const Item& i : d.items) {
    s.push_back(static_cast<char>(i.kind));
    Put16(s, i.x1);
    Put16(s, i.y1);
    if (i.kind == Item::trait) {
      Put16(s, i.x2);
      Put16(s, i.y2);
    } else {
      Put16(s, static_cast<int>(i.text.size()));
      s += i.text;
    }
  }
  return s;
}

bool Decode(const std::string& b, Dessin* out) {
  std::size_t at = 0;
  auto u16 = [&](int* v) {
    // `at` never passes the end, so this subtraction cannot wrap; adding to `at` instead would
    // need its own overflow check.
    if (b.size() - at < 2) return false;
    *v = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
    at += 2;
    return true;
  };
  auto i16 = [&](std::int16_t* v) {
    // Goes through the unsigned value to recover the sign: FF FF reads as 65535, becomes -1 and is
    // then refused by Inside.
    int u;
    if (!u16(&u)) return false;
    *v = static_cast<std::int16_t>(u);
    return true;
  };
  if (b.size() < 10 || b.compare(0, 8, "KVDESSIN") != 0) return false;
  at = 8;
  int count;
  if (!u16(&count) || static_cast<std::size_t>(count) > kMaxItems) return false;
  Dessin d;
  for (int n = 0; n < count; ++n) {
    if (at >= b.size()) return false;
    Item i{};
    // The byte may be no valid kind yet; the last branch below refuses it before the item is
    // stored.
    i.kind = static_cast<Item::Kind>(b[at++]);
    if (!i16(&i.x1) || !i16(&i.y1) || !Inside(i.x1, i.y1)) return false;
    if (i.kind == Item::trait) {
      if (!i16(&i.x2) || !i16(&i.y2) || !Inside(i.x2, i.y2)) return false;
    } else if (i.kind == Item::ecrit) {
      int len;
      if (!u16(&len) || len > 255 || b.size() - at < static_cast<std::size_t>(len)) return false;
      i.text = b.substr(at, static_cast<std::size_t>(len));
      at += static_cast<std::size_t>(len);
    } else {
      return false;
    }
    d.items.push_back(std::move(i));
  }
  if (at != b.size()) return false;
  *out = std::move(d);
  return true;
}

// An x of 10 becomes 150, and a second call restores it. For a text only the starting point moves;
// its characters are not reversed.
void Mirror(Dessin& d) {
  for (Item& i : d.items) {
    i.x1 = static_cast<std::int16_t>(kWidth - i.x1);
    if (i.kind == Item::trait) i.x2 = static_cast<std::int16_t>(kWidth - i.x2);
  }
}

bool Execute(const std::string& commands, Dessin& d) {
  Dessin next = d;
  const char* p = commands.c_str();
  while (*p) {
    // sscanf can return the full count though the closing ")]" is missing, but %n is stored only
    // once everything before it matched. So n > 0 proves a complete command, and it is also the
    // distance to the next one. It must be 0 before each round.
    int a, b, c, e, n = 0;
    // Room for 255 characters and the NUL. A longer text fails to match its closing quote, and an
    // empty one fails too, because the bracket conversion needs at least one character.
    char text[256];
    if (std::sscanf(p, " [Trait(%d,%d,%d,%d)]%n", &a, &b, &c, &e, &n) == 4 && n > 0) {
      if (!Inside(a, b) || !Inside(c, e)) return false;
      next.items.push_back({Item::trait, static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                            static_cast<std::int16_t>(c), static_cast<std::int16_t>(e), {}});
    } else if (std::sscanf(p, " [Texte(%d,%d,\"%255[^\"]\")]%n", &a, &b, text, &n) == 3 && n > 0) {
      if (!Inside(a, b)) return false;
      next.items.push_back({Item::ecrit, static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), 0, 0, text});
    } else {
      while (*p == ' ') ++p;
      // Blanks at the end are accepted, so an empty command text succeeds and changes nothing.
      if (*p) return false;
      break;
    }
    p += n;
    // Counts the items already in the picture as well as the new ones.
    if (next.items.size() > kMaxItems) return false;
  }
  d = std::move(next);
  return true;
}

void Draw(win::HDC dc, const Dessin& d) {
  using namespace win;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  // The null pen draws no border and Rectangle stops short of its right and bottom edges, hence
  // the + 1.
  Rectangle(dc, 0, 0, kWidth + 1, kHeight + 1);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
  // The returned null pen is dropped on purpose: oldPen already holds the DC's own pen, which must
  // be put back at the end.
  SelectObject(dc, pen);
  HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(128, 0, 0));
  for (const Item& i : d.items) {
    if (i.kind == Item::trait) {
      MoveTo(dc, i.x1, i.y1);
      LineTo(dc, i.x2, i.y2);
    } else {
      TextOut(dc, i.x1, i.y1, i.text.c_str(), static_cast<int>(i.text.size()));
    }
  }
  // The DC gets its own objects back before the font and pen are deleted, as a GDI object must not
  // be deleted while selected.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(font);
  DeleteObject(pen);
}

std::string Metafile(const Dessin& d) {
  using namespace win;
  HDC mdc = CreateMetaFile(nullptr);
  // The mode comes first, because the fixed mapping modes ignore a window extent. No viewport is
  // set, which leaves the target rectangle to the client.
  SetMapMode(mdc, MM_ANISOTROPIC);
  SetWindowOrg(mdc, 0, 0);
  SetWindowExt(mdc, kWidth, kHeight);
  Draw(mdc, d);
  HMETAFILE mf = CloseMetaFile(mdc);
  HGLOBAL bits = GetMetaFileBits(mf);
  if (!bits) return {};
  // Copied with its explicit size, since metafile bits contain zero bytes, and before the block is
  // unlocked and freed.
  std::string out(static_cast<const char*>(GlobalLock(bits)), GlobalSize(bits));
  GlobalUnlock(bits);
  GlobalFree(bits);
  return out;
}

}  // namespace kvdessin
