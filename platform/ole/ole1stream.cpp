#include "ole/ole1stream.h"

#include <cstring>
#include <vector>

#include "win/dc.h"
#include "win/mapping.h"
#include "win/metafile.h"

namespace win::ole1 {
namespace {

constexpr std::uint32_t kVersion = 0x0501;
constexpr std::uint32_t kEmbedded = 2;
constexpr std::uint32_t kPresentation = 5;
constexpr const char* kMetafilePict = "METAFILEPICT";

void PutPresentation(std::string& s, const Object& o) {
  PutText(s, kMetafilePict);
  Put32(s, static_cast<std::uint32_t>(o.width));
  Put32(s, static_cast<std::uint32_t>(-o.height));
  Put32(s, static_cast<std::uint32_t>(o.metafile.size() + 8));
  const unsigned char pict[8] = {8, 0, 0, 0, 0, 0, 0, 0};  // MM_ANISOTROPIC
  s.append(reinterpret_cast<const char*>(pict), 8);
  s += o.metafile;
}

struct Reader {
  const std::function<bool(void*, std::uint32_t)>& get;
  bool U32(std::uint32_t* v) {
    unsigned char b[4];
    if (!get(b, 4)) return false;
    *v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
  }
  bool Bytes(std::uint32_t n, std::string* out) {
    out->resize(n);
    return n == 0 || get(out->data(), n);
  }
  bool Text(std::string* out) {
    std::uint32_t n;
    if (!U32(&n) || n > kMaxText || !Bytes(n, out)) return false;
    if (n == 0) return true;
    if (out->back() != '\0') return false;
    out->resize(std::strlen(out->c_str()));
    return true;
  }
  // The presentation after its format's class name.
  bool Picture(Object* o) {
    std::string cls;
    std::uint32_t w, h, size;
    if (!Text(&cls) || cls != kMetafilePict || !U32(&w) || !U32(&h) || !U32(&size) || size < 8 ||
        size - 8 > kMaxPart)
      return false;
    std::string pict;
    if (!Bytes(8, &pict) || !Bytes(size - 8, &o->metafile)) return false;
    o->width = static_cast<std::int32_t>(w);
    o->height = -static_cast<std::int32_t>(h);
    return o->width >= 0 && o->height >= 0;
  }
};

}  // namespace

void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

void PutText(std::string& s, const std::string& t) {
  Put32(s, static_cast<std::uint32_t>(t.size() + 1));
  s += t;
  s.push_back('\0');
}

std::string Encode(const Object& o) {
  std::string s;
  Put32(s, kVersion);
  if (o.isStatic) {
    Put32(s, kPresentation);
    PutPresentation(s, o);
    return s;
  }
  Put32(s, kEmbedded);
  PutText(s, o.cls);
  PutText(s, o.topic);
  PutText(s, o.item);
  Put32(s, static_cast<std::uint32_t>(o.native.size()));
  s += o.native;
  Put32(s, kVersion);
  if (o.metafile.empty()) {
    Put32(s, 0);
    return s;
  }
  Put32(s, kPresentation);
  PutPresentation(s, o);
  return s;
}

bool Decode(const std::function<bool(void*, std::uint32_t)>& get, Object* out) {
  Reader r{get};
  Object o;
  std::uint32_t version, format;
  if (!r.U32(&version) || !r.U32(&format)) return false;
  if (format == kPresentation) {
    o.isStatic = true;
    if (!r.Picture(&o) || o.metafile.empty()) return false;
    *out = std::move(o);
    return true;
  }
  std::uint32_t size;
  if (format != kEmbedded || !r.Text(&o.cls) || o.cls.empty() || !r.Text(&o.topic) || !r.Text(&o.item) ||
      !r.U32(&size) || size > kMaxPart || !r.Bytes(size, &o.native) || !r.U32(&version) || !r.U32(&format))
    return false;
  if (format == kPresentation) {
    if (!r.Picture(&o)) return false;
  } else if (format != 0) {
    return false;
  }
  *out = std::move(o);
  return true;
}

std::int32_t HimetricOfPixels(int pixels) { return pixels * 2540 / 96; }

bool DrawPresentation(win::HDC dc, const win::RECT& bounds, const std::string& metafile) {
  using namespace win;
  if (metafile.empty() || metafile.size() > 65535) return false;
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(metafile.size()), reinterpret_cast<const BYTE*>(metafile.data()));
  if (!mf) return false;
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrg(dc, bounds.left, bounds.top);
  SetViewportExt(dc, bounds.right - bounds.left, bounds.bottom - bounds.top);
  BOOL ok = PlayMetaFile(dc, mf);
  RestoreDC(dc, saved);
  DeleteMetaFile(mf);
  return ok != 0;
}

}  // namespace win::ole1
