// Communication-port functions of the general library: serial (COM) and
// parallel (LPT) ports on Linux devices through termios.
//
// Port number n above 0 is COMn, n at most 0 is LPT|n|; numbers -32 to 31
// have a slot (n + 32) of the port table. The Linux device of a port is
// named by the environment variable KV_COMn / KV_LPTn, else /dev/ttyS(n-1)
// for COMn and /dev/lp|n| for LPT|n|. A COM port is configured at opening
// from WIN.INI [Ports] "COMn:" ("baud,parity,data bits,stop bits").
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/msg.h"
#include "sb/lib_etat.h"
#include "win/format.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace kv {
namespace {

speed_t Vitesse(long baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// Settings of a port: parity 0 none, 1 odd, 2 even; stop 0 one, 1 one and
// a half (two on Linux), 2 two.
struct Reglage {
  long baud;       // 0: keep
  int parite;      // -1: keep
  int bits;        // 0: keep
  int stop;        // -1: keep
};

bool Applique(int fd, const Reglage& r) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  if (r.baud) {
    speed_t v = Vitesse(r.baud);
    if (v == B0) return false;
    cfsetispeed(&t, v);
    cfsetospeed(&t, v);
  }
  if (r.parite >= 0) {
    t.c_cflag &= static_cast<tcflag_t>(~(PARENB | PARODD));
    if (r.parite == 1) t.c_cflag |= PARENB | PARODD;
    if (r.parite == 2) t.c_cflag |= PARENB;
  }
  if (r.bits >= 5 && r.bits <= 8) {
    static const tcflag_t size[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | size[r.bits - 5];
  }
  if (r.stop >= 0) {
    t.c_cflag &= static_cast<tcflag_t>(~CSTOPB);
    if (r.stop) t.c_cflag |= CSTOPB;
  }
  t.c_cflag |= CLOCAL | CREAD;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// The slot of a port number; 2709 outside -32..31.
std::int16_t& Slot(std::int16_t port) {
  if (port < -32 || port > 31) vLIB_ErreurMessage(2709);
  return L().ports[port + 32];
}

std::int16_t Port(std::int16_t i) { return nLIB_Entier(i); }

std::string Peripherique(std::int16_t port) {
  char var[16], dflt[24];
  if (port > 0) {
    std::snprintf(var, sizeof var, "KV_COM%d", port);
    std::snprintf(dflt, sizeof dflt, "/dev/ttyS%d", port - 1);
  } else {
    std::snprintf(var, sizeof var, "KV_LPT%d", -port);
    std::snprintf(dflt, sizeof dflt, "/dev/lp%d", -port);
  }
  const char* v = std::getenv(var);
  return v && *v ? v : dflt;
}

// "9600,n,8,1": fields that are absent or unknown keep the current setting.
Reglage LitReglage(const std::string& value) {
  Reglage r{0, -1, 0, -1};
  std::vector<std::string> f;
  std::size_t from = 0;
  for (std::size_t k; (k = value.find(',', from)) != value.npos; from = k + 1) f.push_back(value.substr(from, k - from));
  f.push_back(value.substr(from));
  auto champ = [&](std::size_t i) {
    std::string s = i < f.size() ? f[i] : "";
    std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == s.npos ? std::string() : s.substr(a, b - a + 1);
  };
  r.baud = std::atol(champ(0).c_str());
  std::string p = champ(1);
  if (p == "n" || p == "N") r.parite = 0;
  else if (p == "o" || p == "O") r.parite = 1;
  else if (p == "e" || p == "E") r.parite = 2;
  r.bits = std::atoi(champ(2).c_str());
  std::string s = champ(3);
  if (s == "1") r.stop = 0;
  else if (s == "1.5") r.stop = 1;
  else if (s == "2") r.stop = 2;
  return r;
}

void Configure(int fd, std::int16_t port) {
  char key[16], value[64];
  std::snprintf(key, sizeof key, "COM%d:", port);
  win::GetProfileString("Ports", key, "", value, sizeof value);
  if (*value) {
    Applique(fd, LitReglage(value));
    return;
  }
  Applique(fd, {9600, 0, 8, 0});
  std::string text = win::FormatW(pszMSG_TexteBrut(2647) + 1, {key});
  win::MessageBox(0, text.c_str(), "Information", win::MB_OK);
}

std::int16_t sOuvre() {
  vLIB_VerifNbParam(3);
  std::int16_t port = Port(1);
  nLIB_Entier(2);
  nLIB_Entier(3);
  std::int16_t& slot = Slot(port);
  if (slot >= 0) return nLIB_ResultatEntier(0);  // already open
  int fd = ::open(Peripherique(port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || fd > 0x7FFF) {
    if (fd >= 0) ::close(fd);
    return nLIB_ResultatEntier(0);
  }
  slot = static_cast<std::int16_t>(fd);
  if (port > 0) Configure(fd, port);
  return nLIB_ResultatEntier(1);
}

std::int16_t sFerme() {
  vLIB_VerifNbParam(1);
  std::int16_t& slot = Slot(Port(1));
  if (slot >= 0) ::close(slot);
  slot = -1;
  return 0;
}

std::int16_t sFixeParametre() {
  vLIB_VerifNbParam(5);
  std::int16_t fd = Slot(Port(1));
  std::int32_t baud = static_cast<std::uint16_t>(nLIB_Entier(2));
  std::int16_t parity = nLIB_Entier(3);
  int bits = nLIB_Entier(4) & 0xFF, stop = nLIB_Entier(5) & 0xFF;
  if (fd < 0) return 0;
  // Here 1 is even and 2 odd.
  int p = parity == 0 ? 0 : parity == 1 ? 2 : parity == 2 ? 1 : -1;
  Applique(fd, {baud, p, bits, stop});
  return 0;
}

std::int16_t sLit() {
  vLIB_VerifNbParam(2);
  std::int16_t fd = Slot(Port(1));
  std::int16_t n = nLIB_Entier(2);
  if (fd < 0) return nLIB_ResultatEntier(0);
  std::vector<char> buf(n > 0 ? static_cast<std::size_t>(n) : 0);
  ssize_t got = buf.empty() ? 0 : ::read(fd, buf.data(), buf.size());
  if (got < 0) got = 0;  // nothing waiting, or a line error (cleared by the read)
  return nLIB_ResultatTexte(buf.data(), static_cast<std::uint16_t>(got));
}

std::int16_t sEcrit() {
  vLIB_VerifNbParam(2);
  std::int16_t fd = Slot(Port(1));
  const char* t = pszLIB_Texte(2);
  if (fd < 0) return nLIB_ResultatEntier(0);
  ssize_t n = ::write(fd, t, wLIB_Taille(2) - 1u);
  return nLIB_ResultatEntier(static_cast<std::int16_t>(n < 0 ? 0 : n));
}

std::int16_t File(unsigned long request) {
  vLIB_VerifNbParam(1);
  std::int16_t fd = Slot(Port(1));
  int n = 0;
  if (fd < 0 || ::ioctl(fd, request, &n) != 0) n = 0;
  return nLIB_ResultatEntier(static_cast<std::int16_t>(n));
}

std::int16_t sDansFileEntree() { return File(FIONREAD); }
std::int16_t sDansFileSortie() { return File(TIOCOUTQ); }

constexpr LIB_Entree kEntrees[] = {
    {0x161, sOuvre}, {0x162, sFerme},          {0x163, sFixeParametre}, {0x164, sLit},
    {0x165, sEcrit}, {0x166, sDansFileEntree}, {0x167, sDansFileSortie},
};

}  // namespace

const LIB_Groupe kLIB_Ports{kEntrees, std::size(kEntrees)};

void vLIB_FermePorts(bool open) {
  for (std::int16_t& slot : L().ports) {
    if (open && slot >= 0) ::close(slot);
    slot = -1;
  }
}

}  // namespace kv
