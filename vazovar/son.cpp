// Sound: the system's sound library first, the speaker otherwise.
#include "vazovar/son.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fic.h"
#include "core/prj.h"
#include "kv/segment.h"
#include "win/memory.h"
#include "win/mmsystem.h"
#include "win/profile.h"
#include "win/task.h"

namespace kv {
namespace {

constexpr std::int16_t DELAI_DEFAUT = 8, AMPLITUDE_DEFAUT = 50, DELAI_MAX = 500;
constexpr std::uint32_t TAILLE_MAX = 16u << 20;  // the longest sound read whole
constexpr char kVoix[] = "Creative Voice File";  // a voice file's signature (19 bytes)

using PfnNbSorties = win::UINT (*)();
using PfnJoue = win::BOOL (*)(win::LPCSTR, win::UINT);

struct SonGlobals {
  win::HINSTANCE hMmsystem;  // 0 none
  std::int16_t bEssaye;      // loading was tried
  std::int16_t bDisponible;
  PfnNbSorties pfnNbSorties;
  PfnJoue pfnJoue;
  std::int16_t bCalibre;
  std::int16_t nDelai;
  std::int16_t nAmplitude;
};
win::PerClient<SonGlobals> g(KvSegment());

bool Trace() {
  char v[8];
  win::GetProfileString("KORVAN", "SONTRACE", "", v, sizeof v);
  return v[0] == 'O' || v[0] == 'o';
}

void Note(bool on, const char* key, const char* value) {
  if (on) win::WriteProfileString("KVSONCS", key, value);
}

// Binds MMSYSTEM on the client's first call.
void Charge(bool trace) {
  SonGlobals& s = *g;
  if (s.bEssaye) return;
  s.bEssaye = 1;
  Note(trace, "LoadLibrary", "Afaire");
  win::HINSTANCE h = win::LoadLibrary("MMSYSTEM.DLL");
  if (h < 33) return;
  Note(trace, "LoadLibrary2", "Ok");
  s.hMmsystem = h;
  s.pfnNbSorties = reinterpret_cast<PfnNbSorties>(win::GetProcAddress(h, "waveOutGetNumDevs"));
  s.pfnJoue = reinterpret_cast<PfnJoue>(win::GetProcAddress(h, "sndPlaySound"));
  Note(trace, "pwaveOutGetNumDevs", s.pfnNbSorties ? "Non_null" : "Null");
  Note(trace, "SndPlaySound", s.pfnJoue ? "Non_null" : "Null");
  s.bDisponible = s.pfnNbSorties && s.pfnJoue;
}

const char* NomNu(const char* file) {
  const char* bare = file;
  for (const char* p = file; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') bare = p + 1;
  return bare;
}

// A whole file of the file layer (a plain file or a library member).
bool LitTout(const char* file, std::vector<std::uint8_t>* out) {
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_OuvreFicLect(file, &h, FIC_AUCUN)) return false;
  std::int32_t size = lFIC_TailleOuverte(h);
  bool ok = size >= 0 && static_cast<std::uint32_t>(size) <= TAILLE_MAX;
  if (ok) out->resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; ok && at < out->size();) {
    std::size_t piece = out->size() - at < 4096 ? out->size() - at : 4096;
    std::uint16_t n = wFIC_LectFic(h, out->data() + at, static_cast<std::uint16_t>(piece));
    ok = n == piece;
    at += n;
  }
  bFIC_FermeFic(h);
  return ok;
}

// A member of the library played from a shareable block of its size.
std::int16_t JoueMembre(const char* file, std::uint16_t flags) {
  std::vector<std::uint8_t> bytes;
  if (!LitTout(file, &bytes) || bytes.empty()) return 0;
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_SHARE, static_cast<win::DWORD>(bytes.size()));
  void* p = block ? win::GlobalLock(block) : nullptr;
  std::int16_t r = 0;
  if (p) {
    std::memcpy(p, bytes.data(), bytes.size());
    r = g->pfnJoue(static_cast<const char*>(p), static_cast<win::UINT>((flags & ~win::SND_ASYNC) | win::SND_MEMORY));
    win::GlobalUnlock(block);
  }
  if (block) win::GlobalFree(block);
  return r;
}

std::uint32_t Le24(const std::uint8_t* p) { return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16; }

// The 8-bit samples of a voice file's sound blocks (kind 1, unpacked), in
// order up to the terminator, and the rate of the first; false when it is
// no voice file or holds no such block.
bool Voix(const std::vector<std::uint8_t>& f, std::vector<std::uint8_t>* samples, std::uint32_t* rate) {
  if (f.size() < 26 || std::memcmp(f.data(), kVoix, 19) != 0) return false;
  std::size_t at = static_cast<std::size_t>(f[20] | f[21] << 8);
  *rate = 0;
  while (at + 4 <= f.size() && f[at] != 0) {
    std::size_t length = Le24(&f[at + 1]);
    std::size_t room = f.size() - at - 4;
    if (length > room) length = room;
    const std::uint8_t* body = &f[at + 4];
    if (f[at] == 1 && length >= 2 && body[1] == 0) {
      if (!*rate) *rate = 1000000u / (256u - body[0]);
      samples->insert(samples->end(), body + 2, body + length);
    }
    at += 4 + length;
  }
  return *rate && !samples->empty();
}

// The speaker's scale: (s - 128) times the amplitude, limited as the pulse
// counts are, back to an unsigned sample.
void Amplitude(std::vector<std::uint8_t>* samples, std::int16_t amplitude) {
  for (std::uint8_t& s : *samples) {
    int h = (s - 128) * amplitude;
    if (h < -1280) h = -1280;
    if (h > 1270) h = 1270;
    s = static_cast<std::uint8_t>(h / 10 + 128);
  }
}

void Chemin(const char* file, char* out, std::size_t size) {
  if (file && *file) {
    std::snprintf(out, size, "%s", file);
    return;
  }
  char folder[261];
  std::snprintf(out, size, "%skvson.ini", pszPRJ_CheminRuntime(folder, sizeof folder));
}

}  // namespace

void vSON_Init() {
  *g = SonGlobals{};
  g->nDelai = DELAI_DEFAUT;
  g->nAmplitude = AMPLITUDE_DEFAUT;
}

void vSON_Termine() {
  if (g->hMmsystem > 32) win::FreeLibrary(g->hMmsystem);
  vSON_Init();
}

std::int16_t nSON_JoueSysteme(const char* file, std::uint16_t flags) {
  bool trace = Trace();
  Charge(trace);
  SonGlobals& s = *g;
  if (!s.bDisponible || s.pfnNbSorties() == 0) return 0;
  Note(trace, "Yaundriver", "Oui");
  bool named = file && *file;
  Note(trace, "ExisteFic", named ? file : "_______.___");
  if (named && !bFIC_ExisteFic(file)) return 0;
  if (named) {
    char member[FIC_TAILLE_NOM + 2];
    std::snprintf(member, sizeof member, "|%s", NomNu(file));
    FIC_Recherche r;
    if (bFIC_CherchePremier(member, 0, &r)) {
      Note(trace, "Cestunmeta", "vrai");
      return JoueMembre(file, flags);
    }
    Note(trace, "PlayDirect", file);
  }
  return s.pfnJoue(named ? file : nullptr, flags);
}

std::int16_t nSON_JoueFichier(const char* file, std::uint16_t flags) {
  if (nSON_JoueSysteme(file, flags)) return 0;
  if (!g->bCalibre) vSON_Initialise("", 0);
  if (!file || !*file || !bFIC_ExisteFic(file)) return 2;
  std::vector<std::uint8_t> bytes;
  if (!LitTout(file, &bytes)) return 2;
  std::vector<std::uint8_t> samples;
  std::uint32_t rate = 0;
  win::mm::Wave w;
  if (win::mm::ParseWave(bytes.data(), bytes.size(), &w)) {
    if (w.channels != 1 || w.bits != 8) return 1;
    samples.assign(w.data, w.data + w.size);
    rate = w.rate;
  } else if (!Voix(bytes, &samples, &rate)) {
    return 1;
  }
  Amplitude(&samples, g->nAmplitude);
  win::mm::PlaySpeaker(samples.data(), samples.size(), rate);
  return 0;
}

void vSON_Initialise(const char* file, std::int16_t force) {
  if (force || nSON_LitCalibrage(file) != 0) nSON_Calibre(file);
}

std::int16_t nSON_LitCalibrage(const char* file) {
  char path[300];
  Chemin(file, path, sizeof path);
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_OuvreFicLect(path, &h, FIC_AUCUN)) return 3;
  char text[11] = {};
  wFIC_LectFic(h, text, 10);
  bFIC_FermeFic(h);
  int delay = std::atoi(text);
  g->nDelai = static_cast<std::int16_t>(delay < 1 || delay > DELAI_MAX ? 1 : delay);
  g->bCalibre = 1;
  return 0;
}

std::int16_t nSON_Calibre(const char* file) {
  char path[300];
  Chemin(file, path, sizeof path);
  g->nDelai = DELAI_DEFAUT;
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_CreeFichier(path, &h, FIC_AUCUN)) return 4;
  char line[16];
  int n = std::snprintf(line, sizeof line, "%d\r\n", g->nDelai);
  bool ok = wFIC_EcritFic(h, line, static_cast<std::uint16_t>(n)) == n;
  bFIC_FermeFic(h);
  if (!ok) return 4;
  g->bCalibre = 1;
  return 0;
}

std::int16_t nSON_Delai(std::int16_t* calibrated) {
  if (calibrated) *calibrated = g->bCalibre;
  return g->nDelai;
}

}  // namespace kv
