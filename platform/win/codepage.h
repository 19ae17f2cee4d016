// Character sets.
//
// Inside the system every text is Windows ANSI (code page 1252); the OEM
// set is code page 850. Conversion to UTF-8 happens only at the Linux edges
// (terminal, Linux file names, drawing).
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

// In-place and buffer forms; the in-place forms accept src == dst.
void AnsiToOem(LPCSTR src, LPSTR dst);
void OemToAnsi(LPCSTR src, LPSTR dst);
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT count);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT count);
// Upper/lower case of the Windows ANSI table, in place; returns the text.
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);
UINT AnsiUpperBuff(LPSTR text, UINT count);
UINT AnsiLowerBuff(LPSTR text, UINT count);
BYTE AnsiUpperChar(BYTE c);
BYTE AnsiLowerChar(BYTE c);
BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);

// Edges: ANSI to UTF-8 and back (a character outside code page 1252 becomes
// '?').
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// Appends the UTF-8 form of a character of the basic plane.
void AppendUtf8(std::string& out, char32_t u);

}  // namespace win
