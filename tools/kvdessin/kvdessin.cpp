// KVDESSIN, the object server of this system: a small picture editor
// (lines and texts, dessin.h) that serves embedded objects of the class
// "KvDessin" to OLE clients over the link of win/olelink.h.
//
//   kvdessin -Register     enters the class, its verbs and the program in the
//                          session's registration database (done at install)
//   kvdessin -Embedding    started by a client: serves one object on the link
//                          the client gave, then ends
//   kvdessin -Objet TEXT FILE NAME
//                          writes the object file an OLE field loads of the
//                          picture TEXT's commands draw (how a build makes a
//                          picture object from a readable source)
//   kvdessin               a plain editor
//
// The window shows the sheet at twice its size. Tools: "Trait" (press,
// drag, release: a line), "Texte" (a click places the text, characters
// type it, Enter ends it). "Fichier" > "Mettre à jour" sends the picture
// to the client; "Quitter et revenir" sends it and closes. Every finished
// line or text is sent as a change. While the "À propos" box is up, the
// client's requests are answered busy. Verbs: 0 "Modifier" opens the
// window; 1 "Miroir" turns the picture over and closes at once.
//
// KVDESSIN_SCRIPT names an input script (win/display.h) that drives the
// window, as a person would (the tests' way in).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "dessin.h"
#include "kernel/wholefile.h"
#include "ole/ole1stream.h"
#include "win/dc.h"
#include "win/display.h"
#include "win/dos.h"
#include "win/draw.h"
#include "win/input.h"
#include "win/mapping.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/olecli.h"
#include "win/olelink.h"
#include "win/paint.h"
#include "win/registry.h"
#include "win/resource.h"
#include "win/syscolor.h"
#include "win/task.h"
#include "win/window.h"

using namespace win;
using namespace kvdessin;

namespace {

constexpr int kScale = 2;
constexpr UINT ID_UPDATE = 1, ID_EXIT = 2, ID_LINE = 10, ID_TEXT = 11, ID_ABOUT = 20;
constexpr const char* kClass = "KvDessin";
constexpr const char* kClsid = "{6F1D2A9C-3B47-4E52-9D1A-7C0E5B2F8A61}";

struct Server {
  Dessin picture;
  HWND window = 0;
  HMENU menu = 0;
  UINT tool = ID_LINE;
  bool dragging = false;
  POINT from{};
  int typing = -1;  // the text item being typed, -1 none
  bool modal = false;
  std::unique_ptr<olelink::Channel> link;
  std::string objectName, clientDoc;
};

Server g;

void SendPicture(int code) {
  if (!g.link || !g.link->Open()) return;
  g.link->Send({olelink::kData, 0,
                {Encode(g.picture), Metafile(g.picture), std::to_string(ole1::HimetricOfPixels(kWidth)),
                 std::to_string(ole1::HimetricOfPixels(kHeight))}});
  g.link->Send({olelink::kNotify, 0, {std::to_string(code)}});
}

void Reply(const olelink::Message& m, int status) { g.link->Send({olelink::kReply, m.id, {std::to_string(status)}}); }

void Title() {
  std::string t = "Dessin Korvan";
  if (!g.objectName.empty()) t += " - " + g.objectName + (g.clientDoc.empty() ? "" : " dans " + g.clientDoc);
  SetWindowText(g.window, t.c_str());
}

void Changed() {
  InvalidateRect(g.window, nullptr, TRUE);
  SendPicture(OLE_CHANGED);
}

void Show() {
  ShowWindow(g.window, SW_SHOWNORMAL);
  UpdateWindow(g.window);
}

void Close() {
  SendPicture(OLE_SAVED);
  SendPicture(OLE_CLOSED);
  DestroyWindow(g.window);
}

// One request of the client.
void OnRequest(void*, const olelink::Message& m) {
  if (m.kind == olelink::kClose) {
    g.link->Close();
    DestroyWindow(g.window);
    return;
  }
  if (m.kind == olelink::kHostNames) {
    g.clientDoc = m.Field(0);
    Title();
    return;
  }
  if (g.modal) return Reply(m, OLE_BUSY);
  switch (m.kind) {
    case olelink::kNew:
      g.objectName = m.Field(1);
      Title();
      Show();
      return Reply(m, OLE_OK);
    case olelink::kFromFile:
    case olelink::kEdit: {
      std::string native = m.Field(2), linux;
      if (m.kind == olelink::kFromFile &&
          (dos::LinuxPath(m.Field(1).c_str(), &linux) != 0 || !file::ReadWhole(linux, &native)))
        return Reply(m, OLE_ERROR_OPEN);
      if (!native.empty() && !Decode(native, &g.picture)) return Reply(m, OLE_ERROR_FORMAT);
      g.objectName = m.kind == olelink::kFromFile ? m.Field(2) : m.Field(1);
      Title();
      int verb = m.kind == olelink::kFromFile ? 0 : std::atoi(m.Field(3).c_str());
      if (verb == 1) {
        Mirror(g.picture);
        Reply(m, OLE_OK);
        SendPicture(OLE_CHANGED);
        return Close();
      }
      if (verb != 0) return Reply(m, OLE_ERROR_DOVERB);
      Show();
      if (m.kind == olelink::kFromFile) SendPicture(OLE_CHANGED);
      return Reply(m, OLE_OK);
    }
    case olelink::kExecute:
      if (!Execute(m.Field(0), g.picture)) return Reply(m, OLE_ERROR_COMMAND);
      Changed();
      return Reply(m, OLE_OK);
    case olelink::kUpdate:
      SendPicture(OLE_CHANGED);
      return Reply(m, OLE_OK);
    default: return Reply(m, OLE_ERROR_GENERIC);
  }
}

void OnLinkClosed(void*) {
  if (IsWindow(g.window)) DestroyWindow(g.window);
}

POINT Sheet(LPARAM l) {
  int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l))) / kScale;
  int y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l))) / kScale;
  return {static_cast<std::int16_t>(std::clamp(x, 0, kWidth)), static_cast<std::int16_t>(std::clamp(y, 0, kHeight))};
}

void Command(UINT id) {
  switch (id) {
    case ID_UPDATE: SendPicture(OLE_SAVED); break;
    case ID_EXIT: Close(); break;
    case ID_LINE:
    case ID_TEXT:
      g.tool = id;
      g.typing = -1;
      CheckMenuItem(g.menu, ID_LINE, id == ID_LINE ? MF_CHECKED : MF_UNCHECKED);
      CheckMenuItem(g.menu, ID_TEXT, id == ID_TEXT ? MF_CHECKED : MF_UNCHECKED);
      break;
    case ID_ABOUT:
      g.modal = true;
      MessageBox(g.window, "Dessin Korvan\nServeur d'objets dessin.", "\xC0 propos", MB_OK);
      g.modal = false;
      break;
    default: break;
  }
}

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExt(dc, 1, 1);
      SetViewportExt(dc, kScale, kScale);
      Draw(dc, g.picture);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (g.tool == ID_LINE) {
        g.from = Sheet(l);
        g.dragging = true;
        SetCapture(hwnd);
      } else {
        POINT p = Sheet(l);
        g.picture.items.push_back({Item::ecrit, p.x, p.y, 0, 0, {}});
        g.typing = static_cast<int>(g.picture.items.size()) - 1;
      }
      return 0;
    case WM_LBUTTONUP:
      if (g.dragging) {
        g.dragging = false;
        ReleaseCapture();
        POINT to = Sheet(l);
        g.picture.items.push_back({Item::trait, g.from.x, g.from.y, to.x, to.y, {}});
        Changed();
      }
      return 0;
    case WM_CHAR:
      if (g.typing < 0) return 0;
      if (w == '\r') {
        g.typing = -1;
        Changed();
      } else if (w >= ' ' && g.picture.items[static_cast<std::size_t>(g.typing)].text.size() < 255) {
        g.picture.items[static_cast<std::size_t>(g.typing)].text.push_back(static_cast<char>(w));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_COMMAND: Command(w); return 0;
    case WM_CLOSE: Close(); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hwnd, msg, w, l);
  }
}

HMENU MakeMenu() {
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), tools = CreatePopupMenu(), help = CreatePopupMenu();
  AppendMenu(file, MF_STRING, ID_UPDATE, "&Mettre \xE0 jour");
  AppendMenu(file, MF_STRING, ID_EXIT, "&Quitter et revenir");
  AppendMenu(tools, MF_STRING | MF_CHECKED, ID_LINE, "&Trait");
  AppendMenu(tools, MF_STRING, ID_TEXT, "Te&xte");
  AppendMenu(help, MF_STRING, ID_ABOUT, "\xC0 &propos...");
  AppendMenu(bar, MF_POPUP, file, "&Fichier");
  AppendMenu(bar, MF_POPUP, tools, "&Outils");
  AppendMenu(bar, MF_POPUP, help, "&Aide");
  return bar;
}

bool Register() {
  char path[144];
  GetModuleFileName(0, path, sizeof path);
  struct {
    const char* key;
    const char* value;
  } keys[] = {
      {"KvDessin", "Dessin Korvan"},
      {"KvDessin\\protocol\\StdFileEditing\\server", path},
      {"KvDessin\\protocol\\StdFileEditing\\verb\\0", "Modifier"},
      {"KvDessin\\protocol\\StdFileEditing\\verb\\1", "Miroir"},
      {"KvDessin\\protocol\\StdExecute\\server", path},
      {"KvDessin\\CLSID", kClsid},
      {".DSN", "KvDessin"},
  };
  for (const auto& k : keys)
    if (RegSetValue(HKEY_CLASSES_ROOT, k.key, REG_SZ, k.value, 0) != ERROR_SUCCESS) return false;
  std::string clsid = std::string("CLSID\\") + kClsid;
  return RegSetValue(HKEY_CLASSES_ROOT, clsid.c_str(), REG_SZ, "Dessin Korvan", 0) == ERROR_SUCCESS &&
         RegSetValue(HKEY_CLASSES_ROOT, (clsid + "\\ProgID").c_str(), REG_SZ, kClass, 0) == ERROR_SUCCESS &&
         RegSetValue(HKEY_CLASSES_ROOT, (clsid + "\\LocalServer").c_str(), REG_SZ, path, 0) == ERROR_SUCCESS;
}

// TEXT holds StdExecute commands over any number of lines, those beginning
// with '#' left out. The object file: a 272-byte header (u16 272, 8 bytes
// 0, the class and the object's name in 129 bytes each, u32 the stream's
// size), then the object's OLE 1 stream.
int WriteObject(const char* source, const char* out, const char* name) {
  std::ifstream in(source);
  std::string commands;
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line[0] != '#') commands += line + ' ';
  Dessin d;
  if (!in.eof() || !Execute(commands, d) || std::strlen(name) > 128) {
    std::fprintf(stderr, "kvdessin: %s is no picture's commands, or the name is too long\n", source);
    return 1;
  }
  ole1::Object o;
  o.cls = kClass;
  o.native = Encode(d);
  o.metafile = Metafile(d);
  o.width = ole1::HimetricOfPixels(kWidth);
  o.height = ole1::HimetricOfPixels(kHeight);
  const std::string stream = ole1::Encode(o);
  std::string file(268, '\0');
  file[0] = 0x10;
  file[1] = 0x01;
  std::memcpy(&file[10], kClass, std::strlen(kClass));
  std::memcpy(&file[139], name, std::strlen(name));
  ole1::Put32(file, static_cast<std::uint32_t>(stream.size()));
  file += stream;
  std::ofstream f(out, std::ios::binary | std::ios::trunc);
  if (!(f << file) || !f.flush()) {
    std::fprintf(stderr, "kvdessin: %s cannot be written\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool embedding = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-Register" || a == "/Register") return Register() ? 0 : 1;
    if ((a == "-Objet" || a == "/Objet") && argc == i + 4) return WriteObject(argv[i + 1], argv[i + 2], argv[i + 3]);
    if (a == "-Embedding" || a == "/Embedding") embedding = true;
  }
  if (embedding) {
    int fd = olelink::Inherited();
    if (fd < 0) {
      std::fprintf(stderr, "kvdessin: no valid link from the client\n");
      return 1;
    }
    g.link = std::make_unique<olelink::Channel>(fd, OnRequest, OnLinkClosed, nullptr);
  }
  if (const char* script = std::getenv("KVDESSIN_SCRIPT")) display::LoadInputScript(script);
  MsgBoxOnScreen(true);
  WNDCLASS wc{};
  wc.lpfnWndProc = WndProc;
  wc.hCursor = LoadCursor(0, IDC_CROSS);
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = kClass;
  RegisterClass(&wc);
  RECT r{0, 0, kWidth * kScale, kHeight * kScale};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
  g.menu = MakeMenu();
  g.window = CreateWindow(kClass, "Dessin Korvan", WS_OVERLAPPEDWINDOW, 40, 30, r.right - r.left, r.bottom - r.top, 0,
                          g.menu, 0, nullptr);
  if (!embedding) Show();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  g.link.reset();
  return 0;
}
