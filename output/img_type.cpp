// Records of the allocation layer, the kind of an image file, the filter text
// of file dialogs and the one-line information text of an image file.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/fic.h"
#include "core/mem.h"
#include "output/img.h"
#include "output/img_cache.h"
#include "win/codepage.h"
#include "win/format.h"
#include "win/memory.h"

namespace kv {

IMG_Cache* pstIMG_NouveauCache(std::uint16_t bits) {
  return static_cast<IMG_Cache*>(pMEM_Alloue(wIMG_TailleDescripteur(bits)));
}

void vIMG_LibereCache(IMG_Cache* c) {
  if (!c) return;
  if (std::uint8_t* bits = pIMG_Bits(c)) bMEM_Libere(bits);
  bMEM_Libere(c);
}

namespace {

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int16_t TypeDesOctets(const std::uint8_t* b, std::uint16_t n, std::int32_t size) {
  if (n >= 14 && b[0] == 'B' && b[1] == 'M' && size >= 0 && U32(b + 2) <= static_cast<std::uint32_t>(size) &&
      U32(b + 10) < 0x800)
    return IMG_BMP;
  if (n >= 15 && b[0] == 'I' && b[1] == 'B' && b[2] == 'M' && U32(b + 11) < 0x800) return IMG_ZAD;
  if (n >= 4 && b[0] == 'B' && b[1] == 'A' && (b[2] | b[3] << 8) == 40) return IMG_OS2;
  if (bIMG_EstPcx(b, n)) return IMG_PCX;
  if (nIMG_ControleIcone(b, n) >= 0) return IMG_ICO;
  if (nIMG_ChercheEnteteWmf(size, n < 100 ? n : 100, b) >= 0) return IMG_WMF;
  return IMG_INCONNU;
}

const char kFiltres[] =
    "Images (*.BMP)\n*.bmp\nImages (*.PCX)\n*.pcx\nIcones (*.ICO;*.ZAD)\n*.ico;*.zad\nM\xE9tafichiers (*.WMF)\n*.wmf\n";
const char kToutes[] = "Toutes les images\n";
constexpr std::size_t SEPARATEURS_MAX = 15;
constexpr std::size_t LEGENDE_MAX = 20;

}  // namespace

std::int16_t nIMG_TypeFichier(char* name, std::int16_t conteneur) {
  if (!name || !name[0]) return IMG_AUCUNE;
  win::AnsiUpper(name);
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_OuvreFicLect(name, &h, conteneur)) return IMG_INCONNU;
  // The size of the file opened: a member's name alone may name another.
  const std::int32_t size = lFIC_TailleOuverte(h);
  // Small files are tested on what they hold: a picture of a few pixels is
  // shorter than the 128 bytes looked at.
  std::uint8_t b[128];
  std::uint16_t n = wFIC_LectFic(h, b, sizeof b);
  bFIC_FermeFic(h);
  if (n == 0) return IMG_INCONNU;
  std::int16_t kind = TypeDesOctets(b, n, size);
  return kind != IMG_INCONNU ? kind : nIMG_TypeImageDll(name, conteneur);
}

std::int16_t nIMG_FiltresImages(char* out, std::uint16_t length, std::int16_t tout, const char* caption) {
  if (!out) return 0;
  std::size_t n = std::min<std::size_t>(length, sizeof kFiltres - 1);
  std::memcpy(out, kFiltres, n);
  out[n] = 0;
  if (n && out[n - 1] == '\n' && n < length) {
    vIMG_FormatReconnuDll(out + n, static_cast<std::uint16_t>(length - n));
    out[length] = 0;
  }
  return nIMG_ListeFiltres(out, length, tout, caption);
}

std::int16_t nIMG_ListeFiltres(char* out, std::uint16_t length, std::int16_t tout, const char* caption) {
  if (!out) return 0;
  // Whole pairs of lines only: a description and its patterns.
  std::string patterns;
  std::size_t end = 0, pos = 0;
  std::int16_t pairs = 0;
  for (;;) {
    const char* d = std::strchr(out + pos, '\n');
    if (!d) break;
    const char* p = std::strchr(d + 1, '\n');
    if (!p) break;
    std::string pattern(d + 1, p);
    if (static_cast<std::size_t>(std::count(patterns.begin(), patterns.end(), ';')) < SEPARATEURS_MAX)
      patterns += pattern + ";";
    pos = end = static_cast<std::size_t>(p + 1 - out);
    ++pairs;
  }
  out[end] = 0;
  if (!tout || !pairs) return pairs;
  std::string entry = caption ? std::string(caption, strnlen(caption, LEGENDE_MAX)) : kToutes;
  if (entry.empty() || entry.back() != '\n') entry += '\n';
  patterns.back() = '\n';
  entry += patterns;
  for (char& c : entry) c = static_cast<char>(win::AnsiLowerChar(static_cast<win::BYTE>(c)));
  if (end + entry.size() > length) return pairs;
  std::memcpy(out + end, entry.c_str(), entry.size() + 1);
  return static_cast<std::int16_t>(pairs + 1);
}

char* pszIMG_InfoImage(const char* name, char* out, std::uint16_t length) {
  if (!out) return out;
  out[length] = 0;
  char copy[FIC_TAILLE_NOM + 1] = {};
  if (name) std::memcpy(copy, name, strnlen(name, FIC_TAILLE_NOM));
  const char* abr = nullptr;
  switch (nIMG_TypeFichier(copy, -1)) {
    case IMG_BMP: abr = "BMP"; break;
    case IMG_PCX: abr = "PCX"; break;
    case IMG_ICO: abr = "ICO"; break;
    case IMG_TIF: abr = "TIF"; break;
    case IMG_OS2: abr = "OS2"; break;
    case IMG_ZAD: abr = "ZAD"; break;
    case IMG_WMF: abr = "WMF"; break;
    case IMG_GIF: abr = "GIF"; break;
    case IMG_JPG: abr = "JPG"; break;
    default: break;
  }
  IMG_Infos infos{};
  std::string text = "BAD\t\t\t";
  if (abr && bIMG_LitInfos(copy, -1, &infos, 0))
    text = win::FormatW("%-3.3s\t%u\t%u\t%d", {abr, infos.entete.biWidth, infos.entete.biHeight,
                                                infos.entete.biBitCount});
  std::size_t n = std::min<std::size_t>(length, text.size());
  std::memcpy(out, text.c_str(), n);
  out[n] = 0;
  return out;
}

}  // namespace kv
