// The window the functions act on, and the value property of window
// objects.
#include "vazovar/fen_fonctions.h"

#include <cstring>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "sb/etat.h"
#include "sb/sb.h"
#include "vazovar/eve_code.h"
#include "vazovar/run_programme.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint8_t PROPRIETE_VALEUR = 0;

// The assigned value as text in the host work buffer.
const char* Texte(const WR_Valeur* v, std::uint8_t type, char* buf, std::size_t size) {
  buf[0] = 0;
  switch (type) {
    case TYP_DYN: {
      const char* s = v->w ? pWrTexteChaine(v->w) : "";
      std::size_t n = v->w ? wWrLongueurChaine(v->w) : 0;
      if (n > size - 1) n = size - 1;
      std::memcpy(buf, s, n);
      buf[n] = 0;
      return buf;
    }
    case TYP_CAR:
      buf[0] = static_cast<char>(v->b);
      buf[1] = 0;
      return buf;
    default:
      if (type >= TYP_OCTET && type <= TYP_DECIMAL) {
        char number[64];
        vWrTexteNombre(v, type, number);
        std::strncpy(buf, number, size - 1);
        buf[size - 1] = 0;
      }
      return buf;
  }
}

}  // namespace

FEN_Contexte* pstFEN_FenetreDesFonctions() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (w && w->hFenetre) return w;
  return pstFEN_Focus();
}

FEN_Contexte* pstFEN_FenetreArgument(const char* name) {
  char key[FEN_NOM] = {};
  std::strncpy(key, name ? name : "", FEN_NOM - 1);
  for (char* c = key; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  FEN_Contexte* w = pstFEN_ChercheFenetre(key);
  if (w && !w->hFenetre && pstFEN_Focus()) return pstFEN_Focus();
  return w;
}

std::int16_t bFEN_AnalyseCible(const char* name, WR_RefObjet* out) {
  *out = WR_RefObjet{0, 0, FEN_PROPRIETE_AUCUNE, {0xFFFF, 0xFFFF}};
  if (!std::strcmp(name, "KVTOUCHE") || !std::strcmp(name, "KVKEY")) {
    out->pRec = 0xFFFFFFFFu;
    out->nGenre = FEN_CIBLE_TOUCHE;
    return 1;
  }
  char upper[FEN_NOM] = {};
  std::strncpy(upper, name, FEN_NOM - 1);
  for (char* c = upper; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  if (!std::strcmp(upper, "OUVERTURE") || !std::strcmp(upper, "OPENING")) {
    FEN_Contexte* w = pstFEN_ContexteCourantValide();
    if (!w) return 0;
    out->pRec = win::FarFromPtr(w);
    out->nGenre = FEN_CIBLE_OUVERTURE;
    return 1;
  }
  FEN_Contexte* window = nullptr;
  if (FEN_Objet* o = pstFEN_ResoudNom(upper, &window)) {
    out->pRec = win::FarFromPtr(o);
    out->nGenre = o->nType == O_GROUPE ? FEN_CIBLE_GROUPE : o->nType == O_ONGLET ? FEN_CIBLE_ONGLET : FEN_CIBLE_OBJET;
    if (o->nIndices[0] >= 0) out->wInd[0] = static_cast<std::uint16_t>(o->nIndices[0] + 1);
    if (o->nIndices[1] >= 0) out->wInd[1] = static_cast<std::uint16_t>(o->nIndices[1] + 1);
    return 1;
  }
  if (FEN_Contexte* w = pstFEN_ChercheFenetre(upper)) {
    out->pRec = win::FarFromPtr(w);
    out->nGenre = FEN_CIBLE_FENETRE;
    return 1;
  }
  return 0;
}

void vFEN_DonnePropriete(std::uint8_t* type, WR_Valeur* value, const WR_RefObjet* ref) {
  *type = TYP_ENTIER;
  std::memset(value, 0, sizeof *value);
  if (ref->nProp != PROPRIETE_VALEUR) return;
  lCHP_FixeResultat(type, value, 0);
  if (ref->nGenre == FEN_CIBLE_OUVERTURE) {
    const auto* w = Lien<FEN_Contexte>{ref->pRec}.get();
    nCHP_ResultatEntier(w && (w->dwFlags & FEN_OUVERTURE) ? 1 : 0);
  } else if (ref->nGenre == FEN_CIBLE_OBJET) {
    FEN_Objet* o = Lien<FEN_Objet>{ref->pRec}.get();
    CHP_Operation op{};
    std::int16_t index = ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0]);
    if (FEN_Objet* target = o ? pstCHP_PrepareManip(CHP_LIT, index, o, &op) : nullptr) nCHP_Manip(target, &op, 0);
  }
  lCHP_FixeResultat(nullptr, nullptr, 0);
}

std::int16_t nFEN_AffectePropriete(const WR_RefObjet* ref, const WR_Valeur* value, std::uint8_t type,
                                   std::uint16_t* status) {
  if (ref->nProp != PROPRIETE_VALEUR) return 0;
  lCHP_FixeResultat(nullptr, nullptr, 0);
  char* buf = pszINS_Tampon();
  if (!buf) {
    *status = 32;
    return 0;
  }
  const char* text = Texte(value, type, buf, 32768);
  switch (ref->nGenre) {
    case FEN_CIBLE_TOUCHE:
      vEVE_DemandeRetourHote(1);
      vINS_ResultatTouche(text);
      return 1;
    case FEN_CIBLE_FENETRE:
      if (const FEN_Contexte* w = Lien<FEN_Contexte>{ref->pRec}.get(); w && w->hFenetre)
        win::SetWindowText(w->hFenetre, text);
      return 1;
    case FEN_CIBLE_OBJET: {
      FEN_Objet* o = Lien<FEN_Objet>{ref->pRec}.get();
      if (!o) return 0;
      CHP_Operation op{};
      std::int16_t index = ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0]);
      FEN_Objet* target = pstCHP_PrepareManip(CHP_AFFECTE, index, o, &op);
      op.wOptions |= CHP_OPT_PROPRIETE;
      op.lpValeur = win::FarFromPtr(buf);
      if (target && nCHP_Manip(target, &op, 0) != 3) *status = 2;
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace kv
