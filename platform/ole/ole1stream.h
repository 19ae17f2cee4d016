// The OLE 1 stream of an object (what OleSaveToStream writes and
// OleLoadFromStream reads, and what the COM layer converts to and from a
// storage), as the OLE data structures are published:
//
//   embedded object                   static picture
//   u32 version (0x0501)              u32 version (0x0501)
//   u32 format 2                      u32 format 5
//   class, topic, item (*)            "METAFILEPICT" (*)
//   u32 native size, native bytes     u32 width, i32 height (**)
//   u32 version, u32 format:          u32 size + 8, 8 bytes (***),
//     0: no presentation                metafile bits
//     5: "METAFILEPICT" (*), width,
//        height, size + 8, 8 bytes,
//        metafile bits
//
//   (*) a text: u32 length with its NUL, the characters and the NUL
//   (**) HIMETRIC units, the height written negative
//   (***) the 16-bit METAFILEPICT (mapping mode, extents, handle), ignored
//
// Every size is checked before use; a part too large or a stream that ends
// early makes the object damaged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win/types.h"

namespace win::ole1 {

struct Object {
  bool isStatic = false;
  std::string cls, topic, item;
  std::string native;
  std::string metafile;             // the presentation's bits; empty: none
  std::int32_t width = 0, height = 0;  // HIMETRIC, both positive
};

constexpr std::uint32_t kMaxText = 4096;
constexpr std::uint32_t kMaxPart = 64u << 20;

std::string Encode(const Object& o);
// Little-endian u32 and a text with its u32 length and NUL, as the streams
// of both OLE forms write them.
void Put32(std::string& s, std::uint32_t v);
void PutText(std::string& s, const std::string& t);
// Reads an object through `get` (true when it gave every byte asked).
bool Decode(const std::function<bool(void* to, std::uint32_t size)>& get, Object* out);

// HIMETRIC of a length in pixels at 96 dots an inch.
std::int32_t HimetricOfPixels(int pixels);

// Plays a presentation metafile into a rectangle of a DC (its own window
// origin and extent mapped on the rectangle); false when the bits are no
// metafile or it cannot be played.
bool DrawPresentation(win::HDC dc, const win::RECT& bounds, const std::string& metafile);

}  // namespace win::ole1
