// MMSYSTEM's sounds over ALSA's default output, or into the session journal.
#include "win/mmsystem.h"

#include <alsa/asoundlib.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "kernel/wholefile.h"
#include "win/dos.h"
#include "win/journal.h"
#include "win/session.h"

namespace win {
namespace {

enum class Output { Alsa, Journal, None };

Output SessionOutput() {
  std::string v = session::Setting("Sound", "Output", "alsa");
  if (strcasecmp(v.c_str(), "journal") == 0) return Output::Journal;
  if (strcasecmp(v.c_str(), "none") == 0) return Output::None;
  return Output::Alsa;
}

DWORD Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// ALSA's own complaints (no card, no configuration) stay off the terminal:
// a missing device is an answer, not an error.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// Plays interleaved frames on ALSA's default device; false when it cannot
// be opened or refuses the format.
bool PlayAlsa(const mm::Wave& w) {
  snd_lib_error_set_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  snd_pcm_format_t format = w.bits <= 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  bool ok = snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, w.channels, w.rate, 1, 500000) >= 0;
  std::size_t frameBytes = static_cast<std::size_t>(w.channels) * (w.bits <= 8 ? 1 : 2);
  snd_pcm_uframes_t left = w.size / frameBytes;
  const BYTE* p = w.data;
  while (ok && left) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, p, left);
    if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
    if (n < 0) {
      ok = false;
    } else {
      left -= static_cast<snd_pcm_uframes_t>(n);
      p += static_cast<std::size_t>(n) * frameBytes;
    }
  }
  if (ok) snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  return ok;
}

bool Record(const char* source, const std::string& line) { return journal::Append(source, line); }

BOOL Play(const std::string& name, const mm::Wave& w, Output out) {
  if (out == Output::Alsa && PlayAlsa(w)) return 1;
  std::string line = name + "\t" + std::to_string(w.channels) + "\t" + std::to_string(w.rate) + "\t" +
                     std::to_string(w.bits) + "\t" + std::to_string(w.size);
  return Record("Sound", line) ? 1 : 0;
}

}  // namespace

bool mm::ParseWave(const BYTE* image, std::size_t size, Wave* out) {
  *out = Wave{};
  if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
    return false;
  std::size_t end = 8 + static_cast<std::size_t>(Le32(image + 4));
  if (end > size) end = size;
  bool format = false;
  for (std::size_t at = 12; at + 8 <= end;) {
    const BYTE* chunk = image + at;
    std::size_t length = Le32(chunk + 4);
    std::size_t room = end - at - 8;
    if (length > room) length = room;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
      if (Le16(chunk + 8) != 1) return false;
      out->channels = Le16(chunk + 10);
      out->rate = Le32(chunk + 12);
      out->bits = Le16(chunk + 22);
      format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      out->data = chunk + 8;
      out->size = static_cast<DWORD>(length);
    }
    at += 8 + length + (length & 1);
  }
  bool playable = out->channels >= 1 && out->channels <= 2 && out->rate >= 1000 && out->rate <= 192000 &&
                  (out->bits == 8 || out->bits == 16);
  return format && out->data && playable;
}

BOOL mm::PlaySpeaker(const BYTE* samples, std::size_t count, DWORD rate) {
  if (!samples || !rate) return 0;
  Wave w{1, rate, 8, samples, static_cast<DWORD>(count)};
  if (SessionOutput() == Output::Alsa && PlayAlsa(w)) return 1;
  return Record("Speaker", std::to_string(rate) + "\t" + std::to_string(count)) ? 1 : 0;
}

UINT waveOutGetNumDevs() { return SessionOutput() == Output::None ? 0 : 1; }

BOOL sndPlaySound(LPCSTR name, UINT flags) {
  Output out = SessionOutput();
  if (out == Output::None) return 0;
  if (!name) return Record("Sound", "STOP") ? 1 : 0;
  mm::Wave w;
  if (flags & SND_MEMORY) {
    // An image in memory carries its own length in its RIFF header.
    const auto* image = reinterpret_cast<const BYTE*>(name);
    std::size_t size = std::memcmp(image, "RIFF", 4) == 0 ? 8 + static_cast<std::size_t>(Le32(image + 4)) : 0;
    return mm::ParseWave(image, size, &w) ? Play("*", w, out) : 0;
  }
  std::string linux, full, bytes;
  if (dos::LinuxPath(name, &linux) || !file::ReadWhole(linux, &bytes)) return 0;
  if (dos::FullPath(name, &full)) full = name;
  if (!mm::ParseWave(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &w)) return 0;
  return Play(full, w, out);
}

}  // namespace win
