// The part of COM the Win32 runtime's OLE container uses: results,
// identifiers, IUnknown, the task allocator, class identifiers from the
// registration database and wide texts.
//
// Interfaces are records whose first member points to a table of
// procedures, each taking the interface first, in the order Windows
// documents for that interface; an object gives one interface per
// QueryInterface and counts its references.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "win/types.h"

namespace win {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005);
constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = static_cast<HRESULT>(0x8001010A);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108);
constexpr bool SUCCEEDED(HRESULT h) { return h >= 0; }
constexpr bool FAILED(HRESULT h) { return h < 0; }

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::equal(a.Data4, a.Data4 + 8, b.Data4);
}
constexpr CLSID CLSID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// {xxxxxxxx-0000-0000-C000-000000000046}: the system's own interfaces.
constexpr GUID OleGuid(std::uint32_t d1) { return {d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }

constexpr IID IID_IUnknown = OleGuid(0x00000000);

struct IUnknown;
struct IUnknownVtbl {
  HRESULT (*QueryInterface)(IUnknown* self, REFIID iid, void** out);
  ULONG (*AddRef)(IUnknown* self);
  ULONG (*Release)(IUnknown* self);
};
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};

// Calls through any interface's first three procedures.
inline HRESULT QueryInterfaceOf(void* itf, REFIID iid, void** out) {
  auto* u = static_cast<IUnknown*>(itf);
  return u->lpVtbl->QueryInterface(u, iid, out);
}
inline ULONG AddRefOf(void* itf) { return static_cast<IUnknown*>(itf)->lpVtbl->AddRef(static_cast<IUnknown*>(itf)); }
inline ULONG ReleaseOf(void* itf) {
  return itf ? static_cast<IUnknown*>(itf)->lpVtbl->Release(static_cast<IUnknown*>(itf)) : 0;
}

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and back.
std::string StringOfGuid(const GUID& g);
bool GuidOfString(const std::string& text, GUID* out);
// The class of a ProgID through "PROGID\CLSID" in HKEY_CLASSES_ROOT.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* out);
// The ProgID of a class through "CLSID\{...}\ProgID" (ANSI); empty when none.
std::string ProgIdOfClsid(const CLSID& clsid);

// Code page 1252 to UTF-16 and back, as MultiByteToWideChar and
// WideCharToMultiByte do with CP_ACP.
std::u16string WideOfAnsi(const std::string& ansi);
std::string AnsiOfWide(const std::u16string& wide);
std::string AnsiOfWide(LPCOLESTR wide);
std::u16string WideOfUtf8(const char* utf8);

}  // namespace win
