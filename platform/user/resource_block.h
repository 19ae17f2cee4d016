// The resource block: the icons, cursors, bitmaps, menus, strings and
// accelerators that a module carries, in the ELF section ".kvres" of its file.
//
// A section rather than an appended block: the section header table says
// where it lies whatever is appended to the file later (a program's library
// block), and the loader never maps it. The build adds it to a module with
// objcopy from a block that the resource compiler (kvrc) writes.
//
// Layout (little-endian):
//
//   0   8  "KVRSRC1" and a zero byte
//   8   4  u32 entry count
//  12   4  u32 size of the whole block
//  16  16  each entry: u32 type, u32 name, u32 data offset, u32 data size
//          (type and name: an integer id below 0x10000, or 0x80000000 | the
//          offset of an upper-case, NUL-ended name in the block)
//   ..     names and data (each datum 4-byte aligned)
//
// Data by type, each the 16-bit system's own resource format, except icons
// and cursors:
//   RT_GROUP_CURSOR 12, RT_GROUP_ICON 14: a whole .CUR or .ICO file
//   RT_BITMAP 2       a DIB: BITMAPINFOHEADER, colours, bits (a .BMP file
//                     without its 14-byte file header)
//   RT_MENU 4         a menu template: u16 version 0, u16 offset 0, items
//                     {u16 flags, u16 id unless MF_POPUP, NUL-ended text},
//                     MF_END (0x80) on the last item of each level
//   RT_STRING 6       string n lies in block n / 16 + 1: 16 strings, each a
//                     length byte and that many characters
//   RT_ACCELERATOR 9  5-byte entries {u8 flags, u16 key, u16 command},
//                     flag 0x80 on the last
//   RT_RCDATA 10 and named types: the bytes as given
// Every offset and size is checked against the block when it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace win::resource {

constexpr std::uint32_t RT_CURSOR = 1;
constexpr std::uint32_t RT_BITMAP = 2;
constexpr std::uint32_t RT_ICON = 3;
constexpr std::uint32_t RT_MENU = 4;
constexpr std::uint32_t RT_DIALOG = 5;
constexpr std::uint32_t RT_STRING = 6;
constexpr std::uint32_t RT_ACCELERATOR = 9;
constexpr std::uint32_t RT_RCDATA = 10;
constexpr std::uint32_t RT_GROUP_CURSOR = 12;
constexpr std::uint32_t RT_GROUP_ICON = 14;

// A type or name: an id, or a text (upper case) when `text` is not empty.
struct Key {
  std::uint32_t id = 0;
  std::string text;
  bool operator==(const Key&) const = default;
};

struct Item {
  Key type;
  Key name;
  std::vector<std::uint8_t> data;
};

// The bytes of a block.
std::vector<std::uint8_t> Write(const std::vector<Item>& items);
// The items of a block; nullopt when it is damaged.
std::optional<std::vector<Item>> Read(std::span<const std::uint8_t> block);

// The ".kvres" section of an ELF file; empty when it has none, nullopt when
// the file cannot be read or its headers are damaged.
std::optional<std::vector<std::uint8_t>> SectionOfFile(const std::string& path);

}  // namespace win::resource
