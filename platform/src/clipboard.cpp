// The clipboard, in memory for the process.
#include "win/clipboard.h"

#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "win/memory.h"
#include "win/metafile.h"

namespace win {
namespace {

// Keeps one set of data blocks, keyed by format number, in a single static object shared by the
// calls below. A caller opens it, empties it, stores or reads blocks and closes it; these calls
// return 0 while it is closed, and closing keeps the blocks. A stored handle belongs to the
// clipboard, which frees it on replacement or emptying.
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

// Frees what the clipboard holds: a picture's metafile goes with its block.
void Free(UINT format, HANDLE h) {
  // SetClipboardData stores a 0 handle too, and such an entry has no block to free.
  if (!h) return;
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
  // Storing the same handle again must not free it, or the map would keep a dead block.
  if (it != c.data.end() && it->second != data) Free(format, it->second);
  c.data[format] = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = C();
  if (!c.open) return 0;
  auto it = c.data.find(format);
  return it == c.data.end() ? 0 : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) { return C().data.count(format) ? 1 : 0; }

UINT RegisterClipboardFormat(LPCSTR name) {
  Clipboard& c = C();
  if (!name || !*name) return 0;
  // The number is 0xC000 plus the index, so the second name gets 0xC001; names are never removed,
  // which keeps numbers stable.
  for (std::size_t i = 0; i < c.names.size(); ++i)
    if (strcasecmp(c.names[i].c_str(), name) == 0) return static_cast<UINT>(0xC000 + i);
  c.names.emplace_back(name);
  return static_cast<UINT>(0xC000 + c.names.size() - 1);
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = C();
  if (!c.open) return 0;
  // Finds the next higher format, even if the given one is absent.
  auto it = format == 0 ? c.data.begin() : c.data.upper_bound(format);
  return it == c.data.end() ? 0 : it->first;
}

int CountClipboardFormats() { return static_cast<int>(C().data.size()); }

}  // namespace win
