// The input script and the displays' input procedures (see display_input.h).
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "display/display_input.h"
#include "win/codepage.h"
#include "win/display.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/session.h"

namespace win::display {
namespace {

// The platform's input path, unless a test records input instead.
const InputProcs kInject = {
    [](int x, int y) { inject::MouseMove(x, y); },
    [](int b, bool down) {
      inject::MouseButton(b == 1 ? inject::Button::right : b == 2 ? inject::Button::middle : inject::Button::left, down);
    },
    [](UINT vk, UINT scan, bool down) { inject::Key(vk, scan, down); },
    [](BYTE c) { inject::Char(c); },
};

const InputProcs*& Procs() {
  static const InputProcs* p = &kInject;
  return p;
}

const std::map<std::string, UINT>& Names() {
  static const std::map<std::string, UINT> names = [] {
    std::map<std::string, UINT> m = {
        {"VK_CANCEL", VK_CANCEL},   {"VK_BACK", VK_BACK},         {"VK_TAB", VK_TAB},
        {"VK_CLEAR", VK_CLEAR},     {"VK_RETURN", VK_RETURN},     {"VK_SHIFT", VK_SHIFT},
        {"VK_CONTROL", VK_CONTROL}, {"VK_MENU", VK_MENU},         {"VK_PAUSE", VK_PAUSE},
        {"VK_CAPITAL", VK_CAPITAL}, {"VK_ESCAPE", VK_ESCAPE},     {"VK_SPACE", VK_SPACE},
        {"VK_PRIOR", VK_PRIOR},     {"VK_NEXT", VK_NEXT},         {"VK_END", VK_END},
        {"VK_HOME", VK_HOME},       {"VK_LEFT", VK_LEFT},         {"VK_UP", VK_UP},
        {"VK_RIGHT", VK_RIGHT},     {"VK_DOWN", VK_DOWN},         {"VK_SNAPSHOT", VK_SNAPSHOT},
        {"VK_INSERT", VK_INSERT},   {"VK_DELETE", VK_DELETE},     {"VK_MULTIPLY", VK_MULTIPLY},
        {"VK_ADD", VK_ADD},         {"VK_SUBTRACT", VK_SUBTRACT}, {"VK_DECIMAL", VK_DECIMAL},
        {"VK_DIVIDE", VK_DIVIDE},   {"VK_NUMLOCK", VK_NUMLOCK},   {"VK_SCROLL", VK_SCROLL},
    };
    for (UINT i = 0; i < 24; ++i) m["VK_F" + std::to_string(i + 1)] = VK_F1 + i;
    for (UINT i = 0; i < 10; ++i) m["VK_NUMPAD" + std::to_string(i)] = VK_NUMPAD0 + i;
    return m;
  }();
  return names;
}

int ButtonOf(const std::string& word, bool* ok) {
  if (word.empty() || word == "left") return 0;
  if (word == "right") return 1;
  if (word == "middle") return 2;
  *ok = false;
  return 0;
}

// A mark is a plain file name in the session's root, so that a script can
// name nothing outside it.
bool MarkName(const std::string& s) {
  if (s.empty() || s.size() > 64 || s[0] == '.') return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

std::filesystem::path MarkPath(const std::string& name) { return std::filesystem::path(session::Root()) / name; }

bool Int(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end || v < -100000 || v > 100000) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

void SetInputProcs(const InputProcs* procs) { Procs() = procs ? procs : &kInject; }
const InputProcs* CurrentInputProcs() { return Procs(); }

UINT VirtualKeyOfName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (auto it = Names().find(upper); it != Names().end()) return it->second;
  if (name.size() == 1) {
    int v = VkKeyScan(name[0]);
    return v == -1 ? 0 : static_cast<UINT>(v & 0xFF);
  }
  return 0;
}

std::vector<Step> ParseScript(const std::string& text, std::string* error) {
  std::vector<Step> steps;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto fail = [&](const char* what) {
      *error = "line " + std::to_string(n) + ": " + what;
      return std::vector<Step>{};
    };
    Step s{};
    s.line = n;
    bool ok = true;
    if (verb == "move" || verb == "click" || verb == "dblclick") {
      s.kind = verb == "move" ? Step::Kind::move : verb == "click" ? Step::Kind::click : Step::Kind::dblclick;
      if (args.size() < 2 || args.size() > (verb == "click" ? 3u : 2u) || !Int(args[0], &s.x) || !Int(args[1], &s.y))
        return fail("X Y expected");
      s.button = ButtonOf(args.size() == 3 ? args[2] : "", &ok);
    } else if (verb == "down" || verb == "up") {
      s.kind = verb == "down" ? Step::Kind::down : Step::Kind::up;
      if (args.size() > 1) return fail("one button at most");
      s.button = ButtonOf(args.empty() ? "" : args[0], &ok);
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
      s.kind = verb == "key" ? Step::Kind::key : verb == "keydown" ? Step::Kind::keydown : Step::Kind::keyup;
      if (args.size() != 1) return fail("one key name expected");
      std::string names = args[0];
      for (std::size_t at = 0; at <= names.size();) {
        std::size_t plus = names.find('+', at + 1);  // "+" alone names the plus key
        if (plus == std::string::npos) plus = names.size();
        UINT vk = VirtualKeyOfName(names.substr(at, plus - at));
        if (!vk) return fail("unknown key");
        s.keys.push_back(vk);
        at = plus + 1;
      }
      if (s.kind != Step::Kind::key && s.keys.size() != 1) return fail("one key expected");
    } else if (verb == "type") {
      s.kind = Step::Kind::type;
      std::size_t at = line.find("type") + 4;
      if (at < line.size() && line[at] == ' ') ++at;
      s.text = Utf8ToAnsi(line.substr(at));
    } else if (verb == "wait") {
      s.kind = Step::Kind::wait;
      if (args.size() != 1 || !Int(args[0], &s.ms) || s.ms < 0) return fail("milliseconds expected");
    } else if (verb == "shot") {
      s.kind = Step::Kind::shot;
      if (args.size() != 1 && args.size() != 5) return fail("FILE or FILE X Y W H expected");
      s.text = args[0];
      if (args.size() == 5 && !(Int(args[1], &s.x) && Int(args[2], &s.y) && Int(args[3], &s.w) && Int(args[4], &s.h)))
        return fail("FILE X Y W H expected");
    } else if (verb == "signal") {
      s.kind = Step::Kind::signal;
      if (args.size() != 1 || !MarkName(args[0])) return fail("NAME expected");
      s.text = args[0];
    } else if (verb == "await") {
      s.kind = Step::Kind::await;
      s.ms = 60000;
      if (args.empty() || args.size() > 2 || !MarkName(args[0]) ||
          (args.size() == 2 && (!Int(args[1], &s.ms) || s.ms < 0)))
        return fail("NAME [MS] expected");
      s.text = args[0];
    } else {
      return fail("unknown step");
    }
    if (!ok) return fail("left, right or middle expected");
    steps.push_back(std::move(s));
  }
  return steps;
}

void ScriptRunner::Load(std::vector<Step> steps) {
  steps_ = std::move(steps);
  next_ = 0;
  notBefore_ = 0;
  awaitFrom_ = 0;
  failed_ = false;
}

int ScriptRunner::Due(std::uint32_t now) const {
  if (Done()) return -1;
  const auto left = static_cast<std::int32_t>(notBefore_ - now);
  return left > 0 ? left : 0;
}

namespace {
std::int64_t Microseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void ScriptRunner::Waiting() {
  if (!timedLine_) return;
  if (std::FILE* f = std::fopen(timesPath_.c_str(), "a")) {
    std::fprintf(f, "%d %lld\n", timedLine_, static_cast<long long>(Microseconds() - timedFrom_));
    std::fclose(f);
  }
  timedLine_ = 0;
}

// An await holds the script until another program's script signals its mark
// (taken away, so that the next await waits for a new one), or fails it when
// the time is over.
bool ScriptRunner::Awaited(const Step& s, std::uint32_t now) {
  std::error_code e;
  if (std::filesystem::remove(MarkPath(s.text), e)) {
    awaitFrom_ = 0;
    return true;
  }
  if (!awaitFrom_) awaitFrom_ = now ? now : 1;
  if (now - awaitFrom_ >= static_cast<std::uint32_t>(s.ms)) {
    std::fprintf(stderr, "input script: line %d: %s not signalled within %d ms\n", s.line, s.text.c_str(), s.ms);
    failed_ = true;
    next_ = steps_.size();
  } else {
    notBefore_ = now + kAwaitLookMs;
  }
  return false;
}

bool ScriptRunner::Run(std::uint32_t now) {
  if (Done() || Due(now) > 0) return false;
  if (steps_[next_].kind == Step::Kind::await && !Awaited(steps_[next_], now)) return false;
  Waiting();
  const Step& s = steps_[next_++];
  const InputProcs* p = CurrentInputProcs();
  switch (s.kind) {
    case Step::Kind::wait:
      notBefore_ = now + static_cast<std::uint32_t>(s.ms);
      return true;
    case Step::Kind::await:
      return true;
    case Step::Kind::signal: {
      std::FILE* f = std::fopen(MarkPath(s.text).c_str(), "w");
      if (f) std::fclose(f);
      else std::fprintf(stderr, "input script: line %d: %s cannot be signalled\n", s.line, s.text.c_str());
      return true;
    }
    case Step::Kind::shot: {
      RECT r{static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y), static_cast<std::int16_t>(s.x + s.w),
             static_cast<std::int16_t>(s.y + s.h)};
      SaveScreen(s.text.c_str(), s.w > 0 ? &r : nullptr);
      return true;
    }
    default:
      break;
  }
  if (!timesPath_.empty()) {
    timedLine_ = s.line;
    timedFrom_ = Microseconds();
  }
  switch (s.kind) {
    case Step::Kind::move: p->mouseMove(s.x, s.y); break;
    case Step::Kind::down: p->mouseButton(s.button, true); break;
    case Step::Kind::up: p->mouseButton(s.button, false); break;
    case Step::Kind::click:
    case Step::Kind::dblclick:
      p->mouseMove(s.x, s.y);
      for (int i = 0; i < (s.kind == Step::Kind::click ? 1 : 2); ++i) {
        p->mouseButton(s.button, true);
        p->mouseButton(s.button, false);
      }
      break;
    case Step::Kind::keydown: p->key(s.keys[0], 0, true); break;
    case Step::Kind::keyup: p->key(s.keys[0], 0, false); break;
    case Step::Kind::key:
      for (UINT vk : s.keys) p->key(vk, 0, true);
      for (auto it = s.keys.rbegin(); it != s.keys.rend(); ++it) p->key(*it, 0, false);
      break;
    case Step::Kind::type:
      for (char c : s.text) p->character(static_cast<BYTE>(c));
      break;
    default:
      break;
  }
  return true;
}

}  // namespace win::display
