// Other functions of the general library: raw and key-image conversions
// between values and bytes, the text clipboard, the display-formatting
// switch, translated messages, the words of a 32-bit value, message
// libraries, the typographic point of printing and the current language.
#include <cstring>
#include <string>

#include "controls/masque/msq_format.h"
#include "core/dynapi.h"
#include "core/loc.h"
#include "core/msg.h"
#include "core/prj.h"
#include "output/imp_point.h"
#include "sb/classes.h"
#include "sb/composants.h"
#include "sb/sb.h"
#include "vazovar/chg_desc.h"
#include "vazovar/fen.h"
#include "sb/lib_etat.h"
#include "win/clipboard.h"
#include "win/memory.h"

namespace kv {
namespace {

std::int16_t Octets(const void* p, std::size_t n) {
  return nLIB_ResultatTexte(static_cast<const char*>(p), static_cast<std::uint16_t>(n));
}

// Value bytes, most significant first.
std::string Inverse(const void* p, std::size_t n) {
  std::string s(static_cast<const char*>(p), n);
  return std::string(s.rbegin(), s.rend());
}

// Key image of a real: bytes from the most significant; positive values
// get the sign bit, negative ones every bit inverted.
std::string ImageReel(std::string s) {
  if (static_cast<std::uint8_t>(s[0]) & 0x80) {
    for (char& c : s) c = static_cast<char>(~c);
  } else {
    s[0] = static_cast<char>(s[0] | 0x80);
  }
  return s;
}

std::string ImageReel6(const std::uint8_t* b) {
  if (!b[0]) return std::string("\x80\0\0\0\0\0", 6);
  std::uint64_t frac = 0;
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | b[i];
  std::uint16_t sign = static_cast<std::uint16_t>((frac >> 39) & 1);
  std::uint16_t w = static_cast<std::uint16_t>(sign << 15 | b[0] << 7 | ((frac >> 32) & 0x7F));
  std::string s;
  s += static_cast<char>(w >> 8);
  s += static_cast<char>(w);
  for (int k = 3; k >= 0; --k) s += static_cast<char>(frac >> (8 * k));
  return ImageReel(s);
}

std::int16_t Convert() {
  vLIB_VerifNbParam(1);
  std::uint8_t t = cLIB_Type(1);
  if (bLIB_TypeTexte(t)) return Octets(pLIB_Valeur(1), wLIB_Taille(1) - 1u);
  if (!bLIB_TypeNumerique(t)) vLIB_ErreurTypeParam(1);
  const auto* b = static_cast<const std::uint8_t*>(pLIB_Valeur(1));
  std::string s;
  switch (t) {
    case TYP_OCTET: s.assign(1, static_cast<char>(b[0])); break;
    case TYP_ENTIER: s = Inverse(b, 2), s[0] = static_cast<char>(s[0] ^ 0x80); break;
    case TYP_ENTIERNS: s = Inverse(b, 2); break;
    case TYP_LONG: case TYP_MOT4: s = Inverse(b, 4), s[0] = static_cast<char>(s[0] ^ 0x80); break;
    case TYP_REEL4: s = ImageReel(Inverse(b, 4)); break;
    case TYP_REEL6: s = ImageReel6(b); break;
    case TYP_REEL8: s = ImageReel(Inverse(b, 8)); break;
    default:  // decimal: five words from the most significant
      for (int w = 4; w >= 0; --w) s += Inverse(b + 2 * w, 2);
      s[0] = static_cast<char>(s[0] ^ 0x80);
      break;
  }
  return Octets(s.data(), s.size());
}

std::int16_t ConvertT() {
  vLIB_VerifNbParam(1);
  std::uint8_t t = cLIB_Type(1);
  if (bLIB_TypeTexte(t)) return Octets(pLIB_Valeur(1), wLIB_Taille(1) - 1u);
  if (!bLIB_TypeNumerique(t)) vLIB_ErreurTypeParam(1);
  std::size_t n = t == TYP_DECIMAL ? 0 : wLIB_Taille(1);
  return Octets(pLIB_Valeur(1), n);
}

// The first n bytes of text argument 1; a shorter text is refused.
const void* Debut(std::size_t n) {
  const char* t = pszLIB_Texte(1);
  if (wLIB_Taille(1) - 1u < n) vLIB_ErreurMessage(2635);
  return t;
}

std::int16_t ConvertL() {
  vLIB_VerifNbParam(1);
  std::int32_t v;
  std::memcpy(&v, Debut(4), 4);
  return nLIB_ResultatLong(v);
}

std::int16_t ConvertN() {
  vLIB_VerifNbParam(1);
  double v;
  std::memcpy(&v, Debut(8), 8);
  return nLIB_ResultatReel(v);
}

// A text of exactly n characters: the text cut to n, or completed with
// zero bytes (never read past its end).
std::int16_t RecupChzDansChSB() {
  vLIB_VerifNbParam(2);
  const char* t = pszLIB_Texte(1);
  std::int16_t n = nLIB_Entier(2);
  if (n < 0) vLIB_ErreurMessage(2635);
  std::string s(t, strnlen(t, wLIB_Taille(1) - 1u));
  s.resize(static_cast<std::size_t>(n), '\0');
  return Octets(s.data(), s.size());
}

// With two arguments the first would be taken as a bitmap handle; no
// bitmap made by the runtime can be named that way, so the form places
// nothing.
std::int16_t VersPressePapier() {
  vLIB_VerifNbParamEntre(1, 2);
  if (nLIB_NbParam() == 2) return nLIB_ResultatEntier(0);
  const char* t = pszLIB_Texte(1);
  std::size_t n = wLIB_Taille(1);
  if (!win::OpenClipboard(0)) return nLIB_ResultatEntier(0);
  win::EmptyClipboard();
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, static_cast<win::DWORD>(n));
  bool ok = false;
  if (h) {
    std::memcpy(win::GlobalLock(h), t, n);
    win::GlobalUnlock(h);
    ok = win::SetClipboardData(win::CF_TEXT, h) != 0;
  }
  win::CloseClipboard();
  return nLIB_ResultatEntier(ok ? 1 : 0);
}

std::int16_t PressePapier() {
  vLIB_VerifNbParam(0);
  std::string s;
  if (win::OpenClipboard(0)) {
    if (win::HGLOBAL h = win::GetClipboardData(win::CF_TEXT)) {
      if (const char* p = static_cast<const char*>(win::GlobalLock(h))) {
        s.assign(p, strnlen(p, win::GlobalSize(h)));
        win::GlobalUnlock(h);
      }
    }
    win::CloseClipboard();
  }
  if (s.size() > 65000) s.resize(65000);
  return Octets(s.data(), s.size());
}

std::int16_t FormatAffichage() {
  vLIB_VerifNbParam(1);
  std::int16_t n = nLIB_Entier(1);
  bool old = bMSQ_SansFormat();
  vMSQ_FixeSansFormat(n != 0);
  return nLIB_ResultatEntier(old ? 1 : 0);
}

[[noreturn]] void MessageInvalide() { vLIB_ErreurMessage(3713); }

// The message list of the current window's description, or none.
dyn::Espace MessagesFenetre(DYN_HandleObjet* root) {
  const FEN_Contexte* w = pstFEN_ContexteCourantValide();
  const auto* d = w && w->lpSource ? static_cast<const CHG_DescFenetre*>(win::PtrFromFar(w->lpSource)) : nullptr;
  if (!d) return {};
  *root = d->hMessage;
  return dyn::espDynReference(d->lpMessage);
}

// The message list of the component whose method runs, or none.
dyn::Espace MessagesComposant(DYN_HandleObjet* root) {
  std::uint16_t cls = 0;
  const char* name = nullptr;
  dyn::Espace space{};
  if (!bWrClasseCourante(&cls, &name)) return {};
  DYN_HandleObjet r = nWrComposantClasse(cls, &space);
  if (!space || !bCHG_HandleValide(space, r) || dyn::nDynTaille(space, r) < CMP::RACINE) return {};
  const auto* p = static_cast<const std::uint8_t*>(dyn::pDynObjet(space, r));
  win::FARPTR fp;
  std::memcpy(&fp, p + CMP::MESSAGE, 4);
  std::memcpy(root, p + CMP::H_MESSAGE, 2);
  return dyn::espDynReference(fp);
}

// Entry `i` (0-based) of a message list: a root of text handles.
const char* Entree(dyn::Espace esp, DYN_HandleObjet root, std::int16_t i) {
  if (!esp || !root || i < 0 || !bCHG_HandleValide(esp, root)) return nullptr;
  if (static_cast<std::uint32_t>(i + 1) * 2 > dyn::nDynTaille(esp, root)) return nullptr;
  DYN_HandleObjet h;
  std::memcpy(&h, static_cast<const std::uint8_t*>(dyn::pDynObjet(esp, root)) + 2 * i, 2);
  if (!h || !bCHG_HandleValide(esp, h)) return nullptr;
  const char* text = pszPRJ_TexteLangueObjet(esp, h);
  return text && *text ? text : nullptr;
}

// The application's messages by range: the project's (1-500, 0 addressing
// no entry), the current window's (2000-2500) and the running component's
// (5000-5500).
std::int16_t MessTraduit() {
  vLIB_VerifNbParam(1);
  std::int16_t n = nLIB_Entier(1);
  DYN_HandleObjet root = 0;
  dyn::Espace list{};
  std::int16_t first = 0;
  if (n >= 1 && n <= 500) list = pstPRJ_EspaceMessages(&root), first = 1;
  else if (n >= 2000 && n <= 2500) list = MessagesFenetre(&root), first = 2000;
  else if (n >= 5000 && n <= 5500) list = MessagesComposant(&root), first = 5000;
  const char* text = first ? Entree(list, root, static_cast<std::int16_t>(n - first)) : nullptr;
  if (!text) MessageInvalide();
  return nLIB_ResultatTexte(text);
}

std::int16_t PoidsFort() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatEntier(static_cast<std::int16_t>(static_cast<std::uint32_t>(lLIB_Long(1)) >> 16));
}

std::int16_t PoidsFaible() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatEntier(static_cast<std::int16_t>(lLIB_Long(1) & 0xFFFF));
}

std::int16_t ChargeErreur() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatEntier(nMSG_OuvreFichierMessages(pszLIB_Texte(1)));
}

// The Didot point unless the argument asks for the typographic one (0).
std::int16_t iPoliceDidot() {
  vLIB_VerifNbParamEntre(0, 1);
  dIMP_TaillePoint(nLIB_ParamEntierOptionnel(1, 1) ? IMP_POINT_DIDOT : IMP_POINT_TYPO);
  return 0;
}

std::int16_t Nation() {
  if (nLIB_NbParam() == 0) return nLIB_ResultatEntier(nLOC_Langue());
  vLOC_FixeLangue(nLIB_Entier(1));
  return 0;
}

constexpr LIB_Entree kEntrees[] = {
    {0x188, RecupChzDansChSB}, {0x19C, FormatAffichage},  {0x1A1, Convert},     {0x1A5, iPoliceDidot},
    {0x1A6, ChargeErreur},     {0x1A7, ConvertT},         {0x1A8, ConvertL},    {0x1A9, ConvertN},
    {0x1B1, VersPressePapier}, {0x1B2, PressePapier},     {0x1B8, Nation},      {0x1BB, MessTraduit},
    {0x1BE, PoidsFort},        {0x1BF, PoidsFaible},
};

}  // namespace

const LIB_Groupe kLIB_Divers{kEntrees, std::size(kEntrees)};

}  // namespace kv
