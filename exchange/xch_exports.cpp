// The exported entries of KVDE. No exception leaves them.
#include <new>

#include "kvde.h"
#include "xch.h"

namespace {

constexpr char kVersion[] = "VersionPR: 4.00A";

// The library's unload also runs when the process ends.
__attribute__((destructor)) void Decharge() { WEP(0); }

}  // namespace

KV_EXPORT std::int16_t INITDDE(std::uint16_t* handle, char* emetteur, char* nom, char* sujet,
                               char* donnees, char** vEmetteur, char** vNom, char** vSujet,
                               char** vDonnees) {
  try {
    return kv::xch::nXCH_InitDde(handle, emetteur, nom, sujet, donnees, vEmetteur, vNom, vSujet,
                                 vDonnees);
  } catch (...) {
    return kv::xch::XCH_MEMOIRE;
  }
}

KV_EXPORT std::int16_t InitDDE(std::uint16_t* handle, char* emetteur, char* nom, char* sujet,
                               char* donnees, char** vEmetteur, char** vNom, char** vSujet,
                               char** vDonnees) {
  return INITDDE(handle, emetteur, nom, sujet, donnees, vEmetteur, vNom, vSujet, vDonnees);
}

KV_EXPORT std::int16_t EXECCOMMANDEDDE(const char* commande, std::uint16_t* handle, char* b1,
                                       char* b2, char* b3, char* b4) {
  try {
    return kv::xch::nXCH_ExecCommande(commande, handle, b1, b2, b3, b4);
  } catch (...) {
    return kv::xch::XCH_MEMOIRE;
  }
}

KV_EXPORT std::int16_t ExecCommandeDDE(const char* commande, std::uint16_t* handle, char* b1,
                                       char* b2, char* b3, char* b4) {
  return EXECCOMMANDEDDE(commande, handle, b1, b2, b3, b4);
}

// Pointers are flat on this system: the block's pointers are used as they are.
KV_EXPORT std::int32_t ENTREE(void* const* bloc, std::uint32_t kind) {
  if (!bloc) return 0;
  auto s = [bloc](int k) { return static_cast<char*>(bloc[k]); };
  auto v = [bloc](int k) { return static_cast<char**>(bloc[k]); };
  switch (kind) {
    case 0:
      return INITDDE(static_cast<std::uint16_t*>(bloc[0]), s(1), s(2), s(3), s(4), v(5), v(6), v(7),
                     v(8));
    case 1:
      return EXECCOMMANDEDDE(static_cast<const char*>(bloc[0]), static_cast<std::uint16_t*>(bloc[1]),
                             s(2), s(3), s(4), s(5));
    default:
      return 0;
  }
}

KV_EXPORT const char* VERSIONDLL() { return kVersion + 10; }

KV_EXPORT std::int16_t LIBMAIN(std::uint16_t, std::uint16_t, std::uint16_t, char*) { return 1; }

KV_EXPORT std::int16_t WEP(std::int16_t) {
  try {
    kv::xch::vXCH_FinProcessus();
  } catch (...) {
  }
  return 1;
}
