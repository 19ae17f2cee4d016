// The displays' input: a table of procedures through which the X display and
// the input script deliver pointer and key events, the translation of X keys
// and the input script's steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace win::display {

// Where input goes: the platform's input path (win/inject.h), or a test's
// recorder.
struct InputProcs {
  void (*mouseMove)(int x, int y);
  void (*mouseButton)(int button, bool down);  // 0 left, 1 right, 2 middle
  void (*key)(UINT vk, UINT scan, bool down);
  void (*character)(BYTE ansi);
};
// Null: the platform's input path again.
void SetInputProcs(const InputProcs* procs);
const InputProcs* CurrentInputProcs();

// What an X key becomes: a key of the layout, a character to type, or nothing.
struct KeyAction {
  enum class Kind { none, key, character } kind = Kind::none;
  UINT vk = 0;
  UINT scan = 0;
  BYTE ansi = 0;
};
// `keysym` as X gives it; `shifted` when Shift is held (X's state). A key
// that types a character the layout has a key for, in the same shift state,
// becomes that key; another character becomes a character.
KeyAction KeyFromKeysym(std::uint32_t keysym, bool shifted);

// One step of an input script.
struct Step {
  enum class Kind { move, click, dblclick, down, up, key, keydown, keyup, type, wait, shot, signal, await } kind;
  int x = 0, y = 0, w = 0, h = 0;
  int button = 0;
  std::vector<UINT> keys;  // virtual keys (key: pressed in order, released in reverse)
  std::string text;        // type: ANSI; shot: file; signal, await: the mark's name
  int ms = 0;              // wait; await: how long at most
  int line = 0;            // in the script's text
};
// Parses a script; on an error, `error` tells the line and nothing is returned.
std::vector<Step> ParseScript(const std::string& text, std::string* error);
// The virtual key of a name (VK_...) or of one character; 0 when unknown.
UINT VirtualKeyOfName(const std::string& name);

// Runs a script step by step through the input procedures: Due says when the
// next step may run (ms from now, -1 when done), Run runs it.
class ScriptRunner {
 public:
  void Load(std::vector<Step> steps);
  int Due(std::uint32_t now) const;
  // False when no step was due.
  bool Run(std::uint32_t now);
  bool Done() const { return next_ >= steps_.size(); }
  // An awaited mark did not come in time: the script stopped there.
  bool Failed() const { return failed_; }
  // Each action's time from its input until the program waits (Waiting,
  // or the next step run) appended to `path` as "LINE MICROSECONDS".
  void TimeActions(std::string path) { timesPath_ = std::move(path); }
  // Every task waits: the action being timed ends.
  void Waiting();

 private:
  static constexpr std::uint32_t kAwaitLookMs = 20;
  bool Awaited(const Step& s, std::uint32_t now);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::uint32_t notBefore_ = 0;
  std::uint32_t awaitFrom_ = 0;  // when the current await began, 0 not begun
  bool failed_ = false;
  std::string timesPath_;
  int timedLine_ = 0;          // the action being timed, 0 none
  std::int64_t timedFrom_ = 0; // its start, in microseconds
};

}  // namespace win::display
