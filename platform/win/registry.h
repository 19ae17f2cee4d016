// The registration database (SHELL's registry calls, and the Win32 forms
// that read and write named values).
//
// One database per session, kept in the text file REG.DAT of the Windows
// folder (the layout is in platform/shell/registry.cpp). Every call reads
// the file again when another program changed it, and every change is
// made under a lock on the whole file and written whole, so two programs
// writing at once lose neither's keys.
//
// Keys are named without regard to case (letters of the ANSI table) and
// keep the case they were made with; subkeys are listed in that order of
// names. A key holds a default value (the 16-bit calls' only value) and
// named values (the Win32 calls). The four predefined keys are always
// open; HKEY_CLASSES_ROOT has its 16-bit number 1 and its Win32 number.
#pragma once

#include <string>

#include "win/types.h"

namespace win {

using HKEY = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 1;  // 16-bit; 0x80000000 is the same key
constexpr HKEY HKEY_CLASSES_ROOT32 = 0x80000000;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
constexpr HKEY HKEY_USERS = 0x80000003;

// Results. The 16-bit calls answer ERROR_BADKEY for a key that does not
// exist, the Win32 ones ERROR_FILE_NOT_FOUND (the same number).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_BADDB = 1;
constexpr LONG ERROR_BADKEY = 2;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_CANTOPEN = 3;
constexpr LONG ERROR_CANTWRITE = 5;
constexpr LONG ERROR_ACCESS_DENIED = 5;  // a predefined key cannot be deleted
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// --- the 16-bit calls ---

// Opens an existing subkey (a path of names separated by '\'; empty or
// null: the key itself, opened again).
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result);
// Opens a subkey, making it and the keys on its path when missing.
LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
// Deletes a subkey with everything below it (not a predefined key).
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// The default value of a subkey (an empty text when it has none). `size`
// gives the buffer's bytes and receives the bytes copied with the ending
// NUL; a text that does not fit answers ERROR_MORE_DATA with the size it
// needs.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);
// Sets the default value of a subkey (made when missing); REG_SZ only.
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
// The name of subkey number `index` (from 0); ERROR_NO_MORE_ITEMS past the
// last one.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size);

// --- the Win32 calls ---

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, DWORD access, HKEY* result);
// A named value (null or "" the default one). A null `data` asks for the
// size only; a short buffer answers ERROR_MORE_DATA with the size needed.
LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCSTR name);
// Value number `index` (from 0; the default value is not among them): its
// name (`nameSize` in: the buffer's characters, out: the name's length),
// type and data (either may be null).
LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);

namespace registry {

// The database's file (Linux path) in the current session.
std::string FilePath();
// Adds the keys and values of a text in the file's own layout to the
// database, in one change; false when the text is not of that layout.
bool Import(const std::string& text);
// The database, or the keys below a key given by its full name
// ("HKEY_CLASSES_ROOT\\KvDessin"), in the file's layout; empty when the key
// does not exist.
std::string Export(const std::string& fullName);

}  // namespace registry
}  // namespace win
