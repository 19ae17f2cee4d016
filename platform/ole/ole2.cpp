// The OLE 2 calls of the COM layer (win/ole2.h).
#include <cstring>

#include "ole/ole2_objet.h"
#include "win/clipboard.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/ole2.h"
#include "win/registry.h"

namespace win {
namespace {

struct State {
  int initialised = 0;
  IDataObject* clipboard = nullptr;  // what OleSetClipboard was given
};

State& St() {
  static State s;
  return s;
}

UINT EmbeddedObject() { return RegisterClipboardFormat("Embedded Object"); }

HRESULT Give(IOleObject* o, REFIID iid, IOleClientSite* site, IStorage* stg, void** out) {
  HRESULT h = QueryInterfaceOf(o, iid, out);
  if (SUCCEEDED(h)) {
    o->lpVtbl->SetClientSite(o, site);
    if (stg) {
      IPersistStorage* ps = nullptr;
      QueryInterfaceOf(o, IID_IPersistStorage, reinterpret_cast<void**>(&ps));
      if (ps) {
        ps->lpVtbl->Save(ps, stg, TRUE);
        ReleaseOf(ps);
      }
    }
  }
  ReleaseOf(o);
  return h;
}

// ---- a data object over the clipboard's own picture ----

struct ClipData {
  IDataObject itf;
  ULONG refs = 1;
};

HRESULT CQuery(IDataObject* p, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDataObject)) {
    *out = p;
    ++reinterpret_cast<ClipData*>(p)->refs;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG CAddRef(IDataObject* p) { return ++reinterpret_cast<ClipData*>(p)->refs; }
ULONG CRelease(IDataObject* p) {
  ULONG n = --reinterpret_cast<ClipData*>(p)->refs;
  if (!n) delete reinterpret_cast<ClipData*>(p);
  return n;
}
HRESULT CQueryGetData(IDataObject*, const FORMATETC* f) {
  if (!f) return E_INVALIDARG;
  return f->cfFormat == CF_METAFILEPICT && (f->tymed & TYMED_MFPICT) && IsClipboardFormatAvailable(CF_METAFILEPICT)
             ? S_OK
             : DV_E_FORMATETC;
}
HRESULT CGetData(IDataObject* p, const FORMATETC* f, STGMEDIUM* out) {
  if (!out) return E_INVALIDARG;
  HRESULT h = CQueryGetData(p, f);
  if (FAILED(h)) return h;
  if (!OpenClipboard(0)) return CLIPBRD_E_CANT_OPEN;
  HANDLE src = GetClipboardData(CF_METAFILEPICT);
  METAFILEPICT mfp{};
  if (src) std::memcpy(&mfp, GlobalLock(src), sizeof mfp), GlobalUnlock(src);
  CloseClipboard();
  HMETAFILE copy = src ? CopyMetaFile(mfp.hMF, nullptr) : 0;
  if (!copy) return DV_E_FORMATETC;
  mfp.hMF = copy;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof mfp);
  std::memcpy(GlobalLock(block), &mfp, sizeof mfp);
  GlobalUnlock(block);
  *out = {};
  out->tymed = TYMED_MFPICT;
  out->hGlobal = block;
  return S_OK;
}
HRESULT CGetDataHere(IDataObject*, const FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }
HRESULT CCanonical(IDataObject*, const FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}
HRESULT CSetData(IDataObject*, const FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }
HRESULT CEnum(IDataObject*, DWORD, IEnumFORMATETC** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}
HRESULT CDAdvise(IDataObject*, const FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CDUnadvise(IDataObject*, DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CEnumDAdvise(IDataObject*, void** out) {
  if (out) *out = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

constexpr IDataObjectVtbl kClip = {CQuery,      CAddRef, CRelease, CGetData, CGetDataHere, CQueryGetData,
                                   CCanonical,  CSetData, CEnum,   CDAdvise, CDUnadvise,   CEnumDAdvise};

std::string MetafileBits(HMETAFILE mf) {
  HGLOBAL bits = GetMetaFileBits(CopyMetaFile(mf, nullptr));
  if (!bits) return {};
  std::string out(static_cast<const char*>(GlobalLock(bits)), GlobalSize(bits));
  GlobalUnlock(bits);
  GlobalFree(bits);
  return out;
}

}  // namespace

void ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  if (m->pUnkForRelease) {
    ReleaseOf(m->pUnkForRelease);
  } else if (m->tymed == TYMED_HGLOBAL) {
    GlobalFree(m->hGlobal);
  } else if (m->tymed == TYMED_MFPICT && m->hGlobal) {
    METAFILEPICT mfp;
    std::memcpy(&mfp, GlobalLock(m->hGlobal), sizeof mfp);
    GlobalUnlock(m->hGlobal);
    DeleteMetaFile(mfp.hMF);
    GlobalFree(m->hGlobal);
  } else if (m->tymed == TYMED_ISTORAGE || m->tymed == TYMED_ISTREAM) {
    ReleaseOf(m->tymed == TYMED_ISTORAGE ? static_cast<void*>(m->pstg) : static_cast<void*>(m->pstm));
  }
  *m = {};
}

HRESULT OleInitialize(void*) {
  ++St().initialised;
  return S_OK;
}

void OleUninitialize() {
  if (St().initialised > 0 && --St().initialised == 0) {
    ReleaseOf(St().clipboard);
    St().clipboard = nullptr;
  }
}

HRESULT OleCreate(REFCLSID clsid, REFIID iid, DWORD, FORMATETC*, IOleClientSite* site, IStorage* stg, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ole1::Object data;
  data.cls = ProgIdOfClsid(clsid);
  if (data.cls.empty()) return REGDB_E_CLASSNOTREG;
  IOleObject* o = ole2::NewObject(data, clsid);
  HRESULT h = ole2::StartNew(o);
  if (FAILED(h)) {
    ReleaseOf(o);
    return h;
  }
  return Give(o, iid, site, stg, out);
}

HRESULT OleCreateFromFile(REFCLSID, LPCOLESTR file, REFIID iid, DWORD, FORMATETC*, IOleClientSite* site,
                          IStorage* stg, void** out) {
  if (!out || !file) return E_POINTER;
  *out = nullptr;
  std::string name = AnsiOfWide(file);
  std::size_t dot = name.rfind('.'), slash = name.find_last_of("\\:");
  char cls[130];
  LONG n = sizeof cls;
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      RegQueryValue(HKEY_CLASSES_ROOT, name.substr(dot).c_str(), cls, &n) != ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  ole1::Object data;
  data.cls = cls;
  IOleObject* o = ole2::NewObject(data, ole2::ClassOfName(cls));
  HRESULT h = ole2::StartFromFile(o, name);
  if (FAILED(h)) {
    ReleaseOf(o);
    return h;
  }
  return Give(o, iid, site, stg, out);
}

HRESULT OleLoad(IStorage* stg, REFIID iid, IOleClientSite* site, void** out) {
  if (!out || !stg) return E_POINTER;
  *out = nullptr;
  ole1::Object data;
  CLSID clsid;
  if (!ole2::ReadStreams(stg, &data, &clsid)) return CONVERT10_E_STG_NO_STD_STREAM;
  IOleObject* o = ole2::NewObject(data, clsid);
  return Give(o, iid, site, nullptr, out);
}

HRESULT OleSave(IPersistStorage* object, IStorage* stg, BOOL sameAsLoad) {
  if (!object || !stg) return E_INVALIDARG;
  CLSID clsid;
  HRESULT h = object->lpVtbl->GetClassID(object, &clsid);
  if (SUCCEEDED(h)) h = WriteClassStg(stg, clsid);
  if (SUCCEEDED(h)) h = object->lpVtbl->Save(object, stg, sameAsLoad);
  if (SUCCEEDED(h)) h = stg->lpVtbl->Commit(stg, 0);
  return h;
}

HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, const RECT* bounds) {
  IViewObject2* v = nullptr;
  if (!object || FAILED(QueryInterfaceOf(object, IID_IViewObject, reinterpret_cast<void**>(&v)))) return E_NOINTERFACE;
  HRESULT h = v->lpVtbl->Draw(v, aspect, -1, nullptr, nullptr, 0, dc, bounds, nullptr, nullptr, 0);
  ReleaseOf(v);
  return h;
}

HRESULT OleSetContainedObject(IUnknown* object, BOOL) { return object ? S_OK : E_INVALIDARG; }

HRESULT OleSetClipboard(IDataObject* data) {
  if (!OpenClipboard(0)) return CLIPBRD_E_CANT_OPEN;
  EmptyClipboard();
  CloseClipboard();
  if (data) AddRefOf(data);
  ReleaseOf(St().clipboard);
  St().clipboard = data;
  return S_OK;
}

HRESULT OleGetClipboard(IDataObject** out) {
  if (!out) return E_INVALIDARG;
  if (St().clipboard) {
    *out = St().clipboard;
    AddRefOf(*out);
    return S_OK;
  }
  auto* c = new ClipData;
  c->itf.lpVtbl = &kClip;
  *out = &c->itf;
  return S_OK;
}

HRESULT OleQueryCreateFromData(IDataObject* data) {
  if (!data) return E_INVALIDARG;
  FORMATETC embedded{static_cast<CLIPFORMAT>(EmbeddedObject()), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  if (data->lpVtbl->QueryGetData(data, &embedded) == S_OK) return S_OK;
  FORMATETC picture{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  return data->lpVtbl->QueryGetData(data, &picture) == S_OK ? OLE_S_STATIC : S_FALSE;
}

HRESULT OleCreateFromData(IDataObject* data, REFIID iid, DWORD, FORMATETC*, IOleClientSite* site, IStorage* stg,
                          void** out) {
  if (!out || !data || !stg) return E_INVALIDARG;
  *out = nullptr;
  FORMATETC embedded{static_cast<CLIPFORMAT>(EmbeddedObject()), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  STGMEDIUM m{};
  HRESULT h = data->lpVtbl->GetData(data, &embedded, &m);
  if (FAILED(h)) return h;
  h = m.tymed == TYMED_ISTORAGE && m.pstg ? m.pstg->lpVtbl->CopyTo(m.pstg, 0, nullptr, nullptr, stg) : DV_E_TYMED;
  ReleaseStgMedium(&m);
  return SUCCEEDED(h) ? OleLoad(stg, iid, site, out) : h;
}

HRESULT OleCreateStaticFromData(IDataObject* data, REFIID iid, DWORD, FORMATETC*, IOleClientSite* site,
                                IStorage* stg, void** out) {
  if (!out || !data || !stg) return E_INVALIDARG;
  *out = nullptr;
  FORMATETC picture{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  STGMEDIUM m{};
  HRESULT h = data->lpVtbl->GetData(data, &picture, &m);
  if (FAILED(h)) return h;
  ole1::Object o;
  o.isStatic = true;
  if (m.tymed == TYMED_MFPICT && m.hGlobal) {
    METAFILEPICT mfp;
    std::memcpy(&mfp, GlobalLock(m.hGlobal), sizeof mfp);
    GlobalUnlock(m.hGlobal);
    o.metafile = MetafileBits(mfp.hMF);
    o.width = mfp.xExt > 0 ? mfp.xExt : 0;
    o.height = mfp.yExt > 0 ? mfp.yExt : 0;
  }
  ReleaseStgMedium(&m);
  if (o.metafile.empty()) return DV_E_FORMATETC;
  return Give(ole2::NewObject(o, CLSID_StaticMetafile), iid, site, stg, out);
}

HRESULT OleConvertOLESTREAMToIStorage(LPOLESTREAM stream, IStorage* stg, const DVTARGETDEVICE*) {
  if (!stream || !stream->lpstbl || !stg) return E_INVALIDARG;
  ole1::Object o;
  if (!ole1::Decode([&](void* to, std::uint32_t n) { return stream->lpstbl->Get(stream, to, n) == n; }, &o))
    return CONVERT10_E_OLESTREAM_FMT;
  CLSID clsid = o.isStatic ? CLSID_StaticMetafile : ole2::ClassOfName(o.cls);
  return ole2::WriteStreams(stg, o, clsid) ? S_OK : STG_E_WRITEFAULT;
}

HRESULT OleConvertIStorageToOLESTREAM(IStorage* stg, LPOLESTREAM stream) {
  if (!stream || !stream->lpstbl || !stg) return E_INVALIDARG;
  ole1::Object o;
  CLSID clsid;
  if (!ole2::ReadStreams(stg, &o, &clsid)) return CONVERT10_E_STG_NO_STD_STREAM;
  std::string bytes = ole1::Encode(o);
  return stream->lpstbl->Put(stream, bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size()
             ? S_OK
             : CONVERT10_E_OLESTREAM_PUT;
}

}  // namespace win
