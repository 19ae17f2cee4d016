// The part of OLE 2 the Win32 runtime's container calls (platform/ole/ole2*.cpp):
// data transfer (FORMATETC, STGMEDIUM, IDataObject, IEnumFORMATETC),
// notifications (IAdviseSink), the container's site (IOleClientSite), the
// embedded object (IOleObject, IPersistStorage, IViewObject2) and the
// calls that make, load, save, draw, convert and put objects on the
// clipboard.
//
// An embedded object of this layer keeps in its storage what it holds (the
// OLE 1 forms' standard streams: "\1Ole10Native" its native data,
// "\2OlePres000" its presentation metafile, "\1CompObj" its user type and
// ProgID, "\1Ole" the object's flags) and reaches its server, found as for
// OLE 1 through the ProgID of its class, over the link of win/olelink.h;
// calls that need the server wait for its answer, taking the task's
// messages meanwhile, for 15 seconds at most. A static object
// (CLSID_StaticMetafile) has a presentation and no server.
#pragma once

#include <cstdint>

#include "win/com.h"
#include "win/olecli.h"
#include "win/storage.h"

namespace win {

using CLIPFORMAT = WORD;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4, TYMED_ISTORAGE = 8, TYMED_GDI = 16,
                TYMED_MFPICT = 32, TYMED_NULL = 0;
constexpr DWORD DATADIR_GET = 1, DATADIR_SET = 2;
constexpr DWORD OLERENDER_NONE = 0, OLERENDER_DRAW = 1;
constexpr DWORD USERCLASSTYPE_FULL = 1;
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1;
constexpr DWORD ADVF_PRIMEFIRST = 2;

constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
constexpr HRESULT OLE_E_NOTRUNNING = static_cast<HRESULT>(0x80040005);
constexpr HRESULT OLE_E_BLANK = static_cast<HRESULT>(0x80040007);
constexpr HRESULT OLE_E_STATIC = static_cast<HRESULT>(0x8004000B);
constexpr HRESULT OLE_S_STATIC = 0x00040001;
constexpr HRESULT OLEOBJ_E_NOVERBS = static_cast<HRESULT>(0x80040180);
constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
constexpr HRESULT CLIPBRD_E_CANT_OPEN = static_cast<HRESULT>(0x800401D0);
constexpr HRESULT CONVERT10_E_OLESTREAM_GET = static_cast<HRESULT>(0x800401C0);
constexpr HRESULT CONVERT10_E_OLESTREAM_PUT = static_cast<HRESULT>(0x800401C1);
constexpr HRESULT CONVERT10_E_OLESTREAM_FMT = static_cast<HRESULT>(0x800401C2);
constexpr HRESULT CONVERT10_E_STG_NO_STD_STREAM = static_cast<HRESULT>(0x800401C5);

constexpr IID IID_IDataObject = OleGuid(0x0000010E);
constexpr IID IID_IEnumFORMATETC = OleGuid(0x00000103);
constexpr IID IID_IAdviseSink = OleGuid(0x0000010F);
constexpr IID IID_IOleClientSite = OleGuid(0x00000118);
constexpr IID IID_IOleObject = OleGuid(0x00000112);
constexpr IID IID_IPersistStorage = OleGuid(0x0000010A);
constexpr IID IID_IViewObject = OleGuid(0x0000010D);
constexpr IID IID_IViewObject2 = OleGuid(0x00000127);
constexpr CLSID CLSID_StaticMetafile = OleGuid(0x00000315);

struct DVTARGETDEVICE;
struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

struct STGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;        // TYMED_HGLOBAL, and TYMED_MFPICT's METAFILEPICT block
    IStorage* pstg;         // TYMED_ISTORAGE
    IStream* pstm;          // TYMED_ISTREAM
  };
  IUnknown* pUnkForRelease;
};
// Frees what the medium holds (the block, the metafile of a METAFILEPICT
// block, the storage or stream's reference).
void ReleaseStgMedium(STGMEDIUM* medium);

struct SIZEL {
  LONG cx;
  LONG cy;
};
struct POINTL {
  LONG x;
  LONG y;
};

struct IEnumFORMATETC;
struct IEnumFORMATETCVtbl {
  HRESULT (*QueryInterface)(IEnumFORMATETC*, REFIID, void**);
  ULONG (*AddRef)(IEnumFORMATETC*);
  ULONG (*Release)(IEnumFORMATETC*);
  HRESULT (*Next)(IEnumFORMATETC*, ULONG count, FORMATETC* out, ULONG* fetched);
  HRESULT (*Skip)(IEnumFORMATETC*, ULONG count);
  HRESULT (*Reset)(IEnumFORMATETC*);
  HRESULT (*Clone)(IEnumFORMATETC*, IEnumFORMATETC** out);
};
struct IEnumFORMATETC {
  const IEnumFORMATETCVtbl* lpVtbl;
};

struct IAdviseSink;
struct IDataObject;
struct IDataObjectVtbl {
  HRESULT (*QueryInterface)(IDataObject*, REFIID, void**);
  ULONG (*AddRef)(IDataObject*);
  ULONG (*Release)(IDataObject*);
  HRESULT (*GetData)(IDataObject*, const FORMATETC* format, STGMEDIUM* out);
  HRESULT (*GetDataHere)(IDataObject*, const FORMATETC* format, STGMEDIUM* inout);
  HRESULT (*QueryGetData)(IDataObject*, const FORMATETC* format);
  HRESULT (*GetCanonicalFormatEtc)(IDataObject*, const FORMATETC* in, FORMATETC* out);
  HRESULT (*SetData)(IDataObject*, const FORMATETC* format, STGMEDIUM* medium, BOOL release);
  HRESULT (*EnumFormatEtc)(IDataObject*, DWORD direction, IEnumFORMATETC** out);
  HRESULT (*DAdvise)(IDataObject*, const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection);
  HRESULT (*DUnadvise)(IDataObject*, DWORD connection);
  HRESULT (*EnumDAdvise)(IDataObject*, void** out);
};
struct IDataObject {
  const IDataObjectVtbl* lpVtbl;
};

struct IMoniker;
struct IAdviseSinkVtbl {
  HRESULT (*QueryInterface)(IAdviseSink*, REFIID, void**);
  ULONG (*AddRef)(IAdviseSink*);
  ULONG (*Release)(IAdviseSink*);
  void (*OnDataChange)(IAdviseSink*, const FORMATETC* format, STGMEDIUM* medium);
  void (*OnViewChange)(IAdviseSink*, DWORD aspect, LONG index);
  void (*OnRename)(IAdviseSink*, IMoniker* moniker);
  void (*OnSave)(IAdviseSink*);
  void (*OnClose)(IAdviseSink*);
};
struct IAdviseSink {
  const IAdviseSinkVtbl* lpVtbl;
};

struct IOleClientSite;
struct IOleClientSiteVtbl {
  HRESULT (*QueryInterface)(IOleClientSite*, REFIID, void**);
  ULONG (*AddRef)(IOleClientSite*);
  ULONG (*Release)(IOleClientSite*);
  HRESULT (*SaveObject)(IOleClientSite*);
  HRESULT (*GetMoniker)(IOleClientSite*, DWORD assign, DWORD which, IMoniker** out);
  HRESULT (*GetContainer)(IOleClientSite*, void** out);
  HRESULT (*ShowObject)(IOleClientSite*);
  HRESULT (*OnShowWindow)(IOleClientSite*, BOOL show);
  HRESULT (*RequestNewObjectLayout)(IOleClientSite*);
};
struct IOleClientSite {
  const IOleClientSiteVtbl* lpVtbl;
};

struct IOleObject;
struct IOleObjectVtbl {
  HRESULT (*QueryInterface)(IOleObject*, REFIID, void**);
  ULONG (*AddRef)(IOleObject*);
  ULONG (*Release)(IOleObject*);
  HRESULT (*SetClientSite)(IOleObject*, IOleClientSite* site);
  HRESULT (*GetClientSite)(IOleObject*, IOleClientSite** out);
  HRESULT (*SetHostNames)(IOleObject*, LPCOLESTR container, LPCOLESTR object);
  HRESULT (*Close)(IOleObject*, DWORD save);
  HRESULT (*SetMoniker)(IOleObject*, DWORD which, IMoniker* moniker);
  HRESULT (*GetMoniker)(IOleObject*, DWORD assign, DWORD which, IMoniker** out);
  HRESULT (*InitFromData)(IOleObject*, IDataObject* data, BOOL creation, DWORD reserved);
  HRESULT (*GetClipboardData)(IOleObject*, DWORD reserved, IDataObject** out);
  HRESULT (*DoVerb)(IOleObject*, LONG verb, const void* msg, IOleClientSite* site, LONG index, HWND parent,
                    const RECT* rect);
  HRESULT (*EnumVerbs)(IOleObject*, void** out);
  HRESULT (*Update)(IOleObject*);
  HRESULT (*IsUpToDate)(IOleObject*);
  HRESULT (*GetUserClassID)(IOleObject*, CLSID* out);
  HRESULT (*GetUserType)(IOleObject*, DWORD form, LPOLESTR* out);
  HRESULT (*SetExtent)(IOleObject*, DWORD aspect, SIZEL* size);
  HRESULT (*GetExtent)(IOleObject*, DWORD aspect, SIZEL* size);
  HRESULT (*Advise)(IOleObject*, IAdviseSink* sink, DWORD* connection);
  HRESULT (*Unadvise)(IOleObject*, DWORD connection);
  HRESULT (*EnumAdvise)(IOleObject*, void** out);
  HRESULT (*GetMiscStatus)(IOleObject*, DWORD aspect, DWORD* status);
  HRESULT (*SetColorScheme)(IOleObject*, const void* palette);
};
struct IOleObject {
  const IOleObjectVtbl* lpVtbl;
};

struct IPersistStorage;
struct IPersistStorageVtbl {
  HRESULT (*QueryInterface)(IPersistStorage*, REFIID, void**);
  ULONG (*AddRef)(IPersistStorage*);
  ULONG (*Release)(IPersistStorage*);
  HRESULT (*GetClassID)(IPersistStorage*, CLSID* out);
  HRESULT (*IsDirty)(IPersistStorage*);
  HRESULT (*InitNew)(IPersistStorage*, IStorage* stg);
  HRESULT (*Load)(IPersistStorage*, IStorage* stg);
  HRESULT (*Save)(IPersistStorage*, IStorage* stg, BOOL sameAsLoad);
  HRESULT (*SaveCompleted)(IPersistStorage*, IStorage* stg);
  HRESULT (*HandsOffStorage)(IPersistStorage*);
};
struct IPersistStorage {
  const IPersistStorageVtbl* lpVtbl;
};

struct IViewObject2;
struct IViewObject2Vtbl {
  HRESULT (*QueryInterface)(IViewObject2*, REFIID, void**);
  ULONG (*AddRef)(IViewObject2*);
  ULONG (*Release)(IViewObject2*);
  HRESULT (*Draw)(IViewObject2*, DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC target,
                  HDC dc, const RECT* bounds, const RECT* window, void* cont, DWORD contArg);
  HRESULT (*GetColorSet)(IViewObject2*, DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                         HDC target, void** out);
  HRESULT (*Freeze)(IViewObject2*, DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze);
  HRESULT (*Unfreeze)(IViewObject2*, DWORD freeze);
  HRESULT (*SetAdvise)(IViewObject2*, DWORD aspects, DWORD flags, IAdviseSink* sink);
  HRESULT (*GetAdvise)(IViewObject2*, DWORD* aspects, DWORD* flags, IAdviseSink** sink);
  HRESULT (*GetExtent)(IViewObject2*, DWORD aspect, LONG index, DVTARGETDEVICE* device, SIZEL* size);
};
struct IViewObject2 {
  const IViewObject2Vtbl* lpVtbl;
};
using IViewObject = IViewObject2;  // the first methods are the same

// The OBJECTDESCRIPTOR of the clipboard format "Object Descriptor".
struct OBJECTDESCRIPTOR {  // 52 bytes
  ULONG cbSize;
  CLSID clsid;
  DWORD dwDrawAspect;
  SIZEL sizel;
  POINTL pointl;
  DWORD dwStatus;
  DWORD dwFullUserTypeName;  // offset of the texts behind, 0 none
  DWORD dwSrcOfCopy;
};

HRESULT OleInitialize(void* reserved);
void OleUninitialize();

HRESULT OleCreate(REFCLSID clsid, REFIID iid, DWORD render, FORMATETC* format, IOleClientSite* site, IStorage* stg,
                  void** out);
HRESULT OleCreateFromFile(REFCLSID clsid, LPCOLESTR file, REFIID iid, DWORD render, FORMATETC* format,
                          IOleClientSite* site, IStorage* stg, void** out);
HRESULT OleCreateFromData(IDataObject* data, REFIID iid, DWORD render, FORMATETC* format, IOleClientSite* site,
                          IStorage* stg, void** out);
HRESULT OleCreateStaticFromData(IDataObject* data, REFIID iid, DWORD render, FORMATETC* format,
                                IOleClientSite* site, IStorage* stg, void** out);
// S_OK for an embedded object, OLE_S_STATIC for a picture, S_FALSE else.
HRESULT OleQueryCreateFromData(IDataObject* data);
HRESULT OleLoad(IStorage* stg, REFIID iid, IOleClientSite* site, void** out);
HRESULT OleSave(IPersistStorage* object, IStorage* stg, BOOL sameAsLoad);
HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, const RECT* bounds);
HRESULT OleSetContainedObject(IUnknown* object, BOOL contained);
HRESULT OleSetClipboard(IDataObject* data);
// The data object set on the clipboard, or one over the clipboard's own
// formats (a CF_METAFILEPICT picture).
HRESULT OleGetClipboard(IDataObject** out);
HRESULT OleConvertOLESTREAMToIStorage(LPOLESTREAM stream, IStorage* stg, const DVTARGETDEVICE* device);
HRESULT OleConvertIStorageToOLESTREAM(IStorage* stg, LPOLESTREAM stream);

}  // namespace win
