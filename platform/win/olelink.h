// The link between a program holding embedded objects (the OLE client
// library and the COM layer) and the object server that edits them: a
// protocol of this system between two processes of one session.
//
// The client starts the server program (the path registered for the
// object's class) with the argument "-Embedding" and one end of a Unix
// socket pair as descriptor 3, named by the environment variable
// KV_OLE_LINK; KV_SESSION names the client's session, so the server runs
// in it. Nothing is published in the file system: only the two processes
// hold the pair. The server checks its end before it trusts it: a socket
// whose peer is its parent process, of the same user.
//
// Frames, little-endian, both ways:
//
//   offset  size  field
//   0       2     kind (Kind below)
//   2       2     number of fields
//   4       4     request number (the client's; 0 for what the server sends
//                 of itself)
//   8       4     bytes of the fields that follow (at most kMaxFrame)
//   12      ...   each field: u32 length, then its bytes
//
// Every request of the client is answered by one `reply` with its number
// and a status (0 done, 2 busy, else an error). The server sends `data`
// (native data, presentation metafile, extent) and `notify` (a code) when
// the object changes, is saved or closes. A frame that breaks these rules
// ends the link.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace win::olelink {

enum Kind : std::uint16_t {
  // client to server
  kNew = 1,        // class, object name: a new empty object, shown for editing
  kEdit = 2,       // class, object name, native data, verb: runs a verb on the object
  kFromFile = 3,   // class, DOS file name, object name: an object made from a file, shown
  kHostNames = 4,  // client name, document name: the window's title
  kExecute = 5,    // command text (the StdExecute protocol)
  kUpdate = 6,     // no field: send the object's data again
  kClose = 7,      // no field: close the object without sending it back
  // server to client
  kReply = 64,   // status (decimal text)
  kData = 65,    // native data, metafile bits, width, height (HIMETRIC, decimal texts)
  kNotify = 66,  // code (0 changed, 1 saved, 2 closed, 3 renamed)
};

constexpr std::uint32_t kMaxFrame = 64u << 20;

struct Message {
  Kind kind{};
  std::uint32_t id = 0;
  std::vector<std::string> fields;
  const std::string& Field(std::size_t i) const;  // empty past the last
};

// Starts `linuxExe` with "-Embedding" on a new link; the client's end (or
// -1 when the program cannot be started) and the child's pid.
int Launch(const std::string& linuxExe, pid_t* pid);
// The server's end given by the program that started it, checked (see
// above); -1 when there is none or it fails the checks.
int Inherited();

std::string Encode(const Message& m);
bool Send(int fd, const Message& m);
// Takes the complete frames at the start of `buffer` into `out`; false for
// a frame that breaks the rules.
bool Decode(std::string& buffer, std::vector<Message>* out);

// One end of a link in a task: the descriptor is watched, and what comes is
// handed to `handler` from a hidden window of the task that made the
// channel (so it runs when that task takes its messages); `closed` is
// called once when the other end goes or breaks the protocol.
class Channel {
 public:
  using Handler = void (*)(void* owner, const Message& m);
  using Closed = void (*)(void* owner);
  Channel(int fd, Handler handler, Closed closed, void* owner);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Open() const { return fd_ >= 0; }
  bool Send(const Message& m);
  // Closes the descriptor (the other end sees the end); `closed` is not called.
  void Close();
  // The hidden window (for timers of the owner).
  HWND Window() const { return hwnd_; }

  // For the watch and the window procedure.
  void Readable();
  void Deliver();

 private:
  int fd_;
  HWND hwnd_ = 0;
  Handler handler_;
  Closed closed_;
  void* owner_;
  std::string in_;
  std::vector<Message> ready_;
  bool ended_ = false;
  bool posted_ = false;
};

// How long a client waits for a server's answer before it gives the call
// up (or, in OLE 1, asks its client whether to go on waiting): session.ini
// [OLE] Attente=MS, 15,000 by default.
DWORD AnswerMs();

// Waits for children started by Launch that have ended (no zombies).
void ReapChildren();

}  // namespace win::olelink
