// The DDE message protocol, as Windows documents it.
//
// wParam is the sending window; lParam packs two 16-bit words as Windows
// 3.1 packs them, in both forms of the API (the platform's handles and atoms
// are 16 bits wide, so no PackDDElParam is needed):
//
//   WM_DDE_INITIATE   aApplication, aTopic       (sent, usually broadcast)
//   WM_DDE_ACK        aApplication, aTopic       answering WM_DDE_INITIATE (sent)
//                     wStatus, hCommands         answering WM_DDE_EXECUTE
//                     wStatus, aItem             answering anything else
//   WM_DDE_TERMINATE  0, 0
//   WM_DDE_ADVISE     hOptions (DDEADVISE), aItem
//   WM_DDE_UNADVISE   cfFormat, aItem
//   WM_DDE_DATA       hData (DDEDATA), aItem
//   WM_DDE_REQUEST    cfFormat, aItem
//   WM_DDE_POKE       hData (DDEPOKE), aItem
//   WM_DDE_EXECUTE    0, hCommands (the command text)
//
// Every message but INITIATE and its ACK is posted. Blocks are
// GMEM_DDESHARE global blocks; between processes they cross as twins
// (win/ddeshare.h).
#pragma once

#include "win/types.h"

namespace win {

constexpr UINT WM_DDE_FIRST = 0x03E0;
constexpr UINT WM_DDE_INITIATE = WM_DDE_FIRST;
constexpr UINT WM_DDE_TERMINATE = WM_DDE_FIRST + 1;
constexpr UINT WM_DDE_ADVISE = WM_DDE_FIRST + 2;
constexpr UINT WM_DDE_UNADVISE = WM_DDE_FIRST + 3;
constexpr UINT WM_DDE_ACK = WM_DDE_FIRST + 4;
constexpr UINT WM_DDE_DATA = WM_DDE_FIRST + 5;
constexpr UINT WM_DDE_REQUEST = WM_DDE_FIRST + 6;
constexpr UINT WM_DDE_POKE = WM_DDE_FIRST + 7;
constexpr UINT WM_DDE_EXECUTE = WM_DDE_FIRST + 8;
constexpr UINT WM_DDE_LAST = WM_DDE_EXECUTE;

// The status word of WM_DDE_ACK (DDEACK): the application's own code in
// the low byte.
constexpr WORD DDE_ACK_FACK = 0x8000;
constexpr WORD DDE_ACK_FBUSY = 0x4000;

// The flags word that begins DDEADVISE, DDEDATA and DDEPOKE.
constexpr WORD DDE_FACKREQ = 0x8000;     // DDEADVISE, DDEDATA: acknowledge
constexpr WORD DDE_FDEFERUPD = 0x4000;   // DDEADVISE: a warm link (DATA without data)
constexpr WORD DDE_FRELEASE = 0x2000;    // DDEDATA, DDEPOKE: the receiver frees the block
constexpr WORD DDE_FRESPONSE = 0x1000;   // DDEDATA: answers a WM_DDE_REQUEST

#pragma pack(push, 1)
struct DDEADVISE {
  WORD flags;       // DDE_FDEFERUPD, DDE_FACKREQ
  std::int16_t cfFormat;
};
struct DDEDATA {     // followed by the data
  WORD flags;       // DDE_FRESPONSE, DDE_FRELEASE, DDE_FACKREQ
  std::int16_t cfFormat;
  BYTE Value[1];
};
struct DDEPOKE {     // followed by the data
  WORD flags;       // DDE_FRELEASE
  std::int16_t cfFormat;
  BYTE Value[1];
};
#pragma pack(pop)
static_assert(sizeof(DDEADVISE) == 4 && sizeof(DDEDATA) == 5 && sizeof(DDEPOKE) == 5);

}  // namespace win
