// OLE object fields of the Win32 runtime: an OLE 2 container with the same
// operations and object files as the 16-bit fields (output/ole.h).
//
// Each object record gives the object three interfaces of its own (client
// site, advise sink, data object) over method tables kept by the
// document, and keeps the object in a temporary compound file. Where this
// differs from the letter of the container's description, for the sake of
// sound behaviour:
// - a record is freed at its last Release, never while the object or
//   the system may still call its interfaces; its slot only drops the
//   container's own reference;
// - an activation answers TRUE only when the verb ran;
// - a failed load leaves the field empty and answers FALSE;
// - the object is saved into its storage before it is converted to the
//   object file (what the server sent since it last saved is kept), and
//   the file's header has its reserved bytes 0 and the stream's size;
// - GetDataHere writes no more than the caller's block holds, and
//   EnumDAdvise answers OLE_E_ADVISENOTSUPPORTED;
// - a save or a new name does not mark the object closed: only its
//   server's closing does (a wait for the server's end would otherwise end
//   at the person's first "update").
#if KV_WIN32

#include <algorithm>
#include <cstring>
#include <string>

#include "core/fic.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "output/ole.h"
#include "output/ole_fichier.h"
#include "win/clipboard.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/ole2.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

using namespace win;

struct OLE_Etat {
  std::int16_t bDemarre;       // OLE initialised
  std::int16_t nDocuments;     // documents made
  WNDPROC pfnAncienne;         // the procedure the first OLE field had
  UINT cfObjet, cfDescripteur; // "Embedded Object", "Object Descriptor"
  FORMATETC stFormats[4];      // the four formats offered
};

PerClient<OLE_Etat> g(KvSegment());

// ---- the record and its interfaces ----

OLE_Objet* Rec(void* itf) { return static_cast<OLE_Interface*>(itf)->pstObjet; }

void Redessine(HWND hwnd) { vOLE_Redessine(hwnd); }

// One count serves all three interfaces of the record. It is a plain increment, which relies on
// OLE making its calls on the thread that initialised it.
ULONG AddRef(OLE_Objet* o) { return ++o->dwReferences; }
ULONG Release(OLE_Objet* o) {
  // The new count is kept in a local because the record may be gone by the time it is returned.
  ULONG n = --o->dwReferences;
  if (!n) bMEM_Libere(o);
  return n;
}

HRESULT Query(OLE_Objet* o, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is answered with the site whichever of the three interfaces is asked: COM compares
  // objects by that pointer, so it has to be the same each time.
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IOleClientSite)) *out = &o->stSite;
  else if (IsEqualGUID(iid, IID_IAdviseSink)) *out = &o->stSink;
  else if (IsEqualGUID(iid, IID_IDataObject)) *out = &o->stDonnees;
  if (!*out) return E_NOINTERFACE;
  AddRef(o);
  return S_OK;
}

// The record's client data made current while an interface runs.
struct Client {
  SegmentGuard guard{KvSegment()};
  explicit Client(OLE_Objet* o) {
    // A record that its slot has let go has no document any more; the current client data is then
    // left as it is.
    if (o->pstDocument) KvSegment().Select(o->pstDocument->wSegment);
  }
};

HRESULT SaveInto(OLE_Objet* o) {
  IPersistStorage* ps = nullptr;
  if (!o->pstObjet || FAILED(QueryInterfaceOf(o->pstObjet, IID_IPersistStorage, reinterpret_cast<void**>(&ps))))
    return E_FAIL;
  // TRUE says that the storage is the one the object already lives in. SaveCompleted with null
  // then ends the save and lets the object write to that storage again; it is called even when
  // OleSave failed.
  HRESULT h = OleSave(ps, o->pstStockage, TRUE);
  ps->lpVtbl->SaveCompleted(ps, nullptr);
  ReleaseOf(ps);
  return h;
}

// IOleClientSite
HRESULT SQuery(IOleClientSite* p, REFIID iid, void** out) { return Query(Rec(p), iid, out); }
ULONG SAddRef(IOleClientSite* p) { return AddRef(Rec(p)); }
ULONG SRelease(IOleClientSite* p) { return Release(Rec(p)); }
HRESULT SSaveObject(IOleClientSite* p) { return SUCCEEDED(SaveInto(Rec(p))) ? S_OK : E_FAIL; }
// No moniker is given, so other documents cannot link to the embedded object; `out` is still
// cleared, as a caller may look at it after a failure.
HRESULT SGetMoniker(IOleClientSite*, DWORD, DWORD, IMoniker** out) {
  if (out) *out = nullptr;
  return E_FAIL;
}
HRESULT SGetContainer(IOleClientSite*, void** out) {
  if (out) *out = nullptr;
  return E_FAIL;
}
HRESULT SShowObject(IOleClientSite*) { return S_OK; }
// Called when the object's own window opens or closes; the field is redrawn because its look may
// depend on that.
HRESULT SOnShowWindow(IOleClientSite* p, BOOL) {
  Client c(Rec(p));
  Redessine(Rec(p)->hChamp);
  return S_OK;
}
HRESULT SRequestLayout(IOleClientSite*) { return S_OK; }

// The entries are matched by position: they must stay in the interface's own method order, with
// the three IUnknown methods first.
constexpr IOleClientSiteVtbl kSite = {SQuery,      SAddRef,     SRelease,      SSaveObject, SGetMoniker,
                                      SGetContainer, SShowObject, SOnShowWindow, SRequestLayout};

// IAdviseSink
HRESULT AQuery(IAdviseSink* p, REFIID iid, void** out) { return Query(Rec(p), iid, out); }
ULONG AAddRef(IAdviseSink* p) { return AddRef(Rec(p)); }
ULONG ARelease(IAdviseSink* p) { return Release(Rec(p)); }
// Data changes are ignored; the field is redrawn on view changes, which nOLE_FixeNomsHote
// subscribes to through SetAdvise.
void AOnDataChange(IAdviseSink*, const FORMATETC*, STGMEDIUM*) {}
void AOnViewChange(IAdviseSink* p, DWORD, LONG) {
  Client c(Rec(p));
  Redessine(Rec(p)->hChamp);
}
// Common path of the rename, save and close notices: redraw the field, then tell it with a message
// that carries the record in lParam. SendMessage returns only once the field has handled it, so
// during a close the handler still finds `bOuvert` set.
void Notifie(IAdviseSink* p, bool closed) {
  OLE_Objet* o = Rec(p);
  if (!o->pstDocument) return;  // its slot let it go
  Client c(o);
  Redessine(o->hChamp);
  SendMessage(o->hChamp, static_cast<UINT>(OLE_WM_NOTIFICATION), 0, reinterpret_cast<LPARAM>(o));
  if (closed) o->bOuvert = 0;
}
// A save or a new name leaves the object open in its server.
void AOnRename(IAdviseSink* p, IMoniker*) { Notifie(p, false); }
void AOnSave(IAdviseSink* p) { Notifie(p, false); }
void AOnClose(IAdviseSink* p) { Notifie(p, true); }

constexpr IAdviseSinkVtbl kSink = {AQuery, AAddRef, ARelease, AOnDataChange, AOnViewChange, AOnRename, AOnSave,
                                   AOnClose};

// IEnumFORMATETC, an object of its own.
struct Enum {
  // Must stay the first member: E() casts the interface pointer straight back to the Enum.
  IEnumFORMATETC itf;
  ULONG refs;
  // Index of the next format to give, from 0 to `count`; equal to `count` at the end.
  ULONG at;
  ULONG count;
  FORMATETC* formats;  // task memory
};

Enum* E(IEnumFORMATETC* p) { return reinterpret_cast<Enum*>(p); }
IEnumFORMATETC* NewEnum(const FORMATETC* formats, ULONG count, ULONG at);

HRESULT EQuery(IEnumFORMATETC* p, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IEnumFORMATETC)) {
    *out = p;
    ++E(p)->refs;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG EAddRef(IEnumFORMATETC* p) { return ++E(p)->refs; }
ULONG ERelease(IEnumFORMATETC* p) {
  ULONG n = --E(p)->refs;
  if (!n) {
    // The formats go first, since the pointer to them is inside the block freed next.
    CoTaskMemFree(E(p)->formats);
    CoTaskMemFree(E(p));
  }
  return n;
}
HRESULT ENext(IEnumFORMATETC* p, ULONG count, FORMATETC* out, ULONG* fetched) {
  if (!out) return E_INVALIDARG;
  Enum* e = E(p);
  // Limited to what is left: with 4 formats and `at` at 3, a request for 2 copies one, moves `at`
  // to 4 and answers S_FALSE.
  ULONG n = std::min(count, e->count - e->at);
  std::copy(e->formats + e->at, e->formats + e->at + n, out);
  e->at += n;
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}
HRESULT ESkip(IEnumFORMATETC* p, ULONG count) {
  Enum* e = E(p);
  ULONG n = std::min(count, e->count - e->at);
  e->at += n;
  return n == count ? S_OK : S_FALSE;
}
HRESULT EReset(IEnumFORMATETC* p) {
  E(p)->at = 0;
  return S_OK;
}
// The clone goes on from the same position but has its own copy of the formats, so either one may
// be released first.
HRESULT EClone(IEnumFORMATETC* p, IEnumFORMATETC** out) {
  if (!out) return E_INVALIDARG;
  *out = NewEnum(E(p)->formats, E(p)->count, E(p)->at);
  return *out ? S_OK : E_OUTOFMEMORY;
}

constexpr IEnumFORMATETCVtbl kEnum = {EQuery, EAddRef, ERelease, ENext, ESkip, EReset, EClone};

// The formats are copied, so the enumerator does not depend on the client's table staying in
// place. The copy is shallow: a `ptd` pointer would be shared, but the container's own table has
// none. The new enumerator starts with one reference, the caller's.
IEnumFORMATETC* NewEnum(const FORMATETC* formats, ULONG count, ULONG at) {
  auto* e = static_cast<Enum*>(CoTaskMemAlloc(sizeof(Enum)));
  auto* copy = static_cast<FORMATETC*>(CoTaskMemAlloc(sizeof(FORMATETC) * count));
  // Either allocation may have failed alone; CoTaskMemFree accepts null, so both can be handed to
  // it without a test.
  if (!e || !copy) {
    CoTaskMemFree(e);
    CoTaskMemFree(copy);
    return nullptr;
  }
  std::copy(formats, formats + count, copy);
  *e = {{&kEnum}, 1, at, count, copy};
  return &e->itf;
}

// IDataObject: the object's own data first, else the container's rendering.
bool Offered(const FORMATETC* f) {
  // Reads the registered format numbers from the client data, so the caller must have made the
  // right client current first.
  const OLE_Etat& s = *g;
  return f && (f->cfFormat == s.cfObjet || f->cfFormat == s.cfDescripteur || f->cfFormat == CF_METAFILEPICT ||
               f->cfFormat == CF_TEXT);
}

std::string UserType(OLE_Objet* o) {
  LPOLESTR name = nullptr;
  std::string out = "Unknown OLE object";
  if (o->pstObjet && SUCCEEDED(o->pstObjet->lpVtbl->GetUserType(o->pstObjet, USERCLASSTYPE_FULL, &name)) && name)
    out = AnsiOfWide(name);
  // The name is task memory that the object allocated for the caller; when none was given this
  // frees null, which does nothing.
  CoTaskMemFree(name);
  return out;
}

HGLOBAL Block(DWORD size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size); }

// Gives the container's own version of a format. With `here` the medium is the caller's and is
// only filled; without it, a new block or storage is made, which then belongs to the receiver.
HRESULT Render(OLE_Objet* o, const FORMATETC* f, STGMEDIUM* m, bool here) {
  const OLE_Etat& s = *g;
  if (f->cfFormat == CF_TEXT) {
    std::string text = UserType(o);
    if (!here) m->hGlobal = Block(512);
    // The terminator counts too: the fallback "Unknown OLE object" has 18 characters and needs 19
    // bytes.
    if (!m->hGlobal || GlobalSize(m->hGlobal) < text.size() + 1) return here ? STG_E_MEDIUMFULL : E_OUTOFMEMORY;
    std::memcpy(GlobalLock(m->hGlobal), text.c_str(), text.size() + 1);
    GlobalUnlock(m->hGlobal);
    m->tymed = TYMED_HGLOBAL;
    return S_OK;
  }
  // The descriptor is made only in a new block; a GetDataHere for it falls through to
  // DV_E_FORMATETC.
  if (f->cfFormat == s.cfDescripteur && (f->tymed & TYMED_HGLOBAL) && !here) {
    OBJECTDESCRIPTOR od{};
    std::string type = UserType(o);
    std::u16string wtype = WideOfAnsi(type);
    // The type name follows the structure as 16-bit characters with its terminator: 18 characters
    // add 38 bytes.
    od.cbSize = static_cast<ULONG>(sizeof od + (wtype.size() + 1) * 2);
    if (o->pstObjet) o->pstObjet->lpVtbl->GetUserClassID(o->pstObjet, &od.clsid);
    od.dwDrawAspect = o->dwAspect;
    IViewObject2* v = nullptr;
    if (o->pstObjet && SUCCEEDED(QueryInterfaceOf(o->pstObjet, IID_IViewObject2, reinterpret_cast<void**>(&v)))) {
      // When no extent can be had, `sizel` stays at the zeros set above.
      v->lpVtbl->GetExtent(v, o->dwAspect, -1, nullptr, &od.sizel);
      ReleaseOf(v);
    }
    if (o->pstObjet) o->pstObjet->lpVtbl->GetMiscStatus(o->pstObjet, o->dwAspect, &od.dwStatus);
    // An offset from the start of the block, not a pointer, as the block may be read in another
    // process. The offset of the source's name stays 0, which means none.
    od.dwFullUserTypeName = sizeof od;
    m->hGlobal = Block(od.cbSize);
    if (!m->hGlobal) return E_OUTOFMEMORY;
    auto* p = static_cast<char*>(GlobalLock(m->hGlobal));
    std::memcpy(p, &od, sizeof od);
    std::memcpy(p + sizeof od, wtype.c_str(), (wtype.size() + 1) * 2);
    GlobalUnlock(m->hGlobal);
    m->tymed = TYMED_HGLOBAL;
    return S_OK;
  }
  if (f->cfFormat == s.cfObjet && (f->tymed & TYMED_ISTORAGE)) {
    if (!o->pstStockage) return DV_E_FORMATETC;  // its slot let it go: nothing to give
    // Saved first so that the copy holds the object's present state rather than that of its last
    // save.
    SaveInto(o);
    if (!here) {
      // A nameless file that deletes itself when the receiver releases the storage.
      if (FAILED(StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | STGM_CREATE | STGM_SHARE_EXCLUSIVE |
                                               STGM_READWRITE, 0, &m->pstg)))
        return E_OUTOFMEMORY;
    } else if (!m->pstg) {
      return DV_E_TYMED;
    }
    // Nothing is excluded: the zero count and the null lists copy every stream and substorage.
    HRESULT h = o->pstStockage->lpVtbl->CopyTo(o->pstStockage, 0, nullptr, nullptr, m->pstg);
    m->tymed = TYMED_ISTORAGE;
    return h;
  }
  return DV_E_FORMATETC;
}

HRESULT DQuery(IDataObject* p, REFIID iid, void** out) { return Query(Rec(p), iid, out); }
ULONG DAddRef(IDataObject* p) { return AddRef(Rec(p)); }
ULONG DRelease(IDataObject* p) { return Release(Rec(p)); }

// The interface comes back with a reference of its own, which the caller must release; null when
// there is no object or it offers no data.
IDataObject* OwnData(OLE_Objet* o) {
  IDataObject* d = nullptr;
  if (o->pstObjet) QueryInterfaceOf(o->pstObjet, IID_IDataObject, reinterpret_cast<void**>(&d));
  return d;
}

HRESULT Get(IDataObject* p, const FORMATETC* f, STGMEDIUM* m, bool here) {
  OLE_Objet* o = Rec(p);
  if (!f || !m) return E_INVALIDARG;
  Client c(o);
  // The object is asked first because it knows its data best; any answer other than S_OK leads to
  // the container's own rendering.
  if (IDataObject* own = OwnData(o)) {
    HRESULT h = here ? own->lpVtbl->GetDataHere(own, f, m) : own->lpVtbl->GetData(own, f, m);
    ReleaseOf(own);
    if (h == S_OK) return S_OK;
  }
  // The object's failed attempt may have left values in the medium. Clearing it also leaves
  // `pUnkForRelease` null, which tells the receiver to free the medium itself. For GetDataHere it
  // must be kept, since it names the caller's own block or storage.
  if (!here) *m = {};
  return Render(o, f, m, here);
}
HRESULT DGetData(IDataObject* p, const FORMATETC* f, STGMEDIUM* m) { return Get(p, f, m, false); }
HRESULT DGetDataHere(IDataObject* p, const FORMATETC* f, STGMEDIUM* m) { return Get(p, f, m, true); }
HRESULT DQueryGetData(IDataObject* p, const FORMATETC* f) {
  Client c(Rec(p));
  if (Offered(f)) return S_OK;
  HRESULT h = DV_E_FORMATETC;
  if (IDataObject* own = OwnData(Rec(p))) {
    h = own->lpVtbl->QueryGetData(own, f);
    ReleaseOf(own);
  }
  return h;
}
// Formats are not distinguished by target device: `ptd` is cleared and the answer says that the
// rendering is the same.
HRESULT DCanonical(IDataObject*, const FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}
HRESULT DSetData(IDataObject*, const FORMATETC*, STGMEDIUM*, BOOL) { return E_FAIL; }
HRESULT DEnumFormatEtc(IDataObject* p, DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Only formats for reading are listed, in line with DSetData, which takes nothing.
  if (direction != DATADIR_GET) return E_FAIL;
  // Must come before the format table is read, since `g` answers for the current client.
  Client c(Rec(p));
  *out = NewEnum(g->stFormats, 4, 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}
HRESULT DDAdvise(IDataObject*, const FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_FAIL; }
HRESULT DDUnadvise(IDataObject*, DWORD) { return E_FAIL; }
HRESULT DEnumDAdvise(IDataObject*, void** out) {
  if (out) *out = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

constexpr IDataObjectVtbl kDonnees = {DQuery,     DAddRef,        DRelease, DGetData, DGetDataHere, DQueryGetData,
                                      DCanonical, DSetData, DEnumFormatEtc, DDAdvise, DDUnadvise,   DEnumDAdvise};

// The cast works because each interface slot starts with its method table pointer, as COM expects;
// the record pointer behind it is what Rec() reads to find the way back.
IOleClientSite* Site(OLE_Objet* o) { return reinterpret_cast<IOleClientSite*>(&o->stSite); }
IAdviseSink* Sink(OLE_Objet* o) { return reinterpret_cast<IAdviseSink*>(&o->stSink); }
IDataObject* Donnees(OLE_Objet* o) { return reinterpret_cast<IDataObject*>(&o->stDonnees); }

// Also the way out of a failed creation or load, when `pstObjet` may still be null. The storage
// and the slot are left alone.
void Abandonne(OLE_Objet* o) {
  ReleaseOf(o->pstObjet);
  o->pstObjet = nullptr;
  o->bOuvert = 0;
}

}  // namespace

// Connects a freshly made object to its container: view and object notices to the record's sink,
// the contained state, then the names its server shows in its window. Both `pstObjet` and
// `pstDocument` must be set. The answer depends on the names alone.
std::int16_t nOLE_FixeNomsHote(OLE_Objet* o) {
  IViewObject2* v = nullptr;
  // Asking for IViewObject is enough for this pointer type: IViewObject2 extends it, and SetAdvise
  // is one of the methods they share.
  if (SUCCEEDED(QueryInterfaceOf(o->pstObjet, IID_IViewObject, reinterpret_cast<void**>(&v)))) {
    v->lpVtbl->SetAdvise(v, DVASPECT_CONTENT, ADVF_PRIMEFIRST, Sink(o));
    ReleaseOf(v);
  }
  DWORD connection;
  o->pstObjet->lpVtbl->Advise(o->pstObjet, Sink(o), &connection);
  OleSetContainedObject(reinterpret_cast<IUnknown*>(o->pstObjet), TRUE);
  std::u16string client = WideOfAnsi(o->pstDocument->pszClient).substr(0, 256);
  std::u16string doc = WideOfAnsi(o->pstDocument->pszDocument).substr(0, 256);
  return SUCCEEDED(o->pstObjet->lpVtbl->SetHostNames(o->pstObjet, client.c_str(), doc.c_str()));
}

std::int16_t nOLE_MetAJour(OLE_Objet* o) {
  // Only S_FALSE, a definite "not up to date", starts an update; any other answer, an error
  // included, counts as done.
  if (o->pstObjet->lpVtbl->IsUpToDate(o->pstObjet) == S_FALSE) return o->pstObjet->lpVtbl->Update(o->pstObjet) == S_OK;
  return 1;
}

// Only resets the state: OLE itself is started by the first document, so a client that makes none
// never loads it.
std::int16_t bOLE_Init() {
  OLE_Etat& s = *g;
  s.bDemarre = 0;
  s.nDocuments = 0;
  s.pfnAncienne = nullptr;
  return 1;
}

OLE_Document* pstOLE_CreeDocument(HWND window, HINSTANCE instance, const char* client, const char* document) {
  OLE_Etat& s = *g;
  // Done once for the client's first document. If OleInitialize fails, `bDemarre` stays 0 and the
  // next document tries again.
  if (!s.bDemarre) {
    if (FAILED(OleInitialize(nullptr))) return nullptr;
    s.bDemarre = 1;
    s.cfObjet = RegisterClipboardFormat("Embedded Object");
    s.cfDescripteur = RegisterClipboardFormat("Object Descriptor");
    // The four entries are what DEnumFormatEtc lists, so its count must follow any change here.
    // They are filled at run time because the first two format numbers exist only once registered.
    s.stFormats[0] = {static_cast<CLIPFORMAT>(s.cfObjet), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
    s.stFormats[1] = {static_cast<CLIPFORMAT>(s.cfDescripteur), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    s.stFormats[2] = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
    s.stFormats[3] = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  }
  auto* d = static_cast<OLE_Document*>(pMEM_Alloue(sizeof(OLE_Document)));
  if (!d) return nullptr;
  // Counted before the remaining allocations, because the failure path below goes through
  // vOLE_LibereDocument, which counts down.
  ++s.nDocuments;
  // The tables are constants, not part of the document's memory, so a record that outlives its
  // document still has valid methods.
  d->pSite = &kSite;
  d->pSink = &kSink;
  d->pDonnees = &kDonnees;
  d->hInstance = instance;
  d->hFenetre = window;
  // Kept so that a call arriving from OLE can select this client's data again (see Client).
  d->wSegment = KvSegment().CurrentSelector();
  d->pstFlux = static_cast<OLE_Flux*>(pMEM_Alloue(sizeof(OLE_Flux)));
  d->pszClient = static_cast<char*>(pMEM_Alloue(static_cast<std::uint16_t>(std::strlen(client) + 1)));
  d->pszDocument = static_cast<char*>(pMEM_Alloue(static_cast<std::uint16_t>(std::strlen(document) + 1)));
  if (!d->pstFlux || !d->pszClient || !d->pszDocument) {
    vOLE_LibereDocument(d);
    return nullptr;
  }
  // -1 stands for no file; a real handle is here only while bOLE_LitFichier runs.
  d->pstFlux->hFichier = -1;
  std::strcpy(d->pszClient, client);
  std::strcpy(d->pszDocument, document);
  return d;
}

void vOLE_LibereDocument(OLE_Document* d) {
  if (!d) return;
  // The objects go first: destroying them needs both the document and a running OLE, which are
  // given up further down.
  for (std::int16_t i = 0; i < OLE_NB_OBJETS; ++i)
    if (d->pstObjets[i]) bOLE_DetruitObjet(d, i);
  for (void* p : {static_cast<void*>(d->pszClient), static_cast<void*>(d->pszDocument), static_cast<void*>(d->pstFlux)})
    if (p) bMEM_Libere(p);
  bMEM_Libere(d);
  OLE_Etat& s = *g;
  // The last document ends OLE for this client; with `bDemarre` back at 0, a later document starts
  // it again.
  if (--s.nDocuments <= 0 && s.bDemarre) {
    s.nDocuments = 0;
    OleUninitialize();
    s.bDemarre = 0;
  }
}

namespace {

// The container's own window procedure of OLE fields (not exported).
LRESULT ProcChamp(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  SegmentGuard guard{KvSegment()};
  bool known = bOLE_FenetreConnue(hwnd);
  WNDPROC old = g->pfnAncienne;
  // Painting of a known field is handled entirely here and never reaches the old procedure; other
  // messages go through to it.
  if (known && msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // A field without an object still passes through BeginPaint and EndPaint: they validate the
    // window, and without them WM_PAINT would keep coming back.
    if (OLE_Objet* o = pstOLE_ObjetDuChamp(hwnd); o && o->pstObjet) {
      RECT r;
      GetClientRect(hwnd, &r);
      bOLE_Dessine(dc, &r, o);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return old ? CallWindowProc(old, hwnd, msg, w, l) : DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

std::int16_t nOLE_NouvelObjet(HWND field, OLE_Document* d, const char* cls, const char* name, const char* file) {
  std::int16_t slot = nOLE_PrendPlace(d, field, cls, name, file);
  if (slot == OLE_AUCUN) return OLE_AUCUN;
  auto* o = static_cast<OLE_Objet*>(pMEM_Alloue(sizeof(OLE_Objet)));
  if (!o) return OLE_AUCUN;
  if (FAILED(StgCreateDocfile(nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &o->pstStockage))) {
    bMEM_Libere(o);
    return OLE_AUCUN;
  }
  o->dwReferences = 1;  // the slot's
  // Each interface pairs a method table with the record, which is how a call on any of the three
  // finds its object.
  o->stSite = {d->pSite, o};
  o->stSink = {d->pSink, o};
  o->stDonnees = {d->pDonnees, o};
  o->dwAspect = DVASPECT_CONTENT;
  // ProcChamp reads the previous procedure from this same `pfnAncienne` and falls back on
  // DefWindowProc while it is null.
  vOLE_Place(d, slot, o, field, cls, name, file, ProcChamp, &g->pfnAncienne);
  return slot;
}

std::int16_t bOLE_DetruitObjet(OLE_Document* d, std::int16_t slot) {
  if (slot < 0 || slot >= OLE_NB_OBJETS || !d->pstObjets[slot]) return 0;
  OLE_Objet* o = d->pstObjets[slot];
  vOLE_Retire(d, slot);
  if (o->pstObjet) {
    // Changes not yet saved are dropped. Closing may call the sink, so the document pointer is
    // cleared only further down.
    o->pstObjet->lpVtbl->Close(o->pstObjet, OLECLOSE_NOSAVE);
    o->pstObjet->lpVtbl->Unadvise(o->pstObjet, 1);
    ReleaseOf(o->pstObjet);
    o->pstObjet = nullptr;
  }
  ReleaseOf(o->pstStockage);
  // Render and Notifie test these two pointers: a record still held elsewhere, by the clipboard
  // for instance, then gives no storage data and sends no message.
  o->pstStockage = nullptr;
  o->pstDocument = nullptr;
  // Drops the slot's reference. The record may be freed here, so `o` must not be used afterwards.
  Release(o);
  return 1;
}

std::int16_t nOLE_TraiteStatut(OLESTATUS status, OLE_Document*, OLE_Objet*, std::int16_t) { return status; }

std::int16_t bOLE_Attend(std::int16_t, OLE_Objet*) { return 1; }

std::int16_t bOLE_Active(HWND field, UINT verb, OLE_Objet* o) {
  if (!o || !o->pstObjet) return 0;
  RECT r;
  GetClientRect(field, &r);
  bool wasOpen = o->bOuvert != 0;
  o->bOuvert = 1;  // before the call: a verb that ends at once closes during it
  HRESULT h = o->pstObjet->lpVtbl->DoVerb(o->pstObjet, static_cast<LONG>(verb), nullptr, Site(o), 0, GetParent(field), &r);
  // Stricter than SUCCEEDED: DoVerb also has success codes, such as the one for an invalid verb,
  // that do not mean the requested verb ran.
  if (h != S_OK) {
    // An object that was already open stays marked open when a further verb fails.
    o->bOuvert = wasOpen;
    return 0;
  }
  Redessine(field);
  return 1;
}

std::int16_t bOLE_Dessine(HDC dc, const RECT* rect, OLE_Objet* o) {
  return o && o->pstObjet && OleDraw(reinterpret_cast<IUnknown*>(o->pstObjet), DVASPECT_CONTENT, dc, rect) == S_OK;
}

std::int16_t bOLE_CreeObjet(OLE_Objet* o, const char* file) {
  OLE_Document* d = o->pstDocument;
  if (!d || !d->hInstance) return 0;
  HRESULT h;
  void* obj = nullptr;
  o->bOuvert = 1;
  // With a file, OLE finds the class from the file itself, hence CLSID_NULL; without one,
  // `szClasse` is taken as a ProgID and must be registered.
  if (file) {
    std::u16string w = WideOfAnsi(file).substr(0, 256);
    h = OleCreateFromFile(CLSID_NULL, w.c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, Site(o), o->pstStockage, &obj);
  } else {
    CLSID clsid;
    std::u16string w = WideOfAnsi(o->szClasse).substr(0, 256);
    h = CLSIDFromProgID(w.c_str(), &clsid);
    if (h == S_OK)
      h = OleCreate(clsid, IID_IOleObject, OLERENDER_DRAW, nullptr, Site(o), o->pstStockage, &obj);
  }
  o->pstObjet = static_cast<IOleObject*>(obj);
  // An unknown ProgID ends here too: `obj` is still null, and the record goes back to having no
  // object.
  if (h != S_OK || !o->pstObjet) {
    Abandonne(o);
    return 0;
  }
  // The class was not given by name in this case, so `szClasse` is set from the file's name.
  if (file) vOLE_Extension(file, o->szClasse);
  nOLE_FixeNomsHote(o);
  // Runs the primary verb, 0. Its result is not used: the object exists even if its server could
  // not be shown.
  bOLE_Active(o->hChamp, 0, o);
  return 1;
}

namespace {

// The stream of a save is gathered in memory first: its size goes into the
// file's header.
struct FluxMemoire {
  // Must stay first: EcritMemoire gets a pointer to this member and casts it back to the whole
  // structure.
  OLESTREAM stFlux;
  std::string* pOctets;
};

DWORD EcritMemoire(OLESTREAM* stream, const void* buffer, DWORD size) {
  reinterpret_cast<FluxMemoire*>(stream)->pOctets->append(static_cast<const char*>(buffer), size);
  // Answering the full size reports success; OLE takes a shorter count as a failed write.
  return size;
}

// Each table serves one direction only; the other entry answers 0 bytes, which makes a conversion
// that calls it fail.
DWORD Refus(OLESTREAM*, const void*, DWORD) { return 0; }
DWORD RefusLecture(OLESTREAM*, void*, DWORD) { return 0; }

constexpr OLESTREAMVTBL kLecture = {lOLE_LitFlux, Refus};
constexpr OLESTREAMVTBL kEcriture = {RefusLecture, EcritMemoire};

}  // namespace

std::int16_t bOLE_LitFichier(OLE_Objet* o, const char* file) {
  OLE_Document* d = o->pstDocument;
  FIC_Handle h;
  if (!bOLE_OuvreFichier(o, file, &h)) return 0;
  d->pstFlux->stFlux.lpstbl = &kLecture;
  d->pstFlux->hFichier = h;
  void* obj = nullptr;
  // The order matters: the conversion fills the storage from the file, and only then can OleLoad
  // make the object from it.
  bool ok = OleConvertOLESTREAMToIStorage(&d->pstFlux->stFlux, o->pstStockage, nullptr) == S_OK &&
            OleLoad(o->pstStockage, IID_IOleObject, Site(o), &obj) == S_OK && obj;
  d->pstFlux->hFichier = -1;
  o->pstObjet = static_cast<IOleObject*>(obj);
  // `obj` was stored before this test so that Abandonne can release whatever the load did give.
  if (!ok) Abandonne(o);
  bFIC_FermeFic(h);
  return ok;
}

std::int16_t bOLE_SauveFichier(OLE_Objet* o, const char* file) {
  // Everything that depends on the object, the save and the conversion, comes before the file is
  // created, so that a failure there leaves an existing file as it was.
  if (!o->pstObjet || FAILED(SaveInto(o))) return 0;
  std::string bytes;
  FluxMemoire flux{{&kEcriture}, &bytes};
  if (OleConvertIStorageToOLESTREAM(o->pstStockage, &flux.stFlux) != S_OK) return 0;
  FIC_Handle h;
  if (!bFIC_CreeFichier(file, &h, -1)) return 0;
  bool ok = bOLE_EcritEntete(h, o->szClasse, o->szNom, static_cast<std::uint32_t>(bytes.size()));
  // bFIC_EcritBloc takes a 16-bit length, so the bytes go out in pieces of 32,768: 70,000 bytes
  // make two full pieces and one of 4,464.
  for (std::size_t at = 0; ok && at < bytes.size(); at += 32768)
    ok = bFIC_EcritBloc(h, bytes.data() + at, static_cast<std::uint16_t>(std::min<std::size_t>(32768, bytes.size() - at)));
  // The close stands on the left of the && so that it runs even after a failed write.
  return bFIC_FermeFic(h) && ok;
}

// The clipboard receives the record's data interface, not a finished copy: data is rendered when
// someone pastes, and the reference it holds can keep the record alive after its slot is gone.
std::int16_t bOLE_Copie(OLE_Document*, OLE_Objet* o) { return o && OleSetClipboard(Donnees(o)) == S_OK; }

std::int16_t bOLE_Colle(OLE_Document* d, HWND field) {
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return 0;
  // S_OK means that an embedded object can be made, OLE_S_STATIC only a picture without a server.
  // Anything else is refused before a slot is taken.
  HRESULT kind = OleQueryCreateFromData(data);
  if (kind != S_OK && kind != OLE_S_STATIC) {
    ReleaseOf(data);
    return 0;
  }
  std::int16_t slot = nOLE_NouvelObjet(field, d, "", "", nullptr);
  if (slot == OLE_AUCUN) {
    ReleaseOf(data);
    return 0;
  }
  OLE_Objet* o = d->pstObjets[slot];
  void* obj = nullptr;
  HRESULT h = kind == S_OK ? OleCreateFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, Site(o), o->pstStockage, &obj)
                           : OleCreateStaticFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, Site(o),
                                                     o->pstStockage, &obj);
  // The source data is needed only for the creation, so it is released before the result is
  // tested, on both paths.
  ReleaseOf(data);
  o->pstObjet = static_cast<IOleObject*>(obj);
  if (h != S_OK || !o->pstObjet) {
    Abandonne(o);
    return 0;
  }
  nOLE_FixeNomsHote(o);
  // Brings the picture up to date before the first redraw; a failed update does not undo the
  // paste.
  nOLE_MetAJour(o);
  Redessine(field);
  return 1;
}

std::int16_t bOLE_Execute(OLE_Objet*, const char*) { return 0; }

}  // namespace kv

#endif  // KV_WIN32
