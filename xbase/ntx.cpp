// .NTX indexes. Layout: 1024-byte pages, little-endian.
// Page 0, the header:
//   0 u16 signature 6   2 u16 version (raised by each change)
//   4 u32 root page offset   8 u32 first free page offset (0 none)
//   12 u16 item size (key length + 8)   14 u16 key length   16 u16 decimals
//   18 u16 most items in a page   20 u16 half of it
//   22 the key expression (256 bytes, zero-ended)   278 u8 unique flag
// Other pages: u16 item count, then (most + 1) u16 offsets of the item slots
// within the page, then the items: u32 child page offset (0 in a leaf),
// u32 record number, the key (text; a number as zero-padded STR() text).
// A B-tree: a page of n items has n + 1 children, the item at slot n
// holding only the last child; every key lies in exactly one item.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kv/kvdb.h"
#include "xbase/index.h"

namespace kv::xb {
namespace {

constexpr std::uint32_t kPage = 1024;
constexpr int kMaxDepth = 24;


struct Walker {
  Index& x;
  std::uint32_t size;
  std::uint16_t item, most;
  std::set<std::uint32_t> seen;

  std::int16_t Walk(std::uint32_t off, int depth) {
    if (off == 0 || off % kPage || off + kPage > size || depth > kMaxDepth || !seen.insert(off).second)
      return KVDB_ERR_DAMAGED;
    std::uint8_t page[kPage];
    if (ReadAt(x.h, off, page, kPage)) return KVDB_ERR_DAMAGED;
    std::uint16_t n = U16(page);
    if (n > most) return KVDB_ERR_DAMAGED;
    auto index = static_cast<std::int32_t>(x.pages.size());
    x.pages.push_back(IndexPage{off, n, true});
    for (std::uint16_t i = 0; i <= n; ++i) {
      std::uint16_t at = U16(page + 2 + 2 * i);
      if (at < 2 || at + item > kPage) return KVDB_ERR_DAMAGED;
      const std::uint8_t* e = page + at;
      if (U32(e) != 0) {
        x.pages[static_cast<std::size_t>(index)].leaf = false;
        if (std::int16_t r = Walk(U32(e), depth + 1)) return r;
      }
      if (i == n) break;
      if (U32(e + 4) == 0 || U32(e + 4) > 0x7FFFFFFF) return KVDB_ERR_DAMAGED;
      x.entries.push_back(IndexEntry{std::string(reinterpret_cast<const char*>(e + 8), x.keyLen),
                                     static_cast<std::int32_t>(U32(e + 4))});
      x.pageOf.push_back(index);
    }
    return KVDB_OK;
  }
};

// Leaves are written three-quarters full, so that most additions rewrite
// one page.
std::uint32_t LeafFill(std::uint32_t most) { return std::max(1u, most * 3 / 4); }

// Entries a tree of that height holds.
std::uint64_t Capacity(std::uint32_t most, int height) {
  std::uint64_t c = LeafFill(most);
  for (int i = 1; i < height && c < (1ull << 40); ++i) c = (most + 1) * c + most;
  return c;
}

// Writes a balanced B-tree of the entries [lo, lo + n) with every leaf at
// the given height; each interior page gets at least two children, the
// entries spread evenly between them (the page size keeps most at 8 or more,
// where every child gets an entry).
struct Builder {
  const Index& x;
  std::uint16_t item, most;
  std::vector<std::uint8_t>& image;

  std::uint32_t NewPage() {
    image.resize(image.size() + kPage, 0);
    std::uint32_t off = static_cast<std::uint32_t>(image.size() - kPage);
    std::uint8_t* p = &image[off];
    std::uint32_t first = 2 + 2 * (most + 1u);
    for (std::uint32_t i = 0; i <= most; ++i) Put16(p + 2 + 2 * i, static_cast<std::uint16_t>(first + i * item));
    return off;
  }
  void Item(std::uint32_t page, std::uint32_t slot, std::uint32_t child, const IndexEntry* e) {
    std::uint8_t* p = &image[page + U16(&image[page + 2 + 2 * slot])];
    Put32(p, child);
    if (e) {
      Put32(p + 4, static_cast<std::uint32_t>(e->rec));
      std::memcpy(p + 8, e->key.data(), x.keyLen);
    }
  }
  std::uint32_t Build(std::size_t lo, std::size_t n, int height) {
    if (height == 1) {
      std::uint32_t page = NewPage();
      Put16(&image[page], static_cast<std::uint16_t>(n));
      for (std::size_t i = 0; i < n; ++i) Item(page, static_cast<std::uint32_t>(i), 0, &x.entries[lo + i]);
      return page;
    }
    std::uint64_t below = Capacity(most, height - 1);
    std::size_t c = 2;
    while (c * below + (c - 1) < n) ++c;
    std::size_t spread = n - (c - 1), share = spread / c, extra = spread % c;
    std::vector<std::uint32_t> children;
    std::vector<std::size_t> separators;
    std::size_t at = lo;
    for (std::size_t i = 0; i < c; ++i) {
      std::size_t k = share + (i < extra ? 1 : 0);
      children.push_back(Build(at, k, height - 1));
      at += k;
      if (i + 1 < c) separators.push_back(at++);
    }
    std::uint32_t page = NewPage();
    Put16(&image[page], static_cast<std::uint16_t>(c - 1));
    for (std::size_t i = 0; i < c; ++i)
      Item(page, static_cast<std::uint32_t>(i), children[i], i + 1 < c ? &x.entries[separators[i]] : nullptr);
    return page;
  }
};

}  // namespace

std::int16_t NtxLoad(Index& x) {
  std::uint32_t size = 0;
  std::uint8_t head[kPage];
  if (SizeOf(x.h, &size) || size < 2 * kPage || ReadAt(x.h, 0, head, kPage)) return KVDB_ERR_DAMAGED;
  std::uint16_t sig = U16(head), item = U16(head + 12), keyLen = U16(head + 14), most = U16(head + 18);
  if ((sig & 0xFF) != 6 && (sig & 0xFF) != 3) return KVDB_ERR_DAMAGED;
  if (keyLen > KVDB_KEYMAX && item == keyLen + 8) return KVDB_ERR_UNSUPPORTED;
  if (keyLen < 1 || keyLen > KVDB_KEYMAX || item != keyLen + 8 || most < 2 ||
      2u + 2u * (most + 1u) + (most + 1u) * item > kPage)
    return KVDB_ERR_DAMAGED;
  x.version = U16(head + 2);
  x.keyLen = keyLen;
  x.decimals = U16(head + 16);
  x.unique = head[278] != 0;
  x.expr = Upper(ExprAt(head + 22, 256));
  x.most = most;
  Walker w{x, size, item, most, {}};
  return ReadTree(x, [&] { return w.Walk(U32(head + 4), 0); });
}

std::int16_t NtxWriteLeaf(Index& x, std::size_t first, std::size_t count, std::uint32_t at) {
  std::vector<std::uint8_t> page;
  Builder{x, static_cast<std::uint16_t>(x.keyLen + 8), x.most, page}.Build(first, count, 1);
  return WriteAt(x.h, at, page.data(), kPage);
}

std::int16_t NtxSave(Index& x) {
  const std::uint16_t item = static_cast<std::uint16_t>(x.keyLen + 8);
  std::uint16_t most = static_cast<std::uint16_t>((kPage - 2) / (item + 2) - 1);
  most = static_cast<std::uint16_t>(most & ~1u);  // even, so that half is exact
  std::vector<std::uint8_t> image(kPage, 0);
  Builder b{x, item, most, image};
  int height = 1;
  while (Capacity(most, height) < x.entries.size()) ++height;
  std::uint32_t root = b.Build(0, x.entries.size(), height);
  x.version = (x.version + 1) & 0xFFFF;
  std::uint8_t* h = image.data();
  Put16(h, 6);
  Put16(h + 2, static_cast<std::uint16_t>(x.version));
  Put32(h + 4, root);
  Put16(h + 12, item);
  Put16(h + 14, x.keyLen);
  Put16(h + 16, x.decimals);
  Put16(h + 18, most);
  Put16(h + 20, static_cast<std::uint16_t>(most / 2));
  std::memcpy(h + 22, x.expr.data(), std::min<std::size_t>(x.expr.size(), 255));
  h[278] = x.unique ? 1 : 0;
  return Rewrite(x.h, image.data(), static_cast<std::uint32_t>(image.size()));
}

}  // namespace kv::xb

namespace kv::xb {

// A last entry whose leaf is full: the leaf's own last entry moves up as
// the separator before a new last leaf holding the new entry, when the last
// inner page has room. The new entry is x.entries.back(), not yet in
// x.pageOf.
bool NtxAppend(Index& x, std::int16_t* r) {
  const std::uint32_t item = x.keyLen + 8u;
  std::uint8_t head[kPage], page[kPage], parent[kPage];
  std::uint32_t size = 0;
  if (SizeOf(x.h, &size) || ReadAt(x.h, 0, head, kPage)) return false;
  std::uint32_t at = U32(head + 4), parentAt = 0;
  auto slot = [&item](const std::uint8_t* p, std::uint32_t i) -> std::uint32_t {
    std::uint16_t off = U16(p + 2 + 2 * i);
    return off >= 2 && off + item <= kPage ? off : 0;
  };
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth || at == 0 || at % kPage || at + kPage > size || ReadAt(x.h, at, page, kPage))
      return false;
    std::uint16_t n = U16(page);
    std::uint32_t s = n <= x.most ? slot(page, n) : 0;
    if (!s) return false;
    if (U32(page + s) == 0) break;  // a leaf
    parentAt = at;
    std::memcpy(parent, page, kPage);
    at = U32(page + s);
  }
  const std::size_t last = x.entries.size() - 2, added = last + 1;
  const std::int32_t leaf = x.pageOf[last];
  if (!parentAt || leaf < 0 || !x.pages[static_cast<std::size_t>(leaf)].leaf) return false;
  IndexPage& lp = x.pages[static_cast<std::size_t>(leaf)];
  std::uint16_t pn = U16(parent);
  if (lp.at != at || lp.count < 2 || pn >= x.most) return false;
  std::uint32_t s0 = slot(parent, pn), s1 = slot(parent, pn + 1u);
  if (!s0 || !s1) return false;
  std::uint32_t fresh = (size + kPage - 1) / kPage * kPage;
  // The leaf's last entry becomes the separator in the parent.
  const IndexEntry& sep = x.entries[last];
  Put32(parent + s0 + 4, static_cast<std::uint32_t>(sep.rec));
  std::memcpy(parent + s0 + 8, sep.key.data(), x.keyLen);
  Put32(parent + s1, fresh);
  Put32(parent + s1 + 4, 0);
  std::memset(parent + s1 + 8, 0, x.keyLen);
  Put16(parent, static_cast<std::uint16_t>(pn + 1));
  for (std::size_t i = 0; i < x.pages.size(); ++i)
    if (x.pages[i].at == parentAt) x.pageOf[last] = static_cast<std::int32_t>(i);
  --lp.count;
  x.pageOf.push_back(static_cast<std::int32_t>(x.pages.size()));
  x.pages.push_back(IndexPage{fresh, 1, true});
  const IndexPage& kept = x.pages[static_cast<std::size_t>(leaf)];
  if ((*r = NtxWriteLeaf(x, last - kept.count, kept.count, kept.at)) || (*r = NtxWriteLeaf(x, added, 1, fresh)) ||
      (*r = WriteAt(x.h, parentAt, parent, kPage)))
    return true;
  *r = WriteVersion(x);
  return true;
}

}  // namespace kv::xb

namespace kv::xb {

std::int16_t NtxSetItem(Index& x, std::uint32_t pageAt, std::size_t slot, const IndexEntry& e) {
  std::uint8_t page[kPage];
  if (std::int16_t r = ReadAt(x.h, pageAt, page, kPage)) return r;
  std::uint16_t off = U16(page + 2 + 2 * slot);
  if (off < 2 || off + x.keyLen + 8u > kPage) return KVDB_ERR_DAMAGED;
  Put32(page + off + 4, static_cast<std::uint32_t>(e.rec));
  std::memcpy(page + off + 8, e.key.data(), x.keyLen);
  return WriteAt(x.h, pageAt, page, kPage);
}

}  // namespace kv::xb
