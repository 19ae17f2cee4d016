// Saved object spaces: loading and saving "DYN V01.00" files.
//
//   offset size  content
//        0   15  "DYN V01.00", 0, 0x1A, 0, 0, 0
//       15    4  4 (read, not used)
//       19    4  bytes from offset 19 to the end of the file
//       23    2  index slots of the space (at least 2)
//       25    4  size of the data block (at most 65,520)
//       29    2  root handle
//       31  ...  per object: 2 handle, 2 size + 4, 1 flags 0x80, 1 type, bytes
// A file that begins with the LZW signature is unpacked first.
#include "core/dynfile.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/dyn_internal.h"
#include "core/lzw.h"
#include "core/mem.h"
#include "core/msg.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_ERREUR = 1001;          // "1%s"
constexpr char kSignature[15] = {'D', 'Y', 'N', ' ', 'V', '0', '1', '.', '0', '0', 0, 0x1A, 0, 0, 0};
constexpr std::uint32_t TAILLE_FICHIER_MAX = 16u << 20;  // far beyond what a space can hold
constexpr std::uint16_t TAMPON = 4096;

std::uint16_t Lit16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Lit32(const std::uint8_t* p) { return Lit16(p) | (std::uint32_t{Lit16(p + 2)} << 16); }
void Ecrit16(std::vector<std::uint8_t>& v, std::uint16_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Ecrit32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Ecrit16(v, static_cast<std::uint16_t>(x));
  Ecrit16(v, static_cast<std::uint16_t>(x >> 16));
}

bool EstPenurie(std::uint16_t id) {
  return id == DYN_MSG_PAS_DE_PLACE || id == DYN_MSG_PLACE_ESPACE || id == DYN_MSG_TROP_OBJETS ||
         id == DYN_MSG_PLUS_MEMOIRE;
}

// A failed load: a shortage is the object spaces' own (quiet flag or fatal
// box); a missing, unreadable or malformed file is an error box the
// program survives. Null in every case.
DYN_Espace* EchecChargement(std::uint16_t id, const char* name, const char* detail = nullptr) {
  vDynFixeEchec(1);
  if (EstPenurie(id) || id == DYN_MSG_TABLE_PLEINE) {
    if (bDynSilencieux() && id != DYN_MSG_TABLE_PLEINE) return nullptr;
    vDynErreurFatale(id, nullptr, true);
  }
  if (bDynSilencieux()) return nullptr;
  std::string d = name && *name ? std::string(" \"") + name + "\"" : std::string();
  if (detail) d += detail;
  char text[453];
  vDynTexteErreur(text, id, nullptr, true, d.c_str());
  nMSG_Erreur(MSG_ERREUR, {text});
  return nullptr;
}

// A failed save: quiet -> flag; else the fatal box.
std::int16_t EchecSauvegarde(std::uint16_t id, DYN_Espace* esp) {
  vDynFixeEchec(1);
  if (!bDynSilencieux()) vDynErreurFatale(id, esp, true);
  return 0;
}

// Rebuilds a space from the bytes of a plain file. 0 or the message id
// (the space is freed on failure).
std::uint16_t Analyse(const std::uint8_t* b, std::uint32_t n, DYN_HandleObjet* root, const std::uint16_t* tailles,
                      DYN_Espace** out) {
  *out = nullptr;
  if (n < 11 || std::memcmp(b, kSignature, 11) != 0) return DYN_MSG_PAS_DYN;
  if (n < DYN_FICHIER_TETE) return DYN_MSG_LECTURE;
  if (bDynVerification() && std::uint64_t{19} + Lit32(b + 19) != n) return DYN_MSG_INCOHERENT;
  std::uint16_t slots = Lit16(b + 23);
  std::uint32_t data = Lit32(b + 25);
  if (slots < 2 || slots > DYN_HANDLES_MAX || data > DYN_TAILLE_MAX || data < 12) return DYN_MSG_LONGUEUR;
  DYN_Espace* e = nullptr;
  if (std::uint16_t err = wDynCreeEspace(static_cast<std::uint16_t>(data), slots, &e)) return err;
  if (root) *root = Lit16(b + 29);
  std::uint32_t at = DYN_FICHIER_TETE;
  std::uint16_t err = 0;
  while (!err && at < n) {
    if (n - at < 6) {
      err = DYN_MSG_LECTURE;
      break;
    }
    DYN_HandleObjet h = Lit16(b + at);
    std::uint16_t size = Lit16(b + at + 2);
    std::uint8_t flags = b[at + 4], type = b[at + 5];
    at += 6;
    // The flags byte is 0x80 (0 where a writer put the high bits of a
    // 32-bit length there); an object that no data block could hold is as
    // malformed as a bad header.
    if ((flags != DYN_OCCUPE && flags != 0) || size < 4 || size - 4u > DYN_TAILLE_MAX - 8u) {
      err = DYN_MSG_INCOHERENT;
      break;
    }
    std::uint32_t len = size - 4u;
    if (n - at < len) {
      err = DYN_MSG_LECTURE;
      break;
    }
    if ((err = wDynAjouteA(e, h, len))) break;
    vDynFixeType(e, h, type);
    if (len) std::memcpy(pDynObjet(e, h), b + at, len);
    at += len;
    if (tailles && type && type <= tailles[0] && tailles[type] && tailles[type] != len) {
      vDynRedimensionne(e, h, tailles[type]);
      if (bDynEchec()) err = DYN_MSG_PAS_DE_PLACE;
    }
  }
  if (err) {
    vDynLibereEspace(e);
    return err;
  }
  *out = e;
  return 0;
}

// Plain or packed bytes -> space.
std::uint16_t ChargeOctets(const std::uint8_t* b, std::uint32_t n, DYN_HandleObjet* root,
                           const std::uint16_t* tailles, DYN_Espace** out) {
  std::int32_t unpacked = lLZW_TailleOriginaleMemoire(b, n);
  if (unpacked < 0) return Analyse(b, n, root, tailles, out);
  if (static_cast<std::uint32_t>(unpacked) > TAILLE_FICHIER_MAX) return DYN_MSG_INCOHERENT;
  std::vector<std::uint8_t> plain;
  try {
    plain.resize(static_cast<std::uint32_t>(unpacked) + 1u);
  } catch (const std::bad_alloc&) {
    return DYN_MSG_PLUS_MEMOIRE;
  }
  if (!bLZW_DecompresseMemoire(b, n, plain.data(), static_cast<std::uint32_t>(unpacked))) return DYN_MSG_INCOHERENT;
  return Analyse(plain.data(), static_cast<std::uint32_t>(unpacked), root, tailles, out);
}

std::string NomComplet(const char* name, FIC_Handle conteneur) {
  return conteneur != FIC_AUCUN ? std::string("|") + name : std::string(name);
}

// The file's bytes; 0 or the message id.
std::uint16_t LitFichier(FIC_Handle h, std::vector<std::uint8_t>& bytes) {
  std::uint8_t buf[TAMPON];
  for (;;) {
    std::uint16_t got = wFIC_LectFic(h, buf, TAMPON);
    bytes.insert(bytes.end(), buf, buf + got);
    if (bytes.size() > TAILLE_FICHIER_MAX) return DYN_MSG_INCOHERENT;
    if (got < TAMPON) return 0;
  }
}

std::vector<std::uint8_t> Image(DYN_HandleObjet root, DYN_Espace* esp) {
  std::vector<std::uint8_t> v(kSignature, kSignature + sizeof kSignature);
  Ecrit32(v, 4);
  Ecrit32(v, 0);  // the size from offset 19, below
  std::uint16_t slots = nDynNbHandles(esp);
  Ecrit16(v, slots);
  Ecrit32(v, dwDynTailleDonnees(esp));
  Ecrit16(v, root);
  for (DYN_HandleObjet h = 2; h < slots; ++h) {
    if (!fpDynSlot(esp, h)) continue;
    std::uint16_t size = nDynTaille(esp, h);
    Ecrit16(v, h);
    Ecrit16(v, static_cast<std::uint16_t>(size + 4));
    v.push_back(DYN_OCCUPE);
    v.push_back(static_cast<std::uint8_t>(nDynType(esp, h)));
    const auto* p = static_cast<const std::uint8_t*>(pDynObjet(esp, h));
    v.insert(v.end(), p, p + size);
  }
  std::uint32_t rest = static_cast<std::uint32_t>(v.size() - 19);
  for (int i = 0; i < 4; ++i) v[19 + i] = static_cast<std::uint8_t>(rest >> (8 * i));  // little-endian
  return v;
}

}  // namespace

DYN_Espace* pstDynChargeMemoire(const void* bytes, std::uint32_t size, DYN_HandleObjet* root,
                                const std::uint16_t* tailles) {
  vDynFixeEchec(0);
  DYN_Espace* e = nullptr;
  if (std::uint16_t err = ChargeOctets(static_cast<const std::uint8_t*>(bytes), size, root, tailles, &e))
    return EchecChargement(err, nullptr);
  return e;
}

DYN_Espace* pstDynChargeFichier(const char* name, FIC_Handle conteneur, DYN_HandleObjet* root,
                                const std::uint16_t* tailles) {
  vDynFixeEchec(0);
  if (!name) name = "";
  if (std::strlen(name) > DYN_NOM_MAX) return EchecChargement(DYN_MSG_NOM_LONG, name);
  FIC_Handle h = FIC_AUCUN;
  // Read only: a file on read-only media loads as well.
  if (!bFIC_OuvreFicLect(NomComplet(name, conteneur).c_str(), &h, conteneur)) {
    std::string detail = std::string(" ") + pszMSG_Texte(DYN_MSG_EN_LECTURE);
    return EchecChargement(DYN_MSG_OUVRE, name, detail.c_str());
  }
  std::vector<std::uint8_t> bytes;
  std::uint16_t err = LitFichier(h, bytes);
  if (!bFIC_FermeFic(h) && !err) err = DYN_MSG_FERMETURE;
  DYN_Espace* e = nullptr;
  if (!err) err = ChargeOctets(bytes.data(), static_cast<std::uint32_t>(bytes.size()), root, tailles, &e);
  return err ? EchecChargement(err, name) : e;
}

void* pDynSauveMemoire(DYN_HandleObjet root, DYN_Espace* esp, std::uint32_t* size) {
  vDynFixeEchec(0);
  bDynCompacteEspace(esp, 0);
  std::vector<std::uint8_t> v = Image(root, esp);
  void* p = pMEM_AlloueGrand(static_cast<std::uint32_t>(v.size()));
  if (!p) return nullptr;
  std::memcpy(p, v.data(), v.size());
  if (size) *size = static_cast<std::uint32_t>(v.size());
  return p;
}

std::int16_t bDynSauveFichier(DYN_HandleObjet root, FIC_Handle conteneur, const char* name, DYN_Espace* esp) {
  vDynFixeEchec(0);
  bDynCompacteEspace(esp, 0);
  if (!name) name = "";
  if (std::strlen(name) > DYN_NOM_MAX) return EchecSauvegarde(DYN_MSG_NOM_LONG, esp);
  std::vector<std::uint8_t> v = Image(root, esp);
  FIC_Handle h = FIC_AUCUN;
  if (!bFIC_CreeFichier(NomComplet(name, conteneur).c_str(), &h, conteneur))
    return EchecSauvegarde(DYN_MSG_OUVRE_ECRITURE, esp);
  bool ok = true;
  for (std::size_t at = 0; ok && at < v.size(); at += TAMPON) {
    std::size_t n = v.size() - at < TAMPON ? v.size() - at : TAMPON;
    ok = bFIC_EcritBloc(h, v.data() + at, static_cast<std::uint16_t>(n));
  }
  if (!bFIC_FermeFic(h)) return EchecSauvegarde(ok ? DYN_MSG_FERMETURE : DYN_MSG_ECRITURE, esp);
  return ok ? 1 : EchecSauvegarde(DYN_MSG_ECRITURE, esp);
}

}  // namespace kv
