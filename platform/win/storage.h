// Structured storage: compound files of storages and streams (the
// published compound file layout, read and written through libgsf;
// platform/ole/storage.cpp).
//
// A storage is held in memory while it is open, in direct mode: a change is
// seen at once by every open element, and the file is written whole when
// the root storage is committed or its last reference released. A
// temporary docfile (no name given) lives in the session's folder "temp"
// and is deleted at its last release, as STGM_DELETEONRELEASE asks.
#pragma once

#include <cstdint>

#include "win/com.h"

namespace win {

constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x40;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
constexpr DWORD STGM_CREATE = 0x1000;
constexpr DWORD STGM_DELETEONRELEASE = 0x4000000;
constexpr DWORD STGM_TRANSACTED = 0x10000;

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001D);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001E);
constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050);
constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FC);
constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FB);

constexpr IID IID_IStream = OleGuid(0x0000000C);
constexpr IID IID_IStorage = OleGuid(0x0000000B);

constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2;
constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
  LPOLESTR pwcsName;   // CoTaskMem, unless STATFLAG_NONAME
  DWORD type;          // STGTY_*
  std::uint64_t cbSize;
  CLSID clsid;
  DWORD grfMode;
};

struct IStream;
struct IStreamVtbl {
  HRESULT (*QueryInterface)(IStream*, REFIID, void**);
  ULONG (*AddRef)(IStream*);
  ULONG (*Release)(IStream*);
  HRESULT (*Read)(IStream*, void* buffer, ULONG size, ULONG* read);
  HRESULT (*Write)(IStream*, const void* buffer, ULONG size, ULONG* written);
  HRESULT (*Seek)(IStream*, std::int64_t move, DWORD origin, std::uint64_t* position);
  HRESULT (*SetSize)(IStream*, std::uint64_t size);
  HRESULT (*CopyTo)(IStream*, IStream* to, std::uint64_t size, std::uint64_t* read, std::uint64_t* written);
  HRESULT (*Commit)(IStream*, DWORD flags);
  HRESULT (*Revert)(IStream*);
  HRESULT (*LockRegion)(IStream*, std::uint64_t offset, std::uint64_t size, DWORD type);
  HRESULT (*UnlockRegion)(IStream*, std::uint64_t offset, std::uint64_t size, DWORD type);
  HRESULT (*Stat)(IStream*, STATSTG* out, DWORD flags);
  HRESULT (*Clone)(IStream*, IStream** out);
};
struct IStream {
  const IStreamVtbl* lpVtbl;
};

struct IStorage;
struct IStorageVtbl {
  HRESULT (*QueryInterface)(IStorage*, REFIID, void**);
  ULONG (*AddRef)(IStorage*);
  ULONG (*Release)(IStorage*);
  HRESULT (*CreateStream)(IStorage*, LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** out);
  HRESULT (*OpenStream)(IStorage*, LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2, IStream** out);
  HRESULT (*CreateStorage)(IStorage*, LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStorage** out);
  HRESULT (*OpenStorage)(IStorage*, LPCOLESTR name, IStorage* priority, DWORD mode, void* exclude, DWORD reserved,
                         IStorage** out);
  HRESULT (*CopyTo)(IStorage*, DWORD excludeCount, const IID* exclude, void* snbExclude, IStorage* to);
  HRESULT (*MoveElementTo)(IStorage*, LPCOLESTR name, IStorage* to, LPCOLESTR newName, DWORD flags);
  HRESULT (*Commit)(IStorage*, DWORD flags);
  HRESULT (*Revert)(IStorage*);
  HRESULT (*EnumElements)(IStorage*, DWORD reserved1, void* reserved2, DWORD reserved3, void** out);
  HRESULT (*DestroyElement)(IStorage*, LPCOLESTR name);
  HRESULT (*RenameElement)(IStorage*, LPCOLESTR oldName, LPCOLESTR newName);
  HRESULT (*SetElementTimes)(IStorage*, LPCOLESTR name, const void* created, const void* accessed,
                             const void* modified);
  HRESULT (*SetClass)(IStorage*, REFCLSID clsid);
  HRESULT (*SetStateBits)(IStorage*, DWORD bits, DWORD mask);
  HRESULT (*Stat)(IStorage*, STATSTG* out, DWORD flags);
};
struct IStorage {
  const IStorageVtbl* lpVtbl;
};

// A new compound file at the DOS path `name` (null: a temporary one).
HRESULT StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD reserved, IStorage** out);
// An existing compound file, read whole; STG_E_FILENOTFOUND, or
// STG_E_INVALIDHEADER for a file that is not one.
HRESULT StgOpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, void* exclude, DWORD reserved,
                       IStorage** out);
HRESULT WriteClassStg(IStorage* stg, REFCLSID clsid);
HRESULT ReadClassStg(IStorage* stg, CLSID* clsid);

// A whole stream of a storage, and a stream written whole; for the OLE
// layer's standard streams.
bool ReadWholeStream(IStorage* stg, const std::u16string& name, std::string* out);
bool WriteWholeStream(IStorage* stg, const std::u16string& name, const std::string& bytes);

}  // namespace win
