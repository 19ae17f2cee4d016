// .NDX indexes. Layout: 512-byte blocks, little-endian.
// Block 0, the header:
//   0 u32 root block   4 u32 blocks in the file   8 u32 reserved
//   12 u16 key length  14 u16 most keys in a block
//   16 u16 key type (0 text, 1 numeric: a number or a date's day number, as
//      an 8-byte double)   18 u16 entry size (key length rounded up to 4, + 8)
//   23 u8 unique flag   24 the key expression, zero-ended
//   508 u32 a change counter of this driver's (zero from other writers)
// Other blocks: u32 entry count, then the entries: u32 child block, u32
// record number, the key. A leaf's entries (child 0) hold every key with its
// record; an interior block of n keys has n + 1 children, each of its keys
// being the greatest key under that child, the last child's entry without key.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kv/kvdb.h"
#include "xbase/index.h"

namespace kv::xb {
namespace {

constexpr std::uint32_t kBlock = 512;
constexpr int kMaxDepth = 24;


std::uint16_t EntrySize(std::uint16_t keyLen) { return static_cast<std::uint16_t>((keyLen + 3) / 4 * 4 + 8); }

// A leaf block (zeroed) of the entries [first, first + count).
void PutLeaf(std::uint8_t* page, const Index& x, std::size_t first, std::size_t count) {
  const std::uint16_t entry = EntrySize(x.keyLen);
  Put32(page, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const IndexEntry& e = x.entries[first + i];
    Put32(page + 4 + i * entry + 4, static_cast<std::uint32_t>(e.rec));
    std::memcpy(page + 4 + i * entry + 8, e.key.data(), x.keyLen);
  }
}

struct Walker {
  Index& x;
  std::uint32_t blocks;
  std::uint16_t entry, most;
  std::set<std::uint32_t> seen;

  std::int16_t Walk(std::uint32_t block, int depth, std::int32_t parent, std::uint16_t slot) {
    if (block == 0 || block >= blocks || depth > kMaxDepth || !seen.insert(block).second) return KVDB_ERR_DAMAGED;
    std::uint8_t page[kBlock];
    if (ReadAt(x.h, block * kBlock, page, kBlock)) return KVDB_ERR_DAMAGED;
    std::uint32_t n = U32(page);
    if (n > most) return KVDB_ERR_DAMAGED;
    bool leaf = U32(page + 4) == 0;
    auto index = static_cast<std::int32_t>(x.pages.size());
    x.pages.push_back(IndexPage{block * kBlock, static_cast<std::uint16_t>(n), leaf, parent, slot});
    for (std::uint32_t i = 0; i <= n; ++i) {
      const std::uint8_t* e = page + 4 + i * entry;
      if (leaf) {
        if (i == n) break;
        if (U32(e) != 0 || U32(e + 4) == 0 || U32(e + 4) > 0x7FFFFFFF) return KVDB_ERR_DAMAGED;
        x.entries.push_back(IndexEntry{std::string(reinterpret_cast<const char*>(e + 8), x.keyLen),
                                       static_cast<std::int32_t>(U32(e + 4))});
        x.pageOf.push_back(index);
      } else if (std::int16_t r = Walk(U32(e), depth + 1, index, static_cast<std::uint16_t>(i))) {
        return r;
      }
    }
    return KVDB_OK;
  }
};

}  // namespace

std::int16_t NdxLoad(Index& x) {
  std::uint32_t size = 0;
  std::uint8_t head[kBlock];
  if (SizeOf(x.h, &size) || size < 2 * kBlock || ReadAt(x.h, 0, head, kBlock)) return KVDB_ERR_DAMAGED;
  std::uint32_t root = U32(head), blocks = U32(head + 4);
  std::uint16_t keyLen = U16(head + 12), most = U16(head + 14), type = U16(head + 16), entry = U16(head + 18);
  if (keyLen < 1 || keyLen > KVDB_KEYMAX || entry != EntrySize(keyLen) || most < 1 ||
      4u + std::uint32_t{most} * entry + 4 > kBlock || type > 1 || (type == 1 && keyLen != 8))
    return KVDB_ERR_DAMAGED;
  blocks = std::min(std::max(blocks, 2u), size / kBlock);
  x.keyLen = keyLen;
  x.numericHeader = type == 1;
  if (!x.bound) x.type = type == 1 ? 'N' : 'C';
  x.unique = head[23] != 0;
  x.version = U32(head + 508);
  x.expr = ExprAt(head + 24, 508 - 24);
  x.most = most;
  Walker w{x, blocks, entry, most, {}};
  return ReadTree(x, [&] { return w.Walk(root, 0, -1, 0); });
}

std::int16_t NdxWriteLeaf(Index& x, std::size_t first, std::size_t count, std::uint32_t at) {
  std::uint8_t page[kBlock] = {};
  PutLeaf(page, x, first, count);
  return WriteAt(x.h, at, page, kBlock);
}

std::int16_t NdxSave(Index& x) {
  const std::uint16_t entry = EntrySize(x.keyLen);
  const std::uint32_t most = (kBlock - 8) / entry;
  // Leaves are written three-quarters full, so that most additions rewrite
  // one block.
  const std::uint32_t fill = std::max(1u, most * 3 / 4);
  std::vector<std::uint8_t> image(kBlock, 0);
  auto newBlock = [&image]() {
    image.resize(image.size() + kBlock, 0);
    return static_cast<std::uint32_t>(image.size() / kBlock - 1);
  };
  // A level of the tree: each block with the greatest key under it.
  struct Node {
    std::uint32_t block;
    const std::string* last;
  };
  std::vector<Node> level;
  const std::size_t n = x.entries.size();
  for (std::size_t at = 0; at < n || level.empty(); at += fill) {
    std::uint32_t b = newBlock();
    std::size_t k = std::min<std::size_t>(fill, n - at);
    PutLeaf(&image[b * kBlock], x, at, k);
    level.push_back(Node{b, k ? &x.entries[at + k - 1].key : nullptr});
    if (n == 0) break;
  }
  while (level.size() > 1) {
    std::vector<Node> up;
    for (std::size_t at = 0; at < level.size();) {
      std::size_t k = std::min<std::size_t>(most + 1, level.size() - at);
      // Never leave one child alone in the last block.
      if (level.size() - at - k == 1) --k;
      std::uint32_t b = newBlock();
      std::uint8_t* p = &image[b * kBlock];
      Put32(p, static_cast<std::uint32_t>(k - 1));
      for (std::size_t i = 0; i < k; ++i) {
        Put32(p + 4 + i * entry, level[at + i].block);
        if (i + 1 < k) std::memcpy(p + 4 + i * entry + 8, level[at + i].last->data(), x.keyLen);
      }
      up.push_back(Node{b, level[at + k - 1].last});
      at += k;
    }
    level = std::move(up);
  }
  std::uint8_t* h = image.data();
  Put32(h, level[0].block);
  Put32(h + 4, static_cast<std::uint32_t>(image.size() / kBlock));
  Put16(h + 12, x.keyLen);
  Put16(h + 14, static_cast<std::uint16_t>(most));
  Put16(h + 16, x.numericHeader ? 1 : 0);
  Put16(h + 18, entry);
  h[23] = x.unique ? 1 : 0;
  std::memcpy(h + 24, x.expr.data(), std::min<std::size_t>(x.expr.size(), 508 - 25));
  Put32(h + 508, ++x.version);
  return Rewrite(x.h, image.data(), static_cast<std::uint32_t>(image.size()));
}

}  // namespace kv::xb

namespace kv::xb {

// A last entry whose leaf is full: a new leaf after it, hooked under the
// last inner block when that block has room. The new entry is
// x.entries.back(), not yet in x.pageOf.
bool NdxAppend(Index& x, std::int16_t* r) {
  const std::uint16_t entry = EntrySize(x.keyLen);
  std::uint8_t head[kBlock], page[kBlock], parent[kBlock];
  std::uint32_t size = 0;
  if (SizeOf(x.h, &size) || ReadAt(x.h, 0, head, kBlock)) return false;
  std::uint32_t block = U32(head), parentBlock = 0;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth || block == 0 || block >= size / kBlock || ReadAt(x.h, block * kBlock, page, kBlock))
      return false;
    if (U32(page + 4) == 0) break;  // a leaf
    std::uint32_t n = U32(page);
    if (n > x.most) return false;
    parentBlock = block;
    std::memcpy(parent, page, kBlock);
    block = U32(page + 4 + n * entry);
  }
  std::size_t last = x.entries.size() - 2;
  std::int32_t leaf = x.pageOf[last];
  if (!parentBlock || x.pages[static_cast<std::size_t>(leaf)].at != block * kBlock || U32(parent) >= x.most)
    return false;
  std::uint32_t fresh = std::max(U32(head + 4), size / kBlock);
  std::uint32_t n = U32(parent);
  // The old last child gets its greatest key; the new leaf becomes the last child.
  std::memcpy(parent + 4 + n * entry + 8, x.entries[last].key.data(), x.keyLen);
  // The last child is a pointer alone: in a full block its record word
  // would lie past the block's end.
  Put32(parent + 4 + (n + 1) * entry, fresh);
  if (4 + (n + 1) * entry + 8 <= kBlock) Put32(parent + 4 + (n + 1) * entry + 4, 0);
  Put32(parent, n + 1);
  std::int32_t above = -1;
  for (std::size_t i = 0; i < x.pages.size(); ++i)
    if (x.pages[i].at == parentBlock * kBlock) above = static_cast<std::int32_t>(i);
  x.pageOf.push_back(static_cast<std::int32_t>(x.pages.size()));
  x.pages.push_back(IndexPage{fresh * kBlock, 1, true, above, static_cast<std::uint16_t>(n + 1)});
  if ((*r = NdxWriteLeaf(x, x.entries.size() - 1, 1, fresh * kBlock)) ||
      (*r = WriteAt(x.h, parentBlock * kBlock, parent, kBlock)))
    return true;
  Put32(head + 4, fresh + 1);
  if ((*r = WriteAt(x.h, 4, head + 4, 4))) return true;
  *r = WriteVersion(x);
  return true;
}

}  // namespace kv::xb

namespace kv::xb {

std::int16_t NdxSetSeparator(Index& x, std::int32_t page, const std::string& key) {
  const std::uint16_t entry = EntrySize(x.keyLen);
  // The last child of an inner block has no key: the key to change is in
  // the first block above where the subtree is not the last child.
  for (std::int32_t node = page; x.pages[static_cast<std::size_t>(node)].parent >= 0;) {
    const IndexPage& child = x.pages[static_cast<std::size_t>(node)];
    const IndexPage& above = x.pages[static_cast<std::size_t>(child.parent)];
    std::uint8_t p[kBlock];
    if (std::int16_t r = ReadAt(x.h, above.at, p, kBlock)) return r;
    if (child.slot < U32(p)) {
      std::memcpy(p + 4 + child.slot * entry + 8, key.data(), x.keyLen);
      return WriteAt(x.h, above.at, p, kBlock);
    }
    node = child.parent;
  }
  return KVDB_OK;
}

}  // namespace kv::xb
