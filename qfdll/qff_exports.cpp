// The exported calls of the data files, records, index and page cache.
#include <cstring>

#include "kv/export.h"
#include "qfdll/etat.h"
#include "qfdll/qff_fichier.h"
#include "qfdll/qff_exports.h"
#include "qfdll/qff_index.h"

using namespace kv::qf;

namespace {

void CheminCourant(const QFF_ContexteFichier* f) {
  char* to = Etat().szCheminCourant;
  std::size_t n = strnlen(f->szChemin, sizeof f->szChemin - 1);
  std::memcpy(to, f->szChemin, n);
  to[n] = '\0';
}

// Selects the slot of a file call and runs `op` on it.
template <class Op>
void SurFichier(std::int16_t file, Op op) {
  QFF_Etat& e = Etat();
  QFF_ContexteFichier* f = pQFF_Contexte(file);
  if (f && f->hDonnees >= 0) {
    vQFF_Touche(f);
    if (e.nFichier != file) CheminCourant(f);
  }
  e.nFichier = file;
  vQFF_Erreur(op());
}

std::uint16_t Ouvre(std::uint16_t instance, std::uint16_t callerNum, void* buffer, const char* name,
                    const char* dir, const char* ext, const char* desc, const char* keys,
                    std::uint16_t size, std::uint16_t kind, std::uint16_t generation,
                    std::uint16_t check, std::uint16_t options, std::uint16_t seed,
                    std::int16_t* out, std::uint16_t* status, bool create) {
  if (out) *out = -1;
  if (!buffer) buffer = pQFF_TamponDefaut(instance);
  return nQFF_AppelFichier(instance, status, [&] {
    if (create && size < 20) {
      vQFF_Erreur(58);
      return;
    }
    QFF_Ouverture a{callerNum, static_cast<std::uint8_t*>(buffer), name, dir, ext, desc, keys,
                    size, kind, generation, check, options, seed, create};
    std::int16_t slot = -1;
    std::uint16_t r = wQFF_Ouvre(a, &slot);
    if (out) *out = slot;
    Etat().nFichier = slot;
    if (QFF_ContexteFichier* f = pQFF_Contexte(slot)) CheminCourant(f);
    vQFF_Erreur(r);
  });
}

// Windows and DOS code 437 forms of the accented letters.
constexpr unsigned char kWin[15] = {224, 226, 228, 231, 232, 233, 234, 235, 238, 239, 244, 246, 249, 251, 252};
constexpr unsigned char kDos[15] = {133, 131, 132, 135, 138, 130, 136, 137, 140, 139, 147, 148, 151, 150, 129};

void Convertit(unsigned char* p, std::uint16_t count, const unsigned char* from, const unsigned char* to) {
  for (std::uint16_t i = 0; p && i < count; ++i)
    for (int k = 0; k < 15; ++k)
      if (p[i] == from[k]) {
        p[i] = to[k];
        break;
      }
}

}  // namespace

KV_EXPORT std::uint16_t WSIPOPEN(std::uint16_t instance, std::uint16_t callerNum, void* buffer,
                                 const char* name, const char* dir, const char* ext, const char* desc,
                                 const char* keys, std::uint16_t size, std::uint16_t kind,
                                 std::uint16_t generation, std::uint16_t check, std::uint16_t options,
                                 std::uint16_t seed, std::int16_t* out, std::uint16_t* status) {
  return Ouvre(instance, callerNum, buffer, name, dir, ext, desc, keys, size, kind, generation, check,
               options, seed, out, status, false);
}

KV_EXPORT std::uint16_t WSIPCREE(std::uint16_t instance, std::uint16_t callerNum, void* buffer,
                                 const char* name, const char* dir, const char* ext, const char* desc,
                                 const char* keys, std::uint16_t size, std::uint16_t kind,
                                 std::uint16_t generation, std::uint16_t check, std::uint16_t options,
                                 std::int16_t* out, std::uint16_t* status) {
  return Ouvre(instance, callerNum, buffer, name, dir, ext, desc, keys, size, kind, generation, check,
               options, 0, out, status, true);
}

KV_EXPORT std::uint16_t WSIPCLOSE(std::uint16_t instance, std::int16_t file, std::uint16_t* status) {
  return nQFF_AppelFichier(instance, status, [&] { SurFichier(file, [&] { return wQFF_Ferme(file); }); });
}

KV_EXPORT std::uint16_t WSIPGET(std::uint16_t instance, std::int16_t* deleted, std::int16_t* live,
                                std::int16_t file, std::uint16_t* status, std::int32_t rec,
                                std::int16_t lockMode) {
  return nQFF_AppelFichier(instance, status, [&] {
    SurFichier(file, [&] { return wQFF_Lit(file, rec, lockMode, deleted, live); });
    Etat().lEnregistrement = rec;
  });
}

KV_EXPORT std::uint16_t WSIPPUT(std::uint16_t instance, std::int16_t file, std::uint16_t* status,
                                std::int32_t rec) {
  return nQFF_AppelFichier(instance, status, [&] {
    SurFichier(file, [&] { return wQFF_Ecrit(file, rec); });
    Etat().lEnregistrement = rec;
  });
}

KV_EXPORT std::uint16_t WSIPINS(std::uint16_t instance, std::uint8_t* keys, std::int16_t file,
                                std::uint16_t* status, std::int32_t* rec, std::uint16_t option) {
  return nQFF_AppelFichier(instance, status, [&] {
    std::int32_t n = 0;
    SurFichier(file, [&] { return wQFF_Insere(file, keys, &n, option); });
    if (rec && option <= 10) *rec = n;
    Etat().lEnregistrement = n;
  });
}

KV_EXPORT std::uint16_t WSIPSUP(std::uint16_t instance, std::uint16_t reuse, const std::uint8_t* keys,
                                std::int16_t file, std::uint16_t* status, std::int32_t rec) {
  return nQFF_AppelFichier(instance, status, [&] {
    SurFichier(file, [&] { return wQFF_Supprime(file, reuse, keys, rec); });
    Etat().lEnregistrement = rec;
  });
}

KV_EXPORT std::uint16_t WSIPMODIF(std::uint16_t instance, std::uint8_t* oldKeys,
                                  const std::uint8_t* newKeys, std::int16_t file,
                                  std::uint16_t* status, std::int32_t rec) {
  return nQFF_AppelFichier(instance, status, [&] {
    SurFichier(file, [&] { return wQFF_Modifie(file, oldKeys, newKeys, rec); });
    Etat().lEnregistrement = rec;
  });
}

KV_EXPORT std::uint16_t WSIPFONC(std::uint16_t instance, std::uint16_t code, std::int16_t file,
                                 std::uint16_t* status, std::int32_t* out) {
  return nQFF_AppelFichier(instance, status,
                           [&] { SurFichier(file, [&] { return wQFF_Fonction(file, code, out); }); });
}

KV_EXPORT std::uint16_t WSIPINIT(std::uint16_t instance, std::uint16_t bits, std::uint16_t* status) {
  return nQFF_AppelFichier(instance, status, [&] { vQFF_Erreur(wQFF_Init(bits)); });
}

KV_EXPORT std::int16_t WSIPOPTION(std::uint16_t instance, std::uint16_t option, std::int16_t value,
                                  std::uint16_t* status) {
  std::int16_t r = value;
  nQFF_AppelFichier(instance, status, [&] { r = nQFF_Option(option, value); });
  return r;
}

KV_EXPORT std::uint16_t WSIPECHANGEBLOCRACINE(std::uint16_t instance, std::int16_t file, const char* text,
                                              std::uint16_t* status) {
  return nQFF_AppelFichier(instance, status, [&] {
    SurFichier(file, [&]() -> std::uint16_t {
      QFF_ContexteFichier* f = pQFF_Ouvert(file);
      if (!f) return 14;
      if (!f->bIndexOuvert) return 32;
      return wNDX_EchangeRacines(static_cast<std::uint16_t>(file + 1), text);
    });
  });
}

KV_EXPORT std::uint16_t WSIPLOCK(std::uint16_t instance, std::int16_t file, std::uint16_t* status) {
  return nQFF_AppelFichier(instance, status, [&] {
    SurFichier(file, [&]() -> std::uint16_t {
      QFF_ContexteFichier* f = pQFF_Ouvert(file);
      return f ? wQFF_PrendVerrouEcriture(f) : 14;
    });
  });
}

KV_EXPORT void WSIPUNLOCK(std::uint16_t instance, std::int16_t file) {
  QFF_AppelSansStatut(instance, 0, [&] {
    if (QFF_ContexteFichier* f = pQFF_Ouvert(file)) wQFF_LibereVerrouEcriture(f);
    return 0;
  });
}

KV_EXPORT void WSIPWIN2DOS(unsigned char* buffer, std::uint16_t count) { Convertit(buffer, count, kWin, kDos); }

KV_EXPORT void WSIPDOS2WIN(unsigned char* buffer, std::uint16_t count) { Convertit(buffer, count, kDos, kWin); }

KV_EXPORT std::uint16_t WSIPANNSZE(std::uint8_t* buffer, std::uint16_t length, std::uint16_t key,
                                   std::uint16_t, std::uint16_t addend, std::uint16_t direction) {
  if (buffer && length > 1)
    vQFF_Brouille(buffer + 1, length - 1u, static_cast<std::uint16_t>(key + addend), direction == 1);
  return addend;
}

KV_EXPORT void WSIPBUFSZE(const char* password, std::uint16_t* out) {
  if (out) *out = wQFF_MotDePasse(password);
}
