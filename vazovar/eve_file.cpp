// The runtime event queue: posting, taking, replacing, cancelling, and
// the compaction and growth of the ring.
#include "vazovar/eve_file.h"

#include <cstring>

#include "controls/chp_objet.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_FILE = 1032;  // the queue is not made
constexpr std::uint16_t MSG_GENERIQUE = 1001, MSG_MEMOIRE = 1067;
constexpr std::uint16_t CAPACITE = 101;
constexpr std::uint16_t CROISSANCE = 100;

struct FileGlobals {
  EVE_FileMessages stFile;  // the queue
  std::int16_t bSuspendu;   // posting suspended
  std::int16_t bPleine;     // a full queue that could not grow was reported
};
win::PerClient<FileGlobals> g(KvSegment());

EVE_Evenement* Lignes() {
  const EVE_FileMessages& f = g->stFile;
  return static_cast<EVE_Evenement*>(win::PtrFromFar(f.pLignes.fp, f.nCapacite * sizeof(EVE_Evenement)));
}

std::uint16_t Suivant(std::uint16_t i) { return static_cast<std::uint16_t>(i + 1 == g->stFile.nCapacite ? 0 : i + 1); }
std::uint16_t Precedent(std::uint16_t i) {
  return static_cast<std::uint16_t>(i == 0 ? g->stFile.nCapacite - 1 : i - 1);
}

// Pending rows, oldest first, to the start of a new array; grown by 100
// rows when that made no room. FALSE (the queue as before) without memory.
bool Agrandit() {
  EVE_FileMessages& f = g->stFile;
  EVE_Evenement* old = Lignes();
  auto* rows = static_cast<EVE_Evenement*>(pMEM_Alloue(static_cast<std::uint16_t>(f.nCapacite * sizeof(EVE_Evenement))));
  if (!rows || !old) return false;
  std::uint16_t n = 0;
  for (std::uint16_t i = f.nLecture; i != f.nEcriture; i = Suivant(i))
    if (old[i].nType) rows[n++] = old[i];
  bMEM_Libere(old);
  f.pLignes = rows;
  f.nLecture = 0;
  f.nEcriture = n;
  if (n < f.nCapacite - 1) return true;
  std::uint32_t bytes = (f.nCapacite + CROISSANCE) * sizeof(EVE_Evenement);
  void* grown = bytes <= MEM_TAILLE_MAX ? pMEM_Realloue(rows, static_cast<std::uint16_t>(bytes)) : nullptr;
  if (!grown) return false;
  f.pLignes = static_cast<EVE_Evenement*>(grown);
  f.nCapacite = static_cast<std::uint16_t>(f.nCapacite + CROISSANCE);
  return true;
}

bool Pleine() { return Suivant(g->stFile.nEcriture) == g->stFile.nLecture; }

// Room for one more row. A queue that cannot grow (one block holds at most
// 5,401 rows) loses the event: said once each time it fills, as an error
// the program goes on after.
bool Place() {
  if (!Pleine() || Agrandit()) {
    g->bPleine = 0;
    return true;
  }
  if (!g->bPleine) {
    g->bPleine = 1;
    nMSG_Erreur(MSG_GENERIQUE, {pszMSG_Texte(MSG_MEMOIRE)});
  }
  return false;
}

// Whether the window may take an event of this kind now.
bool Eligible(const FEN_Contexte* w, std::int16_t kind) {
  switch (kind) {
    case EVE_FERMETURE: case EVE_FERMETURE_TOUTES: case EVE_PRISE_FOCUS: case EVE_OUVERTURE_DIFFEREE:
    case EVE_PERTE_FOCUS:
      return true;
    default:
      break;
  }
  bool iconic = win::IsIconic(w->hFenetre) != 0;
  if (kind == EVE_TAILLE && iconic) return true;
  return win::IsWindowEnabled(w->hFenetre) && win::IsWindowVisible(w->hFenetre) && !iconic;
}

// The newest pending row of a window with that kind and value (and that
// control when one is given), walking back to the read index; -1 when none.
int Dernier(const FEN_Contexte* window, std::int16_t kind, std::int16_t value, const win::FARPTR* control = nullptr) {
  const EVE_FileMessages& f = g->stFile;
  EVE_Evenement* rows = Lignes();
  if (!rows) return -1;
  for (std::uint16_t i = f.nEcriture; i != f.nLecture;) {
    i = Precedent(i);
    const EVE_Evenement& e = rows[i];
    if (e.nType == kind && e.nValeur == value && e.pFenetre == window && (!control || e.lpObjet == *control))
      return i;
  }
  return -1;
}

}  // namespace

std::int16_t bEVE_InitFileMessages() {
  FileGlobals& c = *g;
  c.stFile = {};
  c.bSuspendu = 0;
  c.bPleine = 0;
  auto* rows = static_cast<EVE_Evenement*>(pMEM_AlloueSansErreur(CAPACITE * sizeof(EVE_Evenement)));
  if (!rows) return 0;
  std::memset(rows, 0, CAPACITE * sizeof(EVE_Evenement));
  c.stFile.pLignes = rows;
  c.stFile.nCapacite = CAPACITE;
  return 1;
}

void vEVE_LibereFileMessages() {
  if (EVE_Evenement* rows = Lignes()) bMEM_Libere(rows);
  g->stFile = {};
}

void vEVE_SuspendPostes(std::int16_t on) { g->bSuspendu = on ? 1 : 0; }

std::int16_t bEVE_PosteEvenement(FEN_Contexte* window, std::int16_t kind, const void* argument) {
  if (g->bSuspendu) return 1;
  if (!Lignes()) return nMSG_Erreur(MSG_FILE);
  std::int16_t value = 0;
  win::FARPTR object = argument ? win::FarFromPtr(argument) : 0;
  switch (kind) {
    case EVE_VALEUR:
      std::memcpy(&value, argument, sizeof value);
      break;
    case EVE_FERMETURE: case EVE_PRISE_FOCUS: case EVE_PERTE_FOCUS:
      if (nEVE_ChercheEvenement(kind, 0, window, object) >= 0) return 1;
      break;
    case EVE_OUVERTURE_DIFFEREE:
      break;
    default:
      if (argument) {
        // A window's own events name the window record, which has no
        // control window: the value is then 0.
        const FEN_Objet* o = Lien<FEN_Objet>{object}.get();
        value = static_cast<std::int16_t>(o && object != win::FarFromPtr(window) ? o->hObjet : 0);
      }
      break;
  }
  if (!Place()) return 0;
  EVE_FileMessages& f = g->stFile;
  Lignes()[f.nEcriture] = EVE_Evenement{Lien<FEN_Contexte>::De(window), kind, value, object};
  f.nEcriture = Suivant(f.nEcriture);
  return 1;
}

std::int16_t bEVE_PosteNombre(FEN_Contexte* window, std::int16_t kind, std::int16_t number) {
  if (g->bSuspendu) return 1;
  if (!Lignes()) return nMSG_Erreur(MSG_FILE);
  if (!Place()) return 0;
  EVE_FileMessages& f = g->stFile;
  Lignes()[f.nEcriture] = EVE_Evenement{Lien<FEN_Contexte>::De(window), kind, number, 0};
  f.nEcriture = Suivant(f.nEcriture);
  return 1;
}

std::int16_t bEVE_PrendEvenement(EVE_Evenement* out, std::int16_t skipActivation) {
  EVE_Evenement* rows = Lignes();
  if (!rows) return nMSG_Erreur(MSG_FILE);
  EVE_FileMessages& f = g->stFile;
  while (f.nLecture != f.nEcriture && !rows[f.nLecture].nType) f.nLecture = Suivant(f.nLecture);
  for (std::uint16_t i = f.nLecture; i != f.nEcriture; i = Suivant(i)) {
    EVE_Evenement& e = rows[i];
    if (!e.nType || (skipActivation && e.nType == EVE_ACTIVATION)) continue;
    FEN_Contexte* w = e.pFenetre.get();
    if (!w || !(w->dwFlags & FEN_EVENEMENTS) || !Eligible(w, e.nType)) continue;
    *out = e;
    e.nType = 0;
    if (i == f.nLecture) f.nLecture = Suivant(i);
    return bFEN_ActiveContexte(w, 2);
  }
  return 0;
}

std::int16_t bEVE_RemplaceEvenement(FEN_Contexte* window, std::int16_t kind, std::int16_t value,
                                    std::int16_t newKind, FEN_Objet* newControl) {
  int i = Dernier(window, kind, value);
  if (i < 0) return 0;
  EVE_Evenement& e = Lignes()[i];
  e.nType = newKind;
  e.lpObjet = newControl ? win::FarFromPtr(newControl) : 0;
  e.nValeur = static_cast<std::int16_t>(newControl ? newControl->hObjet : 0);
  return 1;
}

std::int16_t bEVE_AnnuleEvenement(FEN_Contexte* window, std::int16_t kind, std::int16_t value) {
  int i = Dernier(window, kind, value);
  if (i < 0) return 0;
  Lignes()[i].nType = 0;
  return 1;
}

void vEVE_AnnuleFenetre(const FEN_Contexte* window) {
  EVE_Evenement* rows = Lignes();
  if (!rows) return;
  const EVE_FileMessages& f = g->stFile;
  for (std::uint16_t i = f.nLecture; i != f.nEcriture; i = Suivant(i))
    if (rows[i].pFenetre == window) rows[i].nType = 0;
}

std::int16_t bEVE_FileVide() {
  const EVE_FileMessages& f = g->stFile;
  return !Lignes() || f.nLecture == f.nEcriture;
}

std::int16_t nEVE_ChercheEvenement(std::int16_t kind, std::int16_t value, const FEN_Contexte* window,
                                   win::FARPTR control) {
  return static_cast<std::int16_t>(Dernier(window, kind, value, &control));
}

const EVE_FileMessages* pstEVE_File() { return &g->stFile; }

}  // namespace kv
