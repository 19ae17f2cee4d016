// Fonts: logical fonts, the font mapper's answer and font enumeration.
//
// A logical font (LOGFONT, 50 bytes as programs store it) asks for a face, a
// height, a weight and a character set; the font mapper chooses one of the
// faces the machine has. Faces are real font files found through
// fontconfig and rasterised by FreeType, aliased; each face of the system's
// names (WIN.INI [FontSubstitutes] first, then a built-in table) stands on
// one pinned Debian font, so that metrics are the same on every machine.
//
// Heights follow Windows: a negative lfHeight asks for that character
// (em) height, a positive one for that cell height (ascent + descent), 0
// for the face's default. Sizes are device pixels (the DC's mapping turns
// logical units into them).
#pragma once

#include "win/types.h"

namespace win {

constexpr int LF_FACESIZE = 32;

#pragma pack(push, 1)
struct LOGFONT {
  std::int16_t lfHeight;
  std::int16_t lfWidth;
  std::int16_t lfEscapement;   // tenths of a degree, counter-clockwise
  std::int16_t lfOrientation;
  std::int16_t lfWeight;       // FW_*, 0 = FW_NORMAL
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
  std::int16_t tmHeight;
  std::int16_t tmAscent;
  std::int16_t tmDescent;
  std::int16_t tmInternalLeading;
  std::int16_t tmExternalLeading;
  std::int16_t tmAveCharWidth;
  std::int16_t tmMaxCharWidth;
  std::int16_t tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  std::int16_t tmOverhang;
  std::int16_t tmDigitizedAspectX;
  std::int16_t tmDigitizedAspectY;
};

// What EnumFontFamilies gives for each face and style.
struct NEWTEXTMETRIC : TEXTMETRIC {
  DWORD ntmFlags;  // NTM_REGULAR, NTM_BOLD, NTM_ITALIC
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

struct ENUMLOGFONT {
  LOGFONT elfLogFont;
  char elfFullName[64];
  char elfStyle[32];
};
#pragma pack(pop)
static_assert(sizeof(LOGFONT) == 50);
static_assert(sizeof(TEXTMETRIC) == 31);
static_assert(sizeof(NEWTEXTMETRIC) == 41);
static_assert(sizeof(ENUMLOGFONT) == 146);

// Weights.
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;

// Character sets.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;

// Precisions and quality (kept in the logical font; the mapper reads
// OUT_TT_ONLY_PRECIS only).
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_DEVICE_PRECIS = 5;
constexpr BYTE OUT_RASTER_PRECIS = 6;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;

// Pitch (low bits) and family (high nibble) of lfPitchAndFamily.
constexpr BYTE DEFAULT_PITCH = 0x00;
constexpr BYTE FIXED_PITCH = 0x01;
constexpr BYTE VARIABLE_PITCH = 0x02;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// tmPitchAndFamily's low bits. TMPF_FIXED_PITCH set means a VARIABLE pitch
// font, as Windows documents it.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

// Font types given to enumeration procedures.
constexpr int RASTER_FONTTYPE = 0x0001;
constexpr int DEVICE_FONTTYPE = 0x0002;
constexpr int TRUETYPE_FONTTYPE = 0x0004;

constexpr DWORD NTM_REGULAR = 0x00000040;
constexpr DWORD NTM_BOLD = 0x00000020;
constexpr DWORD NTM_ITALIC = 0x00000001;

// Logical fonts are GDI objects (handles of the one table); DeleteObject
// frees them.
HFONT CreateFontIndirect(const LOGFONT* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face);

// Enumeration: the procedure returns nonzero to go on; the answer is the
// last value it returned, 1 when it was never called. The DC names the
// device (the screen and the printers share the machine's faces).
using FONTENUMPROC = int (*)(const LOGFONT* lf, const TEXTMETRIC* tm, int fontType, LPARAM data);
// Every face (face null) or every style of one face.
int EnumFonts(HDC dc, LPCSTR face, FONTENUMPROC proc, LPARAM data);
// Every family (family null) or every style of one family; the records are
// ENUMLOGFONT and NEWTEXTMETRIC.
int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data);

// Adds the faces of a font file (a TrueType or OpenType file named by its
// DOS path) to the machine's; answers how many faces were added (0: none).
int AddFontResource(LPCSTR file);
BOOL RemoveFontResource(LPCSTR file);

}  // namespace win
