// The host program's client: a task of the platform that registers with the
// runtime, sends command strings through the command entry as an outside
// host does, and decodes the result block the runtime writes back into its
// command buffer (core/cmd.h, CMD_CompteRendu).
//
// The entry points are bound by name from the runtime library (KVEXE416 or
// KVEXE432, through the platform's loader), or given by the caller (tests
// that link the runtime's modules).
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

namespace kvhost {

struct Entrees {
  std::int16_t (*init)(void* clientData) = nullptr;      // KVINITINSTANCE
  std::int16_t (*fin)(void* clientData) = nullptr;       // FININSTANCE
  std::int16_t (*commande)(char* command) = nullptr;     // KVCALLC
};

// Binds the entries of a runtime library ("KVEXE416.DLL"); false when it or
// one of them is missing.
bool LieEntrees(const char* library, Entrees* out);

// A decoded result block.
struct Reponse {
  std::int16_t code = 0;        // the command's answer (3 done, 4 error, ...)
  std::uint8_t kind = 0;        // kind byte: 0x80 key, 0x40 field, 0x10 text and its form
  std::string key;              // key (up to 3 characters)
  std::string field;            // field name
  std::int16_t index = -1;      // field index
  std::string text;             // text, or the number of a number-and-contents answer
  std::string contents;         // contents of a number-and-contents answer
  std::string longText;         // the whole text of a long-text answer
};

// The result block at `block` after a command that answered `code`.
Reponse Decode(const std::uint8_t* block, std::int16_t code);
// One line: "CODE [key=K] [field=F,I] [text=T | number=N contents=C] [long=L]".
std::string Format(const Reponse& r);

// A registered client: its task, its data (1,024 bytes, the command buffer
// at its start) and the runtime's entries.
class Client {
 public:
  // A new task of that name, or a task already running (its own program),
  // which the client does not end.
  Client(const char* name, const Entrees& entries);
  Client(win::HTASK task, const Entrees& entries);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // Registers the task (KVINITINSTANCE); false when refused.
  bool Register();
  // Sends a command (at most 255 characters) and decodes the answer; the
  // task is made current first.
  Reponse Send(const std::string& command);
  win::HTASK task() const { return task_; }
  char* data() const { return data_; }

 private:
  Entrees e_;
  win::HTASK task_ = 0;
  char* data_ = nullptr;
  bool registered_ = false;
  bool ownsTask_ = true;
};

// `kvhost PROJECT`: opens the project's program and lets it run until no
// window of it is open; the answers printed to `out` when not null.
// Returns the answer of the program's opening (3 or 7 when it ran).
std::int16_t RunProgram(Client* client, const std::string& project, std::string* out);
// A command script: one command a line ('#' comments, blank lines skipped);
// each answer on a line of `out`. Returns the number of commands sent.
int RunScript(Client* client, const std::string& script, std::string* out);

}  // namespace kvhost
