// Variables by name: their values as text (plain or escaped) and their
// assignment from a text.
#include "sb/dbg_variables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sb/etat.h"
#include "sb/sb.h"
#include "vazovar/fen_fonctions.h"

namespace kv {
namespace {

constexpr std::uint16_t RESERVE = 15;  // room kept before the buffer's end for the marks

// The raw text of a value at its storage, by type.
std::string Texte(const WR_Identificateur& id, win::FARPTR fp) {
  const WR_Type& t = id.stTyp;
  std::uint8_t code = TypeCode(t);
  std::uint32_t size = wWrTailleValeur(&t, true);
  const auto* p = static_cast<const char*>(win::PtrFromFar(fp, size));
  if (!p) return {};
  switch (code) {
    case TYP_CAR:
      return std::string(p, 1);
    case TYP_DYN: {
      std::uint16_t h;
      std::memcpy(&h, p, 2);
      const char* s = h ? pWrTexteChaine(h) : "";
      return std::string(s, h ? wWrLongueurChaine(h) : 0);
    }
    case TYP_NUMTEXTE: case TYP_CHF:
      return std::string(p, size);
    case TYP_CHL:
      return std::string(p + 1, static_cast<std::uint8_t>(p[0]));
    case TYP_CHZ:
      return std::string(p, strnlen(p, size));
    case TYP_COMPOSE:
      return std::string(p, size);
    case TYP_OBJET:
      return "{...}";
    case TYP_CLASSE:
      return "<Class>";
    default: {
      if (code < TYP_OCTET || code > TYP_DECIMAL) return "<?>";
      WR_Valeur v{};
      std::memcpy(&v, p, size > sizeof v ? sizeof v : size);
      char buf[64];
      vWrTexteNombre(&v, code, buf);
      return buf;
    }
  }
}

bool EstChaine(std::uint8_t code) { return code == TYP_CAR || (code >= TYP_DYN && code <= TYP_CHZ); }

// The escaped form: quotes around strings, unprintable bytes marked.
std::string Echappe(const std::string& text, bool quoted, std::uint16_t length) {
  std::string out = quoted ? "\"" : "";
  bool inside = false;
  std::size_t room = length > RESERVE ? length - RESERVE : 0;
  for (unsigned char c : text) {
    if (out.size() >= room) {
      out += inside ? "..." : "\033TR...";
      return out;
    }
    bool printable = (c >= 32 && c <= 126) || c >= 161;
    if (!printable) {
      if (!inside) out += "\033TR";
      inside = true;
      out += "(" + std::to_string(c) + ")";
    } else {
      if (inside) out += "\033TS";
      inside = false;
      out += static_cast<char>(c);
    }
  }
  if (quoted) out += inside ? "\033TS\"" : "\"";
  return out;
}

// A window object's value property (a control's value, a window's title...)
// as the window engine gives it, the reference taken from the variable's
// storage once the code has used it, else from its name.
bool ValeurObjet(const char* name, win::FARPTR fp, std::string* text, std::uint8_t* code) {
  WR_RefObjet ref;
  if (fp) {
    const void* p = win::PtrFromFar(fp, sizeof ref);
    if (!p) return false;
    std::memcpy(&ref, p, sizeof ref);
  } else if (!bFEN_AnalyseCible(name, &ref)) {
    return false;
  }
  if (ref.nProp == FEN_PROPRIETE_AUCUNE) ref.nProp = 0;
  WR_Valeur v{};
  vFEN_DonnePropriete(code, &v, &ref);
  if (*code == TYP_DYN) {
    *text = v.w ? std::string(pWrTexteChaine(v.w), wWrLongueurChaine(v.w)) : std::string();
    if (v.w) vWrLibereChaine(v.w);
    return true;
  }
  if (*code < TYP_OCTET || *code > TYP_DECIMAL) return false;
  char buf[64];
  vWrTexteNombre(&v, *code, buf);
  *text = buf;
  return true;
}

}  // namespace

std::uint8_t nDBG_LitVariable(const char* name, const std::uint16_t indexes[3], char* out, std::uint16_t length,
                              std::int16_t escaped) {
  if (length) out[0] = 0;
  WR_Identificateur id{};
  std::uint8_t code = 0;
  std::string text;
  const char* colon = std::strchr(name, ':');
  bool found = !colon && bWrChercheVariable(name, &id);
  if (!colon && (!found || !id.pStock || TypeCode(id.stTyp) == TYP_REFOBJET)) {
    // A window object, whether the code has used it yet or not.
    if (!ValeurObjet(name, found ? id.pStock : 0, &text, &code)) return 0;
  } else {
    // object:member, read through the class layer
    win::FARPTR fp = colon ? lWrAdresseMembre(std::string(name, colon).c_str(), colon + 1, &id.stTyp)
                           : lWrAdresseElement(&id, indexes[0], indexes[1], indexes[2]);
    if (!fp) return 0;
    code = TypeCode(id.stTyp);
    text = Texte(id, fp);
  }
  if (escaped) {
    text = Echappe(text, EstChaine(code), length);
  } else if (length > RESERVE && text.size() > length - 1u) {
    text.resize(length - 1u);
  }
  std::size_t n = text.size() < length ? text.size() : (length ? length - 1u : 0);
  std::memcpy(out, text.data(), n);
  if (length) out[n] = 0;
  return code;
}

std::int16_t bDBG_EcritVariable(const char* name, const std::uint16_t indexes[3], const char* text) {
  WR_Identificateur id{};
  // A member is only read.
  if (std::strchr(name, ':') || !bWrChercheVariable(name, &id)) return 0;
  // A value the language refuses is said by its own error box, but it is
  // not the program's error: no handler of the program catches it, and the
  // run goes on as it was, its registers, status and last error untouched.
  WR_Etat& e = E();
  const WR_Registres before = e.r;
  const std::uint16_t error = e.wDerniereErreur, caught = e.wErreurAttrapee;
  const std::uint16_t status = e.pStatut ? *e.pStatut : 0;
  const std::string message = e.szErreur;
  e.r.ExceptLevel = 0;
  bool written = bWrEcritElement(&id, indexes[0], indexes[1], indexes[2], text);
  e.r.ExceptLevel = before.ExceptLevel;
  if (written) return 1;
  e.r = before;
  e.wDerniereErreur = error;
  e.wErreurAttrapee = caught;
  if (e.pStatut) *e.pStatut = status;
  std::snprintf(e.szErreur, sizeof e.szErreur, "%s", message.c_str());
  return 0;
}

std::int16_t bDBG_FixeModeDebug(std::int16_t on) { return bWrFixeModeDebug(on != 0) ? 1 : 0; }

}  // namespace kv
