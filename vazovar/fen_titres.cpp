// Window titles, message bars and the command line.
#include "vazovar/fen_titres.h"

#include <cstring>

#include "controls/chp_barres.h"
#include "core/ins.h"
#include "vazovar/fen_barres.h"
#include "vazovar/fen_mdi.h"
#include "win/profile.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr char TITRE_FORMATE = 4, ECHAPPEMENT = 27;
const char kSansLigne[] = "###NON###";

}  // namespace

std::int16_t nFEN_FixeTitre(FEN_Contexte* w, const char* text) {
  if (!w || !w->hFenetre || !text) return 0;
  if (text[0] == TITRE_FORMATE || text[0] == ECHAPPEMENT) return 0;
  win::SetWindowText(w->hFenetre, text);
  return 1;
}

namespace {

// A daughter without such a bar hands the call to its mother.
FEN_Contexte* FenetreDeLaBarre(FEN_Contexte* w, std::int16_t bar) {
  if (!w) return nullptr;
  if (bar >= 0 && bar < static_cast<std::int16_t>(w->nNbBarres)) return w;
  return bMDI_FilleMDI(w) ? FenetreDeLaBarre(w->pMere.get(), bar) : nullptr;
}

FEN_Contexte* FenetreDeLaJauge(FEN_Contexte* w) {
  if (!w) return nullptr;
  if (pstFEN_BarreCourante(w)) return w;
  return bMDI_FilleMDI(w) ? FenetreDeLaJauge(w->pMere.get()) : nullptr;
}

}  // namespace

std::int16_t nFEN_TexteBarreMessage(FEN_Contexte* window, std::int16_t bar, std::int16_t, const char* text) {
  FEN_Contexte* w = FenetreDeLaBarre(window, bar);
  if (!w) return 0;
  if (bar != w->nBarreCourante) {
    w->nBarreCourante = bar;
    vFEN_PlaceBarres(w);
  }
  w->stJauge.bAffichee = 0;
  return nFEN_TexteVolet(w, 0, text);
}

std::int16_t bFEN_AfficheJauge(FEN_Contexte* window, std::int16_t percent, const char* text, std::uint32_t first,
                               std::uint32_t second) {
  FEN_Contexte* w = FenetreDeLaJauge(window);
  if (!w) return 0;
  FEN_Objet* bar = pstFEN_BarreCourante(w);
  const char* t = text ? text : "";
  FEN_Jauge& g = w->stJauge;
  bool sameText = g.bTexte ? std::strncmp(g.szTexte, t, sizeof g.szTexte - 1) == 0 : !*t;
  if (g.bAffichee && g.nPourcent == percent && g.dwCouleur1 == first && g.dwCouleur2 == second && sameText) return 1;
  g.bAffichee = 1;
  g.nPourcent = percent;
  g.bTexte = *t ? 1 : 0;
  std::memset(g.szTexte, 0, sizeof g.szTexte);
  std::strncpy(g.szTexte, t, sizeof g.szTexte - 1);
  g.dwCouleur1 = first;
  g.dwCouleur2 = second;
  g.pPolice = pCHP_Description<CHP_DescBarMess>(bar)->pPolice;
  win::RECT r;
  vFEN_RectJauge(bar, &r);
  g.rc = r;
  FEN_Jauge copy = g;
  if (win::HDC dc = win::GetDC(bar->hObjet)) {
    vGDI_DessineJauge(dc, &copy);
    win::ReleaseDC(bar->hObjet, dc);
  }
  return 1;
}

std::int16_t vFEN_EffaceJauge(FEN_Contexte* window) {
  FEN_Contexte* w = FenetreDeLaJauge(window);
  if (!w) return 0;
  w->stJauge = FEN_Jauge{};
  FEN_Objet* bar = pstFEN_BarreCourante(w);
  const CHP_VoletBarMess* panes = pstCHP_VoletsBarMess(bar);
  const char* own = panes ? panes[0].szTexte : "";
  // The pane keeps its own text (its leading blank taken off).
  char text[CHP_TEXTE_VOLET];
  std::strncpy(text, *own == ' ' ? own + 1 : own, sizeof text - 1);
  text[sizeof text - 1] = 0;
  return nFEN_TexteVolet(w, 0, text[0] ? text : " ");
}

std::int16_t nFEN_LigneCommande(char* buffer, std::int16_t n) {
  buffer[0] = 0;
  if (!bINS_ModeTest() || n <= 0) return 0;
  char line[261];
  win::GetProfileString("Korvan", "LigneDeCommande", kSansLigne, line, sizeof line);
  if (!std::strcmp(line, kSansLigne)) return 0;
  std::size_t len = strnlen(line, static_cast<std::size_t>(n));
  std::memcpy(buffer, line, len);
  buffer[len] = 0;
  return static_cast<std::int16_t>(len);
}

}  // namespace kv
