// The clipboard, in memory for the process.
#include "win/clipboard.h"

#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "win/bitmap.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/memory.h"
#include "win/metafile.h"

namespace win {
namespace {

struct Clipboard {
  bool open = false;
  HWND opener = 0;
  std::map<UINT, HANDLE> data;  // format -> block owned by the clipboard
  std::vector<std::string> names;
};

Clipboard& C() {
  static Clipboard c;
  return c;
}

// Bitmaps and palettes are GDI objects; every other format is a global
// block, a picture's metafile going with its block.
void Free(UINT format, HANDLE h) {
  if (!h) return;
  if (format == CF_BITMAP || format == CF_PALETTE) {
    DeleteObject(h);
    return;
  }
  if (format == CF_METAFILEPICT && GlobalSize(h) >= sizeof(METAFILEPICT)) {
    METAFILEPICT pict{};
    std::memcpy(&pict, GlobalLock(h), sizeof pict);
    GlobalUnlock(h);
    DeleteMetaFile(pict.hMF);
  }
  GlobalFree(h);
}

void Drop(Clipboard& c) {
  for (auto& [format, h] : c.data) Free(format, h);
  c.data.clear();
}

// A packed 24-bit DIB (header then rows) of a bitmap, in a new block.
HANDLE DibOfBitmap(HBITMAP bitmap) {
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  HANDLE block = 0;
  if (GetDIBits(screen, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS)) {
    info.bmiHeader.biBitCount = 24;
    LONG height = info.bmiHeader.biHeight;
    DWORD rowBytes = static_cast<DWORD>((info.bmiHeader.biWidth * 24 + 31) / 32 * 4);
    DWORD size = sizeof(BITMAPINFOHEADER) + rowBytes * static_cast<DWORD>(height);
    block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (p) {
      auto* header = reinterpret_cast<BITMAPINFO*>(p);
      header->bmiHeader = info.bmiHeader;
      GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), p + sizeof(BITMAPINFOHEADER), header, DIB_RGB_COLORS);
      GlobalUnlock(block);
    }
  }
  DeleteDC(screen);
  return block;
}

// A screen bitmap made from a packed DIB block.
HBITMAP BitmapOfDib(HANDLE dib) {
  const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
  if (!p) return 0;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(p);
  DWORD header = info->bmiHeader.biSize;
  int bits = header == sizeof(BITMAPCOREHEADER) ? reinterpret_cast<const BITMAPCOREHEADER*>(p)->bcBitCount
                                                 : info->bmiHeader.biBitCount;
  DWORD colors = bits <= 8 ? (header >= sizeof(BITMAPINFOHEADER) && info->bmiHeader.biClrUsed
                                  ? info->bmiHeader.biClrUsed
                                  : 1u << bits)
                           : 0;
  DWORD table = colors * (header == sizeof(BITMAPCOREHEADER) ? 3 : 4);
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP b = 0;
  if (header + table <= GlobalSize(dib)) {
    b = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, p + header + table, info, DIB_RGB_COLORS);
  }
  DeleteDC(screen);
  GlobalUnlock(dib);
  return b;
}

// CF_DIB and CF_BITMAP are each made from the other when asked for.
HANDLE Synthesize(Clipboard& c, UINT format) {
  UINT from = format == CF_DIB ? CF_BITMAP : format == CF_BITMAP ? CF_DIB : 0;
  auto it = from ? c.data.find(from) : c.data.end();
  if (it == c.data.end() || !it->second) return 0;
  HANDLE made = format == CF_DIB ? DibOfBitmap(it->second) : BitmapOfDib(it->second);
  if (made) c.data[format] = made;
  return made;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = C();
  if (c.open) return 0;
  c.open = true;
  c.opener = owner;
  return 1;
}

BOOL CloseClipboard() {
  Clipboard& c = C();
  if (!c.open) return 0;
  c.open = false;
  return 1;
}

BOOL EmptyClipboard() {
  Clipboard& c = C();
  if (!c.open) return 0;
  Drop(c);
  return 1;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = C();
  if (!c.open || format == 0) return 0;
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != data) Free(format, it->second);
  c.data[format] = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = C();
  if (!c.open) return 0;
  auto it = c.data.find(format);
  return it == c.data.end() ? Synthesize(c, format) : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  const Clipboard& c = C();
  if (c.data.count(format)) return 1;
  return (format == CF_DIB && c.data.count(CF_BITMAP)) || (format == CF_BITMAP && c.data.count(CF_DIB)) ? 1 : 0;
}

UINT RegisterClipboardFormat(LPCSTR name) {
  Clipboard& c = C();
  if (!name || !*name) return 0;
  for (std::size_t i = 0; i < c.names.size(); ++i)
    if (strcasecmp(c.names[i].c_str(), name) == 0) return static_cast<UINT>(0xC000 + i);
  c.names.emplace_back(name);
  return static_cast<UINT>(0xC000 + c.names.size() - 1);
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = C();
  if (!c.open) return 0;
  auto it = format == 0 ? c.data.begin() : c.data.upper_bound(format);
  return it == c.data.end() ? 0 : it->first;
}

int CountClipboardFormats() { return static_cast<int>(C().data.size()); }

}  // namespace win
