// Resources of modules (see win/resource.h and resource_block.h).
#include "win/resource.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "gdi/gdi_color.h"
#include "gdi/gdi_objects.h"
#include "kernel/handles.h"
#include "user/icon.h"
#include "user/resource_block.h"
#include "user/resource_internal.h"
#include "win/bitmap.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/sysmetrics.h"
#include "win/task.h"

namespace win {
namespace {

using resource::Item;
using resource::Key;

// The platform library's own file: the built-in cursors and icons.
std::string PlatformFile() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&PlatformFile), &info) || !info.dli_fname) return {};
  char real[4096];
  return realpath(info.dli_fname, real) ? std::string(real) : std::string(info.dli_fname);
}

// The resources of a module file, read once.
const std::vector<Item>& ItemsOfFile(const std::string& path) {
  static std::map<std::string, std::vector<Item>> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::vector<Item> items;
  if (auto section = resource::SectionOfFile(path); section && !section->empty()) {
    if (auto read = resource::Read(*section)) items = std::move(*read);
  }
  return cache.emplace(path, std::move(items)).first->second;
}

std::string FileOf(HINSTANCE inst) { return ModuleLinuxPath(inst); }

// A name or type as the block keeps it; false for an empty text.
bool KeyOf(LPCSTR p, Key* k) {
  if (IS_INTRESOURCE(p)) {
    *k = Key{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)), {}};
    return k->id != 0;
  }
  if (p[0] == '#') {
    char* end = nullptr;
    long id = std::strtol(p + 1, &end, 10);
    if (*end == 0 && id > 0 && id < 0x10000) {
      *k = Key{static_cast<std::uint32_t>(id), {}};
      return true;
    }
  }
  std::string t = p;
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  *k = Key{0, t};
  return !t.empty();
}

const Item* Find(const std::string& file, LPCSTR name, LPCSTR type) {
  Key n;
  Key t;
  if (file.empty() || !name || !type || !KeyOf(name, &n) || !KeyOf(type, &t)) return nullptr;
  for (const Item& i : ItemsOfFile(file)) {
    if (i.type == t && i.name == n) return &i;
  }
  return nullptr;
}

// Found resources get small numbers of their own.
struct Found {
  const Item* item;
  HGLOBAL block = 0;
  int uses = 0;
};
std::vector<Found>& FoundList() {
  static std::vector<Found> f;
  return f;
}
Found* FoundOf(HRSRC h) {
  auto& f = FoundList();
  return h >= 1 && h <= f.size() ? &f[h - 1] : nullptr;
}

// Shared icons and cursors by file, type and name.
std::map<std::tuple<std::string, std::uint32_t, const Item*>, HICON>& Shared() {
  static std::map<std::tuple<std::string, std::uint32_t, const Item*>, HICON> s;
  return s;
}

HICON LoadShared(HINSTANCE inst, LPCSTR name, bool icon) {
  const std::string file = inst ? FileOf(inst) : PlatformFile();
  const Item* item = Find(file, name, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
  if (!item) return 0;
  auto key = std::make_tuple(file, std::uint32_t{icon}, item);
  auto& shared = Shared();
  if (auto it = shared.find(key); it != shared.end() && icon::Of(it->second)) return it->second;
  icon::Picture p;
  const int w = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
  const int h = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
  if (!icon::ReadFile(item->data, icon, w, h, &p)) return 0;
  p.shared = true;
  HICON handle = icon::Add(std::move(p));
  if (handle) shared[key] = handle;
  return handle;
}

bool ReadLinuxFile(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Accelerator tables.
struct AccelTable {
  std::vector<ACCEL> entries;
};

}  // namespace

HRSRC FindResource(HINSTANCE inst, LPCSTR name, LPCSTR type) {
  const Item* item = Find(FileOf(inst), name, type);
  if (!item) return 0;
  auto& f = FoundList();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i].item == item) return static_cast<HRSRC>(i + 1);
  }
  if (f.size() >= 0xFFFE) return 0;
  f.push_back({item});
  return static_cast<HRSRC>(f.size());
}

HGLOBAL LoadResource(HINSTANCE, HRSRC res) {
  Found* f = FoundOf(res);
  if (!f) return 0;
  if (f->uses > 0 && GlobalSize(f->block)) {
    ++f->uses;
    return f->block;
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::max<std::size_t>(f->item->data.size(), 1)));
  if (!h) return 0;
  if (void* p = GlobalLock(h)) {
    std::memcpy(p, f->item->data.data(), f->item->data.size());
    GlobalUnlock(h);
  }
  f->block = h;
  f->uses = 1;
  return h;
}

void* LockResource(HGLOBAL mem) { return mem ? GlobalLock(mem) : nullptr; }

BOOL FreeResource(HGLOBAL mem) {
  for (Found& f : FoundList()) {
    if (f.uses == 0 || f.block != mem) continue;
    if (--f.uses == 0) {
      GlobalFree(mem);
      f.block = 0;
    }
    return 0;
  }
  return 1;
}

DWORD SizeofResource(HINSTANCE, HRSRC res) {
  Found* f = FoundOf(res);
  return f ? static_cast<DWORD>(f->item->data.size()) : 0;
}

int LoadString(HINSTANCE inst, UINT id, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  const Item* item = Find(FileOf(inst), MAKEINTRESOURCE(static_cast<WORD>(id / 16 + 1)), RT_STRING);
  if (!item) return 0;
  const std::vector<std::uint8_t>& d = item->data;
  std::size_t at = 0;
  for (UINT i = 0; i < id % 16; ++i) {
    if (at >= d.size()) return 0;
    at += 1 + d[at];
  }
  if (at >= d.size() || at + 1 + d[at] > d.size()) return 0;
  const auto n = static_cast<std::size_t>(std::min<int>(d[at], size - 1));
  std::memcpy(out, &d[at + 1], n);
  out[n] = 0;
  return static_cast<int>(n);
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) { return LoadShared(inst, name, true); }
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) { return LoadShared(inst, name, false); }

HICON ExtractIcon(HINSTANCE, LPCSTR dosPath, int index) {
  std::string linux;
  std::vector<std::uint8_t> bytes;
  if (!dosPath || dos::LinuxPath(dosPath, &linux) != 0 || !ReadLinuxFile(linux, &bytes)) return 0;
  const int w = GetSystemMetrics(SM_CXICON);
  const int h = GetSystemMetrics(SM_CYICON);
  icon::Picture p;
  if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) {
    if (index == -1) return 1;
    if (index != 0 || !icon::ReadFile(bytes, true, w, h, &p)) return 0;
    return icon::Add(std::move(p));
  }
  auto section = resource::SectionOfFile(linux);
  if (!section) return 1;
  std::vector<const Item*> icons;
  for (const Item& i : ItemsOfFile(linux)) {
    if (i.type == Key{resource::RT_GROUP_ICON, {}}) icons.push_back(&i);
  }
  if (index == -1) return static_cast<HICON>(icons.size());
  if (index < 0 || static_cast<std::size_t>(index) >= icons.size()) return 0;
  if (!icon::ReadFile(icons[index]->data, true, w, h, &p)) return 0;
  return icon::Add(std::move(p));
}

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
  gfx::Surface s;
  if (!resource::LoadBitmapSurface(inst, name, &s)) return 0;
  const bool mono = s.bitsPixel == 1 && std::all_of(s.pixels.begin(), s.pixels.end(), [](std::uint32_t p) {
                      return p == 0 || p == 0xFFFFFF;
                    });
  const int depth = mono ? 1 : gfx::Screen().bitsPixel;
  HBITMAP h = CreateBitmap(s.width, s.height, 1, static_cast<UINT>(depth), nullptr);
  gdi::Bitmap* b = gdi::BitmapOf(h);
  if (!b) return 0;
  for (std::size_t i = 0; i < s.pixels.size(); ++i) b->surface.pixels[i] = gdi::NearestPixel(depth, s.pixels[i]);
  return h;
}

HCURSOR LoadCursorFromFile(LPCSTR dosPath) {
  std::string linux;
  std::vector<std::uint8_t> bytes;
  icon::Picture p;
  if (!dosPath || dos::LinuxPath(dosPath, &linux) != 0 || !ReadLinuxFile(linux, &bytes)) return 0;
  if (!icon::ReadFile(bytes, false, GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR), &p)) return 0;
  return icon::Add(std::move(p));
}

HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name) {
  const Item* item = Find(FileOf(inst), name, RT_ACCELERATOR);
  if (!item) return 0;
  std::vector<ACCEL> entries;
  const std::vector<std::uint8_t>& d = item->data;
  for (std::size_t at = 0;; at += 5) {
    if (at + 5 > d.size()) return 0;  // no last entry: damaged
    entries.push_back({static_cast<BYTE>(d[at] & 0x7F), static_cast<WORD>(d[at + 1] | (d[at + 2] << 8)),
                       static_cast<WORD>(d[at + 3] | (d[at + 4] << 8))});
    if (d[at] & 0x80) break;
  }
  return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return 0;
  auto t = std::make_unique<AccelTable>();
  t->entries.assign(entries, entries + count);
  HACCEL h = handles::Add(handles::Kind::accel, t.get());
  if (h) t.release();
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  auto* t = handles::As<AccelTable>(table, handles::Kind::accel);
  if (!t) return 0;
  handles::Remove(table);
  delete t;
  return 1;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count) {
  auto* t = handles::As<AccelTable>(table, handles::Kind::accel);
  if (!t) return 0;
  if (out) std::copy_n(t->entries.begin(), std::min<std::size_t>(t->entries.size(), std::max(count, 0)), out);
  return static_cast<int>(t->entries.size());
}

namespace resource {

bool Bytes(HINSTANCE inst, LPCSTR name, LPCSTR type, std::vector<std::uint8_t>* out) {
  const Item* item = Find(FileOf(inst), name, type);
  if (!item) return false;
  *out = item->data;
  return true;
}

bool ReadDib(std::span<const std::uint8_t> d, gfx::Surface* out) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  if (d.size() < 12) return false;
  const std::uint32_t headerSize = u32(0);
  std::int64_t w = 0;
  std::int64_t h = 0;
  std::uint32_t bits = 0;
  std::uint32_t used = 0;
  std::size_t quad = 4;
  if (headerSize == 12) {
    w = u16(4);
    h = static_cast<std::int16_t>(u16(6));
    if (u16(8) != 1) return false;
    bits = u16(10);
    quad = 3;
  } else if (headerSize >= 40 && headerSize <= d.size()) {
    w = static_cast<std::int32_t>(u32(4));
    h = static_cast<std::int32_t>(u32(8));
    if (u16(12) != 1 || u32(16) != 0) return false;  // planes, BI_RGB only
    bits = u16(14);
    used = u32(32);
  } else {
    return false;
  }
  const bool topDown = h < 0;
  h = topDown ? -h : h;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const std::size_t colours = bits <= 8 ? (used ? used : (std::size_t{1} << bits)) : 0;
  if (bits <= 8 && colours > (std::size_t{1} << bits)) return false;
  const std::size_t paletteAt = headerSize;
  const std::size_t bitsAt = paletteAt + colours * quad;
  const std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
  if (bitsAt > d.size() || stride * static_cast<std::size_t>(h) > d.size() - bitsAt) return false;
  gfx::Surface s = gfx::MakeSurface(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                                    static_cast<std::uint16_t>(bits <= 8 ? bits : 24), 0);
  for (std::int64_t y = 0; y < h; ++y) {
    const std::uint8_t* row = &d[bitsAt + stride * static_cast<std::size_t>(topDown ? y : h - 1 - y)];
    std::uint32_t* o = s.Row(static_cast<std::int32_t>(y));
    for (std::int64_t x = 0; x < w; ++x) {
      const std::uint8_t* q = nullptr;
      if (bits <= 8) {
        const std::size_t bitPos = static_cast<std::size_t>(x) * bits;
        const unsigned v = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        if (v >= colours) return false;
        q = &d[paletteAt + v * quad];
      } else {
        q = row + static_cast<std::size_t>(x) * (bits / 8);
      }
      o[x] = (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
    }
  }
  *out = std::move(s);
  return true;
}

bool LoadBitmapSurface(HINSTANCE inst, LPCSTR name, gfx::Surface* out) {
  const Item* item = Find(FileOf(inst), name, win::RT_BITMAP);
  return item && ReadDib(item->data, out);
}

}  // namespace resource
}  // namespace win
