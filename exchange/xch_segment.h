// The shared segment of the message exchange: layout and services.
//
// One file per session, <session root>/kvde.xch (mode 0600), mapped shared
// by every process of the session that uses the library. A file that another
// user owns or may write, or a link, is refused; one of another size is made
// anew; one whose lists do not hold together is emptied. Every link is an
// offset from the segment's start (0 = none), never a pointer, since each
// process maps it at its own address. All offsets and widths are bytes,
// integers little-endian.
//
// XCH_Entete, 128 bytes at offset 0:
//   off  width  field
//     0    8    magic "KVDEXCH1" (written last, once the rest is ready)
//     8    4    size of the whole segment
//    12    4    first XCH_Instance        16  4  last XCH_Instance
//    20    4    first XCH_Message         24  4  last XCH_Message
//    28    4    first free arena block
//    32    2    number of instances       34  2  number of messages
//    36    2    trace counter (signed)    38  2  end flag of KVEXEC
//    40    2    last registration handle given
//    42    2    0
//    44    4    KVEXEC release count (raised by each TERM or DENY of KVEXEC)
//    48   16    0
//    64   64    the lock: a process-shared robust pthread mutex
// Arena from offset 128 to the end, blocks 8-aligned:
//     0    4    size of the block, header included
//     4    4    next free block when free, XCH_OCCUPE when in use
//     8    n    payload: an XCH_Instance, an XCH_Message or a zero-ended text
// XCH_Instance, 112 bytes:
//     0    2    registration handle (0 once dropped)
//     2    2    instance handle of the task
//     4    2    task handle within its process
//     6    2    handle of the sender of the last message taken
//     8    4    process id
//    12    4    0
//    16    8    start time of the process (clock ticks after boot)
//    24    9    program name, zero-ended
//    33    7    0
//    40   32    four fixed buffers: sender, own name, topic, data
//    72   32    four result variables: sender, own name, topic, data
//   104    4    next instance             108  4  previous instance
//   (buffers and variables are addresses inside the owning process, used
//   only there)
// XCH_Message, 24 bytes:
//     0    4    sender's name (text)       4  2  destination handle
//     6    2    sender's handle            8  4  topic (text)
//    12    4    data (text)               16  4  next message
//    20    4    0
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace kv::xch {

#pragma pack(push, 1)
struct XCH_Entete {
  char magic[8];                    // "KVDEXCH1"
  std::uint32_t taille;             // bytes of the segment
  std::uint32_t premiereInstance;   // offset of the first XCH_Instance, 0 none
  std::uint32_t derniereInstance;   // offset of the last
  std::uint32_t premierMessage;     // offset of the oldest XCH_Message
  std::uint32_t dernierMessage;     // offset of the newest
  std::uint32_t libre;              // first free block, in address order
  std::uint16_t nbInstances;        // registered programs
  std::uint16_t nbMessages;         // queued messages
  std::int16_t trace;               // tracing is on while above 0
  std::uint16_t finKvexec;          // end flag of KVEXEC
  std::uint16_t dernierHandle;      // last registration handle given
  std::uint16_t zero1;              // 0
  std::uint32_t liberationsKvexec;  // TERM and DENY of a KVEXEC program so far
  std::uint8_t zero2[16];           // 0
  std::uint8_t verrou[64];          // pthread_mutex_t, process-shared, robust
};
static_assert(sizeof(XCH_Entete) == 128);
static_assert(offsetof(XCH_Entete, verrou) == 64);
static_assert(sizeof(pthread_mutex_t) <= 64);

struct XCH_Bloc {
  std::uint32_t taille;   // bytes of the block, header included
  std::uint32_t suivant;  // next free block, XCH_OCCUPE while in use
};
static_assert(sizeof(XCH_Bloc) == 8);

struct XCH_Instance {
  std::uint16_t handle;          // registration handle, 0 once dropped
  std::uint16_t hInst;           // instance handle of the task
  std::uint16_t tache;           // task handle in its process
  std::uint16_t dernierEmetteur; // sender handle of the last message taken
  std::int32_t pid;              // process of the task
  std::uint32_t zero1;           // 0
  std::uint64_t debut;           // process start time, against a reused pid
  char nom[9];                   // program name (module name, upper case)
  std::uint8_t zero2[7];         // 0
  std::uint64_t tampons[4];      // fixed buffers (8, 8, 30, 100 characters)
  std::uint64_t variables[4];    // char** result variables, or 0
  std::uint32_t suivant;         // next instance
  std::uint32_t precedent;       // previous instance
};
static_assert(sizeof(XCH_Instance) == 112);

struct XCH_Message {
  std::uint32_t emetteur;        // sender's name (text)
  std::uint16_t destination;     // handle of the destination
  std::uint16_t handleEmetteur;  // handle of the sender
  std::uint32_t sujet;           // topic (text)
  std::uint32_t donnees;         // data (text)
  std::uint32_t suivant;         // next message
  std::uint32_t zero;            // 0
};
static_assert(sizeof(XCH_Message) == 24);
#pragma pack(pop)

constexpr std::uint32_t XCH_OCCUPE = 0xFFFFFFFF;
constexpr std::uint32_t XCH_TAILLE_SEGMENT = 1u << 20;

// The session's segment, mapped on first use and again when the session
// changes; null when it cannot be opened or mapped.
std::byte* pXCH_Segment();
// The segment mapped already, without opening one; null when none.
std::byte* pXCH_SegmentOuvert();
inline XCH_Entete* Entete(std::byte* seg) { return reinterpret_cast<XCH_Entete*>(seg); }
template <class T>
T* At(std::byte* seg, std::uint32_t off) {
  return off ? reinterpret_cast<T*>(seg + off) : nullptr;
}

// Holds the segment's lock for its scope. A lock left by a process that died
// holding it is taken over; the lists it may have left half changed are
// checked, and emptied when they do not hold together.
class XCH_Verrou {
 public:
  explicit XCH_Verrou(std::byte* seg);
  ~XCH_Verrou();
  XCH_Verrou(const XCH_Verrou&) = delete;
  XCH_Verrou& operator=(const XCH_Verrou&) = delete;

 private:
  pthread_mutex_t* m_;
};

// Arena blocks (under the lock): payload offset, 0 when there is no room or
// the request is above XCH_MAX_BLOC; zero-filled; at least 16 bytes.
std::uint32_t nXCH_Alloue(std::byte* seg, std::uint32_t octets);
void vXCH_Libere(std::byte* seg, std::uint32_t off);
// A zero-ended copy of n bytes; 0 when there is no room.
std::uint32_t nXCH_CopieTexte(std::byte* seg, const char* texte, std::size_t n);
inline const char* Texte(std::byte* seg, std::uint32_t off) {
  return off ? reinterpret_cast<const char*>(seg + off) : "";
}

}  // namespace kv::xch
