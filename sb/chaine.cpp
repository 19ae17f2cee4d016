// Dynamic strings: objects of the client's string space "ECD", holding the
// characters without a terminator. The object's type byte tells the owner:
// 1 a temporary (the value that carries it), 0 a variable.
#include <cstring>

#include "core/dyn.h"
#include "sb/etat.h"

namespace kv {
namespace {

constexpr std::uint8_t TEMPORAIRE = 1;

DYN_Espace* Espace() { return static_cast<DYN_Espace*>(E().pChaines); }

// Runs an allocation of the space in its quiet mode: a shortage is error
// 2712 during `location`.
class Silence {
 public:
  Silence() : old_(bDynSilencieux()) { vDynFixeSilencieux(1); }
  ~Silence() { vDynFixeSilencieux(old_); }
  void Verifie(std::uint16_t h, std::uint16_t location) {
    if (!h || bDynEchec()) {
      vDynFixeSilencieux(old_);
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
  vDynFixeSilencieux(1);
  DYN_Espace* esp = pstDynCreeEspace(1024);
  vDynFixeSilencieux(0);
  if (!esp) return false;
  vDynNommeEspace(esp, "ECD");
  e.pChaines = esp;
  return true;
}

void vWrFermeChaines() {
  WR_Etat& e = E();
  if (e.pChaines) vDynLibereEspace(Espace());
  e.pChaines = nullptr;
}

std::uint16_t hWrNouvelleChaine(const char* text, std::uint16_t n, std::uint16_t location) {
  if (!n) return 0;
  Silence s;
  DYN_HandleObjet h = hDynAjouteCopie(Espace(), n, text);
  s.Verifie(h, location ? location : 2583);
  vDynFixeType(Espace(), h, TEMPORAIRE);
  return h;
}

std::uint16_t hWrDupliqueChaine(std::uint16_t h, std::uint16_t location) {
  if (!h) return 0;
  Silence s;
  DYN_HandleObjet d = hDynDuplique(Espace(), h);
  s.Verifie(d, location ? location : 2583);
  vDynFixeType(Espace(), d, TEMPORAIRE);
  return d;
}

const char* pWrTexteChaine(std::uint16_t h) {
  return h ? static_cast<const char*>(pDynObjet(Espace(), h)) : "";
}

std::uint16_t wWrLongueurChaine(std::uint16_t h) { return h ? nDynTaille(Espace(), h) : 0; }

bool bWrChaineTemporaire(std::uint16_t h) { return h && nDynType(Espace(), h) == TEMPORAIRE; }

void vWrAdopteChaine(std::uint16_t h) {
  if (h) vDynFixeType(Espace(), h, 0);
}

void vWrLibereChaine(std::uint16_t h) {
  if (h) bDynLibere(Espace(), h);
}

void vWrLibereTemporaire(std::uint16_t h) {
  if (bWrChaineTemporaire(h)) bDynLibere(Espace(), h);
}

std::uint16_t hWrAjouteAChaine(std::uint16_t h, std::uint16_t tail, std::uint16_t location) {
  std::uint16_t n = wWrLongueurChaine(h), m = wWrLongueurChaine(tail);
  if (!m) return h;
  if (std::uint32_t{n} + m > DYN_TAILLE_MAX) Echec(2712, 0, location);
  {
    Silence s;
    vDynRedimensionne(Espace(), h, std::uint32_t{n} + m);
    s.Verifie(bDynEchec() ? 0 : h, location);
  }
  // Both addresses are taken after the resize, which may move objects.
  std::memmove(static_cast<char*>(pDynObjet(Espace(), h)) + n, pDynObjet(Espace(), tail), m);
  return h;
}

std::uint16_t hWrConcateneChaines(std::uint16_t h, std::uint16_t tail, std::uint16_t location) {
  std::uint16_t n = wWrLongueurChaine(h), m = wWrLongueurChaine(tail);
  if (std::uint32_t{n} + m > DYN_TAILLE_MAX) Echec(2712, 0, location);
  if (!n && !m) return 0;
  std::uint16_t d;
  {
    Silence s;
    d = hDynAjoute(Espace(), std::uint32_t{n} + m);
    s.Verifie(d, location ? location : 2583);
  }
  vDynFixeType(Espace(), d, TEMPORAIRE);
  // The addresses are taken after the allocation, which may move objects.
  auto* p = static_cast<char*>(pDynObjet(Espace(), d));
  if (n) std::memcpy(p, pDynObjet(Espace(), h), n);
  if (m) std::memcpy(p + n, pDynObjet(Espace(), tail), m);
  return d;
}

std::uint16_t wWrNbChaines() { return E().pChaines ? nDynNbObjets(Espace()) : 0; }

}  // namespace kv
