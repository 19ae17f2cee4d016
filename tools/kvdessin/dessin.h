// The picture of the object server KVDESSIN: lines and texts on a sheet of
// fixed size, its native data (what a client keeps and hands back) and its
// presentation (a metafile any client plays into its field).
//
// Native data (little-endian), also the layout of a .DSN file:
//
//   offset  size  field
//   0       8     "KVDESSIN"
//   8       2     item count (at most kMaxItems)
//   10      ...   items: u8 kind (1 line, 2 text), then
//                   line: i16 x1, y1, x2, y2
//                   text: i16 x, y, u16 length (at most 255), the characters
//
// Coordinates are sheet units (0..kWidth, 0..kHeight); an item outside the
// sheet, an unknown kind or bytes left over make the data damaged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace kvdessin {

constexpr int kWidth = 160;
constexpr int kHeight = 100;
constexpr std::size_t kMaxItems = 4096;

struct Item {
  enum Kind : std::uint8_t { trait = 1, ecrit = 2 } kind;
  std::int16_t x1, y1, x2, y2;  // a text uses x1, y1
  std::string text;
};

struct Dessin {
  std::vector<Item> items;
};

std::string Encode(const Dessin& d);
bool Decode(const std::string& bytes, Dessin* out);
// Turns the picture over left to right (the verb "Miroir").
void Mirror(Dessin& d);
// Runs StdExecute commands: "[Trait(x1,y1,x2,y2)]" and "[Texte(x,y,"text")]",
// any number in a row; false (and nothing changed) for anything else.
bool Execute(const std::string& commands, Dessin& d);

// Draws the picture on a DC whose units are sheet units.
void Draw(win::HDC dc, const Dessin& d);
// The presentation: a metafile of the picture, its window origin and
// extent the sheet's, for a client to play into any rectangle.
std::string Metafile(const Dessin& d);

}  // namespace kvdessin
