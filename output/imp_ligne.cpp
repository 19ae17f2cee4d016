// Text layout of a print job. The print functions queue texts as pieces of
// the current line ("word") or end the line ("line"). A line is laid out in
// four passes: each piece measured in its own font, the pieces that do not
// fit between the edges wrapped at blanks, every piece put on the line's
// common baseline, then drawn; the position moves down by the line's
// height. A line that does not fit above the bottom starts a new page (or
// goes on in the next zone).
//
// The lines of a wrapped piece that fall below the page's bottom go on at
// the top of the next page; inside a zone, which holds its text, they are
// dropped. Aligned text (zones of memo fields) is aligned between the
// piece's start and the zone's right edge.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/mem.h"
#include "output/imp_etat.h"
#include "win/dc.h"
#include "win/text.h"

namespace kv {
namespace {

constexpr std::uint16_t kLignesDebut = 100, kLignesMax = 1001;

struct Limites {
  std::int32_t gauche, droite, bas, haut;
  std::uint32_t flags;  // of the zone, or 0x204 with alignment 1 without
  bool zone;
};

const IMP_Zone* Zone(std::int16_t zone) { return zone && I().bZones ? pstIMP_ZoneCourante() : nullptr; }

Limites LimitesDe(std::int16_t zone) {
  if (const IMP_Zone* z = Zone(zone)) return {z->gauche, z->droite, z->bas, z->haut, z->dwFlags, true};
  return {nIMP_Gauche(1), nIMP_Droite(1), nIMP_Bas(1), nIMP_Haut(1), 0x00010204u, false};
}

win::TEXTMETRIC Metriques(win::HFONT font) {
  hIMP_SelectFonte(font);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(hIMP_DCMesure(), &tm);
  return tm;
}

void LibereMorceau(IMP_Morceau* p) {
  if (p->pszTexte) bMEM_Libere(p->pszTexte);
  if (p->pLargeurs) bMEM_Libere(p->pLargeurs);
  if (p->pLignes) bMEM_Libere(p->pLignes);
  bMEM_Libere(p);
}

std::int16_t bIMP_NouveauMorceau(const char* text, std::int16_t font, std::int16_t zone) {
  IMP_Impression& s = I();
  vIMP_MontreAttente();
  std::string t;
  for (const char* c = text; *c; ++c) {
    if ((c[0] == '\r' && c[1] == '\n') || (c[0] == '\n' && c[1] == '\r')) {
      t += '\n';
      ++c;
    } else {
      t += *c;
    }
  }
  if (t.size() >= MEM_TAILLE_MAX / 2) return 0;
  auto* p = static_cast<IMP_Morceau*>(pMEM_AlloueSansErreur(sizeof(IMP_Morceau)));
  if (!p) return 0;
  *p = {};
  p->pszTexte = pszIMP_CopieTexte(t.c_str());
  if (!p->pszTexte) {
    LibereMorceau(p);
    return 0;
  }
  p->nLongueur = static_cast<std::uint16_t>(t.size());
  bIMP_SelectPolice(font == -1 ? s.nPoliceCourante : font);
  const IMP_Police* f = pstIMP_Police(s.nPoliceCourante);
  p->nPolice = s.nPoliceCourante;
  p->hPolice = s.hPoliceCourante;
  p->dwCouleur = f ? f->dwCouleur : 0;
  const win::TEXTMETRIC tm = Metriques(p->hPolice);
  p->lHauteur = tm.tmHeight;
  p->lDescente = tm.tmDescent;
  if (p->lDescente > s.lDescenteMax) s.lDescenteMax = p->lDescente;
  if (p->lHauteur > s.lHauteurMax) {
    s.lHauteurMax = p->lHauteur;
    p->bPlusHaut = 1;
  }
  p->xFixe = s.bXFixe ? s.x : -1;
  s.bXFixe = s.bYFixe = 0;
  p->bZone = zone && s.bZones ? 1 : 0;
  IMP_Morceau** tail = &s.morceaux;
  while (*tail) tail = &(*tail)->pSuivant;
  *tail = p;
  return 1;
}

// The widths of a font's characters, measured once.
const std::int16_t* Largeurs(IMP_Police* f, bool* ok) {
  *ok = true;
  if (f->bLargeurs) return f->largeurs;
  hIMP_SelectFonte(f->hPolice);
  *ok = win::GetCharWidth(hIMP_DCMesure(), 0, 255, f->largeurs) != 0;
  f->bLargeurs = *ok ? 1 : 0;
  return f->largeurs;
}

bool MesureCaracteres(IMP_Morceau* p) {
  const win::HDC dc = hIMP_DCMesure();
  IMP_Police* f = pstIMP_Police(p->nPolice);
  bool ok = false;
  const std::int16_t* table = f && f->hPolice == p->hPolice ? Largeurs(f, &ok) : nullptr;
  hIMP_SelectFonte(p->hPolice);
  p->pLargeurs = static_cast<std::int16_t*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(2 * p->nLongueur + 2)));
  if (!p->pLargeurs) return false;
  for (std::uint16_t i = 0; i < p->nLongueur; ++i) {
    const auto c = static_cast<std::uint8_t>(p->pszTexte[i]);
    p->pLargeurs[i] = ok && table ? table[c] : static_cast<std::int16_t>(win::LOWORD(win::GetTabbedTextExtent(dc, p->pszTexte + i, 1, 0, nullptr)));
  }
  return true;
}

// Width of a piece in its font; long texts are measured character by
// character (the extent of a call is 16 bits wide).
std::int32_t Largeur(IMP_Morceau* p, std::int32_t height) {
  double w = 0;
  if (p->nLongueur < 1000) {
    hIMP_SelectFonte(p->hPolice);
    w = win::LOWORD(win::GetTabbedTextExtent(hIMP_DCMesure(), p->pszTexte, p->nLongueur, 0, nullptr));
  } else {
    if (!p->pLargeurs && !MesureCaracteres(p)) return 0;
    for (std::uint16_t i = 0; i < p->nLongueur; ++i) w += p->pLargeurs[i];
  }
  const IMP_Police* f = pstIMP_Police(p->nPolice);
  if (f && f->lf.lfEscapement) {
    const double a = f->lf.lfEscapement * M_PI / 1800;
    w = std::max(0.0, w * std::cos(a)) + std::max(0.0, height * std::cos(a + 1.5 * M_PI));
  }
  return static_cast<std::int32_t>(w);
}

bool AjouteLigne(IMP_Morceau* p, std::uint16_t begin, std::uint16_t end) {
  if (p->nLignes == p->nCapLignes) {
    if (p->nCapLignes >= kLignesMax) return false;
    const std::uint16_t cap = p->nCapLignes ? kLignesMax : kLignesDebut;
    auto* lines = static_cast<IMP_Saut*>(p->pLignes ? pMEM_RealloueSansErreur(p->pLignes, cap * sizeof(IMP_Saut))
                                                    : pMEM_AlloueSansErreur(cap * sizeof(IMP_Saut)));
    if (!lines) return false;
    p->pLignes = lines;
    p->nCapLignes = cap;
  }
  p->pLignes[p->nLignes++] = {begin, end};
  std::int32_t w = 0;
  for (std::uint16_t i = begin; i < end; ++i) w += p->pLargeurs[i];
  p->lLargeurMax = std::max(p->lLargeurMax, w);
  return true;
}

// Breaks a measured piece into lines between its start and the right edge.
bool Coupe(IMP_Morceau* p, std::int32_t right) {
  const std::int32_t room = right - p->xDebut;
  std::uint16_t begin = 0;
  std::int32_t blank = -1, width = 0;
  std::uint16_t len = p->nLongueur;
  for (std::uint16_t k = 0; k < len; ++k) {
    const char c = p->pszTexte[k];
    if (c == '\n') {
      if (!AjouteLigne(p, begin, k)) return false;
      begin = static_cast<std::uint16_t>(k + 1);
      width = 0;
      blank = -1;
      continue;
    }
    const std::int32_t cw = p->pLargeurs[k];
    if (cw > room) {  // no line can hold it: the text ends there
      len = k;
      break;
    }
    if (c == ' ') blank = k;
    if (width + cw > room) {
      if (blank >= begin) {
        if (!AjouteLigne(p, begin, static_cast<std::uint16_t>(blank))) return false;
        begin = static_cast<std::uint16_t>(blank + 1);
        width = 0;
        for (std::uint16_t i = begin; i < k; ++i) width += p->pLargeurs[i];
        if (c == ' ' && blank == k) continue;
      } else {
        if (!AjouteLigne(p, begin, k)) return false;
        begin = k;
        width = 0;
      }
      blank = -1;
    }
    width += cw;
  }
  return AjouteLigne(p, begin, len);
}

// One line of a piece, drawn at `top` (the top of the piece's box there).
void DessineLigne(IMP_Morceau* p, std::uint16_t n, std::int32_t top, std::int32_t right, std::uint16_t align) {
  const IMP_Saut line = p->pLignes ? p->pLignes[n] : IMP_Saut{0, p->nLongueur};
  vIMP_CouleurTexte(p->dwCouleur);
  hIMP_SelectFonte(p->hPolice);
  std::int32_t end = line.fin;
  if (align == IMP_ALIGNE_AUCUN) {
    bIMP_EcritTexte(p->gauche, top, p->pszTexte + line.debut, end - line.debut);
    return;
  }
  if (align != IMP_ALIGNE_GAUCHE)
    while (end > line.debut && p->pszTexte[end - 1] == ' ') --end;
  const win::UINT flags = (align == IMP_ALIGNE_CENTRE ? win::DT_CENTER : align == IMP_ALIGNE_DROITE ? win::DT_RIGHT : win::DT_LEFT) |
                          win::DT_NOCLIP | win::DT_SINGLELINE | win::DT_NOPREFIX;
  const win::RECT rc{static_cast<std::int16_t>(p->gauche), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
                     static_cast<std::int16_t>(top + p->lHauteur)};
  bIMP_DessineTexte(p->pszTexte + line.debut, end - line.debut, &rc, static_cast<std::uint16_t>(flags));
}

enum class Ligne { imprimee, saut, echec };

Ligne ImprimeLigne(const char* text, std::int16_t font, std::int16_t zone) {
  if (!bIMP_Demarre()) return Ligne::echec;
  IMP_Impression& s = I();
  if (text && !bIMP_NouveauMorceau(text, font, zone)) return Ligne::echec;
  if (!s.morceaux) return Ligne::echec;
  if (bIMP_SautPage(s.y, s.lHauteurMax, zone, 1)) return Ligne::saut;
  const Limites lim = LimitesDe(zone);
  const bool wrap = (lim.flags & IMP_ZONE_COUPE) != 0;
  const auto align = static_cast<std::uint16_t>(lim.flags >> 16);
  const std::int32_t H = s.lHauteurMax;
  // Measure.
  std::int32_t x = lim.gauche;
  for (IMP_Morceau* p = s.morceaux; p; p = p->pSuivant) {
    const std::int32_t start = p->xFixe >= 0 ? p->xFixe : x;
    const std::int32_t w = Largeur(p, H);
    p->lLargeurMax = std::min<std::int32_t>(w, 0x7FFF);
    if (wrap && (start + w > lim.droite || std::strchr(p->pszTexte, '\n'))) {
      if (!p->pLargeurs && !MesureCaracteres(p)) return Ligne::echec;
      p->lLargeurMax = 0;
      x = lim.droite;
    } else {
      if (p->pLargeurs) bMEM_Libere(p->pLargeurs), p->pLargeurs = nullptr;
      x = start + w;
    }
  }
  // Wrap.
  std::int32_t prevStart = lim.gauche, prevWidth = 0;
  std::uint16_t rows = 1;
  bool first = true;
  for (IMP_Morceau* p = s.morceaux; p; p = p->pSuivant) {
    p->xDebut = p->xFixe >= 0 ? p->xFixe : first ? lim.gauche : prevStart + prevWidth;
    first = false;
    if (p->pLargeurs && !Coupe(p, lim.droite)) return Ligne::echec;
    prevStart = p->xDebut;
    prevWidth = p->lLargeurMax;
    rows = std::max<std::uint16_t>(rows, p->pLignes ? p->nLignes : 1);
  }
  // Placement: one baseline; a zone that drops what falls below its bottom.
  const bool drop = lim.zone && (lim.flags & IMP_ZONE_TRONQUE);
  if (drop && H > 0) {
    const std::int32_t fit = std::max<std::int32_t>(1, (lim.bas - s.y) / H);
    for (IMP_Morceau* p = s.morceaux; p; p = p->pSuivant)
      if (p->pLignes && p->nLignes > fit) p->nLignes = static_cast<std::uint16_t>(fit);
    rows = static_cast<std::uint16_t>(std::min<std::int32_t>(rows, fit));
  }
  for (IMP_Morceau* p = s.morceaux; p; p = p->pSuivant) {
    p->gauche = p->xDebut;
    p->droite = align == IMP_ALIGNE_AUCUN ? p->xDebut + p->lLargeurMax : lim.droite;
  }
  // Drawing, row by row; the rows past the page's bottom go on the next page.
  std::int32_t y = s.y;
  for (std::uint16_t r = 0; r < rows && !s.bAbandon; ++r) {
    if (r > 0 && !drop && s.bDessinTexte && y + H > lim.bas) {
      if (s.bDessinTexte && bIMP_SautPage(lim.bas, H, 0, 0)) y = s.y;
    }
    for (IMP_Morceau* p = s.morceaux; p; p = p->pSuivant) {
      const std::uint16_t lines = p->pLignes ? p->nLignes : 1;
      if (r >= lines) continue;
      const std::int32_t top = y + H - p->lHauteur + p->lDescente - s.lDescenteMax;
      DessineLigne(p, r, top, p->droite, align);
    }
    y += H;
  }
  s.y = y;
  s.x = lim.gauche;
  vIMP_LibereMorceaux();
  return Ligne::imprimee;
}

}  // namespace

void vIMP_LibereMorceaux() {
  IMP_Impression& s = I();
  vIMP_LibereChaine(&s.morceaux, LibereMorceau);
  s.lHauteurMax = s.lDescenteMax = 0;
}

std::int16_t bIMP_AjouteMot(const char* text, std::int16_t font, std::int16_t zone) {
  if (!bIMP_Demarre()) return 0;
  return bIMP_NouveauMorceau(text, font, zone);
}

std::int16_t bIMP_ImprimeLigne(const char* text, std::int16_t font, std::int16_t zone) {
  return ImprimeLigne(text, font, zone) == Ligne::imprimee ? 1 : 0;
}

std::int16_t bIMP_ImprimeLigneSuite(const char* text, std::int16_t font, std::int16_t zone) {
  switch (ImprimeLigne(text, font, zone)) {
    case Ligne::imprimee: return 1;
    case Ligne::saut: return bIMP_ImprimeLigne("", -1, zone);
    default: return 0;
  }
}

std::int16_t bIMP_SautPage(std::int32_t y, std::int32_t height, std::int16_t zone, std::int16_t setFirst) {
  IMP_Impression& s = I();
  std::int16_t result = 1;
  bool newPage = true;
  const IMP_Zone* z = Zone(zone);
  if (z && s.bLigneZone) {  // the first line in a zone starts at its top
    s.bLigneZone = 0;
    y = s.y = z->haut;
  }
  if (s.bPremiereLigne) {
    s.bPremiereLigne = 0;
    result = 0;
  } else if (y + height <= (z ? z->bas : nIMP_Bas(1))) {
    result = 0;
  } else if (z) {
    // The next zone that holds the line, else the first one on a new page.
    const IMP_Zone* next = nullptr;
    const IMP_Zone* smallest = z;
    for (const IMP_Zone* c = s.zones; c; c = c->pSuivant) {
      if (c->nNumero > z->nNumero && c->haut + height <= c->bas && (!next || c->nNumero < next->nNumero)) next = c;
      if (c->nNumero < smallest->nNumero) smallest = c;
    }
    newPage = next == nullptr;
    s.nZoneCourante = next ? next->nNumero : smallest->nNumero;
  }
  // A measure (text drawing off) never ejects a page.
  if (result && !s.bDessinTexte) result = 0;
  if (result) {
    if (newPage && nIMP_Escape(s.hdcSortie, IMP_NEWFRAME, 0, nullptr, nullptr, 0) != 0) ++s.nPage;
    const IMP_Zone* now = Zone(zone);
    vIMP_PositionDebutLigne(now ? now->haut : nIMP_Haut(1), zone, 1);
    if (setFirst) s.bPremiereLigne = 1;
  }
  vIMP_Respire();
  return result;
}

void vIMP_PositionDebutLigne(std::int32_t y, std::int16_t zone, std::int16_t transparent) {
  IMP_Impression& s = I();
  const IMP_Zone* z = Zone(zone);
  s.xAvant = s.x;
  s.yAvant = s.y;
  s.x = z ? z->gauche : nIMP_Gauche(1);
  s.y = y;
  s.bXFixe = s.bYFixe = 0;
  if (transparent) vIMP_ModeFond(win::TRANSPARENT);
}

std::int16_t bIMP_SautePage(std::int16_t zone) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  const IMP_Zone* z = Zone(zone);
  s.y = z ? z->bas : nIMP_Bas(1);
  return bIMP_SautPage(s.y, 1, zone, 1);
}

void vIMP_ImprimeReste() {
  IMP_Impression& s = I();
  if (s.morceaux && !s.bAbandon) bIMP_ImprimeLigneSuite("", -1, s.morceaux->bZone);
  vIMP_LibereMorceaux();
}

void vIMP_LibereListes() {
  vIMP_LibereMorceaux();
  vIMP_LibereCouleurs();
  vIMP_LiberePolices();
  vIMP_LibereZones();
}

std::int16_t bIMP_DessinTexte(std::int16_t on) {
  IMP_Impression& s = I();
  const std::int16_t before = s.bDessinTexte;
  s.bDessinTexte = on ? 1 : 0;
  return before;
}

// ---- texts with records ----

namespace {

// Walks a text: the pieces between records are handed to `piece`, the
// records applied; answers whether the text ended with a record.
template <class F>
bool Parcourt(const char* text, F piece) {
  std::string rest = text;
  bool ended = false;
  for (;;) {
    char name[256], value[256];
    std::int32_t start = 0;
    const std::int16_t len = nIMP_LitEnregistrementInterne(rest.c_str(), IMP_ENREG_PRINT, name, value, &start);
    if (!len) break;
    if (start > 0) piece(rest.substr(0, static_cast<std::size_t>(start)), false);
    vIMP_AppliqueEnregistrement(name, value);
    rest.erase(0, static_cast<std::size_t>(start + len));
    ended = true;
  }
  if (!rest.empty() || !ended) piece(rest, true);
  return ended && rest.empty();
}

}  // namespace

std::int16_t bIMP_ImprimeMotEnregistrements(const char* text, std::int16_t zone) {
  if (!bIMP_Demarre()) return 0;
  std::int16_t ok = 1;
  Parcourt(text, [&](const std::string& t, bool) { ok = bIMP_AjouteMot(t.c_str(), -1, zone) && ok; });
  return bIMP_Abandon() ? 0 : ok;
}

std::int16_t bIMP_ImprimeLigneEnregistrements(const char* text, std::int16_t zone) {
  if (!bIMP_Demarre()) return 0;
  std::int16_t ok = 1;
  Parcourt(text, [&](const std::string& t, bool last) {
    ok = (last ? bIMP_ImprimeLigneSuite(t.c_str(), -1, zone) : bIMP_AjouteMot(t.c_str(), -1, zone)) && ok;
  });
  return bIMP_Abandon() ? 0 : ok;
}

// ---- measures ----

double dIMP_FinTexteZone(const char* text, std::uint32_t flags, double left, double top, double right, double bottom) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  const IMP_Impression kept = s;
  s.morceaux = nullptr;
  s.zones = nullptr;
  s.bZones = 0;
  s.lHauteurMax = s.lDescenteMax = 0;
  s.bPremiereLigne = 0;
  const std::int16_t drawing = bIMP_DessinTexte(0);
  double end = top;
  if (bIMP_AjouteZone(1, flags, left, top, right, bottom)) {
    dIMP_PositionH(left);
    dIMP_PositionV(top);
    bIMP_ImprimeLigneEnregistrements(text, 1);
    end = dIMP_PositionV(-1);
  }
  bIMP_DessinTexte(drawing);
  vIMP_LibereMorceaux();
  vIMP_LibereZones();
  s.morceaux = kept.morceaux;
  s.lHauteurMax = kept.lHauteurMax;
  s.lDescenteMax = kept.lDescenteMax;
  s.zones = kept.zones;
  s.bZones = kept.bZones;
  s.nZoneCourante = kept.nZoneCourante;
  s.bLigneZone = kept.bLigneZone;
  s.bPremiereLigne = kept.bPremiereLigne;
  s.x = kept.x, s.y = kept.y, s.xAvant = kept.xAvant, s.yAvant = kept.yAvant;
  s.bXFixe = kept.bXFixe, s.bYFixe = kept.bYFixe;
  s.bPageVide = kept.bPageVide;
  bIMP_SelectPolice(kept.nPoliceCourante);
  return end;
}

double dIMP_LargeurTexte(const char* text, std::int16_t font) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  const IMP_Police* f = pstIMP_Police(font == -1 ? s.nPoliceCourante : font);
  if (!f) return 0;
  hIMP_SelectFonte(f->hPolice);
  const std::int32_t w = win::LOWORD(win::GetTabbedTextExtent(hIMP_DCMesure(), text, static_cast<int>(std::strlen(text)), 0, nullptr));
  hIMP_SelectFonte(s.hPoliceCourante);
  return dIMP_EnUnites(w, 1, 1);
}

double dIMP_HauteurPolice(std::int16_t font) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  const IMP_Police* f = pstIMP_Police(font == -1 ? s.nPoliceCourante : font);
  if (!f) return 0;
  const win::TEXTMETRIC tm = Metriques(f->hPolice);
  hIMP_SelectFonte(s.hPoliceCourante);
  return dIMP_EnUnites(tm.tmHeight, 0, 1);
}

double dIMP_MesureTexteEnregistrements(const char* text, std::int16_t width) {
  if (!bIMP_Demarre()) return 0;
  double sum = 0, tallest = dIMP_HauteurPolice(-1);
  Parcourt(text, [&](const std::string& t, bool) {
    sum += dIMP_LargeurTexte(t.c_str(), -1);
    tallest = std::max(tallest, dIMP_HauteurPolice(-1));
  });
  return width ? sum : std::max(tallest, dIMP_HauteurPolice(-1));
}

// ---- zones ----

std::int16_t bIMP_ZonesExistent() { return I().bZones; }

const IMP_Zone* pstIMP_ZoneCourante() {
  const IMP_Impression& s = I();
  for (const IMP_Zone* z = s.zones; z; z = z->pSuivant)
    if (z->nNumero == s.nZoneCourante) return z;
  return nullptr;
}

std::int16_t bIMP_AjouteZone(std::int16_t number, std::uint32_t flags, double left, double top, double right,
                             double bottom) {
  if (!bIMP_Demarre()) return 0;
  IMP_Impression& s = I();
  auto* z = static_cast<IMP_Zone*>(pMEM_AlloueSansErreur(sizeof(IMP_Zone)));
  if (!z) return 0;
  z->nNumero = number;
  z->dwFlags = flags;
  z->w100 = 100;
  z->gauche = nIMP_EnPixels(left, 1, 1) + nIMP_Gauche(1);
  z->droite = nIMP_EnPixels(right, 1, 1) + nIMP_Gauche(1);
  z->haut = nIMP_EnPixels(top, 0, 1) + nIMP_Haut(1);
  z->bas = nIMP_EnPixels(bottom, 0, 1) + nIMP_Haut(1);
  z->pSuivant = s.zones;
  s.zones = z;
  s.nZoneCourante = number;
  for (const IMP_Zone* c = s.zones; c; c = c->pSuivant) s.nZoneCourante = std::min(s.nZoneCourante, c->nNumero);
  s.bZones = 1;
  s.bLigneZone = 1;
  return 1;
}

void vIMP_LibereZones() {
  IMP_Impression& s = I();
  vIMP_LibereChaine(&s.zones, bMEM_Libere);
  s.nZoneCourante = 0;
  s.bLigneZone = 0;
  s.bZones = 0;
}

}  // namespace kv
