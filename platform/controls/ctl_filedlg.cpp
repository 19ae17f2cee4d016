// The file-open and file-save dialogs (see win/commdlg.h), a dialog of the
// platform laid out from a template in code (or the caller's, with the same
// control ids) and driven by its own procedure over the DOS file services,
// the caller's hook first.
//
// The directory list is a tree drawn by the dialog (owner-drawn): the
// folders from the drive's root down to the current one, open and each
// indented under the one before, then the current folder's subfolders,
// closed, one step further in. Each item's data is its depth (low word) and
// whether it is open (high word 0) or closed (1). The drive list shows each
// mapped drive as its picture and "x: ", the item's data being its kind.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ctl_commdlg.h"
#include "controls/ctl_common.h"
#include "controls/ctl_filepics.h"
#include "controls/dlg_template.h"
#include "win/commdlg.h"
#include "win/dc.h"
#include "win/dialog.h"
#include "win/dos.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/session.h"
#include "win/syscolor.h"
#include "win/text.h"

namespace win {
namespace {

using ctl::DrawFilePicture;
using ctl::DrivePicture;
using ctl::FilePicture;
using ctl::kFilePictureHeight;
using ctl::kFilePictureWidth;

DWORD g_error = 0;


constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kList = 0x83, kCombo = 0x85;
constexpr int kIndent = 8;       // a folder's picture lies this much right of its parent's
constexpr WORD kOpen = 0, kClosed = 1;
constexpr int kCheckBox = 13 + 4;  // a check box's square and the gap before its text

struct FileDialog {
  OPENFILENAME* ofn;
  bool save;
  bool started = false;  // the hook had WM_INITDIALOG
  std::string folder;   // "C:\DATA" (no trailing '\' but at the root: "C:\")
  std::string pattern;  // "*.TXT"
  std::vector<std::string> patterns;
  LPOFNHOOKPROC Hook() const { return started && (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr; }
  LPARAM Caller() const { return reinterpret_cast<LPARAM>(ofn); }
  HWND Owner() const { return ofn->hwndOwner; }
  bool Multi() const { return (ofn->Flags & OFN_ALLOWMULTISELECT) != 0; }
};

std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The folders of a path from the root down: "C:\A\B" gives "c:\", "a", "b".
std::vector<std::string> Folders(const std::string& folder) {
  std::vector<std::string> out{Lower(folder.substr(0, 3))};
  for (std::size_t at = 3; at < folder.size();) {
    std::size_t end = folder.find('\\', at);
    if (end == std::string::npos) end = folder.size();
    if (end > at) out.push_back(Lower(folder.substr(at, end - at)));
    at = end + 1;
  }
  return out;
}

void AddDir(HWND dirs, const std::string& name, int depth, WORD kind) {
  LRESULT i = SendMessage(dirs, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  if (i >= 0) SendMessage(dirs, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(MAKELONG(depth, kind)));
}

void FillDirs(HWND dlg, const FileDialog& f) {
  HWND dirs = GetDlgItem(dlg, kOfnDirs);
  SendMessage(dirs, WM_SETREDRAW, FALSE, 0);
  SendMessage(dirs, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> path = Folders(f.folder);
  for (std::size_t i = 0; i < path.size(); ++i) AddDir(dirs, path[i], static_cast<int>(i), kOpen);
  std::vector<std::string> subs;
  dos::FindBuffer fb{};
  for (WORD e = dos::FindFirst(Join(f.folder, "*.*").c_str(), dos::ATTR_DIRECTORY, &fb); e == 0; e = dos::FindNext(&fb))
    if ((fb.attrib & dos::ATTR_DIRECTORY) && fb.name[0] != '.') subs.push_back(Lower(fb.name));
  std::sort(subs.begin(), subs.end());
  for (const std::string& s : subs) AddDir(dirs, s, static_cast<int>(path.size()), kClosed);
  SendMessage(dirs, LB_SETCURSEL, static_cast<WPARAM>(path.size() - 1), 0);
  SendMessage(dirs, WM_SETREDRAW, TRUE, 0);
}

// The folder an item of the directory list stands for.
std::string DirOf(HWND dlg, const FileDialog& f, int i) {
  HWND dirs = GetDlgItem(dlg, kOfnDirs);
  char buf[64] = {};
  if (SendMessage(dirs, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)) <= 0) return {};
  DWORD data = static_cast<DWORD>(SendMessage(dirs, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  if (HIWORD(data) == kClosed) return Join(f.folder, buf);
  std::vector<std::string> path = Folders(f.folder);
  std::string out = f.folder.substr(0, 3);
  for (std::size_t k = 1; k <= LOWORD(data) && k < path.size(); ++k) out = Join(out, path[k]);
  return out;
}

void Fill(HWND dlg, FileDialog& f) {
  HWND files = GetDlgItem(dlg, kOfnFiles);
  SendMessage(files, LB_RESETCONTENT, 0, 0);
  dos::FindBuffer fb{};
  // A pattern may hold several, separated by ';'.
  std::size_t at = 0;
  while (at <= f.pattern.size()) {
    std::size_t semi = f.pattern.find(';', at);
    std::string one = f.pattern.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    if (!one.empty())
      for (WORD e = dos::FindFirst(Join(f.folder, one).c_str(), dos::ATTR_READONLY | dos::ATTR_ARCHIVE, &fb); e == 0;
           e = dos::FindNext(&fb))
        if (!(fb.attrib & dos::ATTR_DIRECTORY) &&
            SendMessage(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(Lower(fb.name).c_str())) == LB_ERR)
          SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Lower(fb.name).c_str()));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  FillDirs(dlg, f);
  SetDlgItemText(dlg, kOfnFolder, Lower(f.folder).c_str());
  HWND drives = GetDlgItem(dlg, kOfnDrives);
  char want[3] = {static_cast<char>(std::tolower(f.folder[0])), ':', 0};
  SendMessage(drives, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(want));
}

// --- the owner-drawn items ---

// A picture, then the text, highlighted when selected and framed when it
// has the focus.
void DrawPictureItem(const DRAWITEMSTRUCT& d, int x, FilePicture picture, const std::string& text) {
  HDC dc = d.hDC;
  FillRect(dc, &d.rcItem, ctl::SysBrush(COLOR_WINDOW));
  DrawFilePicture(dc, x, (d.rcItem.top + d.rcItem.bottom - kFilePictureHeight) / 2, picture);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE extent{};
  GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  int left = x + kFilePictureWidth + 3;
  RECT t{static_cast<std::int16_t>(left), d.rcItem.top,
         static_cast<std::int16_t>(std::min<int>(d.rcItem.right, left + extent.cx + 4)), d.rcItem.bottom};
  bool selected = (d.itemState & ODS_SELECTED) != 0;
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ExtTextOut(dc, left + 2, (d.rcItem.top + d.rcItem.bottom - tm.tmHeight) / 2, ETO_OPAQUE | ETO_CLIPPED, &t,
             text.c_str(), static_cast<UINT>(text.size()), nullptr);
  if (d.itemState & ODS_FOCUS) DrawFocusRect(dc, &t);
}

bool DrawItem(const DRAWITEMSTRUCT& d) {
  if (static_cast<std::int16_t>(d.itemID) < 0) return false;
  char buf[64] = {};
  if (d.CtlID == kOfnDirs) {
    SendMessage(d.hwndItem, LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(buf));
    FilePicture picture = HIWORD(d.itemData) == kClosed ? FilePicture::closedFolder : FilePicture::openFolder;
    DrawPictureItem(d, d.rcItem.left + 2 + LOWORD(d.itemData) * kIndent, picture, buf);
    return true;
  }
  if (d.CtlID == kOfnDrives) {
    SendMessage(d.hwndItem, CB_GETLBTEXT, d.itemID, reinterpret_cast<LPARAM>(buf));
    DrawPictureItem(d, d.rcItem.left + 2, DrivePicture(static_cast<UINT>(d.itemData)), buf);
    return true;
  }
  return false;
}

// The tree's pictures take more room than a line of text.
void FitItems(HWND dlg) {
  HWND dirs = GetDlgItem(dlg, kOfnDirs), drives = GetDlgItem(dlg, kOfnDrives);
  int font = ctl::FontMetrics(dirs, static_cast<HFONT>(SendMessage(dirs, WM_GETFONT, 0, 0))).tmHeight;
  int h = std::max(font, kFilePictureHeight + 2);
  if (dirs) SendMessage(dirs, LB_SETITEMHEIGHT, 0, MAKELONG(h, 0));
  if (drives) SendMessage(drives, CB_SETITEMHEIGHT, 0, MAKELONG(h, 0));
}

// The 3.1 layout gives "Read Only" its width in dialog units: in a font
// wider than the system's, the box takes the room up to the dialog's edge,
// and what it still lacks from the gap left of it (up to the directory list).
void FitReadOnly(HWND dlg) {
  HWND box = GetDlgItem(dlg, kOfnReadOnly);
  if (!box) return;
  char text[32];
  GetWindowText(box, text, sizeof text);
  std::string shown;
  for (const char* p = text; *p; ++p)
    if (*p != '&' || p[1] == '&') shown += *p;
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, ctl::FontOr(static_cast<HFONT>(SendMessage(box, WM_GETFONT, 0, 0))));
  SIZE extent{};
  GetTextExtentPoint(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  auto inDialog = [dlg](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    ScreenToClient(dlg, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(dlg, reinterpret_cast<POINT*>(&r.right));
    return r;
  };
  RECT r = inDialog(box), room;
  GetClientRect(dlg, &room);
  int need = kCheckBox + extent.cx + 2;
  if (r.right - r.left >= need) return;
  int right = room.right - 1;
  int leftmost = GetDlgItem(dlg, kOfnDirs) ? inDialog(GetDlgItem(dlg, kOfnDirs)).right + 2 : r.left;
  int left = std::max(leftmost, std::min<int>(r.left, right - need));
  SetWindowPos(box, 0, left, r.top, right - left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ChangeFolder(HWND dlg, FileDialog& f, const std::string& to) {
  std::string full;
  WORD attrib = 0;
  if (dos::FullPath(to.c_str(), &full) || dos::GetAttributes(full.c_str(), &attrib) || !(attrib & dos::ATTR_DIRECTORY)) {
    if (full.size() != 3) return false;  // a drive's root has no attributes to ask
  }
  f.folder = Upper(full);
  Fill(dlg, f);
  return true;
}

bool HasWild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The names typed or chosen with OFN_ALLOWMULTISELECT, separated by spaces.
std::vector<std::string> Names(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The hook's say on the name chosen (FILEOKSTRING): TRUE keeps the dialog.
bool HookRefuses(HWND dlg, const FileDialog& f) {
  if (!f.Hook()) return false;
  return ctl::CallHook(f.Hook(), dlg, RegisterWindowMessage(FILEOKSTRING), 0, reinterpret_cast<LPARAM>(f.ofn)) != 0;
}

// A file open elsewhere that may not be shared: the hook (else a box) says
// whether the name is answered all the same.
bool InUseRefused(HWND dlg, const FileDialog& f, const std::string& full) {
  if (f.ofn->Flags & OFN_SHAREAWARE) return false;
  HFILE h = -1;
  WORD e = dos::Open(full.c_str(), dos::OPEN_ACCESS_READONLY | dos::OPEN_SHARE_DENYNONE, &h);
  if (e == 0) dos::Close(h);
  if (e != dos::ERROR_SHARING_VIOLATION) return false;
  UINT say = f.Hook() ? ctl::CallHook(f.Hook(), dlg, RegisterWindowMessage(SHAREVISTRING), 0,
                                      reinterpret_cast<LPARAM>(full.c_str()))
                      : OFN_SHAREWARN;
  if (say == OFN_SHAREFALLTHROUGH) return false;
  if (say == OFN_SHAREWARN) {
    std::string msg = Lower(full) + "\nThis file is in use by another program.\nChoose another name, or close the file there.";
    MessageBox(dlg, msg.c_str(), "File", MB_OK | MB_ICONEXCLAMATION);
  }
  return true;
}

void Finish(HWND dlg, FileDialog& f) {
  OPENFILENAME& o = *f.ofn;
  if (IsDlgButtonChecked(dlg, kOfnReadOnly)) o.Flags |= OFN_READONLY;
  else o.Flags &= ~OFN_READONLY;
  if (HookRefuses(dlg, f)) return;
  if (!(o.Flags & OFN_NOCHANGEDIR)) dos::ChangeDir(f.folder.c_str());
  EndDialog(dlg, 1);
}

bool Answer(FileDialog& f, const std::string& text, std::size_t offset, std::size_t extension) {
  OPENFILENAME& o = *f.ofn;
  if (!o.lpstrFile || o.nMaxFile < text.size() + 1) {
    g_error = FNERR_BUFFERTOOSMALL;
    if (o.lpstrFile && o.nMaxFile >= 2) *reinterpret_cast<WORD*>(o.lpstrFile) = static_cast<WORD>(text.size() + 1);
    return false;
  }
  std::memcpy(o.lpstrFile, text.c_str(), text.size() + 1);
  o.nFileOffset = static_cast<UINT>(offset);
  o.nFileExtension = static_cast<UINT>(extension);
  return true;
}

// Several names: each in the current folder, each there when it must exist.
void AcceptMany(HWND dlg, FileDialog& f, const std::vector<std::string>& names) {
  std::string text = f.folder;
  for (const std::string& n : names) {
    std::string full = Upper(Join(f.folder, n));
    WORD attrib = 0;
    if (n.find_first_of("\\:") != std::string::npos || HasWild(n) ||
        ((f.ofn->Flags & OFN_FILEMUSTEXIST) && dos::GetAttributes(full.c_str(), &attrib) != 0)) {
      std::string msg = Lower(full) + "\nFile not found.\nPlease verify the correct filename was given.";
      MessageBox(dlg, msg.c_str(), "File", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    text += " " + Upper(n);
  }
  if (!Answer(f, text, f.folder.size() + 1, 0)) {
    EndDialog(dlg, 0);
    return;
  }
  Finish(dlg, f);
}

// OK: a pattern refilters, a folder is entered, a name answers.
void Accept(HWND dlg, FileDialog& f) {
  char buf[260];
  GetDlgItemText(dlg, kOfnEdit, buf, sizeof buf);
  std::string text = buf;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text.empty()) return;
  if (f.Multi() && Names(text).size() > 1) {
    AcceptMany(dlg, f, Names(text));
    return;
  }
  if (HasWild(text)) {
    std::size_t slash = text.find_last_of("\\:");
    if (slash != std::string::npos && !ChangeFolder(dlg, f, text.substr(0, slash + 1))) return;
    f.pattern = Upper(slash == std::string::npos ? text : text.substr(slash + 1));
    Fill(dlg, f);
    SetDlgItemText(dlg, kOfnEdit, Lower(f.pattern).c_str());
    return;
  }
  std::string path = (text.size() > 1 && text[1] == ':') || text[0] == '\\' ? text : Join(f.folder, text);
  std::string full;
  if (dos::FullPath(path.c_str(), &full)) {
    MessageBox(dlg, "The path is not valid.", "File", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  full = Upper(full);
  WORD attrib = 0;
  bool exists = dos::GetAttributes(full.c_str(), &attrib) == 0;
  if (exists && (attrib & dos::ATTR_DIRECTORY)) {
    ChangeFolder(dlg, f, full);
    SetDlgItemText(dlg, kOfnEdit, Lower(f.pattern).c_str());
    return;
  }
  OPENFILENAME& o = *f.ofn;
  std::size_t name = full.find_last_of('\\') + 1;
  if (full.find('.', name) == std::string::npos && o.lpstrDefExt && *o.lpstrDefExt) {
    full += "." + Upper(o.lpstrDefExt);
    exists = dos::GetAttributes(full.c_str(), &attrib) == 0;
  }
  if (!exists && (o.Flags & OFN_FILEMUSTEXIST)) {
    std::string msg = Lower(full) + "\nFile not found.\nPlease verify the correct filename was given.";
    MessageBox(dlg, msg.c_str(), "File", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (exists && InUseRefused(dlg, f, full)) return;
  if (exists && f.save && (o.Flags & OFN_OVERWRITEPROMPT)) {
    std::string msg = Lower(full) + " already exists.\nDo you want to replace it?";
    if (MessageBox(dlg, msg.c_str(), "File", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  }
  std::size_t dot = full.find('.', name);
  if (!Answer(f, full, name, dot == std::string::npos ? full.size() : dot + 1)) {
    EndDialog(dlg, 0);
    return;
  }
  if (o.lpstrFileTitle && o.nMaxFileTitle) {
    std::string title = full.substr(name);
    std::size_t n = std::min<std::size_t>(title.size(), o.nMaxFileTitle - 1);
    std::memcpy(o.lpstrFileTitle, title.c_str(), n);
    o.lpstrFileTitle[n] = 0;
  }
  // The folder the name is in is the one to keep.
  f.folder = full.substr(0, name > 3 ? name - 1 : name);
  Finish(dlg, f);
}

void Init(HWND dlg, FileDialog& f) {
  OPENFILENAME& o = *f.ofn;
  // Filters: description, pattern pairs.
  HWND types = GetDlgItem(dlg, kOfnTypes);
  for (const char* p = o.lpstrFilter; p && *p;) {
    const char* pat = p + std::strlen(p) + 1;
    SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
    f.patterns.push_back(Upper(pat));
    p = pat + std::strlen(pat) + 1;
  }
  int index = o.nFilterIndex >= 1 && o.nFilterIndex <= f.patterns.size() ? static_cast<int>(o.nFilterIndex) - 1 : 0;
  f.pattern = f.patterns.empty() ? "*.*" : f.patterns[static_cast<std::size_t>(index)];
  SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Drives: each mapped one.
  HWND drives = GetDlgItem(dlg, kOfnDrives);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const session::Drive* d = session::DriveOf(letter);
    if (!d) continue;
    char name[4] = {static_cast<char>(std::tolower(letter)), ':', ' ', 0};
    LRESULT i = SendMessage(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (i >= 0) SendMessage(drives, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d->kind));
  }
  FitItems(dlg);
  std::string start = o.lpstrInitialDir && *o.lpstrInitialDir ? o.lpstrInitialDir : ".";
  if (!ChangeFolder(dlg, f, start)) ChangeFolder(dlg, f, ".");
  std::string initial = o.lpstrFile && *o.lpstrFile ? o.lpstrFile : Lower(f.pattern);
  SetDlgItemText(dlg, kOfnEdit, initial.c_str());
  if (o.lpstrTitle) SetWindowText(dlg, o.lpstrTitle);
  CheckDlgButton(dlg, kOfnReadOnly, (o.Flags & OFN_READONLY) ? 1 : 0);
  if (o.Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dlg, kOfnReadOnly), SW_HIDE);
  if (!(o.Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) FitReadOnly(dlg);
}

// The file list's selection into the edit (with several: their names
// separated by spaces), and the hook told.
void SelectionChanged(HWND dlg, FileDialog& f) {
  HWND files = GetDlgItem(dlg, kOfnFiles);
  char buf[64];
  std::string text;
  int caret = static_cast<int>(SendMessage(files, f.Multi() ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
  if (f.Multi()) {
    int n = static_cast<int>(SendMessage(files, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (SendMessage(files, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 &&
          SendMessage(files, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)) > 0)
        text += (text.empty() ? "" : " ") + std::string(buf);
  } else if (caret >= 0 && SendMessage(files, LB_GETTEXT, static_cast<WPARAM>(caret), reinterpret_cast<LPARAM>(buf)) > 0) {
    text = buf;
  }
  if (!text.empty()) SetDlgItemText(dlg, kOfnEdit, text.c_str());
  if (!f.Hook()) return;
  WORD code = CD_LBSELCHANGE;
  if (caret < 0) code = CD_LBSELNOITEMS;
  else if (f.Multi()) code = SendMessage(files, LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0 ? CD_LBSELADD : CD_LBSELSUB;
  ctl::CallHook(f.Hook(), dlg, RegisterWindowMessage(LBSELCHSTRING), kOfnFiles,
                static_cast<LPARAM>(MAKELONG(static_cast<WORD>(caret), code)));
}

LRESULT FileProc(HWND dlg, w32::UINT msg, WPARAM32 w, LPARAM l) {
  LRESULT answer;
  FileDialog* found = ctl::HookFirst(dlg, msg, w, l, Init, &answer);
  if (!found) return answer;
  FileDialog& f = *found;
  if (msg == WM_DRAWITEM) return DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l)) ? TRUE : FALSE;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(static_cast<DWORD>(w)), code = HIWORD(static_cast<DWORD>(w));
  char buf[64];
  HWND dirs = GetDlgItem(dlg, kOfnDirs);
  switch (id) {
    case IDOK:  // in the directory list, Enter opens the folder selected
      if (dirs && GetFocus() == dirs) ChangeFolder(dlg, f, DirOf(dlg, f, static_cast<int>(SendMessage(dirs, LB_GETCURSEL, 0, 0))));
      else Accept(dlg, f);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, 0);
      return TRUE;
    case kOfnFiles:
      if (code == LBN_SELCHANGE) SelectionChanged(dlg, f);
      if (code == LBN_DBLCLK) Accept(dlg, f);
      return TRUE;
    case kOfnDirs:
      if (code == LBN_DBLCLK) ChangeFolder(dlg, f, DirOf(dlg, f, static_cast<int>(SendMessage(dirs, LB_GETCURSEL, 0, 0))));
      return TRUE;
    case kOfnTypes:
      if (code == CBN_SELCHANGE) {
        int i = static_cast<int>(SendDlgItemMessage(dlg, kOfnTypes, CB_GETCURSEL, 0, 0));
        if (i >= 0 && static_cast<std::size_t>(i) < f.patterns.size()) {
          f.pattern = f.patterns[static_cast<std::size_t>(i)];
          f.ofn->nFilterIndex = static_cast<DWORD>(i + 1);
          SetDlgItemText(dlg, kOfnEdit, Lower(f.pattern).c_str());
          Fill(dlg, f);
        }
      }
      return TRUE;
    case kOfnDrives:
      if (code == CBN_SELCHANGE) {
        int i = static_cast<int>(SendDlgItemMessage(dlg, kOfnDrives, CB_GETCURSEL, 0, 0));
        if (i >= 0 && SendDlgItemMessage(dlg, kOfnDrives, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)) >= 2) {
          char drive[4] = {static_cast<char>(std::toupper(buf[0])), ':', 0, 0};
          char cur[64] = {};
          dos::GetCurrentDir(static_cast<BYTE>(drive[0] - 'A' + 1), cur);
          ChangeFolder(dlg, f, std::string(drive) + "\\" + cur);
        }
      }
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL Run(OPENFILENAME* ofn, bool save) {
  g_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    g_error = CDERR_NOHOOK;
    return FALSE;
  }
  // The initial name may hold a folder, wildcards and (several names) spaces.
  for (const char* p = ofn->lpstrFile; p && *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || std::strchr("\"+,;<=>[]|", *p)) {
      g_error = FNERR_INVALIDFILENAME;
      return FALSE;
    }
  DWORD multi = (ofn->Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0;
  DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 264, 134, save ? "Save As" : "Open", 8,
                   "MS Sans Serif");
  t.Item(kStatic, "File &Name:", 1090, SS_LEFT, 6, 6, 76, 9)
      .Item(kEdit, "", kOfnEdit, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 6, 16, 90, 12)
      .Item(kList, "", kOfnFiles, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY | LBS_DISABLENOSCROLL | multi,
            6, 32, 90, 68)
      .Item(kStatic, "&Directories:", 1091, SS_LEFT, 110, 6, 92, 9)
      .Item(kStatic, "", kOfnFolder, SS_LEFT | SS_NOPREFIX, 110, 18, 92, 9)
      .Item(kList, "", kOfnDirs,
            WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_DISABLENOSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
            110, 32, 92, 68)
      .Item(kStatic, "List Files of &Type:", 1089, SS_LEFT, 6, 104, 90, 9)
      .Item(kCombo, "", kOfnTypes, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 6, 114, 90, 36)
      .Item(kStatic, "Dri&ves:", 1092, SS_LEFT, 110, 104, 92, 9)
      .Item(kCombo, "", kOfnDrives,
            CBS_DROPDOWNLIST | CBS_SORT | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 110,
            114, 92, 68)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 6, 50, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 24, 50, 14)
      .Item(kButton, "&Help", kPshHelp, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 46, 50, 14,
            (ofn->Flags & OFN_SHOWHELP) != 0)
      .Item(kButton, "&Read Only", kOfnReadOnly, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 208, 68, 50, 12,
            !(ofn->Flags & OFN_HIDEREADONLY));
  bool byHandle = (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) != 0;
  ctl::ShownTemplate shown = ctl::TemplateFor((ofn->Flags & OFN_ENABLETEMPLATE) != 0, byHandle, ofn->hInstance,
                                              ofn->lpTemplateName, byHandle ? ofn->hInstance : 0, t.Data());
  FileDialog f{ofn, save, false, {}, {}, {}};
  int r = ctl::ShowDialog(shown, byHandle ? 0 : ofn->hInstance, ofn->hwndOwner, FileProc, reinterpret_cast<LPARAM>(&f));
  return r == 1 ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return g_error; }

void ctl::SetCommDlgError(DWORD error) { g_error = error; }

}  // namespace win
