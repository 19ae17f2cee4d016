// Data handles: byte buffers of the instance's table, and the DDE blocks
// (DDEDATA, DDEPOKE, commands) made from them or read into them.
#include <algorithm>
#include <cstring>

#include "ddeml/ddeml_internal.h"
#include "win/atom.h"
#include "win/memory.h"

namespace win::ddeml {
namespace {

struct Table {
  std::map<HDDEDATA, Data> data;
  HDDEDATA next = 0x0100;  // never 0, TRUE nor CBR_BLOCK
};

Table& T() {
  static Table t;
  return t;
}

}  // namespace

Data* DataOf(HDDEDATA h) {
  auto it = T().data.find(h);
  return it == T().data.end() ? nullptr : &it->second;
}

HDDEDATA NewData(DWORD idInst, const void* bytes, DWORD size, ATOM item, UINT fmt, bool appOwned) {
  Table& t = T();
  HDDEDATA h = t.next++;
  if (t.next == CBR_BLOCK) t.next = 0x0100;
  Data& d = t.data[h];
  d.bytes.assign(size, 0);
  if (bytes && size) std::memcpy(d.bytes.data(), bytes, size);
  d.fmt = fmt;
  d.item = item;
  d.appOwned = appOwned;
  d.instance = idInst;
  return h;
}

HDDEDATA DataFromBlock(DWORD idInst, HGLOBAL block, std::size_t header, ATOM item, UINT fmt) {
  DWORD size = GlobalSize(block);
  if (size < header) return 0;
  auto* p = static_cast<const BYTE*>(GlobalLock(block));
  HDDEDATA h = p ? NewData(idInst, p + header, static_cast<DWORD>(size - header), item, fmt, false) : 0;
  GlobalUnlock(block);
  return h;
}

HGLOBAL BlockOfData(HDDEDATA h, WORD flags, std::size_t header) {
  Data* d = DataOf(h);
  if (!d) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(header + d->bytes.size()));
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) return 0;
  if (header >= 4) {
    std::int16_t fmt = static_cast<std::int16_t>(d->fmt);
    std::memcpy(p, &flags, 2);
    std::memcpy(p + 2, &fmt, 2);
  }
  std::copy(d->bytes.begin(), d->bytes.end(), p + header);
  GlobalUnlock(block);
  return block;
}

void Release(HDDEDATA h) {
  if (Data* d = DataOf(h); d && !d->appOwned) T().data.erase(h);
}

void FreeInstanceData(DWORD idInst) {
  std::erase_if(T().data, [idInst](const auto& e) { return e.second.instance == idInst; });
}

}  // namespace win::ddeml

namespace win {
using namespace ddeml;

HDDEDATA DdeCreateDataHandle(DWORD idInst, const void* source, DWORD size, DWORD offset, HSZ item, UINT fmt,
                             UINT flags) {
  if (!InstanceOf(idInst)) return 0;
  const BYTE* from = source ? static_cast<const BYTE*>(source) + offset : nullptr;
  return NewData(idInst, from, size, AtomOf(item), fmt, (flags & HDATA_APPOWNED) != 0);
}

DWORD DdeGetData(HDDEDATA h, void* out, DWORD max, DWORD offset) {
  Data* d = DataOf(h);
  if (!d) return 0;
  DWORD size = static_cast<DWORD>(d->bytes.size());
  if (!out) return size;
  if (offset >= size) return 0;
  DWORD n = std::min(max, size - offset);
  std::memcpy(out, d->bytes.data() + offset, n);
  return n;
}

BYTE* DdeAccessData(HDDEDATA h, DWORD* size) {
  Data* d = DataOf(h);
  if (!d) return nullptr;
  static BYTE empty = 0;
  if (size) *size = static_cast<DWORD>(d->bytes.size());
  return d->bytes.empty() ? &empty : d->bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA h) { return DataOf(h) ? 1 : 0; }

BOOL DdeFreeDataHandle(HDDEDATA h) {
  if (!DataOf(h)) return 0;
  T().data.erase(h);
  return 1;
}

}  // namespace win
