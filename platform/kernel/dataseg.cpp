// A library's data segment: the records of its modules at fixed offsets of
// one global block, the home segment, and its copies.
#include "win/dataseg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win/memory.h"

namespace win {
namespace {

// Every data segment of the process, in the order they were made; never
// destroyed, so that a segment ending late at exit still finds it.
std::vector<DataSegment*>& Segments() {
  static auto* all = new std::vector<DataSegment*>;
  return *all;
}

}  // namespace

DataSegment::DataSegment(const char* name) : name_(name) {
  if (Segments().size() >= kMaxDataSegments) {
    std::fprintf(stderr, "data segment %s: more than %zu segments\n", name_, kMaxDataSegments);
    std::abort();
  }
  Segments().push_back(this);
}

// A library unloaded takes its segment out of the list.
DataSegment::~DataSegment() { std::erase(Segments(), this); }

SegmentSet CurrentSegments() {
  SegmentSet current{};
  std::size_t n = 0;
  for (DataSegment* s : Segments())
    if (s->Used()) current[n++] = {s, s->CurrentSelector()};
  return current;
}

void RestoreSegments(const SegmentSet& segments) {
  for (const SegmentChoice& c : segments) {
    if (!c.segment || std::find(Segments().begin(), Segments().end(), c.segment) == Segments().end()) continue;
    if (!c.segment->Select(c.selector)) c.segment->Select(c.segment->Home());
  }
}

std::size_t DataSegment::Reserve(std::size_t size, std::size_t align, Init init) {
  if (cur_) {
    // A record placed after the segment exists would be missing from it.
    std::fprintf(stderr, "data segment %s: record placed after first use\n", name_);
    std::abort();
  }
  std::size_t at = (reserved_ + align - 1) / align * align;
  reserved_ = at + size;
  entries_.push_back(Entry{at, init});
  return at;
}

void DataSegment::MakeHome() {
  size_ = static_cast<DWORD>(reserved_ < 16 ? 16 : reserved_);
  home_ = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size_);
  auto* base = static_cast<std::byte*>(GlobalLock(home_));
  if (!base) {
    std::fprintf(stderr, "data segment %s: no memory\n", name_);
    std::abort();
  }
  for (const Entry& e : entries_) e.init(base + e.offset);
  cur_ = base;
  curSel_ = home_;
}

bool DataSegment::Switch(SEL sel) {
  if (!cur_) MakeHome();
  void* base;
  DWORD size;
  if (!BlockOf(sel, &base, &size) || size != size_) return false;
  cur_ = static_cast<std::byte*>(base);
  curSel_ = sel;
  return true;
}

SEL DataSegment::Copy(SEL from) {
  if (!cur_) MakeHome();
  void* src;
  DWORD size;
  if (!BlockOf(from, &src, &size) || size != size_) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, size_);
  void* dst = GlobalLock(h);
  if (!dst) return 0;
  BlockOf(from, &src, &size);  // the allocation may not move it, but look again
  std::memcpy(dst, src, size_);
  return h;
}

void DataSegment::FreeCopy(SEL sel) {
  if (!cur_ || sel == home_ || sel == 0) return;
  if (sel == curSel_) Select(home_);
  GlobalFree(sel);
}

}  // namespace win
