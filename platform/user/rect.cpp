// Rectangles and points: USER's small helpers over RECT.
#include "win/rect.h"

#include <algorithm>

namespace win {
namespace {

std::int16_t S(int v) { return static_cast<std::int16_t>(v); }

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{S(left), S(top), S(right), S(bottom)};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  return SetRect(r, r->left + dx, r->top + dy, r->right + dx, r->bottom + dy);
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  return SetRect(r, r->left - dx, r->top - dy, r->right + dx, r->bottom + dy);
}

BOOL IntersectRect(RECT* to, const RECT* a, const RECT* b) {
  if (!to || !a || !b) return FALSE;
  RECT i{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (Empty(*a) || Empty(*b) || Empty(i)) {
    SetRectEmpty(to);
    return FALSE;
  }
  *to = i;
  return TRUE;
}

BOOL UnionRect(RECT* to, const RECT* a, const RECT* b) {
  if (!to || !a || !b) return FALSE;
  if (Empty(*a) && Empty(*b)) {
    SetRectEmpty(to);
    return FALSE;
  }
  if (Empty(*a)) *to = *b;
  else if (Empty(*b)) *to = *a;
  else
    *to = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL SubtractRect(RECT* to, const RECT* a, const RECT* b) {
  if (!to || !a || !b) return FALSE;
  if (Empty(*a)) {
    SetRectEmpty(to);
    return FALSE;
  }
  RECT i;
  RECT out = *a;
  if (IntersectRect(&i, a, b)) {
    const bool fullWidth = i.left == a->left && i.right == a->right;
    const bool fullHeight = i.top == a->top && i.bottom == a->bottom;
    if (fullWidth && fullHeight) {
      SetRectEmpty(to);
      return FALSE;
    }
    if (fullWidth && i.top == a->top) out.top = i.bottom;
    else if (fullWidth && i.bottom == a->bottom) out.bottom = i.top;
    else if (fullHeight && i.left == a->left) out.left = i.right;
    else if (fullHeight && i.right == a->right) out.right = i.left;
  }
  *to = out;
  return TRUE;
}

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL IsRectEmpty(const RECT* r) { return !r || Empty(*r); }

}  // namespace win
