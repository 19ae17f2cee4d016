// An open index, .NDX, .NTX or .IDX: the entries in key order, as read from the
// file's B-tree, and a position among them. A change rewrites the file's
// tree whole (ndx.cpp, ntx.cpp), under the index file's lock; an index that
// another program changed is read again before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"
#include "xbase/keyexpr.h"
#include "xbase/xb_io.h"

namespace kv::xb {

struct Dbf;

enum class IndexKind : std::uint8_t { Ndx, Ntx, Idx };

struct IndexEntry {
  std::string key;  // keyLen bytes
  std::int32_t rec;
};

// A page of the file's tree as read: where it lies and how many entries it
// holds.
struct IndexPage {
  std::uint32_t at;
  std::uint16_t count;
  bool leaf;
  std::int32_t parent = -1;  // .NDX, .IDX: the inner page above, and this page's place in it
  std::uint16_t slot = 0;
};

struct Index {
  IndexKind kind = IndexKind::Ndx;
  win::HFILE h = -1;
  bool readOnly = false;
  bool seul = false;  // opened exclusive: no other program changes the file
  char type = 'C';  // 'C', 'N' or 'D'
  bool numericHeader = false;  // .NDX: the header says numeric; .IDX: numeric keys (bound)
  std::uint16_t keyLen = 0, decimals = 0;
  bool unique = false;
  std::string expr;
  std::uint32_t version = 0;  // the file's change counter (.NTX at 2, .NDX at 508)
  const std::uint8_t* tete = nullptr;  // the file's first page, mapped shared (null: read it)
  std::uint16_t most = 0;  // entries a page holds, from the header
  std::vector<IndexEntry> entries;
  // The tree as read: its pages, and per entry its page (an .NTX entry may
  // be in an inner page). A change that fits in one leaf rewrites that page
  // alone; any other rewrites the tree.
  std::vector<IndexPage> pages;
  std::vector<std::int32_t> pageOf;
  std::int64_t pos = -1;  // -1 before the first entry, entries.size() after the last
  Stamp stamp;
  KeyNode node;  // the expression, once bound to a data file
  bool bound = false;
  const Dbf* boundTo = nullptr;
};

// The kind of an index file by its extension; false for another.
bool IndexKindOf(const std::string& name, IndexKind* kind);

std::int16_t IndexCreate(const char* name, const char* expr, std::int16_t type, std::int16_t length,
                         std::int16_t unique);
std::int16_t IndexOpen(IndexKind kind, const char* name, std::int16_t mode, Index& x);
void IndexClose(Index& x);
// Binds the key expression to a data file's fields (sets the key type).
bool IndexBind(Index& x, const Dbf& d);

std::int16_t IndexAdd(Index& x, const char* key, std::int32_t rec);
std::int16_t IndexDelete(Index& x, const char* key, std::int32_t rec);
std::int16_t IndexFind(Index& x, char* key, std::int16_t len, std::int32_t* rec, std::int16_t mode);
// op: 0 top, 1 bottom, 2 next, 3 previous, 4 current.
std::int16_t IndexMove(Index& x, int op, char* key, std::int32_t* rec);
// The key of the data file's record buffer.
std::int16_t IndexMakeKey(Index& x, const Dbf& d, std::string* key);
// Search keys from values.
void NdxNumberKey(double v, char* key);
std::string NtxNumberKey(double v, int length, int decimals);

// The key expression a header holds at p: zero-ended within max bytes,
// trailing blanks cut.
std::string ExprAt(const std::uint8_t* p, std::size_t max);

// Reads x's tree afresh by walk(), which adds its entries and pages: none
// are left when it fails.
template <class Walk>
std::int16_t ReadTree(Index& x, Walk walk) {
  x.entries.clear();
  x.pages.clear();
  x.pageOf.clear();
  std::int16_t r = walk();
  if (r) {
    x.entries.clear();
    x.pages.clear();
    x.pageOf.clear();
  }
  return r;
}

// The format's own parts (ndx.cpp, ntx.cpp, idx.cpp): read the header and the tree
// into x, write x whole, write one leaf page of entries [first, first +
// count), and store the change counter.
std::int16_t NdxLoad(Index& x);
std::int16_t NdxSave(Index& x);
std::int16_t NdxWriteLeaf(Index& x, std::size_t first, std::size_t count, std::uint32_t at);
std::int16_t NtxLoad(Index& x);
std::int16_t NtxSave(Index& x);
std::int16_t NtxWriteLeaf(Index& x, std::size_t first, std::size_t count, std::uint32_t at);
std::int16_t IdxLoad(Index& x);
std::int16_t IdxSave(Index& x);
std::int16_t IdxRewriteLeaf(Index& x, std::size_t first, std::size_t count, std::uint32_t at);
void IdxNumberKey(double v, char* key);
std::int16_t WriteVersion(Index& x);
// An entry added after the last one (x.entries.back(), not yet in
// x.pageOf) written without rebuilding the tree: true when done (its
// result in *r), false when the tree must be rebuilt.
bool NdxAppend(Index& x, std::int16_t* r);
bool NtxAppend(Index& x, std::int16_t* r);
bool IdxAppend(Index& x, std::int16_t* r);
// .NDX, .IDX: a leaf's greatest key changed to key: the inner pages above
// that hold it get it.
std::int16_t NdxSetSeparator(Index& x, std::int32_t page, const std::string& key);
std::int16_t IdxSetSeparator(Index& x, std::int32_t page, const std::string& key);
// .NTX: the item at that slot of an inner page takes the entry's key and record.
std::int16_t NtxSetItem(Index& x, std::uint32_t pageAt, std::size_t slot, const IndexEntry& e);

}  // namespace kv::xb
