// Logical font objects, stock fonts, enumeration and added font files.
#include "gdi/font_object.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gdi/font_face.h"
#include "gdi/font_map.h"
#include "gdi/gdi_objects.h"
#include "kernel/handles.h"
#include "win/dos.h"
#include "win/gdiobj.h"

namespace win::gdi {
namespace {

LOGFONT Logical(int height, int weight, BYTE charSet, BYTE pitchAndFamily, const char* face) {
  LOGFONT lf{};
  lf.lfHeight = static_cast<std::int16_t>(height);
  lf.lfWeight = static_cast<std::int16_t>(weight);
  lf.lfCharSet = charSet;
  lf.lfPitchAndFamily = pitchAndFamily;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
  return lf;
}

HFONT NewFont(const LOGFONT& lf) {
  auto* object = new LOGFONT(lf);
  object->lfFaceName[LF_FACESIZE - 1] = 0;
  return AddObject(handles::Kind::font, object);
}

void DestroyFont(HGDIOBJ font) {
  delete handles::As<LOGFONT>(font, handles::Kind::font);
  FontObjectDeleted();
}

int GetFontObject(HGDIOBJ font, int size, void* out) {
  const LOGFONT* lf = handles::As<LOGFONT>(font, handles::Kind::font);
  if (!lf) return 0;
  if (!out) return static_cast<int>(sizeof(LOGFONT));
  const int n = std::min<int>(size, sizeof(LOGFONT));
  if (n <= 0) return 0;
  std::memcpy(out, lf, static_cast<std::size_t>(n));
  return n;
}

constexpr ObjectClass kFontClass{DestroyFont, GetFontObject};

// The stock fonts of a VGA screen.
HGDIOBJ MakeSystem() { return NewFont(Logical(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System")); }
HGDIOBJ MakeOemFixed() { return NewFont(Logical(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal")); }
HGDIOBJ MakeAnsiFixed() { return NewFont(Logical(13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier")); }
HGDIOBJ MakeAnsiVar() {
  return NewFont(Logical(13, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
}
HGDIOBJ MakeSystemFixed() {
  return NewFont(Logical(15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys"));
}

const bool kRegistered = [] {
  RegisterObjectClass(handles::Kind::font, &kFontClass);
  RegisterStockObject(SYSTEM_FONT, MakeSystem);
  RegisterStockObject(DEVICE_DEFAULT_FONT, MakeSystem);
  RegisterStockObject(OEM_FIXED_FONT, MakeOemFixed);
  RegisterStockObject(ANSI_FIXED_FONT, MakeAnsiFixed);
  RegisterStockObject(ANSI_VAR_FONT, MakeAnsiVar);
  RegisterStockObject(SYSTEM_FIXED_FONT, MakeSystemFixed);
  return true;
}();

}  // namespace

const LOGFONT* LogFontOf(HFONT font) { return handles::As<LOGFONT>(font, handles::Kind::font); }

}  // namespace win::gdi

namespace win {

HFONT CreateFontIndirect(const LOGFONT* lf) { return lf ? gdi::NewFont(*lf) : 0; }

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = static_cast<std::int16_t>(height);
  lf.lfWidth = static_cast<std::int16_t>(width);
  lf.lfEscapement = static_cast<std::int16_t>(escapement);
  lf.lfOrientation = static_cast<std::int16_t>(orientation);
  lf.lfWeight = static_cast<std::int16_t>(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (face) std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
  return CreateFontIndirect(&lf);
}

namespace {

struct Style {
  bool bold;
  bool italic;
  const char* name;
  DWORD flags;
};
constexpr Style kStyles[] = {
    {false, false, "Regular", NTM_REGULAR},
    {true, false, "Bold", NTM_BOLD},
    {false, true, "Italic", NTM_ITALIC},
    {true, true, "Bold Italic", NTM_BOLD | NTM_ITALIC},
};

// The type enumeration gives a face.
int FontType(const gdi::Face& face) {
  switch (face.kind) {
    case gdi::FaceKind::trueType: return TRUETYPE_FONTTYPE;
    case gdi::FaceKind::raster: return RASTER_FONTTYPE;
    case gdi::FaceKind::vector: break;
  }
  return 0;  // vector fonts have neither bit
}

// One face in one style at one height (a raster face's size, else the
// face's default): calls the procedure with its records.
int EnumOne(const gdi::Face& face, const Style& style, int height, FONTENUMPROC proc, LPARAM data, bool* called) {
  ENUMLOGFONT elf{};
  LOGFONT& lf = elf.elfLogFont;
  lf.lfHeight = static_cast<std::int16_t>(height);
  lf.lfWeight = static_cast<std::int16_t>(style.bold ? FW_BOLD : face.weight);
  lf.lfItalic = style.italic ? 1 : 0;
  lf.lfCharSet = face.charSet;
  lf.lfOutPrecision = face.kind == gdi::FaceKind::raster ? OUT_STRING_PRECIS : OUT_STROKE_PRECIS;
  lf.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  lf.lfQuality = face.TrueType() ? PROOF_QUALITY : DRAFT_QUALITY;
  lf.lfPitchAndFamily = face.pitchAndFamily;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face.name.c_str());
  const auto font = gdi::Realize(lf);
  if (!font) return 1;
  NEWTEXTMETRIC ntm{};
  static_cast<TEXTMETRIC&>(ntm) = font->Metrics();
  if (face.kind == gdi::FaceKind::raster) lf.lfWidth = ntm.tmAveCharWidth;
  ntm.ntmFlags = style.flags;
  ntm.ntmSizeEM = static_cast<UINT>(font->PixelsEm());
  ntm.ntmCellHeight = static_cast<UINT>(ntm.tmHeight);
  ntm.ntmAvgWidth = static_cast<UINT>(ntm.tmAveCharWidth);
  if (style.bold || style.italic) {
    std::snprintf(elf.elfFullName, sizeof elf.elfFullName, "%s %s", face.name.c_str(), style.name);
  } else {
    std::snprintf(elf.elfFullName, sizeof elf.elfFullName, "%s", face.name.c_str());
  }
  std::snprintf(elf.elfStyle, sizeof elf.elfStyle, "%s", style.name);
  *called = true;
  return proc(&lf, &ntm, FontType(face), data);
}

int Enumerate(LPCSTR name, FONTENUMPROC proc, LPARAM data) {
  if (!proc) return 0;
  bool called = false;
  int last = 1;
  if (!name || !*name) {
    for (const gdi::Face& face : gdi::Faces()) {
      last = EnumOne(face, kStyles[0], face.defaultHeight, proc, data, &called);
      if (!last) return 0;
    }
    return last;
  }
  for (const gdi::Face& face : gdi::Faces()) {
    if (strcasecmp(face.name.c_str(), name) != 0) continue;
    // A raster face comes in each of its sizes, in its one design; a
    // TrueType face in each style; a vector face once.
    if (face.kind == gdi::FaceKind::raster) {
      for (const gdi::RasterSize& size : face.sizes) {
        last = EnumOne(face, kStyles[0], size.height, proc, data, &called);
        if (!last) return 0;
      }
      continue;
    }
    const int styles = face.TrueType() ? 4 : 1;
    for (int s = 0; s < styles; ++s) {
      last = EnumOne(face, kStyles[s], face.defaultHeight, proc, data, &called);
      if (!last) return 0;
    }
  }
  return called ? last : 1;
}

}  // namespace

int EnumFonts(HDC, LPCSTR face, FONTENUMPROC proc, LPARAM data) { return Enumerate(face, proc, data); }

int EnumFontFamilies(HDC, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  return Enumerate(family, proc, data);
}

int AddFontResource(LPCSTR file) {
  if (!file || !*file) return 0;
  std::string path;
  if (dos::LinuxPath(file, &path) != 0) return 0;
  const int added = gdi::AddFaces(file, path, gdi::FamiliesOfFile(path));
  if (added) gdi::ForgetRealizedFonts();
  return added;
}

BOOL RemoveFontResource(LPCSTR file) {
  if (!file || gdi::RemoveFaces(file) == 0) return 0;
  gdi::ForgetRealizedFonts();
  return 1;
}

}  // namespace win
