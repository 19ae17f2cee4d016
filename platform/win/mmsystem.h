// MMSYSTEM's sounds: wave files and wave images in memory played through
// ALSA's default output, or recorded in the session journal.
//
// session.ini chooses the output:
//
//   [Sound]
//   Output=alsa      ALSA's default device (the default); when it cannot be
//                    opened the sound is recorded in the journal instead
//   Output=journal   always the journal (silent sessions, the tests)
//   Output=none      no wave device: waveOutGetNumDevs answers 0 and
//                    sndPlaySound FALSE
//
// Playing holds the caller until the sound has been played (the platform
// has no threads), whatever SND_ASYNC says. A journal event of source
// "Sound" is "NAME<TAB>CHANNELS<TAB>RATE<TAB>BITS<TAB>DATA BYTES", NAME the
// DOS name, or "*" for an image in memory; "STOP" for a stop request.
//
// The PC speaker of the machine stood in for is the same output:
// PlaySpeaker plays unsigned 8-bit mono samples at their rate on it (or
// records "Speaker" "RATE<TAB>SAMPLES"), and exists even when the session
// has no wave device.
#pragma once

#include <cstddef>

#include "win/types.h"

namespace win {

constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;
constexpr UINT SND_MEMORY = 0x0004;
constexpr UINT SND_LOOP = 0x0008;
constexpr UINT SND_NOSTOP = 0x0010;

// Plays a wave file (a DOS name), or with SND_MEMORY the wave image the
// name points to; a null name stops the sound (nothing plays long enough
// to be stopped here). FALSE when the file is missing or is no PCM wave,
// or when the session has no wave device. The system's default sound is
// never played in place of a missing one.
BOOL sndPlaySound(LPCSTR name, UINT flags);
// 1 when the session has a wave device, 0 otherwise.
UINT waveOutGetNumDevs();

namespace mm {

// A PCM wave found by walking the chunks of a RIFF "WAVE" image; every
// size is clamped to the image.
struct Wave {
  WORD channels = 0;
  DWORD rate = 0;
  WORD bits = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// False when the image is no RIFF "WAVE" with a "fmt " chunk of tag 1
// (PCM) and a "data" chunk.
bool ParseWave(const BYTE* image, std::size_t size, Wave* out);
// Plays unsigned 8-bit mono samples on the speaker.
BOOL PlaySpeaker(const BYTE* samples, std::size_t count, DWORD rate);

}  // namespace mm
}  // namespace win
