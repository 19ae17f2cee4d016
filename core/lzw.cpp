// LZW packing and unpacking of whole files.
//
// Packed file:
//   offset size  content
//        0   13  "MVELTRAXLZCS@"
//       13    4  unpacked size, big-endian
//       17    4  packed size of the whole file (header included), big-endian
//       21  ...  codes, 9 to 14 bits, most significant bit first
// The packer searches its dictionary through first-child and next-sibling
// chains; the unpacker keeps a prefix and a suffix per code and a stack to
// turn a code's string around.
#include "core/lzw.h"

#include <cstring>

#include "core/mem.h"

namespace kv {
namespace {

// Packs and unpacks data with variable-width LZW, in a file or in memory. The public functions set
// up a Sortie or an Entree, which hides the difference, and hand it to Compresse or Decompresse.
// Packing reserves the header room with spaces and writes the real header last, once the packed
// size is known to be smaller than the source. Unpacking rebuilds the same dictionary one entry
// behind the packer, so both sides must change width and start again after the same code.
constexpr std::uint16_t TAMPON = 4096;
constexpr std::uint16_t AUCUN = 0xFFFF;
constexpr std::uint16_t CODES_FIN = 5;  // zero codes that push the last bits out

// A block of the memory layer, freed at scope exit.
struct Bloc {
  void* p;
  // The size is narrowed to 16 bits; the largest table here, 16,384 codes of two bytes, takes
  // 32,768 bytes and fits. A refused block leaves `p` null, so the users test it before the first
  // access.
  explicit Bloc(std::uint32_t size) : p(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(size))) {}
  ~Bloc() {
    if (p) bMEM_Libere(p);
  }
  Bloc(const Bloc&) = delete;
  Bloc& operator=(const Bloc&) = delete;
  template <class T>
  T* as() const {
    return static_cast<T*>(p);
  }
};

void EcritGrosBoutiste(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t LitGrosBoutiste(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// --- output: a 4,096-byte buffer over a file or memory ---

struct Sortie {
  FIC_Handle h = FIC_AUCUN;
  std::vector<std::uint8_t>* mem = nullptr;
  std::uint8_t buf[TAMPON];
  std::uint16_t n = 0;
  std::uint32_t total = 0;  // bytes written, header room included
  bool ok = true;
  std::uint32_t acc = 0;    // bits waiting, from the top
  std::uint16_t nb = 0;

  void Vide() {
    if (!n) return;
    if (mem)
      mem->insert(mem->end(), buf, buf + n);
    else if (!bFIC_EcritBloc(h, buf, n))
      ok = false;
    // The buffer is emptied even after a failed write, so Octet cannot run past its end; the
    // failure stays in `ok`.
    n = 0;
  }
  void Octet(std::uint8_t b) {
    buf[n++] = b;
    ++total;
    if (n == TAMPON) Vide();
  }
  void Code(std::uint16_t code, std::uint16_t width) {
    // At most 7 bits wait between calls, so a 14-bit code fits below them. From an empty
    // accumulator, code 256 on 9 bits gives byte 0x80 and leaves one bit; code 97 is then shifted
    // by 32 - 1 - 9 = 22 and gives 0x18, with two bits left waiting.
    acc |= std::uint32_t{code} << (32 - nb - width);
    nb = static_cast<std::uint16_t>(nb + width);
    while (nb >= 8) {
      Octet(static_cast<std::uint8_t>(acc >> 24));
      acc <<= 8;
      nb = static_cast<std::uint16_t>(nb - 8);
    }
  }
  bool EcritTete(const std::uint8_t* tete) {
    if (mem) {
      std::memcpy(mem->data(), tete, LZW_TETE);
      return true;
    }
    return bFIC_Positionne(h, 0) && bFIC_EcritBloc(h, tete, LZW_TETE);
  }
};

struct Dictionnaire {
  Bloc enfant{LZW_NB_CODES * 2u}, frere{LZW_NB_CODES * 2u}, suffixe{LZW_NB_CODES};
  bool ok() const { return enfant.p && frere.p && suffixe.p; }
  void Raz() {
    // Bytes 0xFF make each 16-bit entry AUCUN. The suffixes need no reset, as they are read only
    // for codes reached through these chains.
    std::memset(enfant.p, 0xFF, LZW_NB_CODES * 2u);
    std::memset(frere.p, 0xFF, LZW_NB_CODES * 2u);
  }
};

std::int16_t Compresse(const std::uint8_t* src, std::uint32_t length, Sortie& out) {
  if (!length) return 0;
  Dictionnaire d;
  if (!d.ok()) return 0;
  d.Raz();
  auto* enfant = d.enfant.as<std::uint16_t>();
  auto* frere = d.frere.as<std::uint16_t>();
  auto* suffixe = d.suffixe.as<std::uint8_t>();
  std::uint16_t width = LZW_LARGEUR_MIN, next = LZW_PREMIER_CODE;
  std::uint32_t limit = 1u << LZW_LARGEUR_MIN;
  for (int i = 0; i < LZW_TETE; ++i) out.Octet(' ');
  out.Code(LZW_CODE_RAZ, width);
  std::uint16_t prefix = src[0];
  for (std::uint32_t i = 1; i < length; ++i) {
    std::uint8_t c = src[i];
    // Looks for the current string plus `c` among the children of `prefix`. When the search fails,
    // `last` is the final sibling, after which the new code is chained, or AUCUN when `prefix` had
    // no child and the new code becomes its first.
    std::uint16_t k = enfant[prefix], last = AUCUN;
    while (k != AUCUN && suffixe[k] != c) {
      last = k;
      k = frere[k];
    }
    if (k != AUCUN) {
      prefix = k;
    } else {
      std::uint16_t given = 0;
      if (next != LZW_NB_CODES) {
        suffixe[next] = c;
        (last == AUCUN ? enfant[prefix] : frere[last]) = next;
        given = next++;
      }
      out.Code(prefix, width);
      // The unpacker enters each string one code later, so the width grows once code 512 has been
      // given here, not 511: at that point the unpacker's `next` is 512 as well, and both sides
      // take the following code on 10 bits.
      if (given == limit) {
        ++width;
        limit <<= 1;
      } else if (next == LZW_NB_CODES) {
        // Dictionary full: start again at 9 bits.
        out.Code(LZW_CODE_RAZ, width);
        width = LZW_LARGEUR_MIN;
        next = LZW_PREMIER_CODE;
        limit = 1u << LZW_LARGEUR_MIN;
        d.Raz();
      }
      prefix = c;
    }
    // Gives up as soon as the codes take more room than the source. The header room was counted
    // before the loop, so the subtraction cannot wrap.
    if (out.total - LZW_TETE > length || !out.ok) return 0;
  }
  out.Code(prefix, width);
  for (int i = 0; i < CODES_FIN; ++i) out.Code(0, width);
  out.Vide();
  // The total now includes the header room and the closing codes. A refusal here comes before the
  // header is written, so spaces remain in place of the signature.
  if (!out.ok || out.total >= length) return 0;
  std::uint8_t tete[LZW_TETE];
  std::memcpy(tete, LZW_SIGNATURE, LZW_TAILLE_SIGNATURE);
  EcritGrosBoutiste(tete + 13, length);
  EcritGrosBoutiste(tete + 17, out.total);
  return out.EcritTete(tete) ? 1 : 0;
}

// --- input: a file through a 4,096-byte buffer, or memory; never more
// than `restant` bytes ---

struct Entree {
  FIC_Handle h = FIC_AUCUN;
  const std::uint8_t* mem = nullptr;
  std::uint32_t memSize = 0, pos = 0;
  std::uint8_t buf[TAMPON];
  std::uint16_t n = 0, i = 0;
  std::uint32_t restant = 0xFFFFFFFFu;
  std::uint32_t acc = 0;
  std::uint16_t nb = 0;

  bool Octet(std::uint8_t* b) {
    if (!restant) return false;
    if (mem) {
      if (pos >= memSize) return false;
      *b = mem[pos++];
    } else {
      if (i == n) {
        std::uint16_t want = restant < TAMPON ? static_cast<std::uint16_t>(restant) : TAMPON;
        n = wFIC_LectFic(h, buf, want);
        i = 0;
        if (!n) return false;
      }
      *b = buf[i++];
    }
    --restant;
    return true;
  }
  bool Lit(std::uint8_t* out, std::uint16_t count) {
    for (std::uint16_t k = 0; k < count; ++k)
      if (!Octet(out + k)) return false;
    return true;
  }
  bool Code(std::uint16_t width, std::uint16_t* code) {
    while (nb < width) {
      std::uint8_t b;
      if (!Octet(&b)) return false;
      acc |= std::uint32_t{b} << (24 - nb);
      nb = static_cast<std::uint16_t>(nb + 8);
    }
    *code = static_cast<std::uint16_t>(acc >> (32 - width));
    acc <<= width;
    nb = static_cast<std::uint16_t>(nb - width);
    return true;
  }
};

std::int16_t Decompresse(Entree& in, std::uint8_t* dest, std::uint32_t destSize) {
  std::uint8_t tete[LZW_TETE];
  if (!in.Lit(tete, LZW_TETE) || std::memcmp(tete, LZW_SIGNATURE, LZW_TAILLE_SIGNATURE) != 0) return 0;
  std::uint32_t size = LitGrosBoutiste(tete + 13), packed = LitGrosBoutiste(tete + 17);
  if (!size) return 1;
  if (size > destSize || packed <= LZW_TETE) return 0;
  // Until now reading had no bound, as the packed size was not known; from here the stream ends
  // where the header says.
  in.restant = packed - LZW_TETE;
  Bloc bp(LZW_NB_CODES * 2u), bs(LZW_NB_CODES), bpile(LZW_NB_CODES);
  if (!bp.p || !bs.p || !bpile.p) return 0;
  auto* prefixe = bp.as<std::uint16_t>();
  auto* suffixe = bs.as<std::uint8_t>();
  auto* pile = bpile.as<std::uint8_t>();
  std::uint16_t width = LZW_LARGEUR_MIN, next = LZW_PREMIER_CODE, prev = AUCUN;
  std::uint32_t limit = 1u << LZW_LARGEUR_MIN, written = 0;
  while (written < size) {
    std::uint16_t code;
    if (!in.Code(width, &code)) return 0;
    if (code == LZW_CODE_RAZ) {
      width = LZW_LARGEUR_MIN;
      limit = 1u << LZW_LARGEUR_MIN;
      next = LZW_PREMIER_CODE;
      // The code after a clear code has no predecessor to extend, so it must be a single byte, and
      // it adds no entry to the table.
      if (!in.Code(width, &code) || code > 0xFF) return 0;
      dest[written++] = static_cast<std::uint8_t>(code);
      prev = code;
      continue;
    }
    // Refuses a stream that does not open with the clear code, and codes not yet defined. A code
    // equal to `next` is accepted while the table has room: it names the string that this very
    // step enters.
    if (prev == AUCUN || code > next || (code == next && next == LZW_NB_CODES)) return 0;
    // The string of the code, last byte first on the stack.
    std::uint16_t sp = 0, cur = code == next ? prev : code;
    // An entry's prefix is a lower code than the entry itself, so the walk ends and the stack
    // stays within its 16,384 bytes.
    while (cur >= LZW_PREMIER_CODE) {
      pile[sp++] = suffixe[cur];
      cur = prefixe[cur];
    }
    if (cur > 0xFF) return 0;
    std::uint8_t first = static_cast<std::uint8_t>(cur);
    std::uint32_t len = sp + 1u + (code == next ? 1u : 0u);
    if (written + len > size) return 0;
    dest[written++] = first;
    while (sp) dest[written++] = pile[--sp];
    // A string not yet in the table is the previous one followed by its own first byte. For "aaa"
    // the codes are 97 and 257: the second equals `next`, `cur` starts from 97, and `len` = 0 + 1
    // + 1 = 2 completes the three bytes.
    if (code == next) dest[written++] = first;
    if (next < LZW_NB_CODES) {
      prefixe[next] = prev;
      suffixe[next] = first;
      ++next;
      if (next == limit && width < LZW_LARGEUR_MAX) {
        ++width;
        limit <<= 1;
      }
    }
    prev = code;
  }
  return 1;
}

}  // namespace

std::int16_t bLZW_Compresse(const void* source, FIC_Handle out, std::uint32_t length) {
  Sortie s;
  s.h = out;
  return Compresse(static_cast<const std::uint8_t*>(source), length, s);
}

std::int16_t bLZW_CompresseMemoire(const void* source, std::uint32_t length, std::vector<std::uint8_t>& out) {
  // `out` is emptied before the source is read, so the source must not lie inside it. Starting
  // empty also puts the header room at offset 0, where EcritTete writes.
  out.clear();
  Sortie s;
  s.mem = &out;
  std::int16_t ok = Compresse(static_cast<const std::uint8_t*>(source), length, s);
  if (!ok) out.clear();
  return ok;
}

std::int32_t lLZW_TailleOriginaleMemoire(const void* bytes, std::uint32_t size) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  if (size < LZW_TETE || std::memcmp(b, LZW_SIGNATURE, LZW_TAILLE_SIGNATURE) != 0) return -1;
  std::uint32_t n = LitGrosBoutiste(b + 13);
  return n > 0x7FFFFFFFu ? -1 : static_cast<std::int32_t>(n);
}

std::int32_t lLZW_TailleOriginale(FIC_Handle h) {
  std::uint8_t tete[LZW_TETE] = {};
  bool ok = bFIC_Positionne(h, 0) && wFIC_LectFic(h, tete, LZW_TETE) == LZW_TETE;
  // Goes back to 0 even after a failed read, so bLZW_Decompresse can follow on the same handle.
  bFIC_Positionne(h, 0);
  return ok ? lLZW_TailleOriginaleMemoire(tete, LZW_TETE) : -1;
}

std::int16_t bLZW_Decompresse(void* dest, std::uint32_t destSize, FIC_Handle h) {
  Entree in;
  in.h = h;
  return Decompresse(in, static_cast<std::uint8_t*>(dest), destSize);
}

std::int16_t bLZW_DecompresseMemoire(const void* packed, std::uint32_t size, void* dest, std::uint32_t destSize) {
  Entree in;
  in.mem = static_cast<const std::uint8_t*>(packed);
  in.memSize = size;
  return Decompresse(in, static_cast<std::uint8_t*>(dest), destSize);
}

}  // namespace kv
