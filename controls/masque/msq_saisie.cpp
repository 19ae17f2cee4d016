// Typing through a mask: which character each position takes, in overwrite
// mode over a picture (dates, times, text masks) or in insert mode
// (character filters, numeric texts).
#include <cctype>
#include <cstring>

#include "controls/masque/msq.h"

namespace kv {
namespace {

using Len = std::int16_t;

Len Longueur(const char* s) { return static_cast<Len>(std::strlen(s)); }

// The French keyboard's unshifted digit row stands for 1 to 9 and 0.
char Chiffre(char c) {
  static const char kRangee[] = "&\xE9\"'(-\xE8_\xE7\xE0";
  if (c >= '0' && c <= '9') return c;
  // A NUL is kept away from strchr, which would find the string's terminator and give an index
  // past the last digit.
  const char* p = c ? std::strchr(kRangee, c) : nullptr;
  if (!p) return 0;
  auto k = p - kRangee;
  // The place in the row gives the digit: '&' at 0 gives '1', '-' at 5 gives '6', and the last
  // key, at 9, gives '0'.
  return static_cast<char>(k == 9 ? '0' : '1' + k);
}

// Accented lower-case letters count as letters; their capital is plain.
char Majuscule(char c) {
  static const char kAccents[] = "\xE9\xE2\xE0\xE7\xEA\xEB\xE8\xEF\xEE\xFB\xF9";
  // Read with the index found in kAccents, so both strings must keep the same length and order.
  static const char kBases[] = "EAACEEEIIUU";
  const char* p = c ? std::strchr(kAccents, c) : nullptr;
  if (p) return kBases[p - kAccents];
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
bool Lettre(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalpha(u) || (u >= 0x80 && Majuscule(c) != c);
}
bool Chiffre09(char c) { return c >= '0' && c <= '9'; }

// Input positions of the picture masks.
bool PositionSaisie(char m, std::int16_t kind) {
  // strchr also finds the terminator, so `m` is tested first: the mask's end must not pass for an
  // input position.
  if (kind == MSQ_TEXTE) return m && std::strchr("9?ACLal", m);
  return m && std::strchr("ACHJMSachjms", m);
}

// The place of position `at` in its run of the same letter (0 first).
Len RangDansSuite(const char* mask, Len at) {
  // Case is ignored. In JJ/MM/AAAA, position 4 has rank 1 and position 6, which starts a new run,
  // rank 0.
  Len k = 0;
  char m = static_cast<char>(std::toupper(static_cast<unsigned char>(mask[at])));
  while (at - k > 0 && std::toupper(static_cast<unsigned char>(mask[at - k - 1])) == m) ++k;
  return k;
}

// The text padded to `n` positions: '_' for an input position, the mask's
// own character for a literal.
void Complete(const char* mask, char* text, Len n, std::int16_t kind) {
  // `text` needs room for n + 1 characters and `mask` must hold n. A text already that long is
  // left whole, not cut.
  Len k = Longueur(text);
  if (k >= n) return;
  for (; k < n; ++k) text[k] = PositionSaisie(mask[k], kind) ? '_' : mask[k];
  text[n] = 0;
}

// Kind 1, 2 or 3: the character for input position `at`, 0 when refused;
// `*back` when the two-digit value it completes is out of range.
char Accepte(const char* mask, const char* text, Len at, char c, std::int16_t kind, bool* back) {
  char m = mask[at];
  char u = static_cast<char>(std::toupper(static_cast<unsigned char>(m)));
  if (kind == MSQ_TEXTE) {
    switch (m) {
      case '9': return Chiffre(c);
      case '?': return c;
      case 'A': return Chiffre09(c) ? c : Lettre(c) ? Majuscule(c) : 0;
      case 'L': return Lettre(c) ? Majuscule(c) : 0;
      case 'a':
        return Chiffre09(c) || Lettre(c) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : 0;
      case 'l': return Lettre(c) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : 0;
      case 'C': return c == ' ' || c == '\t' ? c : Chiffre(c);
      default: return 0;
    }
  }
  char d = Chiffre(c);
  if (!d) return 0;
  Len rank = RangDansSuite(mask, at);
  // Only a second position looks back. A '_' before it falls outside 0 to 9, so `value` stays -1
  // and the range checks are passed over; '3' followed by '5' gives 35.
  int first = rank == 1 ? text[at - 1] - '0' : -1;
  int value = first >= 0 && first <= 9 ? first * 10 + (d - '0') : -1;
  if (kind == MSQ_DATE) {
    if (u == 'M' && rank == 0 && d > '1') return 0;
    if (value < 0) return d;
    // A day such as 35 is not refused here: `*back` tells Image to blank this position and return
    // the caret to the first digit.
    if (u == 'J' && rank == 1 && (value < 1 || value > 31)) *back = true;
    // A month such as 13 is refused outright, so the caret stays on the second digit.
    if (u == 'M' && rank == 1 && (value < 1 || value > 12)) return 0;
    return d;
  }
  if (rank == 0 && u == 'H' && d > '2') return 0;
  // With the first digit held to 0 to 5, a second digit cannot take minutes or seconds past 59 and
  // needs no check.
  if (rank == 0 && (u == 'M' || u == 'S') && d > '5') return 0;
  if (value >= 0 && rank == 1 && u == 'H' && value > 23) *back = true;
  return d;
}

// Overwrite mode over a picture (kinds 1 to 3).
std::int16_t Image(const char* mask, char* text, char c, Len* caret, Len selEnd, std::int16_t* full, std::int16_t kind) {
  Len n = Longueur(mask);
  Len at = *caret;
  if (selEnd > at) {
    // Padding first makes the text reach the selection's end, so the loop below writes inside the
    // string. The blanks stay even if the key is then refused.
    Complete(mask, text, selEnd < n ? selEnd : n, kind);
    for (Len k = at; k < selEnd && k < n; ++k) text[k] = PositionSaisie(mask[k], kind) ? '_' : mask[k];
  }
  if (c == MSQ_SUPPR || c == MSQ_RETOUR) {
    // Both keys drop everything from the caret on, not just one character.
    if (at < Longueur(text)) text[at] = 0;
    if (c == MSQ_RETOUR && at > 0) {
      // Backspace steps over literals to the input position before them: in JJ/MM, "12/" with the
      // caret at 3 becomes "1_" with the caret at 1.
      do --at;
      while (at > 0 && !PositionSaisie(mask[at], kind));
      Complete(mask, text, at, kind);
      // The steps back stop at 0 even on a literal, so the mask decides again what stands here.
      text[at] = PositionSaisie(mask[at], kind) ? '_' : mask[at];
      text[at + 1] = 0;
      *caret = at;
    }
    return 1;
  }
  if (at >= n) {
    *full = 1;
    return 0;
  }
  if (static_cast<unsigned char>(c) < 32) return 0;
  // The text must reach the caret before Accepte reads the character in front of it.
  Complete(mask, text, at, kind);
  // The literal under the caret is taken when typed as it stands.
  if (!PositionSaisie(mask[at], kind) && c == mask[at]) {
    // When the character is appended, the terminator is put one place further before the old one
    // is overwritten.
    if (at >= Longueur(text)) text[at + 1] = 0;
    text[at++] = c;
  } else {
    // Literals are written on the way to the next input position: a 0 typed at position 2 of JJ/MM
    // puts '/' there and the 0 at 3.
    while (at < n && !PositionSaisie(mask[at], kind)) {
      if (at >= Longueur(text)) text[at + 1] = 0;
      text[at] = mask[at];
      ++at;
    }
    if (at >= n) {
      *caret = at;
      *full = 1;
      return 0;
    }
    bool back = false;
    char put = Accepte(mask, text, at, c, kind, &back);
    // A refused character still leaves the literals passed above in the text and the caret after
    // them.
    if (!put) {
      *caret = at;
      return 0;
    }
    if (at >= Longueur(text)) text[at + 1] = 0;
    if (back) {
      text[at] = '_';
      *caret = static_cast<Len>(at - 1);
      return 0;
    }
    // On an append this is the terminator, so putting it back after a failed date check also
    // shortens the text again.
    char before = text[at];
    text[at] = put;
    // The whole date is checked once no position is blank: in JJ/MM/AA, 31/02/24 is refused at its
    // last digit and the caret returns to the start.
    if (kind == MSQ_DATE && Longueur(text) >= n && !std::strchr(text, '_') && bMSQ_DateIncorrecte(text, mask)) {
      text[at] = before;
      *caret = 0;
      return 0;
    }
    ++at;
  }
  // Literals after the character are filled in at once, so the caret waits on an input position:
  // "12" in JJ/MM becomes "12/" with the caret at 3.
  while (at < n && !PositionSaisie(mask[at], kind)) {
    if (at >= Longueur(text)) text[at + 1] = 0;
    text[at] = mask[at];
    ++at;
  }
  *caret = at;
  if (at >= n) *full = 1;
  return 1;
}

// Insert mode: removes [from, to) of the text.
void Retire(char* text, Len from, Len to) {
  Len n = Longueur(text);
  // The end is brought back to the text's length, so Delete at the very end removes nothing.
  if (to > n) to = n;
  if (from >= to) return;
  // The extra character is the terminator, which moves with the tail.
  std::memmove(text + from, text + to, static_cast<std::size_t>(n - to + 1));
}

void Insere(char* text, Len at, char c) {
  Len n = Longueur(text);
  // Nothing here bounds the buffer: both callers turn down a text already at `maximum` first, and
  // `at` must not lie past the terminator.
  std::memmove(text + at + 1, text + at, static_cast<std::size_t>(n - at + 1));
  text[at] = c;
}

// Delete and Backspace in insert mode: a CR-LF pair goes as one.
void Efface(char* text, Len* caret, char c) {
  Len at = *caret;
  if (c == MSQ_SUPPR) {
    Retire(text, at, text[at] == '\r' && text[at + 1] == '\n' ? at + 2 : at + 1);
    return;
  }
  if (at == 0) return;
  // Two characters are looked at only from position 2 on, so the start of the buffer is not
  // overrun.
  Len from = at >= 2 && text[at - 2] == '\r' && text[at - 1] == '\n' ? at - 2 : at - 1;
  Retire(text, from, at);
  *caret = from;
}

// Kind 4: the character a filter lets in (0 refused).
char Filtre(std::int16_t filter, char c, Len at) {
  const MSQ_Intl& s = *pstMSQ_Intl();
  unsigned char u = static_cast<unsigned char>(c);
  bool blank = c == ' ';
  switch (filter) {
    case 0: case 3: return c;
    case 1: return at == 0 ? Majuscule(c) : c;
    case 2: return Lettre(c) ? Majuscule(c) : c;
    case 4: return Lettre(c) || blank ? c : 0;
    case 5: return Lettre(c) || Chiffre09(c) || blank ? c : 0;
    // Chiffre also takes the unshifted digit row, so '&' enters as '1'.
    case 6: return blank ? c : Chiffre(c);
    case 7: return Lettre(c) ? Majuscule(c) : blank ? c : 0;
    case 8: return Lettre(c) ? Majuscule(c) : Chiffre09(c) || blank ? c : 0;
    // Plain digits only: '(' and '-' belong to this filter, and Chiffre would turn them into 5 and
    // 6.
    case 9: return Chiffre09(c) || std::strchr("(.- )/", c) ? c : 0;
    case 10:
      if (std::isalnum(u) || std::strchr("$%'@{}~!#()-_.\\:", c)) return c;
      return s.bNomsLongs && (blank || u > 128) ? c : 0;
    case 11: case 12: return Chiffre(c);
    case 13: case 14: {
      // An identifier: digits and '_' are let in after the first position, which must be a letter.
      bool ok = Lettre(c) || (at > 0 && (Chiffre09(c) || c == '_'));
      return !ok ? 0 : filter == 14 ? Majuscule(c) : c;
    }
    case 15: return Chiffre09(c) || std::strchr("., -+", c) ? c : 0;
    default: return 0;
  }
}

// What a numeric mask or text holds: sign, digits before and after the
// decimal separator, exponent (with a sign of its own, and digits).
struct Nombre {
  // Positions in the string, -1 when absent; a test such as `at > t.signe` therefore holds at
  // position 0 of an unsigned text.
  Len signe = -1, separateur = -1, exposant = -1, signeExposant = -1;
  Len entiers = 0, decimales = 0, chiffresExposant = 0;
};
Nombre Lit(const char* s, char decimal) {
  Nombre n;
  for (Len k = 0; s[k]; ++k) {
    char c = s[k];
    // A sign met after the E is the exponent's. With ',' as decimal, "+999,99E+99" has its signs
    // at 0 and 8, its separator at 4, its E at 7, and 3, 2 and 2 digits.
    if (c == '+' || c == '-') (n.exposant < 0 ? n.signe : n.signeExposant) = k;
    else if (c == decimal && n.exposant < 0) n.separateur = k;
    else if (c == 'E' || c == 'e') n.exposant = k;
    else if (Chiffre09(c))
      ++(n.exposant >= 0 ? n.chiffresExposant : n.separateur >= 0 ? n.decimales : n.entiers);
  }
  return n;
}

// Kind 5: a numeric text in insert mode.
std::int16_t Numerique(const char* mask, char* text, char c, Len* caret, std::int16_t* full, std::int16_t maximum) {
  const char decimal = pstMSQ_Intl()->cDecimal;
  const Nombre m = Lit(mask, decimal);
  const Nombre t = Lit(text, decimal);
  Len at = *caret;
  Len n = Longueur(text);
  auto pleine = [&](const Nombre& v) {
    // A mask with a separator is full on its decimals, since after the last integer digit the
    // separator can still be typed.
    return m.separateur >= 0 ? v.decimales >= m.decimales : v.entiers >= m.entiers;
  };
  if (n >= maximum) {
    *full = 1;
    return 0;
  }
  char put = 0;
  // Without a sign in the mask, '-' is the digit row's 6.
  if ((c == '+' || c == '-') && (m.signe >= 0 || m.signeExposant >= 0)) {
    // One mantissa sign, typed at the start or before any digit; it is then put at position 0
    // wherever the caret stood.
    bool mantisse = m.signe >= 0 && t.signe < 0 && t.exposant < 0 &&
                    (at == 0 || (t.separateur < 0 && t.entiers == 0 && t.decimales == 0));
    // The exponent's sign goes directly after the E and nowhere else: at 3 in "12E".
    bool exposant = m.signeExposant >= 0 && t.exposant >= 0 && t.signeExposant < 0 && at == t.exposant + 1;
    if (mantisse || exposant) put = c;
    if (mantisse) at = 0;
  } else if ((c == decimal || c == '.') && m.separateur >= 0 && t.separateur < 0 && t.exposant < 0 && at > t.signe) {
    // The digits after the caret become decimals and must fit the mask: with two decimals, a
    // separator in "1234" is refused at 1 and taken at 2.
    Len after = 0;
    for (Len k = at; k < n; ++k) after = static_cast<Len>(after + Chiffre09(text[k]));
    if (after <= m.decimales) put = decimal;
  } else if ((c == 'E' || c == 'e') && m.exposant >= 0 && t.exposant < 0 && at > t.signe) {
    put = c;
  } else {
    // When the mask has a mantissa sign, '-' keeps that meaning, so the unshifted digit row is not
    // translated.
    char d = m.signe >= 0 ? (Chiffre09(c) ? c : 0) : Chiffre(c);
    if (!d || at <= t.signe) return 0;
    if (t.exposant >= 0 && at > t.exposant) {
      if (t.chiffresExposant >= m.chiffresExposant) return 0;
    } else if (t.separateur >= 0 && at > t.separateur) {
      if (t.decimales >= m.decimales) return 0;
    } else if (t.entiers >= m.entiers) {
      return 0;
    } else if (t.separateur >= 0 && at == t.separateur) {
      text[at] = 0;
    }
    put = d;
  }
  if (!put) return 0;
  Insere(text, at, put);
  *caret = static_cast<Len>(at + 1);
  // Counted again on the new text, since the digit just put in may be the last one the mask
  // allows.
  if (pleine(Lit(text, decimal)) || Longueur(text) >= maximum) *full = 1;
  return 1;
}

}  // namespace

// Sends the key to the picture, filter or numeric code and returns 1 when it was taken, 0 when
// refused. `*full` is set to 1 but not cleared, so the caller must reset it before the call.
std::int16_t nMSQ_AppliqueTouche(const char* mask, char* text, char character, std::int16_t* caret,
                                 std::int16_t selEnd, std::int16_t* full, std::int16_t maximum,
                                 std::int16_t filter, std::int16_t kind) {
  // With no mask or filter to apply, the answer is 1 and the text is left untouched.
  if ((filter == 0 && (!mask || !*mask)) || (!mask && kind != MSQ_FILTRE)) return 1;
  if (kind == MSQ_DATE || kind == MSQ_HEURE || kind == MSQ_TEXTE)
    return Image(mask, text, character, caret, selEnd, full, kind);
  if (kind != MSQ_FILTRE && kind != MSQ_NUMERIQUE) return 0;
  // The selection goes before the key is judged: a full text can be typed over, but a refused key
  // has still removed it.
  if (selEnd > *caret) Retire(text, *caret, selEnd);
  if (character == MSQ_SUPPR || character == MSQ_RETOUR) {
    Efface(text, caret, character);
    return 1;
  }
  // The cast lets accented characters through; as signed chars they would be negative and fall
  // under 32.
  if (static_cast<unsigned char>(character) < 32) return 0;
  if (kind == MSQ_NUMERIQUE) return Numerique(mask, text, character, caret, full, maximum);
  if (filter < 0 || filter >= MSQ_NB_FILTRES) return 0;
  if (Longueur(text) >= maximum) {
    *full = 1;
    return 0;
  }
  char put = Filtre(filter, character, *caret);
  if (!put) return 0;
  Insere(text, *caret, put);
  ++*caret;
  if (Longueur(text) >= maximum) *full = 1;
  return 1;
}

}  // namespace kv
