// The font mapper: face table, substitutes and the weighted choice.
#include "gdi/font_map.h"

#include <strings.h>

#include <cstring>

#include "win/profile.h"

namespace win::gdi {
namespace {

constexpr BYTE kSwiss = VARIABLE_PITCH | FF_SWISS;
constexpr BYTE kRoman = VARIABLE_PITCH | FF_ROMAN;
constexpr BYTE kModern = FIXED_PITCH | FF_MODERN;
constexpr BYTE kDecorative = VARIABLE_PITCH | FF_DECORATIVE;

std::list<Face> BuiltIn() {
  const char* sans = "Liberation Sans";
  const char* serif = "Liberation Serif";
  const char* mono = "Liberation Mono";
  const char* oem = "DejaVu Sans Mono";
  const char* symbol = "DejaVu Sans";
  return {
      // The mapper's default face comes first.
      {"System", kSwiss, ANSI_CHARSET, CodePage::ansi, false, 16, true, sans, {}, {}},
      {"Arial", kSwiss, ANSI_CHARSET, CodePage::ansi, true, 16, false, sans, {}, {}},
      {"Times New Roman", kRoman, ANSI_CHARSET, CodePage::ansi, true, 16, false, serif, {}, {}},
      {"Courier New", kModern, ANSI_CHARSET, CodePage::ansi, true, 16, false, mono, {}, {}},
      {"MS Sans Serif", kSwiss, ANSI_CHARSET, CodePage::ansi, false, 13, false, sans, {}, {}},
      {"MS Serif", kRoman, ANSI_CHARSET, CodePage::ansi, false, 13, false, serif, {}, {}},
      {"Courier", kModern, ANSI_CHARSET, CodePage::ansi, false, 13, false, mono, {}, {}},
      {"Small Fonts", kSwiss, ANSI_CHARSET, CodePage::ansi, false, 8, false, sans, {}, {}},
      {"Fixedsys", kModern, ANSI_CHARSET, CodePage::ansi, false, 15, false, oem, {}, {}},
      {"Terminal", kModern, OEM_CHARSET, CodePage::oem, false, 12, false, oem, {}, {}},
      {"Symbol", kDecorative, SYMBOL_CHARSET, CodePage::symbol, true, 16, false, symbol, {}, {}},
      {"Wingdings", kDecorative, SYMBOL_CHARSET, CodePage::ansi, true, 16, false, symbol, {}, {}},
      {"Modern", kModern, OEM_CHARSET, CodePage::oem, false, 16, false, oem, {}, {}},
      {"Roman", kRoman, OEM_CHARSET, CodePage::oem, false, 16, false, "DejaVu Serif", {}, {}},
      {"Script", VARIABLE_PITCH | FF_SCRIPT, OEM_CHARSET, CodePage::oem, false, 16, false,
       "DejaVu Serif", {}, {}},
  };
}

std::list<Face>& Table() {
  static std::list<Face> faces = BuiltIn();
  return faces;
}

constexpr const char* kSubstitutes[][2] = {
    {"Helv", "MS Sans Serif"},
    {"Tms Rmn", "MS Serif"},
    {"Helvetica", "Arial"},
    {"Times", "Times New Roman"},
    {"MS Shell Dlg", "MS Sans Serif"},
};

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

const std::list<Face>& Faces() { return Table(); }

std::string SubstituteFace(const char* name) {
  if (!name || !*name) return {};
  char value[LF_FACESIZE + 8] = {};
  if (GetProfileString("FontSubstitutes", name, "", value, sizeof value) > 0) {
    // The later form "Face,charset" keeps the face only.
    if (char* comma = std::strchr(value, ',')) *comma = 0;
    if (*value) return value;
  }
  for (const auto& s : kSubstitutes) {
    if (strcasecmp(s[0], name) == 0) return s[1];
  }
  return name;
}

const Face* FindFace(const char* name) {
  const std::string face = SubstituteFace(name);
  for (const Face& f : Table()) {
    if (Same(f.name, face.c_str())) return &f;
  }
  return nullptr;
}

Choice ChooseFace(const LOGFONT& lf) {
  char asked[LF_FACESIZE + 1] = {};
  std::memcpy(asked, lf.lfFaceName, LF_FACESIZE);
  const std::string name = SubstituteFace(asked);
  const BYTE pitch = lf.lfPitchAndFamily & 0x03;
  const BYTE family = lf.lfPitchAndFamily & 0xF0;

  const Face* best = nullptr;
  long bestPenalty = 0;
  for (const Face& f : Table()) {
    long p = 0;
    if (lf.lfCharSet != DEFAULT_CHARSET && lf.lfCharSet != f.charSet) p += 65000;
    if (lf.lfOutPrecision == OUT_TT_ONLY_PRECIS && !f.trueType) p += 19000;
    const bool fixed = (f.pitchAndFamily & 0x03) == FIXED_PITCH;
    if (pitch == FIXED_PITCH && !fixed) p += 15000;
    if (pitch == VARIABLE_PITCH && fixed) p += 350;
    if (!name.empty() && !Same(f.name, name.c_str())) p += 10000;
    if (family != FF_DONTCARE && family != (f.pitchAndFamily & 0xF0)) p += 9000;
    // Without a name, family or pitch the mapper keeps to ANSI faces when
    // the character set is left to it.
    if (lf.lfCharSet == DEFAULT_CHARSET && f.charSet != ANSI_CHARSET && !Same(f.name, name.c_str()))
      p += 100;
    if (!best || p < bestPenalty) {
      best = &f;
      bestPenalty = p;
    }
  }
  const int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  return {best, best->alwaysBold || weight >= FW_SEMIBOLD, lf.lfItalic != 0};
}

int AddFaces(const std::string& resource, const std::string& file,
             const std::vector<std::pair<std::string, bool>>& familiesFixed) {
  int added = 0;
  for (const auto& [family, fixed] : familiesFixed) {
    if (FindFace(family.c_str())) continue;
    Table().push_back({family, static_cast<BYTE>(fixed ? kModern : kSwiss), ANSI_CHARSET,
                       CodePage::ansi, true, 16, false, family, file, resource});
    ++added;
  }
  return added;
}

int RemoveFaces(const std::string& resource) {
  auto& t = Table();
  const auto before = t.size();
  t.remove_if([&](const Face& f) { return !f.resource.empty() && Same(f.resource, resource.c_str()); });
  return static_cast<int>(before - t.size());
}

}  // namespace win::gdi
