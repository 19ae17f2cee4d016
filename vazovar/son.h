// Sound: wave and voice files played through the system's sound library
// (MMSYSTEM, loaded on first use), or by the runtime itself on the
// speaker, which is the platform's speaker output (win/mmsystem.h): the
// samples go there at their own rate, scaled by the amplitude as the
// speaker's pulse counts would scale them. The speaker's delay needs no
// measuring on that output: calibrating writes the default delay.
//
// Files are plain files or members of the open libraries; wave and voice
// files are walked by chunk and block, every size clamped to the file.
// The trace of WIN.INI [KVSONCS] is written only when [KORVAN] SONTRACE
// begins with 'O'.
#pragma once

#include <cstdint>

namespace kv {

// Client start and end: the state cleared (delay 8, amplitude 50); at the
// end the library freed.
void vSON_Init();
void vSON_Termine();
// The result of sndPlaySound, 0 when the system could not play the file.
std::int16_t nSON_JoueSysteme(const char* file, std::uint16_t flags);
// 0 played (by the system or the speaker), 1 neither a wave nor a voice
// file the speaker plays, 2 absent or unreadable.
std::int16_t nSON_JoueFichier(const char* file, std::uint16_t flags);
// Reads the calibration file (empty: "kvson.ini" beside the runtime), or
// calibrates when forced or when it cannot be read.
void vSON_Initialise(const char* file, std::int16_t force);
// 0, or 3 when the file cannot be opened.
std::int16_t nSON_LitCalibrage(const char* file);
// 0, or 4 when the file cannot be created (the delay is then kept in
// memory, not calibrated).
std::int16_t nSON_Calibre(const char* file);
// The delay count, and whether it is calibrated.
std::int16_t nSON_Delai(std::int16_t* calibrated);

}  // namespace kv
