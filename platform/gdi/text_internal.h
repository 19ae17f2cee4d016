// What the text modules share: the DC's realised font, advances, layout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <array>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <vector>

#include "gdi/font_face.h"
#include "gdi/gdi_dc.h"
#include "gdi/text_run.h"

namespace win::gdi {

// Device lengths back in logical units, never negative.
inline std::int32_t LogicalX(const DC& dc, std::int32_t v) {
  return std::abs(ToLogical(dc, v, 0).x - ToLogical(dc, 0, 0).x);
}
inline std::int32_t LogicalY(const DC& dc, std::int32_t v) {
  return std::abs(ToLogical(dc, 0, v).y - ToLogical(dc, 0, 0).y);
}
inline std::int16_t Clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// The DC's selected font realised at its device size (kept with the DC
// while its font, mapping and device stay as they were).
std::shared_ptr<PhysicalFont> FontOfDC(DC& dc);
// Device advances of each character: the given widths (logical), else the
// font's with character extra and justification; the array from `mem`.
std::pmr::vector<std::int32_t> Advances(const DC& dc, PhysicalFont& font, const char* text, int count,
                                        const std::int16_t* dx,
                                        std::pmr::memory_resource* mem = std::pmr::get_default_resource());
std::int32_t TextWidth(const DC& dc, PhysicalFont& font, const char* text, int count);
// The run of a text whose baseline starts at `origin` (device): glyphs,
// background box (opaque mode), underline and strike-out.
// Its arrays come from `mem`.
TextRun LayOut(DC& dc, PhysicalFont& font, Point32 origin, const char* text,
               int count, std::span<const std::int32_t> adv,
               std::pmr::memory_resource* mem = std::pmr::get_default_resource());

// Room on the stack for what one text call lays out (its lines, the
// advances and runs of a text of up to kShortText characters), handed out
// in order and freed all at once with the store; past it, the heap.
constexpr std::size_t kShortText = 64;
class ShortTextStore final : public std::pmr::memory_resource {
 public:
  ShortTextStore() = default;
  ShortTextStore(const ShortTextStore&) = delete;
  ShortTextStore& operator=(const ShortTextStore&) = delete;

 private:
  void* do_allocate(std::size_t size, std::size_t align) override {
    const std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (align <= alignof(std::max_align_t) && at <= bytes_.size() && size <= bytes_.size() - at) {
      used_ = at + size;
      return bytes_.data() + at;
    }
    if (!spill_) spill_.emplace();
    return spill_->allocate(size, align);
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // Some 40 lines of DrawText, and a short text's advances, codes and pens.
  alignas(std::max_align_t)
      std::array<std::byte, 32 * 4 * sizeof(std::size_t) + kShortText * (2 * sizeof(std::int32_t) + 2 * sizeof(Point32) + 1)>
          bytes_;
  std::size_t used_ = 0;
  std::optional<std::pmr::monotonic_buffer_resource> spill_;
};
// ExtTextOut past its checks; `advanced` gets the device width drawn.
BOOL TextOutAt(DC& dc, std::int32_t x, std::int32_t y, UINT options, const RECT* rect, const char* text,
               int count, const std::int16_t* dx, std::int32_t* advanced);
// Tabs: the next stop after device position `x`, and a tabbed width.
std::int32_t NextTab(const DC& dc, const PhysicalFont& font, std::int32_t x, int tabs,
                     const std::int16_t* stops);
std::int32_t TabbedWidth(const DC& dc, PhysicalFont& font, const char* text, int count, int tabs,
                         const std::int16_t* stops, std::int32_t start);

// DrawText (DrawTextPlaced with `placed`) with every text through the
// general line breaker, even one that the straight path would draw as it
// stands: tests hold the two paths to the same results.
int DrawTextBroken(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format, RECT* placed);

// A metafile DC records the text output as given (metafile_record.cpp),
// as TextOut's record when `plain`: true when `dc` is one.
bool RecordedText(DC& dc, int x, int y, UINT options, const RECT* rect, const char* text, int count,
                  const std::int16_t* dx, bool plain);

}  // namespace win::gdi
