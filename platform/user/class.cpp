// Window classes: registration, look-up and the class words.
//
// A class is found by name without case: first among the classes of the
// caller's module (any instance of the module that registered it, an
// instance or a block the module's task allocated, such as an input
// field's own data segment), then the global classes (CS_GLOBALCLASS) of any
// instance, then the platform's own. A class cannot be unregistered while a
// window of it lives. Class extra bytes start zeroed.
#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kernel/handles.h"
#include "user/remote.h"
#include "user/dcache.h"
#include "user/msgform.h"
#include "user/wnd.h"
#include "win/resource.h"
#include "win/task.h"

namespace win::user {
namespace {

std::vector<std::unique_ptr<Class>>& Classes() {
  static std::vector<std::unique_ptr<Class>> c;
  return c;
}

ATOM g_nextAtom = 0xC000;

// A resource name: a text, or MAKEINTRESOURCE(id) (a pointer value below 0x10000).
bool IsIntResource(LPCSTR s) { return reinterpret_cast<std::uintptr_t>(s) < 0x10000; }

bool SameName(const Class& c, LPCSTR name) {
  if (IsIntResource(name)) return reinterpret_cast<std::uintptr_t>(name) == c.atom;
  return strcasecmp(c.name.c_str(), name) == 0;
}

// The module an instance stands for; a handle of no known module stands for
// itself.
HANDLE ModuleKey(HINSTANCE inst) {
  const HANDLE m = ModuleOfHandle(inst);
  return m ? m : inst;
}

Class* Find(HINSTANCE inst, LPCSTR name, bool local, bool global, bool system) {
  if (!name) return nullptr;
  const HANDLE module = local ? ModuleKey(inst) : HANDLE{0};
  for (auto& c : Classes()) {
    if (!SameName(*c, name)) continue;
    bool isGlobal = (c->style & CS_GLOBALCLASS) != 0;
    if (c->system ? system : isGlobal ? global : local && ModuleKey(c->inst) == module) return c.get();
  }
  return nullptr;
}

Class* ClassOf(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w ? w->cls : nullptr;
}

bool ExtraOk(const Class* c, int index, int width) {
  return c && index >= 0 && index + width <= static_cast<int>(c->extra.size());
}

ATOM Register(const Proc& proc, UINT style, int clsExtra, int wndExtra, HINSTANCE inst, HICON icon,
              HCURSOR cursor, HBRUSH bg, LPCSTR menu, LPCSTR name, bool system) {
  if (!name || !proc || clsExtra < 0 || wndExtra < 0) return 0;
  if (IsIntResource(name) || !*name) return 0;  // a class is registered by name
  bool global = (style & CS_GLOBALCLASS) != 0;
  if (Find(inst, name, !global && !system, global, system)) return 0;
  auto c = std::make_unique<Class>();
  c->name = name;
  c->atom = g_nextAtom++;
  c->style = style;
  c->proc = proc;
  c->cbClsExtra = clsExtra;
  c->cbWndExtra = wndExtra;
  c->inst = inst;
  c->icon = icon;
  c->cursor = cursor;
  c->background = bg;
  if (menu && IsIntResource(menu)) {
    c->menuIsId = true;
    c->menuName = std::to_string(reinterpret_cast<std::uintptr_t>(menu));
  } else if (menu) {
    c->menuName = menu;
  }
  c->extra.assign(static_cast<std::size_t>(clsExtra), 0);
  c->system = system;
  ATOM atom = c->atom;
  Classes().push_back(std::move(c));
  return atom;
}

template <typename WC>
void Fill(const Class& c, WC* out) {
  out->style = c.style;
  out->cbClsExtra = static_cast<std::int16_t>(c.cbClsExtra);
  out->cbWndExtra = static_cast<std::int16_t>(c.cbWndExtra);
  out->hInstance = c.inst;
  out->hIcon = c.icon;
  out->hCursor = c.cursor;
  out->hbrBackground = c.background;
  out->lpszMenuName = c.menuName.empty() ? nullptr
                      : c.menuIsId ? reinterpret_cast<LPCSTR>(std::stoul(c.menuName))
                                   : c.menuName.c_str();
  out->lpszClassName = c.name.c_str();
}

}  // namespace

Class* FindClass(HINSTANCE inst, const char* name) {
  if (Class* c = Find(inst, name, true, false, false)) return c;
  if (Class* c = Find(inst, name, false, true, false)) return c;
  Class* c = Find(inst, name, false, false, true);
  if (c && !c->cursor && c->builtinCursor) c->cursor = LoadCursor(0, c->builtinCursor);
  return c;
}

ATOM RegisterSystemClass(const w32::WNDCLASS& wc, LPCSTR cursor) {
  ATOM atom = Register(ProcFrom32(wc.lpfnWndProc), wc.style, wc.cbClsExtra, wc.cbWndExtra, wc.hInstance, wc.hIcon,
                       wc.hCursor, wc.hbrBackground, wc.lpszMenuName, wc.lpszClassName, true);
  if (atom) Classes().back()->builtinCursor = cursor;
  return atom;
}

}  // namespace win::user

namespace win {
using namespace user;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc) return 0;
  return Register(ProcFrom16(wc->lpfnWndProc), wc->style, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                  wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, false);
}

ATOM w32::RegisterClass(const w32::WNDCLASS* wc) {
  if (!wc) return 0;
  return Register(ProcFrom32(wc->lpfnWndProc), wc->style, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                  wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, false);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE inst) {
  Class* c = Find(inst, className, true, false, false);
  if (!c) c = Find(inst, className, false, true, false);
  if (!c || ModuleKey(c->inst) != ModuleKey(inst) || c->windows > 0) return 0;
  ReleaseClassDC(c);
  std::erase_if(Classes(), [c](const std::unique_ptr<Class>& p) { return p.get() == c; });
  return 1;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out) {
  Class* c = FindClass(inst, className);
  if (!c || !out) return 0;
  Fill(*c, out);
  out->lpfnWndProc = As16(c->proc);
  return 1;
}

BOOL w32::GetClassInfo(HINSTANCE inst, LPCSTR className, w32::WNDCLASS* out) {
  Class* c = FindClass(inst, className);
  if (!c || !out) return 0;
  Fill(*c, out);
  out->lpfnWndProc = As32(c->proc);
  return 1;
}

int GetClassName(HWND hwnd, LPSTR out, int size) {
  if (remote::IsProxy(hwnd)) return remote::ClassOf(hwnd, out, size);
  Class* c = ClassOf(hwnd);
  if (!c || !out || size <= 0) return 0;
  int n = static_cast<int>(std::min<std::size_t>(c->name.size(), static_cast<std::size_t>(size - 1)));
  std::memcpy(out, c->name.data(), static_cast<std::size_t>(n));
  out[n] = 0;
  return n;
}

WORD GetClassWord(HWND hwnd, int index) {
  Class* c = ClassOf(hwnd);
  if (!c) return 0;
  switch (index) {
    case GCW_HBRBACKGROUND: return c->background;
    case GCW_HCURSOR: return c->cursor;
    case GCW_HICON: return c->icon;
    case GCW_HMODULE: return c->inst;
    case GCW_CBWNDEXTRA: return static_cast<WORD>(c->cbWndExtra);
    case GCW_CBCLSEXTRA: return static_cast<WORD>(c->cbClsExtra);
    case GCW_STYLE: return c->style;
    case GCW_ATOM: return c->atom;
    default: break;
  }
  if (!ExtraOk(c, index, 2)) return 0;
  WORD v;
  std::memcpy(&v, c->extra.data() + index, 2);
  return v;
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
  Class* c = ClassOf(hwnd);
  if (!c) return 0;
  WORD old = GetClassWord(hwnd, index);
  switch (index) {
    case GCW_HBRBACKGROUND: c->background = value; return old;
    case GCW_HCURSOR: c->cursor = value; return old;
    case GCW_HICON: c->icon = value; return old;
    case GCW_HMODULE: c->inst = value; return old;
    case GCW_STYLE: c->style = value; return old;
    case GCW_CBWNDEXTRA: case GCW_CBCLSEXTRA: case GCW_ATOM: return 0;  // fixed at registration
    default: break;
  }
  if (!ExtraOk(c, index, 2)) return 0;
  std::memcpy(c->extra.data() + index, &value, 2);
  return old;
}

LONG GetClassLong(HWND hwnd, int index) {
  Class* c = ClassOf(hwnd);
  if (!ExtraOk(c, index, 4)) return 0;
  LONG v;
  std::memcpy(&v, c->extra.data() + index, 4);
  return v;
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
  Class* c = ClassOf(hwnd);
  if (!ExtraOk(c, index, 4)) return 0;
  LONG old = GetClassLong(hwnd, index);
  std::memcpy(c->extra.data() + index, &value, 4);
  return old;
}

namespace {
template <bool k16>
LONG_PTR ClassLongPtr(HWND hwnd, int index, const LONG_PTR* set) {
  Class* c = ClassOf(hwnd);
  if (!c) return 0;
  if (index == GCL_WNDPROC) {
    LONG_PTR old = k16 ? reinterpret_cast<LONG_PTR>(As16(c->proc)) : reinterpret_cast<LONG_PTR>(As32(c->proc));
    if (set && *set) {
      c->proc = k16 ? ProcFrom16(reinterpret_cast<WNDPROC>(*set)) : ProcFrom32(reinterpret_cast<w32::WNDPROC>(*set));
    }
    return old;
  }
  if (index == GCL_MENUNAME) return reinterpret_cast<LONG_PTR>(c->menuName.c_str());
  if (index < 0) {
    WORD old = set ? SetClassWord(hwnd, index, static_cast<WORD>(*set)) : GetClassWord(hwnd, index);
    return old;
  }
  return set ? SetClassLong(hwnd, index, static_cast<LONG>(*set)) : GetClassLong(hwnd, index);
}
}  // namespace

LONG_PTR GetClassLongPtr(HWND hwnd, int index) { return ClassLongPtr<true>(hwnd, index, nullptr); }
LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) { return ClassLongPtr<true>(hwnd, index, &value); }
LONG_PTR w32::GetClassLongPtr(HWND hwnd, int index) { return ClassLongPtr<false>(hwnd, index, nullptr); }
LONG_PTR w32::SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return ClassLongPtr<false>(hwnd, index, &value);
}

}  // namespace win
