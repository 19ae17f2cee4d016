// The engine's exports by ordinal (GetProcAddress with a number): one line for
// every export that the library holds; an area adds the lines of its own.
#include "kv/export.h"
#include "win/types.h"

namespace {
struct Ordinal {
  win::WORD number;  // the export's number in the library
  const char* name;  // its name
};
}  // namespace

KV_EXPORT const Ordinal KV_ORDINALS[] = {
    {1, "WEP"},
    {2, "WDLLINIT"},
    {3, "WDLLQUIT"},
    {4, "WDLLGUSI"},
    {5, "WDLLBUF"},
    {6, "WSIPCONVE"},
    {7, "WSIPCONVU"},
    {8, "WSIPCONVC"},
    {9, "WSIPCONVV"},
    {10, "WSIPCONVG"},
    {11, "WSIPCONVR"},
    {12, "WSIPCONVD"},
    {13, "WSIPCONVP"},
    {14, "WSIPPASSE"},
    {16, "WSIPSUBSTR"},
    {17, "WSIPSUBSTN"},
    {18, "WSIPGRAVE"},
    {19, "WSIPERR"},
    {32, "WSIPTSTF"},
    {48, "MEMCOPY"},
    {52, "WSIPLGCLE"},
    {56, "FARTOLONG"},
    {57, "WSIPCONVM"},
    {63, "LIBMAIN"},
    {64, "BQFKVDNOMBREFICHIER"},
    {65, "BQFKVDPREFIXE"},
    {66, "BQFKVDFICHIER"},
    {67, "WSIPSETKVD"},
    {68, "BQFKVDNOMBRERUBRIQUE"},
    {69, "BQFKVDINFORUBRIQUE"},
    {70, "BQFKVDINFOFICHIER"},
    {71, "BQFKVDNOMBRECLE"},
    {72, "BQFKVDINFOCLE"},
    {73, "BQFKVDOCTOBRE"},
    {74, "NQFINITKVD"},
#if KV_WIN32
    {77, "ZO4RiziDavazuvi"},
#else
    {77, "ZO4RIZIDAVAZUVI"},
#endif
    {0, nullptr},
};
