// The host program's client.
#include "hote.h"

#include <cstring>
#include <sstream>

#include "win/dos.h"
#include "win/memory.h"
#include "win/task.h"

namespace kvhost {
namespace {

// Offsets in the result block (core/cmd.h).
constexpr std::size_t KIND = 0, KEY = 2, FIELD = 5, INDEX = 15, LENGTH = 47, TEXT = 48, BLOCK = 253;
constexpr std::uint8_t K_KEY = 0x80, K_FIELD = 0x40, K_TEXT = 0x10;
constexpr std::uint8_t FORM_LONG = 5, FORM_NUMBER_CONTENTS = 8;
constexpr std::size_t COMMAND_MAX = 255;
constexpr win::DWORD DATA = 1024;

template <class F>
bool Bind(win::HINSTANCE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(win::GetProcAddress(lib, name));
  return *out != nullptr;
}

std::string Trimmed(const char* p, std::size_t n) {
  std::size_t len = strnlen(p, n);
  return std::string(p, len);
}

}  // namespace

bool LieEntrees(const char* library, Entrees* out) {
  win::HINSTANCE lib = win::LoadLibrary(library);
  if (lib < 32) return false;
  return Bind(lib, "KVINITINSTANCE", &out->init) && Bind(lib, "FININSTANCE", &out->fin) &&
         Bind(lib, "KVCALLC", &out->commande);
}

Reponse Decode(const std::uint8_t* b, std::int16_t code) {
  Reponse r;
  r.code = code;
  r.kind = b[KIND];
  if (r.kind & K_KEY) r.key = Trimmed(reinterpret_cast<const char*>(b + KEY), 3);
  std::uint8_t form = r.kind & 0x0F;
  bool textKind = (r.kind & K_TEXT) != 0;
  if ((r.kind & K_FIELD) && !(textKind && form == FORM_LONG)) {
    r.field = Trimmed(reinterpret_cast<const char*>(b + FIELD), 10);
    std::memcpy(&r.index, b + INDEX, 2);
  }
  if (!textKind) return r;
  std::size_t n = b[LENGTH];
  if (n > BLOCK - TEXT) n = BLOCK - TEXT;
  const char* text = reinterpret_cast<const char*>(b + TEXT);
  if (form == FORM_NUMBER_CONTENTS) {
    r.text = Trimmed(text, n);
    std::size_t at = r.text.size() + 1;
    if (at < BLOCK - TEXT) r.contents = Trimmed(text + at, BLOCK - TEXT - at);
    return r;
  }
  r.text.assign(text, n);
  if (form == FORM_LONG) {
    std::uint16_t words[3];
    std::memcpy(words, b + FIELD, sizeof words);
    win::FARPTR whole = (static_cast<win::FARPTR>(words[1]) << 16) | words[0];
    if (const char* p = static_cast<const char*>(win::PtrFromFar(whole, words[2])))
      r.longText.assign(p, words[2]);
  }
  return r;
}

std::string Format(const Reponse& r) {
  std::ostringstream s;
  s << r.code;
  if (r.kind & K_KEY) s << " key=" << r.key;
  if (!r.field.empty()) s << " field=" << r.field << ',' << r.index;
  if (r.kind & K_TEXT) {
    if ((r.kind & 0x0F) == FORM_NUMBER_CONTENTS) s << " number=" << r.text << " contents=" << r.contents;
    else s << " text=" << r.text;
  }
  if (!r.longText.empty()) s << " long=" << r.longText.size();
  return s.str();
}

Client::Client(const char* name, const Entrees& entries) : e_(entries) {
  task_ = win::TaskStart(name, DATA);
  data_ = static_cast<char*>(win::TaskData(task_));
}

Client::Client(win::HTASK task, const Entrees& entries)
    : e_(entries), task_(task), data_(static_cast<char*>(win::TaskData(task))), ownsTask_(false) {}

Client::~Client() {
  if (registered_ && e_.fin) {
    win::TaskSwitch(task_);
    e_.fin(data_);
  }
  if (ownsTask_) win::TaskEnd(task_);
}

bool Client::Register() {
  if (!e_.init || !data_) return false;
  win::TaskSwitch(task_);
  registered_ = e_.init(data_) != 0;
  return registered_;
}

Reponse Client::Send(const std::string& command) {
  win::TaskSwitch(task_);
  std::memset(data_, 0, BLOCK + 1);
  std::size_t n = command.size() < COMMAND_MAX ? command.size() : COMMAND_MAX;
  std::memcpy(data_, command.data(), n);
  std::int16_t code = e_.commande ? e_.commande(data_) : 0;
  return Decode(reinterpret_cast<const std::uint8_t*>(data_), code);
}

std::int16_t RunProgram(Client* c, const std::string& project, std::string* out) {
  auto log = [&](const std::string& cmd, const Reponse& r) {
    if (out) *out += cmd + " -> " + Format(r) + "\n";
  };
  // A client program runs in its application's folder: the project's.
  std::string name = project;
  std::size_t slash = project.find_last_of("\\");
  if (slash != std::string::npos) {
    std::string folder = project.substr(0, slash == 2 && project[1] == ':' ? 3 : slash);
    win::TaskSwitch(c->task());
    if (folder.size() >= 2 && folder[1] == ':')
      win::dos::SetCurrentDrive(static_cast<win::BYTE>((folder[0] & ~0x20) - 'A'));
    win::dos::ChangeDir(folder.c_str());
    name = project.substr(slash + 1);
  }
  Reponse r = c->Send("PROG," + name);
  log("PROG," + name, r);
  std::int16_t opened = r.code;
  // The program runs its windows' message loops; back with windows still
  // open, the host lets it go on with its input loop. An input loop that
  // ends at once twice with the same windows open has nothing to run.
  std::string before;
  int idle = 0;
  for (;;) {
    std::string open = c->Send("FENE").text;
    if (open.empty() || open == "0" || idle == 2) break;
    r = c->Send("ECRA,SAI");
    log("ECRA,SAI", r);
    if (r.code == 4) break;
    idle = r.code == 3 && open == before ? idle + 1 : 0;
    before = open;
  }
  return opened;
}

int RunScript(Client* c, const std::string& script, std::string* out) {
  std::istringstream in(script);
  std::string line;
  int sent = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Reponse r = c->Send(line);
    ++sent;
    if (out) *out += line + " -> " + Format(r) + "\n";
  }
  return sent;
}

}  // namespace kvhost
