// Window loading of pictures.
#include "vazovar/chg_image.h"

#include <cstdio>
#include <cstring>

#include "core/fic.h"
#include "output/img_affiche.h"
#include "vazovar/chg_format.h"
#include "vazovar/gdi.h"
#include "vazovar/sty.h"
#include "vazovar/sty_image.h"

namespace kv {
namespace {

// Turns the picture fields of type records, and the window's background name, into loaded
// descriptors inside the description blocks. Texte and Lit read the record within its bounds, then
// Charge completes the name, checks the kind, loads the picture and sets its cell grid. A failed
// load is not fatal: the field and button blocks are still filled through the style layer, and the
// background reports 0. Name buffers are 261 bytes throughout, because completion rewrites them in
// place.
constexpr std::size_t NOM = 261;
constexpr std::size_t NOM_GARDE = 80;  // what a block keeps of a name not loaded

// The sum is computed wider than 16 bits, so it cannot wrap: an i16 at 483 needs a size of at
// least 485. The copy also copes with fields at odd offsets.
template <class T>
T Lit(const std::uint8_t* p, std::uint16_t size, std::uint16_t at) {
  T v{};
  if (p && at + sizeof(T) <= size) std::memcpy(&v, p + at, sizeof v);
  return v;
}

// `out` must hold 261 bytes. The text stops at its zero, at the record's end or at 260 characters:
// a 300-byte record read at 222 gives at most 78.
void Texte(const std::uint8_t* p, std::uint16_t size, std::uint16_t at, char* out) {
  out[0] = 0;
  if (!p || at >= size) return;
  std::size_t room = static_cast<std::size_t>(size - at);
  if (room > NOM - 1) room = NOM - 1;
  std::size_t n = strnlen(reinterpret_cast<const char*>(p + at), room);
  std::memcpy(out, p + at, n);
  out[n] = 0;
}

// The picture of a completed name into a descriptor: FALSE when it is not
// found or of no known kind, or cannot be read.
bool Charge(char* file, std::uint16_t rows, std::uint16_t columns, bool magenta, IMG_Image* d) {
  // The completion only adds to the count, so it must start at zero.
  std::int16_t found = 0;
  vCHG_CompleteNomFichier(file, &found);
  if (!found) return false;
  char kind[NOM];
  // The kind is tested on a copy, so `file` keeps the completed name for the load.
  std::memcpy(kind, file, NOM);
  if (nIMG_TypeFichier(kind, FIC_AUCUN) == IMG_INCONNU) return false;
  if (!bIMG_InitEtCharge(d, file, FIC_AUCUN)) return false;
  d->nLignes = rows ? rows : 1;
  d->nColonnes = columns ? columns : 1;
  if (magenta) nIMG_FixeTransparence(d, IMG_MAGENTA);
  return true;
}

}  // namespace

void vCHG_CompleteNomFichier(char* name, std::int16_t* count) {
  if (!name || !name[0]) return;
  if (bFIC_ExisteFic(name)) {
    ++*count;
    return;
  }
  // With current folder "D:\app", a missing "C:\img\a.bmp" is tried as "D:\app\a.bmp".
  const char* bare = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') bare = p + 1;
  char folder[NOM], full[2 * NOM];
  if (!*bare || !bFIC_RepertoireCourant(folder, sizeof folder)) return;
  std::size_t n = std::strlen(folder);
  std::snprintf(full, sizeof full, "%s%s%s", folder, n && folder[n - 1] == '\\' ? "" : "\\", bare);
  // The result must fit the caller's 261 bytes; otherwise the name stays as given.
  if (std::strlen(full) >= NOM || !bFIC_ExisteFic(full)) return;
  std::strcpy(name, full);
  ++*count;
}

void vCHG_DecritImage(const std::uint8_t* type, std::uint16_t size, std::uint16_t style, std::uint8_t attribute,
                      std::uint16_t shortcut, std::int16_t* width, std::int16_t* height, CHP_DescImage* d) {
  namespace I = chg::image;
  std::memset(d, 0, sizeof *d);
  d->cAttribut = attribute;
  d->wRaccourci = shortcut;
  d->bTransparent = Lit<std::int16_t>(type, size, I::TRANSPARENT) ? 1 : 0;
  if (Lit<std::int16_t>(type, size, I::TAILLE_CELLULE)) d->wFlags |= CHP_IMAGE_TAILLE_CELLULE;
  char file[NOM];
  Texte(type, size, I::FICHIER, file);
  vIMG_InitDescripteur(&d->stImage, nullptr, FIC_AUCUN);
  auto rows = Lit<std::uint16_t>(type, size, I::LIGNES), columns = Lit<std::uint16_t>(type, size, I::COLONNES);
  if (Charge(file, rows, columns, Lit<std::int16_t>(type, size, I::MAGENTA) != 0, &d->stImage)) {
    d->bImage = 1;
    std::memcpy(d->szFichier, file, NOM);
    // Must precede the style call, which gets -1 for both sides in place of the record's size.
    if (d->wFlags & CHP_IMAGE_TAILLE_CELLULE) *width = *height = -1;
  } else {
    // The block was zeroed above, so a name cut at 80 characters still ends in a zero.
    std::memcpy(d->szFichier, file, NOM_GARDE);
  }
  std::uint16_t mode = static_cast<std::uint16_t>(Lit<std::int16_t>(type, size, I::MODE));
  vSTY_DecritImage(style, width, height, d);
  // The field's own display mode, when it gives one, before the style's.
  if (mode) d->stImage.nMode = mode;
}

void vCHG_DecritBoutonImage(const std::uint8_t* type, std::uint16_t size, const char* caption, std::uint16_t style,
                            std::int16_t* width, std::int16_t* height, CHP_DescBouton* d) {
  namespace B = chg::bouton;
  char file[NOM];
  Texte(type, size, B::FICHIER, file);
  std::int16_t count = Lit<std::int16_t>(type, size, B::IMAGES);
  if (count < 1) count = 1;
  IMG_Image picture;
  vIMG_InitDescripteur(&picture, nullptr, FIC_AUCUN);
  bool loaded = Charge(file, 1, static_cast<std::uint16_t>(count), Lit<std::int16_t>(type, size, B::TRANSPARENT) != 0,
                       &picture);
  if (loaded && count > 1) {
    vSTY_PrepareBouton(d);
    d->nImages = count;
    if (count == 4) d->cAspect = CHP_ASPECT_BANDE_FOCUS;
    std::int16_t cw = 0, ch = 0;
    bGDI_TailleCellule(&picture, &cw, &ch);
    // Only a negative side takes the cell's size: -1 by 30 with a 24 by 20 cell gives 24 by 30.
    if (*width < 0) *width = cw;
    if (*height < 0) *height = ch;
  } else {
    std::memset(d, 0, sizeof *d);
    vSTY_DecritBoutonGraphique(caption, style, width, height, d);
    d->nImages = 1;
  }
  // Stored last, since the memset in the branch above would wipe it.
  if (loaded) {
    d->stImage = picture;
    d->bImage = 1;
  }
}

std::int16_t bCHG_ImageFond(const char* name, std::int16_t magenta, IMG_Image* d) {
  char file[NOM];
  std::size_t n = strnlen(name, NOM - 1);
  std::memcpy(file, name, n);
  file[n] = 0;
  // Set up before loading, so `d` is initialised even when the file is not found.
  vIMG_InitDescripteur(d, nullptr, FIC_AUCUN);
  if (!Charge(file, 1, 1, magenta != 0, d)) return 0;
  // Tiled under the controls.
  d->nMode = 1;
  return 1;
}

}  // namespace kv
