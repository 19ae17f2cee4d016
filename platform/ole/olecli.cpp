// The OLE 1 client library, OLECLI.so (win/olecli.h).
//
// An object keeps what draws and saves it without its server: class,
// names, native data and the presentation metafile. Its server is started
// only to create, edit or run a verb, over the link of win/olelink.h; what
// the server sends back (data, notifications, the answer to a request)
// reaches the object through the link's hidden window, that is while the
// client takes its messages. One request at a time per object: a call
// made while one is pending answers OLE_BUSY.
//
// Every entry checks that its object is one it made and has not released
// (OLE_ERROR_OBJECT otherwise), so a stale pointer is refused, not used.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "ole/ole1stream.h"
#include "win/clipboard.h"
#include "win/dc.h"
#include "win/dos.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/olecli.h"
#include "win/olelink.h"
#include "win/registry.h"
#include "win/session.h"
#include "win/task.h"
#include "win/timer.h"

using namespace win;

// What a client holds.
struct win::OLEOBJECT {
  LPOLECLIENT client = nullptr;
  LHCLIENTDOC doc = 0;
  ole1::Object data;      // what the stream holds (an embedding's topic and item are empty)
  std::string name;       // the client's name of the object
  std::string hostClient, hostDoc;
  std::unique_ptr<olelink::Channel> link;
  bool everAnswered = false;  // the server answered once: it was launched
  bool died = false;          // the link ended while the object was open
  // the request under way
  std::uint32_t pending = 0;
  OLE_RELEASE_METHOD method = OLE_NONE;
  OLESTATUS releaseError = OLE_OK;
  DWORD deadline = 0;
};

namespace {

constexpr const char* kEdit = "StdFileEditing";
constexpr const char* kStatic = "Static";
constexpr const char* kExecute = "StdExecute";
constexpr UINT kTimerId = 1;

struct Library {
  std::set<LPOLEOBJECT> objects;
  std::set<LHCLIENTDOC> docs;
  LHCLIENTDOC nextDoc = 1;
  std::uint32_t nextRequest = 1;
};

Library& L() {
  static Library l;
  return l;
}

bool Live(LPOLEOBJECT o) { return o && L().objects.count(o); }

int Notify(LPOLEOBJECT o, OLE_NOTIFICATION code) {
  if (!Live(o) || !o->client || !o->client->lpvtbl) return 0;
  return o->client->lpvtbl->CallBack(o->client, code, o);
}

std::string ServerOf(const std::string& cls, const char* protocol) {
  char path[260];
  LONG n = sizeof path;
  std::string key = cls + "\\protocol\\" + protocol + "\\server";
  if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), path, &n) != ERROR_SUCCESS) return {};
  return path;
}

bool ClassKnown(const std::string& cls) {
  HKEY k;
  if (cls.empty() || RegOpenKey(HKEY_CLASSES_ROOT, cls.c_str(), &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void Finish(LPOLEOBJECT o, OLESTATUS error) {
  if (!o->pending) return;
  o->pending = 0;
  o->releaseError = error;
  if (o->link) KillTimer(o->link->Window(), kTimerId);
  Notify(o, OLE_RELEASE);
}

void OnMessage(void* owner, const olelink::Message& m);
void OnClosed(void* owner);

void CheckDeadline(HWND hwnd, UINT, UINT, DWORD) {
  for (LPOLEOBJECT o : std::set<LPOLEOBJECT>(L().objects)) {
    if (!Live(o) || !o->link || o->link->Window() != hwnd || !o->pending) continue;
    if (static_cast<std::int32_t>(GetTickCount() - o->deadline) < 0) continue;
    if (Notify(o, OLE_QUERY_RETRY)) {
      o->deadline = GetTickCount() + olelink::AnswerMs();
    } else if (Live(o)) {
      Finish(o, OLE_BUSY);
    }
  }
}

// Starts the class's server on a new link; false when it cannot be started.
bool Connect(LPOLEOBJECT o) {
  if (o->link && o->link->Open()) return true;
  std::string dos = ServerOf(o->data.cls, kEdit), linux;
  if (dos.empty() || dos::LinuxPath(dos.c_str(), &linux) != 0) return false;
  pid_t pid;
  int fd = olelink::Launch(linux, &pid);
  if (fd < 0) return false;
  o->link = std::make_unique<olelink::Channel>(fd, OnMessage, OnClosed, o);
  o->everAnswered = false;
  o->died = false;
  return true;
}

// Sends a request; OLE_WAIT_FOR_RELEASE while it is answered.
OLESTATUS Request(LPOLEOBJECT o, olelink::Kind kind, std::vector<std::string> fields, OLE_RELEASE_METHOD method) {
  if (o->pending) return OLE_BUSY;
  if (!Connect(o)) return OLE_ERROR_LAUNCH;
  olelink::Message m{kind, L().nextRequest++, std::move(fields)};
  if (!o->link->Send(m)) return OLE_ERROR_COMM;
  o->pending = m.id;
  o->method = method;
  o->deadline = GetTickCount() + olelink::AnswerMs();
  SetTimer(o->link->Window(), kTimerId, 500, CheckDeadline);
  if (!o->hostClient.empty())
    o->link->Send({olelink::kHostNames, L().nextRequest++, {o->hostClient, o->hostDoc}});
  return OLE_WAIT_FOR_RELEASE;
}

void OnMessage(void* owner, const olelink::Message& m) {
  auto* o = static_cast<LPOLEOBJECT>(owner);
  if (!Live(o)) return;
  switch (m.kind) {
    case olelink::kReply:
      o->everAnswered = true;
      if (m.id == o->pending) Finish(o, static_cast<OLESTATUS>(std::atoi(m.Field(0).c_str())));
      break;
    case olelink::kData:
      o->everAnswered = true;
      o->data.native = m.Field(0);
      o->data.metafile = m.Field(1);
      o->data.width = std::atoi(m.Field(2).c_str());
      o->data.height = std::atoi(m.Field(3).c_str());
      break;
    case olelink::kNotify: {
      int code = std::atoi(m.Field(0).c_str());
      if (code == OLE_CLOSED && o->link) o->link->Close();
      if (code >= OLE_CHANGED && code <= OLE_RENAMED) Notify(o, static_cast<OLE_NOTIFICATION>(code));
      break;
    }
    default: break;
  }
}

// The link ended without the server's closed notification: it is gone.
void OnClosed(void* owner) {
  auto* o = static_cast<LPOLEOBJECT>(owner);
  if (!Live(o)) return;
  bool launched = o->everAnswered;
  o->died = launched;
  if (o->pending) {
    Finish(o, launched ? OLE_ERROR_COMM : OLE_ERROR_LAUNCH);
    if (!Live(o)) return;
  }
  if (launched) {
    o->releaseError = OLE_ERROR_COMM;
    Notify(o, OLE_CLOSED);
  }
}

LPOLEOBJECT NewObject(LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name) {
  auto* o = new OLEOBJECT;
  o->client = client;
  o->doc = doc;
  o->name = name ? name : "";
  L().objects.insert(o);
  return o;
}

void Free(LPOLEOBJECT o) {
  L().objects.erase(o);
  if (o->link) o->link->Close();
  delete o;
}

bool DocKnown(LHCLIENTDOC doc) { return L().docs.count(doc) != 0; }

OLESTATUS CheckCreate(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPOLEOBJECT* out, OLEOPT_RENDER render) {
  if (!out || !client) return OLE_ERROR_ADDRESS;
  *out = nullptr;
  if (!DocKnown(doc)) return OLE_ERROR_HANDLE;
  if (!protocol || std::strcmp(protocol, kEdit) != 0) return OLE_ERROR_PROTOCOL;
  if (render != olerender_draw && render != olerender_none) return OLE_ERROR_OPTION;
  return OLE_OK;
}

UINT Format(const char* name) { return RegisterClipboardFormat(name); }

HGLOBAL Block(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size() ? bytes.size() : 1));
  if (!h) return 0;
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

std::string Bytes(HANDLE h) {
  if (!h) return {};
  const void* p = GlobalLock(h);
  std::string out(static_cast<const char*>(p), GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

// The metafile of a CF_METAFILEPICT block on the clipboard, with its extent.
bool ClipboardPicture(ole1::Object* o) {
  HANDLE h = GetClipboardData(CF_METAFILEPICT);
  if (!h) return false;
  METAFILEPICT mfp;
  std::memcpy(&mfp, GlobalLock(h), sizeof mfp);
  GlobalUnlock(h);
  HGLOBAL bits = GetMetaFileBits(CopyMetaFile(mfp.hMF, nullptr));
  if (!bits) return false;
  o->metafile = Bytes(bits);
  GlobalFree(bits);
  o->width = mfp.xExt > 0 ? mfp.xExt : 0;
  o->height = mfp.yExt > 0 ? mfp.yExt : 0;
  return true;
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] OLESTATUS OleRegisterClientDoc(LPCSTR, LPCSTR document, LONG, LHCLIENTDOC* out) {
  if (!out || !document) return OLE_ERROR_ADDRESS;
  *out = L().nextDoc++;
  L().docs.insert(*out);
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleRevokeClientDoc(LHCLIENTDOC doc) {
  if (!DocKnown(doc)) return OLE_ERROR_HANDLE;
  for (LPOLEOBJECT o : L().objects)
    if (o->doc == doc) return OLE_ERROR_NOT_EMPTY;
  L().docs.erase(doc);
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleCreate(LPCSTR protocol, LPOLECLIENT client, LPCSTR cls, LHCLIENTDOC doc,
                                                   LPCSTR name, LPOLEOBJECT* out, OLEOPT_RENDER render,
                                                   OLECLIPFORMAT) {
  OLESTATUS s = CheckCreate(protocol, client, doc, out, render);
  if (s != OLE_OK) return s;
  if (!cls || !ClassKnown(cls)) return OLE_ERROR_CLASS;
  LPOLEOBJECT o = NewObject(client, doc, name);
  o->data.cls = cls;
  s = Request(o, olelink::kNew, {cls, o->name}, OLE_CREATE);
  if (s != OLE_WAIT_FOR_RELEASE) {
    Free(o);
    return s;
  }
  *out = o;
  return s;
}

[[gnu::visibility("default")]] OLESTATUS OleCreateFromFile(LPCSTR protocol, LPOLECLIENT client, LPCSTR cls,
                                                           LPCSTR file, LHCLIENTDOC doc, LPCSTR name,
                                                           LPOLEOBJECT* out, OLEOPT_RENDER render, OLECLIPFORMAT) {
  OLESTATUS s = CheckCreate(protocol, client, doc, out, render);
  if (s != OLE_OK) return s;
  if (!file) return OLE_ERROR_NAME;
  std::string c = cls ? cls : "";
  if (c.empty()) {
    // The class registered for the file's extension.
    std::string f = file;
    std::size_t dot = f.rfind('.'), slash = f.find_last_of("\\:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return OLE_ERROR_CLASS;
    char value[130];
    LONG n = sizeof value;
    if (RegQueryValue(HKEY_CLASSES_ROOT, f.substr(dot).c_str(), value, &n) != ERROR_SUCCESS) return OLE_ERROR_CLASS;
    c = value;
  }
  if (!ClassKnown(c)) return OLE_ERROR_CLASS;
  std::string linux;
  if (dos::LinuxPath(file, &linux) != 0 || access(linux.c_str(), R_OK) != 0) return OLE_ERROR_NAME;
  LPOLEOBJECT o = NewObject(client, doc, name);
  o->data.cls = c;
  s = Request(o, olelink::kFromFile, {c, file, o->name}, OLE_CREATEFROMFILE);
  if (s != OLE_WAIT_FOR_RELEASE) {
    Free(o);
    return s;
  }
  *out = o;
  return s;
}

[[gnu::visibility("default")]] OLESTATUS OleLoadFromStream(LPOLESTREAM stream, LPCSTR protocol, LPOLECLIENT client,
                                                           LHCLIENTDOC doc, LPCSTR name, LPOLEOBJECT* out) {
  OLESTATUS s = CheckCreate(protocol, client, doc, out, olerender_draw);
  if (s != OLE_OK) return s;
  if (!stream || !stream->lpstbl) return OLE_ERROR_STREAM;
  ole1::Object data;
  bool ok = ole1::Decode([&](void* to, std::uint32_t n) { return stream->lpstbl->Get(stream, to, n) == n; }, &data);
  if (!ok) return OLE_ERROR_STREAM;
  LPOLEOBJECT o = NewObject(client, doc, name);
  o->data = std::move(data);
  *out = o;
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleSaveToStream(LPOLEOBJECT o, LPOLESTREAM stream) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (!stream || !stream->lpstbl) return OLE_ERROR_STREAM;
  std::string bytes = ole1::Encode(o->data);
  return stream->lpstbl->Put(stream, bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size()
             ? OLE_OK
             : OLE_ERROR_STREAM;
}

[[gnu::visibility("default")]] OLESTATUS OleQuerySize(LPOLEOBJECT o, DWORD* size) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (!size) return OLE_ERROR_ADDRESS;
  *size = static_cast<DWORD>(ole1::Encode(o->data).size());
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleRelease(LPOLEOBJECT o) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (o->link && o->link->Open()) o->link->Send({olelink::kClose, L().nextRequest++, {}});
  Free(o);
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleDelete(LPOLEOBJECT o) { return OleRelease(o); }

[[gnu::visibility("default")]] OLESTATUS OleSetHostNames(LPOLEOBJECT o, LPCSTR client, LPCSTR object) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  o->hostClient = client ? client : "";
  o->hostDoc = object ? object : "";
  if (o->link && o->link->Open()) o->link->Send({olelink::kHostNames, L().nextRequest++, {o->hostClient, o->hostDoc}});
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleQueryBounds(LPOLEOBJECT o, RECT* r) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (!r) return OLE_ERROR_ADDRESS;
  if (o->data.metafile.empty()) return OLE_ERROR_BLANK;
  *r = {0, 0, static_cast<std::int16_t>(std::min(o->data.width, 32767)),
        static_cast<std::int16_t>(std::min(o->data.height, 32767))};
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleDraw(LPOLEOBJECT o, HDC dc, const RECT* bounds, const RECT*, HDC) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (!bounds) return OLE_ERROR_ADDRESS;
  if (o->data.metafile.empty()) return OLE_ERROR_BLANK;
  return ole1::DrawPresentation(dc, *bounds, o->data.metafile) ? OLE_OK : OLE_ERROR_DRAW;
}

[[gnu::visibility("default")]] OLESTATUS OleActivate(LPOLEOBJECT o, UINT verb, BOOL, BOOL, HWND, const RECT*) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (o->data.isStatic) return OLE_ERROR_STATIC;
  return Request(o, olelink::kEdit, {o->data.cls, o->name, o->data.native, std::to_string(verb)}, OLE_ACTIVATE);
}

[[gnu::visibility("default")]] OLESTATUS OleExecute(LPOLEOBJECT o, HGLOBAL commands, UINT) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (ServerOf(o->data.cls, kExecute).empty()) return OLE_ERROR_PROTOCOL;
  std::string text = Bytes(commands);
  text = text.substr(0, text.find('\0'));
  if (!o->link || !o->link->Open()) return OLE_ERROR_NOT_OPEN;
  return Request(o, olelink::kExecute, {text}, OLE_OTHER);
}

[[gnu::visibility("default")]] OLESTATUS OleUpdate(LPOLEOBJECT o) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (o->data.isStatic) return OLE_ERROR_STATIC;
  if (!o->link || !o->link->Open()) return OLE_OK;  // nothing newer than what it holds
  return Request(o, olelink::kUpdate, {}, OLE_UPDATE);
}

[[gnu::visibility("default")]] void* OleQueryProtocol(LPOLEOBJECT o, LPCSTR protocol) {
  if (!Live(o) || !protocol || o->data.isStatic) return nullptr;
  if (std::strcmp(protocol, kEdit) == 0) return o;
  if (std::strcmp(protocol, kExecute) == 0 && !ServerOf(o->data.cls, kExecute).empty()) return o;
  return nullptr;
}

[[gnu::visibility("default")]] OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT o) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  return o->pending ? OLE_BUSY : OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleQueryReleaseError(LPOLEOBJECT o) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  return o->releaseError;
}

[[gnu::visibility("default")]] OLE_RELEASE_METHOD OleQueryReleaseMethod(LPOLEOBJECT o) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  return o->method;
}

[[gnu::visibility("default")]] OLESTATUS OleQueryType(LPOLEOBJECT o, LONG* type) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (!type) return OLE_ERROR_ADDRESS;
  *type = o->data.isStatic ? OT_STATIC : OT_EMBEDDED;
  return OLE_OK;
}

// An embedded object holds all of its data: it is never out of date.
[[gnu::visibility("default")]] OLESTATUS OleQueryOutOfDate(LPOLEOBJECT o) {
  return Live(o) ? OLE_OK : OLE_ERROR_OBJECT;
}

[[gnu::visibility("default")]] OLESTATUS OleQueryName(LPOLEOBJECT o, LPSTR name, UINT* size) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (!name || !size || *size == 0) return OLE_ERROR_ADDRESS;
  std::size_t n = std::min<std::size_t>(o->name.size(), *size - 1u);
  std::memcpy(name, o->name.data(), n);
  name[n] = '\0';
  *size = static_cast<UINT>(n);
  return OLE_OK;
}

// The clipboard must be open: it is emptied and given Native and OwnerLink
// (embedded objects) and the picture.
[[gnu::visibility("default")]] OLESTATUS OleCopyToClipboard(LPOLEOBJECT o) {
  if (!Live(o)) return OLE_ERROR_OBJECT;
  if (!EmptyClipboard()) return OLE_ERROR_CLIPBOARD;
  if (!o->data.isStatic) {
    std::string owner = o->data.cls + '\0' + "Ole" + '\0' + o->name + '\0' + '\0';
    if (!SetClipboardData(Format("Native"), Block(o->data.native)) ||
        !SetClipboardData(Format("OwnerLink"), Block(owner)))
      return OLE_ERROR_CLIPBOARD;
  }
  if (!o->data.metafile.empty()) {
    HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(std::min<std::size_t>(o->data.metafile.size(), 65535)),
                                     reinterpret_cast<const BYTE*>(o->data.metafile.data()));
    METAFILEPICT mfp{MM_ANISOTROPIC, static_cast<std::int16_t>(std::min(o->data.width, 32767)),
                     static_cast<std::int16_t>(std::min(o->data.height, 32767)), mf};
    std::string bytes(reinterpret_cast<const char*>(&mfp), sizeof mfp);
    if (!mf || !SetClipboardData(CF_METAFILEPICT, Block(bytes))) return OLE_ERROR_CLIPBOARD;
  }
  return OLE_OK;
}

[[gnu::visibility("default")]] OLESTATUS OleQueryCreateFromClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT) {
  if (!protocol) return OLE_ERROR_PROTOCOL;
  if (render != olerender_draw && render != olerender_none) return OLE_ERROR_OPTION;
  if (std::strcmp(protocol, kEdit) == 0)
    return IsClipboardFormatAvailable(Format("Native")) && IsClipboardFormatAvailable(Format("OwnerLink"))
               ? OLE_OK
               : OLE_ERROR_FORMAT;
  if (std::strcmp(protocol, kStatic) == 0)
    return IsClipboardFormatAvailable(CF_METAFILEPICT) ? OLE_OK : OLE_ERROR_FORMAT;
  return OLE_ERROR_PROTOCOL;
}

[[gnu::visibility("default")]] OLESTATUS OleCreateFromClip(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc,
                                                           LPCSTR name, LPOLEOBJECT* out, OLEOPT_RENDER render,
                                                           OLECLIPFORMAT format) {
  OLESTATUS s = OleQueryCreateFromClip(protocol, render, format);
  if (s != OLE_OK) return s;
  if (!out || !client) return OLE_ERROR_ADDRESS;
  *out = nullptr;
  if (!DocKnown(doc)) return OLE_ERROR_HANDLE;
  ole1::Object data;
  if (std::strcmp(protocol, kStatic) == 0) {
    data.isStatic = true;
    if (!ClipboardPicture(&data)) return OLE_ERROR_CLIPBOARD;
  } else {
    std::string owner = Bytes(GetClipboardData(Format("OwnerLink")));
    data.cls = owner.substr(0, owner.find('\0'));
    data.native = Bytes(GetClipboardData(Format("Native")));
    if (data.cls.empty()) return OLE_ERROR_FORMAT;
    ClipboardPicture(&data);
  }
  LPOLEOBJECT o = NewObject(client, doc, name);
  o->data = std::move(data);
  *out = o;
  return OLE_OK;
}

}  // extern "C"
