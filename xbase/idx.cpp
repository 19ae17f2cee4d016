// .IDX indexes (the single-key FoxBase form). Layout: 512-byte pages.
// Page 0, the header (little-endian):
//   0 u32 root page offset   4 u32 free list offset (0xFFFFFFFF none)
//   8 u32 end of the file   12 u16 key length   14 u8 options (1 unique)
//   15 u8 signature   16 the key expression (220 bytes)   236 the FOR
//   expression (220 bytes)   508 u32 a change counter of this driver's
// Other pages: u16 attributes (1 root, 2 leaf), u16 key count, u32 left and
// u32 right sibling page offsets (0xFFFFFFFF none), then the entries: the
// key and a big-endian u32, the record number in a leaf and the child page
// offset in an inner page, whose key is the greatest key under that child.
// Numbers and dates (day numbers) are big-endian doubles, the sign bit set
// for a positive value and every bit turned over for a negative one, so
// that keys compare as bytes.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kv/kvdb.h"
#include "xbase/index.h"

namespace kv::xb {
namespace {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr int kMaxDepth = 24;

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
void PutBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t Most(std::uint16_t keyLen) { return (kPage - 12) / (keyLen + 4u); }

struct Walker {
  Index& x;
  std::uint32_t size;
  std::uint32_t most;
  std::set<std::uint32_t> seen;

  std::int16_t Walk(std::uint32_t off, int depth, std::int32_t parent, std::uint16_t slot) {
    if (off == 0 || off % kPage || off + kPage > size || depth > kMaxDepth || !seen.insert(off).second)
      return KVDB_ERR_DAMAGED;
    std::uint8_t page[kPage];
    if (ReadAt(x.h, off, page, kPage)) return KVDB_ERR_DAMAGED;
    std::uint16_t attr = U16(page);
    std::uint16_t n = U16(page + 2);
    if (n > most || attr > 3) return KVDB_ERR_DAMAGED;
    bool leaf = (attr & 2) != 0;
    auto index = static_cast<std::int32_t>(x.pages.size());
    x.pages.push_back(IndexPage{off, n, leaf, parent, slot});
    for (std::uint16_t i = 0; i < n; ++i) {
      const std::uint8_t* e = page + 12 + i * (x.keyLen + 4u);
      std::uint32_t v = Big32(e + x.keyLen);
      if (!leaf) {
        if (std::int16_t r = Walk(v, depth + 1, index, i)) return r;
        continue;
      }
      if (v == 0 || v > 0x7FFFFFFF) return KVDB_ERR_DAMAGED;
      x.entries.push_back(IndexEntry{std::string(reinterpret_cast<const char*>(e), x.keyLen),
                                     static_cast<std::int32_t>(v)});
      x.pageOf.push_back(index);
    }
    return KVDB_OK;
  }
};

}  // namespace

void IdxNumberKey(double v, char* key) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  bits = (bits >> 63) ? ~bits : bits | (1ull << 63);
  for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(bits >> (56 - 8 * i));
}

std::int16_t IdxLoad(Index& x) {
  std::uint32_t size = 0;
  std::uint8_t head[kPage];
  if (SizeOf(x.h, &size) || size < 2 * kPage || ReadAt(x.h, 0, head, kPage)) return KVDB_ERR_DAMAGED;
  std::uint16_t keyLen = U16(head + 12);
  if (head[14] & 0x60) return KVDB_ERR_UNSUPPORTED;  // the compact and compound forms
  if (keyLen < 1 || keyLen > KVDB_KEYMAX) return KVDB_ERR_DAMAGED;
  x.keyLen = keyLen;
  x.most = static_cast<std::uint16_t>(Most(keyLen));
  x.unique = (head[14] & 1) != 0;
  x.version = U32(head + 508);
  x.expr = Upper(ExprAt(head + 16, 220));
  Walker w{x, size, x.most, {}};
  return ReadTree(x, [&] { return w.Walk(U32(head), 0, -1, 0); });
}

std::int16_t IdxWriteLeaf(Index& x, std::size_t first, std::size_t count, std::uint32_t at, std::uint16_t attr,
                          std::uint32_t left, std::uint32_t right) {
  std::uint8_t page[kPage] = {};
  Put16(page, attr);
  Put16(page + 2, static_cast<std::uint16_t>(count));
  Put32(page + 4, left);
  Put32(page + 8, right);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* e = page + 12 + i * (x.keyLen + 4u);
    std::memcpy(e, x.entries[first + i].key.data(), x.keyLen);
    PutBig32(e + x.keyLen, static_cast<std::uint32_t>(x.entries[first + i].rec));
  }
  return WriteAt(x.h, at, page, kPage);
}

// Rewrites a leaf in place, keeping its attributes and siblings.
std::int16_t IdxRewriteLeaf(Index& x, std::size_t first, std::size_t count, std::uint32_t at) {
  std::uint8_t head[12];
  if (std::int16_t r = ReadAt(x.h, at, head, sizeof head)) return r;
  return IdxWriteLeaf(x, first, count, at, U16(head), U32(head + 4), U32(head + 8));
}

std::int16_t IdxSave(Index& x) {
  const std::uint32_t most = Most(x.keyLen);
  // Leaves are written three-quarters full, so that most additions rewrite
  // one page.
  const std::uint32_t fill = std::max(1u, most * 3 / 4);
  std::vector<std::uint8_t> image(kPage, 0);
  struct Node {
    std::uint32_t at;
    const std::string* last;
  };
  auto newPage = [&image]() {
    image.resize(image.size() + kPage, 0);
    return static_cast<std::uint32_t>(image.size() - kPage);
  };
  // One level: pages of entries (key, big-endian value), linked as siblings.
  auto level = [&](std::size_t count, std::uint32_t per, bool leaf, auto key, auto value) {
    std::vector<Node> out;
    std::size_t pages = std::max<std::size_t>(1, (count + per - 1) / per);
    for (std::size_t p = 0; p < pages; ++p) {
      std::uint32_t at = newPage();
      std::size_t from = p * per, k = std::min<std::size_t>(per, count - std::min(count, from));
      std::uint8_t* page = &image[at];
      Put16(page, static_cast<std::uint16_t>((leaf ? 2 : 0) | (pages == 1 ? 1 : 0)));
      Put16(page + 2, static_cast<std::uint16_t>(k));
      Put32(page + 4, p ? at - kPage : kNone);
      Put32(page + 8, p + 1 < pages ? at + kPage : kNone);
      for (std::size_t i = 0; i < k; ++i) {
        std::uint8_t* e = page + 12 + i * (x.keyLen + 4u);
        std::memcpy(e, key(from + i)->data(), x.keyLen);
        PutBig32(e + x.keyLen, value(from + i));
      }
      out.push_back(Node{at, k ? key(from + k - 1) : nullptr});
    }
    return out;
  };
  std::vector<Node> nodes = level(
      x.entries.size(), fill, true, [&x](std::size_t i) { return &x.entries[i].key; },
      [&x](std::size_t i) { return static_cast<std::uint32_t>(x.entries[i].rec); });
  while (nodes.size() > 1) {
    const std::vector<Node> below = nodes;
    nodes = level(
        below.size(), most, false, [&below](std::size_t i) { return below[i].last; },
        [&below](std::size_t i) { return below[i].at; });
  }
  std::uint8_t* h = image.data();
  Put32(h, nodes[0].at);
  Put32(h + 4, kNone);
  Put32(h + 8, static_cast<std::uint32_t>(image.size()));
  Put16(h + 12, x.keyLen);
  h[14] = x.unique ? 1 : 0;
  std::memcpy(h + 16, x.expr.data(), std::min<std::size_t>(x.expr.size(), 219));
  Put32(h + 508, ++x.version);
  return Rewrite(x.h, image.data(), static_cast<std::uint32_t>(image.size()));
}

}  // namespace kv::xb

namespace kv::xb {

// A last entry: into the last leaf when it has room, else into a new leaf
// after it, hooked under the last inner page when that page has room; the
// inner pages above get its key as their last one. The new entry is
// x.entries.back(), not yet in x.pageOf.
bool IdxAppend(Index& x, std::int16_t* r) {
  const std::uint32_t item = x.keyLen + 4u;
  std::uint8_t head[kPage];
  std::uint32_t size = 0;
  if (SizeOf(x.h, &size) || ReadAt(x.h, 0, head, kPage)) return false;
  std::vector<std::uint32_t> path;  // the inner pages from the root down
  std::vector<std::vector<std::uint8_t>> inner;
  std::uint32_t at = U32(head);
  std::vector<std::uint8_t> page(kPage);
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth || at == 0 || at % kPage || at + kPage > size || ReadAt(x.h, at, page.data(), kPage))
      return false;
    std::uint16_t n = U16(&page[2]);
    if (n == 0 || n > x.most) return false;
    if (page[0] & 2) break;
    path.push_back(at);
    inner.push_back(page);
    at = Big32(&page[12 + (n - 1) * item + x.keyLen]);
  }
  const std::size_t last = x.entries.size() - 2, added = last + 1;
  const std::int32_t leaf = x.pageOf[last];
  IndexPage& lp = x.pages[static_cast<std::size_t>(leaf)];
  if (lp.at != at) return false;
  const std::string& key = x.entries[added].key;
  std::uint32_t fresh = 0;
  if (lp.count < x.most) {
    x.pageOf.push_back(leaf);
    ++lp.count;
    if ((*r = IdxRewriteLeaf(x, added + 1 - lp.count, lp.count, lp.at))) return true;
  } else {
    if (path.empty()) return false;
    std::vector<std::uint8_t>& parent = inner.back();
    std::uint16_t n = U16(&parent[2]);
    if (n >= x.most) return false;
    fresh = std::max(U32(head + 8), (size + kPage - 1) / kPage * kPage);
    std::uint32_t oldLeaf = lp.at;
    std::int32_t above = -1;
    for (std::size_t i = 0; i < x.pages.size(); ++i)
      if (x.pages[i].at == path.back()) above = static_cast<std::int32_t>(i);
    x.pageOf.push_back(static_cast<std::int32_t>(x.pages.size()));
    x.pages.push_back(IndexPage{fresh, 1, true, above, n});
    if ((*r = IdxWriteLeaf(x, added, 1, fresh, 2, oldLeaf, kNone))) return true;
    std::uint8_t right[4];
    Put32(right, fresh);
    if ((*r = WriteAt(x.h, oldLeaf + 8, right, 4))) return true;
    std::uint8_t* e = &parent[12 + n * item];
    std::memcpy(e, key.data(), x.keyLen);
    PutBig32(e + x.keyLen, fresh);
    Put16(&parent[2], static_cast<std::uint16_t>(n + 1));
    Put32(head + 8, fresh + kPage);
    if ((*r = WriteAt(x.h, 8, head + 8, 4))) return true;
  }
  // Every inner page on the way down ends with the new greatest key.
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::vector<std::uint8_t>& p = inner[i];
    std::uint16_t n = U16(&p[2]);
    std::memcpy(&p[12 + (n - 1) * item], key.data(), x.keyLen);
    if ((*r = WriteAt(x.h, path[i], p.data(), kPage))) return true;
  }
  *r = WriteVersion(x);
  return true;
}

}  // namespace kv::xb

namespace kv::xb {

std::int16_t IdxSetSeparator(Index& x, std::int32_t page, const std::string& key) {
  // Every child has its key above it; a last child's key is its parent's
  // greatest too, so the change goes on up.
  for (std::int32_t node = page; x.pages[static_cast<std::size_t>(node)].parent >= 0;) {
    const IndexPage& child = x.pages[static_cast<std::size_t>(node)];
    const IndexPage& above = x.pages[static_cast<std::size_t>(child.parent)];
    std::uint8_t p[kPage];
    if (std::int16_t r = ReadAt(x.h, above.at, p, kPage)) return r;
    std::uint16_t n = U16(p + 2);
    if (child.slot >= n) return KVDB_ERR_DAMAGED;
    std::memcpy(p + 12 + child.slot * (x.keyLen + 4u), key.data(), x.keyLen);
    if (std::int16_t r = WriteAt(x.h, above.at, p, kPage)) return r;
    if (child.slot + 1 < n) return KVDB_OK;
    node = child.parent;
  }
  return KVDB_OK;
}

}  // namespace kv::xb
