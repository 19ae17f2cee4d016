// Starting programs: WinExec and the Win32 form's CreateProcess.
//
// A command line is a program name and its arguments (blanks and tabs
// apart, double quotes grouping), split here and run without a shell, so
// that no text of it can become a shell command. The program name is found,
// letters compared without case and ".EXE" optional, in this order:
//   - session.ini [Programs]: NAME.EXE = a Linux program (a relative path is
//     taken from the session root), so a session names outside programs;
//   - as a DOS path (relative to the task's current folder);
//   - beside the running program, beside the platform layer (the programs
//     of this system: RIRER416 beside the runtime), in the Windows folder.
// Arguments reach it in UTF-8, and its show mode as the environment
// variable KV_SHOWCMD (the SW_ value).
#pragma once

#include <string>

#include "win/types.h"

namespace win {

// > 32: the instance handle of the started program (a number of the
// session, never a selector); else 0 (no memory), 2 (file not found), 3
// (path not found) or 11 (not a program).
HINSTANCE WinExec(LPCSTR cmdLine, UINT show);
// GetModuleUsage (win/task.h) of such an instance: how many programs of its
// module run in the session.

// --- no Windows counterpart ---

// TRUE while the program that WinExec started under this instance runs
// (the 16-bit system tells it from its task list).
BOOL IsProgramRunning(HINSTANCE h);
// The Linux program a program name maps to; empty when none (see above).
std::string ProgramPathOf(const std::string& name);
// Instances of WinExec are numbers ending in the bits 101.
constexpr bool IsProgramInstance(HINSTANCE h) { return (h & 7) == 5; }
// The number of running programs of that instance's module in the session.
int ProgramUsage(HINSTANCE h);

namespace w32 {

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

struct STARTUPINFO {
  DWORD cb;
  LPSTR lpReserved, lpDesktop, lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // 0: the platform has no thread objects
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Starts `app` (or the first word of `cmdLine` when null) with the other
// words of the command line; no inheritance, environment or folder of the
// caller's choosing. FALSE with GetLastError on failure.
BOOL CreateProcess(LPCSTR app, LPSTR cmdLine, void* processAttributes, void* threadAttributes,
                   BOOL inheritHandles, DWORD creationFlags, void* environment, LPCSTR currentDirectory,
                   STARTUPINFO* startup, PROCESS_INFORMATION* out);
// WAIT_OBJECT_0 once the process has ended, WAIT_TIMEOUT after `ms`
// (INFINITE: without end), WAIT_FAILED for a handle that is no process.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
BOOL GetExitCodeProcess(HANDLE h, DWORD* code);
BOOL CloseHandle(HANDLE h);
DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace w32
}  // namespace win
