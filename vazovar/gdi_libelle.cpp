// The caption renderer: one pass over a caption's text per mode, its
// commands read as they come, the pending text drawn before each command.
// The render state is the client's, shared by the nested passes of an
// aligned block; what one pass covers is its own.
#include "vazovar/gdi_libelle.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "output/img_affiche.h"
#include "output/img_cache.h"
#include "vazovar/fen.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/rgn.h"
#include "win/syscolor.h"
#include "win/text.h"

namespace kv {
namespace {

// ESC opens a command, LITTERAL makes the next character plain text, and SEPARATEUR encloses the
// text of an aligned block.
constexpr char ESC = 27, LITTERAL = 31, SEPARATEUR = 30;
// The largest number Nombre accepts for a cursor move or an offset.
constexpr std::int16_t CURSEUR_MAX = 3275;
// Limit in bytes of a picture cache block, within the 16-bit size that the allocator takes.
constexpr std::uint16_t CACHE_MAX = 65519;
// Longer picture names are read to their end but cut to this length.
constexpr int NOM_MAX = 80;

enum : std::uint16_t {
  MSG_NUMERIQUE = 2313, MSG_CROCHET_OUVRANT = 2314, MSG_LIGNES = 2315, MSG_COLONNES = 2316, MSG_BITMAP = 2317,
  MSG_INCOMPLETE = 2318, MSG_BANDE = 2319, MSG_PARENTHESE = 2322, MSG_TROP = 2323, MSG_PAS_ASSEZ = 2324,
  MSG_CADRAGE = 2325, MSG_FOND = 2326, MSG_TEXTE = 2327, MSG_FIGURE = 2328, MSG_CHARGEMENT = 2329,
  MSG_DESSIN = 2330, MSG_COMPOSANTE = 2331, MSG_CHIFFRE = 2332, MSG_INCONNUE = 2333, MSG_GRAND = 2334,
  MSG_CROCHET_FERMANT = 2335, MSG_SATURATION = 2336, MSG_LONGUE = 2337, MSG_IMBRIQUE = 2338,
};

// A cursor position stored by ESC M and taken up again by ESC N or by the numbers of an aligned
// block.
struct Marque {
  bool bPosee;
  // Same coordinates as the cursor: x includes the area's left edge, y starts at its top.
  int x, y;
};

// The client's render state.
struct Etat {
  // Not terminated; nLigne gives its length.
  char szLigne[GDI_LIB_TAILLE_MAX + 1];  // text waiting to be drawn
  int nLigne;
  int x, y;                 // x in the area's coordinates of the device (no offset), y from the area's top
  std::int32_t lTexte, lFond;
  // Places aligned blocks vertically; taken at the start of an outer call that has a device
  // context.
  int nHauteurLigne;        // of "EpéWü"
  int nMnemonique;          // in szLigne, -1 none
  // Set by the first run with something other than blanks, so later runs do not move the focus
  // rectangle.
  bool bFocus;
  win::RECT rcFocus;
  Marque marques[10];
  char szEpure[GDI_LIB_TAILLE_MAX + 1];  // stripping: the plain text
  int nEpure;
  char szGarde[GDI_LIB_TAILLE_MAX + 1];  // stripping: the parts between ESC V
  int nGarde;
  // bGarde flips at every ESC V; bVuGarde stays set after the first one and makes the kept parts
  // the result instead of the whole plain text.
  bool bGarde, bVuGarde;
};
// One state for all the captions of a client: a new outer call overwrites what the last one left.
win::PerClient<Etat> g(KvSegment());

// The other modes leave the device context unpainted: they measure, strip or release.
bool Dessine(std::int16_t mode) {
  return mode == GDI_LIB_DESSINE || mode == GDI_LIB_FOCUS || mode == GDI_LIB_SELECTION;
}

struct Couleur {
  char lettre;
  std::int32_t valeur;
};
// Red sits in the low byte, the order GDI expects: Rgb(0, 0, 128) is 128 * 65536 = 8388608.
constexpr std::int32_t Rgb(int r, int v, int b) { return r | (v << 8) | (b << 16); }
// Case matters: b is the dark blue, B the bright one. The last three are codes instead of colours.
constexpr Couleur kCouleurs[] = {
    {'W', Rgb(255, 255, 255)}, {'N', 0},  {'b', Rgb(0, 0, 128)},     {'j', Rgb(128, 128, 0)},
    {'v', Rgb(0, 128, 0)},     {'m', Rgb(128, 0, 128)},              {'r', Rgb(128, 0, 0)},
    {'c', Rgb(0, 128, 128)},   {'g', Rgb(128, 128, 128)},            {'B', Rgb(0, 0, 255)},
    {'J', Rgb(255, 255, 0)},   {'V', Rgb(0, 255, 0)},                {'M', Rgb(255, 0, 255)},
    {'R', Rgb(255, 0, 0)},     {'C', Rgb(0, 255, 255)},              {'G', Rgb(192, 192, 192)},
    {'T', GDI_COUL_TRANSPARENT}, {'S', GDI_COUL_SYSTEME},            {'D', GDI_COUL_D},
};

// A colour as drawn: the system colours by mode (the code D is taken as S).
std::uint32_t Resout(std::int32_t colour, bool fond, std::int16_t mode) {
  // RGB values are never negative, so they pass straight through. The transparent code must be
  // handled by the caller, as Vide and Figure do.
  if (colour >= 0) return static_cast<std::uint32_t>(colour);
  bool selected = mode == GDI_LIB_FOCUS || mode == GDI_LIB_SELECTION;
  if (fond) return win::GetSysColor(selected ? win::COLOR_HIGHLIGHT : win::COLOR_BTNFACE);
  return win::GetSysColor(selected ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_WINDOWTEXT);
}

// Text beyond the buffer is dropped without an error: with two places left, only two of five
// characters are copied. No terminator is written.
void Ajoute(char* out, int* n, const char* s, int len) {
  int room = std::max(0, GDI_LIB_TAILLE_MAX - *n);
  len = std::min(len, room);
  std::memcpy(out + *n, s, static_cast<std::size_t>(len));
  *n += len;
}

// ---- the picture cache of a context -------------------------------------

GDI_ImageLibelle* Lignes(const GDI_ContexteLibelle* c) {
  // Null when the context has no cache; the size given is that of the whole capacity.
  return static_cast<GDI_ImageLibelle*>(win::PtrFromFar(c->lpCache, c->nCapacite * sizeof(GDI_ImageLibelle)));
}
IMG_Image* ImageDe(const GDI_ImageLibelle& row) {
  return static_cast<IMG_Image*>(win::PtrFromFar(row.lpImage, sizeof(IMG_Image)));
}

// The row of a name, or where it goes (`found` false).
std::uint16_t Cherche(const GDI_ContexteLibelle* c, const char* name, bool* found) {
  GDI_ImageLibelle* rows = Lignes(c);
  // Without rows the range is empty, and the answer is place 0, not found.
  std::uint16_t lo = 0, hi = rows ? c->nNombre : 0;
  *found = false;
  while (lo < hi) {
    std::uint16_t mid = static_cast<std::uint16_t>((lo + hi) / 2);
    // The order is that of strcmp. ImageNommee puts names in capitals before it comes here, so
    // case makes no second entry.
    int cmp = std::strcmp(rows[mid].szNom, name);
    if (cmp == 0) {
      *found = true;
      return mid;
    }
    if (cmp < 0) lo = static_cast<std::uint16_t>(mid + 1);
    else hi = mid;
  }
  return lo;
}

// A picture loaded for a caption (a descriptor of the allocation layer);
// null after message 2329.
IMG_Image* Charge(const char* name, bool magenta) {
  auto* d = static_cast<IMG_Image*>(pMEM_AlloueSansErreur(sizeof(IMG_Image)));
  // Transparency is set once at loading, so later drawings from the cache find it in the
  // descriptor.
  if (d && bIMG_InitEtCharge(d, name, 0)) {
    if (magenta) nIMG_FixeTransparence(d, IMG_MAGENTA);
    return d;
  }
  // After a failed load only the descriptor is given back; the caller shows the message.
  if (d) bMEM_Libere(d);
  return nullptr;
}
// The picture hangs on the descriptor, so it is released first and the descriptor's block after
// it.
void Libere(IMG_Image* d) {
  nIMG_LibereImage(d);
  bMEM_Libere(d);
}

}  // namespace

// Answers 1 for a colour read, 2 for a comma in its place (colour left out) and 0 for anything
// else. The length includes the blanks skipped in front, so callers can add it to their position.
std::int16_t nGDI_LitCouleur(const char* text, std::int32_t* colour, std::int16_t* length) {
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == ',') {
    *length = static_cast<std::int16_t>(p - text);
    return 2;
  }
  // Tried before the single letters, since R alone is also a colour. Once these three letters
  // match, a missing parenthesis is an error and not a red.
  if ((p[0] == 'R' && p[1] == 'G' && p[2] == 'B') || (p[0] == 'R' && p[1] == 'V' && p[2] == 'B')) {
    const char* q = p + 3;
    while (*q == ' ') ++q;
    if (*q++ != '(') return 0;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
      while (*q == ' ') ++q;
      if (!std::isdigit(static_cast<unsigned char>(*q))) return 0;
      // Each component is reduced at every digit, so no length of number overflows: 300 goes 3,
      // 30, 44.
      long v = 0;
      while (std::isdigit(static_cast<unsigned char>(*q))) v = (v * 10 + (*q++ - '0')) % 256;
      parts[i] = static_cast<int>(v);
      while (*q == ' ') ++q;
      if (*q++ != (i < 2 ? ',' : ')')) return 0;
    }
    *colour = Rgb(parts[0], parts[1], parts[2]);
    *length = static_cast<std::int16_t>(q - text);
    return 1;
  }
  for (const Couleur& c : kCouleurs) {
    if (c.lettre == *p) {
      *colour = c.valeur;
      *length = static_cast<std::int16_t>(p + 1 - text);
      return 1;
    }
  }
  return 0;
}

std::int16_t bRUN_InitListeImages(GDI_ContexteLibelle* c, std::int16_t image, const GDI_Couleur* colour,
                                  std::int16_t transparent) {
  // A context without the cache flag needs no list, so the flag must be set before this call.
  if (!(c->wFlags & GDI_LIB_CACHE)) return 1;
  c->nImageDefaut = image;
  // -1 stands for no colour given, as 0 is a valid code.
  c->nCouleurDefaut = colour ? colour->cCode : static_cast<std::int16_t>(-1);
  // Starts with two rows; ImageNommee adds two at a time.
  void* rows = pMEM_AlloueSansErreur(2 * sizeof(GDI_ImageLibelle));
  if (!rows) return 0;
  c->lpCache = win::FarFromPtr(rows);
  c->nCapacite = 2;
  c->nNombre = 0;
  c->nDecalageX = 0;
  if (transparent) c->wFlags |= GDI_LIB_MAGENTA;
  return 1;
}

// Frees each picture whatever its use count, then the rows. The context can be released twice,
// since the second call finds no block.
std::int16_t bRUN_LibereListeImages(GDI_ContexteLibelle* c) {
  GDI_ImageLibelle* rows = Lignes(c);
  for (std::uint16_t i = 0; rows && i < c->nNombre; ++i)
    if (IMG_Image* d = ImageDe(rows[i])) Libere(d);
  if (rows) bMEM_Libere(rows);
  c->lpCache = 0;
  c->nCapacite = c->nNombre = 0;
  return 1;
}

// Tells whether a text needs the renderer at all; a mnemonic sign counts only when asked for.
std::int16_t bGDI_LibelleRiche(const char* text, std::int16_t mnemonics) {
  for (const char* p = text; *p; ++p)
    if (*p == ESC || *p == LITTERAL || (*p == '&' && mnemonics)) return 1;
  return 0;
}

namespace {

// One pass over a text.
class Passe {
 public:
  // Every pass works on the client's shared state but copies the area, and starts with its own
  // empty coverage. The terminator is 0 for a whole caption and SEPARATEUR inside an aligned
  // block.
  Passe(FEN_Contexte* owner, GDI_ContexteLibelle* c, win::HDC dc, std::int16_t mode, char terminator)
      : owner_(owner), c_(c), dc_(dc), mode_(mode), fin_(terminator), s_(*g), zone_(c->rcZone) {}

  // Renders from p; false after an error (its answer in Erreur()).
  bool Rend(const char*& p);
  // Width in the low word, height in the high one: 64 by 13 gives 852032. 0 means that nothing was
  // covered.
  std::int32_t Couverture() const {
    if (!couvert_) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(cr_ - cl_)) |
           (static_cast<std::int32_t>(static_cast<std::uint16_t>(cb_ - ct_)) << 16);
  }
  std::int32_t Erreur() const { return erreur_; }
  // Not 0 after a strip declaration (-2) or an offset command (-3); it then takes the place of the
  // size.
  std::int32_t Reponse() const { return reponse_; }
  void Vide();

 private:
  // Shows the message and keeps its answer. An answer of 0 becomes -1, so an error cannot pass for
  // an empty caption. Returning false lets each reader end with one statement.
  bool Faute(std::uint16_t id, MsgArgs args = {}) {
    erreur_ = static_cast<std::int16_t>(nMSG_AfficheMessage(id, args));
    if (!erreur_) erreur_ = -1;
    return false;
  }
  void Couvre(int l, int t, int r, int b);
  bool Commande(const char*& p);
  bool Curseur(const char*& p, char axis);
  bool Nombre(const char*& p, bool* absolute, int* sign, int* value);
  bool Repere(const char*& p, bool go);
  bool Figure(const char*& p, char kind);
  bool Cadrage(const char*& p);
  bool Bande(const char*& p);
  bool ImageNommee(const char*& p);
  bool Declare(const char*& p);
  bool DessineImage(IMG_Image* d, const char* name);
  // Does nothing outside stripping; between two ESC V the text goes to both buffers.
  void Epure(const char* s, int len) {
    if (mode_ != GDI_LIB_EPURE) return;
    Ajoute(s_.szEpure, &s_.nEpure, s, len);
    if (s_.bGarde) Ajoute(s_.szGarde, &s_.nGarde, s, len);
  }

  FEN_Contexte* owner_;
  GDI_ContexteLibelle* c_;
  win::HDC dc_;
  std::int16_t mode_;
  char fin_;
  Etat& s_;
  win::RECT zone_;
  bool couvert_ = false;
  // Meaningful only once couvert_ is set; relative to the area's corner.
  int cl_ = 0, ct_ = 0, cr_ = 0, cb_ = 0;
  std::int32_t erreur_ = 0, reponse_ = 0;
  bool fini_ = false;  // ESC W: the text ends
};

void Passe::Couvre(int l, int t, int r, int b) {
  // The first rectangle replaces the zeros, which would otherwise pull the corner 0, 0 into every
  // coverage. After that it is a union: 10 to 30 and 50 to 70 give 10 to 70.
  if (!couvert_) {
    cl_ = l, ct_ = t, cr_ = r, cb_ = b;
    couvert_ = true;
    return;
  }
  cl_ = std::min(cl_, l), ct_ = std::min(ct_, t), cr_ = std::max(cr_, r), cb_ = std::max(cb_, b);
}

// The pending text: drawn (drawing modes) or measured where it stands.
void Passe::Vide() {
  Etat& s = s_;
  // Stripping and releasing may run without a device context, so the run is dropped before
  // anything is measured.
  if (!s.nLigne || mode_ == GDI_LIB_EPURE || mode_ == GDI_LIB_LIBERE) {
    s.nLigne = 0;
    s.nMnemonique = -1;
    return;
  }
  std::uint32_t extent = win::GetTextExtent(dc_, s.szLigne, s.nLigne);
  int w = static_cast<std::uint16_t>(extent), h = static_cast<std::uint16_t>(extent >> 16);
  // The cursor's x already includes the area's left edge, while y does not include its top. The
  // offset is added here and never stored in the cursor.
  int px = s.x + c_->nDecalageX, py = s.y + zone_.top;
  if (Dessine(mode_)) {
    std::uint32_t fore = Resout(s.lTexte, false, mode_);
    win::SetTextColor(dc_, fore);
    if (s.lFond == GDI_COUL_TRANSPARENT) {
      win::SetBkMode(dc_, win::TRANSPARENT);
    } else {
      win::SetBkMode(dc_, win::OPAQUE);
      win::SetBkColor(dc_, Resout(s.lFond, true, mode_));
    }
    win::ExtTextOut(dc_, px, py, win::ETO_CLIPPED, &zone_, s.szLigne, static_cast<win::UINT>(s.nLigne), nullptr);
    // The mnemonic's underline is a filled bar one pixel high at the foot of the run, starting
    // after the width of the characters before it.
    if (s.nMnemonique >= 0 && s.nMnemonique < s.nLigne) {
      int ux = px + static_cast<std::uint16_t>(win::GetTextExtent(dc_, s.szLigne, s.nMnemonique));
      int uw = static_cast<std::uint16_t>(win::GetTextExtent(dc_, s.szLigne + s.nMnemonique, 1));
      // FillRect does not know the area, so the sides are cut by hand; a bar that would leave the
      // area above or below is not drawn.
      win::RECT u{static_cast<std::int16_t>(std::max<int>(ux, zone_.left)), static_cast<std::int16_t>(py + h - 1),
                  static_cast<std::int16_t>(std::min<int>(ux + uw, zone_.right)), static_cast<std::int16_t>(py + h)};
      if (u.right > u.left && u.top >= zone_.top && u.bottom <= zone_.bottom)
        win::FillRect(dc_, &u, hGDI_BrosseUnie(fore));
    }
    if (mode_ == GDI_LIB_FOCUS && !s.bFocus &&
        std::any_of(s.szLigne, s.szLigne + s.nLigne, [](char ch) { return ch != ' '; })) {
      s.bFocus = true;
      // The frame stands 3 pixels off at the sides and 1 above and below. It is only recorded here
      // and drawn once the whole caption is done.
      s.rcFocus = win::RECT{static_cast<std::int16_t>(px - 3), static_cast<std::int16_t>(py - 1),
                            static_cast<std::int16_t>(px + w + 3), static_cast<std::int16_t>(py + h + 1)};
    }
  }
  // Noted in measuring and drawing alike, which keeps both sizes equal. It is not cut at the
  // area's edges.
  Couvre(px - zone_.left, s.y, px - zone_.left + w, s.y + h);
  s.x += w;
  s.nLigne = 0;
  s.nMnemonique = -1;
}

// Collects plain characters into szLigne and hands each ESC to Commande. It stops on the
// terminator without passing it; after an error the rest of the text is left unread.
bool Passe::Rend(const char*& p) {
  Etat& s = s_;
  while (*p && *p != fin_) {
    char ch = *p;
    if (ch == ESC) {
      // When stripping, a lone ESC at the end is dropped; the other modes report it as an
      // incomplete command.
      if (!p[1] && mode_ == GDI_LIB_EPURE) {
        ++p;
        break;
      }
      // A command may change colour or position, so the text before it is drawn first. ESC V does
      // neither and leaves the run in one piece.
      if (p[1] != 'V') Vide();
      ++p;
      if (!Commande(p)) return false;
      if (fini_) break;
      continue;
    }
    if (ch == LITTERAL && p[1]) {
      // The character is taken as it is, even an ESC, an ampersand or the terminator. At the very
      // end of the text LITTERAL itself is plain.
      ch = *++p;
    } else if (ch == '&' && p[1] && p[1] != ESC && p[1] != fin_) {
      // Marks the next character; when several signs fall in one run the last one counts. A sign
      // before an ESC, the terminator or the end stays an ordinary character.
      s.nMnemonique = s.nLigne;
      ++p;
      continue;
    }
    // A full buffer is drawn early and the text goes on from the advanced cursor.
    if (s.nLigne >= GDI_LIB_TAILLE_MAX) Vide();
    s.szLigne[s.nLigne++] = ch;
    Epure(&ch, 1);
    ++p;
  }
  Vide();
  return true;
}

// [A][+|-] digits (1 to 4, at most 3275).
bool Passe::Nombre(const char*& p, bool* absolute, int* sign, int* value) {
  *absolute = false;
  *sign = 0;
  if (*p == 'A') *absolute = true, ++p;
  if (*p == '+' || *p == '-') *sign = *p++ == '+' ? 1 : -1;
  if (!*p) return Faute(MSG_INCOMPLETE);
  if (!std::isdigit(static_cast<unsigned char>(*p))) return Faute(MSG_CHIFFRE);
  // The cap of 99999 keeps a long row of digits from overflowing and is still above the limit, so
  // such a number is refused.
  long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) v = std::min(v * 10 + (*p++ - '0'), 99999L);
  if (v > CURSEUR_MAX) return Faute(MSG_GRAND, {CURSEUR_MAX});
  *value = static_cast<int>(v);
  return true;
}

// A signed number moves the cursor, an unsigned one counts from the area's edge. In an area with
// left 20, X10 gives 30 and a following X+5 gives 35.
bool Passe::Curseur(const char*& p, char axis) {
  bool absolute;
  int sign, v;
  if (!Nombre(p, &absolute, &sign, &v)) return false;
  int& at = axis == 'X' ? s_.x : s_.y;
  int origin = axis == 'X' ? zone_.left : 0;
  at = sign ? at + sign * v : origin + v;
  return true;
}

// Stores or takes up one of ten positions. Going to one that was never stored leaves the cursor
// where it is, without an error.
bool Passe::Repere(const char*& p, bool go) {
  char only = 0;
  if (go && (*p == 'X' || *p == 'Y')) only = *p++;
  if (!*p) return Faute(MSG_INCOMPLETE);
  if (!std::isdigit(static_cast<unsigned char>(*p))) return Faute(go ? MSG_CHIFFRE : MSG_INCOMPLETE);
  Marque& m = s_.marques[*p++ - '0'];
  if (!go) {
    m = {true, s_.x, s_.y};
  } else if (m.bPosee) {
    // The letter after ESC N limits the jump to one axis; without it both are taken.
    if (only != 'Y') s_.x = m.x;
    if (only != 'X') s_.y = m.y;
  }
  return true;
}

bool Passe::Figure(const char*& p, char kind) {
  while (*p == ' ') ++p;
  if (*p != '(') return Faute(*p ? MSG_PARENTHESE : MSG_INCOMPLETE);
  ++p;
  // An item left empty keeps its default, so the figure reaches from the area's corner to its
  // opposite corner.
  int n[4] = {0, 0, zone_.right - zone_.left, zone_.bottom - zone_.top};
  std::int32_t colours[2];
  bool given[2] = {false, false};
  int items = 0;
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) return Faute(MSG_INCOMPLETE);
    if (items >= 6) return Faute(MSG_TROP);
    // The first four items are numbers, the last two colours. Anything else in a number's place
    // fails at the comma test below.
    if (items < 4) {
      if (*p == '-' || std::isdigit(static_cast<unsigned char>(*p))) {
        int sign = *p == '-' ? (++p, -1) : 1;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return Faute(MSG_FIGURE);
        long v = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) v = std::min(v * 10 + (*p++ - '0'), 32767L);
        n[items] = static_cast<int>(sign * v);
      }
    } else if (*p != ',' && *p != ')') {
      std::int16_t used = 0;
      if (nGDI_LitCouleur(p, &colours[items - 4], &used) != 1) return Faute(MSG_FIGURE);
      given[items - 4] = true;
      p += used;
    }
    ++items;
    while (*p == ' ') ++p;
    if (*p == ')') break;
    if (*p != ',') return Faute(*p ? MSG_FIGURE : MSG_INCOMPLETE);
    ++p;
  }
  ++p;
  // Empty items count too; the bottom and the colours may be missing altogether.
  if (items < 3) return Faute(MSG_PAS_ASSEZ);
  // A line has only a pen colour, so a sixth item is refused.
  if (kind == 'D' && items > 5) return Faute(MSG_TROP);
  int left = zone_.left + n[0] + c_->nDecalageX, top = zone_.top + n[1];
  int right = zone_.left + n[2] + c_->nDecalageX, bottom = zone_.top + n[3];
  if (Dessine(mode_)) {
    // Missing colours keep the ones in force: the text's for the pen, the
    // background's for the fill.
    std::int32_t pen = s_.lTexte, fill = s_.lFond;
    if (kind == 'D') {
      if (given[0]) pen = colours[0];
    } else {
      // Ellipse and rectangle name the fill first and the outline second; a line's only colour is
      // its pen.
      if (given[0]) fill = colours[0];
      if (given[1]) pen = colours[1];
    }
    // The system codes mean the caption's own colours here, not those set by earlier commands.
    if (pen == GDI_COUL_SYSTEME || pen == GDI_COUL_D) pen = c_->lTexte;
    if (fill == GDI_COUL_SYSTEME || fill == GDI_COUL_D) fill = c_->lFond;
    win::HGDIOBJ oldPen = win::SelectObject(
        dc_, pen == GDI_COUL_TRANSPARENT ? win::GetStockObject(win::NULL_PEN)
                                         : hGDI_Crayon(win::PS_SOLID, 1, Resout(pen, false, mode_)));
    win::HGDIOBJ oldBrush = win::SelectObject(
        dc_, fill == GDI_COUL_TRANSPARENT ? win::GetStockObject(win::NULL_BRUSH)
                                          : hGDI_BrosseUnie(Resout(fill, true, mode_)));
    // The clipping to the area must not last, so it is set between SaveDC and RestoreDC. Pen and
    // brush were selected before the save and are put back by hand afterwards.
    int saved = win::SaveDC(dc_);
    win::IntersectClipRect(dc_, zone_.left, zone_.top, zone_.right, zone_.bottom);
    if (kind == 'D') {
      if (pen != GDI_COUL_TRANSPARENT) {
        win::MoveTo(dc_, left, top);
        win::LineTo(dc_, right, bottom);
      }
    } else if (kind == 'E') {
      win::Ellipse(dc_, left, top, right, bottom);
    } else {
      win::Rectangle(dc_, left, top, right, bottom);
    }
    win::RestoreDC(dc_, saved);
    win::SelectObject(dc_, oldPen);
    win::SelectObject(dc_, oldBrush);
  }
  // Corners may come in reverse order, while a coverage needs the smaller ones first.
  Couvre(std::min(left, right) - zone_.left, std::min(top, bottom) - zone_.top, std::max(left, right) - zone_.left,
         std::max(top, bottom) - zone_.top);
  // Outside an aligned block the text goes on one pixel past the figure: a right edge of 50 in an
  // area at 0 puts the cursor at 51. Inside a block the cursor stays.
  if (!c_->nImbrication) s_.x = zone_.left + n[2] + 1;
  return true;
}

// Entered just behind the ESC; reads one command with its operands and leaves the position after
// it. False means that Faute has already reported the error.
bool Passe::Commande(const char*& p) {
  Etat& s = s_;
  // The ESC itself, kept so that the message for an unknown command can quote up to 40 characters
  // after it.
  const char* start = p - 1;
  char cmd = *p;
  if (!cmd) return Faute(MSG_INCOMPLETE);
  ++p;
  switch (cmd) {
    case 'F':
    case 'T': {
      std::int32_t colour = 0;
      std::int16_t used = 0;
      // Only a colour that was read is accepted: a comma, which answers 2, is an error here.
      if (nGDI_LitCouleur(p, &colour, &used) != 1) return Faute(cmd == 'F' ? MSG_FOND : MSG_TEXTE);
      p += used;
      (cmd == 'F' ? s.lFond : s.lTexte) = colour;
      return true;
    }
    case 'G':
      s.lTexte = c_->lTexte;
      s.lFond = c_->lFond;
      return true;
    // Accepted and without effect.
    case 'H':
    case 'L':
      return true;
    case 'X':
    case 'Y':
      return Curseur(p, cmd);
    case 'M':
      return Repere(p, false);
    case 'N':
      return Repere(p, true);
    case 'D':
    case 'E':
    case 'R':
      return Figure(p, cmd);
    case 'C':
      return Cadrage(p);
    case 'B':
      if (*p == 'N') return ++p, ImageNommee(p);
      return Bande(p);
    case 'V':
      // The other modes draw and measure the marked parts like the rest.
      if (mode_ == GDI_LIB_EPURE) s.bGarde = !s.bGarde, s.bVuGarde = true;
      return true;
    case 'W':
      if (mode_ == GDI_LIB_EPURE) {
        // The rest goes into the stripped text as it stands, its codes unread.
        int len = static_cast<int>(strnlen(p, GDI_LIB_TAILLE_MAX));
        Epure(p, len);
      }
      p += std::strlen(p);
      // Belongs to this pass: an ESC W inside an aligned block ends that block, and the caption
      // goes on behind it.
      fini_ = true;
      return true;
    case ESC: {
      char sub = *p;
      if (!sub) return Faute(MSG_INCOMPLETE);
      ++p;
      if (sub == 'B') return Declare(p);
      // Takes one character as operand and does nothing with it.
      if (sub == 'T' || sub == 'F') {
        if (!*p) return Faute(MSG_INCOMPLETE);
        ++p;
        return true;
      }
      if (sub == 'X') {
        bool absolute;
        int sign, v;
        if (!Nombre(p, &absolute, &sign, &v)) return false;
        // The offset is written into the context and remains after the pass, so stripping and
        // releasing leave it alone.
        if (mode_ != GDI_LIB_EPURE && mode_ != GDI_LIB_LIBERE)
          c_->nDecalageX = static_cast<std::int16_t>(sign ? c_->nDecalageX + sign * v : v);
        reponse_ = -3;
        return true;
      }
      break;
    }
    default:
      break;
  }
  char shown[41] = {};
  std::strncpy(shown, start + 1, sizeof shown - 1);
  return Faute(MSG_INCONNUE, {shown});
}

// ESC C [B|H|V][C|D|G] ( RS text RS [, x [, y [, right [, bottom]]]] )
bool Passe::Cadrage(const char*& p) {
  // Blocks do not nest: the counter raised below is 1 while a block's text is being read.
  if (c_->nImbrication) return Faute(MSG_IMBRIQUE);
  // Without letters a block is centred vertically and starts at the cursor.
  char vert = 'V', horiz = 0;
  if (*p == 'B' || *p == 'H' || *p == 'V') vert = *p++;
  if (*p == 'C' || *p == 'D' || *p == 'G') horiz = *p++;
  if (!*p) return Faute(MSG_INCOMPLETE);
  if (*p++ != '(' || *p != SEPARATEUR) return Faute(MSG_CADRAGE);
  // The text is only skipped here and read later by the inner passes. A LITTERAL and its successor
  // are skipped together, so a protected separator does not end it.
  const char* text = ++p;
  while (*p && *p != SEPARATEUR) p += (*p == LITTERAL && p[1]) ? 2 : 1;
  if (!*p) return Faute(MSG_INCOMPLETE);
  ++p;
  // The box's numbers, relative to the area.
  int v[4];
  bool given[4] = {false, false, false, false};
  for (int i = 0; i < 4 && *p == ','; ++i) {
    ++p;
    while (*p == ' ') ++p;
    // H stands for the area's height and L for its width, in whichever place they are given.
    if (*p == 'H') {
      v[i] = zone_.bottom - zone_.top, ++p;
    } else if (*p == 'L') {
      v[i] = zone_.right - zone_.left, ++p;
    } else if (*p == ESC && p[1] == 'N') {
      p += 2;
      char only = (*p == 'X' || *p == 'Y') ? *p++ : 'X';
      if (!std::isdigit(static_cast<unsigned char>(*p))) return Faute(MSG_CADRAGE);
      const Marque m = s_.marques[*p++ - '0'];
      // Stored x values include the area's left edge, which comes off again because the box is
      // relative to the area.
      v[i] = only == 'Y' ? m.y : m.x - zone_.left;
    } else if (*p == '-' || std::isdigit(static_cast<unsigned char>(*p))) {
      int sign = *p == '-' ? (++p, -1) : 1;
      long n = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) n = std::min(n * 10 + (*p++ - '0'), 32767L);
      v[i] = static_cast<int>(sign * n);
    } else {
      return Faute(MSG_CADRAGE);
    }
    given[i] = true;
    while (*p == ' ') ++p;
  }
  if (!*p) return Faute(MSG_INCOMPLETE);
  if (*p++ != ')') return Faute(MSG_CADRAGE);

  Etat& s = s_;
  const int x0 = s.x, y0 = s.y;
  const std::int32_t texte = s.lTexte, fond = s.lFond;
  c_->nImbrication = static_cast<std::int16_t>(c_->nImbrication + 1);
  // Lowers the counter on every way out, errors included; a counter left raised would refuse the
  // next block and keep the next call from resetting the state.
  struct Sortie {
    GDI_ContexteLibelle* c;
    ~Sortie() { c->nImbrication = static_cast<std::int16_t>(c->nImbrication - 1); }
  } sortie{c_};
  int w = 0;
  // The width must be known before the text can be centred or set right, so the block is measured
  // first. That moves the cursor and may change colours, hence the values put back afterwards.
  if (mode_ != GDI_LIB_EPURE && mode_ != GDI_LIB_LIBERE) {
    Passe measure(owner_, c_, dc_, GDI_LIB_MESURE, SEPARATEUR);
    const char* q = text;
    if (!measure.Rend(q)) return erreur_ = measure.Erreur(), false;
    w = static_cast<std::uint16_t>(measure.Couverture());
    s.x = x0, s.y = y0, s.lTexte = texte, s.lFond = fond;
  }
  // A given x wins; an alignment letter alone starts from the area's left edge; with neither the
  // block begins at the cursor.
  const int left = given[0] || horiz ? zone_.left + (given[0] ? v[0] : 0) : x0;
  const int top = given[1] ? v[1] : 0;
  const int right = given[2] ? zone_.left + v[2] : zone_.right;
  const int bottom = given[3] ? v[3] : zone_.bottom - zone_.top;
  // In a box from 0 to 200 a text 60 wide starts at 70 when centred and at 140 when set right.
  s.x = horiz == 'C' ? left + (right - left - w) / 2 : horiz == 'D' ? right - w : left;
  // Counts a single line's height: in a box from 0 to 40 with lines of 16, the centred text starts
  // at 20 - 8 = 12.
  s.y = vert == 'H' ? top : vert == 'B' ? bottom - s.nHauteurLigne : (top + bottom) / 2 - s.nHauteurLigne / 2;
  Passe draw(owner_, c_, dc_, mode_, SEPARATEUR);
  const char* q = text;
  if (!draw.Rend(q)) return erreur_ = draw.Erreur(), false;
  if (std::int32_t covered = draw.Couverture()) {
    // The packed size has no position, so the corner is read from the inner pass itself.
    int dl = draw.cl_, dt = draw.ct_;
    Couvre(dl, dt, dl + static_cast<std::uint16_t>(covered), dt + static_cast<std::uint16_t>(covered >> 16));
  }
  // The line is taken up again, but the cursor stays behind the block's text and colours set
  // inside remain in force.
  s.y = y0;
  return true;
}

// Draws the current cell of a picture at the cursor and moves the cursor on by its width. In the
// other modes it only covers and moves.
bool Passe::DessineImage(IMG_Image* d, const char* name) {
  IMG_Cache* picture = pstIMG_Image(d);
  if (!picture) return Faute(MSG_DESSIN, {name});
  IMG_Zone cell = stIMG_Cellule(d, picture->entete.biWidth, picture->entete.biHeight);
  int px = s_.x + c_->nDecalageX, py = s_.y + zone_.top;
  if (Dessine(mode_)) {
    // The descriptor is shared with other users, so its mode is set to 0 for this drawing and put
    // back before the result is looked at.
    std::uint16_t mode = d->nMode;
    d->nMode = 0;
    IMG_Rect area{static_cast<IMG_Coord>(px), static_cast<IMG_Coord>(py), static_cast<IMG_Coord>(px + cell.w),
                  static_cast<IMG_Coord>(py + cell.h)};
    // The part of the cell inside the area; when none is left nothing is painted, yet the cell
    // counts in the coverage.
    IMG_Rect paint{static_cast<IMG_Coord>(std::max<int>(px, zone_.left)),
                   static_cast<IMG_Coord>(std::max<int>(py, zone_.top)),
                   static_cast<IMG_Coord>(std::min<int>(px + cell.w, zone_.right)),
                   static_cast<IMG_Coord>(std::min<int>(py + cell.h, zone_.bottom))};
    bool ok = true;
    if (paint.right > paint.left && paint.bottom > paint.top) {
      // Pictures of a window's strip were not loaded by Charge, so the transparency is set here if
      // they have none.
      if ((c_->wFlags & GDI_LIB_MAGENTA) && !bIMG_AvecTransparence(d)) nIMG_FixeTransparence(d, IMG_MAGENTA);
      const IMG_Fond transparent{};
      ok = bIMG_AfficheImage(dc_, 0, d, &area, &paint, &transparent, 0, 0);
    }
    d->nMode = mode;
    if (!ok) return Faute(MSG_DESSIN, {name});
  }
  Couvre(px - zone_.left, s_.y, px - zone_.left + cell.w, s_.y + cell.h);
  s_.x += cell.w;
  return true;
}

// ESC B d [,] [ index ]
bool Passe::Bande(const char*& p) {
  if (!*p) return Faute(MSG_INCOMPLETE);
  if (*p < '1' || *p > '9') return Faute(MSG_BITMAP);
  int strip = *p++ - '0';
  if (*p == ',') ++p;
  if (!*p) return Faute(MSG_INCOMPLETE);
  if (*p++ != '[') return Faute(MSG_CROCHET_OUVRANT);
  long index = 0;
  bool empty = true;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    index = std::min(index * 10 + (*p++ - '0'), 99999L);
    empty = false;
  }
  if (!*p) return Faute(MSG_NUMERIQUE);
  if (*p++ != ']') return Faute(MSG_NUMERIQUE);
  // Empty brackets mean the first component.
  if (empty) index = 1;
  // The stripped text names the picture by its numbers: strip 2 with index 5 becomes "2,5".
  if (mode_ == GDI_LIB_EPURE) {
    char t[16];
    int n = win::wsprintf(t, sizeof t, "%d,%d", {strip, index});
    Epure(t, n);
    return true;
  }
  if (mode_ == GDI_LIB_LIBERE) return true;
  // Starts zeroed, so without an owner no strip is found and the message follows.
  IMG_ImagesFenetre images{};
  if (owner_) images = owner_->stImages;
  // Bit strip - 1 tells whether the slot is filled: strip 3 tests the value 4.
  IMG_Image* d = (images.wAllouees & (1u << (strip - 1)))
                     ? static_cast<IMG_Image*>(win::PtrFromFar(images.lpImages[strip - 1], sizeof(IMG_Image)))
                     : nullptr;
  if (!d) return Faute(MSG_BANDE, {strip});
  // Components count from 1 through all the cells: 3 rows of 4 columns accept 1 to 12.
  int cells = (d->nLignes ? d->nLignes : 1) * (d->nColonnes ? d->nColonnes : 1);
  if (index < 1 || index > cells) return Faute(MSG_COMPOSANTE, {cells});
  std::uint16_t current = d->nCellule;
  // The descriptor counts cells from 0. Its former cell is put back after the drawing, even a
  // failed one.
  d->nCellule = static_cast<std::uint16_t>(index - 1);
  bool ok = DessineImage(d, d->szNom);
  d->nCellule = current;
  return ok;
}

// ESC B N name [ ]
bool Passe::ImageNommee(const char*& p) {
  char name[NOM_MAX + 1] = {};
  int n = 0;
  while (*p && *p != '[') {
    // Capitals make one cache entry serve every spelling of a name.
    if (n < NOM_MAX) name[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    ++p;
  }
  if (!*p) return Faute(MSG_CROCHET_OUVRANT);
  ++p;
  // Unlike a strip's, these brackets must be empty.
  if (*p != ']') return Faute(*p ? MSG_CROCHET_FERMANT : MSG_NUMERIQUE);
  ++p;
  while (n && name[n - 1] == ' ') name[--n] = 0;
  const char* trimmed = name;
  while (*trimmed == ' ') ++trimmed;
  if (mode_ == GDI_LIB_EPURE) {
    Epure(trimmed, static_cast<int>(std::strlen(trimmed)));
    return true;
  }
  // The flag alone is not enough: without a block of rows the picture is loaded for one use.
  const bool cached = (c_->wFlags & GDI_LIB_CACHE) && c_->lpCache;
  const bool magenta = (c_->wFlags & GDI_LIB_MAGENTA) != 0;
  if (!cached) {
    // No cache: loaded for this drawing only.
    if (mode_ == GDI_LIB_LIBERE) return true;
    IMG_Image* d = Charge(trimmed, magenta);
    if (!d) return Faute(MSG_CHARGEMENT, {trimmed});
    bool ok = DessineImage(d, trimmed);
    Libere(d);
    return ok;
  }
  // A kept cache counts no uses: its pictures stay until it goes.
  const bool keep = (c_->wFlags & GDI_LIB_GARDE) != 0;
  if (keep && mode_ == GDI_LIB_LIBERE) return true;
  bool found = false;
  std::uint16_t at = Cherche(c_, trimmed, &found);
  if (mode_ == GDI_LIB_LIBERE) {
    if (!found) return true;
    GDI_ImageLibelle* rows = Lignes(c_);
    // Each release takes off one use; at 0 the picture is freed and the row closed up. Of 5 rows,
    // removing row 1 moves the last 3.
    if (--rows[at].nUtilisations == 0) {
      if (IMG_Image* d = ImageDe(rows[at])) Libere(d);
      std::memmove(rows + at, rows + at + 1, (c_->nNombre - at - 1u) * sizeof(GDI_ImageLibelle));
      c_->nNombre = static_cast<std::uint16_t>(c_->nNombre - 1);
    }
    return true;
  }
  // Measuring adds a use; drawing a picture not measured first loads it
  // once rather than ending the program.
  if (found && mode_ == GDI_LIB_MESURE && !keep) Lignes(c_)[at].nUtilisations++;
  if (!found) {
    // True only when two more rows would pass the limit; until then a full kept cache grows like
    // any other.
    if (keep && c_->nNombre >= c_->nCapacite && (c_->nCapacite + 2u) * sizeof(GDI_ImageLibelle) > CACHE_MAX) {
      // Full: a kept cache starts again empty.
      GDI_ImageLibelle* rows = Lignes(c_);
      for (std::uint16_t i = 0; i < c_->nNombre; ++i)
        if (IMG_Image* d = ImageDe(rows[i])) Libere(d);
      c_->nNombre = 0;
      // The place found before no longer exists in the emptied cache.
      at = 0;
    }
    if (c_->nNombre >= c_->nCapacite) {
      std::uint32_t bytes = (c_->nCapacite + 2u) * sizeof(GDI_ImageLibelle);
      if (bytes > CACHE_MAX) return Faute(MSG_SATURATION);
      void* grown = pMEM_RealloueSansErreur(Lignes(c_), static_cast<std::uint16_t>(bytes));
      if (!grown) return Faute(MSG_SATURATION);
      c_->lpCache = win::FarFromPtr(grown);
      c_->nCapacite = static_cast<std::uint16_t>(c_->nCapacite + 2);
    }
    // Loaded only once a free row is certain, so a failed growth has no picture to release, and a
    // failed load leaves the rows in order.
    IMG_Image* d = Charge(trimmed, magenta);
    if (!d) return Faute(MSG_CHARGEMENT, {trimmed});
    // Fetched anew, as the growth may have moved the block.
    GDI_ImageLibelle* rows = Lignes(c_);
    // The rows from the place found onwards move up by one, which keeps the names sorted for
    // Cherche.
    std::memmove(rows + at + 1, rows + at, (c_->nNombre - at) * sizeof(GDI_ImageLibelle));
    GDI_ImageLibelle row{};
    row.nUtilisations = 1;
    std::memcpy(row.szNom, trimmed, std::strlen(trimmed));
    row.lpImage = win::FarFromPtr(d);
    rows[at] = row;
    c_->nNombre = static_cast<std::uint16_t>(c_->nNombre + 1);
  }
  return DessineImage(ImageDe(Lignes(c_)[at]), trimmed);
}

// ESC ESC B d name [rows] [columns] [, C]
bool Passe::Declare(const char*& p) {
  if (!*p) return Faute(MSG_INCOMPLETE);
  if (*p < '1' || *p > '9') return Faute(MSG_BITMAP);
  int strip = *p++ - '0';
  char name[NOM_MAX + 1] = {};
  int n = 0;
  while (*p && *p != '[') {
    // Taken as written: neither put in capitals nor trimmed, unlike the names of ESC B N.
    if (n < NOM_MAX) name[n++] = *p;
    ++p;
  }
  long counts[2];
  // Rows first, then columns. Empty brackets read as 0 and are refused after both have been
  // parsed.
  for (long& count : counts) {
    if (*p != '[') return Faute(MSG_CROCHET_OUVRANT);
    ++p;
    count = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) count = std::min(count * 10 + (*p++ - '0'), 99999L);
    if (*p != ']') return Faute(MSG_NUMERIQUE);
    ++p;
  }
  bool framed = false;
  if (*p == ',' && (p[1] == 'C' || p[1] == 'c')) framed = true, p += 2;
  if (!counts[0]) return Faute(MSG_LIGNES);
  if (!counts[1]) return Faute(MSG_COLONNES);
  // Set even when nothing is loaded, so each mode answers -2 for a caption with a declaration.
  reponse_ = -2;
  if (mode_ == GDI_LIB_EPURE || mode_ == GDI_LIB_LIBERE) return true;
  // Done when measuring as well as when drawing; the slots count from 0, so strip 1 goes to slot
  // 0.
  if (!owner_ || !bIMG_ChargeImageListe(&owner_->stImages, static_cast<std::int16_t>(strip - 1), name,
                                        static_cast<std::uint16_t>(counts[0]), static_cast<std::uint16_t>(counts[1]),
                                        framed, 0))
    return Faute(MSG_CHARGEMENT, {name});
  return true;
}

}  // namespace

// Answers an error first, then -2 or -3, otherwise the packed size. The text must be writable,
// because stripping puts its result back into it.
std::int32_t nGDI_DessineLibelle(FEN_Contexte* owner, GDI_ContexteLibelle* c, char* text, std::int16_t mode) {
  if (!c || !text || mode < GDI_LIB_DESSINE || mode > GDI_LIB_SELECTION) return -1;
  // Only measuring refuses an overlong text.
  if (mode == GDI_LIB_MESURE && std::strlen(text) > static_cast<std::size_t>(GDI_LIB_TAILLE_MAX))
    return static_cast<std::int16_t>(nMSG_AfficheMessage(MSG_LONGUE, {GDI_LIB_TAILLE_MAX}));
  Etat& s = *g;
  // A context already inside a block goes on with the current cursor, colours and marks instead of
  // starting afresh.
  const bool outer = c->nImbrication == 0;
  // Measures without a device context are taken on the screen in the
  // default font.
  win::HDC dc = c->hDC;
  bool screen = false;
  win::HGDIOBJ oldFont = 0;
  if (!dc && mode != GDI_LIB_EPURE && mode != GDI_LIB_LIBERE) {
    // Drawing has no target without the caller's device context, so only a measure may borrow the
    // screen.
    if (Dessine(mode) || !(dc = win::GetDC(0))) return -1;
    screen = true;
    oldFont = win::SelectObject(dc, hGDI_PoliceDefaut());
  }
  if (outer) {
    s.nLigne = 0;
    s.nMnemonique = -1;
    s.lTexte = c->lTexte;
    s.lFond = c->lFond;
    win::RECT area = c->rcZone;
    s.x = area.left;
    s.y = 0;
    s.bFocus = false;
    std::memset(s.marques, 0, sizeof s.marques);
    s.nEpure = s.nGarde = 0;
    s.bGarde = s.bVuGarde = false;
    // The sample has accents, a capital and a descender, which stand for a full line. Without a
    // device context the former value stays.
    if (dc) s.nHauteurLigne = static_cast<std::uint16_t>(win::GetTextExtent(dc, "Ep\xE9W\xFC", 5) >> 16);
  }
  Passe pass(owner, c, dc, mode, 0);
  const char* p = text;
  bool ok = pass.Rend(p);
  std::int32_t answer = ok ? (pass.Reponse() ? pass.Reponse() : pass.Couverture()) : pass.Erreur();
  // Drawn last, so that no later text or picture of the caption covers the frame.
  if (outer && ok && mode == GDI_LIB_FOCUS && s.bFocus) win::DrawFocusRect(dc, &s.rcFocus);
  if (outer && ok && mode == GDI_LIB_EPURE) {
    const char* kept = s.bVuGarde ? s.szGarde : s.szEpure;
    int n = s.bVuGarde ? s.nGarde : s.nEpure;
    // The buffers have no terminator, so the counted characters are copied and the zero is added
    // after them.
    std::memmove(text, kept, static_cast<std::size_t>(n));
    text[n] = 0;
  }
  if (screen) {
    win::SelectObject(dc, oldFont);
    win::ReleaseDC(0, dc);
  }
  return answer;
}

std::int16_t nGDI_LargeurLibelle(const GDI_Police* font, const char* text) {
  // A text without codes needs no pass of the renderer.
  if (!bGDI_LibelleRiche(text, 0)) return nGDI_LargeurTexte(font, text);
  char copy[GDI_LIB_TAILLE_MAX + 1];
  std::strncpy(copy, text, GDI_LIB_TAILLE_MAX);
  copy[GDI_LIB_TAILLE_MAX] = 0;
  win::HDC dc = win::GetDC(0);
  win::HGDIOBJ old = win::SelectObject(dc, font ? hGDI_Police(font) : hGDI_PoliceDefaut());
  // No cache flag, so named pictures are loaded and released within the measure.
  GDI_ContexteLibelle c{};
  c.lTexte = GDI_COUL_SYSTEME;
  c.lFond = GDI_COUL_TRANSPARENT;
  c.hDC = dc;
  // No real area applies here; 32000 still fits a signed 16-bit coordinate.
  c.rcZone = win::RECT{0, 0, 32000, 32000};
  std::int32_t size = nGDI_DessineLibelle(nullptr, &c, copy, GDI_LIB_MESURE);
  win::SelectObject(dc, old);
  win::ReleaseDC(0, dc);
  // A negative answer carries no width, so the raw text is measured instead, codes included.
  return size < 0 ? nGDI_LargeurTexte(font, text) : static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(size)));
}

namespace {

// A control's caption context and the caption whose pictures it holds.
struct LibelleObjet {
  GDI_ContexteLibelle stContexte;
  // The caption last prepared, cut to the renderer's length. Comparing with it decides whether the
  // pictures have to change.
  char szTexte[GDI_LIB_TAILLE_MAX + 1];
};

LibelleObjet* Objet(win::FARPTR slot) { return static_cast<LibelleObjet*>(win::PtrFromFar(slot, sizeof(LibelleObjet))); }

// Looks at the raw bytes for ESC B N, without parsing the other commands.
bool NommeImage(const char* text) {
  for (const char* p = text; (p = std::strchr(p, ESC)) != nullptr; ++p)
    if (p[1] == 'B' && p[2] == 'N') return true;
  return false;
}

// One pass of `mode` over a copy of a text (the passes write into it).
void Passe1(FEN_Contexte* owner, GDI_ContexteLibelle* c, const char* text, std::int16_t mode) {
  char copy[GDI_LIB_TAILLE_MAX + 1];
  std::strncpy(copy, text, GDI_LIB_TAILLE_MAX);
  copy[GDI_LIB_TAILLE_MAX] = 0;
  nGDI_DessineLibelle(owner, c, copy, mode);
}

// The picture cache moves between a control's context and the one a
// drawing lays out with.
void PrendCache(GDI_ContexteLibelle* to, const GDI_ContexteLibelle& from) {
  // Count, capacity and pointer describe one block and must travel together: a pass may enlarge
  // the cache and move it, so the owner has to take them back afterwards.
  to->wFlags = from.wFlags;
  to->nCapacite = from.nCapacite;
  to->nNombre = from.nNombre;
  to->lpCache = from.lpCache;
}

}  // namespace

// Returns the slot's value to store: the same block when there was one, otherwise a new one, or 0.
// The caption's pictures are held with one use each until the text changes.
win::FARPTR lGDI_PrepareLibelle(win::FARPTR slot, FEN_Contexte* owner, const char* text, bool force) {
  LibelleObjet* l = Objet(slot);
  if (!text) text = "";
  if (!l) {
    // A caption that names no picture costs no memory unless the caller insists.
    if (!force && !NommeImage(text)) return 0;
    l = static_cast<LibelleObjet*>(pMEM_AlloueSansErreur(sizeof(LibelleObjet)));
    if (!l) return 0;
    std::memset(l, 0, sizeof *l);
    // Set before the list is made, because bRUN_InitListeImages allocates nothing without it.
    l->stContexte.wFlags = GDI_LIB_CACHE;
    if (!bRUN_InitListeImages(&l->stContexte, 0, nullptr, 0)) {
      bMEM_Libere(l);
      return 0;
    }
  }
  // Preparing the same text again changes nothing, so repeated calls do not pile up uses.
  if (std::strncmp(l->szTexte, text, GDI_LIB_TAILLE_MAX) != 0) {
    GDI_ContexteLibelle& c = l->stContexte;
    c.hDC = 0;
    c.nImbrication = 0;
    // The old caption's pictures given back, the new one's taken (a
    // measure adds one use of each).
    if (NommeImage(l->szTexte)) Passe1(owner, &c, l->szTexte, GDI_LIB_LIBERE);
    // Runs after the old text's release, so a picture common to both, if that was its last use, is
    // freed and loaded again.
    if (NommeImage(text)) Passe1(owner, &c, text, GDI_LIB_MESURE);
    std::strncpy(l->szTexte, text, GDI_LIB_TAILLE_MAX);
    l->szTexte[GDI_LIB_TAILLE_MAX] = 0;
  }
  return win::FarFromPtr(l);
}

// Points into the slot's block and ends with it; null for an empty slot.
GDI_ContexteLibelle* pstGDI_ContexteLibelle(win::FARPTR slot) {
  LibelleObjet* l = Objet(slot);
  return l ? &l->stContexte : nullptr;
}

// Takes the slot by value, so the caller's copy still holds the old pointer and must be cleared
// there.
void vGDI_LibereContexteLibelle(win::FARPTR slot) {
  LibelleObjet* l = Objet(slot);
  if (!l) return;
  bRUN_LibereListeImages(&l->stContexte);
  bMEM_Libere(l);
}

// One context per window, made at the first request and owned by the window until
// vGDI_LibereImagesCellules.
GDI_ContexteLibelle* pstGDI_ImagesCellules(FEN_Contexte* w) {
  if (!w) return nullptr;
  if (auto* c = static_cast<GDI_ContexteLibelle*>(win::PtrFromFar(w->lpImagesCellules, sizeof(GDI_ContexteLibelle))))
    return c;
  auto* c = static_cast<GDI_ContexteLibelle*>(pMEM_AlloueSansErreur(sizeof(GDI_ContexteLibelle)));
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  // GDI_LIB_GARDE turns off use counting, so a picture stays loaded between drawings.
  c->wFlags = GDI_LIB_CACHE | GDI_LIB_GARDE;
  if (!bRUN_InitListeImages(c, 0, nullptr, 0)) {
    bMEM_Libere(c);
    return nullptr;
  }
  w->lpImagesCellules = win::FarFromPtr(c);
  return c;
}

void vGDI_LibereImagesCellules(FEN_Contexte* w) {
  auto* c = w ? static_cast<GDI_ContexteLibelle*>(win::PtrFromFar(w->lpImagesCellules, sizeof(GDI_ContexteLibelle)))
              : nullptr;
  if (!c) return;
  bRUN_LibereListeImages(c);
  bMEM_Libere(c);
  // Cleared so that the next request makes a new context instead of finding the freed one.
  w->lpImagesCellules = 0;
}

// Lends the window's picture cache to the caller's context for one pass. Without that cache the
// caption is drawn with what the context has.
std::int32_t nGDI_DessineAvecImages(FEN_Contexte* w, GDI_ContexteLibelle* c, char* text, std::int16_t mode) {
  GDI_ContexteLibelle* kept = pstGDI_ImagesCellules(w);
  if (!kept) return nGDI_DessineLibelle(w, c, text, mode);
  const GDI_ContexteLibelle own = *c;
  PrendCache(c, *kept);
  // The caller's wish for magenta transparency is added for this pass only.
  c->wFlags = static_cast<std::uint16_t>(kept->wFlags | (own.wFlags & GDI_LIB_MAGENTA));
  const std::int32_t r = nGDI_DessineLibelle(w, c, text, mode);
  // Must come before the cache goes back, since PrendCache copies the flags too and the caller's
  // magenta would stay with the window.
  c->wFlags = kept->wFlags;
  PrendCache(kept, *c);
  // The caller gets its own cache fields back, as though nothing had been lent.
  PrendCache(c, own);
  return r;
}

// Measures the caption, shifts it as aligned and draws it cut to the area. A control's own cache
// may be passed in and comes back as the passes left it.
std::int32_t nGDI_DessineLibelleAligne(FEN_Contexte* owner, win::HDC dc, const char* text, const win::RECT& area,
                                       std::int32_t fore, std::int32_t back, std::uint16_t align, std::int16_t mode,
                                       GDI_ContexteLibelle* own) {
  char copy[GDI_LIB_TAILLE_MAX + 1];
  std::strncpy(copy, text, GDI_LIB_TAILLE_MAX);
  copy[GDI_LIB_TAILLE_MAX] = 0;
  GDI_ContexteLibelle c{};
  c.lTexte = fore;
  c.lFond = back;
  c.hDC = dc;
  c.rcZone = area;
  if (own) PrendCache(&c, *own);
  std::int32_t size = nGDI_DessineLibelle(owner, &c, copy, GDI_LIB_MESURE);
  // Done before the error test, so an enlarged cache is not lost on an early return.
  if (own) PrendCache(own, c);
  if (size == -1) return size;
  if (size < 0) size = 0;  // a strip declared or an offset set: no size to place by
  const int w = static_cast<std::uint16_t>(size), h = static_cast<std::uint16_t>(size >> 16);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  // In an area 200 wide a caption of 60 is moved by 70 when centred and by 140 when set right.
  if (align & GDI_ALIGNE_CENTRE) c.nDecalageX = static_cast<std::int16_t>((aw - w) / 2);
  else if (align & GDI_ALIGNE_DROITE) c.nDecalageX = static_cast<std::int16_t>(aw - w);
  // Without a vertical flag the caption is centred: a height of 16 in an area of 40 starts 12
  // down. A taller one gets a negative start.
  int dy = (align & GDI_ALIGNE_BAS) ? ah - h : (align & GDI_ALIGNE_HAUT) ? 0 : (ah - h) / 2;
  int saved = win::SaveDC(dc);
  // The zone moved below may reach outside the area, so the device context is cut to the area
  // itself.
  win::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  c.rcZone.top = static_cast<std::int16_t>(area.top + dy);
  // The zone keeps at least the area's height, and a taller caption gets its full height, so that
  // only the clipping cuts it.
  c.rcZone.bottom = static_cast<std::int16_t>(c.rcZone.top + std::max(h, ah));
  std::int32_t drawn = nGDI_DessineLibelle(owner, &c, copy, mode);
  win::RestoreDC(dc, saved);
  if (own) {
    // The use the measure took is given back: the control's own stays.
    if (NommeImage(text)) Passe1(owner, &c, text, GDI_LIB_LIBERE);
    PrendCache(own, c);
  }
  return drawn;
}

}  // namespace kv
