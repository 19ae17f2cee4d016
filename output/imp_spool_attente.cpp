// The spooler's printer calls over the platform's driver settings, while
// the platform does not give them.
#include "output/imp_spool_attente.h"

#include <cstring>
#include <map>
#include <string>

#include "win/profile.h"

namespace win {
namespace {

struct Ouverte {
  std::string device, port;
};

std::map<HANDLE, Ouverte>& Ouvertes() {
  static std::map<HANDLE, Ouverte> m;
  return m;
}

}  // namespace

BOOL OpenPrinter(LPCSTR name, HANDLE* printer, const void*) {
  if (!name || !printer) return FALSE;
  char entry[128];
  GetProfileString("devices", name, "", entry, sizeof entry);
  const char* comma = std::strchr(entry, ',');
  const std::string port = comma ? comma + 1 : "";
  if (ExtDeviceMode(0, 0, nullptr, name, port.c_str(), nullptr, nullptr, 0) <= 0) return FALSE;
  static HANDLE next = 0;
  *printer = ++next;
  Ouvertes()[*printer] = {name, port};
  return TRUE;
}

LONG DocumentProperties(HWND owner, HANDLE printer, LPCSTR device, DEVMODE* out, const DEVMODE* in, DWORD mode) {
  const auto it = Ouvertes().find(printer);
  if (it == Ouvertes().end()) return -1;
  const char* name = device ? device : it->second.device.c_str();
  const char* port = it->second.port.c_str();
  if (mode == 0) return ExtDeviceMode(owner, 0, nullptr, name, port, nullptr, nullptr, 0);
  if (!(mode & DM_OUT_BUFFER) || !out) return 1;  // nothing to write
  const bool merge = (mode & DM_IN_BUFFER) && in;
  return ExtDeviceMode(owner, 0, out, name, port, merge ? in : nullptr, nullptr,
                       static_cast<WORD>(DM_COPY | (merge ? DM_MODIFY : 0)));
}

BOOL ClosePrinter(HANDLE printer) { return Ouvertes().erase(printer) ? TRUE : FALSE; }

}  // namespace win
