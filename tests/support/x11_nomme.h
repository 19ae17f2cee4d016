// The X window of a name among `w` and its descendants (0 when none), for
// the tests that drive a program's X window through the server's own input.
// Include it after the platform's and the test framework's headers, whose
// names Xlib's macros (None, Bool) would take.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace kvtest {

inline ::Window XWindowNamed(Display* d, ::Window w, const char* name) {
  char* n = nullptr;
  if (XFetchName(d, w, &n) && n) {
    const bool same = std::string(n) == name;
    XFree(n);
    if (same) return w;
  }
  ::Window root = 0, parent = 0, *kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = XWindowNamed(d, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

}  // namespace kvtest
