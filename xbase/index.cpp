// Index operations common to .NDX, .NTX and .IDX: ordering, finding, moving,
// keeping the entries in step with the file.
#include "xbase/index.h"

#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "kv/kvdb.h"
#include "win/dos.h"
#include "xbase/dbf.h"
#include "xbase/xb_lock.h"

namespace kv::xb {
namespace {

bool NumericBytes(const Index& x) { return x.kind == IndexKind::Ndx && x.numericHeader; }

double AsDouble(const char* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Orders the first len bytes of two keys.
int Compare(const Index& x, const char* a, const char* b, std::size_t len) {
  if (NumericBytes(x)) {
    double da = AsDouble(a), db = AsDouble(b);
    return da < db ? -1 : da > db ? 1 : 0;
  }
  return std::memcmp(a, b, len);
}

bool Before(const Index& x, const IndexEntry& e, const std::string& key, std::int32_t rec) {
  int c = Compare(x, e.key.data(), key.data(), x.keyLen);
  return c < 0 || (c == 0 && e.rec < rec);
}

// The format's own parts: a row per IndexKind, in its order.
struct Format {
  std::int16_t (*load)(Index&);
  std::int16_t (*save)(Index&);
  std::int16_t (*writeLeaf)(Index&, std::size_t first, std::size_t count, std::uint32_t at);
  bool (*append)(Index&, std::int16_t*);
  // Null where no inner key repeats a leaf's greatest (.NTX).
  std::int16_t (*setSeparator)(Index&, std::int32_t page, const std::string& key);
};
constexpr Format kFormats[] = {
    {NdxLoad, NdxSave, NdxWriteLeaf, NdxAppend, NdxSetSeparator},
    {NtxLoad, NtxSave, NtxWriteLeaf, NtxAppend, nullptr},
    {IdxLoad, IdxSave, IdxRewriteLeaf, IdxAppend, IdxSetSeparator},
};
static_assert(std::size(kFormats) == static_cast<std::size_t>(IndexKind::Idx) + 1);

const Format& FormatOf(const Index& x) { return kFormats[static_cast<std::size_t>(x.kind)]; }

// The first entry not before (key, rec), and in *exact whether it is that
// entry.
std::vector<IndexEntry>::iterator Seek(Index& x, const std::string& key, std::int32_t rec, bool* exact) {
  auto it = std::lower_bound(x.entries.begin(), x.entries.end(), rec,
                             [&x, &key](const IndexEntry& e, std::int32_t r) { return Before(x, e, key, r); });
  *exact = it != x.entries.end() && it->rec == rec && Compare(x, it->key.data(), key.data(), x.keyLen) == 0;
  return it;
}

// Reads the tree; one whose entries are not in key order is damaged (a
// search would answer wrongly from it), never taken.
std::int16_t Load(Index& x) {
  std::int16_t r = FormatOf(x).load(x);
  for (std::size_t i = 1; r == KVDB_OK && i < x.entries.size(); ++i)
    if (Compare(x, x.entries[i - 1].key.data(), x.entries[i].key.data(), x.keyLen) > 0) r = KVDB_ERR_DAMAGED;
  if (r) {
    x.entries.clear();
    x.pages.clear();
    x.pageOf.clear();
  }
  return r;
}

// Writes the tree whole, then reads it back for its pages.
std::int16_t Save(Index& x) {
  std::int16_t r = FormatOf(x).save(x);
  if (r == KVDB_OK) r = Load(x);
  x.stamp = StampOf(x.h);
  return r;
}

// Rewrites the one leaf page of entry at; the header's counter tells others.
std::int16_t SaveLeaf(Index& x, std::size_t at) {
  std::int32_t pg = x.pageOf[at];
  std::size_t first = at;
  while (first > 0 && x.pageOf[first - 1] == pg) --first;
  const IndexPage& p = x.pages[static_cast<std::size_t>(pg)];
  std::int16_t r = FormatOf(x).writeLeaf(x, first, p.count, p.at);
  if (r == KVDB_OK) r = WriteVersion(x);
  x.stamp = StampOf(x.h);
  return r;
}

// The leaf page where an entry inserted at position at belongs, -1 when
// none holds it without changing an inner page.
std::int32_t LeafFor(const Index& x, std::size_t at) {
  std::size_t n = x.entries.size();
  auto leaf = [&x](std::size_t i) {
    std::int32_t pg = x.pageOf[i];
    return pg >= 0 && x.pages[static_cast<std::size_t>(pg)].leaf ? pg : -1;
  };
  if (n == 0) return x.pages.size() == 1 && x.pages[0].leaf ? 0 : -1;
  if (at < n && leaf(at) >= 0) return leaf(at);  // before that entry, in its leaf
  // After the last entry, in the last leaf (in an .NDX tree no inner key
  // lies above it; an .IDX tree keys every child), or, in an .NTX tree,
  // after the leaf entry that precedes an inner one.
  if (at > 0 && ((at == n && x.kind == IndexKind::Ndx) || x.kind == IndexKind::Ntx)) return leaf(at - 1);
  return -1;
}

// An .NTX entry of an inner page: the entry before it, the last of a leaf,
// takes its place when that leaf keeps an entry; else the tree is written
// anew.
std::int16_t DeleteInner(Index& x, std::size_t at) {
  std::int32_t pg = x.pageOf[at];
  std::int32_t lf = at > 0 ? x.pageOf[at - 1] : -1;
  bool inPlace = lf >= 0 && x.pages[static_cast<std::size_t>(lf)].leaf && x.pages[static_cast<std::size_t>(lf)].count > 1;
  // The entry's slot in its page: its own entries before it, in order.
  std::size_t slot = 0;
  for (std::size_t i = 0; i < at; ++i) slot += x.pageOf[i] == pg;
  x.entries.erase(x.entries.begin() + static_cast<std::ptrdiff_t>(at));
  x.pageOf.erase(x.pageOf.begin() + static_cast<std::ptrdiff_t>(at));
  if (x.pos >= static_cast<std::int64_t>(at)) --x.pos;
  if (!inPlace) return Save(x);
  x.pageOf[at - 1] = pg;
  IndexPage& leaf = x.pages[static_cast<std::size_t>(lf)];
  --leaf.count;
  std::int16_t r = NtxSetItem(x, x.pages[static_cast<std::size_t>(pg)].at, slot, x.entries[at - 1]);
  if (r == KVDB_OK) r = NtxWriteLeaf(x, at - 1 - leaf.count, leaf.count, leaf.at);
  if (r == KVDB_OK) r = WriteVersion(x);
  x.stamp = StampOf(x.h);
  return r;
}

// The change counter in the file's header: file times are too coarse to
// tell two quick changes apart.
std::uint32_t VersionOf(const Index& x) {
  std::uint32_t v = 0;
  std::uint32_t at = x.kind != IndexKind::Ntx ? 508 : 2, n = x.kind != IndexKind::Ntx ? 4 : 2;
  if (x.tete)
    std::memcpy(&v, x.tete + at, n);
  else
    ReadAt(x.h, at, &v, n);
  return v;
}

// The first page of the file, mapped shared: the change counter is then
// read without a call, another program's writes seen as they are made. The
// file never gets shorter than its header.
constexpr std::size_t kPageTete = 4096;
void MappeTete(Index& x) {
  int fd = win::dos::LinuxFd(x.h);
  void* p = fd >= 0 ? mmap(nullptr, kPageTete, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  x.tete = p == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(p);
}

// Reads the file again when another program changed it, keeping the
// position on the same entry (or just before where it was).
std::int16_t Refresh(Index& x) {
  if (x.seul || (StampOf(x.h) == x.stamp && VersionOf(x) == x.version)) return KVDB_OK;
  bool onEntry = x.pos >= 0 && x.pos < static_cast<std::int64_t>(x.entries.size());
  IndexEntry at = onEntry ? x.entries[static_cast<std::size_t>(x.pos)] : IndexEntry{};
  bool after = x.pos >= static_cast<std::int64_t>(x.entries.size());
  if (std::int16_t r = Load(x)) return r;
  x.stamp = StampOf(x.h);
  if (after) {
    x.pos = static_cast<std::int64_t>(x.entries.size());
  } else if (onEntry) {
    bool exact = false;
    x.pos = Seek(x, at.key, at.rec, &exact) - x.entries.begin();
    if (!exact) --x.pos;
  }
  return KVDB_OK;
}

// Before a move or a search: the entries in memory hold while the header's
// change counter stays (one read, no lock); when it moved, they are read
// again under the index's lock. Nothing for a file opened exclusive.
std::int16_t Actualise(Index& x) {
  if (x.seul || VersionOf(x) == x.version) return KVDB_OK;
  IndexGuard guard(x.h);
  if (guard.result) return guard.result;
  return Refresh(x);
}

std::int16_t Give(const Index& x, char* key, std::int32_t* rec) {
  const IndexEntry& e = x.entries[static_cast<std::size_t>(x.pos)];
  if (key) std::memcpy(key, e.key.data(), x.keyLen);
  if (rec) *rec = e.rec;
  return KVDB_OK;
}

}  // namespace

bool IndexKindOf(const std::string& name, IndexKind* kind) {
  std::string e = ExtensionOf(name);
  if (e == "NDX") *kind = IndexKind::Ndx;
  else if (e == "NTX") *kind = IndexKind::Ntx;
  else if (e == "IDX") *kind = IndexKind::Idx;
  else return false;
  return true;
}

std::int16_t IndexCreate(const char* name, const char* expr, std::int16_t type, std::int16_t length,
                         std::int16_t unique) {
  if (!name || !expr || !*expr || std::strlen(expr) > 100) return KVDB_ERR_ARG;
  Index x;
  if (!IndexKindOf(name, &x.kind)) return KVDB_ERR_UNSUPPORTED;
  x.type = static_cast<char>(std::toupper(type));
  if (x.type != 'N' && x.type != 'D') x.type = 'C';
  x.numericHeader = x.type != 'C';
  if (x.kind == IndexKind::Idx) x.numericHeader = false;  // known once bound to its field
  if (x.type == 'C' || (x.kind == IndexKind::Ntx && x.type == 'N'))
    x.keyLen = static_cast<std::uint16_t>(length);
  else
    x.keyLen = 8;
  if (x.keyLen < 1 || x.keyLen > KVDB_KEYMAX) return KVDB_ERR_ARG;
  x.unique = unique != 0;
  x.expr = Upper(expr);
  if (std::int16_t r = CreateFile(name, true, &x.h)) return r;
  std::int16_t r = Save(x);
  CloseFile(x.h);
  return r;
}

std::int16_t IndexOpen(IndexKind kind, const char* name, std::int16_t mode, Index& x) {
  x.kind = kind;
  if (std::int16_t r = OpenInMode(name, mode, &x.readOnly, &x.h)) return r;
  x.seul = (mode & KVDB_EXCLUSIVE) != 0;
  std::int16_t r;
  {
    IndexGuard guard(x.h, x.seul);
    r = guard.result ? guard.result : Load(x);
  }
  if (r) {
    CloseFile(x.h);
    x.h = -1;
    return r;
  }
  x.stamp = StampOf(x.h);
  x.pos = -1;
  if (!x.seul) MappeTete(x);
  return KVDB_OK;
}

void IndexClose(Index& x) {
  if (x.tete) munmap(const_cast<std::uint8_t*>(x.tete), kPageTete);
  x.tete = nullptr;
  CloseFile(x.h);
  x.h = -1;
}

bool IndexBind(Index& x, const Dbf& d) {
  KeyNode n{};
  if (!ParseKeyExpr(x.expr, d, &n)) return false;
  x.node = std::move(n);
  x.bound = true;
  x.boundTo = &d;
  char t = x.node.type == 'N' ? 'N' : x.node.type == 'D' ? 'D' : 'C';
  if (x.kind == IndexKind::Ndx) {
    // The header knows only "numeric": a date expression makes it a date key.
    x.type = x.numericHeader ? (t == 'D' ? 'D' : 'N') : 'C';
  } else if (x.kind == IndexKind::Idx) {
    x.type = t;
    x.numericHeader = t != 'C';
  } else {
    x.type = t;
    // An empty numeric index takes the field's width, which its creation
    // could not know.
    if (t == 'N' && x.node.op == KeyNode::Field && x.entries.empty()) {
      const DbfField& f = d.fields[static_cast<std::size_t>(x.node.field)];
      if (f.length != x.keyLen || f.decimals != x.decimals) {
        x.keyLen = f.length;
        x.decimals = f.decimals;
        if (!x.readOnly) {
          IndexGuard guard(x.h, x.seul);
          if (guard.result == KVDB_OK) Save(x);
        }
      }
    }
    if (t == 'D') x.keyLen = 8;
  }
  return true;
}

std::int16_t IndexMakeKey(Index& x, const Dbf& d, std::string* key) {
  if ((!x.bound || x.boundTo != &d) && !IndexBind(x, d)) return KVDB_ERR_ARG;
  KeyValue v = EvalKey(x.node, d);
  std::string k;
  if (x.kind == IndexKind::Ndx && x.numericHeader) {
    double num = v.type == 'D' ? DayNumber(v.text) : v.number;
    k.assign(8, '\0');
    NdxNumberKey(num, k.data());
  } else if (x.kind == IndexKind::Idx && x.numericHeader) {
    k.assign(8, '\0');
    IdxNumberKey(v.type == 'D' ? DayNumber(v.text) : v.number, k.data());
  } else if (x.kind == IndexKind::Ntx && v.type == 'N') {
    k = NtxNumberKey(v.number, x.keyLen, x.decimals);
  } else {
    k = v.text;
  }
  k.resize(x.keyLen, ' ');
  *key = std::move(k);
  return KVDB_OK;
}

void NdxNumberKey(double v, char* key) { std::memcpy(key, &v, sizeof v); }

// Leading blanks become zeros; a negative number's digits are turned over
// (d -> 0x5C - d), so that the texts sort as the numbers do.
std::string NtxNumberKey(double v, int length, int decimals) {
  std::string s = StrOf(v < 0 ? -v : v, length, decimals);
  for (char& c : s) {
    if (c == ' ') c = '0';
    if (v < 0 && c >= '0' && c <= '9') c = static_cast<char>(0x5C - c);
  }
  return s;
}

std::int16_t IndexAdd(Index& x, const char* key, std::int32_t rec) {
  if (!key || rec < 1) return KVDB_ERR_ARG;
  if (x.readOnly) return KVDB_ERR_READONLY;
  IndexGuard guard(x.h, x.seul);
  if (guard.result) return guard.result;
  if (std::int16_t r = Refresh(x)) return r;
  std::string k(key, x.keyLen);
  auto it = std::lower_bound(x.entries.begin(), x.entries.end(), k,
                             [&x](const IndexEntry& e, const std::string& s) { return Before(x, e, s, 0); });
  bool same = it != x.entries.end() && Compare(x, it->key.data(), k.data(), x.keyLen) == 0;
  if (same && x.unique) return KVDB_DUPLICATE;
  bool exact = false;
  it = Seek(x, k, rec, &exact);
  if (exact) return KVDB_OK;
  std::int64_t at = it - x.entries.begin();
  bool atEnd = it == x.entries.end() && !x.entries.empty();
  std::int32_t leaf = LeafFor(x, static_cast<std::size_t>(at));
  x.entries.insert(it, IndexEntry{k, rec});
  if (x.pos >= at) ++x.pos;
  if (leaf < 0 || x.pages[static_cast<std::size_t>(leaf)].count >= x.most) {
    // Keys that come in order (numbers, dates) grow the tree at its end.
    std::int16_t r = KVDB_OK;
    bool done = atEnd && FormatOf(x).append(x, &r);
    if (!done) return Save(x);
    x.stamp = StampOf(x.h);
    return r;
  }
  x.pageOf.insert(x.pageOf.begin() + at, leaf);
  ++x.pages[static_cast<std::size_t>(leaf)].count;
  return SaveLeaf(x, static_cast<std::size_t>(at));
}

std::int16_t IndexDelete(Index& x, const char* key, std::int32_t rec) {
  if (!key) return KVDB_ERR_ARG;
  if (x.readOnly) return KVDB_ERR_READONLY;
  IndexGuard guard(x.h, x.seul);
  if (guard.result) return guard.result;
  if (std::int16_t r = Refresh(x)) return r;
  std::string k(key, x.keyLen);
  bool exact = false;
  auto it = Seek(x, k, rec, &exact);
  if (!exact) return KVDB_ERR_NOTFOUND;
  std::size_t at = static_cast<std::size_t>(it - x.entries.begin());
  std::int32_t pg = x.pageOf[at];
  if (pg >= 0 && !x.pages[static_cast<std::size_t>(pg)].leaf) return DeleteInner(x, at);
  // In place when the leaf keeps an entry; when it loses its greatest key,
  // the inner pages that hold that key get the new greatest.
  bool greatest = at + 1 == x.entries.size() || x.pageOf[at + 1] != pg;
  bool inPlace = pg >= 0 && x.pages[static_cast<std::size_t>(pg)].count > 1;
  x.entries.erase(it);
  if (x.pos >= static_cast<std::int64_t>(at)) --x.pos;
  if (!inPlace) return Save(x);
  x.pageOf.erase(x.pageOf.begin() + static_cast<std::ptrdiff_t>(at));
  --x.pages[static_cast<std::size_t>(pg)].count;
  std::int16_t r = SaveLeaf(x, at > 0 && x.pageOf[at - 1] == pg ? at - 1 : at);
  if (r == KVDB_OK && greatest && FormatOf(x).setSeparator) {
    r = FormatOf(x).setSeparator(x, pg, x.entries[at - 1].key);
    x.stamp = StampOf(x.h);
  }
  return r;
}

std::string ExprAt(const std::uint8_t* p, std::size_t max) {
  std::string e(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), max));
  while (!e.empty() && e.back() == ' ') e.pop_back();
  return e;
}

std::int16_t WriteVersion(Index& x) {
  ++x.version;
  if (x.kind != IndexKind::Ntx) return WriteAt(x.h, 508, &x.version, 4);
  x.version &= 0xFFFF;
  return WriteAt(x.h, 2, &x.version, 2);
}

std::int16_t IndexFind(Index& x, char* key, std::int16_t len, std::int32_t* rec, std::int16_t mode) {
  if (!key || !rec || (mode != 1 && mode != 2)) return KVDB_ERR_ARG;
  if (std::int16_t r = Actualise(x)) return r;
  std::size_t n = len <= 0 || len > static_cast<std::int16_t>(x.keyLen) || mode == 2 || NumericBytes(x)
                      ? x.keyLen : static_cast<std::size_t>(len);
  std::string k(key, n);
  k.resize(x.keyLen, '\0');
  std::int32_t from = mode == 2 ? *rec : 0;
  auto it = std::lower_bound(x.entries.begin(), x.entries.end(), from, [&](const IndexEntry& e, std::int32_t r) {
    int c = Compare(x, e.key.data(), k.data(), n);
    return c < 0 || (c == 0 && mode == 2 && e.rec < r);
  });
  x.pos = it - x.entries.begin();
  if (it == x.entries.end()) return mode == 2 ? KVDB_ERR_NOTFOUND : KVDB_END;
  bool equal = Compare(x, it->key.data(), k.data(), n) == 0 && (mode == 1 || it->rec == *rec);
  if (!equal) {
    --x.pos;
    return mode == 2 ? KVDB_ERR_NOTFOUND : KVDB_NOTEQUAL;
  }
  return Give(x, key, rec);
}

std::int16_t IndexMove(Index& x, int op, char* key, std::int32_t* rec) {
  if (std::int16_t r = Actualise(x)) return r;
  std::int64_t n = static_cast<std::int64_t>(x.entries.size());
  switch (op) {
    case 0: x.pos = n ? 0 : -1; break;
    case 1: x.pos = n ? n - 1 : n; break;
    case 2: x.pos = std::min(x.pos + 1, n); break;
    case 3: x.pos = std::max<std::int64_t>(x.pos - 1, -1); break;
    default: break;
  }
  if (x.pos < 0 || x.pos >= n) return KVDB_END;
  return Give(x, key, rec);
}

}  // namespace kv::xb
