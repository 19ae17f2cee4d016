// Menus (see win/menu.h, menu_model.h).
#include "win/menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "kernel/handles.h"
#include "user/menu_model.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"
#include "win/resource.h"

namespace win {
namespace {

using menu::Item;
using menu::Menu;

constexpr UINT kTypeBits = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_POPUP;
constexpr UINT kStateBits =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_HELP | MF_USECHECKBITMAPS;

Menu* M(HMENU h) { return handles::As<Menu>(h, handles::Kind::menu); }

HMENU Create(bool popup) {
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  HMENU h = handles::Add(handles::Kind::menu, m.get());
  if (h) m.release();
  return h;
}

// True when `inner` is `outer` or one of its popups, at any depth.
bool Holds(HMENU outer, HMENU inner, int depth = 0) {
  if (outer == inner) return true;
  const Menu* m = M(outer);
  if (!m || depth > 64) return false;
  for (const Item& i : m->items) {
    if (i.popup && Holds(i.popup, inner, depth + 1)) return true;
  }
  return false;
}

struct Where {
  Menu* menu = nullptr;
  std::size_t index = 0;
};

// The item named by position or command (searching popups, depth first).
Where Locate(HMENU h, UINT item, UINT flags, int depth = 0) {
  Menu* m = M(h);
  if (!m || depth > 64) return {};
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return {};
    return {m, item};
  }
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (it.id == item && !(it.flags & MF_SEPARATOR)) return {m, i};
    if (it.popup) {
      if (Where w = Locate(it.popup, item, flags, depth + 1); w.menu) return w;
    }
  }
  return {};
}

// An item from the arguments of AppendMenu and its kin; false when invalid.
bool MakeItem(HMENU owner, UINT flags, UINT id, LPCSTR content, Item* out) {
  Item it;
  it.flags = flags & (kTypeBits | kStateBits);
  const int types = !!(flags & MF_SEPARATOR) + !!(flags & MF_BITMAP) + !!(flags & MF_OWNERDRAW);
  if (types > 1) return false;
  if (flags & MF_SEPARATOR) {
    it.flags &= ~(MF_POPUP | MF_GRAYED | MF_CHECKED);
    it.flags |= MF_SEPARATOR;
    *out = it;
    return true;
  }
  if (flags & MF_POPUP) {
    if (!M(id) || Holds(id, owner)) return false;
    it.popup = id;
  }
  it.id = id;
  const auto raw = reinterpret_cast<std::uintptr_t>(content);
  if (flags & MF_BITMAP) {
    it.bitmap = static_cast<HBITMAP>(raw & 0xFFFF);
  } else if (flags & MF_OWNERDRAW) {
    it.data = static_cast<DWORD>(raw);
  } else if (content) {
    it.text = content;
  }
  *out = std::move(it);
  return true;
}

void DestroyTree(HMENU h, int depth = 0) {
  Menu* m = M(h);
  if (!m) return;
  handles::Remove(h);
  if (depth < 64) {
    for (const Item& i : m->items) {
      if (i.popup) DestroyTree(i.popup, depth + 1);
    }
  }
  delete m;
}

BOOL Take(HMENU h, UINT position, UINT flags, bool destroy) {
  Where w = Locate(h, position, flags);
  if (!w.menu) return 0;
  HMENU popup = w.menu->items[w.index].popup;
  w.menu->items.erase(w.menu->items.begin() + static_cast<std::ptrdiff_t>(w.index));
  if (destroy && popup) DestroyTree(popup);
  return 1;
}

// Template reading, bounded by `end`.
struct Reader {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool U16(std::uint16_t* v) {
    if (end - p < 2) return false;
    *v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    return true;
  }
  bool Text(std::string* s) {
    const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
    if (!nul) return false;
    s->assign(reinterpret_cast<const char*>(p), static_cast<const std::uint8_t*>(nul) - p);
    p = static_cast<const std::uint8_t*>(nul) + 1;
    return true;
  }
};

bool ReadLevel(Reader& r, HMENU into, int depth) {
  if (depth > 32) return false;
  while (true) {
    std::uint16_t flags = 0;
    std::uint16_t id = 0;
    std::string text;
    if (!r.U16(&flags)) return false;
    if (!(flags & MF_POPUP) && !r.U16(&id)) return false;
    if (!r.Text(&text)) return false;
    const bool last = flags & MF_END;
    UINT f = flags & (kStateBits & ~MF_HILITE);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (!sub) return false;
      if (!ReadLevel(r, sub, depth + 1) || !AppendMenu(into, f | MF_POPUP, sub, text.c_str())) {
        DestroyMenu(sub);
        return false;
      }
    } else if (id == 0 && text.empty() && !(flags & (MF_GRAYED | MF_CHECKED))) {
      AppendMenu(into, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(into, f, id, text.c_str());
    }
    if (last) return true;
  }
}

// The system menus that windows own.
std::map<HWND, HMENU>& SystemMenus() {
  static std::map<HWND, HMENU> m;
  return m;
}

}  // namespace

HMENU CreateMenu() { return Create(false); }
HMENU CreatePopupMenu() { return Create(true); }

BOOL DestroyMenu(HMENU h) {
  if (!M(h)) return 0;
  DestroyTree(h);
  return 1;
}

BOOL IsMenu(HMENU h) { return M(h) != nullptr; }

BOOL AppendMenu(HMENU h, UINT flags, UINT item, LPCSTR content) {
  return InsertMenu(h, 0xFFFF, flags | MF_BYPOSITION, item, content);
}

BOOL InsertMenu(HMENU h, UINT position, UINT flags, UINT item, LPCSTR content) {
  Menu* m = M(h);
  Item it;
  if (!m || !MakeItem(h, flags, item, content, &it)) return 0;
  if (flags & MF_BYPOSITION) {
    std::size_t at = std::min<std::size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    return 1;
  }
  Where w = Locate(h, position, flags);
  if (!w.menu) return 0;
  w.menu->items.insert(w.menu->items.begin() + static_cast<std::ptrdiff_t>(w.index), std::move(it));
  return 1;
}

BOOL ModifyMenu(HMENU h, UINT position, UINT flags, UINT item, LPCSTR content) {
  Where w = Locate(h, position, flags);
  Item it;
  if (!w.menu || !MakeItem(h, flags, item, content, &it)) return 0;
  Item& old = w.menu->items[w.index];
  const HMENU oldPopup = old.popup;
  it.checkedBitmap = old.checkedBitmap;
  it.uncheckedBitmap = old.uncheckedBitmap;
  old = std::move(it);
  if (oldPopup && oldPopup != old.popup) DestroyTree(oldPopup);
  return 1;
}

BOOL RemoveMenu(HMENU h, UINT position, UINT flags) { return Take(h, position, flags, false); }
BOOL DeleteMenu(HMENU h, UINT position, UINT flags) { return Take(h, position, flags, true); }

int EnableMenuItem(HMENU h, UINT item, UINT enable) {
  Where w = Locate(h, item, enable);
  if (!w.menu) return -1;
  Item& it = w.menu->items[w.index];
  const int old = static_cast<int>(it.flags & (MF_GRAYED | MF_DISABLED));
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

int CheckMenuItem(HMENU h, UINT item, UINT check) {
  Where w = Locate(h, item, check);
  if (!w.menu) return -1;
  Item& it = w.menu->items[w.index];
  const int old = static_cast<int>(it.flags & MF_CHECKED);
  it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL HiliteMenuItem(HWND, HMENU h, UINT item, UINT hilite) {
  Where w = Locate(h, item, hilite);
  if (!w.menu) return 0;
  Item& it = w.menu->items[w.index];
  it.flags = (it.flags & ~MF_HILITE) | (hilite & MF_HILITE);
  return 1;
}

BOOL SetMenuItemBitmaps(HMENU h, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  Where w = Locate(h, position, flags);
  if (!w.menu) return 0;
  Item& it = w.menu->items[w.index];
  it.uncheckedBitmap = unchecked;
  it.checkedBitmap = checked;
  if (unchecked || checked) it.flags |= MF_USECHECKBITMAPS;
  else it.flags &= ~MF_USECHECKBITMAPS;
  return 1;
}

int GetMenuState(HMENU h, UINT item, UINT flags) {
  Where w = Locate(h, item, flags);
  if (!w.menu) return -1;
  const Item& it = w.menu->items[w.index];
  UINT state = it.flags & ~MF_USECHECKBITMAPS;
  if (it.popup) {
    const Menu* sub = M(it.popup);
    state = (state & 0xFF) | (static_cast<UINT>(sub ? std::min<std::size_t>(sub->items.size(), 255) : 0) << 8);
  }
  return static_cast<int>(state);
}

int GetMenuString(HMENU h, UINT item, LPSTR out, int size, UINT flags) {
  Where w = Locate(h, item, flags);
  if (out && size > 0) out[0] = 0;
  if (!w.menu) return 0;
  const Item& it = w.menu->items[w.index];
  if (it.flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) return 0;
  if (!out || size <= 0) return static_cast<int>(it.text.size());
  const auto n = std::min<std::size_t>(it.text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, it.text.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

int GetMenuItemCount(HMENU h) {
  const Menu* m = M(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int position) {
  const Menu* m = M(h);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return 0xFFFF;
  const Item& it = m->items[static_cast<std::size_t>(position)];
  return it.popup ? 0xFFFF : it.id;
}

HMENU GetSubMenu(HMENU h, int position) {
  const Menu* m = M(h);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return 0;
  return m->items[static_cast<std::size_t>(position)].popup;
}

HMENU LoadMenuIndirect(const void* menuTemplate) {
  if (!menuTemplate) return 0;
  // Bounded by the global block holding it, else by the 64 KiB a template can span.
  void* base = nullptr;
  DWORD size = 0;
  std::size_t bytes = 0xFFFF;
  if (BlockOf(SelectorOf(menuTemplate), &base, &size)) {
    bytes = static_cast<std::size_t>(static_cast<const std::uint8_t*>(base) + size -
                                     static_cast<const std::uint8_t*>(menuTemplate));
  }
  return menu::FromTemplate({static_cast<const std::uint8_t*>(menuTemplate), bytes});
}

HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResource(inst, name, RT_MENU);
  HGLOBAL g = r ? LoadResource(inst, r) : 0;
  if (!g) return 0;
  HMENU m = menu::FromTemplate({static_cast<const std::uint8_t*>(LockResource(g)), SizeofResource(inst, r)});
  GlobalUnlock(g);
  FreeResource(g);
  return m;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
  // Copies of windows that are gone are freed first.
  auto& copies = SystemMenus();
  for (auto it = copies.begin(); it != copies.end();) {
    if (!IsWindow(it->first) || !IsMenu(it->second)) {
      DestroyMenu(it->second);
      it = copies.erase(it);
    } else {
      ++it;
    }
  }
  if (!IsWindow(window)) return 0;
  auto it = copies.find(window);
  if (revert) {
    if (it != copies.end()) {
      DestroyMenu(it->second);
      copies.erase(it);
    }
    return 0;
  }
  if (it != copies.end()) return it->second;
  HMENU m = CreatePopupMenu();
  if (!m) return 0;
  // An MDI document's menu closes with Ctrl+F4 and goes to the next one;
  // an application's closes with Alt+F4 and switches tasks.
  const bool document = (GetWindowLong(window, GWL_STYLE) & WS_CHILD) != 0;
  AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, document ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  if (document) AppendMenu(m, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  else AppendMenu(m, MF_STRING, SC_TASKLIST, "S&witch To...\tCtrl+Esc");
  copies[window] = m;
  menu::SyncSystemMenu(window, m);
  return m;
}

namespace menu {

const Menu* Of(HMENU h) { return M(h); }

void SyncSystemMenu(HWND window, HMENU menu) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
  const bool iconic = IsIconic(window), zoomed = IsZoomed(window);
  auto grey = [&](UINT id, bool off) { EnableMenuItem(menu, id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED)); };
  grey(SC_RESTORE, !iconic && !zoomed);
  grey(SC_MOVE, zoomed);
  grey(SC_SIZE, zoomed || iconic || !(style & WS_THICKFRAME));
  grey(SC_MINIMIZE, iconic || !(style & WS_MINIMIZEBOX));
  grey(SC_MAXIMIZE, zoomed || !(style & WS_MAXIMIZEBOX));
}

HMENU FromTemplate(std::span<const std::uint8_t> bytes) {
  Reader r{bytes.data(), bytes.data() + bytes.size()};
  std::uint16_t version = 0;
  std::uint16_t offset = 0;
  if (!r.U16(&version) || !r.U16(&offset) || version != 0 || offset > r.end - r.p) return 0;
  r.p += offset;
  HMENU h = CreateMenu();
  if (!h) return 0;
  if (!ReadLevel(r, h, 0)) {
    DestroyMenu(h);
    return 0;
  }
  return h;
}

}  // namespace menu
}  // namespace win
