// The runtime's own image readers: BMP (RLE4, RLE8, OS/2 1.x headers), the
// OS/2 bitmap array, ZAD, icons, Windows metafiles and PCX.
//
// Every size taken from a file is checked before it is used: dimensions,
// header and palette sizes, RLE runs and deltas, PCX lines, icon entries and
// metafile sizes. A damaged file is refused with the reader's message.
#include <cstring>

#include "core/fic.h"
#include "core/mem.h"
#include "core/msg.h"
#include "output/img.h"
#include "win/memory.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_DECOMPRESSION = 1001;
constexpr std::uint16_t MSG_ICONE_OUVERTURE = 1007;
constexpr std::uint16_t MSG_NON_RECONNUE = 1033;
constexpr std::uint16_t MSG_NON_TROUVEE = 1034;
constexpr std::uint16_t MSG_PCX_NON_TROUVEE = 1051;
constexpr std::uint16_t MSG_PCX_INVALIDE = 1052;
constexpr std::uint16_t MSG_PCX_PROFONDEUR = 1053;
constexpr std::uint16_t MSG_ICONE_INVALIDE = 1367;
constexpr std::uint16_t MSG_ZAD_INCORRECT = 1727;
constexpr std::uint16_t MSG_ZAD_TROP_GRAND = 1728;
constexpr std::uint16_t MSG_WMF_OUVERTURE = 1745;
constexpr std::uint16_t MSG_WMF_FORMAT = 1746;

constexpr std::uint16_t PIECE = 4096;
constexpr std::int32_t DIMENSION_MAX = 32767;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Closes a file of the layer at scope exit.
struct Ferme {
  FIC_Handle h = FIC_AUCUN;
  ~Ferme() {
    if (h != FIC_AUCUN) bFIC_FermeFic(h);
  }
};

// Frees a record at scope exit unless it is handed out.
struct Garde {
  IMG_Cache* c = nullptr;
  ~Garde() {
    if (c) vIMG_LibereCache(c);
  }
  IMG_Cache* Rend() {
    IMG_Cache* r = c;
    c = nullptr;
    return r;
  }
};

IMG_Cache* Refus(std::uint16_t id, const char* name) {
  nMSG_Erreur(id, {name});
  return nullptr;
}

bool LitTout(FIC_Handle h, std::uint8_t* dst, std::uint32_t n) {
  while (n) {
    std::uint16_t k = n > PIECE ? PIECE : static_cast<std::uint16_t>(n);
    if (!bFIC_LitBloc(h, dst, k)) return false;
    dst += k;
    n -= k;
  }
  return true;
}

// A bits block of `bytes` + 1 for the record; null after the allocation
// layer reported the shortage.
std::uint8_t* AlloueBits(IMG_Cache* c, std::uint32_t bytes) {
  auto* p = static_cast<std::uint8_t*>(pMEM_AlloueGrand(bytes + 1));
  if (p) c->lpBits = win::FarFromPtr(p);
  return p;
}

bool DimensionsValides(std::int32_t width, std::int32_t height) {
  return width > 0 && width <= DIMENSION_MAX && height != 0 && height >= -DIMENSION_MAX &&
         height <= DIMENSION_MAX;
}

// Turns bottom-up rows into top-down ones and back.
void RetourneLignes(std::uint8_t* bits, std::uint32_t row, std::uint32_t height) {
  std::uint8_t tmp[PIECE];
  for (std::uint32_t a = 0, b = height - 1; a < b; ++a, --b) {
    for (std::uint32_t off = 0; off < row; off += PIECE) {
      std::uint32_t k = row - off < PIECE ? row - off : PIECE;
      std::memcpy(tmp, bits + a * row + off, k);
      std::memcpy(bits + a * row + off, bits + b * row + off, k);
      std::memcpy(bits + b * row + off, tmp, k);
    }
  }
}

// --- RLE ---

struct FluxRle {
  FIC_Handle h;
  std::uint8_t buf[PIECE];
  std::uint16_t n = 0, pos = 0;
  bool fin = false;
};

// The next byte of the stream, -1 at its end.
int nIMG_OctetRle(FluxRle& f) {
  if (f.pos == f.n) {
    f.n = f.fin ? 0 : wFIC_LectFic(f.h, f.buf, PIECE);
    f.pos = 0;
    if (f.n == 0) {
      f.fin = true;
      return -1;
    }
  }
  return f.buf[f.pos++];
}

struct CibleRle {
  std::uint8_t* bits;
  std::uint32_t row, width, height;
  bool quatre;  // RLE4: two pixels per byte
  void Pixel(std::uint32_t x, std::uint32_t y, std::uint8_t v) const {
    if (x >= width || y >= height) return;
    std::uint8_t* p = bits + y * row + (quatre ? x / 2 : x);
    if (!quatre) *p = v;
    else if (x & 1) *p = static_cast<std::uint8_t>((*p & 0xF0) | (v & 0x0F));
    else *p = static_cast<std::uint8_t>((*p & 0x0F) | (v << 4));
  }
};

// Decodes a BMP RLE stream into the rows; writes outside the picture are
// dropped. TRUE unless the compression is not RLE; a stream that ends before
// its end code is reported once (1001), the rest staying zero.
std::int16_t bIMG_DecompresseRle(FIC_Handle h, const CibleRle& t, std::uint32_t compression) {
  if (compression != 1 && compression != 2) return 1;
  FluxRle f;
  f.h = h;
  std::uint32_t x = 0, y = 0;
  auto court = [] {
    nMSG_Erreur(MSG_DECOMPRESSION, {"Probleme de decompression BMP"});
    return std::int16_t{1};
  };
  for (;;) {
    int count = nIMG_OctetRle(f), value = nIMG_OctetRle(f);
    if (value < 0) return court();
    if (count > 0) {
      for (int i = 0; i < count; ++i, ++x) {
        std::uint8_t v = static_cast<std::uint8_t>(value);
        if (t.quatre) v = static_cast<std::uint8_t>(i & 1 ? value & 0x0F : value >> 4);
        t.Pixel(x, y, v);
      }
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return 1;
    } else if (value == 2) {
      int dx = nIMG_OctetRle(f), dy = nIMG_OctetRle(f);
      if (dy < 0) return court();
      x += static_cast<std::uint32_t>(dx);
      y += static_cast<std::uint32_t>(dy);
    } else {
      int bytes = t.quatre ? (value + 1) / 2 : value;
      int octet = 0;
      for (int i = 0; i < value; ++i, ++x) {
        if (!t.quatre || !(i & 1)) {
          octet = nIMG_OctetRle(f);
          if (octet < 0) return court();
        }
        std::uint8_t v = static_cast<std::uint8_t>(octet);
        if (t.quatre) v = static_cast<std::uint8_t>(i & 1 ? octet & 0x0F : octet >> 4);
        t.Pixel(x, y, v);
      }
      if (bytes & 1 && nIMG_OctetRle(f) < 0) return court();
    }
    if (y >= t.height) return 1;  // nothing more can land inside the picture
  }
}

// --- BMP ---

struct LuBmp {
  std::uint32_t offBits = 0;
  std::uint32_t compression = 0;
  std::uint32_t rowBytes = 0;
  std::uint32_t height = 0;
  bool hautEnBas = false;  // stored top-down (negative height)
  std::uint32_t Octets() const { return rowBytes * height; }
};

// Reads a BMP file's headers and palette at the current position into a new
// record (without bits); null after the message. The handle stays open.
IMG_Cache* LitEntetesBmp(FIC_Handle h, const char* name, std::int16_t zad, LuBmp& lu) {
  std::uint8_t fh[14];
  if (wFIC_LectFic(h, fh, sizeof fh) != sizeof fh || fh[0] != 'B' || fh[1] != 'M')
    return Refus(MSG_NON_RECONNUE, name);
  lu.offBits = U32(fh + 10);
  std::uint8_t hb[40] = {};
  if (!bFIC_LitBloc(h, hb, 4)) return Refus(MSG_NON_RECONNUE, name);
  const std::uint32_t size = U32(hb);
  IMG_EnteteBitmap e{};
  bool core = size == 12;
  if (core) {
    if (!bFIC_LitBloc(h, hb + 4, 8)) return Refus(MSG_NON_RECONNUE, name);
    e.biWidth = static_cast<std::int16_t>(U16(hb + 4));
    e.biHeight = static_cast<std::int16_t>(U16(hb + 6));
    e.biPlanes = U16(hb + 8);
    e.biBitCount = U16(hb + 10);
  } else if (size == 36 || size == 40) {
    if (!bFIC_LitBloc(h, hb + 4, static_cast<std::uint16_t>(size - 4))) return Refus(MSG_NON_RECONNUE, name);
    std::memcpy(&e, hb, sizeof e);
  } else {
    return Refus(MSG_NON_RECONNUE, name);
  }
  e.biSize = 40;
  lu.compression = e.biCompression;
  const std::uint16_t bits = e.biBitCount;
  bool profondeur = bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
  bool compression = lu.compression == 0 || (lu.compression == 1 && bits == 8) || (lu.compression == 2 && bits == 4);
  if (e.biPlanes != 1 || !profondeur || !compression || !DimensionsValides(e.biWidth, e.biHeight) ||
      (e.biHeight < 0 && lu.compression != 0))
    return Refus(MSG_NON_RECONNUE, name);
  lu.hautEnBas = e.biHeight < 0;
  lu.height = static_cast<std::uint32_t>(lu.hautEnBas ? -e.biHeight : e.biHeight);
  lu.rowBytes = static_cast<std::uint32_t>(lIMG_TailleLigne(e.biWidth, bits, 1));
  if (static_cast<std::uint64_t>(lu.rowBytes) * lu.height * (zad ? 2 : 1) > IMG_OCTETS_MAX)
    return Refus(MSG_NON_RECONNUE, name);

  const std::uint16_t n = bits <= 8 ? nIMG_NbCouleurs(bits) : 0;
  Garde g{pstIMG_NouveauCache(bits)};
  if (!g.c) return nullptr;
  if (core) {
    std::uint8_t tri[256 * 3];
    if (!bFIC_LitBloc(h, tri, static_cast<std::uint16_t>(n * 3))) return Refus(MSG_NON_RECONNUE, name);
    for (std::uint16_t i = 0; i < n; ++i) g.c->palette[i] = {tri[3 * i], tri[3 * i + 1], tri[3 * i + 2], 0};
  } else if (n) {
    // The whole table is read; only the colours in use must be there.
    std::uint16_t used = e.biClrUsed && e.biClrUsed < n ? static_cast<std::uint16_t>(e.biClrUsed) : n;
    std::uint16_t got = wFIC_LectFic(h, g.c->palette, static_cast<std::uint16_t>(n * 4));
    if (got < used * 4) return Refus(MSG_NON_RECONNUE, name);
    std::memset(g.c->palette + used, 0, (n - used) * 4u);
  }
  if (e.biClrUsed > n) e.biClrUsed = n;
  if (e.biClrImportant > e.biClrUsed) e.biClrImportant = e.biClrUsed;
  e.biCompression = 0;
  e.biHeight = static_cast<std::int32_t>(lu.height);
  e.biSizeImage = lu.Octets();
  g.c->entete = e;
  return g.Rend();
}

// The bits of a BMP whose headers were read: seeks to them and reads or
// expands them into a new block. FALSE after the message.
bool LitBitsBmp(FIC_Handle h, const char* name, IMG_Cache* c, const LuBmp& lu, std::uint32_t base) {
  if (!bFIC_Positionne(h, base + lu.offBits)) return Refus(MSG_NON_RECONNUE, name);
  std::uint8_t* bits = AlloueBits(c, lu.Octets());
  if (!bits) return false;
  if (lu.compression == 0) {
    if (!LitTout(h, bits, lu.Octets())) return Refus(MSG_NON_RECONNUE, name);
    if (lu.hautEnBas) RetourneLignes(bits, lu.rowBytes, lu.height);
    return true;
  }
  CibleRle t{bits, lu.rowBytes, static_cast<std::uint32_t>(c->entete.biWidth), lu.height, lu.compression == 2};
  return bIMG_DecompresseRle(h, t, lu.compression);
}

// --- PCX ---

struct LuPcx {
  std::uint16_t bitsParPlan, plans, octetsParLigne, version;
  std::uint32_t width, height;
};

std::int16_t bIMG_LitPalettePcx(FIC_Handle h, std::uint8_t* out) {
  std::int32_t size = lFIC_TailleOuverte(h);
  std::uint8_t marque = 0;
  if (size < 769 || !bFIC_LitPosition(h, static_cast<std::uint32_t>(size - 769), &marque, 1) || marque != 12)
    return 0;
  return bFIC_LitBloc(h, out, 768);
}

}  // namespace

std::int16_t bIMG_PlansVersPixels(const std::uint8_t* line, std::uint16_t planes, std::uint16_t bitsPerPlane,
                                  std::uint16_t planeBytes, std::uint32_t width, std::uint8_t* out) {
  if (bitsPerPlane != 1 || planes > 4) return 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint8_t v = 0;
    for (std::uint16_t k = 0; k < planes; ++k)
      if (line[k * planeBytes + x / 8] & (0x80 >> (x & 7))) v = static_cast<std::uint8_t>(v | 1 << k);
    if (x & 1) out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | v);
    else out[x / 2] = static_cast<std::uint8_t>(v << 4);
  }
  return 1;
}

IMG_Cache* pstIMG_LitBmpOuvert(std::int16_t h, const char* name, std::int16_t zad, std::uint16_t flags) {
  Ferme f{h};
  std::uint32_t base = zad ? 1 : 0;
  LuBmp lu;
  Garde g{LitEntetesBmp(h, name, zad, lu)};
  if (!g.c) return nullptr;
  if (flags & IMG_ENTETE_SEUL) return g.Rend();
  if (!LitBitsBmp(h, name, g.c, lu, base)) return nullptr;
  return g.Rend();
}

IMG_Cache* pstIMG_LitBmp(const char* name, std::int16_t conteneur, std::uint16_t flags) {
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_OuvreFicLect(name, &h, conteneur)) return Refus(MSG_NON_TROUVEE, name);
  return pstIMG_LitBmpOuvert(h, name, 0, flags);
}

IMG_Cache* pstIMG_LitOs2(const char* name, std::int16_t conteneur, std::uint16_t flags) {
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_OuvreFicLect(name, &h, conteneur)) return Refus(MSG_NON_TROUVEE, name);
  std::uint8_t b[14];
  if (wFIC_LectFic(h, b, sizeof b) != sizeof b || b[0] != 'B' || b[1] != 'A') {
    bFIC_FermeFic(h);
    return Refus(MSG_NON_RECONNUE, name);
  }
  return pstIMG_LitBmpOuvert(h, name, 0, flags);
}

// The mask's BMP follows a leading 'I'; the picture's BMP, of the same size,
// depth and palette, starts within the 50 bytes after the mask's bits. The
// picture goes into the first half of one block, the mask into the second.
IMG_Cache* pstIMG_LitZad(const char* name, std::int16_t conteneur, std::uint16_t flags) {
  Ferme f;
  if (!bFIC_OuvreFicLect(name, &f.h, conteneur)) return Refus(MSG_NON_TROUVEE, name);
  std::uint8_t b[54];
  if (wFIC_LectFic(f.h, b, 15) != 15 || b[0] != 'I' || b[1] != 'B' || b[2] != 'M') return Refus(MSG_NON_RECONNUE, name);
  LuBmp lu;
  if (!bFIC_Positionne(f.h, 1)) return Refus(MSG_NON_RECONNUE, name);
  Garde g{LitEntetesBmp(f.h, name, 1, lu)};
  if (!g.c) return nullptr;
  if (flags & IMG_ENTETE_SEUL) return g.Rend();
  const std::uint32_t one = lu.Octets();
  if (2 * one + 1 > MEM_TAILLE_MAX) return Refus(MSG_ZAD_TROP_GRAND, name);
  if (lu.compression != 0 || lu.hautEnBas) return Refus(MSG_ZAD_INCORRECT, name);

  // The picture's own headers must describe the same bitmap as the mask's.
  const std::uint32_t after = lu.offBits + 1 + one;
  std::uint16_t got = bFIC_Positionne(f.h, after) ? wFIC_LectFic(f.h, b, 50) : 0;
  std::int32_t at = -1;
  for (std::uint16_t i = 0; i + 1 < got && i <= 48 && at < 0; ++i)
    if (b[i] == 'B' && b[i + 1] == 'M') at = i;
  if (at < 0) return Refus(MSG_ZAD_INCORRECT, name);
  const std::uint16_t n = g.c->entete.biBitCount <= 8 ? nIMG_NbCouleurs(g.c->entete.biBitCount) : 0;
  const std::uint32_t picture = after + static_cast<std::uint32_t>(at);
  IMG_EnteteBitmap e{};
  if (!bFIC_LitPosition(f.h, picture + 14, &e, sizeof e) || e.biWidth != g.c->entete.biWidth ||
      e.biHeight != g.c->entete.biHeight || e.biBitCount != g.c->entete.biBitCount || e.biCompression != 0)
    return Refus(MSG_ZAD_INCORRECT, name);

  std::uint8_t* bits = AlloueBits(g.c, 2 * one);
  if (!bits) return nullptr;
  if (!bFIC_Positionne(f.h, picture + 54 + 4u * n) || !LitTout(f.h, bits, one) ||
      !bFIC_Positionne(f.h, lu.offBits + 1) || !LitTout(f.h, bits + one, one))
    return Refus(MSG_NON_RECONNUE, name);
  g.c->lpMasque = win::FarFromPtr(bits + one);
  return g.Rend();
}

std::int16_t nIMG_ControleIcone(const std::uint8_t* b, std::uint16_t count) {
  if (!b || count < 22 || U16(b) != 0 || (U16(b + 2) != 1 && U16(b + 2) != 2) || U16(b + 4) == 0) return -1;
  auto cote = [](std::uint8_t v) { return v == 16 || v == 32 || v == 64; };
  std::uint8_t couleurs = b[8], reserve = b[9];
  if (couleurs == 0 && reserve == 0) couleurs = 2;
  bool ok = couleurs == 2 || couleurs == 8 || couleurs == 16 || (couleurs == 0 && reserve == 1);
  return cote(b[6]) && cote(b[7]) && ok ? static_cast<std::int16_t>(U16(b + 4)) : -1;
}

// The first image of an icon file: its colour bitmap and, behind it in the
// same block, its AND mask, both with rows padded to 4 bytes.
IMG_Cache* pstIMG_LitIcone(const char* name, std::int16_t conteneur, std::uint16_t flags) {
  Ferme f;
  if (!bFIC_OuvreFicLect(name, &f.h, conteneur)) return Refus(MSG_ICONE_OUVERTURE, name);
  std::uint8_t b[62];
  std::uint16_t got = wFIC_LectFic(f.h, b, sizeof b);
  if (nIMG_ControleIcone(b, got) < 0) return Refus(MSG_ICONE_INVALIDE, name);
  const std::int32_t w = b[6], hgt = b[7];
  IMG_EnteteBitmap e{};
  const std::uint32_t offset = U32(b + 18);
  if (!bFIC_LitPosition(f.h, offset, &e, sizeof e) || e.biSize < 40 || e.biSize > 1024)
    return Refus(MSG_ICONE_INVALIDE, name);
  const std::uint16_t bits = e.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return Refus(MSG_ICONE_INVALIDE, name);
  Garde g{pstIMG_NouveauCache(bits)};
  if (!g.c) return nullptr;
  const std::uint32_t colour = static_cast<std::uint32_t>(lIMG_TailleLigne(w, bits, 1) * hgt);
  const std::uint32_t mask = static_cast<std::uint32_t>(lIMG_TailleLigne(w, 1, 1) * hgt);
  IMG_EnteteBitmap& s = g.c->entete;
  s = IMG_EnteteBitmap{40, w, hgt, 1, bits, 0, colour, 0, 0, 0, 0};
  const std::uint16_t n = bits <= 8 ? nIMG_NbCouleurs(bits) : 0;
  if (!bFIC_Positionne(f.h, offset + e.biSize) || !bFIC_LitBloc(f.h, g.c->palette, static_cast<std::uint16_t>(4 * n)))
    return Refus(MSG_ICONE_INVALIDE, name);
  if (flags & IMG_ENTETE_SEUL) return g.Rend();
  std::uint8_t* p = AlloueBits(g.c, colour + mask);
  if (!p) return nullptr;
  if (!LitTout(f.h, p, colour + mask)) return Refus(MSG_ICONE_INVALIDE, name);
  g.c->lpMasque = win::FarFromPtr(p + colour);
  return g.Rend();
}

std::int16_t nIMG_ChercheEnteteWmf(std::int32_t fileSize, std::uint16_t count, const std::uint8_t* b) {
  if (!b) return -1;
  for (std::int32_t i = 0; i + 18 < count; ++i) {
    std::uint16_t type = U16(b + i);
    if ((type != 1 && type != 2) || U16(b + i + 2) != 9) continue;
    std::int64_t size = 2 * static_cast<std::int64_t>(U32(b + i + 6));
    if (size >= static_cast<std::int64_t>(fileSize) - 100 && size <= fileSize) return static_cast<std::int16_t>(i);
  }
  return -1;
}

// The metafile's own bytes, from its header on; the record says 100 x 100.
IMG_Cache* pstIMG_LitWmf(const char* name, std::int16_t conteneur) {
  Ferme f;
  if (!bFIC_OuvreFicLect(name, &f.h, conteneur)) return Refus(MSG_WMF_OUVERTURE, name);
  std::uint8_t b[100];
  std::uint16_t got = wFIC_LectFic(f.h, b, sizeof b);
  const std::int32_t fileSize = lFIC_TailleOuverte(f.h);
  std::int16_t at = nIMG_ChercheEnteteWmf(fileSize, got, b);
  if (at < 0) return Refus(MSG_WMF_FORMAT, name);
  const std::uint32_t size = 2 * U32(b + at + 6);
  if (static_cast<std::int64_t>(at) + size > fileSize || size < 18 || size > IMG_OCTETS_MAX)
    return Refus(MSG_WMF_FORMAT, name);
  Garde g{pstIMG_NouveauCache(24)};
  if (!g.c) return nullptr;
  g.c->entete.biWidth = 100;
  g.c->entete.biHeight = 100;
  std::uint8_t* p = AlloueBits(g.c, size);
  if (!p) return nullptr;
  if (!bFIC_Positionne(f.h, static_cast<std::uint32_t>(at)) || !LitTout(f.h, p, size))
    return Refus(MSG_WMF_FORMAT, name);
  return g.Rend();
}

std::int16_t bIMG_EstPcx(const std::uint8_t* b, std::uint16_t count) {
  return b && count >= 3 && b[0] == 10 && b[2] == 1;
}

// PCX: runs of (byte & 63) copies where byte >= 192; each decoded line holds
// the planes one after the other; rows are stored bottom-up.
IMG_Cache* pstIMG_LitPcx(const char* name, std::int16_t conteneur, std::uint16_t flags) {
  Ferme f;
  if (!bFIC_OuvreFicLect(name, &f.h, conteneur)) return Refus(MSG_PCX_NON_TROUVEE, name);
  std::uint8_t hd[128];
  if (!bFIC_LitBloc(f.h, hd, sizeof hd) || !bIMG_EstPcx(hd, sizeof hd)) return Refus(MSG_PCX_INVALIDE, name);
  LuPcx lu{hd[3], hd[65], U16(hd + 66), hd[1], 0, 0};
  const std::int32_t x0 = U16(hd + 4), y0 = U16(hd + 6), x1 = U16(hd + 8), y1 = U16(hd + 10);
  if (x1 < x0 || y1 < y0) return Refus(MSG_PCX_INVALIDE, name);
  lu.width = static_cast<std::uint32_t>(x1 - x0 + 1);
  lu.height = static_cast<std::uint32_t>(y1 - y0 + 1);
  // The sides as every reader caps them (the information texts hold them
  // in 16 bits).
  if (!DimensionsValides(std::int32_t(lu.width), std::int32_t(lu.height))) return Refus(MSG_PCX_INVALIDE, name);
  const std::uint16_t depth = static_cast<std::uint16_t>(lu.bitsParPlan * lu.plans);
  const bool planes1 = lu.bitsParPlan == 1 && (lu.plans == 1 || lu.plans == 4);
  const bool planes8 = lu.bitsParPlan == 8 && (lu.plans == 1 || lu.plans == 3);
  const bool packed4 = lu.bitsParPlan == 4 && lu.plans == 1;
  if (!planes1 && !planes8 && !packed4) return Refus(MSG_PCX_PROFONDEUR, name);
  // Each plane's line must hold the width's pixels.
  if (lu.octetsParLigne < (lu.width * lu.bitsParPlan + 7) / 8) return Refus(MSG_PCX_INVALIDE, name);
  const std::uint32_t row = static_cast<std::uint32_t>(lIMG_TailleLigne(static_cast<std::int32_t>(lu.width), depth, 1));
  if (static_cast<std::uint64_t>(row) * lu.height > IMG_OCTETS_MAX) return Refus(MSG_PCX_INVALIDE, name);

  Garde g{pstIMG_NouveauCache(depth)};
  if (!g.c) return nullptr;
  IMG_Rgb* pal = g.c->palette;
  if (depth == 1) {
    pal[0] = {0, 0, 0, 0};
    pal[1] = {255, 255, 255, 0};
  } else if (depth == 4) {
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t* t = lu.version == 3 ? kIMG_CouleursPc[i] : hd + 16 + 3 * i;
      pal[i] = {t[2], t[1], t[0], 0};
    }
  }
  std::uint8_t tri[768];
  if (lu.version == 5 && depth <= 8 && bIMG_LitPalettePcx(f.h, tri))
    for (std::uint16_t i = 0; i < nIMG_NbCouleurs(depth); ++i) pal[i] = {tri[3 * i + 2], tri[3 * i + 1], tri[3 * i], 0};
  g.c->entete = IMG_EnteteBitmap{40, static_cast<std::int32_t>(lu.width), static_cast<std::int32_t>(lu.height), 1,
                                 depth, 0, row * lu.height, 0, 0, 0, 0};
  if (flags & IMG_ENTETE_SEUL) return g.Rend();

  std::uint8_t* bits = AlloueBits(g.c, row * lu.height + 4 * lu.height);
  if (!bits) return nullptr;
  const std::uint32_t lineBytes = static_cast<std::uint32_t>(lu.octetsParLigne) * lu.plans;
  std::uint8_t* line = static_cast<std::uint8_t*>(pMEM_AlloueGrand(lineBytes));
  if (!line) return nullptr;
  struct Libere {
    void* p;
    ~Libere() { bMEM_Libere(p); }
  } libere{line};
  if (!bFIC_Positionne(f.h, 128)) return Refus(MSG_PCX_INVALIDE, name);
  FluxRle flux;
  flux.h = f.h;
  std::uint32_t fill = 0, y = 0, run = 0;
  int value = 0;
  while (y < lu.height) {
    if (run == 0) {
      int c = nIMG_OctetRle(flux);
      if (c < 0) break;  // a short file: the rows not decoded stay zero
      if (c >= 192) {
        run = static_cast<std::uint32_t>(c & 63);
        value = nIMG_OctetRle(flux);
        if (value < 0) break;
        continue;
      }
      run = 1;
      value = c;
    }
    // A run that passes the end of a line goes on into the next one.
    line[fill++] = static_cast<std::uint8_t>(value);
    --run;
    if (fill < lineBytes) continue;
    fill = 0;
    std::uint8_t* out = bits + (lu.height - 1 - y) * row;
    if (lu.plans == 1) {
      std::memcpy(out, line, (lu.width * lu.bitsParPlan + 7) / 8);
    } else if (lu.plans == 4) {
      bIMG_PlansVersPixels(line, 4, 1, lu.octetsParLigne, lu.width, out);
    } else {
      for (std::uint32_t x = 0; x < lu.width; ++x) {
        out[3 * x] = line[2 * lu.octetsParLigne + x];
        out[3 * x + 1] = line[lu.octetsParLigne + x];
        out[3 * x + 2] = line[x];
      }
    }
    ++y;
  }
  return g.Rend();
}

}  // namespace kv
