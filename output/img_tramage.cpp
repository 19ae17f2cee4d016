// Dithering to 16 colours, the nearest standard colour, masks from a
// transparency colour, and BMP writing.
#include "output/img_tramage.h"

#include <cstring>
#include <memory>

#include "core/fic.h"
#include "core/mem.h"
#include "output/img_gdi.h"
#include "output/img_cache.h"
#include "win/memory.h"

namespace kv {
namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// The colour of pixel x of a row, for every depth the readers give.
Rgb Pixel(const IMG_Cache* c, const std::uint8_t* row, std::uint32_t x) {
  auto pal = [c](unsigned i) { return Rgb{c->palette[i].rouge, c->palette[i].vert, c->palette[i].bleu}; };
  switch (c->entete.biBitCount) {
    case 1: return pal(row[x / 8] >> (7 - (x & 7)) & 1);
    case 4: return pal(x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    case 8: return pal(row[x]);
    case 16: {
      unsigned v = row[2 * x] | row[2 * x + 1] << 8;
      auto five = [](unsigned f) { return static_cast<std::uint8_t>(f << 3 | f >> 2); };
      return {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31)};
    }
    case 24: return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    default: return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
  }
}

void PaletteWindows(IMG_Rgb* out) {
  for (int i = 0; i < 16; ++i)
    out[i] = {kIMG_CouleursWindows[i][2], kIMG_CouleursWindows[i][1], kIMG_CouleursWindows[i][0], 0};
}

// A colour as the dithering takes it.
Rgb Reduit(Rgb v, bool vingtQuatre) {
  if (vingtQuatre) v = {static_cast<std::uint8_t>(v.r & 0xF8), static_cast<std::uint8_t>(v.g & 0xF8),
                        static_cast<std::uint8_t>(v.b & 0xF8)};
  if (v.r > 224 || v.g > 224 || v.b > 224) return v;
  return {static_cast<std::uint8_t>(v.r & 0xF0), static_cast<std::uint8_t>(v.g & 0xF0),
          static_cast<std::uint8_t>(v.b & 0xF0)};
}

// A pattern of indices, each in both halves of its byte.
void Motif(Rgb v, std::uint8_t* out) {
  vIMG_MotifBrosse(v.r, v.g, v.b, out);
  for (int i = 0; i < 64; ++i) out[i] = static_cast<std::uint8_t>(out[i] * 17);
}

// A 4-bit record of the picture's size, with the standard palette and
// `rowBytes` x height bits; null after the allocation layer's message.
IMG_Cache* Nouveau4Bits(const IMG_Cache* c, std::uint32_t rowBytes, std::uint8_t** bits) {
  IMG_Cache* n = pstIMG_NouveauCache(4);
  if (!n) return nullptr;
  const std::uint32_t h = static_cast<std::uint32_t>(c->entete.biHeight);
  *bits = static_cast<std::uint8_t*>(pMEM_AlloueGrand(rowBytes * h + 1));
  if (!*bits) {
    bMEM_Libere(n);
    return nullptr;
  }
  n->lpBits = win::FarFromPtr(*bits);
  n->entete = c->entete;
  n->entete.biBitCount = 4;
  n->entete.biCompression = 0;
  n->entete.biSizeImage = rowBytes * h;
  n->entete.biClrUsed = n->entete.biClrImportant = 0;
  PaletteWindows(n->palette);
  return n;
}

}  // namespace

std::int16_t nIMG_CouleurProche(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::int16_t best = 0;
  std::uint32_t bestDist = 0xFFFFFFFFu;
  for (std::int16_t i = 0; i < 16; ++i) {
    const std::uint8_t* t = kIMG_CouleursWindows[i];
    std::int32_t dr = red - t[0], dg = green - t[1], db = blue - t[2];
    std::uint32_t d = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
    if (d < bestDist) bestDist = d, best = i;
  }
  return best;
}

const std::uint8_t* IMG_CacheMotifs::Motif(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::uint16_t cle = static_cast<std::uint16_t>((red >> 4) << 8 | (green >> 4) << 4 | blue >> 4);
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (cles[mid] < cle) lo = mid + 1;
    else hi = mid;
  }
  if (lo < n && cles[lo] == cle) return motifs[places[lo]];
  if (n == MAX) n = lo = 0;
  std::memmove(cles + lo + 1, cles + lo, (n - lo) * sizeof cles[0]);
  std::memmove(places + lo + 1, places + lo, (n - lo) * sizeof places[0]);
  cles[lo] = cle;
  places[lo] = static_cast<std::uint16_t>(n);
  kv::Motif({red, green, blue}, motifs[n]);
  return motifs[n++];
}

bool bIMG_ATramer(const IMG_Cache* c) {
  return c && c->lpBits && (c->entete.biBitCount == 8 || c->entete.biBitCount == 24);
}

IMG_Cache* pstIMG_Tramage(IMG_Cache* c) {
  if (!bIMG_Tramage() || !bIMG_ATramer(c)) return c;
  const std::uint32_t w = static_cast<std::uint32_t>(c->entete.biWidth);
  const std::uint32_t h = static_cast<std::uint32_t>(c->entete.biHeight);
  const std::uint32_t src = static_cast<std::uint32_t>(lIMG_TailleLigne(c->entete.biWidth, c->entete.biBitCount, 1));
  const std::uint32_t dst = static_cast<std::uint32_t>(lIMG_TailleLigne(c->entete.biWidth, 4, 1));
  std::uint8_t* out = nullptr;
  IMG_Cache* n = Nouveau4Bits(c, dst, &out);
  if (!n) {
    vIMG_LibereCache(c);
    return nullptr;
  }
  const std::uint8_t* in = pIMG_Bits(c);
  const bool huit = c->entete.biBitCount == 8;
  std::unique_ptr<std::uint8_t[][64]> table;
  std::unique_ptr<IMG_CacheMotifs> cache;
  if (huit) {
    table.reset(new std::uint8_t[256][64]);
    for (int i = 0; i < 256; ++i)
      Motif(Reduit({c->palette[i].rouge, c->palette[i].vert, c->palette[i].bleu}, false), table[i]);
  } else {
    cache = std::make_unique<IMG_CacheMotifs>();
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = in + y * src;
    std::uint8_t* o = out + y * dst;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* m;
      if (huit) {
        m = table[row[x]];
      } else {
        Rgb v = Reduit({row[3 * x + 2], row[3 * x + 1], row[3 * x]}, true);
        m = cache->Motif(v.r, v.g, v.b);
      }
      std::uint8_t idx = m[(y & 7) * 8 + (x & 7)];
      if (x & 1) o[x / 2] = static_cast<std::uint8_t>(o[x / 2] | (idx & 0x0F));
      else o[x / 2] = static_cast<std::uint8_t>(idx & 0xF0);
    }
  }
  vIMG_LibereCache(c);
  return n;
}

// One pixel mask for each colour that a test picks out.
template <class Marque>
std::uint8_t* MasquePar(const IMG_Cache* c, Marque marque) {
  const std::uint8_t* in = pIMG_Bits(c);
  const std::uint16_t bits = c ? c->entete.biBitCount : 0;
  if (!in || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) return nullptr;
  const std::uint32_t w = static_cast<std::uint32_t>(c->entete.biWidth);
  const std::uint32_t h = static_cast<std::uint32_t>(c->entete.biHeight);
  const std::uint32_t src = static_cast<std::uint32_t>(lIMG_TailleLigne(c->entete.biWidth, bits, 1));
  const std::uint32_t dst = static_cast<std::uint32_t>(lIMG_TailleLigne(c->entete.biWidth, 1, 1));
  auto* out = static_cast<std::uint8_t*>(pMEM_AlloueGrand(dst * h + 1));
  if (!out) return nullptr;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      if (marque(Pixel(c, in + y * src, x))) out[y * dst + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  return out;
}

std::uint8_t* pIMG_MasqueGrise(const IMG_Cache* c) {
  return MasquePar(c, [](Rgb v) {
    return (v.r == 0 && v.g == 0 && v.b == 0) || (v.r == 255 && v.g == 255 && v.b == 255);
  });
}

std::uint8_t* pIMG_MasqueCouleur(const IMG_Cache* c, std::uint32_t colour) {
  const Rgb t{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
              static_cast<std::uint8_t>(colour >> 16)};
  const bool aucune = colour == IMG_SANS_TRANSPARENCE;  // marks nothing
  return MasquePar(c, [&](Rgb v) { return !aucune && v.r == t.r && v.g == t.g && v.b == t.b; });
}

std::int16_t bIMG_EntreesPalette(const IMG_Cache* c, IMG_Palette* out) {
  if (!c || c->entete.biBitCount != 8) return 0;
  out->wVersion = 0x300;
  out->wEntrees = 256;
  for (int i = 0; i < 256; ++i) out->entrees[i] = {c->palette[i].rouge, c->palette[i].vert, c->palette[i].bleu, 0};
  return 1;
}

void vIMG_EntreesIdentite(IMG_Palette* out) {
  out->wVersion = 0x300;
  out->wEntrees = 256;
  for (int i = 0; i < 256; ++i) out->entrees[i] = {static_cast<std::uint8_t>(i), 0, 0, IMG_PC_EXPLICIT};
}

std::int16_t bIMG_EcritBmp(const char* name, const IMG_EnteteBitmap* header, const std::uint8_t* bits,
                           std::uint16_t colours, std::uint16_t headerSize, std::int16_t conteneur) {
  // The bits follow the header and its palette, whatever their size.
  if (!header || !bits || headerSize < 40u + 4u * colours) return 0;
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_CreeFichier(name, &h, conteneur)) return 0;
  const std::uint32_t offBits = 14u + headerSize;
  const std::uint32_t size = offBits + header->biSizeImage;
  std::uint8_t fh[14] = {'B', 'M'};
  for (int i = 0; i < 4; ++i) {
    fh[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    fh[10 + i] = static_cast<std::uint8_t>(offBits >> (8 * i));
  }
  bool ok = bFIC_EcritBloc(h, fh, sizeof fh) && bFIC_EcritBloc(h, header, headerSize);
  for (std::uint32_t at = 0; ok && at < header->biSizeImage; at += 4096) {
    std::uint32_t k = header->biSizeImage - at < 4096 ? header->biSizeImage - at : 4096;
    ok = bFIC_EcritBloc(h, bits + at, static_cast<std::uint16_t>(k));
  }
  return bFIC_FermeFic(h) && ok;
}

std::int16_t bIMG_SauveCache(const IMG_Cache* c, const char* name, std::int16_t conteneur, std::uint16_t colours,
                             std::int16_t garde) {
  const std::uint8_t* in = pIMG_Bits(c);
  if (!in || c->entete.biSize != 40) return 0;  // no bits, or a metafile
  const std::uint16_t bits = c->entete.biBitCount;
  const std::int32_t h = c->entete.biHeight;
  IMG_Infos block{};
  block.entete = c->entete;
  if (colours == 16 && !garde && (bits == 8 || bits == 24)) {
    const std::uint32_t src = static_cast<std::uint32_t>(lIMG_TailleLigne(c->entete.biWidth, bits, 1));
    const std::uint32_t dst = static_cast<std::uint32_t>(lIMG_TailleLigne(c->entete.biWidth, 4, 1));
    std::uint8_t* out = nullptr;
    IMG_Cache* n = Nouveau4Bits(c, dst, &out);
    if (!n) return 0;
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < c->entete.biWidth; ++x) {
        Rgb v = Pixel(c, in + y * src, static_cast<std::uint32_t>(x));
        std::uint8_t i = static_cast<std::uint8_t>(nIMG_CouleurProche(v.r, v.g, v.b));
        std::uint8_t& o = out[y * dst + x / 2];
        o = static_cast<std::uint8_t>(x & 1 ? o | i : i << 4);
      }
    std::int16_t ok = bIMG_EcritBmp(name, &n->entete, out, 16, 40 + 64, conteneur);
    vIMG_LibereCache(n);
    return ok;
  }
  const std::uint16_t n = bits <= 8 ? nIMG_NbCouleurs(bits) : 0;
  block.entete.biSizeImage = static_cast<std::uint32_t>(lIMG_TailleLigne(c->entete.biWidth, bits, 1)) *
                             static_cast<std::uint32_t>(h);
  block.entete.biClrUsed = block.entete.biClrImportant = 0;
  std::memcpy(block.palette, c->palette, 4u * n);
  return bIMG_EcritBmp(name, &block.entete, in, n, static_cast<std::uint16_t>(40 + 4 * n), conteneur);
}

}  // namespace kv
