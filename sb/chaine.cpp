// Dynamic strings: objects of the client's string space "ECD", holding the
// characters without a terminator. The object's type byte tells the owner:
// 1 a temporary (the value that carries it), 0 a variable.
#include <cstring>

#include "core/dynapi.h"
#include "sb/etat.h"

namespace kv {
namespace {

constexpr std::uint8_t TEMPORAIRE = 1;

dyn::Espace Espace() { return E().pChaines; }

// Runs an allocation of the space in its quiet mode: a shortage is error
// 2712 during `location`.
class Silence {
 public:
  Silence() : old_(dyn::bDynSilencieux()) { dyn::vDynFixeSilencieux(1); }
  ~Silence() { dyn::vDynFixeSilencieux(old_); }
  void Verifie(std::uint16_t h, std::uint16_t location) {
    if (!h || dyn::bDynEchec()) {
      dyn::vDynFixeSilencieux(old_);
      Echec(2712, 0, location);
    }
  }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

 private:
  std::int16_t old_;
};

}  // namespace

bool bWrOuvreChaines() {
  WR_Etat& e = E();
  dyn::vDynFixeSilencieux(1);
  dyn::Espace esp = dyn::pstDynCreeEspace(1024);
  dyn::vDynFixeSilencieux(0);
  if (!esp) return false;
  dyn::vDynNommeEspace(esp, "ECD");
  e.pChaines = esp;
  return true;
}

void vWrFermeChaines() {
  WR_Etat& e = E();
  if (e.pChaines) dyn::vDynLibereEspace(Espace());
  e.pChaines = {};
}

std::uint16_t hWrNouvelleChaine(const char* text, std::uint16_t n, std::uint16_t location) {
  if (!n) return 0;
  Silence s;
  DYN_HandleObjet h = dyn::hDynAjouteCopie(Espace(), n, text);
  s.Verifie(h, location ? location : 2583);
  dyn::vDynFixeType(Espace(), h, TEMPORAIRE);
  return h;
}

std::uint16_t hWrDupliqueChaine(std::uint16_t h, std::uint16_t location) {
  if (!h) return 0;
  Silence s;
  DYN_HandleObjet d = dyn::hDynDuplique(Espace(), h);
  s.Verifie(d, location ? location : 2583);
  dyn::vDynFixeType(Espace(), d, TEMPORAIRE);
  return d;
}

const char* pWrTexteChaine(std::uint16_t h) {
  return h ? static_cast<const char*>(dyn::pDynObjet(Espace(), h)) : "";
}

std::uint16_t wWrLongueurChaine(std::uint16_t h) { return h ? dyn::nDynTaille(Espace(), h) : 0; }

bool bWrChaineTemporaire(std::uint16_t h) { return h && dyn::nDynType(Espace(), h) == TEMPORAIRE; }

void vWrAdopteChaine(std::uint16_t h) {
  if (h) dyn::vDynFixeType(Espace(), h, 0);
}

void vWrLibereChaine(std::uint16_t h) {
  if (h) dyn::bDynLibere(Espace(), h);
}

void vWrLibereTemporaire(std::uint16_t h) {
  if (bWrChaineTemporaire(h)) dyn::bDynLibere(Espace(), h);
}

std::uint16_t hWrAjouteAChaine(std::uint16_t h, std::uint16_t tail, std::uint16_t location) {
  std::uint16_t n = wWrLongueurChaine(h), m = wWrLongueurChaine(tail);
  if (!m) return h;
  if (std::uint32_t{n} + m > DYN_TAILLE_MAX) Echec(2712, 0, location);
  {
    Silence s;
    dyn::vDynRedimensionne(Espace(), h, std::uint32_t{n} + m);
    s.Verifie(dyn::bDynEchec() ? 0 : h, location);
  }
  // Both addresses are taken after the resize, which may move objects.
  std::memmove(static_cast<char*>(dyn::pDynObjet(Espace(), h)) + n, dyn::pDynObjet(Espace(), tail), m);
  return h;
}

std::uint16_t hWrConcateneChaines(std::uint16_t h, std::uint16_t tail, std::uint16_t location) {
  std::uint16_t n = wWrLongueurChaine(h), m = wWrLongueurChaine(tail);
  if (std::uint32_t{n} + m > DYN_TAILLE_MAX) Echec(2712, 0, location);
  if (!n && !m) return 0;
  std::uint16_t d;
  {
    Silence s;
    d = dyn::hDynAjoute(Espace(), std::uint32_t{n} + m);
    s.Verifie(d, location ? location : 2583);
  }
  dyn::vDynFixeType(Espace(), d, TEMPORAIRE);
  // The addresses are taken after the allocation, which may move objects.
  auto* p = static_cast<char*>(dyn::pDynObjet(Espace(), d));
  if (n) std::memcpy(p, dyn::pDynObjet(Espace(), h), n);
  if (m) std::memcpy(p + n, dyn::pDynObjet(Espace(), tail), m);
  return d;
}

std::uint16_t wWrNbChaines() { return E().pChaines ? dyn::nDynNbObjets(Espace()) : 0; }

}  // namespace kv
