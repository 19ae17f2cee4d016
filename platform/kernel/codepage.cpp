// Character sets: Windows ANSI (code page 1252), OEM (code page 850) and
// UTF-8 at the Linux edges.
//
// The OEM tables were built from the Unicode mappings of both code pages:
// a character present in both sets maps exactly (so it survives a round
// trip); one present in a single set gets its plain look-alike (quote marks
// and dashes to ASCII, box drawing to '+', '-', '=', '|', shades and blocks
// to '#'), '?' when there is none. Bytes below 0x80 are the same in every
// set.
#include "win/codepage.h"

#include <cstdint>

namespace win {
namespace {

// ANSI 0x80-0xFF to OEM.
constexpr BYTE kAnsiToOem[128] = {
    0x45, 0x3F, 0x2C, 0x9F, 0x22, 0x2E, 0x2B, 0x2B, 0x5E, 0x25, 0x53, 0x3C, 0x4F, 0x3F, 0x5A, 0x3F,  // 80
    0x3F, 0x27, 0x27, 0x22, 0x22, 0xFA, 0x2D, 0x2D, 0x7E, 0x54, 0x73, 0x3E, 0x6F, 0x3F, 0x7A, 0x59,  // 90
    0xFF, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5, 0xF9, 0xB8, 0xA6, 0xAE, 0xAA, 0xF0, 0xA9, 0xEE,  // A0
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA, 0xF7, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,  // B0
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,  // C0
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0xED, 0xE8, 0xE1,  // D0
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E0
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98,  // F0
};

// OEM 0x80-0xFF to ANSI.
constexpr BYTE kOemToAnsi[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,  // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A0
    0x23, 0x23, 0x23, 0x7C, 0x2B, 0xC1, 0xC2, 0xC0, 0xA9, 0x2B, 0x7C, 0x2B, 0x2B, 0xA2, 0xA5, 0x2B,  // B0
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0xE3, 0xC3, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x3D, 0x2B, 0xA4,  // C0
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x69, 0xCD, 0xCE, 0xCF, 0x2B, 0x2B, 0x23, 0x23, 0xA6, 0xCC, 0x23,  // D0
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,  // E0
    0xAD, 0xB1, 0x5F, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x23, 0xA0,  // F0
};

// Unicode of ANSI 0x80-0x9F; 0xA0-0xFF are U+00A0-U+00FF. The five bytes
// that code page 1252 leaves undefined stand for the C1 controls of the same
// number, so that they survive a trip through UTF-8.
constexpr char32_t kAnsiC1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// Character classes of the ANSI table.
enum : BYTE { kUpper = 1, kLower = 2, kAlpha = 4, kDigit = 8 };

struct CaseTables {
  BYTE upper[256];
  BYTE lower[256];
  BYTE cls[256];
};

constexpr CaseTables MakeCaseTables() {
  CaseTables t{};
  for (int c = 0; c < 256; ++c) {
    t.upper[c] = t.lower[c] = static_cast<BYTE>(c);
  }
  auto pair = [&t](int up, int low) {
    t.upper[low] = static_cast<BYTE>(up);
    t.lower[up] = static_cast<BYTE>(low);
    t.cls[up] |= kUpper | kAlpha;
    t.cls[low] |= kLower | kAlpha;
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) pair(c, c + 32);  // 0xD7 and 0xF7 are the signs x and /
  }
  pair(0x8A, 0x9A);
  pair(0x8C, 0x9C);
  pair(0x8E, 0x9E);
  pair(0x9F, 0xFF);
  // Lower-case letters without a capital in the set, and the ordinals.
  for (int c : {0x83, 0xB5, 0xDF}) t.cls[c] |= kLower | kAlpha;
  for (int c : {0xAA, 0xBA}) t.cls[c] |= kAlpha;
  for (int c = '0'; c <= '9'; ++c) t.cls[c] |= kDigit;
  return t;
}

constexpr CaseTables kCase = MakeCaseTables();

inline BYTE U(char c) { return static_cast<BYTE>(c); }

template <const BYTE (&Table)[128]>
void Convert(LPCSTR src, LPSTR dst, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    BYTE c = U(src[i]);
    dst[i] = static_cast<char>(c < 0x80 ? c : Table[c - 0x80]);
  }
}

template <const BYTE (&Table)[128]>
void ConvertText(LPCSTR src, LPSTR dst) {
  if (!src || !dst) return;
  std::size_t i = 0;
  for (; src[i]; ++i) {
    BYTE c = U(src[i]);
    dst[i] = static_cast<char>(c < 0x80 ? c : Table[c - 0x80]);
  }
  dst[i] = '\0';
}


// The code point of a well-formed UTF-8 sequence at `s` (its length in
// `*len`), or -1 when the bytes there do not start one.
long Decode(std::string_view s, std::size_t at, std::size_t* len) {
  BYTE b = U(s[at]);
  std::size_t n;
  char32_t u;
  char32_t least;
  if (b < 0x80) {
    *len = 1;
    return b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2, u = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, u = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, u = b & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (at + n > s.size()) return -1;
  for (std::size_t k = 1; k < n; ++k) {
    BYTE c = U(s[at + k]);
    if ((c & 0xC0) != 0x80) return -1;
    u = (u << 6) | (c & 0x3F);
  }
  if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return -1;
  *len = n;
  return static_cast<long>(u);
}

char AnsiOf(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (int i = 0; i < 32; ++i) {
    if (kAnsiC1[i] == u) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

void AnsiToOem(LPCSTR src, LPSTR dst) { ConvertText<kAnsiToOem>(src, dst); }
void OemToAnsi(LPCSTR src, LPSTR dst) { ConvertText<kOemToAnsi>(src, dst); }

void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT count) {
  if (src && dst) Convert<kAnsiToOem>(src, dst, count);
}
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT count) {
  if (src && dst) Convert<kOemToAnsi>(src, dst, count);
}

LPSTR AnsiUpper(LPSTR text) {
  if (text) {
    for (char* p = text; *p; ++p) *p = static_cast<char>(kCase.upper[U(*p)]);
  }
  return text;
}
LPSTR AnsiLower(LPSTR text) {
  if (text) {
    for (char* p = text; *p; ++p) *p = static_cast<char>(kCase.lower[U(*p)]);
  }
  return text;
}
UINT AnsiUpperBuff(LPSTR text, UINT count) {
  if (!text) return 0;
  for (UINT i = 0; i < count; ++i) text[i] = static_cast<char>(kCase.upper[U(text[i])]);
  return count;
}
UINT AnsiLowerBuff(LPSTR text, UINT count) {
  if (!text) return 0;
  for (UINT i = 0; i < count; ++i) text[i] = static_cast<char>(kCase.lower[U(text[i])]);
  return count;
}
BYTE AnsiUpperChar(BYTE c) { return kCase.upper[c]; }
BYTE AnsiLowerChar(BYTE c) { return kCase.lower[c]; }

BOOL IsCharAlpha(char c) { return (kCase.cls[U(c)] & kAlpha) != 0; }
BOOL IsCharAlphaNumeric(char c) { return (kCase.cls[U(c)] & (kAlpha | kDigit)) != 0; }
BOOL IsCharUpper(char c) { return (kCase.cls[U(c)] & kUpper) != 0; }
BOOL IsCharLower(char c) { return (kCase.cls[U(c)] & kLower) != 0; }

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (char ch : ansi) {
    BYTE c = U(ch);
    AppendUtf8(out, c < 0x80 || c >= 0xA0 ? char32_t{c} : kAnsiC1[c - 0x80]);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t len = 1;
    long u = Decode(utf8, i, &len);
    out += u < 0 ? '?' : AnsiOf(static_cast<char32_t>(u));
    i += len;
  }
  return out;
}

}  // namespace win
