// Profile strings on real INI files (WIN.INI and private files).
//
// WIN.INI lives in the session's Windows folder. A private file named
// without a folder is taken in the Windows folder too; otherwise its DOS
// path is resolved through the drive map. Sections and keys are compared
// without letter case; values keep theirs. The rules are those of Windows:
// blanks around keys and values are dropped, one pair of matching quotes
// around a value is removed, a null section lists the sections and a null
// key the keys of a section (each NUL-ended, the list ended by a second NUL),
// a null key deletes a section and a null value a key when writing. Every
// read sees what another process wrote before it; writes replace the file
// whole, under a lock, so that a reader never sees half a file.
#pragma once

#include "win/types.h"

namespace win {

// Copies the value (or the default) into `out` cut to `size` - 1 characters;
// returns the count copied. For lists, a list cut short ends with two NULs
// and the count is size - 2.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size,
                            LPCSTR file);
// The value's leading decimal number (an optional '-' first); `def` when the
// key is absent, 0 when the value does not begin with a digit.
UINT GetProfileInt(LPCSTR section, LPCSTR key, int def);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

}  // namespace win
