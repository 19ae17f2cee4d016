// The OLE 1 client library (OLECLI.DLL): its records, numbers and the
// types of its entries, which a program binds by name from the library it
// loads ("OLECLI.DLL", the shared library OLECLI.so; platform/ole/olecli.cpp).
//
// Objects are embedded ones of the protocol "StdFileEditing", or static
// pictures ("Static"), drawn from their presentation, a metafile, as
// olerender_draw asks. A server is found through the registration
// database: "CLASS\protocol\StdFileEditing\server" names its program (a
// DOS path), "CLASS\protocol\StdExecute\server" says it takes commands, and
// it is reached over the link of win/olelink.h. Asynchronous calls answer
// OLE_WAIT_FOR_RELEASE and end with the client's OLE_RELEASE notification;
// a server that does not answer within a bound is asked about through
// OLE_QUERY_RETRY, and a refusal ends the call with OLE_BUSY. After
// OleRelease or OleDelete no notification comes for the object.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace win {

using OLESTATUS = std::int16_t;
constexpr OLESTATUS OLE_OK = 0;
constexpr OLESTATUS OLE_WAIT_FOR_RELEASE = 1;
constexpr OLESTATUS OLE_BUSY = 2;
constexpr OLESTATUS OLE_ERROR_MEMORY = 4;
constexpr OLESTATUS OLE_ERROR_STREAM = 5;
constexpr OLESTATUS OLE_ERROR_STATIC = 6;
constexpr OLESTATUS OLE_ERROR_BLANK = 7;
constexpr OLESTATUS OLE_ERROR_DRAW = 8;
constexpr OLESTATUS OLE_ERROR_METAFILE = 9;
constexpr OLESTATUS OLE_ERROR_CLIPBOARD = 11;
constexpr OLESTATUS OLE_ERROR_FORMAT = 12;
constexpr OLESTATUS OLE_ERROR_OBJECT = 13;
constexpr OLESTATUS OLE_ERROR_OPTION = 14;
constexpr OLESTATUS OLE_ERROR_PROTOCOL = 15;
constexpr OLESTATUS OLE_ERROR_ADDRESS = 16;
constexpr OLESTATUS OLE_ERROR_HANDLE = 18;
constexpr OLESTATUS OLE_ERROR_GENERIC = 19;
constexpr OLESTATUS OLE_ERROR_CLASS = 20;
constexpr OLESTATUS OLE_ERROR_NOT_EMPTY = 25;
constexpr OLESTATUS OLE_ERROR_NAME = 29;
constexpr OLESTATUS OLE_ERROR_OPEN = 33;
constexpr OLESTATUS OLE_ERROR_NOT_OPEN = 34;
constexpr OLESTATUS OLE_ERROR_LAUNCH = 35;
constexpr OLESTATUS OLE_ERROR_COMM = 36;
constexpr OLESTATUS OLE_ERROR_COMMAND = 38;
constexpr OLESTATUS OLE_ERROR_DOVERB = 40;
constexpr OLESTATUS OLE_ERROR_OUTOFDATE = 51;
constexpr OLESTATUS OLE_WARN_DELETE_DATA = 1000;

using OLE_NOTIFICATION = std::int16_t;
constexpr OLE_NOTIFICATION OLE_CHANGED = 0;
constexpr OLE_NOTIFICATION OLE_SAVED = 1;
constexpr OLE_NOTIFICATION OLE_CLOSED = 2;
constexpr OLE_NOTIFICATION OLE_RENAMED = 3;
constexpr OLE_NOTIFICATION OLE_QUERY_PAINT = 4;
constexpr OLE_NOTIFICATION OLE_RELEASE = 5;
constexpr OLE_NOTIFICATION OLE_QUERY_RETRY = 6;

using OLE_RELEASE_METHOD = std::int16_t;
constexpr OLE_RELEASE_METHOD OLE_NONE = 0;
constexpr OLE_RELEASE_METHOD OLE_DELETE = 1;
constexpr OLE_RELEASE_METHOD OLE_ACTIVATE = 6;
constexpr OLE_RELEASE_METHOD OLE_UPDATE = 7;
constexpr OLE_RELEASE_METHOD OLE_CLOSE = 8;
constexpr OLE_RELEASE_METHOD OLE_OTHER = 15;
constexpr OLE_RELEASE_METHOD OLE_CREATE = 16;
constexpr OLE_RELEASE_METHOD OLE_CREATEFROMFILE = 20;

using OLEOPT_RENDER = std::int16_t;
constexpr OLEOPT_RENDER olerender_none = 0;
constexpr OLEOPT_RENDER olerender_draw = 1;
constexpr OLEOPT_RENDER olerender_format = 2;
using OLECLIPFORMAT = WORD;

constexpr LONG OT_LINK = 1;
constexpr LONG OT_EMBEDDED = 2;
constexpr LONG OT_STATIC = 3;

struct OLEOBJECT;  // the library's object, reached only through the entries
using LPOLEOBJECT = OLEOBJECT*;
using LHCLIENTDOC = LONG;

// The client: its first member points to a table of one callback, which the
// library calls with the client record it was given for the object.
struct OLECLIENT;
struct OLECLIENTVTBL {
  int (*CallBack)(OLECLIENT* client, OLE_NOTIFICATION code, LPOLEOBJECT object);
};
struct OLECLIENT {
  const OLECLIENTVTBL* lpvtbl;
};
using LPOLECLIENT = OLECLIENT*;

// A stream: its procedures move the asked number of bytes and answer the
// number moved (0 or fewer: the stream failed).
struct OLESTREAM;
struct OLESTREAMVTBL {
  DWORD (*Get)(OLESTREAM* stream, void* buffer, DWORD size);
  DWORD (*Put)(OLESTREAM* stream, const void* buffer, DWORD size);
};
struct OLESTREAM {
  const OLESTREAMVTBL* lpstbl;
};
using LPOLESTREAM = OLESTREAM*;

// The 25 entries a client binds, in the order of the runtime's table.
namespace olecli {
using OleDelete = OLESTATUS (*)(LPOLEOBJECT);
using OleRelease = OLESTATUS (*)(LPOLEOBJECT);
using OleSaveToStream = OLESTATUS (*)(LPOLEOBJECT, LPOLESTREAM);
using OleCopyToClipboard = OLESTATUS (*)(LPOLEOBJECT);
using OleSetHostNames = OLESTATUS (*)(LPOLEOBJECT, LPCSTR client, LPCSTR clientObject);
using OleQueryBounds = OLESTATUS (*)(LPOLEOBJECT, RECT*);
using OleQuerySize = OLESTATUS (*)(LPOLEOBJECT, DWORD*);
using OleDraw = OLESTATUS (*)(LPOLEOBJECT, HDC, const RECT* bounds, const RECT* window, HDC format);
using OleActivate = OLESTATUS (*)(LPOLEOBJECT, UINT verb, BOOL show, BOOL takeFocus, HWND, const RECT*);
using OleExecute = OLESTATUS (*)(LPOLEOBJECT, HGLOBAL commands, UINT reserved);
using OleUpdate = OLESTATUS (*)(LPOLEOBJECT);
using OleQueryProtocol = void* (*)(LPOLEOBJECT, LPCSTR protocol);
using OleQueryReleaseStatus = OLESTATUS (*)(LPOLEOBJECT);
using OleQueryReleaseError = OLESTATUS (*)(LPOLEOBJECT);
using OleQueryReleaseMethod = OLE_RELEASE_METHOD (*)(LPOLEOBJECT);
using OleQueryType = OLESTATUS (*)(LPOLEOBJECT, LONG* type);
using OleQueryOutOfDate = OLESTATUS (*)(LPOLEOBJECT);
using OleCreateFromClip = OLESTATUS (*)(LPCSTR protocol, LPOLECLIENT, LHCLIENTDOC, LPCSTR name, LPOLEOBJECT*,
                                        OLEOPT_RENDER, OLECLIPFORMAT);
using OleLoadFromStream = OLESTATUS (*)(LPOLESTREAM, LPCSTR protocol, LPOLECLIENT, LHCLIENTDOC, LPCSTR name,
                                        LPOLEOBJECT*);
using OleCreate = OLESTATUS (*)(LPCSTR protocol, LPOLECLIENT, LPCSTR className, LHCLIENTDOC, LPCSTR name,
                                LPOLEOBJECT*, OLEOPT_RENDER, OLECLIPFORMAT);
using OleCreateFromFile = OLESTATUS (*)(LPCSTR protocol, LPOLECLIENT, LPCSTR className, LPCSTR file, LHCLIENTDOC,
                                        LPCSTR name, LPOLEOBJECT*, OLEOPT_RENDER, OLECLIPFORMAT);
using OleQueryName = OLESTATUS (*)(LPOLEOBJECT, LPSTR name, UINT* size);
using OleRegisterClientDoc = OLESTATUS (*)(LPCSTR className, LPCSTR document, LONG reserved, LHCLIENTDOC*);
using OleRevokeClientDoc = OLESTATUS (*)(LHCLIENTDOC);
using OleQueryCreateFromClip = OLESTATUS (*)(LPCSTR protocol, OLEOPT_RENDER, OLECLIPFORMAT);
}  // namespace olecli

}  // namespace win
