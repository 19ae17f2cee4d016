// Dialog templates in the 16-bit resource layout, written in memory: the
// platform's own dialogs (file, print) and the tests make theirs with it.
//
//   DWORD style, BYTE item count, WORD x, y, cx, cy, menu "", class,
//   caption, [WORD points, face when DS_SETFONT], then per item: WORD x, y,
//   cx, cy, id, DWORD style, BYTE class (0x80 button ... 0x85 combo box),
//   text, BYTE 0 (no creation data).
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "win/dialog.h"
#include "win/window.h"

namespace win {

class DialogTemplate {
 public:
  // A font of `points` (0: none) and `face` makes the template DS_SETFONT;
  // `cls` names a window class of the program's own ("": "#32770").
  DialogTemplate(DWORD style, int x, int y, int cx, int cy, const char* caption, int points = 0,
                 const char* face = "", const char* cls = "") {
    Dword(style | (points ? DS_SETFONT : 0));
    count_ = bytes_.size();
    bytes_.push_back(0);
    for (int v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
    Text("");  // no menu
    Text(cls);
    Text(caption);
    if (points) {
      Word(static_cast<WORD>(points));
      Text(face);
    }
  }
  // A control, a child window, visible unless `shown` is false.
  DialogTemplate& Item(BYTE cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy,
                       bool shown = true) {
    for (int v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
    Word(static_cast<WORD>(id));
    Dword(style | WS_CHILD | (shown ? WS_VISIBLE : 0));
    bytes_.push_back(cls);
    Text(text);
    bytes_.push_back(0);
    ++bytes_[count_];
    return *this;
  }
  const void* Data() const { return bytes_.data(); }
  std::size_t Size() const { return bytes_.size(); }

 private:
  void Word(WORD v) {
    bytes_.push_back(static_cast<BYTE>(v));
    bytes_.push_back(static_cast<BYTE>(v >> 8));
  }
  void Dword(DWORD v) {
    Word(static_cast<WORD>(v));
    Word(static_cast<WORD>(v >> 16));
  }
  void Text(const char* s) { bytes_.insert(bytes_.end(), s, s + std::strlen(s) + 1); }

  std::vector<BYTE> bytes_;
  std::size_t count_ = 0;
};

}  // namespace win
