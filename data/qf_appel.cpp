// The entry of the database statements: argument checks by group (with
// their conversions), the error capture of a statement and the dispatch to
// the routine of each statement.
#include <cmath>
#include <cstring>

#include "controls/chp_procedures.h"
#include "core/names.h"
#include "data/qf_glue.h"
#include "data/qf_noms.h"
#include "data/xb.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "win/memory.h"
#include "win/task.h"

namespace kv {
namespace {

// While a statement runs the controls take no input; the caller's setting
// comes back on every way out.
struct Occupe {
  // The exchange happens in this initializer: the value handed back is kept for the destructor, so
  // statements nested inside one another unwind to the outermost caller's setting.
  std::int16_t nAvant = nCHP_FixeOccupe(1);
  ~Occupe() { nCHP_FixeOccupe(nAvant); }
  Occupe() = default;
  // A copy would run the destructor twice and lift the input lock while the statement is still at
  // work.
  Occupe(const Occupe&) = delete;
  Occupe& operator=(const Occupe&) = delete;
};

// Statements of one group share their argument checks: GroupeDe maps an index to a group, and
// Verifie has one case per group.
enum Groupe : std::uint8_t {
  G_AUCUN,      // no argument
  G_FICHIER,    // 0 or 1: the file
  G_FERME,      // HFerme: an empty name closes everything
  G_2TEXTES,
  G_1TEXTE,
  G_NUMERO,     // file and record number
  G_CLE,        // 0 to 2: file and key
  G_RECHERCHE,  // file, key and value
  G_PASSE,      // 0 to 2: file and password
  G_REPLACE,
  G_ENTIER,     // exactly one 16-bit integer
  G_VALCLE,
  G_CONVERSION,
  G_MODE,       // 0 or 1 16-bit integer
  G_RESULTAT,   // no argument, a 16-bit result
  G_3TEXTES,
  G_23TEXTES,
  G_POSITION,
  G_RUBRIQUE,
  G_DECRITCLE,
  G_FILTRE,
};

// An index without a case here counts as taking no argument, so a statement added with arguments
// but not listed is refused with 5.
Groupe GroupeDe(int i) {
  switch (i) {
    case 1: case 3: case 9: case 21: case 22: case 25: case 30: case 49: case 50: case 51: case 52: case 54:
    case 55: case 60: case 61: case 62: case 93: case 94: case 106: case 107: return G_FICHIER;
    case 5: return G_FERME;
    case 2: case 28: case 29: case 63: return G_2TEXTES;
    case 65: case 102: return G_1TEXTE;
    case 4: case 10: case 40: case 53: case 78: return G_NUMERO;
    case 11: case 12: case 13: case 14: case 15: case 16: case 19: case 20: case 41: case 42: case 43: case 44:
    case 47: case 48: case 79: case 80: case 81: case 83: case 111: return G_CLE;
    case 17: case 18: case 45: case 46: case 82: return G_RECHERCHE;
    case 23: case 24: return G_PASSE;
    case 26: return G_REPLACE;
    case 27: case 64: case 89: case 90: return G_ENTIER;
    case 31: return G_VALCLE;
    case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 100: return G_CONVERSION;
    case 56: case 58: return G_MODE;
    case 59: case 88: case 110: return G_RESULTAT;
    case 74: case 87: case 101: return G_3TEXTES;
    case 75: case 97: case 103: return G_23TEXTES;
    case 95: case 96: return G_POSITION;
    case 98: return G_RUBRIQUE;
    case 99: return G_DECRITCLE;
    case 105: return G_FILTRE;
    default: return G_AUCUN;
  }
}

// The caller's parallel arrays, not copies: what is written to an entry reaches the caller. Entry
// 0 is the result and the arguments start at 1, while QF_Args numbers its texts from 0.
struct Bloc {
  std::int16_t n;
  win::FARPTR* values;
  std::uint8_t* types;
  std::uint16_t* sizes;
  char* flags;
};

// Type 6 is not numeric here, although the size table of Nombre has an entry for it.
bool Numerique(std::uint8_t t) { return (t >= 2 && t <= 5) || (t >= 7 && t <= 10); }

// A numeric argument as a real; false for any other type.
bool Nombre(const Bloc& b, int i, double* out) {
  // The type code is in the low five bits; the bits above it are masked off before any comparison
  // or table access.
  std::uint8_t t = b.types[i] & 0x1F;
  static const std::uint8_t kTaille[11] = {0, 0, 1, 2, 2, 4, 4, 4, 6, 8, 10};
  // Numerique comes first because it also keeps t inside the table. A place larger than the type
  // needs is accepted, a smaller one is refused before anything is read.
  if (!Numerique(t) || b.sizes[i] < kTaille[t]) return false;
  const void* p = win::PtrFromFar(b.values[i], kTaille[t]);
  if (!p) return false;
  WR_Valeur v{};
  std::memcpy(&v, p, kTaille[t]);
  switch (t) {
    case 2: *out = v.b; break;
    case 3: *out = v.n; break;
    case 4: *out = v.w; break;
    case 5: *out = v.l; break;
    case 7: *out = v.r4; break;
    // The 6-byte real is widened in place, which is harmless because v is a local copy of the
    // argument.
    case 8: vWrReel6VersReel8(&v); *out = v.r8; break;
    case 9: *out = v.r8; break;
    default: {
      // An 80-bit integer scaled by 10^6, least significant word first.
      long double x = 0;
      // Two's complement, with the sign in the top bit of the last word. For -1.5 the stored
      // integer is -1500000, words 1CA0 FFE9 FFFF FFFF FFFF; inverting and adding one with the
      // carry gives E360 0016 0 0 0, that is 22 * 65536 + 58208 = 1500000, then 1.5 with the sign
      // put back.
      bool neg = v.dec[4] & 0x8000;
      std::uint16_t w[5];
      std::memcpy(w, v.dec, sizeof w);
      if (neg) {
        std::uint32_t carry = 1;
        for (auto& k : w) {
          std::uint32_t s = static_cast<std::uint16_t>(~k) + carry;
          k = static_cast<std::uint16_t>(s);
          carry = s >> 16;
        }
      }
      for (int k = 4; k >= 0; --k) x = x * 65536.0L + w[k];
      *out = static_cast<double>((neg ? -x : x) / 1e6L);
    }
  }
  // Infinities and NaN stop here, so the range checks of the callers see finite values.
  return std::isfinite(*out);
}

// A text argument (type 15 with its zero inside its size) at most `max`
// characters long; null otherwise.
const char* Texte(const Bloc& b, int i, std::size_t max = 0xFFFF) {
  if ((b.types[i] & 0x1F) != TYP_CHZ || !b.sizes[i]) return nullptr;
  const char* p = static_cast<const char*>(win::PtrFromFar(b.values[i], b.sizes[i]));
  if (!p) return nullptr;
  std::size_t n = strnlen(p, b.sizes[i]);
  // strnlen answers the full size when it meets no zero. With size 5, "ABCD" and its zero gives 4
  // and passes; five letters without a zero give 5 and are refused.
  return n < b.sizes[i] && n <= max ? p : nullptr;
}

// A searched value of any type, at most 101 bytes, copied with its type.
bool Valeur(const Bloc& b, int i, QF_Valeur* out) {
  std::uint16_t n = b.sizes[i];
  if (n > QF_TAILLE_RECHERCHE) return false;
  // An empty value still needs a valid address, so one byte is asked for even though none is
  // copied.
  const void* p = win::PtrFromFar(b.values[i], n ? n : 1);
  if (!p) return false;
  *out = QF_Valeur{};
  out->bType = b.types[i] & 0x1F;
  out->wTaille = n;
  std::memcpy(out->ab, p, n);
  return true;
}

// Stands for an absent text, so the routines behind Dispatch receive an empty text instead of a
// null pointer.
constexpr char kVide[1] = {0};

// The current file: the xBase one when the last statement was on it.
const char* FichierCourant() {
  // The name returned is the one held in the file's own description, not a copy.
  QF_Contexte* c = Ctx();
  XB_Contexte* x = XbCtx();
  if (x && x->bDernierXB && x->pCourant) return x->pCourant->szNom;
  return c && c->pCourant ? c->pCourant->szNom : kVide;
}

// Text i, or the default when the call has fewer arguments; null when of
// the wrong type.
const char* TexteOuDefaut(const Bloc& b, int i, const char* def, std::size_t max = 0xFFFF) {
  return b.n >= i ? Texte(b, i, max) : def;
}

// An empty or missing name becomes that of the current file, unless keepEmpty asks for the empty
// text to go through as it is.
bool Fichier(const Bloc& b, int i, QF_Args& a, bool keepEmpty = false) {
  const char* t = TexteOuDefaut(b, i, kVide);
  if (!t) return false;
  a.t[i - 1] = (!t[0] && !keepEmpty) ? FichierCourant() : t;
  return true;
}

// Reads the file name in a.t[0] when the key is empty or missing, so Fichier must have succeeded
// first; the && chains in Verifie keep that order.
bool Cle(const Bloc& b, int i, QF_Args& a) {
  const char* t = TexteOuDefaut(b, i, kVide);
  if (!t) return false;
  if (!t[0]) {
    QF_Contexte* c = Ctx();
    XB_Contexte* x = XbCtx();
    if (x && x->pCourant && bXB_ChercheFichier(a.t[0], 2)) t = x->pCourant->szCleCourante;
    else t = c && c->pCourant ? c->pCourant->szCleCourante : kVide;
  }
  a.t[i - 1] = t;
  return true;
}

// Takes signed and unsigned 16-bit values alike: 40000 is accepted and stored as -25536, 65535 as
// -1. A fraction is dropped, 3.9 giving 3.
bool Entier(const Bloc& b, int i, std::int16_t* out) {
  double d;
  if (!Nombre(b, i, &d) || !(d >= -32768 && d <= 65535)) return false;
  *out = static_cast<std::int16_t>(static_cast<std::int32_t>(d));
  return true;
}

// A record number: a long integer; NaN and values out of its range refused.
bool Numero(const Bloc& b, int i, std::int32_t* out) {
  double d;
  if (!Nombre(b, i, &d) || !(d >= -2147483648.0 && d <= 2147483647.0)) return false;
  *out = static_cast<std::int32_t>(d);
  return true;
}

// Index 100 is the one that reaches the default, since only the conversion group calls this.
std::uint8_t TypeConversion(int index) {
  switch (index) {
    case 32: return TYP_ENTIER;
    case 33: return TYP_ENTIERNS;
    case 34: case 35: return TYP_OCTET;
    case 36: return TYP_LONG;
    case 37: return TYP_REEL4;
    case 38: return TYP_REEL8;
    case 39: return TYP_REEL6;
    default: return TYP_DECIMAL;
  }
}

// Answers 0, 4, 5 or 6 as nQF_AppelFonction does and fills `a`. It also prepares state outside
// `a`: searched values and password in the context, output places in the caller's arrays. The
// groups that store through c need an open analysis, which nQF_AppelFonction has tested
// beforehand.
std::int16_t Verifie(int index, const Bloc& b, QF_Args& a) {
  if (index < 1 || index > QF_NB_FONCTIONS) return 4;
  const int n = b.n;
  auto compte = [&](int lo, int hi) { return n >= lo && n <= hi; };
  a = QF_Args{};
  a.n = n;
  for (auto& t : a.t) t = kVide;
  QF_Contexte* c = Ctx();
  switch (GroupeDe(index)) {
    case G_AUCUN:
    case G_RESULTAT: return n == 0 ? 0 : 5;
    case G_FICHIER:
      if (!compte(0, 1)) return 5;
      return Fichier(b, 1, a) ? 0 : 6;
    case G_FERME:
      if (!compte(0, 1)) return 5;
      // HFerme without argument closes the current file, while HFerme with "" keeps the empty
      // name, which means every file: hence keepEmpty only when an argument was given.
      return Fichier(b, 1, a, n == 1) ? 0 : 6;
    case G_1TEXTE:
    case G_2TEXTES: {
      int want = GroupeDe(index) == G_1TEXTE ? 1 : 2;
      if (n != want) return 5;
      for (int i = 1; i <= n; ++i)
        if (!(a.t[i - 1] = Texte(b, i))) return 6;
      return 0;
    }
    case G_NUMERO: {
      if (n != 2) return 5;
      return Fichier(b, 1, a) && Numero(b, 2, &a.numero) ? 0 : 6;
    }
    case G_CLE:
      if (!compte(0, 2)) return 5;
      return Fichier(b, 1, a) && Cle(b, 2, a) ? 0 : 6;
    case G_RECHERCHE:
      if (n != 3) return 5;
      // Evaluation stops at the first failure, so the searched value is stored only once file and
      // key are accepted.
      return Fichier(b, 1, a) && Cle(b, 2, a) && Valeur(b, 3, &c->stRecherche1) ? 0 : 6;
    case G_PASSE: {
      if (!compte(0, 2)) return 5;
      const char* p = TexteOuDefaut(b, 2, kVide, 20);
      if (!Fichier(b, 1, a) || !p) return 6;
      // Cleared first, so that a short password keeps no tail of a longer one before it;
      // nQF_AppelFonction wipes it again once the statement ends.
      std::memset(c->szMotDePasse, 0, sizeof c->szMotDePasse);
      std::memcpy(c->szMotDePasse, p, std::strlen(p));
      return 0;
    }
    case G_REPLACE: {
      if (!compte(4, 5)) return 5;
      const char* v = Texte(b, 3, QF_TAILLE_RECHERCHE - 1);
      if (!Fichier(b, 1, a) || !Cle(b, 2, a) || !v || !Numero(b, 4, &a.numero)) return 6;
      Valeur(b, 3, &c->stRecherche2);
      // Emptied so that a call with four arguments does not pick up the value of an earlier
      // search.
      c->stRecherche1 = QF_Valeur{};
      H().Lenr = 0;
      if (n == 5) {
        if (!Texte(b, 5, QF_TAILLE_RECHERCHE - 1)) return 6;
        Valeur(b, 5, &c->stRecherche1);
        // Taken from the argument's size less its final zero, not from the text: a size of 11
        // gives 10.
        H().Lenr = static_cast<std::int16_t>(b.sizes[5] - 1);
      }
      return 0;
    }
    case G_ENTIER:
      if (n != 1) return 5;
      return Entier(b, 1, &a.entier) ? 0 : 6;
    case G_MODE:
      if (!compte(0, 1)) return 5;
      // Set before the optional argument is read, so a call without one acts as if 1 had been
      // passed.
      a.entier = 1;
      return n == 0 || Entier(b, 1, &a.entier) ? 0 : 6;
    case G_VALCLE: {
      if (n != 2) return 5;
      if (!Fichier(b, 1, a) || !Texte(b, 2)) return 6;
      // The answer goes to the glue's buffer, which the interpreter copies
      // back: the argument's own place may be shorter than a key value.
      char* out = G().szValCle;
      std::memset(out, ' ', 100);
      out[100] = 0;
      // Redirects the caller's entry to the glue's buffer; the 'O' flag marks it as an output. The
      // text passed in is checked but its content is not used.
      b.values[2] = win::FarFromPtr(out);
      b.sizes[2] = 101;
      b.flags[2] = 'O';
      a.sortie = reinterpret_cast<std::uint8_t*>(out);
      return 0;
    }
    case G_CONVERSION: {
      // Argument 1 receives the converted bytes and must be a text; argument 2 is the number, or a
      // text that holds one.
      if (n != 2) return 5;
      if (!Texte(b, 1)) return 6;
      std::uint8_t t = b.types[2] & 0x1F;
      if (!Numerique(t) && t != TYP_CHZ) return 6;
      // The value as a real first: every read is checked against its size.
      WR_Valeur& v = G().vConv;
      v = {};
      WR_Type ty{TYP_REEL8, 0, 0, {}};
      double d = 0;  // the value is packed: its real is set by copy
      if (t == TYP_CHZ) {
        const char* s = Texte(b, 2, 99);
        if (!s) return 6;
        // Reads the leading number and ignores what follows: "12abc" gives 12 and a text without
        // digits gives 0. An overflow such as "1e999" gives infinity, refused just below.
        d = std::strtod(s, nullptr);
        if (!std::isfinite(d)) return 6;
      } else if (!Nombre(b, 2, &d)) {
        return 6;
      }
      std::memcpy(&v, &d, sizeof d);
      if (t == TYP_DECIMAL) {
        // A decimal keeps its 80 bits (Nombre has checked the place).
        std::memcpy(&v, win::PtrFromFar(b.values[2], 10), 10);
        // The source type has to follow the bytes now in v. Going through the double would round
        // decimals that need more than its 53 bits.
        ty.cType = TYP_DECIMAL;
      }
      try {
        bWrTransformeType(&v, &ty, TypeConversion(index));
      } catch (const WR_Trap&) {
        return 6;  // a value the conversion's type cannot hold
      }
      a.valeur = &v;
      std::memset(G().abConv, 0, sizeof G().abConv);
      a.sortie = reinterpret_cast<std::uint8_t*>(G().abConv);
      // Length of each binary type plus one byte for a zero, for indexes 32 to 39: a long (36)
      // takes 4 + 1 = 5, an 8-byte real (38) 8 + 1 = 9. Index 100 is outside the table and takes
      // 10 + 1.
      static const std::uint8_t kLongueur[] = {3, 3, 2, 2, 5, 5, 9, 7};
      b.values[1] = win::FarFromPtr(G().abConv);
      b.sizes[1] = index == 100 ? 11 : kLongueur[index - 32];
      b.flags[1] = 'O';
      return 0;
    }
    case G_3TEXTES:
      if (n != 3) return 5;
      for (int i = 1; i <= 3; ++i)
        if (!(a.t[i - 1] = Texte(b, i))) return 6;
      return 0;
    case G_23TEXTES:
      if (!compte(2, 3)) return 5;
      for (int i = 1; i <= 3; ++i)
        if (!(a.t[i - 1] = TexteOuDefaut(b, i, kVide))) return 6;
      return 0;
    case G_POSITION:
      if (!compte(0, 1)) return 5;
      // Statement 96 accepts a number as well as a file name; typeValeur tells its routine which
      // of the two it was given.
      if (index == 96 && n == 1 && (b.types[1] & 0x1F) != TYP_CHZ) {
        a.typeValeur = 1;
        return Entier(b, 1, &a.entier) ? 0 : 6;
      }
      return Fichier(b, 1, a) ? 0 : 6;
    case G_RUBRIQUE:
      if (!compte(2, 3)) return 5;
      if (!(a.t[0] = Texte(b, 1)) || !(a.t[1] = Texte(b, 2))) return 6;
      return n == 2 || Entier(b, 3, &a.entier) ? 0 : 6;
    case G_DECRITCLE:
      if (!compte(2, 4)) return 5;
      if (!(a.t[0] = Texte(b, 1)) || !(a.t[1] = Texte(b, 2)) || !(a.t[2] = TexteOuDefaut(b, 3, kVide))) return 6;
      // The default for a missing fourth argument, overwritten by Entier when there is one.
      a.entier = 1;
      return n < 4 || Entier(b, 4, &a.entier) ? 0 : 6;
    case G_FILTRE: {
      if (!compte(3, 4)) return 5;
      if (!Fichier(b, 1, a) || !Cle(b, 2, a) || !Valeur(b, 3, &c->stRecherche1)) return 6;
      // With three arguments the same value fills both places.
      if (!Valeur(b, n == 4 ? 4 : 3, &c->stRecherche2)) return 6;
      return 0;
    }
  }
  return 0;
}

// Entry 0 must point to at least two bytes. The 'O' flag is what tells nQF_AppelInterne that a
// result is there to copy.
void Resultat(const Bloc& b, std::int16_t v) {
  if (void* p = win::PtrFromFar(b.values[0], 2)) std::memcpy(p, &v, 2);
  b.types[0] = TYP_ENTIER;
  b.sizes[0] = 2;
  b.flags[0] = 'O';
}

// A test function: marks the state as tested and answers it.
std::int16_t Teste(int which, std::int16_t state) {
  // For the integrity state this mark matters later: nQF_AppelFonction runs a new check on a state
  // still set only once the program has tested it.
  G().abTeste[which] = 1;
  return state;
}

// Works in three stages whose order counts: statements settled by their index alone, then the
// xBase glue, which may claim the statement for its file, and last the engine's reading or writing
// routine.
void Dispatch(int index, const Bloc& b, QF_Args& a) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  switch (index) {
    case 6: return vQF_FinQfr();
    case 7: return vQF_Termine();
    case 8: return vQF_HInit();
    // The argument picks between two modes: 1 gives mode 2 and any other value mode 3. Statement
    // 58 works alike with modes 0 and 4.
    case 56: return vQF_FixeModeBlocage(a.entier == 1 ? 2 : 3);
    case 57: return vQF_FixeModeBlocage(1);
    case 58: return vQF_FixeModeBlocage(a.entier == 1 ? 0 : 4);
    case 59: return Resultat(b, Teste(CTRL_BLOCAGE, h.Bloque));
    case 88: return Resultat(b, Teste(CTRL_DOUBLON, h.Doublon));
    case 110: return Resultat(b, Teste(CTRL_INTEGRITE, h.Integrite));
    case 89: case 90:
      // Each switch acts on the check it names: the duplicate check for
      // HTestDoublon, the lock check for HTestBloque.
      vQF_DebutOperation();
      // Left unchanged when the start of the operation has set an error; any nonzero argument
      // turns the check on.
      if (!h.Erreur) g.abControle[index == 89 ? CTRL_DOUBLON : CTRL_BLOCAGE] = a.entier ? 1 : 0;
      return;
    case 86: return vXB_ChargeKVDB();
    case 74: case 87: return vXB_Ouvre(a.t[0], a.t[1], a.t[2], index == 87);
    case 75: return vXB_Index(a.t[0], a.t[1], a.t[2]);
    case 101: return vXB_DecritFichier(a.t[0], a.t[1], a.t[2]);
    case 102: return vXB_DecritChamp(a.t[0]);
    case 103: return vXB_DecritIndex(a.t[0], a.t[1], a.t[2]);
    case 104: return vXB_Creation();
    case 97: return vQF_DecritFichier(a.t[0], a.t[1], a.t[2]);
    case 98: return vQF_DecritRubrique(a.t[0], a.t[1], a.entier);
    case 99: return vQF_DecritCle(a.t[0], a.t[1], a.t[2], a.entier);
    default: break;
  }
  // An xBase file's statement is the xBase glue's.
  if (bXB_Instruction(index, a)) {
    // Statement 95 is the only one past the first switch with a result entry to fill; the routine
    // leaves its answer in nResultat.
    if (index == 95) Resultat(b, g.nResultat);
    return;
  }
  if (index == 95) {
    vQF_Lecture(index, a);
    return Resultat(b, g.nResultat);
  }
  if (index == 5 && a.t[0][0]) bQF_Fichier(a.t[0]);
  switch (index) {
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
    case 31: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 78:
    case 79: case 80: case 81: case 82: case 83: case 96: case 100:
      return vQF_Lecture(index, a);
    default:
      if (index >= 32 && index <= 39) return vQF_Lecture(index, a);
      // Whatever is not listed above ends here, so a new reading statement has to be added to the
      // cases.
      return vQF_Ecriture(index, a);
  }
}

}  // namespace

// Lets C++ code run a statement through the same entry as the interpreter, by building the
// argument arrays itself. Of the outputs only the 16-bit result comes back; texts written to
// arguments are not returned.
std::int16_t nQF_AppelInterne(std::uint8_t index, std::initializer_list<QF_ArgInterne> args, std::uint16_t* status,
                              std::int16_t* result) {
  constexpr std::size_t kPlace = 300;
  // One block holds 16 bytes for the result, then six places of 300: argument 1 starts at 16,
  // argument 2 at 316, and the whole is 1816 bytes.
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 16 + kPlace * 6);
  auto* base = h ? static_cast<std::uint8_t*>(win::GlobalLock(h)) : nullptr;
  // More than six arguments would run past the block, and is answered with 2 like a lack of
  // memory.
  if (!base || args.size() > 6) {
    if (h) win::GlobalFree(h);
    return 2;
  }
  win::FARPTR values[51] = {win::FarFromPtr(base)};
  std::uint8_t types[51] = {};
  std::uint16_t sizes[51] = {16};
  char flags[51];
  // Everything starts as not written; a statement changes to 'O' the entries it fills.
  std::memset(flags, 'N', sizeof flags);
  std::int16_t n = 0;
  for (const QF_ArgInterne& a : args) {
    std::uint8_t* at = base + 16 + kPlace * static_cast<std::size_t>(n);
    std::uint16_t size = static_cast<std::uint16_t>(std::min<std::size_t>(a.size, kPlace));
    std::memcpy(at, a.data, size);
    // Ends a text cut at 300 bytes. The size given must count the final zero: five letters need 6,
    // or the last letter is overwritten.
    if (a.type == TYP_CHZ && size) at[size - 1] = 0;
    ++n;
    values[n] = win::FarFromPtr(at);
    types[n] = a.type;
    sizes[n] = size;
  }
  std::uint16_t st = 0;
  std::int16_t kind = nQF_AppelFonction(n, values, types, sizes, flags, index, &st);
  // The result is in the block, so it has to be copied before GlobalFree.
  if (result && flags[0] == 'O') std::memcpy(result, base, 2);
  if (status) *status = st;
  win::GlobalFree(h);
  return kind;
}

std::int16_t nQF_VerifParametres(std::uint8_t index, std::int16_t count, win::FARPTR* values, std::uint8_t* types,
                                 std::uint16_t* sizes, char* flags, QF_Args* out) {
  // The arrays have 51 entries, the result and 50 arguments.
  if (count < 0 || count > 50) return 5;
  Bloc b{count, values, types, sizes, flags};
  return Verifie(index, b, *out);
}

std::int16_t nQF_AppelFonction(std::int16_t count, win::FARPTR* values, std::uint8_t* types, std::uint16_t* sizes,
                               char* flags, std::uint8_t index, std::uint16_t* status) {
  QF_Contexte* c = Ctx();
  // Tested before Occupe is built and before Verifie stores anything in the context.
  if (!c) {
    *status = 32;
    return 3;
  }
  QF_Args a{};
  Bloc b{count, values, types, sizes, flags};
  Occupe busy;
  try {
    if (std::int16_t r = nQF_VerifParametres(index, count, values, types, sizes, flags, &a)) {
      *status = 0;
      // A refused argument leaves status 0; the returned code alone reports it.
      return r;
    }
    QF_VariablesH& h = H();
    bool ecriture = index == 1 || index == 4 || index == 22 || index == 25 || index == 30;
    // An integrity error already set and not yet tested by the program skips the check. When the
    // check answers nonzero, the statement is not carried out and the call still returns 0.
    if (ecriture && c->bIntegrite && (!h.Integrite || G().abTeste[CTRL_INTEGRITE]) &&
        nQF_ControleIntegrite(index, a.t[0])) {
      *status = 0;
      return 0;
    }
    Dispatch(index, b, a);
  } catch (const QF_Sortie& s) {
    // The context is fetched again instead of using c, because the statement may have ended the
    // analysis. QF_Sortie abandons a statement from any depth, so the password is wiped on this
    // path too.
    if (Ctx()) std::memset(Ctx()->szMotDePasse, 0, sizeof Ctx()->szMotDePasse);
    *status = s.code == 1 ? 0 : 32;
    // Code 1 ends quietly with status 0, code 2 is the grave error reported as 7, and other codes
    // return 0 with status 32.
    return s.code == 2 ? 7 : 0;
  }
  // The password is for the statement that was given it only.
  if (Ctx()) std::memset(Ctx()->szMotDePasse, 0, sizeof Ctx()->szMotDePasse);
  *status = 0;
  return 0;
}

}  // namespace kv
