// The xBase driver library KVDB416: its 88 entries as the runtime's glue
// calls them (data files .DBF, memo files .DBT, indexes .NDX/.NTX/.MDX/.IDX).
//
// Conventions
// - Every result is a 16-bit code: 0 success, negative failure, positive a
//   condition (KVDB_DELETED, KVDB_END, KVDB_NOTEQUAL, KVDB_DUPLICATE).
//   A failing call also leaves its code as the driver's error state, which
//   SCECODE reads and SCESCODE sets (the glue clears it with SCESCODE(0)).
// - Record numbers are 32-bit, 1-based. Data, memo and index handles are
//   16-bit (from 1); one table serves every kind, so no two open files share
//   a handle. The .MDX calls take 32-bit handles (a file, or a tag of it).
// - Names are DOS paths of the session (drive letter, '\'), ANSI.
// - Blocks the driver hands out (SCDTRGETH, the KMAKEH calls) are released
//   with _SCMFREE.
// - Key buffers are at least KVDB_KEYMAX + 1 bytes; a key is KVDB_INFO.length
//   bytes (not zero-ended: NDX numeric and date keys are 8-byte doubles).
//   Keys of the moves and searches are written back into the key buffer and
//   the entry's record number into *rec.
// - The .MDX entries exist with these signatures; while that format is not
//   supported its open calls answer KVDB_ERR_UNSUPPORTED and the other
//   calls KVDB_ERR_HANDLE.
//
// Open mode word (SCDDOPENX, SCDTOPENX, the index OPENX calls): the low four
// bits are the open variant 1..9 (each opens the file shared for reading and
// writing; the variant is remembered and reported by SCDDRINFOH), ORed with
// KVDB_READONLY and/or KVDB_EXCLUSIVE.
//
// Locks are byte-range locks on the files, seen by other programs:
// SCDDLOCK/SCDDUNLOCK modes 1 operation lock (short, around one statement),
// 2 whole file (exclusive), 3 file (others may read), 4 no modification (a
// shared lock others also may take; it refuses their writes), 5 append.
// SCDDRLOCK modes 7 read lock, 5 write lock, 6 unlock (record 0 with mode 6
// releases every record lock of the handle). A lock another program holds
// answers KVDB_LOCKED (-37) at once; the glue retries.
#pragma once

#include <cstdint>

// Result codes.
enum : std::int16_t {
  KVDB_OK = 0,
  KVDB_DELETED = 1,    // SCDDRGET, SCDDRSTAT: the record is marked deleted
  KVDB_END = 3,        // a move or search ran past the last or first entry, or the index is empty
  KVDB_NOTEQUAL = 4,   // KFIND mode 1: no entry begins with the key (see KFIND)
  KVDB_DUPLICATE = 11, // KADD on a unique index: the key is already there
  KVDB_ERR_FAIL = -1,        // general failure
  KVDB_ERR_NOFILE = -2,      // file not found or cannot be created
  KVDB_ERR_HANDLE = -3,      // bad or closed handle
  KVDB_ERR_ARG = -4,         // bad argument (record number, field number, mode, key)
  KVDB_ERR_DAMAGED = -5,     // the file is not of its format or is damaged
  KVDB_ERR_MEMORY = -6,      // out of memory or handles
  KVDB_ERR_IO = -7,          // a read or write of the file failed
  KVDB_ERR_UNSUPPORTED = -8, // a format this driver does not handle (.MDX, compact or compound .IDX)
  KVDB_ERR_NOTFOUND = -9,    // KDEL, KFIND mode 2: no such entry
  KVDB_ERR_READONLY = -10,   // a write on a file opened read-only, or under another's no-modification lock
  KVDB_LOCKED = -37,         // another program holds a lock
};

// Open mode bits besides the variant.
enum : std::int16_t {
  KVDB_VARIANT_MASK = 0x000F,
  KVDB_READONLY = 0x0100,
  KVDB_EXCLUSIVE = 0x0200,
};

// Flags of SCDDRPUT and SCDTRPUT.
enum : std::int16_t { KVDB_OVERWRITE = 256 };

// Longest key, in bytes.
enum : std::int16_t { KVDB_KEYMAX = 100 };

#pragma pack(push, 1)
// A field descriptor (18 bytes), as SCDDCREATE takes them and SCDDFINFO
// gives one: name zero-ended and zero-padded (at most 10 characters, upper
// case on disk), type letter 'C' 'N' 'F' 'D' 'L' 'M', length, decimals.
struct KVDB_FIELD {
  char name[12];
  std::int16_t type;
  std::int16_t length;
  std::int16_t decimals;
};
static_assert(sizeof(KVDB_FIELD) == 18);

// What SCDDRINFOH gives of an open data file. record points at the driver's
// record buffer (deletion flag at 0, first field at 1): SCDDRGET fills it,
// SCDDRPUT writes it, the KMAKEH calls build keys from it. It stays valid
// until the handle is closed.
struct KVDB_DINFO {
  std::int32_t count;    // records in the file
  std::int16_t size;     // record size, deletion flag included
  std::int16_t fields;   // field count
  std::int16_t variant;  // open variant
  std::int16_t memo;     // 1 when a field is of type 'M'
  std::uint8_t* record;  // the record buffer
};

// What the INFO calls and SCDMTINFO give of an index (or a tag).
struct KVDB_INFO {
  std::int16_t type;     // key type letter: 'C', 'N' or 'D'
  std::int16_t length;   // key length in bytes
  std::int16_t unique;   // 1 for a unique index
  char expr[101];        // key expression, zero-ended
  char tag[11];          // tag name (.MDX), else empty
};
#pragma pack(pop)

extern "C" {

// Start and end. SCDINIT(handles, flags): table of that many handles
// (at most 255; the glue passes (100, 0)); 0 or more on success. SCDTERM
// closes every file. SCDVERSION(level) answers 0 when the driver serves
// that interface level (3).
std::int16_t SCDINIT(std::int16_t handles, std::int16_t flags);
std::int16_t SCDTERM(void);
std::int16_t SCDVERSION(std::int16_t level);
// Error state: SCESCODE sets it and answers the previous one; SCECODE reads it.
std::int16_t SCESCODE(std::int16_t code);
std::int16_t SCECODE(void);
// Releases a block the driver handed out (null is ignored).
std::int16_t _SCMFREE(void* block);

// Data files.
// Creates a dBASE III form .DBF (with memo marker when a field is 'M'):
// replace 1 overwrites an existing file, 0 refuses it (KVDB_ERR_NOFILE).
std::int16_t SCDDCREATE(const char* name, std::int16_t count, const KVDB_FIELD* fields,
                        std::int16_t replace);
std::int16_t SCDDOPENX(std::int16_t* handle, const char* name, std::int16_t mode);
std::int16_t SCDDCLOSE(std::int16_t handle);
std::int16_t SCDDRINFOH(std::int16_t handle, KVDB_DINFO* info);
// Field descriptor of field number (1-based).
std::int16_t SCDDFINFO(std::int16_t handle, std::int16_t field, KVDB_FIELD* out);
// Record count (re-read from the file's header).
std::int16_t SCDDSIZE(std::int16_t handle, std::int32_t* count);
// Reads record rec into the record buffer: 0, or KVDB_DELETED (read all the same).
std::int16_t SCDDRGET(std::int16_t handle, std::int32_t rec);
// Writes the record buffer: flags 0 appends (*rec 0 or count + 1; the new
// number into *rec), KVDB_OVERWRITE rewrites record *rec (1..count).
std::int16_t SCDDRPUT(std::int16_t handle, std::int32_t* rec, std::int16_t flags);
// Marks record rec deleted / live again (on disk and in the buffer when it holds rec).
std::int16_t SCDDRDEL(std::int16_t handle, std::int32_t rec);
std::int16_t SCDDRUNDEL(std::int16_t handle, std::int32_t rec);
// State of the record in the buffer: KVDB_DELETED or 0.
std::int16_t SCDDRSTAT(std::int16_t handle);
// A memo field's block number in the record buffer (0 when blank) / stored into it.
std::int16_t SCDDFGET(std::int16_t handle, std::int16_t field, std::int32_t* block);
std::int16_t SCDDFPUT(std::int16_t handle, std::int16_t field, std::int32_t block);
// Locks: see the modes above.
std::int16_t SCDDLOCK(std::int16_t handle, std::int16_t mode);
std::int16_t SCDDUNLOCK(std::int16_t handle, std::int16_t mode);
std::int16_t SCDDRLOCK(std::int16_t handle, std::int32_t rec, std::int16_t mode);

// Memo files (.DBT, 512-byte blocks).
std::int16_t SCDTCREATE(const char* name);
std::int16_t SCDTOPENX(std::int16_t* handle, const char* name, std::int16_t mode);
std::int16_t SCDTCLOSE(std::int16_t handle);
// Reads the memo at block into a driver block (zero-ended text; *text null on failure).
std::int16_t SCDTRGETH(std::int16_t handle, std::int32_t block, char** text);
// Writes a zero-ended text: flags 0 at new blocks, KVDB_OVERWRITE over the
// memo at *block (in place when it fits, else at new blocks); *block gets
// the memo's first block.
std::int16_t SCDTRPUT(std::int16_t handle, std::int32_t* block, const char* text, std::int16_t flags);

// Index creation: the index kind follows the extension (.NDX, .NTX, .IDX;
// any other answers KVDB_ERR_UNSUPPORTED). type 'C', 'N' or 'D'; length the key
// length of a 'C' key (numeric and date keys take the format's own);
// unique 1 refuses duplicates. The index is created empty (entries come
// from KADD calls).
std::int16_t SCDNCREATE(const char* name, const char* expr, std::int16_t type, std::int16_t length,
                        std::int16_t unique);

// Index operations, one set per kind: N .NDX, C .NTX, I .IDX, M .MDX.
// OPENX/CLOSE/INFO open, close and describe the index.
// KADD(key, rec) inserts an entry (KVDB_DUPLICATE on a unique index);
// KDEL(key, rec) removes that entry.
// KFIND(key, len, rec, mode): mode 1 finds the first entry whose key begins
// with the len bytes of key (answers 0, the entry in key and *rec); when
// none does it answers KVDB_NOTEQUAL and leaves the index just before the
// first greater entry (so that KNEXT gives it), or KVDB_END when no entry is
// greater. Mode 2 finds the entry of that whole key and record *rec (0, or
// KVDB_ERR_NOTFOUND leaving the index where mode 1 would).
// KTOP/KBOT go to the first/last entry; KNEXT/KPREV step (KVDB_END at the
// end; the position stays on the end); KCUR gives the current entry.
// KMAKEH(data, index, out block): the index's key of the data handle's
// record buffer, in a driver block of the key's length.
// KNUM/KDATE build a search key from a value: KNUM from a double (NDX: the
// 8-byte double; NTX: the key text of the index's length and decimals, so
// it takes the index handle; IDX: 8 bytes that compare as the numbers do),
// KDATE from the 8-character text "YYYYMMDD" with form 4 (NDX: the day
// number as a double; NTX: the text itself; IDX: the day number as KNUM
// gives it).
// Positions, precisely: KTOP and KBOT stand on the first / last entry and
// give it (after KTOP, KNEXT gives the second entry). A KNEXT past the last
// entry answers KVDB_END and leaves the index after the end, where KPREV
// gives the last entry again; a KPREV before the first leaves it before the
// beginning, where KNEXT gives the first. KADD and KDEL keep the position on
// its entry (a removed current entry leaves the index just before the next).
// Changes another program made to the index are read in before each call.
// Field numbers of SCDDFINFO, SCDDFGET and SCDDFPUT count every field from 1.
// An .NTX numeric index created by SCDNCREATE takes the width and decimals
// of its field when first used with the data file (its keys are the STR()
// text of that width).
// SCDDRPUT with flags 0 always appends: *rec is only written (whatever it
// held), so that a caller may pass its current record number's cell.
// .IDX indexes are the single-key FoxBase form.
// The result codes are enumerators of an unnamed enum: in a conditional
// expression mixed with int16_t values, cast them to std::int16_t.
std::int16_t SCDNOPENX(std::int16_t* handle, const char* name, std::int16_t mode);
std::int16_t SCDNCLOSE(std::int16_t handle);
std::int16_t SCDNINFO(std::int16_t handle, KVDB_INFO* info);
std::int16_t SCDNKADD(std::int16_t handle, const char* key, std::int32_t rec);
std::int16_t SCDNKDEL(std::int16_t handle, const char* key, std::int32_t rec);
std::int16_t SCDNKFIND(std::int16_t handle, char* key, std::int16_t len, std::int32_t* rec,
                       std::int16_t mode);
std::int16_t SCDNKTOP(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDNKBOT(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDNKNEXT(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDNKPREV(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDNKCUR(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDNKMAKEH(std::int16_t data, std::int16_t handle, char** block);
std::int16_t SCDNKNUM(char* key, double value);
std::int16_t SCDNKDATE(char* key, const char* date, std::int16_t form);

std::int16_t SCDCOPENX(std::int16_t* handle, const char* name, std::int16_t mode);
std::int16_t SCDCCLOSE(std::int16_t handle);
std::int16_t SCDCINFO(std::int16_t handle, KVDB_INFO* info);
std::int16_t SCDCKADD(std::int16_t handle, const char* key, std::int32_t rec);
std::int16_t SCDCKDEL(std::int16_t handle, const char* key, std::int32_t rec);
std::int16_t SCDCKFIND(std::int16_t handle, char* key, std::int16_t len, std::int32_t* rec,
                       std::int16_t mode);
std::int16_t SCDCKTOP(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDCKBOT(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDCKNEXT(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDCKPREV(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDCKCUR(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDCKMAKEH(std::int16_t data, std::int16_t handle, char** block);
std::int16_t SCDCKNUM(std::int16_t handle, char* key, double value);
std::int16_t SCDCKDATE(char* key, const char* date, std::int16_t form);

std::int16_t SCDIOPENX(std::int16_t* handle, const char* name, std::int16_t mode);
std::int16_t SCDICLOSE(std::int16_t handle);
std::int16_t SCDIINFO(std::int16_t handle, KVDB_INFO* info);
// The key type letter of an .IDX index into *type.
std::int16_t SCDIKTYPE(std::int16_t handle, std::int16_t* type);
std::int16_t SCDIKADD(std::int16_t handle, const char* key, std::int32_t rec);
std::int16_t SCDIKDEL(std::int16_t handle, const char* key, std::int32_t rec);
std::int16_t SCDIKFIND(std::int16_t handle, char* key, std::int16_t len, std::int32_t* rec,
                       std::int16_t mode);
std::int16_t SCDIKTOP(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDIKBOT(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDIKNEXT(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDIKPREV(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDIKCUR(std::int16_t handle, char* key, std::int32_t* rec);
std::int16_t SCDIKMAKEH(std::int16_t data, std::int16_t handle, char** block);
std::int16_t SCDIKNUM(char* key, double value);
std::int16_t SCDIKDATE(char* key, const char* date, std::int16_t form);

// .MDX: the file handle from SCDMOPENX; SCDMTINFO(file, tag 1..50, info)
// describes a tag, SCDMTUSEX(file, tag, out tag handle) opens it, and the
// key calls take the tag handle; SCDMTCLOSE closes a tag, SCDMCLOSE the file.
// KNUM keys are 12 bytes.
std::int16_t SCDMOPENX(std::int32_t* handle, const char* name, std::int16_t mode);
std::int16_t SCDMCLOSE(std::int32_t handle);
std::int16_t SCDMINFO(std::int32_t handle, KVDB_INFO* info);
std::int16_t SCDMTINFO(std::int32_t handle, std::int16_t tag, KVDB_INFO* info);
std::int16_t SCDMTUSEX(std::int32_t handle, std::int16_t tag, std::int32_t* tagHandle);
std::int16_t SCDMTCLOSE(std::int32_t tagHandle);
std::int16_t SCDMKADD(std::int32_t handle, const char* key, std::int32_t rec);
std::int16_t SCDMKDEL(std::int32_t handle, const char* key, std::int32_t rec);
std::int16_t SCDMKFIND(std::int32_t handle, char* key, std::int16_t len, std::int32_t* rec,
                       std::int16_t mode);
std::int16_t SCDMKTOP(std::int32_t handle, char* key, std::int32_t* rec);
std::int16_t SCDMKBOT(std::int32_t handle, char* key, std::int32_t* rec);
std::int16_t SCDMKNEXT(std::int32_t handle, char* key, std::int32_t* rec);
std::int16_t SCDMKPREV(std::int32_t handle, char* key, std::int32_t* rec);
std::int16_t SCDMKCUR(std::int32_t handle, char* key, std::int32_t* rec);
std::int16_t SCDMKMAKEH(std::int16_t data, std::int32_t handle, char** block);
std::int16_t SCDMKNUM(char* key, double value);
std::int16_t SCDMKDATE(char* key, const char* date, std::int16_t form);

}  // extern "C"

// The 88 entries in the order the runtime binds them.
#define KVDB_ENTRIES(X)                                                                          \
  X(SCDINIT) X(SCDTERM) X(SCESCODE) X(SCECODE) X(_SCMFREE) X(SCDVERSION) X(SCDDOPENX)            \
  X(SCDDCLOSE) X(SCDDRINFOH) X(SCDDFINFO) X(SCDDCREATE) X(SCDTCREATE) X(SCDNCREATE) X(SCDDRDEL)  \
  X(SCDDRUNDEL) X(SCDDRGET) X(SCDDRPUT) X(SCDDRSTAT) X(SCDDSIZE) X(SCDDFGET) X(SCDDFPUT)         \
  X(SCDCCLOSE) X(SCDNCLOSE) X(SCDMCLOSE) X(SCDICLOSE) X(SCDCKADD) X(SCDNKADD) X(SCDIKADD)        \
  X(SCDMKADD) X(SCDCKBOT) X(SCDNKBOT) X(SCDIKBOT) X(SCDMKBOT) X(SCDCKCUR) X(SCDNKCUR)            \
  X(SCDIKCUR) X(SCDMKCUR) X(SCDCKDEL) X(SCDNKDEL) X(SCDIKDEL) X(SCDMKDEL) X(SCDCKFIND)           \
  X(SCDNKFIND) X(SCDIKFIND) X(SCDMKFIND) X(SCDCKMAKEH) X(SCDNKMAKEH) X(SCDIKMAKEH)               \
  X(SCDMKMAKEH) X(SCDCKNEXT) X(SCDNKNEXT) X(SCDIKNEXT) X(SCDMKNEXT) X(SCDCKNUM) X(SCDNKNUM)      \
  X(SCDMKNUM) X(SCDIKNUM) X(SCDCKDATE) X(SCDNKDATE) X(SCDIKDATE) X(SCDMKDATE) X(SCDCKPREV)       \
  X(SCDNKPREV) X(SCDIKPREV) X(SCDMKPREV) X(SCDCKTOP) X(SCDNKTOP) X(SCDIKTOP) X(SCDMKTOP)         \
  X(SCDIKTYPE) X(SCDCOPENX) X(SCDNOPENX) X(SCDMOPENX) X(SCDIOPENX) X(SCDCINFO) X(SCDNINFO)       \
  X(SCDMINFO) X(SCDIINFO) X(SCDMTCLOSE) X(SCDMTUSEX) X(SCDMTINFO) X(SCDTCLOSE) X(SCDTOPENX)      \
  X(SCDTRGETH) X(SCDTRPUT) X(SCDDLOCK) X(SCDDUNLOCK) X(SCDDRLOCK)
