// Window services of the host commands.
#include "vazovar/fen_hote.h"

#include <cstdlib>
#include <cstring>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet_ancien.h"
#include "core/cmd.h"
#include "core/msg.h"
#include "vazovar/chg.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_titres.h"
#include "win/format.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_CHAMP_INCONNU = 2085, MSG_FENETRE = 2081, MSG_INVALIDE = 2082, MSG_SANS_MENU = 2102;
// "L'onglet %s ne contient pas de champ."
constexpr std::uint16_t MSG_ONGLET_SANS_CHAMP = 4021;
// A newer window file's menu: the loader's own message.
constexpr std::uint16_t MSG_VERSION = 1392;
// Longest control name taken from a list; a longer one is cut to this length, not refused.
constexpr std::size_t NOM_CHAMP = 20;

// Each recognised character overwrites the state, so the last one decides: "-?" gives
// OBJ_INVISIBLE, "?+" gives 0. Other characters change nothing, and an empty text gives 0.
std::uint8_t EtatDe(const char* options) {
  std::uint8_t state = 0;
  for (const char* c = options; *c; ++c) {
    switch (*c) {
      case '!': case '*': case '+': state = 0; break;
      case '-': state = OBJ_INACTIF; break;
      case '/': case 'G': state = OBJ_GRISE; break;
      case '?': case 'I': state = OBJ_INVISIBLE; break;
      default: break;
    }
  }
  return state;
}

}  // namespace

std::int16_t nFEN_EtatChamp(FEN_Objet* o, std::uint8_t state) {
  // A page of the older tabs shows or hides its members; what overlaps
  // what changes with it.
  if (o->nType == O_ONGLET) {
    std::int16_t r = nONG_ChangeOngletAncien(o, state);
    // Runs after the page change, so that the overlaps are computed from the members' new states.
    if (FEN_Contexte* w = o->pFenetre.get()) bFEN_CalculeRecouvrements(w);
    return r;
  }
  return nCHP_ChangeEtat(o, static_cast<std::uint8_t>(o->cEtat & OBJ_AFFICHAGE), state, -1, 3);
}

std::int16_t nFEN_EtatChampsTexte(FEN_Contexte* w, const char* options, const char* names) {
  if (!w) return 3;
  std::uint8_t state = EtatDe(options);
  FEN_Objet* head = w->pTete.get();
  // Only the first character is tested. The ring's head is not a target: the walk starts behind it
  // and ends on coming back to it.
  if (names[0] == '*') {
    for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get())
      nFEN_EtatChamp(o, state);
    return 3;
  }
  for (const char* p = names; *p;) {
    while (*p == ' ' || *p == ',') ++p;
    if (!*p) break;
    // Only a comma ends a name; spaces are skipped in front of it but otherwise belong to it.
    std::size_t n = std::strcspn(p, ",");
    char name[NOM_CHAMP + 1] = {};
    std::memcpy(name, p, n < NOM_CHAMP ? n : NOM_CHAMP);
    // Steps over the full length, not the copied one, so that the tail of a cut name is not read
    // as another name.
    p += n;
    std::int16_t count = 0;
    FEN_Objet* o = pstFEN_ChercheObjet(w, name, &count);
    // A page not made yet is made by its change step, which ends the list.
    if (!o && !std::strncmp(name, "_ONGLET", 7)) {
      std::int16_t page = 0;
      if (pstFEN_ChercheOnglet(w, name, &page)) return nONG_LanceChangement(w, page, state, 1);
      nMSG_Erreur(MSG_ONGLET_SANS_CHAMP, {name});
      return 3;
    }
    // An unknown name ends the list: the controls before it keep their new state, those after it
    // are not touched.
    if (!o) {
      nMSG_Signale(1, MSG_CHAMP_INCONNU, {name});
      return 3;
    }
    // The group object itself takes the state first, then its members along the ring until it
    // closes.
    if (o->nType == O_GROUPE) {
      FEN_Objet* first = o;
      do {
        nFEN_EtatChamp(o, state);
        o = o->pGroupeSuivant.get();
      } while (o && o != first);
      continue;
    }
    for (std::int16_t i = 0; o && i < count; ++i, o = o->pHomonyme.get()) nFEN_EtatChamp(o, state);
  }
  return 3;
}

std::int16_t nFEN_PositionTexte(const FEN_Objet* o) {
  const FEN_Contexte* w = o->pFenetre.get();
  char text[48];
  // The window's scroll offsets are added back: nY 10 with nDefilV 30, nX 5 with nDefilH 0, height
  // 20 and width 80 give "40,5:20,80".
  win::wsprintf(text, sizeof text, "%d,%d:%d,%d",
                {o->nY + (w ? w->nDefilV : 0), o->nX + (w ? w->nDefilH : 0), o->nHauteur, o->nLargeur});
  vINS_ResultatTexte(text, 0);
  return 3;
}

std::int16_t nFEN_MenuAutreFenetre(const char* window, const char* file) {
  std::int16_t code = nPRJ_ChargeMenuFenetre(file, pstFEN_ChercheFenetre(window), 1);
  switch (code) {
    case 0: break;
    case 1: case 3: nMSG_Signale(1, MSG_FENETRE, {window}); break;
    case 5: nMSG_Signale(1, MSG_SANS_MENU, {window}); break;
    case 4: nMSG_Signale(1, MSG_VERSION, {}); break;
    default: nMSG_Signale(1, MSG_INVALIDE, {window}); break;
  }
  return 3;
}

std::int16_t nFEN_RienHote() { return 3; }

std::int16_t nFEN_TitreCourant(const char* text) {
  nFEN_FixeTitre(pstFEN_ContexteCourantValide(), text);
  return 3;
}

// Writes only for a zero flag; otherwise the result block stays as it was.
std::int16_t nFEN_ReponseHote(std::int16_t flag) {
  if (!flag) vINS_ResultatTexte("N", 0);
  return 3;
}

std::int16_t nFEN_Version() {
  vINS_ResultatTexte("4.00A", 0);
  return 3;
}

std::int16_t nFEN_Bip() {
  win::MessageBeep(0);
  return 3;
}

std::int16_t nFEN_HandleTexte(const char* window, const char* control, std::int16_t index) {
  char name[FEN_NOM] = {};
  std::strncpy(name, window, FEN_NOM - 1);
  for (char* c = name; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  FEN_Contexte* w = pstFEN_ChercheFenetre(name);
  // An unknown window leaves the result number unwritten.
  if (!w) return 3;
  win::HWND h = w->hFenetre;
  std::int16_t count = 0;
  // Without a control name, or with one not found, the window's own handle is the answer.
  if (FEN_Objet* o = control && control[0] ? pstFEN_ChercheObjet(w, control, &count) : nullptr) {
    // The index counts from 0 and stops at the last homonym: with 3 controls, index 1 gives the
    // second and index 5 the third.
    for (std::int16_t i = 0; i < index && i + 1 < count; ++i) o = o->pHomonyme.get();
    h = hRUN_HandleObjet(o);
  }
  // The result is a signed 16-bit number: handle 0x8004 comes back as -32764.
  vINS_ResultatNombre(static_cast<std::int16_t>(h));
  return 3;
}

std::int16_t nFEN_ChargeBibliotheque(const char* name, std::int16_t library) {
  std::int16_t r = library ? nCHG_Bibliotheque(name, 0, 1) : nMSG_OuvreFichierMessages(name);
  vINS_ResultatTouche(r ? "*E*" : "   ");
  // Codes 0, 1, 3 and 5 pass unchanged, 4 joins 2, and anything else becomes 6. The key is set
  // from the code before this mapping.
  std::int16_t mapped = r == 0 || r == 1 || r == 3 || r == 5 ? r : r == 2 || r == 4 ? 2 : 6;
  vINS_ResultatNombre(mapped);
  return 3;
}

}  // namespace kv
