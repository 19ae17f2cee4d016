// The driver's 88 exported entries: the handle table, the error state, and
// each call mapped onto the data, memo and index modules. No exception
// leaves an entry. The table is process state, shared by the clients of
// the library as the driver's files are.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "kv/export.h"
#include "kv/kvdb.h"
#include "xbase/dbf.h"
#include "xbase/dbt.h"
#include "xbase/index.h"

namespace kv::xb {
namespace {

// An int16 value of the code, for conditional expressions.
constexpr std::int16_t kNoHandle = KVDB_ERR_HANDLE;

struct Slot {
  std::unique_ptr<Dbf> data;
  std::unique_ptr<Dbt> memo;
  std::unique_ptr<Index> index;
  std::uint32_t order = 0;  // opening order, for binding an index to the latest data file
  bool Free() const { return !data && !memo && !index; }
};

struct Driver {
  std::vector<Slot> slots = std::vector<Slot>(100);
  std::int16_t error = 0;
  std::uint32_t opened = 0;
};

Driver& D() {
  static Driver d;
  return d;
}

template <class F>
std::int16_t Run(F f) {
  std::int16_t r;
  try {
    r = f();
  } catch (...) {
    r = KVDB_ERR_MEMORY;
  }
  if (r < 0) D().error = r;
  return r;
}

Slot* SlotOf(std::int32_t h) {
  auto& s = D().slots;
  if (h < 1 || h > static_cast<std::int32_t>(s.size())) return nullptr;
  return &s[static_cast<std::size_t>(h - 1)];
}

Dbf* DataOf(std::int16_t h) {
  Slot* s = SlotOf(h);
  return s ? s->data.get() : nullptr;
}
Dbt* MemoOf(std::int16_t h) {
  Slot* s = SlotOf(h);
  return s ? s->memo.get() : nullptr;
}
Index* IndexOf(std::int16_t h, IndexKind kind) {
  Slot* s = SlotOf(h);
  return s && s->index && s->index->kind == kind ? s->index.get() : nullptr;
}

// Runs f on the data file or the index of a handle, under Run;
// KVDB_ERR_HANDLE when the handle holds none.
template <class F>
std::int16_t OnData(std::int16_t h, F f) {
  return Run([&]() -> std::int16_t {
    Dbf* d = DataOf(h);
    return d ? f(*d) : kNoHandle;
  });
}
template <class F>
std::int16_t OnIndex(IndexKind kind, std::int16_t h, F f) {
  return Run([&]() -> std::int16_t {
    Index* x = IndexOf(h, kind);
    return x ? f(*x) : kNoHandle;
  });
}

// An entry answered by a move or a find must name a record of the data
// file its index is bound to: one below 1, or past the record count (read
// again first: another program may have appended), is damage.
std::int16_t Pointe(const Index& x, std::int16_t r, const std::int32_t* rec) {
  if (r != KVDB_OK || !rec) return r;
  if (*rec < 1) return KVDB_ERR_DAMAGED;
  if (!x.boundTo) return r;
  for (Slot& s : D().slots) {
    if (s.data.get() != x.boundTo) continue;
    if (*rec > s.data->count && (DbfRefreshCount(*s.data) || *rec > s.data->count)) return KVDB_ERR_DAMAGED;
    break;
  }
  return r;
}

// A free handle, -1 when the table is full.
std::int16_t FreeHandle() {
  auto& s = D().slots;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].Free()) return static_cast<std::int16_t>(i + 1);
  return -1;
}

void CloseSlot(Slot& s) {
  if (s.data) DbfClose(*s.data);
  if (s.memo) DbtClose(*s.memo);
  if (s.index) IndexClose(*s.index);
  s = Slot{};
}

// An index's key type comes from its data file's fields: the latest opened
// data file whose fields the expression names is taken.
void BindToOpenData(Index& x) {
  const Slot* best = nullptr;
  for (const Slot& s : D().slots) {
    if (!s.data || (best && best->order > s.order)) continue;
    KeyNode n{};
    if (ParseKeyExpr(x.expr, *s.data, &n)) best = &s;
  }
  if (best) IndexBind(x, *best->data);
}

// Opens a file by open(file) into a free handle's slot member; *handle is
// 0 unless it opens.
template <class T, class Open>
std::int16_t OpenInSlot(std::int16_t* handle, std::unique_ptr<T> Slot::*member, Open open) {
  if (!handle) return KVDB_ERR_ARG;
  *handle = 0;
  std::int16_t h = FreeHandle();
  if (h < 0) return KVDB_ERR_MEMORY;
  auto file = std::make_unique<T>();
  if (std::int16_t r = open(*file)) return r;
  Slot* s = SlotOf(h);
  s->*member = std::move(file);
  s->order = ++D().opened;
  *handle = h;
  return KVDB_OK;
}

std::int16_t OpenIndex(IndexKind kind, std::int16_t* handle, const char* name, std::int16_t mode) {
  return OpenInSlot(handle, &Slot::index, [&](Index& x) {
    std::int16_t r = IndexOpen(kind, name, mode, x);
    if (r == KVDB_OK) BindToOpenData(x);
    return r;
  });
}

std::int16_t CloseIndex(IndexKind kind, std::int16_t h) {
  Slot* s = SlotOf(h);
  if (!s || !s->index || s->index->kind != kind) return KVDB_ERR_HANDLE;
  CloseSlot(*s);
  return KVDB_OK;
}

std::int16_t Info(IndexKind kind, std::int16_t h, KVDB_INFO* info) {
  Index* x = IndexOf(h, kind);
  if (!x) return KVDB_ERR_HANDLE;
  if (!info) return KVDB_ERR_ARG;
  *info = KVDB_INFO{};
  info->type = x->type;
  info->length = static_cast<std::int16_t>(x->keyLen);
  info->unique = x->unique ? 1 : 0;
  std::strncpy(info->expr, x->expr.c_str(), sizeof info->expr - 1);
  return KVDB_OK;
}

// A copy in a block the caller releases with _SCMFREE.
char* Block(const char* bytes, std::size_t n) {
  char* b = static_cast<char*>(std::malloc(n + 1));
  if (!b) throw std::bad_alloc();
  std::memcpy(b, bytes, n);
  b[n] = '\0';
  return b;
}

std::int16_t MakeKey(IndexKind kind, std::int16_t data, std::int16_t h, char** block) {
  if (!block) return KVDB_ERR_ARG;
  *block = nullptr;
  Dbf* d = DataOf(data);
  Index* x = IndexOf(h, kind);
  if (!d || !x) return KVDB_ERR_HANDLE;
  std::string key;
  if (std::int16_t r = IndexMakeKey(*x, *d, &key)) return r;
  *block = Block(key.data(), key.size());
  return KVDB_OK;
}

std::int16_t DateKey(IndexKind kind, char* key, const char* date, std::int16_t form) {
  if (!key || !date || form != 4 || strnlen(date, 8) != 8) return KVDB_ERR_ARG;
  if (kind == IndexKind::Ndx) {
    NdxNumberKey(DayNumber(std::string(date, 8)), key);
  } else if (kind == IndexKind::Idx) {
    IdxNumberKey(DayNumber(std::string(date, 8)), key);
  } else {
    std::memcpy(key, date, 8);
    key[8] = '\0';
  }
  return KVDB_OK;
}

}  // namespace
}  // namespace kv::xb

using namespace kv::xb;

// --- start, end, error state, blocks ---

KV_EXPORT std::int16_t SCDINIT(std::int16_t handles, std::int16_t) {
  return Run([&]() -> std::int16_t {
    if (handles < 1 || handles > 255) return KVDB_ERR_ARG;
    auto& s = D().slots;
    if (static_cast<std::size_t>(handles) > s.size()) s.resize(static_cast<std::size_t>(handles));
    D().error = 0;
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDTERM(void) {
  return Run([]() -> std::int16_t {
    for (Slot& s : D().slots) CloseSlot(s);
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDVERSION(std::int16_t level) { return level >= 1 && level <= 3 ? 0 : 1; }

KV_EXPORT std::int16_t SCESCODE(std::int16_t code) {
  std::int16_t old = D().error;
  D().error = code;
  return old;
}

KV_EXPORT std::int16_t SCECODE(void) { return D().error; }

KV_EXPORT std::int16_t _SCMFREE(void* block) {
  std::free(block);
  return KVDB_OK;
}

// --- data files ---

KV_EXPORT std::int16_t SCDDCREATE(const char* name, std::int16_t count, const KVDB_FIELD* fields,
                                  std::int16_t replace) {
  return Run([&] { return DbfCreate(name, count, fields, replace != 0); });
}

KV_EXPORT std::int16_t SCDDOPENX(std::int16_t* handle, const char* name, std::int16_t mode) {
  return Run([&] { return OpenInSlot(handle, &Slot::data, [&](Dbf& d) { return DbfOpen(name, mode, d); }); });
}

KV_EXPORT std::int16_t SCDDCLOSE(std::int16_t handle) {
  return Run([&]() -> std::int16_t {
    Slot* s = SlotOf(handle);
    if (!s || !s->data) return KVDB_ERR_HANDLE;
    // Indexes bound to this file keep their key type but bind again on use.
    for (Slot& o : D().slots)
      if (o.index && o.index->boundTo == s->data.get()) o.index->boundTo = nullptr;
    CloseSlot(*s);
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDDRINFOH(std::int16_t handle, KVDB_DINFO* info) {
  return OnData(handle, [&](Dbf& d) -> std::int16_t {
    if (!info) return KVDB_ERR_ARG;
    if (std::int16_t r = DbfRefreshCount(d)) return r;
    info->count = d.count;
    info->size = static_cast<std::int16_t>(d.recordSize);
    info->fields = static_cast<std::int16_t>(d.fields.size());
    info->variant = d.variant;
    info->memo = d.HasMemo() ? 1 : 0;
    info->record = d.record.data();
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDDFINFO(std::int16_t handle, std::int16_t field, KVDB_FIELD* out) {
  return OnData(handle, [&](Dbf& d) -> std::int16_t {
    if (!out || field < 1 || field > static_cast<std::int16_t>(d.fields.size())) return KVDB_ERR_ARG;
    const DbfField& f = d.fields[static_cast<std::size_t>(field - 1)];
    *out = KVDB_FIELD{};
    std::memcpy(out->name, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    out->type = f.type;
    out->length = f.length;
    out->decimals = f.decimals;
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDDSIZE(std::int16_t handle, std::int32_t* count) {
  return OnData(handle, [&](Dbf& d) -> std::int16_t {
    if (!count) return KVDB_ERR_ARG;
    if (std::int16_t r = DbfRefreshCount(d)) return r;
    *count = d.count;
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDDRGET(std::int16_t handle, std::int32_t rec) {
  return OnData(handle, [&](Dbf& d) { return DbfGet(d, rec); });
}

KV_EXPORT std::int16_t SCDDRPUT(std::int16_t handle, std::int32_t* rec, std::int16_t flags) {
  return OnData(handle, [&](Dbf& d) { return DbfPut(d, rec, flags); });
}

KV_EXPORT std::int16_t SCDDRDEL(std::int16_t handle, std::int32_t rec) {
  return OnData(handle, [&](Dbf& d) { return DbfMark(d, rec, true); });
}

KV_EXPORT std::int16_t SCDDRUNDEL(std::int16_t handle, std::int32_t rec) {
  return OnData(handle, [&](Dbf& d) { return DbfMark(d, rec, false); });
}

KV_EXPORT std::int16_t SCDDRSTAT(std::int16_t handle) {
  return OnData(handle, [&](Dbf& d) -> std::int16_t {
    return d.record[0] == '*' ? KVDB_DELETED : KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDDFGET(std::int16_t handle, std::int16_t field, std::int32_t* block) {
  return OnData(handle, [&](Dbf& d) { return DbfMemoBlock(d, field - 1, block); });
}

KV_EXPORT std::int16_t SCDDFPUT(std::int16_t handle, std::int16_t field, std::int32_t block) {
  return OnData(handle, [&](Dbf& d) { return DbfSetMemoBlock(d, field - 1, block); });
}

KV_EXPORT std::int16_t SCDDLOCK(std::int16_t handle, std::int16_t mode) {
  return OnData(handle, [&](Dbf& d) { return LockFileMode(d.h, d.locks, mode); });
}

KV_EXPORT std::int16_t SCDDUNLOCK(std::int16_t handle, std::int16_t mode) {
  return OnData(handle, [&](Dbf& d) { return UnlockFileMode(d.h, d.locks, mode); });
}

KV_EXPORT std::int16_t SCDDRLOCK(std::int16_t handle, std::int32_t rec, std::int16_t mode) {
  return OnData(handle, [&](Dbf& d) { return LockRecord(d.h, d.locks, rec, mode); });
}

// --- memo files ---

KV_EXPORT std::int16_t SCDTCREATE(const char* name) {
  return Run([&] { return DbtCreate(name); });
}

KV_EXPORT std::int16_t SCDTOPENX(std::int16_t* handle, const char* name, std::int16_t mode) {
  return Run([&] { return OpenInSlot(handle, &Slot::memo, [&](Dbt& m) { return DbtOpen(name, mode, m); }); });
}

KV_EXPORT std::int16_t SCDTCLOSE(std::int16_t handle) {
  return Run([&]() -> std::int16_t {
    Slot* s = SlotOf(handle);
    if (!s || !s->memo) return KVDB_ERR_HANDLE;
    CloseSlot(*s);
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDTRGETH(std::int16_t handle, std::int32_t block, char** text) {
  return Run([&]() -> std::int16_t {
    if (!text) return KVDB_ERR_ARG;
    *text = nullptr;
    Dbt* m = MemoOf(handle);
    if (!m) return KVDB_ERR_HANDLE;
    std::string t;
    if (std::int16_t r = DbtRead(*m, block, &t)) return r;
    *text = Block(t.data(), t.size());
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDTRPUT(std::int16_t handle, std::int32_t* block, const char* text, std::int16_t flags) {
  return Run([&]() -> std::int16_t {
    Dbt* m = MemoOf(handle);
    if (!m) return KVDB_ERR_HANDLE;
    if (!block || !text) return KVDB_ERR_ARG;
    return DbtWrite(*m, block, text, (flags & KVDB_OVERWRITE) != 0);
  });
}

// --- indexes ---

KV_EXPORT std::int16_t SCDNCREATE(const char* name, const char* expr, std::int16_t type, std::int16_t length,
                                  std::int16_t unique) {
  return Run([&] { return IndexCreate(name, expr, type, length, unique); });
}

// One set of entries per supported kind: N for .NDX, C for .NTX, I for .IDX.
#define KVDB_INDEX_ENTRIES(L, KIND)                                                                           \
  KV_EXPORT std::int16_t SCD##L##OPENX(std::int16_t* handle, const char* name, std::int16_t mode) {           \
    return Run([&] { return OpenIndex(KIND, handle, name, mode); });                                          \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##CLOSE(std::int16_t handle) {                                                 \
    return Run([&] { return CloseIndex(KIND, handle); });                                                     \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##INFO(std::int16_t handle, KVDB_INFO* info) {                                 \
    return Run([&] { return Info(KIND, handle, info); });                                                     \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KADD(std::int16_t handle, const char* key, std::int32_t rec) {               \
    return OnIndex(KIND, handle, [&](Index& x) { return IndexAdd(x, key, rec); });                            \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KDEL(std::int16_t handle, const char* key, std::int32_t rec) {               \
    return OnIndex(KIND, handle, [&](Index& x) { return IndexDelete(x, key, rec); });                         \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KFIND(std::int16_t handle, char* key, std::int16_t len,                      \
                                       std::int32_t* rec, std::int16_t mode) {                                \
    return OnIndex(KIND, handle, [&](Index& x) { return Pointe(x, IndexFind(x, key, len, rec, mode), rec); });\
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KTOP(std::int16_t handle, char* key, std::int32_t* rec) {                    \
    return OnIndex(KIND, handle, [&](Index& x) { return Pointe(x, IndexMove(x, 0, key, rec), rec); });        \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KBOT(std::int16_t handle, char* key, std::int32_t* rec) {                    \
    return OnIndex(KIND, handle, [&](Index& x) { return Pointe(x, IndexMove(x, 1, key, rec), rec); });        \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KNEXT(std::int16_t handle, char* key, std::int32_t* rec) {                   \
    return OnIndex(KIND, handle, [&](Index& x) { return Pointe(x, IndexMove(x, 2, key, rec), rec); });        \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KPREV(std::int16_t handle, char* key, std::int32_t* rec) {                   \
    return OnIndex(KIND, handle, [&](Index& x) { return Pointe(x, IndexMove(x, 3, key, rec), rec); });        \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KCUR(std::int16_t handle, char* key, std::int32_t* rec) {                    \
    return OnIndex(KIND, handle, [&](Index& x) { return Pointe(x, IndexMove(x, 4, key, rec), rec); });        \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KMAKEH(std::int16_t data, std::int16_t handle, char** block) {               \
    return Run([&] { return MakeKey(KIND, data, handle, block); });                                           \
  }                                                                                                           \
  KV_EXPORT std::int16_t SCD##L##KDATE(char* key, const char* date, std::int16_t form) {                      \
    return Run([&] { return DateKey(KIND, key, date, form); });                                               \
  }

KVDB_INDEX_ENTRIES(N, IndexKind::Ndx)
KVDB_INDEX_ENTRIES(C, IndexKind::Ntx)
KVDB_INDEX_ENTRIES(I, IndexKind::Idx)
#undef KVDB_INDEX_ENTRIES

KV_EXPORT std::int16_t SCDNKNUM(char* key, double value) {
  return Run([&]() -> std::int16_t {
    if (!key) return KVDB_ERR_ARG;
    NdxNumberKey(value, key);
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDCKNUM(std::int16_t handle, char* key, double value) {
  return OnIndex(IndexKind::Ntx, handle, [&](Index& x) -> std::int16_t {
    if (!key) return KVDB_ERR_ARG;
    std::string k = NtxNumberKey(value, x.keyLen, x.decimals);
    std::memcpy(key, k.data(), k.size());
    key[k.size()] = '\0';
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDIKNUM(char* key, double value) {
  return Run([&]() -> std::int16_t {
    if (!key) return KVDB_ERR_ARG;
    IdxNumberKey(value, key);
    return KVDB_OK;
  });
}

KV_EXPORT std::int16_t SCDIKTYPE(std::int16_t handle, std::int16_t* type) {
  return OnIndex(IndexKind::Idx, handle, [&](Index& x) -> std::int16_t {
    if (!type) return KVDB_ERR_ARG;
    *type = x.type;
    return KVDB_OK;
  });
}

// --- .MDX: not supported; opening says so, and no handle of its exists ---

namespace {
std::int16_t Unsupported() { return Run([] { return KVDB_ERR_UNSUPPORTED; }); }
std::int16_t NoHandle() { return Run([] { return KVDB_ERR_HANDLE; }); }
}  // namespace

KV_EXPORT std::int16_t SCDMOPENX(std::int32_t* handle, const char*, std::int16_t) {
  if (handle) *handle = 0;
  return Unsupported();
}
KV_EXPORT std::int16_t SCDMCLOSE(std::int32_t) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMINFO(std::int32_t, KVDB_INFO*) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMTINFO(std::int32_t, std::int16_t, KVDB_INFO*) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMTUSEX(std::int32_t, std::int16_t, std::int32_t* tag) {
  if (tag) *tag = 0;
  return NoHandle();
}
KV_EXPORT std::int16_t SCDMTCLOSE(std::int32_t) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKADD(std::int32_t, const char*, std::int32_t) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKDEL(std::int32_t, const char*, std::int32_t) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKFIND(std::int32_t, char*, std::int16_t, std::int32_t*, std::int16_t) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKTOP(std::int32_t, char*, std::int32_t*) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKBOT(std::int32_t, char*, std::int32_t*) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKNEXT(std::int32_t, char*, std::int32_t*) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKPREV(std::int32_t, char*, std::int32_t*) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKCUR(std::int32_t, char*, std::int32_t*) { return NoHandle(); }
KV_EXPORT std::int16_t SCDMKMAKEH(std::int16_t, std::int32_t, char** block) {
  if (block) *block = nullptr;
  return NoHandle();
}
KV_EXPORT std::int16_t SCDMKNUM(char*, double) { return Unsupported(); }
KV_EXPORT std::int16_t SCDMKDATE(char*, const char*, std::int16_t) { return Unsupported(); }
