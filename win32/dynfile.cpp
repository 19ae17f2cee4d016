// Saved object spaces of the Win32 runtime: the "DYN V01.00" file.
//
//   offset size  content
//        0   15  "DYN V01.00", 0, 0x1A, 0, 0, 0
//       15    4  4
//       19    4  bytes from offset 19 to the end of the file
//       23    2  the space's slot count
//       25    4  the data block a 16-bit space needs for these objects
//                (4 + the sum of their headed sizes rounded to 4), kept
//                within 12 to 65,520; not read here
//       29    2  the root handle
//       31  ...  per object, in allocation order: u16 handle, u32 header
//                (type << 24) + 0x800000 + length + 4, then its bytes
// Byte 2 of the header is the 16-bit build's flags byte (0x80, in use): it
// is written, and masked on reading, so that the files of both builds read
// in each other; its low bits carry bit 16 of length + 4. The 16-bit build
// writes its records in handle order; both orders read alike. A file that
// begins with the LZW signature is unpacked first.
#include <cstring>
#include <string>
#include <vector>

#include "core/lzw.h"
#include "core/msg.h"
#include "win32/dyn.h"
#include "win32/dyn_internal.h"

namespace kv::w32 {
namespace {

constexpr char kSignature[15] = {'D', 'Y', 'N', ' ', 'V', '0', '1', '.', '0', '0', 0, 0x1A, 0, 0, 0};
constexpr std::uint32_t TETE = 31;                     // bytes before the first record
constexpr std::size_t NOM_MAX = 78;                    // longest file name
constexpr std::uint32_t TAMPON = 4096;
constexpr std::uint32_t OBJET_MAX = 65535;             // longest object a file holds
constexpr std::uint32_t FLAGS_16 = 0x00800000;         // the 16-bit flags byte, in use
constexpr std::uint32_t TAILLE_MASQUE = 0x007FFFFF;    // length + 4 under the flags bit
constexpr std::uint32_t DEPLIE_MAX = 256u << 20;       // an unpacked file at most
constexpr std::uint32_t DONNEES_MIN = 12, DONNEES_MAX = 65520;  // what the 16-bit reader takes

std::uint16_t Lit16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Lit32(const std::uint8_t* p) { return Lit16(p) | (std::uint32_t{Lit16(p + 2)} << 16); }
void Met16(std::uint8_t* p, std::uint16_t x) {
  p[0] = static_cast<std::uint8_t>(x);
  p[1] = static_cast<std::uint8_t>(x >> 8);
}
void Met32(std::uint8_t* p, std::uint32_t x) {
  Met16(p, static_cast<std::uint16_t>(x));
  Met16(p + 2, static_cast<std::uint16_t>(x >> 16));
}

std::string Texte(std::uint16_t id) { return pszMSG_Texte(id); }

std::string NomComplet(const char* name, FIC_Handle conteneur) {
  return conteneur != FIC_AUCUN ? std::string("|") + name : std::string(name);
}

// A failed load or save: quiet -> last error 1 and 0; else the box.
std::int16_t Echec(DYN_Espace esp, const std::string& text) {
  if (!bDynSilencieux()) vDynBoite(esp, text.c_str());
  vDynFixeEchec(1);
  return 0;
}

// Bytes of the file through a 4,096-byte buffer, or of its unpacked form.
class Lecteur {
 public:
  explicit Lecteur(FIC_Handle h) : h_(h) {}
  void Memoire(const std::uint8_t* bytes, std::uint32_t n) {
    data_ = bytes;
    len_ = n;
    pos_ = 0;
    memoire_ = true;
  }
  bool Lit(void* dest, std::uint32_t n) {
    auto* d = static_cast<std::uint8_t*>(dest);
    while (n) {
      if (pos_ == len_ && !Remplit()) return false;
      std::uint32_t k = len_ - pos_ < n ? len_ - pos_ : n;
      std::memcpy(d, data_ + pos_, k);
      d += k;
      pos_ += k;
      n -= k;
    }
    return true;
  }
  bool Fin() { return pos_ == len_ && !Remplit(); }

 private:
  bool Remplit() {
    if (memoire_) return false;
    len_ = wFIC_LectFic(h_, buf_, TAMPON);
    pos_ = 0;
    data_ = buf_;
    return len_ > 0;
  }
  FIC_Handle h_;
  const std::uint8_t* data_ = nullptr;
  std::uint32_t len_ = 0, pos_ = 0;
  bool memoire_ = false;
  std::uint8_t buf_[TAMPON];
};

// Every record is checked before it is taken: a length below the header's
// own 4 bytes or beyond what a file holds, a handle below 2, already used or
// beyond what a space can hold, and bytes missing at the end all fail the
// load (2763), quietly when asked, and never through the handle errors of
// the space.
std::uint16_t Objets(Lecteur& r, DYN_Espace e, const std::uint16_t* tailles) {
  while (!r.Fin()) {
    std::uint8_t rec[6];
    if (!r.Lit(rec, sizeof rec)) return DYN_MSG_LECTURE;
    DYN_Handle h = Lit16(rec);
    std::uint32_t tete = Lit32(rec + 2), size = tete & TAILLE_MASQUE;
    if (size < 4 || size - 4 > OBJET_MAX) return DYN_MSG_LECTURE;
    std::uint32_t length = size - 4;
    if (!bDynPlaceA(e, h, length)) return DYN_MSG_LECTURE;
    auto type = static_cast<std::uint8_t>(tete >> 24);
    vDynFixeType(e, h, type);
    if (!r.Lit(pDynObjet(e, h), length)) return DYN_MSG_LECTURE;
    if (tailles && type && type <= tailles[0] && tailles[type] && tailles[type] != length)
      vDynRedimensionne(e, h, tailles[type]);
  }
  return 0;
}

// The space from an open file; 0 or the message id (the space, when one was
// made, is in *out either way).
std::uint16_t Charge(FIC_Handle f, DYN_Handle* root, const std::uint16_t* tailles, DYN_Espace* out) {
  Lecteur r(f);
  std::vector<std::uint8_t> deplie;
  std::int64_t total = lFIC_TailleOuverte(f);
  std::int32_t packed = lLZW_TailleOriginale(f);
  if (packed >= 0) {
    if (static_cast<std::uint32_t>(packed) > DEPLIE_MAX) return DYN_MSG_INCOHERENT;
    deplie.resize(static_cast<std::uint32_t>(packed) + 1u);
    if (!bLZW_Decompresse(deplie.data(), static_cast<std::uint32_t>(packed), f)) return DYN_MSG_LECTURE;
    r.Memoire(deplie.data(), static_cast<std::uint32_t>(packed));
    total = packed;
  }
  std::uint8_t tete[TETE];
  if (!r.Lit(tete, sizeof kSignature) || std::strcmp(reinterpret_cast<const char*>(tete), kSignature) != 0)
    return DYN_MSG_PAS_DYN;
  if (!r.Lit(tete + sizeof kSignature, TETE - sizeof kSignature)) return DYN_MSG_LECTURE;
  if (bDynDebug() && 19 + std::int64_t{Lit32(tete + 19)} != total) return DYN_MSG_INCOHERENT;
  std::uint16_t slots = Lit16(tete + 23);
  if (slots < 2) return DYN_MSG_LONGUEUR;
  *out = hDynCreeEspace(static_cast<std::uint16_t>(slots - 2 < DYN_CAPACITE_MAX ? slots - 2 : DYN_CAPACITE_MAX));
  if (root) *root = Lit16(tete + 29);
  return Objets(r, *out, tailles);
}

// The file name without its folder: the space's tag.
const char* NomSeul(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':' || *p == '|') base = p + 1;
  return base;
}

// Output through a 4,096-byte buffer; `ok` false after the first failure.
class Ecrivain {
 public:
  explicit Ecrivain(FIC_Handle h) : h_(h) {}
  void Ecrit(const void* bytes, std::uint32_t n) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    total_ += n;
    while (n && ok) {
      std::uint32_t k = TAMPON - len_ < n ? TAMPON - len_ : n;
      std::memcpy(buf_ + len_, b, k);
      len_ += k;
      b += k;
      n -= k;
      if (len_ == TAMPON) Vide();
    }
  }
  void Vide() {
    if (ok && len_) ok = bFIC_EcritBloc(h_, buf_, static_cast<std::uint16_t>(len_)) != 0;
    len_ = 0;
  }
  std::uint64_t Total() const { return total_; }
  bool ok = true;

 private:
  FIC_Handle h_;
  std::uint8_t buf_[TAMPON];
  std::uint32_t len_ = 0;
  std::uint64_t total_ = 0;
};

template <class Chaque>
void ChaqueObjet(const DYN_Entree& x, Chaque chaque) {
  DYN_Handle k = x.pSlots[1].wSuivant;
  for (std::uint32_t pas = 0; pas < x.wNbSlots && k >= 2 && k < x.wNbSlots; ++pas, k = x.pSlots[k].wSuivant)
    chaque(k, x.pSlots[k]);
}

// 0 or the message id; the file is closed.
std::uint16_t Ecrit(FIC_Handle f, const DYN_Entree& x, DYN_Handle root) {
  std::uint64_t donnees = 4;
  ChaqueObjet(x, [&](DYN_Handle, const DYN_Slot& s) { donnees += (std::uint64_t{s.dwLongueur} + 4 + 3) & ~3ull; });
  if (donnees < DONNEES_MIN) donnees = DONNEES_MIN;
  if (donnees > DONNEES_MAX) donnees = DONNEES_MAX;
  std::uint8_t tete[TETE] = {};
  std::memcpy(tete, kSignature, sizeof kSignature);
  Met32(tete + 15, 4);
  Met16(tete + 23, x.wNbSlots);
  Met32(tete + 25, static_cast<std::uint32_t>(donnees));
  Met16(tete + 29, root);
  Ecrivain w(f);
  w.Ecrit(tete, TETE);
  ChaqueObjet(x, [&](DYN_Handle h, const DYN_Slot& s) {
    std::uint8_t rec[6];
    Met16(rec, h);
    Met32(rec + 2, (std::uint32_t{s.bType} << 24) | FLAGS_16 | (s.dwLongueur + 4));
    w.Ecrit(rec, sizeof rec);
    w.Ecrit(s.pBloc, s.dwLongueur);
  });
  w.Vide();
  std::uint16_t err = w.ok ? 0 : DYN_MSG_ECRITURE;
  std::uint8_t l[4];
  Met32(l, static_cast<std::uint32_t>(w.Total() - 19));
  if (!err && !bFIC_Positionne(f, 19)) err = DYN_MSG_REPOSITIONNE;
  if (!err && !bFIC_EcritBloc(f, l, sizeof l)) err = DYN_MSG_ECRITURE;
  if (!bFIC_FermeFic(f) && !err) err = DYN_MSG_ECRITURE;
  return err;
}

}  // namespace

DYN_Espace hDynChargeFichier(const char* name, FIC_Handle conteneur, DYN_Handle* root, const std::uint16_t* tailles) {
  vDynFixeEchec(0);
  if (!name) name = "";
  if (std::strlen(name) > NOM_MAX) return static_cast<DYN_Espace>(Echec(0, Texte(DYN_MSG_NOM_LONG)));
  FIC_Handle f = FIC_AUCUN;
  if (!bFIC_OuvreFicLect(NomComplet(name, conteneur).c_str(), &f, conteneur))
    return static_cast<DYN_Espace>(
        Echec(0, Texte(DYN_MSG_OUVRE) + " \"" + name + "\" " + Texte(DYN_MSG_EN_LECTURE)));
  DYN_Espace e = 0;
  std::uint16_t err = Charge(f, root, tailles, &e);
  if (!bFIC_FermeFic(f) && !err) err = DYN_MSG_FERMETURE;
  if (err) {
    if (e) vDynLibereEspace(e);
    return static_cast<DYN_Espace>(Echec(0, Texte(err)));
  }
  if (bDynDebug()) DynVerif(e);
  vDynNommeEspace(e, NomSeul(name));
  return e;
}

std::int16_t bDynSauveFichier(DYN_Espace esp, const char* name, FIC_Handle conteneur, DYN_Handle root) {
  vDynFixeEchec(0);
  if (bDynDebug()) DynVerif(esp);
  if (!bDynEspaceValide(esp)) vDynBoite(esp, Texte(DYN_MSG_HANDLE).c_str());
  if (!name) name = "";
  if (std::strlen(name) > NOM_MAX) return Echec(esp, Texte(DYN_MSG_NOM_LONG));
  // Refused before the file is made, so that an existing file stays whole.
  const DYN_Entree& x = *pDynEntree(esp);
  bool grand = false;
  ChaqueObjet(x, [&](DYN_Handle, const DYN_Slot& s) { grand = grand || s.dwLongueur > OBJET_MAX; });
  if (grand) return Echec(esp, Texte(DYN_MSG_OBJET_GRAND));
  FIC_Handle f = FIC_AUCUN;
  if (!bFIC_CreeFichier(NomComplet(name, conteneur).c_str(), &f, conteneur))
    return Echec(esp, Texte(DYN_MSG_OUVRE_ECRITURE));
  if (std::uint16_t err = Ecrit(f, x, root)) return Echec(esp, Texte(err));
  if (bDynDebug()) DynVerif(esp);
  return 1;
}

}  // namespace kv::w32
