// The embedded object of the COM layer: IOleObject, IPersistStorage and
// IViewObject2 over the object's OLE 1 form and its server's link.
#include "ole/ole2_objet.h"

#include <cstring>
#include <memory>
#include <vector>

#include "win/clipboard.h"
#include "win/dos.h"
#include "win/message.h"
#include "win/olelink.h"
#include "win/registry.h"
#include "win/task.h"

namespace win::ole2 {
namespace {


struct Objet;
// An interface of the object: its table and the way back to the object.
template <class V>
struct Face {
  const V* lpVtbl;
  Objet* self;
};

struct Objet {
  Face<IOleObjectVtbl> ole;
  Face<IPersistStorageVtbl> persist;
  Face<IViewObject2Vtbl> view;
  ULONG refs = 1;
  CLSID clsid{};
  ole1::Object data;
  IOleClientSite* site = nullptr;
  IAdviseSink* sink = nullptr;      // IOleObject::Advise
  IAdviseSink* viewSink = nullptr;  // IViewObject::SetAdvise
  std::unique_ptr<olelink::Channel> link;
  std::uint32_t nextId = 1;
  std::uint32_t waiting = 0;  // the request whose answer is awaited
  int answer = 0;
  bool answered = false;
  bool dirty = false;
  std::string hostClient, hostDoc;
};

Objet* Of(IOleObject* p) { return reinterpret_cast<Face<IOleObjectVtbl>*>(p)->self; }
Objet* Of(IPersistStorage* p) { return reinterpret_cast<Face<IPersistStorageVtbl>*>(p)->self; }
Objet* Of(IViewObject2* p) { return reinterpret_cast<Face<IViewObject2Vtbl>*>(p)->self; }
IOleObject* Ole(Objet* o) { return reinterpret_cast<IOleObject*>(&o->ole); }

HRESULT Query(Objet* o, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IOleObject)) *out = &o->ole;
  else if (IsEqualGUID(iid, IID_IPersistStorage)) *out = &o->persist;
  else if (IsEqualGUID(iid, IID_IViewObject) || IsEqualGUID(iid, IID_IViewObject2)) *out = &o->view;
  if (!*out) return E_NOINTERFACE;
  ++o->refs;
  return S_OK;
}

ULONG Release(Objet* o) {
  ULONG n = --o->refs;
  if (n) return n;
  if (o->link && o->link->Open()) o->link->Send({olelink::kClose, o->nextId++, {}});
  ReleaseOf(o->site);
  ReleaseOf(o->sink);
  ReleaseOf(o->viewSink);
  delete o;
  return 0;
}

void OnMessage(void* owner, const olelink::Message& m) {
  auto* o = static_cast<Objet*>(owner);
  switch (m.kind) {
    case olelink::kReply:
      if (m.id == o->waiting) {
        o->answered = true;
        o->answer = std::atoi(m.Field(0).c_str());
      }
      break;
    case olelink::kData:
      o->data.native = m.Field(0);
      o->data.metafile = m.Field(1);
      o->data.width = std::atoi(m.Field(2).c_str());
      o->data.height = std::atoi(m.Field(3).c_str());
      o->dirty = true;
      break;
    case olelink::kNotify: {
      // Kept alive through the calls: a sink may release the object.
      ++o->refs;
      int code = std::atoi(m.Field(0).c_str());
      if (code == OLE_CHANGED) {
        if (o->viewSink) o->viewSink->lpVtbl->OnViewChange(o->viewSink, DVASPECT_CONTENT, -1);
        if (o->sink) o->sink->lpVtbl->OnViewChange(o->sink, DVASPECT_CONTENT, -1);
      } else if (code == OLE_SAVED) {
        if (o->site) o->site->lpVtbl->SaveObject(o->site);
        if (o->sink) o->sink->lpVtbl->OnSave(o->sink);
      } else if (code == OLE_RENAMED) {
        if (o->sink) o->sink->lpVtbl->OnRename(o->sink, nullptr);
      } else if (code == OLE_CLOSED) {
        if (o->link) o->link->Close();
        if (o->sink) o->sink->lpVtbl->OnClose(o->sink);
      }
      Release(o);
      break;
    }
    default: break;
  }
}

void OnClosed(void* owner) {
  auto* o = static_cast<Objet*>(owner);
  ++o->refs;
  if (o->sink) o->sink->lpVtbl->OnClose(o->sink);
  Release(o);
}

// Sends a request, starting the server when needed, and waits for its
// answer while the task's messages are taken.
HRESULT Ask(Objet* o, olelink::Kind kind, std::vector<std::string> fields) {
  if (!o->link || !o->link->Open()) {
    char path[260];
    LONG n = sizeof path;
    std::string key = o->data.cls + "\\protocol\\StdFileEditing\\server", linux;
    if (o->data.cls.empty() || RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), path, &n) != ERROR_SUCCESS)
      return REGDB_E_CLASSNOTREG;
    pid_t pid;
    int fd = dos::LinuxPath(path, &linux) == 0 ? olelink::Launch(linux, &pid) : -1;
    if (fd < 0) return CO_E_SERVER_EXEC_FAILURE;
    o->link = std::make_unique<olelink::Channel>(fd, OnMessage, OnClosed, o);
    if (!o->hostClient.empty()) o->link->Send({olelink::kHostNames, o->nextId++, {o->hostClient, o->hostDoc}});
  }
  olelink::Message m{kind, o->nextId++, std::move(fields)};
  if (!o->link->Send(m)) return RPC_E_DISCONNECTED;
  o->waiting = m.id;
  o->answered = false;
  ++o->refs;
  DWORD until = GetTickCount() + olelink::AnswerMs();
  MSG msg;
  while (!o->answered && o->link && o->link->Open() && static_cast<std::int32_t>(GetTickCount() - until) < 0) {
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    } else {
      WaitMessage();
    }
  }
  bool answered = o->answered;
  int answer = o->answer;
  o->waiting = 0;
  Release(o);
  if (!answered) return RPC_E_DISCONNECTED;
  if (answer == OLE_BUSY) return RPC_E_SERVERCALL_RETRYLATER;
  if (answer == OLE_ERROR_DOVERB) return OLEOBJ_S_INVALIDVERB;
  return answer == OLE_OK ? S_OK : E_FAIL;
}

// ---- IOleObject ----

HRESULT OQuery(IOleObject* p, REFIID iid, void** out) { return Query(Of(p), iid, out); }
ULONG OAddRef(IOleObject* p) { return ++Of(p)->refs; }
ULONG ORelease(IOleObject* p) { return Release(Of(p)); }
HRESULT OSetClientSite(IOleObject* p, IOleClientSite* site) {
  Objet* o = Of(p);
  if (site) AddRefOf(site);
  ReleaseOf(o->site);
  o->site = site;
  return S_OK;
}
HRESULT OGetClientSite(IOleObject* p, IOleClientSite** out) {
  if (!out) return E_POINTER;
  *out = Of(p)->site;
  if (*out) AddRefOf(*out);
  return S_OK;
}
HRESULT OSetHostNames(IOleObject* p, LPCOLESTR container, LPCOLESTR object) {
  Objet* o = Of(p);
  o->hostClient = AnsiOfWide(container);
  o->hostDoc = AnsiOfWide(object);
  if (o->link && o->link->Open()) o->link->Send({olelink::kHostNames, o->nextId++, {o->hostClient, o->hostDoc}});
  return S_OK;
}
HRESULT OClose(IOleObject* p, DWORD) {
  Objet* o = Of(p);
  if (o->link && o->link->Open()) {
    o->link->Send({olelink::kClose, o->nextId++, {}});
    o->link->Close();
  }
  return S_OK;
}
HRESULT OSetMoniker(IOleObject*, DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT OGetMoniker(IOleObject*, DWORD, DWORD, IMoniker** out) {
  if (out) *out = nullptr;
  return E_FAIL;  // an embedded object without a container's moniker
}
HRESULT OInitFromData(IOleObject*, IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT OGetClipboardData(IOleObject*, DWORD, IDataObject** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
HRESULT ODoVerb(IOleObject* p, LONG verb, const void*, IOleClientSite*, LONG, HWND, const RECT*) {
  Objet* o = Of(p);
  if (IsEqualGUID(o->clsid, CLSID_StaticMetafile)) return OLE_E_STATIC;
  if (verb < 0) return verb == -1 ? S_OK : E_NOTIMPL;  // the standard negative verbs: nothing to show
  return Ask(o, olelink::kEdit, {o->data.cls, o->data.item, o->data.native, std::to_string(verb)});
}
HRESULT OEnumVerbs(IOleObject*, void** out) {
  if (out) *out = nullptr;
  return OLEOBJ_E_NOVERBS;  // the registration database lists them
}
HRESULT OUpdate(IOleObject* p) {
  Objet* o = Of(p);
  if (!o->link || !o->link->Open()) return S_OK;
  return Ask(o, olelink::kUpdate, {});
}
HRESULT OIsUpToDate(IOleObject*) { return S_OK; }  // an embedding holds all of its data
HRESULT OGetUserClassID(IOleObject* p, CLSID* out) {
  if (!out) return E_POINTER;
  *out = Of(p)->clsid;
  return S_OK;
}
HRESULT OGetUserType(IOleObject* p, DWORD, LPOLESTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  char name[260];
  LONG n = sizeof name;
  const std::string& cls = Of(p)->data.cls;
  if (cls.empty() || RegQueryValue(HKEY_CLASSES_ROOT, cls.c_str(), name, &n) != ERROR_SUCCESS || !*name)
    return REGDB_E_CLASSNOTREG;
  std::u16string w = WideOfAnsi(name);
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  std::copy(w.c_str(), w.c_str() + w.size() + 1, *out);
  return S_OK;
}
HRESULT OSetExtent(IOleObject*, DWORD, SIZEL*) { return E_FAIL; }  // the server decides the size
HRESULT OGetExtent(IOleObject* p, DWORD, SIZEL* size) {
  if (!size) return E_POINTER;
  *size = {Of(p)->data.width, Of(p)->data.height};
  return Of(p)->data.metafile.empty() ? OLE_E_BLANK : S_OK;
}
HRESULT OAdvise(IOleObject* p, IAdviseSink* sink, DWORD* connection) {
  Objet* o = Of(p);
  if (!sink) return E_INVALIDARG;
  AddRefOf(sink);
  ReleaseOf(o->sink);
  o->sink = sink;
  if (connection) *connection = 1;
  return S_OK;
}
HRESULT OUnadvise(IOleObject* p, DWORD) {
  ReleaseOf(Of(p)->sink);
  Of(p)->sink = nullptr;
  return S_OK;
}
HRESULT OEnumAdvise(IOleObject*, void** out) {
  if (out) *out = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT OGetMiscStatus(IOleObject*, DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = 0;
  return S_OK;
}
HRESULT OSetColorScheme(IOleObject*, const void*) { return E_NOTIMPL; }

constexpr IOleObjectVtbl kOle = {OQuery,         OAddRef,         ORelease,      OSetClientSite, OGetClientSite,
                                 OSetHostNames,  OClose,          OSetMoniker,   OGetMoniker,    OInitFromData,
                                 OGetClipboardData, ODoVerb,      OEnumVerbs,    OUpdate,        OIsUpToDate,
                                 OGetUserClassID, OGetUserType,   OSetExtent,    OGetExtent,     OAdvise,
                                 OUnadvise,      OEnumAdvise,     OGetMiscStatus, OSetColorScheme};

// ---- IPersistStorage ----

HRESULT PQuery(IPersistStorage* p, REFIID iid, void** out) { return Query(Of(p), iid, out); }
ULONG PAddRef(IPersistStorage* p) { return ++Of(p)->refs; }
ULONG PRelease(IPersistStorage* p) { return Release(Of(p)); }
HRESULT PGetClassID(IPersistStorage* p, CLSID* out) {
  if (!out) return E_POINTER;
  *out = Of(p)->clsid;
  return S_OK;
}
HRESULT PIsDirty(IPersistStorage* p) { return Of(p)->dirty ? S_OK : S_FALSE; }
HRESULT PInitNew(IPersistStorage*, IStorage* stg) { return stg ? S_OK : E_INVALIDARG; }
HRESULT PLoad(IPersistStorage* p, IStorage* stg) {
  Objet* o = Of(p);
  return stg && ReadStreams(stg, &o->data, &o->clsid) ? S_OK : CONVERT10_E_STG_NO_STD_STREAM;
}
HRESULT PSave(IPersistStorage* p, IStorage* stg, BOOL) {
  Objet* o = Of(p);
  if (!stg || !WriteStreams(stg, o->data, o->clsid)) return STG_E_WRITEFAULT;
  o->dirty = false;
  return S_OK;
}
HRESULT PSaveCompleted(IPersistStorage*, IStorage*) { return S_OK; }
HRESULT PHandsOff(IPersistStorage*) { return S_OK; }

constexpr IPersistStorageVtbl kPersist = {PQuery, PAddRef, PRelease, PGetClassID, PIsDirty,
                                          PInitNew, PLoad, PSave,    PSaveCompleted, PHandsOff};

// ---- IViewObject2 ----

HRESULT VQuery(IViewObject2* p, REFIID iid, void** out) { return Query(Of(p), iid, out); }
ULONG VAddRef(IViewObject2* p) { return ++Of(p)->refs; }
ULONG VRelease(IViewObject2* p) { return Release(Of(p)); }
HRESULT VDraw(IViewObject2* p, DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, const RECT* bounds,
              const RECT*, void*, DWORD) {
  if (!bounds) return E_INVALIDARG;
  if (aspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
  if (Of(p)->data.metafile.empty()) return OLE_E_BLANK;
  return ole1::DrawPresentation(dc, *bounds, Of(p)->data.metafile) ? S_OK : E_FAIL;
}
HRESULT VGetColorSet(IViewObject2*, DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void** out) {
  if (out) *out = nullptr;
  return S_FALSE;  // no particular palette
}
HRESULT VFreeze(IViewObject2*, DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }
HRESULT VUnfreeze(IViewObject2*, DWORD) { return E_NOTIMPL; }
HRESULT VSetAdvise(IViewObject2* p, DWORD, DWORD, IAdviseSink* sink) {
  Objet* o = Of(p);
  if (sink) AddRefOf(sink);
  ReleaseOf(o->viewSink);
  o->viewSink = sink;
  return S_OK;
}
HRESULT VGetAdvise(IViewObject2* p, DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  if (aspects) *aspects = DVASPECT_CONTENT;
  if (flags) *flags = 0;
  if (sink) {
    *sink = Of(p)->viewSink;
    if (*sink) AddRefOf(*sink);
  }
  return S_OK;
}
HRESULT VGetExtent(IViewObject2* p, DWORD, LONG, DVTARGETDEVICE*, SIZEL* size) {
  return OGetExtent(Ole(Of(p)), DVASPECT_CONTENT, size);
}

constexpr IViewObject2Vtbl kView = {VQuery, VAddRef, VRelease, VDraw, VGetColorSet, VFreeze, VUnfreeze,
                                    VSetAdvise, VGetAdvise, VGetExtent};

// ---- the streams ----

using ole1::Put32;
using ole1::PutText;
bool Get32(const std::string& s, std::size_t& at, std::uint32_t* v) {
  if (s.size() < 4 || at > s.size() - 4) return false;
  *v = 0;
  for (int i = 0; i < 4; ++i) *v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  at += 4;
  return true;
}
bool GetText(const std::string& s, std::size_t& at, std::string* out) {
  std::uint32_t n;
  if (!Get32(s, at, &n) || n > ole1::kMaxText || n > s.size() - at) return false;
  *out = s.substr(at, n);
  at += n;
  if (!out->empty()) out->resize(std::strlen(out->c_str()));
  return true;
}

}  // namespace

CLSID ClassOfName(const std::string& name) {
  CLSID c = CLSID_NULL;
  if (!name.empty()) CLSIDFromProgID(WideOfAnsi(name).c_str(), &c);
  return c;
}

bool WriteStreams(IStorage* stg, const ole1::Object& o, const CLSID& clsid) {
  if (FAILED(WriteClassStg(stg, clsid))) return false;
  std::string pres;
  Put32(pres, 0xFFFFFFFF);
  Put32(pres, CF_METAFILEPICT);
  Put32(pres, 4);
  Put32(pres, DVASPECT_CONTENT);
  Put32(pres, 0xFFFFFFFF);
  Put32(pres, 2);
  Put32(pres, 0);
  Put32(pres, static_cast<std::uint32_t>(o.width));
  Put32(pres, static_cast<std::uint32_t>(o.height));
  Put32(pres, static_cast<std::uint32_t>(o.metafile.size()));
  pres += o.metafile;
  std::string compobj;
  Put32(compobj, 0xFFFE0001);
  Put32(compobj, 0x00000A03);
  Put32(compobj, 0xFFFFFFFF);
  compobj.append(reinterpret_cast<const char*>(&clsid), sizeof clsid);
  char type[260] = "";
  LONG n = sizeof type;
  if (!o.cls.empty()) RegQueryValue(HKEY_CLASSES_ROOT, o.cls.c_str(), type, &n);
  PutText(compobj, type);
  Put32(compobj, 0);
  PutText(compobj, o.cls);
  bool ok = WriteWholeStream(stg, u"\2OlePres000", pres) && WriteWholeStream(stg, u"\1CompObj", compobj);
  if (ok && !o.isStatic) {
    std::string native, flags;
    Put32(native, static_cast<std::uint32_t>(o.native.size()));
    native += o.native;
    Put32(flags, 0x02000001);
    for (int i = 0; i < 4; ++i) Put32(flags, 0);
    ok = WriteWholeStream(stg, u"\1Ole10Native", native) && WriteWholeStream(stg, u"\1Ole", flags);
  }
  return ok;
}

bool ReadStreams(IStorage* stg, ole1::Object* out, CLSID* clsid) {
  ole1::Object o;
  if (FAILED(ReadClassStg(stg, clsid))) return false;
  o.isStatic = IsEqualGUID(*clsid, CLSID_StaticMetafile);
  std::string pres, compobj, native;
  std::size_t at = 0;
  std::uint32_t marker, format, device, v, w, h, size;
  if (ReadWholeStream(stg, u"\2OlePres000", &pres)) {
    if (!Get32(pres, at, &marker) || marker != 0xFFFFFFFF || !Get32(pres, at, &format) || format != CF_METAFILEPICT ||
        !Get32(pres, at, &device) || device < 4 || device - 4 > pres.size() - at)
      return false;
    at += device - 4;
    for (int i = 0; i < 4; ++i)
      if (!Get32(pres, at, &v)) return false;
    if (!Get32(pres, at, &w) || !Get32(pres, at, &h) || !Get32(pres, at, &size) || size > pres.size() - at ||
        size > ole1::kMaxPart)
      return false;
    o.metafile = pres.substr(at, size);
    o.width = static_cast<std::int32_t>(w);
    o.height = static_cast<std::int32_t>(h);
  } else if (o.isStatic) {
    return false;
  }
  if (ReadWholeStream(stg, u"\1CompObj", &compobj)) {
    std::string type, progId;
    at = 28;
    if (compobj.size() < 28 || !GetText(compobj, at, &type) || !Get32(compobj, at, &format)) return false;
    if (format == 0xFFFFFFFF || format == 0xFFFFFFFE) at += 4;
    else if (format) at += format;
    if (at <= compobj.size()) GetText(compobj, at, &progId);
    o.cls = progId;
  }
  if (o.cls.empty() && !o.isStatic) o.cls = ProgIdOfClsid(*clsid);
  if (!o.isStatic) {
    at = 0;
    if (!ReadWholeStream(stg, u"\1Ole10Native", &native) || !Get32(native, at, &size) || size != native.size() - 4)
      return false;
    o.native = native.substr(4);
  }
  *out = std::move(o);
  return true;
}

IOleObject* NewObject(const ole1::Object& data, const CLSID& clsid) {
  auto* o = new Objet;
  o->ole = {&kOle, o};
  o->persist = {&kPersist, o};
  o->view = {&kView, o};
  o->data = data;
  o->clsid = clsid;
  return Ole(o);
}

const ole1::Object* DataOf(IUnknown* object) {
  IOleObject* ole = nullptr;
  if (!object || FAILED(QueryInterfaceOf(object, IID_IOleObject, reinterpret_cast<void**>(&ole)))) return nullptr;
  const ole1::Object* d = ole->lpVtbl == &kOle ? &Of(ole)->data : nullptr;
  ReleaseOf(ole);
  return d;
}

HRESULT StartNew(IOleObject* object) {
  Objet* o = Of(object);
  return Ask(o, olelink::kNew, {o->data.cls, o->data.item});
}

HRESULT StartFromFile(IOleObject* object, const std::string& dosFile) {
  Objet* o = Of(object);
  return Ask(o, olelink::kFromFile, {o->data.cls, dosFile, o->data.item});
}

}  // namespace win::ole2
