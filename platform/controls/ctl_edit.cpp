// The EDIT class: single- and multi-line text editing.
//
// The text is kept as typed, lines ending in CR LF. A multi-line edit
// wraps at words to its formatting rectangle unless ES_AUTOHSCROLL; a
// single-line edit scrolls sideways with ES_AUTOHSCROLL and otherwise takes
// no more than fits. The selection runs from an anchor to the caret; Shift
// with a move or a drag extends it. Every change first keeps the text for
// EM_UNDO (typing in a row is one change; undoing twice redoes), then sends
// EN_UPDATE and EN_CHANGE. A change that would pass the limit (EM_LIMITTEXT,
// 30,000 characters by default) or would not fit an edit that cannot scroll
// is cut to what fits and sends EN_MAXTEXT. A password edit shows its
// character in place of each one and gives nothing to the clipboard.
// Tab stops (EM_SETTABSTOPS) are in dialog units, as 16-bit integers.
//
// The text also lives in a moveable block of a local heap, written after
// every change: the heap of the segment named as the edit's instance when it
// holds one (an input field's own block), else a small segment the edit makes
// for itself. A change that does not fit the heap is refused with
// EN_ERRSPACE. A multi-line edit hands its block out (EM_GETHANDLE) and takes
// one of the same heap in its place (EM_SETHANDLE); the block it holds is
// freed with the edit.
//
// The window's own scroll bars keep their range of 0 to 100 and show where
// the first line shown and the left edge lie, in hundredths of the text: a
// thumb dragged or set to 50 goes to the middle.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ctl_common.h"
#include "controls/ctl_register.h"
#include "win/clipboard.h"
#include "win/codepage.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/localheap.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/rgn.h"
#include "win/scroll.h"
#include "win/syscolor.h"
#include "win/text.h"

namespace win::ctl {
namespace {

constexpr std::size_t kDefaultLimit = 30000;
constexpr DWORD kOwnHeap = 256;  // the segment of an edit whose instance has no heap

struct LineSpan {
  std::size_t start;
  std::size_t length;  // without the line break
};

struct Snapshot {
  std::string text;
  std::size_t anchor = 0, caret = 0;
};

struct Edit {
  std::string text;
  std::size_t anchor = 0, caret = 0;
  std::size_t limit = kDefaultLimit;
  bool modified = false;
  bool focus = false;
  bool tracking = false;
  char password = 0;
  bool fmtLines = false;
  // undo
  bool canUndo = false;
  bool typing = false;  // the last change was typing at the caret
  Snapshot undo;
  // layout
  HFONT font = 0;
  int lineHeight = 16;
  int tabWidth = 64;
  std::vector<int> tabs;  // pixels, when set
  std::int16_t widths[256]{};
  bool rectSet = false;
  RECT rect{};  // the formatting rectangle, client coordinates
  std::vector<LineSpan> lines;
  int firstLine = 0;
  int xOffset = 0;
  bool vbar = false, hbar = false;  // made with its scroll bars
  // where the text is kept
  SEL heap = 0;
  bool ownHeap = false;  // made for this edit
  HLOCAL block = 0;      // the text and a zero
};

Instances<Edit>& All() {
  static Instances<Edit> all;
  return all;
}

bool Multi(HWND hwnd) { return (Style(hwnd) & ES_MULTILINE) != 0; }

// --- the text's block ---

// The edit's heap as the one of the Local* calls for a scope.
class InHeap {
 public:
  explicit InHeap(const Edit& e) : saved_(SetLocalSegment(e.heap)) {}
  ~InHeap() { SetLocalSegment(saved_); }
  InHeap(const InHeap&) = delete;
  InHeap& operator=(const InHeap&) = delete;

 private:
  SEL saved_;
};

bool MakeHeap(Edit& e, HINSTANCE inst) {
  if (HasLocalHeap(inst)) {
    e.heap = inst;
    return true;
  }
  e.heap = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, kOwnHeap);
  e.ownHeap = e.heap && LocalInit(e.heap, 0, kOwnHeap - 16);
  if (!e.ownHeap && e.heap) GlobalFree(e.heap);
  if (!e.ownHeap) e.heap = 0;
  return e.ownHeap;
}

// Writes `text` into the block, grown or shrunk to fit; false when the heap
// has no room for it (the block is then as it was).
bool Store(Edit& e, const std::string& text) {
  if (text.size() >= 0xFFFF) return false;
  InHeap in(e);
  UINT bytes = static_cast<UINT>(text.size() + 1);
  HLOCAL h = e.block ? LocalReAlloc(e.block, bytes, LMEM_MOVEABLE) : LocalAlloc(LMEM_MOVEABLE, bytes);
  if (!h) return false;
  e.block = h;
  auto* p = static_cast<char*>(LocalLock(h));
  if (!p) return false;
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  LocalUnlock(h);
  return true;
}

void FreeText(Edit& e) {
  {
    InHeap in(e);
    if (e.block) LocalFree(e.block);
  }
  if (e.ownHeap) GlobalFree(e.heap);
}

// The text of a block of the edit's heap (a block without memory is empty);
// false for a handle that names none.
bool ReadBlock(const Edit& e, HLOCAL h, std::string* text) {
  InHeap in(e);
  if (LocalFlags(h) & LMEM_INVALID_HANDLE) return false;
  text->clear();
  if (const char* p = static_cast<const char*>(LocalLock(h))) {
    text->assign(p, strnlen(p, LocalSize(h)));
    LocalUnlock(h);
  }
  return true;
}
std::size_t SelMin(const Edit& e) { return std::min(e.anchor, e.caret); }
std::size_t SelMax(const Edit& e) { return std::max(e.anchor, e.caret); }

// --- measuring ---

void Measure(HWND hwnd, Edit& e) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOr(e.font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  e.lineHeight = std::max<int>(1, tm.tmHeight);
  e.tabWidth = std::max<int>(1, tm.tmAveCharWidth * 8);
  GetCharWidth(dc, 0, 255, e.widths);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

// What is shown of a character (the password character hides it).
unsigned char Shown(const Edit& e, char c) { return static_cast<unsigned char>(e.password ? e.password : c); }

int NextTab(const Edit& e, int x) {
  for (int t : e.tabs)
    if (t > x) return t;
  int w = e.tabs.empty() ? e.tabWidth : std::max(1, e.tabs.size() == 1 ? e.tabs[0] : e.tabWidth);
  return (x / w + 1) * w;
}

// The x of each character boundary of a line, from 0 (size length + 1).
std::vector<int> Positions(const Edit& e, const LineSpan& ln) {
  std::vector<int> xs{0};
  int x = 0;
  for (std::size_t i = 0; i < ln.length; ++i) {
    char c = e.text[ln.start + i];
    x = (c == '\t' && !e.password) ? NextTab(e, x) : x + e.widths[Shown(e, c)];
    xs.push_back(x);
  }
  return xs;
}

int Width(const Edit& e, const LineSpan& ln) { return Positions(e, ln).back(); }

RECT FormatRect(HWND hwnd, const Edit& e) {
  if (e.rectSet) return e.rect;
  RECT r;
  GetClientRect(hwnd, &r);
  r.left = static_cast<std::int16_t>(r.left + 1);
  r.right = static_cast<std::int16_t>(std::max<int>(r.left, r.right - 1));
  return r;
}

void Layout(HWND hwnd, Edit& e) {
  e.lines.clear();
  const std::string& t = e.text;
  if (!Multi(hwnd)) {
    e.lines.push_back({0, t.size()});
    return;
  }
  bool wrap = !(Style(hwnd) & ES_AUTOHSCROLL);
  RECT r = FormatRect(hwnd, e);
  int width = r.right - r.left;
  std::size_t start = 0;
  while (true) {
    std::size_t end = t.find("\r\n", start);
    std::size_t hard = end == std::string::npos ? t.size() : end;
    // Break the paragraph [start, hard) at words to the width.
    std::size_t s = start;
    while (wrap && s < hard) {
      int x = 0;
      std::size_t i = s, lastSpace = std::string::npos;
      for (; i < hard; ++i) {
        char c = t[i];
        int nx = c == '\t' ? NextTab(e, x) : x + e.widths[static_cast<unsigned char>(c)];
        if (nx > width && i > s) break;
        if (c == ' ' || c == '\t') lastSpace = i;
        x = nx;
      }
      if (i >= hard) break;
      std::size_t cut = lastSpace != std::string::npos && lastSpace >= s ? lastSpace + 1 : i;
      e.lines.push_back({s, cut - s});
      s = cut;
    }
    e.lines.push_back({s, hard - s});
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

int LineOf(const Edit& e, std::size_t index) {
  int n = static_cast<int>(e.lines.size());
  for (int i = n - 1; i >= 0; --i)
    if (e.lines[static_cast<std::size_t>(i)].start <= index) return i;
  return 0;
}

int VisibleLines(HWND hwnd, const Edit& e) {
  RECT r = FormatRect(hwnd, e);
  return std::max(1, (r.bottom - r.top) / e.lineHeight);
}

int AlignOffset(HWND hwnd, const Edit& e, const LineSpan& ln) {
  RECT r = FormatRect(hwnd, e);
  int room = (r.right - r.left) - Width(e, ln);
  DWORD style = Style(hwnd);
  if (room <= 0) return 0;
  if (style & ES_CENTER) return room / 2;
  if (style & ES_RIGHT) return room;
  return 0;
}

POINT CaretPoint(HWND hwnd, const Edit& e, std::size_t index) {
  int line = LineOf(e, index);
  const LineSpan& ln = e.lines[static_cast<std::size_t>(line)];
  std::vector<int> xs = Positions(e, ln);
  std::size_t col = std::min(index - ln.start, ln.length);
  RECT r = FormatRect(hwnd, e);
  return {static_cast<std::int16_t>(r.left + AlignOffset(hwnd, e, ln) + xs[col] - e.xOffset),
          static_cast<std::int16_t>(r.top + (line - e.firstLine) * e.lineHeight)};
}

std::size_t IndexAt(HWND hwnd, const Edit& e, int x, int y) {
  RECT r = FormatRect(hwnd, e);
  int line = e.firstLine + (y < r.top ? -1 : (y - r.top) / e.lineHeight);
  line = std::clamp(line, 0, static_cast<int>(e.lines.size()) - 1);
  const LineSpan& ln = e.lines[static_cast<std::size_t>(line)];
  std::vector<int> xs = Positions(e, ln);
  int px = x - r.left - AlignOffset(hwnd, e, ln) + e.xOffset;
  std::size_t best = 0;
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (std::abs(xs[i] - px) < std::abs(xs[best] - px)) best = i;
  return ln.start + best;
}

// --- showing ---

void Paint(HWND hwnd, HDC dc, Edit& e) {
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH bg = CtlColor(hwnd, dc, CTLCOLOR_EDIT);
  FillRect(dc, &client, bg);
  COLORREF ink = GetTextColor(dc), paper = GetBkColor(dc);
  if (!IsWindowEnabled(hwnd)) ink = GetSysColor(COLOR_GRAYTEXT);
  HGDIOBJ old = SelectObject(dc, FontOr(e.font));
  RECT r = FormatRect(hwnd, e);
  HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  SelectClipRgn(dc, clip);
  bool showSel = e.focus || (Style(hwnd) & ES_NOHIDESEL);
  std::size_t s0 = SelMin(e), s1 = SelMax(e);
  SetBkMode(dc, OPAQUE);
  int visible = VisibleLines(hwnd, e) + 1;
  for (int i = e.firstLine; i < static_cast<int>(e.lines.size()) && i < e.firstLine + visible; ++i) {
    const LineSpan& ln = e.lines[static_cast<std::size_t>(i)];
    std::vector<int> xs = Positions(e, ln);
    int x0 = r.left + AlignOffset(hwnd, e, ln) - e.xOffset;
    int y = r.top + (i - e.firstLine) * e.lineHeight;
    // Plain characters each at its place, a stretch of them at a time.
    std::vector<int> lefts;
    std::string plain;
    auto flush = [&] {
      SetTextColor(dc, ink);
      SetBkColor(dc, paper);
      TextCells(dc, lefts.data(), y, plain.data(), static_cast<int>(plain.size()));
      lefts.clear();
      plain.clear();
    };
    for (std::size_t c = 0; c < ln.length; ++c) {
      std::size_t at = ln.start + c;
      char ch = e.text[at];
      bool sel = showSel && at >= s0 && at < s1;
      RECT cell{static_cast<std::int16_t>(x0 + xs[c]), static_cast<std::int16_t>(y),
                static_cast<std::int16_t>(x0 + xs[c + 1]), static_cast<std::int16_t>(y + e.lineHeight)};
      char shown = static_cast<char>(Shown(e, ch));
      if (ch == '\t' && !e.password) shown = ' ';
      if (!sel && ch != '\t') {
        lefts.push_back(cell.left);
        plain.push_back(shown);
        continue;
      }
      if (!plain.empty()) flush();
      SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
      SetBkColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHT) : paper);
      ExtTextOut(dc, cell.left, y, ETO_OPAQUE | ETO_CLIPPED, &cell, ch == '\t' ? "" : &shown, ch == '\t' ? 0 : 1,
                 nullptr);
    }
    if (!plain.empty()) flush();
  }
  SelectClipRgn(dc, 0);
  DeleteObject(clip);
  SelectObject(dc, old);
}

void PlaceCaret(HWND hwnd, Edit& e) {
  if (!e.focus) return;
  POINT p = CaretPoint(hwnd, e, e.caret);
  SetCaretPos(p.x, p.y);
}

// Scrolls so that the caret shows; notifies the scrolling.
void ScrollToCaret(HWND hwnd, Edit& e) {
  RECT r = FormatRect(hwnd, e);
  int line = LineOf(e, e.caret);
  int visible = VisibleLines(hwnd, e);
  int oldFirst = e.firstLine, oldX = e.xOffset;
  if (line < e.firstLine) e.firstLine = line;
  if (line >= e.firstLine + visible) e.firstLine = line - visible + 1;
  const LineSpan& ln = e.lines[static_cast<std::size_t>(line)];
  int x = Positions(e, ln)[std::min(e.caret - ln.start, ln.length)];
  int width = r.right - r.left;
  if (x - e.xOffset > width) e.xOffset = x - width + width / 4;
  if (x < e.xOffset) e.xOffset = std::max(0, x - width / 4);
  if (e.firstLine != oldFirst && Multi(hwnd)) Notify(hwnd, EN_VSCROLL);
  if (e.xOffset != oldX) Notify(hwnd, EN_HSCROLL);
}

int Widest(const Edit& e) {
  int w = 0;
  for (const LineSpan& ln : e.lines) w = std::max(w, Width(e, ln));
  return w;
}

int LastLine(const Edit& e) { return std::max(0, static_cast<int>(e.lines.size()) - 1); }

// Hundredths of `whole`, and back.
int Percent(int part, int whole) { return whole > 0 ? std::clamp(part * 100 / whole, 0, 100) : 0; }
int OfPercent(int percent, int whole) { return (std::clamp(percent, 0, 100) * whole + 50) / 100; }

// The window's own scroll bars show where the text is.
void SetBars(HWND hwnd, const Edit& e) {
  if (e.vbar) SetScrollPos(hwnd, SB_VERT, Percent(e.firstLine, LastLine(e)), TRUE);
  if (e.hbar) SetScrollPos(hwnd, SB_HORZ, Percent(e.xOffset, Widest(e)), TRUE);
}

void Refresh(HWND hwnd, Edit& e) {
  Layout(hwnd, e);
  e.firstLine = std::clamp(e.firstLine, 0, std::max(0, static_cast<int>(e.lines.size()) - 1));
  ScrollToCaret(hwnd, e);
  SetBars(hwnd, e);
  if (IsWindowVisible(hwnd)) {
    bool caret = e.focus;
    if (caret) HideCaret(hwnd);
    HDC dc = GetDC(hwnd);
    Paint(hwnd, dc, e);
    ReleaseDC(hwnd, dc);
    if (caret) {
      PlaceCaret(hwnd, e);
      ShowCaret(hwnd);
    }
  }
}

// --- changing ---

bool FitsWithoutScrolling(HWND hwnd, Edit& e) {
  DWORD style = Style(hwnd);
  Layout(hwnd, e);
  RECT r = FormatRect(hwnd, e);
  if (!Multi(hwnd)) return (style & ES_AUTOHSCROLL) || Width(e, e.lines[0]) <= r.right - r.left;
  if (style & ES_AUTOVSCROLL) return true;
  return static_cast<int>(e.lines.size()) <= VisibleLines(hwnd, e);
}

std::string Convert(HWND hwnd, std::string s) {
  DWORD style = Style(hwnd);
  if (!s.empty() && (style & ES_UPPERCASE)) AnsiUpperBuff(s.data(), static_cast<UINT>(s.size()));
  else if (!s.empty() && (style & ES_LOWERCASE)) AnsiLowerBuff(s.data(), static_cast<UINT>(s.size()));
  if (!Multi(hwnd)) {
    std::size_t nl = s.find_first_of("\r\n");
    if (nl != std::string::npos) s.resize(nl);
  }
  return s;
}

// Puts `s` in place of the selection; false when nothing of it went in.
bool Replace(HWND hwnd, Edit& e, std::string s, bool typing, bool keepUndo = true) {
  s = Convert(hwnd, s);
  std::size_t s0 = SelMin(e), s1 = SelMax(e);
  if (s.empty() && s0 == s1) return false;
  Snapshot before{e.text, e.anchor, e.caret};
  bool maxed = false;
  std::size_t room = e.limit - std::min(e.limit, e.text.size() - (s1 - s0));
  if (s.size() > room) {
    s.resize(room);
    maxed = true;
  }
  std::string base = e.text;
  base.erase(s0, s1 - s0);
  // Cut what does not fit an edit that cannot scroll.
  for (;;) {
    e.text = base;
    e.text.insert(s0, s);
    if (FitsWithoutScrolling(hwnd, e) || s.empty()) break;
    s.pop_back();
    maxed = true;
  }
  if (maxed) Notify(hwnd, EN_MAXTEXT);
  if (e.text == before.text || !Store(e, e.text)) {
    if (e.text != before.text) Notify(hwnd, EN_ERRSPACE);
    e.text = before.text;
    Layout(hwnd, e);
    return false;
  }
  if (keepUndo && !(typing && e.typing && e.canUndo)) {
    e.undo = before;
    e.canUndo = true;
  }
  e.typing = typing;
  e.anchor = e.caret = s0 + s.size();
  e.modified = true;
  Notify(hwnd, EN_UPDATE);
  Refresh(hwnd, e);
  Notify(hwnd, EN_CHANGE);
  return true;
}

bool ReadOnly(HWND hwnd) { return (Style(hwnd) & ES_READONLY) != 0; }

void Copy(HWND hwnd, Edit& e) {
  if (e.password || SelMin(e) == SelMax(e)) return;
  std::string s = e.text.substr(SelMin(e), SelMax(e) - SelMin(e));
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(s.size() + 1));
  if (h) {
    std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
  }
  CloseClipboard();
}

// The selection to the clipboard and out of the text; nothing leaves a
// password or read-only edit.
void Cut(HWND hwnd, Edit& e) {
  if (ReadOnly(hwnd) || e.password) return;
  Copy(hwnd, e);
  Replace(hwnd, e, "", false);
}

void Paste(HWND hwnd, Edit& e) {
  if (ReadOnly(hwnd) || !OpenClipboard(hwnd)) return;
  std::string s;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (p) s.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  if (!s.empty()) Replace(hwnd, e, s, false);
}

void Undo(HWND hwnd, Edit& e) {
  if (!e.canUndo || ReadOnly(hwnd)) return;
  if (!Store(e, e.undo.text)) {
    Notify(hwnd, EN_ERRSPACE);
    return;
  }
  Snapshot now{e.text, e.anchor, e.caret};
  e.text = e.undo.text;
  e.anchor = e.undo.anchor;
  e.caret = e.undo.caret;
  e.undo = now;
  e.typing = false;
  e.modified = true;
  Notify(hwnd, EN_UPDATE);
  Refresh(hwnd, e);
  Notify(hwnd, EN_CHANGE);
}

// A new text in place of the old: the caret at its start, nothing to undo,
// not modified.
void TakeText(HWND hwnd, Edit& e, std::string text) {
  e.text = std::move(text);
  e.anchor = e.caret = 0;
  e.firstLine = e.xOffset = 0;
  e.canUndo = e.typing = false;
  e.modified = false;
  Layout(hwnd, e);
}

// False (EN_ERRSPACE sent) when the heap has no room for the text.
bool SetText(HWND hwnd, Edit& e, const char* s) {
  std::string text = Convert(hwnd, s ? s : "");
  if (text.size() > e.limit) text.resize(e.limit);
  if (!Store(e, text)) {
    Notify(hwnd, EN_ERRSPACE);
    return false;
  }
  TakeText(hwnd, e, std::move(text));
  return true;
}

// A block of the edit's heap holds the text from now on (the one it held
// is the caller's to free). A handle that names no block changes nothing.
void SetHandle(HWND hwnd, Edit& e, HLOCAL h) {
  std::string text;
  if (!Multi(hwnd) || !ReadBlock(e, h, &text)) return;
  HLOCAL held = e.block;
  e.block = h;
  if (!Store(e, text)) {  // a block without memory gets some
    e.block = held;
    Notify(hwnd, EN_ERRSPACE);
    return;
  }
  TakeText(hwnd, e, std::move(text));
  Refresh(hwnd, e);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// --- moving ---

bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

std::size_t WordLeft(const Edit& e, std::size_t i) {
  while (i > 0 && !IsWordChar(e.text[i - 1])) --i;
  while (i > 0 && IsWordChar(e.text[i - 1])) --i;
  return i;
}

std::size_t WordRight(const Edit& e, std::size_t i) {
  while (i < e.text.size() && IsWordChar(e.text[i])) ++i;
  while (i < e.text.size() && !IsWordChar(e.text[i])) ++i;
  return i;
}

// One character left or right, a line break counting as one.
std::size_t Step(const Edit& e, std::size_t i, int dir) {
  if (dir < 0) {
    if (i == 0) return 0;
    return (i >= 2 && e.text.compare(i - 2, 2, "\r\n") == 0) ? i - 2 : i - 1;
  }
  if (i >= e.text.size()) return e.text.size();
  return e.text.compare(i, 2, "\r\n") == 0 ? i + 2 : i + 1;
}

std::size_t LineMove(HWND hwnd, const Edit& e, std::size_t i, int lines) {
  int line = LineOf(e, i) + lines;
  if (line < 0) return 0;
  if (line >= static_cast<int>(e.lines.size())) return e.text.size();
  POINT p = CaretPoint(hwnd, e, i);
  RECT r = FormatRect(hwnd, e);
  return IndexAt(hwnd, e, p.x, r.top + (line - e.firstLine) * e.lineHeight);
}

void MoveTo(HWND hwnd, Edit& e, std::size_t to, bool extend) {
  e.caret = to;
  if (!extend) e.anchor = to;
  e.typing = false;
  Refresh(hwnd, e);
}

bool KeyDown(HWND hwnd, Edit& e, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const LineSpan& ln = e.lines[static_cast<std::size_t>(LineOf(e, e.caret))];
  switch (vk) {
    case VK_LEFT:
      if (!shift && SelMin(e) != SelMax(e)) return MoveTo(hwnd, e, SelMin(e), false), true;
      MoveTo(hwnd, e, ctrl ? WordLeft(e, e.caret) : Step(e, e.caret, -1), shift);
      return true;
    case VK_RIGHT:
      if (!shift && SelMin(e) != SelMax(e)) return MoveTo(hwnd, e, SelMax(e), false), true;
      MoveTo(hwnd, e, ctrl ? WordRight(e, e.caret) : Step(e, e.caret, 1), shift);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (!Multi(hwnd)) return KeyDown(hwnd, e, vk == VK_UP ? VK_LEFT : VK_RIGHT);
      MoveTo(hwnd, e, LineMove(hwnd, e, e.caret, vk == VK_UP ? -1 : 1), shift);
      return true;
    case VK_PRIOR:
    case VK_NEXT:
      if (!Multi(hwnd)) return false;
      MoveTo(hwnd, e, LineMove(hwnd, e, e.caret, (vk == VK_PRIOR ? -1 : 1) * VisibleLines(hwnd, e)), shift);
      return true;
    case VK_HOME:
      MoveTo(hwnd, e, ctrl ? 0 : ln.start, shift);
      return true;
    case VK_END:
      MoveTo(hwnd, e, ctrl ? e.text.size() : ln.start + ln.length, shift);
      return true;
    case VK_DELETE:
      if (ReadOnly(hwnd)) return true;
      if (shift) {  // cut
        Copy(hwnd, e);
        Replace(hwnd, e, "", false);
      } else {
        if (SelMin(e) == SelMax(e)) e.caret = Step(e, e.caret, 1);
        Replace(hwnd, e, "", false);
      }
      return true;
    case VK_INSERT:
      if (shift) Paste(hwnd, e);
      else if (ctrl) Copy(hwnd, e);
      return true;
    default:
      return false;
  }
}

void Char(HWND hwnd, Edit& e, unsigned char c) {
  switch (c) {
    case 0x03:  // Ctrl+C
      Copy(hwnd, e);
      return;
    case 0x16:  // Ctrl+V
      Paste(hwnd, e);
      return;
    case 0x18:  // Ctrl+X
      Cut(hwnd, e);
      return;
    case 0x1A:  // Ctrl+Z
      Undo(hwnd, e);
      return;
    default:
      break;
  }
  if (ReadOnly(hwnd)) return;
  if (c == 0x08) {
    if (SelMin(e) == SelMax(e)) e.anchor = Step(e, e.caret, -1);
    Replace(hwnd, e, "", false);
    return;
  }
  if (c == '\r') {
    if (Multi(hwnd)) Replace(hwnd, e, "\r\n", false);
    return;
  }
  if (c == '\t' && !Multi(hwnd)) return;
  if (c < 0x20 && c != '\t') return;
  Replace(hwnd, e, std::string(1, static_cast<char>(c)), true);
}

// --- the messages ---

// The edit of a combo box leaves to it the keys of its list.
bool ForCombo(HWND hwnd, w32::UINT msg, UINT vk) {
  HWND parent = GetParent(hwnd);
  char cls[16];
  if (Id(hwnd) != kComboEditId || !parent || !GetClassName(parent, cls, sizeof cls) || strcasecmp(cls, "COMBOBOX"))
    return false;
  if (msg == WM_SYSKEYDOWN) return vk == VK_UP || vk == VK_DOWN;
  if (vk == VK_F4 || vk == VK_UP || vk == VK_DOWN) return true;
  return (vk == VK_RETURN || vk == VK_ESCAPE) && user::Send32(parent, w32::CB_GETDROPPEDSTATE, 0, 0);
}

LRESULT GetLine(const Edit& e, WPARAM32 line, LPARAM l) {
  if (!l || line >= e.lines.size()) return 0;
  auto* buf = reinterpret_cast<char*>(l);
  WORD size;
  std::memcpy(&size, buf, sizeof size);
  const LineSpan& ln = e.lines[line];
  std::size_t n = std::min<std::size_t>(size, ln.length);
  std::memcpy(buf, e.text.data() + ln.start, n);
  return static_cast<LRESULT>(n);
}

void SetSel(HWND hwnd, Edit& e, std::intptr_t start, std::intptr_t end) {
  std::size_t n = e.text.size();
  if (start < 0) {  // no selection: the caret stays
    e.anchor = e.caret;
  } else {
    std::size_t s = std::min<std::size_t>(static_cast<std::size_t>(start), n);
    std::size_t t = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
    e.anchor = s;
    e.caret = t;
  }
  e.typing = false;
  Refresh(hwnd, e);
}

void Scroll(HWND hwnd, Edit& e, int lines, int pixels) {
  int first = std::clamp(e.firstLine + lines, 0, LastLine(e));
  int x = std::max(0, e.xOffset + pixels);
  if (first == e.firstLine && x == e.xOffset) return;
  e.firstLine = first;
  e.xOffset = x;
  SetBars(hwnd, e);
  InvalidateRect(hwnd, nullptr, TRUE);
  PlaceCaret(hwnd, e);
}

LRESULT EditProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    Edit* e = All().Make(hwnd);
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
    if (cs->style & ES_PASSWORD) e->password = '*';
    e->vbar = (cs->style & WS_VSCROLL) != 0;
    e->hbar = (cs->style & WS_HSCROLL) != 0;
    Measure(hwnd, *e);
    if (MakeHeap(*e, cs->hInstance) && SetText(hwnd, *e, cs->lpszName)) return 1;
    if (e->heap) FreeText(*e);
    All().Drop(hwnd);
    return 0;
  }
  Edit* e = All().Get(hwnd);
  if (!e) return w32::DefWindowProc(hwnd, msg, w, l);
  switch (msg) {
    case WM_NCDESTROY:
      FreeText(*e);
      All().Drop(hwnd);
      break;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (!Multi(hwnd)) return code;
      // A multi-line edit takes every key but the dialog's Enter (unless
      // ES_WANTRETURN), Escape and Tab.
      auto* m = reinterpret_cast<const w32::MSG*>(l);
      if (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR)) {
        UINT key = static_cast<UINT>(m->wParam);
        if ((key == VK_RETURN || key == '\r') && !(Style(hwnd) & ES_WANTRETURN)) return code;
        if (key == VK_ESCAPE || key == 0x1B || key == VK_TAB || key == '\t') return code;
      }
      return code | DLGC_WANTALLKEYS;
    }
    case WM_SETTEXT:
      if (!SetText(hwnd, *e, reinterpret_cast<const char*>(l))) return 0;
      if (!Multi(hwnd)) Notify(hwnd, EN_UPDATE);
      Refresh(hwnd, *e);
      if (!Multi(hwnd)) Notify(hwnd, EN_CHANGE);
      return 1;
    case WM_GETTEXT: {
      if (!l || w == 0) return 0;
      std::size_t n = std::min<std::size_t>(e->text.size(), w - 1);
      std::memcpy(reinterpret_cast<char*>(l), e->text.data(), n);
      reinterpret_cast<char*>(l)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e->text.size());
    case WM_SETFONT:
      e->font = static_cast<HFONT>(w);
      Measure(hwnd, *e);
      Layout(hwnd, *e);
      if (e->focus) {
        CreateCaret(hwnd, 0, 1, e->lineHeight);
        ShowCaret(hwnd);
      }
      if (LOWORD(static_cast<DWORD>(l))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return e->font;
    case WM_SIZE:
      Layout(hwnd, *e);
      e->firstLine = std::min(e->firstLine, LastLine(*e));
      SetBars(hwnd, *e);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, *e);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      e->focus = true;
      CreateCaret(hwnd, 0, 1, e->lineHeight);
      PlaceCaret(hwnd, *e);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focus = false;
      // A press whose focus went elsewhere before its release gives the
      // mouse back, or the next click would still come here.
      if (e->tracking && GetCapture() == hwnd) ReleaseCapture();
      e->tracking = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l)));
      int y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l)));
      std::size_t at = IndexAt(hwnd, *e, x, y);
      if (msg == WM_LBUTTONDBLCLK) {
        std::size_t s = at, t = at;
        while (s > 0 && IsWordChar(e->text[s - 1])) --s;
        while (t < e->text.size() && IsWordChar(e->text[t])) ++t;
        e->anchor = s;
        MoveTo(hwnd, *e, t, true);
        return 0;
      }
      e->tracking = true;
      SetCapture(hwnd);
      MoveTo(hwnd, *e, at, (w & MK_SHIFT) != 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->tracking) {
        int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l)));
        int y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l)));
        std::size_t at = IndexAt(hwnd, *e, x, y);
        if (at != e->caret) MoveTo(hwnd, *e, at, true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e->tracking) {
        e->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (ForCombo(hwnd, msg, static_cast<UINT>(w))) return user::Send32(GetParent(hwnd), msg, w, l);
      if (msg == WM_KEYDOWN && KeyDown(hwnd, *e, static_cast<UINT>(w))) return 0;
      break;
    case WM_CHAR:
      Char(hwnd, *e, static_cast<unsigned char>(w));
      return 0;
    case WM_CUT:
      Cut(hwnd, *e);
      return 0;
    case WM_COPY:
      Copy(hwnd, *e);
      return 0;
    case WM_PASTE:
      Paste(hwnd, *e);
      return 0;
    case WM_CLEAR:
      if (!ReadOnly(hwnd)) Replace(hwnd, *e, "", false);
      return 0;
    case WM_UNDO:
    case w32::EM_UNDO:
      Undo(hwnd, *e);
      return e->canUndo ? 1 : 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      int page = msg == WM_VSCROLL ? VisibleLines(hwnd, *e) : 8;
      int step = 0;
      switch (LOWORD(static_cast<DWORD>(w))) {
        case 0: step = -1; break;     // SB_LINEUP
        case 1: step = 1; break;      // SB_LINEDOWN
        case 2: step = -page; break;  // SB_PAGEUP
        case 3: step = page; break;   // SB_PAGEDOWN
        case 4:                       // SB_THUMBPOSITION
        case 5: {                     // SB_THUMBTRACK: hundredths of the text
          int at = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(w)));
          if (msg == WM_HSCROLL) {
            Notify(hwnd, EN_HSCROLL);
            Scroll(hwnd, *e, 0, OfPercent(at, Widest(*e)) - e->xOffset);
            return 0;
          }
          step = OfPercent(at, LastLine(*e)) - e->firstLine;
          break;
        }
        case 6: step = -static_cast<int>(e->lines.size()); break;  // SB_TOP
        case 7: step = static_cast<int>(e->lines.size()); break;   // SB_BOTTOM
        default: break;
      }
      if (LOWORD(static_cast<DWORD>(w)) > 7) return 0;  // SB_ENDSCROLL
      Notify(hwnd, msg == WM_VSCROLL ? EN_VSCROLL : EN_HSCROLL);
      if (msg == WM_VSCROLL) Scroll(hwnd, *e, step, 0);
      else Scroll(hwnd, *e, 0, step * std::max(1, static_cast<int>(e->widths[static_cast<int>('x')])));
      return 0;
    }
    case w32::EM_GETSEL: {
      DWORD s0 = static_cast<DWORD>(SelMin(*e)), s1 = static_cast<DWORD>(SelMax(*e));
      if (w) *reinterpret_cast<DWORD*>(w) = s0;
      if (l) *reinterpret_cast<DWORD*>(l) = s1;
      return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(s0, 0xFFFF), std::min<DWORD>(s1, 0xFFFF)));
    }
    case w32::EM_SETSEL:
      SetSel(hwnd, *e, static_cast<std::intptr_t>(w), l);
      return 1;
    case w32::EM_GETRECT:
      if (l) *reinterpret_cast<RECT*>(l) = FormatRect(hwnd, *e);
      return 0;
    case w32::EM_SETRECT:
    case w32::EM_SETRECTNP:
      if (!l) e->rectSet = false;
      else e->rect = *reinterpret_cast<const RECT*>(l), e->rectSet = true;
      Layout(hwnd, *e);
      if (msg == w32::EM_SETRECT) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case w32::EM_SCROLL: {
      int before = e->firstLine;
      EditProc(hwnd, WM_VSCROLL, w, 0);
      return MAKELONG(static_cast<WORD>(e->firstLine - before), 1);
    }
    case w32::EM_LINESCROLL:
      if (!Multi(hwnd)) return 0;
      Scroll(hwnd, *e, static_cast<int>(l), static_cast<int>(static_cast<std::intptr_t>(w)) * e->widths[static_cast<unsigned char>('x')]);
      return 1;
    case w32::EM_SCROLLCARET:
      ScrollToCaret(hwnd, *e);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case w32::EM_GETMODIFY:
      return e->modified ? 1 : 0;
    case w32::EM_SETMODIFY:
      e->modified = w != 0;
      return 0;
    case w32::EM_GETLINECOUNT:
      return static_cast<LRESULT>(e->lines.size());
    case w32::EM_LINEINDEX: {
      std::intptr_t line = static_cast<std::intptr_t>(w);
      if (static_cast<std::int16_t>(w) == -1 || line == -1) line = LineOf(*e, e->caret);
      if (line < 0 || static_cast<std::size_t>(line) >= e->lines.size()) return -1;
      return static_cast<LRESULT>(e->lines[static_cast<std::size_t>(line)].start);
    }
    case w32::EM_LINELENGTH: {
      std::intptr_t at = static_cast<std::intptr_t>(w);
      if (at == -1 || static_cast<std::int16_t>(w) == -1) {
        // The characters of the selection's lines that are not selected.
        const LineSpan& a = e->lines[static_cast<std::size_t>(LineOf(*e, SelMin(*e)))];
        const LineSpan& b = e->lines[static_cast<std::size_t>(LineOf(*e, SelMax(*e)))];
        return static_cast<LRESULT>((SelMin(*e) - a.start) + (b.start + b.length - std::min(SelMax(*e), b.start + b.length)));
      }
      return static_cast<LRESULT>(e->lines[static_cast<std::size_t>(LineOf(*e, static_cast<std::size_t>(at)))].length);
    }
    case w32::EM_LINEFROMCHAR: {
      std::intptr_t at = static_cast<std::intptr_t>(w);
      if (at == -1 || static_cast<std::int16_t>(w) == -1) return LineOf(*e, SelMin(*e));
      return LineOf(*e, static_cast<std::size_t>(at));
    }
    case w32::EM_REPLACESEL: {
      bool typingBefore = e->typing;
      e->typing = false;
      if (!Replace(hwnd, *e, l ? reinterpret_cast<const char*>(l) : "", false)) e->typing = typingBefore;
      return 0;
    }
    case w32::EM_GETLINE:
      return GetLine(*e, w, l);
    case w32::EM_LIMITTEXT:
      e->limit = w ? static_cast<std::size_t>(w) : 65535;
      return 0;
    case w32::EM_CANUNDO:
      return e->canUndo ? 1 : 0;
    case w32::EM_EMPTYUNDOBUFFER:
      e->canUndo = e->typing = false;
      return 0;
    case w32::EM_FMTLINES:
      e->fmtLines = w != 0;
      return e->fmtLines ? 1 : 0;
    case w32::EM_SETTABSTOPS: {
      e->tabs.clear();
      int unit = std::max(1, e->widths[static_cast<unsigned char>('x')] > 0 ? e->tabWidth / 8 : 1);  // average character width
      auto* stops = reinterpret_cast<const std::int16_t*>(l);
      if (w == 1 && stops) e->tabWidth = std::max(1, stops[0] * unit / 4);
      else if (w == 0) e->tabWidth = unit * 8;
      else
        for (std::size_t i = 0; stops && i < w; ++i) e->tabs.push_back(stops[i] * unit / 4);
      Layout(hwnd, *e);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case w32::EM_SETPASSWORDCHAR:
      if (Multi(hwnd)) return 0;
      e->password = static_cast<char>(w);
      SetWindowLong(hwnd, GWL_STYLE,
                    static_cast<LONG>(e->password ? Style(hwnd) | ES_PASSWORD : Style(hwnd) & ~ES_PASSWORD));
      Layout(hwnd, *e);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case w32::EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(e->password);
    case w32::EM_GETFIRSTVISIBLELINE:
      return Multi(hwnd) ? e->firstLine : 0;
    case w32::EM_GETHANDLE:
      return Multi(hwnd) ? e->block : 0;
    case w32::EM_SETHANDLE:
      SetHandle(hwnd, *e, static_cast<HLOCAL>(w));
      return 0;
    case w32::EM_SETREADONLY:
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(w ? Style(hwnd) | ES_READONLY : Style(hwnd) & ~ES_READONLY));
      return 1;
    default:
      break;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

void RegisterEdit() { RegisterControl("EDIT", EditProc, user::ControlKind::edit, CS_DBLCLKS, IDC_IBEAM); }

}  // namespace win::ctl
