// Tasks, modules and library loading (KERNEL and TOOLHELP).
//
// A task is one client program. Several tasks can live in one process: the
// platform keeps a task list with a current task, as the 16-bit system does
// for its cooperative tasks. A process starts with one task, the program
// itself. Each task owns a data segment (a global block whose selector is the
// task's instance handle), its current drive and folders, and its DOS error
// state. A task that ends leaves the list at once; its data segment is freed.
//
// Nothing here is shared between processes: a program started by another is
// a new process with its own task list.
#pragma once

#include <array>
#include <string>

#include "win/types.h"

namespace win {

// --- tasks ---

HTASK GetCurrentTask();
// TRUE when the handle names a live task of this process.
BOOL IsTask(HTASK h);

#pragma pack(push, 1)
struct TASKENTRY {       // 40 bytes, as TOOLHELP lays it out
  DWORD dwSize;          // must be sizeof(TASKENTRY)
  HTASK hTask;           // the task
  HTASK hTaskParent;     // the task that started it, 0 for the first
  HINSTANCE hInst;       // its instance handle (data segment selector)
  HMODULE hModule;       // the module of its program
  WORD wSS, wSP, wStackTop, wStackMinimum, wStackBottom;  // 0 here
  WORD wcEvents;         // 0 here
  HGLOBAL hQueue;        // 0 here
  char szModule[10];     // module name, upper case, NUL-ended
  WORD wPSPOffset;       // 0 here
  HANDLE hNext;          // the next task, 0 after the last
};
#pragma pack(pop)
static_assert(sizeof(TASKENTRY) == 40);

BOOL TaskFirst(TASKENTRY* te);
BOOL TaskNext(TASKENTRY* te);
// The task of an instance handle, 0 when none.
HTASK TaskFindHandle(TASKENTRY* te, HTASK h);

constexpr WORD UAE_BOX = 0;     // the system's fault box is shown first
constexpr WORD NO_UAE_BOX = 1;  // nothing is shown
// Ends a task (0: the current one): its windows, timers, queue and data
// segment go. A task of a fiber of its own (TaskSpawn) never runs again,
// and when it is the one calling, the call does not return; as on the
// system, its code gives back nothing it held (its stack is dropped). The process's
// first task is the program itself: ending it ends the process (status 3).
// A task started by TaskStart, which runs on its starter's stack, ends and
// the call returns to its code, the program's task current again.
void TerminateApp(HTASK h, WORD flags);

// The task's program segment prefix: a 256-byte global block (its selector)
// holding INT 20h at 0 and the command tail at 0x80: a length byte, the
// text (at most 126 characters: what follows the program's name, its
// separating blank included) and a carriage return. The process's first
// task has the variable KV_CMDTAIL's text when it is set (ANSI bytes as
// given: a program starting another passes its line so, since Linux
// arguments lose its blanks and quotes; the variable is then dropped, so
// that it reaches no program started later), else the process's arguments
// after the program's name, each after one blank. Other tasks start with
// none (SetTaskCommandTail).
HANDLE GetCurrentPDB();
constexpr const char* kCommandTailVariable = "KV_CMDTAIL";

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// The current task's error mode; answers the one before. The platform
// shows no critical-error or file-error box, so the mode only follows the
// task as the system keeps it.
UINT SetErrorMode(UINT mode);
// File handles available to the task: the process's table holds 250 files
// beside the five standard handles, so the answer is what was asked, held
// between the system's 20 and 255.
UINT SetHandleCount(UINT count);

#pragma pack(push, 1)
struct MODULEENTRY {      // 276 bytes, as TOOLHELP lays it out
  DWORD dwSize;           // must be sizeof(MODULEENTRY)
  char szModule[10];      // module name, upper case, NUL-ended (9 and a pad byte)
  HMODULE hModule;
  WORD wcUsage;           // loads held
  char szExePath[256];    // its file in DOS form
  WORD wNext;             // the next module, 0 after the last
};
#pragma pack(pop)
static_assert(sizeof(MODULEENTRY) == 276);

// The modules of the process in the platform's list: the system's own
// (KERNEL, SYSTEM, KEYBOARD, GDI, USER, then those loaded by name), the
// program and the libraries loaded.
BOOL ModuleFirst(MODULEENTRY* me);
BOOL ModuleNext(MODULEENTRY* me);

// --- task services of the platform (no Windows counterpart) ---

// Starts a task for a client program (module name as given, upper-cased)
// with a zero-filled data segment of `dataBytes` bytes, makes it current and
// returns it. The new task inherits the current task's drive and folders.
HTASK TaskStart(const char* moduleName, DWORD dataBytes);
// A task's command tail (see GetCurrentPDB), cut to 126 characters; false
// when the task is not live.
bool SetTaskCommandTail(HTASK h, LPCSTR tail);
// Makes a task current; false when it is not live.
bool TaskSwitch(HTASK h);
// The task dies: it leaves the list and its data segment is freed. When it
// was current, the process's first task becomes current again.
void TaskEnd(HTASK h);
// The instance handle (data segment selector) of a task; 0 when not live.
HINSTANCE TaskInstance(HTASK h);
// Native address of a task's data segment; null when not live.
void* TaskData(HTASK h);

// DOS state of the current task: current drive (0 = A:) and the current
// folder of each drive, without drive letter, beginning with '\' ("\" for
// the root); the last DOS error of the task's primitives.
struct TaskDos {
  BYTE drive = 2;
  std::array<std::string, 26> dirs;
  WORD lastError = 0;
};
TaskDos& CurrentTaskDos();

// --- modules and libraries ---

// Loads a library by its DOS name ("KVQF416", "KVQF416.DLL", a DOS or
// relative path): the shared library of that base name (NAME.so, letters
// compared without case) is looked for beside the calling module, beside
// the program, then in each folder of the environment variable KV_LIBPATH
// (':'-separated). The system's own modules ("KERNEL", "USER", "GDI",
// "TOOLHELP", "COMMDLG", "SHELL", "MMSYSTEM", "USER32", the printer driver
// "PDF", ...) are parts of the platform layer, each a module of its own.
// Returns a module handle >= 32, or a 16-bit error code below 32 (2 file
// not found, 11 not a library).
HINSTANCE LoadLibrary(LPCSTR name);
void FreeLibrary(HINSTANCE h);
// A library's exports by ordinal: rows of number and exported name, ended
// by a null name. A library enters its table when it loads (a constructor
// of its own), naming itself by any address inside it; the table must live
// as long as the library.
struct OrdinalEntry {
  WORD number;       // the export's number in the library
  const char* name;  // its exported name
};
void RegisterOrdinals(const void* anchor, const OrdinalEntry* table);

// Entry by name (exact case first, then without case) or, for a value below
// 0x10000 cast to a pointer, by ordinal when the library entered an ordinal
// table. Null when absent: only the library's own entries count, never
// those of the libraries it links. The system's own modules (KERNEL, USER, ...)
// give only the Windows entries of their table (platform/kernel/api16.cpp),
// each its own, found without case; by ordinal, only the printer driver's
// ExtDeviceMode (90) and DeviceCapabilities (91) of "PDF.DRV".
FARPROC GetProcAddress(HINSTANCE h, LPCSTR name);
// TRUE when GetProcAddress returned the address and its library is still
// loaded: the only addresses a program may call by address. The last
// FreeLibrary of a library forgets its entries.
bool IsProcAddress(const void* entry);
// A native entry does not fit in the 32 bits of a program's address: an
// entry that IsProcAddress knows gets a number of its own (high word 0, so
// it is never the far pointer of a block); 0 for any other address.
// Numbers are never reused.
FARPTR FarFromProc(const void* entry);
// The entry of such a number while IsProcAddress knows it; null otherwise.
FARPROC ProcFromFar(FARPTR fp);
// Module of a loaded library or of the program by module name (base name
// without extension, letters compared without case); 0 when none.
HMODULE GetModuleHandle(LPCSTR name);
// The module's file in DOS form ("Z:\BIN\KVEXE416.SO"), upper case; a module
// handle 0 or a task instance handle names the program. Returns the length
// copied (the text is cut to fit `size` - 1 and NUL-ended); 0 on failure.
int GetModuleFileName(HINSTANCE h, LPSTR out, int size);
// The module handle of the library or program whose code holds `address`
// (the platform's way for a library to know itself); 0 when none.
HMODULE ModuleOfAddress(const void* address);
// The Linux path of a module; empty when unknown.
std::string ModuleLinuxPath(HMODULE h);
// The module a task's instance handle or a global block belongs to (a block
// by the task that allocated it), as the system finds the module of any
// handle its program holds; a task without a module of its own (one started
// by TaskStart) is a program of its own and its instance stands for its
// module. 0 for any other handle.
HANDLE ModuleOfHandle(HANDLE h);
// Number of loads of a library still held; 0 when not loaded by LoadLibrary.
// For an instance WinExec answered: how many programs of its module run in
// the session (win/exec.h).
int GetModuleUsage(HINSTANCE h);

// --- time, version, fatal exit ---

DWORD GetTickCount();
DWORD GetCurrentTime();  // USER's name for the same milliseconds
// Low word: Windows version (major in the low byte, minor in the high);
// high word: DOS version. Answers Windows 3.1 (3.10) on DOS 6.22 unless the
// session's [Windows] Version setting names another ("3.95": Windows 95,
// on DOS 7.0). This is what the 16-bit modules see.
DWORD GetVersion();
namespace w32 {
// What the Win32 modules see: they are made for Windows 95 and NT, so the
// answer is Windows 95's (4.00, bit 31 set: not NT) whatever the 16-bit
// version of the session.
DWORD GetVersion();
}  // namespace w32
// Shows the text on the standard error and ends the process with status 3.
// A hook set by tests is called first (it must not return to the caller;
// when it does, the process ends as usual).
[[noreturn]] void FatalAppExit(UINT action, LPCSTR text);
using FatalExitHook = void (*)(const char* text);
void SetFatalExitHook(FatalExitHook hook);

}  // namespace win
