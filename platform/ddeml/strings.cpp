// String handles: global atoms (win/atom.h), counted per instance so that
// an instance's end gives back what its program still held.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "ddeml/ddeml_internal.h"
#include "win/atom.h"

namespace win::ddeml {

// Keeps, for each instance, a count of the atom references its program holds as string handles.
// Creating or keeping a handle raises both that count and the global atom's, freeing lowers both,
// and FreeInstanceStrings returns what is left, so the two must change together. AddRef takes
// another reference by adding the atom's name again, and gives 0 for an atom without a name.
ATOM AddRef(ATOM a) {
  char name[256];
  if (!a || !GlobalGetAtomName(a, name, sizeof name)) return 0;
  return GlobalAddAtom(name);
}

void FreeInstanceStrings(Instance& in) {
  // An atom counted three times is deleted three times, once for each reference taken.
  for (auto& [a, n] : in.strings)
    for (int k = 0; k < n; ++k) GlobalDeleteAtom(a);
  in.strings.clear();
}

}  // namespace win::ddeml

namespace win {
using namespace ddeml;

HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR text, int codePage) {
  Instance* in = InstanceOf(idInst);
  if (!in) return 0;
  if (!text || !*text) return 0;
  if (codePage != 0 && codePage != CP_WINANSI) return Fail(idInst, DMLERR_INVALIDPARAMETER, HSZ{0});
  ATOM a = GlobalAddAtom(text);
  if (!a) return Fail(idInst, DMLERR_SYS_ERROR, HSZ{0});
  ++in->strings[a];
  return HszOf(a);
}

// Returns the length without the final zero; a null out just asks for it.
DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR out, DWORD max, int codePage) {
  if (!InstanceOf(idInst) || (codePage != 0 && codePage != CP_WINANSI)) return 0;
  char name[256] = {};
  if (hsz) GlobalGetAtomName(AtomOf(hsz), name, sizeof name);
  DWORD n = static_cast<DWORD>(std::strlen(name));
  if (!out) return n;
  if (max == 0) return 0;
  // Leaves room for the zero: with max 4, "Topic" is cut to "Top" and 3 is returned.
  DWORD copy = std::min(n, max - 1);
  std::memcpy(out, name, copy);
  out[copy] = 0;
  return copy;
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
  Instance* in = InstanceOf(idInst);
  if (!in || !hsz) return 0;
  // Only handles counted for this instance can be freed, so it cannot give up another's reference.
  auto it = in->strings.find(AtomOf(hsz));
  if (it == in->strings.end()) return 0;
  GlobalDeleteAtom(it->first);
  if (--it->second == 0) in->strings.erase(it);
  return 1;
}

BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz) {
  Instance* in = InstanceOf(idInst);
  if (!in || !hsz) return 0;
  ATOM a = AddRef(AtomOf(hsz));
  if (!a) return 0;
  ++in->strings[a];
  return 1;
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
  if (a == b) return 0;
  // A zero handle sorts before any other; two real ones compare by name without case.
  if (!a || !b) return a ? 1 : -1;
  char x[256] = {}, y[256] = {};
  GlobalGetAtomName(AtomOf(a), x, sizeof x);
  GlobalGetAtomName(AtomOf(b), y, sizeof y);
  int c = strcasecmp(x, y);
  return c < 0 ? -1 : c > 0;
}

}  // namespace win
