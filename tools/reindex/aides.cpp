// The tool's small pieces: the statistical time estimator, the hourglass,
// time and date texts, the rate-based estimate of the time left, a wait,
// the argument counter, the assignment writer and the file cut.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "tools/reindex/ndx.h"
#include "win/cursor.h"
#include "win/dos.h"
#include "win/resource.h"
#include "win/message.h"
#include "win/task.h"

namespace kv::ndx {
namespace {

// Below this a variance counts as none.
constexpr double kZero = 1e-12;

struct Droite {
  double a = 0, b = 0, r2 = 0;
  bool ok = false;
};

// The least-squares line of v on u from the sums, with its coefficient of
// determination; not ok when either variance is none.
Droite Ajuste(double n, double su, double sv, double suu, double svv, double suv) {
  Droite d;
  const double vu = n * suu - su * su, vv = n * svv - sv * sv, cov = n * suv - su * sv;
  if (vu / (n * n) <= kZero || vv / (n * n) <= kZero) return d;
  d.b = cov / vu;
  d.a = (sv - d.b * su) / n;
  d.r2 = cov * cov / (vu * vv);
  d.ok = true;
  return d;
}

std::tm Maintenant() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string Duree(long seconds) {
  char t[32];
  std::snprintf(t, sizeof t, "%02ldh%02ld'%02ld\"", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return t;
}

}  // namespace

void vNDX_DebutEstimation(Estimateur* e) { *e = Estimateur{}; }

void vNDX_AjouteEchantillon(Estimateur* e, double x, double y) {
  ++e->n;
  e->sx += x, e->sy += y, e->sxx += x * x, e->syy += y * y, e->sxy += x * y;
  if (y <= 0) e->bExponentiel = e->bPuissance = false;
  if (x <= 0) e->bPuissance = false;
  if (e->bExponentiel) {
    const double ly = std::log(y);
    e->sly += ly, e->slyly += ly * ly, e->sxly += x * ly;
    if (e->bPuissance) {
      const double lx = std::log(x);
      e->slx += lx, e->slxlx += lx * lx, e->slxly += lx * ly;
    }
  }
}

bool bNDX_Prevoit(const Estimateur& e, double x, double* y) {
  if (e.n <= 2) return false;
  const double n = static_cast<double>(e.n);
  Droite d = Ajuste(n, e.sx, e.sy, e.sxx, e.syy, e.sxy);
  int modele = d.ok ? 0 : -1;
  if (e.bExponentiel) {
    Droite x2 = Ajuste(n, e.sx, e.sly, e.sxx, e.slyly, e.sxly);
    if (x2.ok && (modele < 0 || x2.r2 > d.r2)) d = x2, modele = 1;
  }
  if (e.bPuissance && x > 0) {
    Droite p = Ajuste(n, e.slx, e.sly, e.slxlx, e.slyly, e.slxly);
    if (p.ok && (modele < 0 || p.r2 > d.r2)) d = p, modele = 2;
  }
  if (modele < 0 || d.r2 == 0) return false;
  *y = modele == 0 ? d.a + d.b * x : modele == 1 ? std::exp(d.a + d.b * x) : std::exp(d.a) * std::pow(x, d.b);
  return true;
}

void vNDX_Sablier(bool on) {
  static win::HCURSOR precedent = 0;
  if (on) {
    precedent = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    win::ShowCursor(1);
  } else {
    win::ShowCursor(0);
    win::SetCursor(precedent);
  }
}

std::string sNDX_Heure() {
  std::tm t = Maintenant();
  return std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min);
}

std::string sNDX_Date() {
  std::tm t = Maintenant();
  return std::to_string(t.tm_mday) + "-" + std::to_string(t.tm_mon + 1) + "-" + std::to_string(t.tm_year + 1900);
}

std::string sNDX_TempsRestant(Cadence* c, long done, long total, const std::uint8_t now[3]) {
  const long ecoule = (now[0] - c->abDebut[0]) * 3600L + (now[1] - c->abDebut[1]) * 60L + (now[2] - c->abDebut[2]);
  if (ecoule > 10) c->dRythme = (c->dRythme + static_cast<double>(done) / static_cast<double>(ecoule)) / 2;
  // No rate yet: nothing can be said.
  if (c->dRythme <= 0) return {};
  const long reste = static_cast<long>(static_cast<double>(total - done) / c->dRythme);
  return reste < 60 ? "< 1 minute" : Duree(reste);
}

void vNDX_Attend(int tenths) {
  const win::DWORD debut = win::GetTickCount();
  while (win::GetTickCount() - debut < static_cast<win::DWORD>(tenths) * 100u) win::Yield();
}

int nNDX_CompteArguments(const std::string& text) {
  int n = 0;
  bool mot = false;
  for (char c : text) {
    if (c == ' ') {
      mot = false;
      continue;
    }
    // A "/" inside a word starts another option.
    if (!mot || c == '/') ++n;
    mot = true;
  }
  return n;
}

bool bNDX_EcritAffectation(const Fichier& f, const std::string& physical, std::string directory) {
  std::uint32_t entree = 0, description = 0;
  int version = 0;
  if (!bNDX_PlaceFichier(f, &version, &entree, &description)) return false;
  // A drive's root keeps its backslash.
  if (directory.size() > 1 && directory.back() == '\\' && !(directory.size() == 3 && directory[1] == ':'))
    directory.pop_back();
  auto champ = [](const std::string& s, std::size_t n) {
    std::string c = s.substr(0, n - 1);
    c.resize(n, '\0');
    return c;
  };
  win::HFILE h = 0;
  if (win::dos::Open(f.analyse.c_str(), win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYWRITE, &h)) return false;
  std::string physique = physical.substr(0, 8);
  physique.resize(8, ' ');
  const std::pair<std::uint32_t, std::string> ecrits[] = {
      {entree, champ(f.logique, 9)},
      {description, physique + '\0'},
      {description + (version == 5 ? 270u : 9u), champ(directory, version == 5 ? 261 : 31)}};
  bool ok = true;
  for (const auto& [at, bytes] : ecrits) {
    win::DWORD pos = 0, n = 0;
    ok = ok && !win::dos::Seek(h, static_cast<win::LONG>(at), win::dos::SEEK_FROM_START, &pos) &&
         !win::dos::Write(h, bytes.data(), static_cast<win::DWORD>(bytes.size()), &n) && n == bytes.size();
  }
  return !win::dos::Close(h) && ok;
}

bool bNDX_Coupe(const std::string& path, std::uint32_t offset) {
  win::HFILE h = 0;
  if (win::dos::Open(path.c_str(), win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYREADWRITE, &h)) return false;
  win::DWORD pos = 0, n = 0;
  bool ok = !win::dos::Seek(h, static_cast<win::LONG>(offset), win::dos::SEEK_FROM_START, &pos) &&
            !win::dos::Write(h, "", 0, &n);
  return !win::dos::Close(h) && ok;
}

}  // namespace kv::ndx
