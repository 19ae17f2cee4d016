// Style sheets: loading the ten members, choosing a style, and the kind
// routines that turn a style, a caption and a size into the rectangles,
// fonts, frames and colours of a description block.
#include "vazovar/sty.h"

#include <algorithm>
#include <cstring>

#include "core/dynapi.h"
#include "core/fic.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "kv/segment.h"
#include "vazovar/fen_outils.h"
#include "vazovar/gdi.h"
#include "vazovar/sty_format.h"
#include "vazovar/sty_lecture.h"
#include "win/format.h"
#include "win/syscolor.h"

namespace kv {
namespace {

// 2132 is formatted with the path and becomes the argument of 1080; 1357 takes the path directly.
constexpr std::uint16_t MSG_FATAL = 1080;
constexpr std::uint16_t MSG_STYLES_ABSENTS = 2132;
constexpr std::uint16_t MSG_STYLES_INVALIDES = 1357;

// The two arrays run parallel to sty::kMembres. A member that did not load keeps 0 in both.
struct StyGlobals {
  std::int16_t bACharger;                      // the next window load reads KV.STY
  std::int16_t bColonne;                       // column mode: placement 1
  std::uint32_t dwEspaces[sty::NB_MEMBRES];    // member spaces (dwDynReference)
  std::uint16_t hRacines[sty::NB_MEMBRES];     // their roots
};
win::PerClient<StyGlobals> g(KvSegment());

// Reads by memcpy because fields may be unaligned. A field that would run past the record reads as
// zero: four bytes at 150 of a 152-byte record give 0.
template <class T>
T Lit(const std::uint8_t* r, std::uint16_t size, std::uint16_t off) {
  T v{};
  if (off + sizeof v <= size) std::memcpy(&v, r + off, sizeof v);
  return v;
}

// The stored encodings to the forms of memory.
GDI_Couleur Couleur(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) {
  return GDI_Couleur{Lit<std::uint32_t>(r, n, off), static_cast<std::uint8_t>(Lit<std::uint16_t>(r, n, off + 4))};
}
GDI_Fond Brosse(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) {
  return GDI_Fond{Lit<std::uint32_t>(r, n, off), static_cast<std::uint8_t>(Lit<std::uint16_t>(r, n, off + 4)),
                  static_cast<std::uint8_t>(Lit<std::uint16_t>(r, n, off + 6))};
}
GDI_Police Police(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) {
  GDI_Police p{};
  p.nHauteur = Lit<std::int16_t>(r, n, off);
  p.nLargeur = Lit<std::int16_t>(r, n, off + 2);
  p.nGraisse = Lit<std::int16_t>(r, n, off + 4);
  // The face is copied when all 30 bytes lie in the record; otherwise the name stays empty.
  if (off + 36u <= n) std::memcpy(p.szNom, r + off + 6, 30);
  // Strips the padding from the end backwards, so inner blanks survive and an all-blank name
  // becomes empty.
  for (int i = 29; i >= 0 && (p.szNom[i] == ' ' || p.szNom[i] == 0); --i) p.szNom[i] = 0;
  p.nEchappement = Lit<std::int16_t>(r, n, off + 36);
  p.nOrientation = Lit<std::int16_t>(r, n, off + 38);
  p.wStyle = Lit<std::uint16_t>(r, n, off + 40);
  // These values sit in two-byte slots, of which the first byte is read.
  p.cJeu = Lit<std::uint8_t>(r, n, off + 42);
  p.cPrecisionSortie = Lit<std::uint8_t>(r, n, off + 44);
  p.cPrecisionClip = Lit<std::uint8_t>(r, n, off + 46);
  p.cQualite = Lit<std::uint8_t>(r, n, off + 48);
  p.cFamille = Lit<std::uint8_t>(r, n, off + 50);
  return p;
}
// The relief width stays signed, because nSTY_HauteurLigne gives negative widths a meaning of
// their own.
DES_Cote Cote(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) {
  return DES_Cote{static_cast<std::uint8_t>(Lit<std::uint16_t>(r, n, off)), static_cast<std::int8_t>(Lit<std::int16_t>(r, n, off + 2)),
                  Couleur(r, n, off + 4), Couleur(r, n, off + 10)};
}
DES_DescCadre Cadre(const std::uint8_t* r, std::uint16_t n, std::uint16_t off, const std::int16_t* margins) {
  DES_DescCadre f{};
  f.cGenre = static_cast<std::uint8_t>(Lit<std::uint16_t>(r, n, off));
  f.stExterieur = Cote(r, n, off + 2);
  f.stInterieur = Cote(r, n, off + 56);
  // Without margins, cFlags and nMarges stay 0. A caller that passes them must supply as many
  // words as nMarges holds.
  if (margins) {
    std::memcpy(f.nMarges, margins, sizeof f.nMarges);
    f.cFlags = 1;
  }
  return f;
}
// Four margin words into a block's field, which may sit at any offset of a
// packed block.
void Marges(const std::uint8_t* r, std::uint16_t n, std::uint16_t off, void* out) {
  for (int i = 0; i < 4; ++i) {
    auto v = Lit<std::int16_t>(r, n, static_cast<std::uint16_t>(off + 2 * i));
    std::memcpy(static_cast<std::uint8_t*>(out) + 2 * i, &v, sizeof v);
  }
}

// Column mode overrides the stored placement, so captions then go to the left whatever the style
// says.
std::uint16_t Placement(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) {
  return g->bColonne ? 1 : Lit<std::uint16_t>(r, n, off + 2);
}

// Thickness of one edge, outer plus inner side; callers double it for a full width or height. Kind
// 0 counts as no frame even if its sides hold values.
std::int16_t Epaisseur(const DES_DescCadre& f) {
  if (!f.cGenre) return 0;
  return static_cast<std::int16_t>(nSTY_HauteurLigne(&f.stExterieur) + nSTY_HauteurLigne(&f.stInterieur));
}

// The caption's width and line height in its font; 0 for a blank caption.
void Mesure(const char* caption, const GDI_Police& font, std::int16_t* width, std::int16_t* height) {
  *width = *height = 0;
  char text[2048] = {};
  // At most 2045 characters are taken, leaving room for the two added blanks and the final zero in
  // 2048 bytes.
  std::size_t n = strnlen(caption ? caption : "", sizeof text - 3);
  if (!n || std::strspn(caption, " ") == n) return;
  // The caption is measured with a blank on each side, so the width already includes some air
  // around the text.
  text[0] = ' ';
  std::memcpy(text + 1, caption, n);
  text[n + 1] = ' ';
  *width = nGDI_LargeurTexte(&font, text);
  *height = nGDI_HauteurLigne(&font);
}

// Blocks keep the pointer returned here, since the font decoded from a record is a local of the
// kind routine.
const GDI_Police* Partage(const GDI_Police& p) { return pstGDI_PartagePolice(&p); }

win::RECT Rect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) { return win::RECT{l, t, r, b}; }

}  // namespace

// Forgets the space references without freeing them, so loaded styles must go through
// vSTY_LibereStyles. Column mode is cleared too: it has to be set after a sheet is loaded, not
// before.
void vSTY_RazStyles() {
  StyGlobals& c = *g;
  c = {};
  c.bACharger = 1;
}

void vSTY_LibereStyles() {
  // Spaces are held by reference and resolved at each use; one that no longer resolves is skipped.
  for (std::uint32_t ref : g->dwEspaces)
    if (dyn::Espace e = dyn::espDynReference(ref)) dyn::vDynLibereEspace(e);
  vSTY_RazStyles();
}

std::int16_t bSTY_ACharger() { return g->bACharger; }
void vSTY_ModeColonne(std::int16_t on) { g->bColonne = on ? 1 : 0; }

void vSTY_ChargeStyles(const char* folder, const char* name) {
  // The old sheet goes first, so a load that fails leaves no styles rather than the previous ones.
  vSTY_LibereStyles();
  StyGlobals& c = *g;
  // Cleared before the file is checked, so bSTY_ACharger also answers 0 after a failed load.
  c.bACharger = 0;
  char path[523];
  // No separator is inserted: folder must already end with one.
  win::wsprintf(path, sizeof path, "%s%s", {folder ? folder : "", name});
  if (!bFIC_ExisteFic(path)) {
    nMSG_Erreur(MSG_FATAL, {pszMSG_Texte(MSG_STYLES_ABSENTS, {path})});
    return;
  }
  FIC_Handle h = -1;
  if (!bMTF_OuvreExistant(path, &h, -1) || !bMTF_RendCourant(h)) {
    nMSG_Erreur(MSG_STYLES_INVALIDES, {path});
    return;
  }
  for (int i = 0; i < sty::NB_MEMBRES; ++i) {
    const sty::Membre& m = sty::kMembres[i];
    // Entry 1 is the size for objects of type 1, the style records.
    std::uint16_t sizes[2] = {1, m.taille};
    DYN_HandleObjet root = 0;
    dyn::Espace e = dyn::pstDynChargeFichier(m.nom, h, &root, sizes);
    // A member that cannot be read keeps its zeros, and the remaining ones still load.
    if (!e) continue;
    char tag[8];
    win::wsprintf(tag, sizeof tag, "PB%02d", {i});
    dyn::vDynNommeEspace(e, tag);
    c.dwEspaces[i] = dyn::dwDynReference(e);
    c.hRacines[i] = root;
    // Each record gets its list position as index, once.
    std::uint16_t count = dyn::bDynObjetValide(e, root) ? dyn::nDynTaille(e, root) / 2 : 0;
    // The root is an array of two-byte handles: 12 bytes make six positions. Invalid handles are
    // passed over but still use up their position.
    for (std::uint16_t k = 0; k < count; ++k) {
      std::uint16_t hr;
      std::memcpy(&hr, static_cast<std::uint8_t*>(dyn::pDynObjet(e, root)) + 2 * k, 2);
      if (!dyn::bDynObjetValide(e, hr)) continue;
      // Short records are grown first, because the run words written below occupy the last four
      // bytes of the full size: 148 and 150 in a 152-byte record.
      if (dyn::nDynTaille(e, hr) < m.taille) dyn::vDynRedimensionne(e, hr, m.taille);
      auto* rec = static_cast<std::uint8_t*>(dyn::pDynObjet(e, hr));
      std::uint16_t numbered;
      std::memcpy(&numbered, rec + m.taille - 4, 2);
      // A numbered first record means the sheet was saved with its indices. They are kept, as
      // controls name styles by index and the list order may differ from it.
      if (k == 0 && numbered) break;
      std::uint16_t one = 1;
      std::memcpy(rec + m.taille - 4, &one, 2);
      std::memcpy(rec + m.taille - 2, &k, 2);
    }
  }
  bMTF_Ferme(h);
}

// Searches by the index stored in the record and returns the position, which need not be the same
// number. On duplicates the first match wins. member must be a valid position in kMembres; it is
// not checked.
std::int16_t nSTY_ChercheStyle(int member, std::uint16_t index) {
  dyn::Espace e = dyn::espDynReference(g->dwEspaces[member]);
  DYN_HandleObjet root = g->hRacines[member];
  if (!e || !dyn::bDynObjetValide(e, root)) return -1;
  std::uint16_t size = sty::kMembres[member].taille;
  std::uint16_t count = dyn::nDynTaille(e, root) / 2;
  for (std::uint16_t k = 0; k < count; ++k) {
    std::uint16_t hr;
    std::memcpy(&hr, static_cast<std::uint8_t*>(dyn::pDynObjet(e, root)) + 2 * k, 2);
    // A record shorter than its kind's size has no index word to read.
    if (!dyn::bDynObjetValide(e, hr) || dyn::nDynTaille(e, hr) < size) continue;
    std::uint16_t i;
    std::memcpy(&i, static_cast<std::uint8_t*>(dyn::pDynObjet(e, hr)) + size - 2, 2);
    if (i == index) return static_cast<std::int16_t>(k);
  }
  return -1;
}

// Returns a pointer into the member's space, not a copy, so it must not be kept across a load or
// release of the sheet. The size is set even when the result is null.
const std::uint8_t* pSTY_Style(int member, std::uint16_t index, std::uint16_t* size) {
  dyn::Espace e = dyn::espDynReference(g->dwEspaces[member]);
  DYN_HandleObjet root = g->hRacines[member];
  *size = sty::kMembres[member].taille;
  // Takes positions from nSTY_ChercheStyle, which has already checked the space, root and handle;
  // -1 returns before any of them is used.
  auto record = [&](std::int16_t k) -> const std::uint8_t* {
    if (k < 0) return nullptr;
    std::uint16_t hr;
    std::memcpy(&hr, static_cast<std::uint8_t*>(dyn::pDynObjet(e, root)) + 2 * k, 2);
    auto* r = static_cast<const std::uint8_t*>(dyn::pDynObjet(e, hr));
    // The word after the name holds -1 when the style is not defined.
    return Lit<std::int16_t>(r, *size, 30) == -1 ? nullptr : r;
  };
  const std::uint8_t* r = record(nSTY_ChercheStyle(member, index));
  // Index 1 passes the same test, so the result is null when it too is absent or undefined.
  return r ? r : record(nSTY_ChercheStyle(member, 1));
}

// Height of one side of a frame: its relief, taken from the low byte, plus its width. A negative
// width counts as 2, so relief 1 with width -1 gives 3. No style and no width gives 0.
std::int16_t nSTY_HauteurLigne(const DES_Cote* side) {
  if (!side->cStyle && !side->cLargeur) return 0;
  std::int16_t relief = static_cast<std::int16_t>(lDES_EpaisseurRelief(side->cStyle) & 0xFF);
  return static_cast<std::int16_t>(relief + (side->cLargeur < 0 ? 2 : side->cLargeur));
}

void vSTY_DecritLibelle(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                        CHP_DescLibelle* b) {
  std::uint16_t n = 0;
  const std::uint8_t* r = pSTY_Style(sty::M_LIBELLE, style, &n);
  // Without a usable style the block and both sizes stay as the caller left them.
  if (!r) return;
  namespace s = sty::libelle;
  GDI_Police font = Police(r, n, s::POLICE);
  // Margins come before the frame, which copies them from the block.
  Marges(r, n, s::MARGES, b->nMarges);
  b->stCadre = Cadre(r, n, s::CADRE, b->nMarges);
  b->pPolice = Partage(font);
  b->stCouleurs.stTexte = Couleur(r, n, s::ASPECT);
  b->stCouleurs.stFond = Brosse(r, n, s::ASPECT + 6);
  b->wAlignement = Lit<std::uint16_t>(r, n, s::ALIGNEMENT);
  std::int16_t cw, ch;
  Mesure(caption, font, &cw, &ch);
  std::int16_t frame = Epaisseur(b->stCadre);
  // A zero flag replaces the control's own size with the style's; otherwise the caller's stays. A
  // size still negative after this is computed from the caption below.
  if (!Lit<std::uint16_t>(r, n, s::HAUTEUR_DONNEE)) *height = Lit<std::int16_t>(r, n, s::HAUTEUR);
  if (!Lit<std::uint16_t>(r, n, s::LARGEUR_DONNEE)) *width = Lit<std::int16_t>(r, n, s::LARGEUR);
  // Caption 40 wide, frame 2 and side margins 3 give 40 + 4 + 6 = 50. cCadre is read but not set
  // here, so the caller must fill it beforehand; when nonzero it adds 12.
  if (*width < 0)
    *width = static_cast<std::int16_t>(cw + 2 * frame + b->nMarges[0] + b->nMarges[2] + (b->cCadre ? 12 : 0));
  if (*height < 0) *height = static_cast<std::int16_t>(ch + 2 * frame + b->nMarges[1] + b->nMarges[3]);
  b->rcCadre = Rect(0, 0, *width, *height);
  b->rcLibelle = Rect(static_cast<std::int16_t>(frame + b->nMarges[0]), static_cast<std::int16_t>(frame + b->nMarges[1]),
                      static_cast<std::int16_t>(*width - frame - b->nMarges[2]),
                      static_cast<std::int16_t>(*height - frame - b->nMarges[3]));
}

void vSTY_DecritSaisie(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                       std::int16_t length, std::int16_t lines, std::int16_t text, CHP_DescSaisie* b) {
  std::uint16_t n = 0;
  const std::uint8_t* r = pSTY_Style(sty::M_CHAMP, style, &n);
  if (!r) return;
  namespace s = sty::saisie;
  std::uint16_t place = Placement(r, n, s::PLACE);
  GDI_Police capFont = Police(r, n, s::POLICE_LIBELLE), zoneFont = Police(r, n, s::POLICE_ZONE);
  std::int16_t margins[4];
  Marges(r, n, s::MARGES, margins);
  b->pPoliceLibelle = Partage(capFont);
  b->pPoliceZone = Partage(zoneFont);
  // Three pairs of 14 bytes, a 6-byte colour then an 8-byte brush, at 148, 162 and 176.
  for (int i = 0; i < 3; ++i) {
    b->stCouleurs[i].stTexte = Couleur(r, n, static_cast<std::uint16_t>(s::COULEURS + 14 * i));
    b->stCouleurs[i].stFond = Brosse(r, n, static_cast<std::uint16_t>(s::COULEURS + 14 * i + 6));
  }
  b->stCadre = Cadre(r, n, s::CADRE, margins);
  b->wAlignement = Lit<std::uint16_t>(r, n, s::ALIGNEMENT);
  // Style flags are added to those already in the block, so wFlags must be initialised by the
  // caller.
  b->wFlags |= Lit<std::uint16_t>(r, n, s::FLAGS);
  std::int16_t cw, ch;
  Mesure(caption, capFont, &cw, &ch);
  // With no caption shown, its size must not enter the sums below.
  if (place == 0) cw = ch = 0;
  std::int16_t frame = Epaisseur(b->stCadre);
  std::int16_t zone = nSTY_HauteurZone(nGDI_HauteurLigne(&zoneFont));
  if (lines < 1) lines = 1;
  std::int16_t zoneH = static_cast<std::int16_t>(zone + (lines - 1) * nGDI_HauteurLigne(&zoneFont));
  if (*width < 0) {
    // A sample of as many characters as the field takes (at most 30).
    char sample[31] = {};
    std::int16_t k = std::clamp<std::int16_t>(length, 1, 30);
    for (std::int16_t i = 0; i < k; ++i)
      sample[i] = !text ? '8' : length < 10 ? (i < k / 2 ? 'E' : 'W') : (i < k / 2 ? 'I' : 'E');
    std::int16_t zw = static_cast<std::int16_t>(nGDI_LargeurTexte(&zoneFont, sample) + 1);
    *width = static_cast<std::int16_t>(zw + 2 * frame + margins[0] + margins[2] + (place == 1 ? cw + 2 : 0));
  }
  std::int16_t zoneTop = 0, zoneLeft = 0;
  // Caption above or as a header: the zone starts below it and the height is always recomputed.
  // Caption 16, zone 20 and frame 2 give 16 + 20 + 4 + 2 = 42.
  if (place == 2 || place == 5) {
    zoneTop = ch;
    *height = static_cast<std::int16_t>(ch + zoneH + 2 * frame + 2);
  } else {
    // The same cw + 2 that the computed width reserved for a caption on the left.
    if (place == 1) zoneLeft = static_cast<std::int16_t>(cw + 2);
    std::int16_t need = static_cast<std::int16_t>(zoneH + 2 * frame);
    // The height is raised to the minimum but not reduced, so -1 becomes the needed height and a
    // taller field keeps its own.
    if (*height < need) *height = need;
  }
  b->rcLibelle = place == 0 ? Rect(0, 0, 0, 0)
                            : place == 1 ? Rect(0, 0, cw, *height) : Rect(0, 0, *width, ch);
  b->rcCadre = Rect(zoneLeft, zoneTop, *width, *height);
  // The zone is the frame rectangle less the frame's thickness; the margins travel in stCadre and
  // do not shrink it.
  b->rcZone = Rect(static_cast<std::int16_t>(zoneLeft + frame), static_cast<std::int16_t>(zoneTop + frame),
                   static_cast<std::int16_t>(*width - frame), static_cast<std::int16_t>(*height - frame));
}

void vSTY_DecritBouton(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                       CHP_DescBouton* b) {
  std::uint16_t n = 0;
  const std::uint8_t* r = pSTY_Style(sty::M_BTNTXT, style, &n);
  if (!r) return;
  namespace s = sty::bouton;
  GDI_Police font = Police(r, n, s::POLICE);
  Marges(r, n, s::MARGES, b->nMarges);
  b->cAspect = static_cast<std::uint8_t>(Lit<std::uint16_t>(r, n, s::ASPECT));
  DES_Cote side = Cote(r, n, s::COTE);
  // The record stores a single side, so the inner one stays empty; the final 1 marks the margins
  // as present, as in Cadre.
  b->stCadre = DES_DescCadre{DES_CADRE_BOUTON, side, DES_Cote{}, {}, 1};
  // Must precede the widening below: the frame keeps the stored margins, while the block's own
  // grow.
  std::memcpy(b->stCadre.nMarges, b->nMarges, sizeof b->nMarges);
  if (side.cStyle & (DES_RELIEF1 | DES_RELIEF2)) {
    // Room for the relief is added to all the margins: width 2 turns a margin of 4 into 7.
    std::int16_t add = static_cast<std::int16_t>(side.cLargeur + 1);
    std::int16_t margins[sizeof b->nMarges / sizeof(std::int16_t)];  // packed: no references into it
    std::memcpy(margins, b->nMarges, sizeof margins);
    for (std::int16_t& m : margins) m = static_cast<std::int16_t>(m + add);
    std::memcpy(b->nMarges, margins, sizeof margins);
  }
  b->pPolice = Partage(font);
  b->stCouleurs.stFond = Brosse(r, n, s::FOND);
  b->stCouleurs.stTexte = Couleur(r, n, s::TEXTE);
  std::int16_t cw, ch;
  Mesure(caption, font, &cw, &ch);
  if (!Lit<std::uint16_t>(r, n, s::HAUTEUR_DONNEE)) *height = Lit<std::int16_t>(r, n, s::HAUTEUR);
  if (!Lit<std::uint16_t>(r, n, s::LARGEUR_DONNEE)) *width = Lit<std::int16_t>(r, n, s::LARGEUR);
  // No frame thickness is added here, since the margins already contain the relief. Caption 40
  // with side margins 7 gives 54.
  if (*width < 0) *width = static_cast<std::int16_t>(cw + b->nMarges[0] + b->nMarges[2]);
  if (*height < 0) *height = static_cast<std::int16_t>(ch + b->nMarges[1] + b->nMarges[3]);
  b->rcLibelle = Rect(b->nMarges[0], b->nMarges[1], static_cast<std::int16_t>(*width - b->nMarges[2]),
                      static_cast<std::int16_t>(*height - b->nMarges[3]));
}

// --- the readers shared with the kind routines kept in files of their own ---

namespace sty {
GDI_Couleur LitCouleur(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) { return Couleur(r, n, off); }
GDI_Fond LitBrosse(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) { return Brosse(r, n, off); }
GDI_Police LitPolice(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) { return Police(r, n, off); }
DES_DescCadre LitCadre(const std::uint8_t* r, std::uint16_t n, std::uint16_t off, const std::int16_t* margins) {
  return Cadre(r, n, off, margins);
}
// Other kind routines read the placement through this, so that column mode applies to them too.
std::uint16_t LitPlacement(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) { return Placement(r, n, off); }
std::int16_t EpaisseurCadre(const DES_DescCadre& frame) { return Epaisseur(frame); }
void MesureLibelle(const char* caption, const GDI_Police& font, std::int16_t* width, std::int16_t* height) {
  Mesure(caption, font, width, height);
}
}  // namespace sty

}  // namespace kv
