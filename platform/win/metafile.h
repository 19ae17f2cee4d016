// Metafiles: recorded GDI calls in the Windows 3.x metafile format.
//
// A metafile is a header and a list of records, all little-endian words:
//
//   METAHEADER (18 bytes)  mtType 1 memory / 2 disk, mtHeaderSize 9 (words),
//                          mtVersion 0x0300, mtSize (words, header included),
//                          mtNoObjects (object slots), mtMaxRecord (words),
//                          mtNoParameters 0
//   METARECORD ...         rdSize (words, these 3 included), rdFunction
//                          (META_*: parameter words in the high byte),
//                          rdParm[] (the call's arguments, last first)
//   end record             rdSize 3, rdFunction 0
//
// A metafile DC (CreateMetaFile) records the calls made on it as they are
// given, in logical units, before any mapping; objects selected into it are
// recorded as their creation (CREATE*INDIRECT) in the first free slot of the
// metafile's object table, then selected by slot. Playing (PlayMetaFile)
// makes the objects anew in a handle table and calls GDI on the target DC.
// Every record is checked against the metafile's end and its function's
// parameters before it is played: a damaged metafile is refused, never
// over-read. Image files carry a 22-byte placeable header before the
// metafile (key 0x9AC6CDD7, bounding box, units an inch, checksum).
#pragma once

#include "win/types.h"

namespace win {

#pragma pack(push, 1)
struct METAHEADER {
  WORD mtType;
  WORD mtHeaderSize;
  WORD mtVersion;
  DWORD mtSize;
  WORD mtNoObjects;
  DWORD mtMaxRecord;
  WORD mtNoParameters;
};
struct METARECORD {
  DWORD rdSize;
  WORD rdFunction;
  WORD rdParm[1];
};
// The header of a placeable metafile file.
struct METAFILEHEADER_PLACEABLE {
  DWORD key;
  WORD hmf;
  RECT bbox;
  WORD inch;
  DWORD reserved;
  WORD checksum;  // XOR of the ten words before it
};
struct HANDLETABLE {
  HGDIOBJ objectHandle[1];
};
// CF_METAFILEPICT's record (the 16-bit form).
struct METAFILEPICT {
  std::int16_t mm;
  std::int16_t xExt;
  std::int16_t yExt;
  HMETAFILE hMF;
};
#pragma pack(pop)
static_assert(sizeof(METAHEADER) == 18 && sizeof(METAFILEHEADER_PLACEABLE) == 22);
static_assert(sizeof(METAFILEPICT) == 8);

constexpr DWORD PLACEABLE_KEY = 0x9AC6CDD7;

// Record functions.
constexpr WORD META_SETBKCOLOR = 0x0201;
constexpr WORD META_SETBKMODE = 0x0102;
constexpr WORD META_SETMAPMODE = 0x0103;
constexpr WORD META_SETROP2 = 0x0104;
constexpr WORD META_SETRELABS = 0x0105;
constexpr WORD META_SETPOLYFILLMODE = 0x0106;
constexpr WORD META_SETSTRETCHBLTMODE = 0x0107;
constexpr WORD META_SETTEXTCHAREXTRA = 0x0108;
constexpr WORD META_SETTEXTCOLOR = 0x0209;
constexpr WORD META_SETTEXTJUSTIFICATION = 0x020A;
constexpr WORD META_SETWINDOWORG = 0x020B;
constexpr WORD META_SETWINDOWEXT = 0x020C;
constexpr WORD META_SETVIEWPORTORG = 0x020D;
constexpr WORD META_SETVIEWPORTEXT = 0x020E;
constexpr WORD META_OFFSETWINDOWORG = 0x020F;
constexpr WORD META_SCALEWINDOWEXT = 0x0410;
constexpr WORD META_OFFSETVIEWPORTORG = 0x0211;
constexpr WORD META_SCALEVIEWPORTEXT = 0x0412;
constexpr WORD META_LINETO = 0x0213;
constexpr WORD META_MOVETO = 0x0214;
constexpr WORD META_EXCLUDECLIPRECT = 0x0415;
constexpr WORD META_INTERSECTCLIPRECT = 0x0416;
constexpr WORD META_ARC = 0x0817;
constexpr WORD META_ELLIPSE = 0x0418;
constexpr WORD META_FLOODFILL = 0x0419;
constexpr WORD META_PIE = 0x081A;
constexpr WORD META_RECTANGLE = 0x041B;
constexpr WORD META_ROUNDRECT = 0x061C;
constexpr WORD META_PATBLT = 0x061D;
constexpr WORD META_SAVEDC = 0x001E;
constexpr WORD META_SETPIXEL = 0x041F;
constexpr WORD META_OFFSETCLIPRGN = 0x0220;
constexpr WORD META_TEXTOUT = 0x0521;
constexpr WORD META_POLYGON = 0x0324;
constexpr WORD META_POLYLINE = 0x0325;
constexpr WORD META_ESCAPE = 0x0626;
constexpr WORD META_RESTOREDC = 0x0127;
constexpr WORD META_SELECTCLIPREGION = 0x012C;
constexpr WORD META_SELECTOBJECT = 0x012D;
constexpr WORD META_SETTEXTALIGN = 0x012E;
constexpr WORD META_CHORD = 0x0830;
constexpr WORD META_SETMAPPERFLAGS = 0x0231;
constexpr WORD META_EXTTEXTOUT = 0x0A32;
constexpr WORD META_SELECTPALETTE = 0x0234;
constexpr WORD META_REALIZEPALETTE = 0x0035;
constexpr WORD META_POLYPOLYGON = 0x0538;
constexpr WORD META_SETDIBTODEV = 0x0D33;
constexpr WORD META_DIBBITBLT = 0x0940;
constexpr WORD META_DIBSTRETCHBLT = 0x0B41;
constexpr WORD META_STRETCHDIB = 0x0F43;
constexpr WORD META_DELETEOBJECT = 0x01F0;
constexpr WORD META_CREATEPENINDIRECT = 0x02FA;
constexpr WORD META_CREATEFONTINDIRECT = 0x02FB;
constexpr WORD META_CREATEBRUSHINDIRECT = 0x02FC;

// A new metafile DC: in memory (file null) or on the DOS file named.
HDC CreateMetaFile(LPCSTR file);
// Ends the recording: the metafile's handle (the DC is gone), 0 on error.
HMETAFILE CloseMetaFile(HDC dc);
// Plays every record on `dc`; false when the metafile is damaged (records
// before the damage have been played).
BOOL PlayMetaFile(HDC dc, HMETAFILE mf);
// One record with the caller's handle table of `objects` slots.
void PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects);
// Calls `proc` for each record with the handle table of the playing; stops
// when it answers 0 (the answer then 0).
using MFENUMPROC = int (*)(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);
BOOL EnumMetaFile(HDC dc, HMETAFILE mf, MFENUMPROC proc, LPARAM data);
// A disk metafile (a placeable header before it is taken off).
HMETAFILE GetMetaFile(LPCSTR file);
// A copy in memory (file null) or on disk.
HMETAFILE CopyMetaFile(HMETAFILE mf, LPCSTR file);
BOOL DeleteMetaFile(HMETAFILE mf);
// The metafile's bytes as a global block (the handle becomes invalid), and
// back: SetMetaFileBits takes the block, which becomes the metafile.
HGLOBAL GetMetaFileBits(HMETAFILE mf);
HMETAFILE SetMetaFileBits(HGLOBAL bits);
// Win32's forms, with the bytes given or copied out.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
UINT GetMetaFileBitsEx(HMETAFILE mf, UINT size, void* data);

}  // namespace win
