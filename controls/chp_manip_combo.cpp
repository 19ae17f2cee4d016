// Field operations of combo boxes: the element operations they share with
// lists (controls/chp_elements.h) and the text of their edit part.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/chp_combo.h"
#include "controls/chp_desc.h"
#include "controls/chp_lien.h"
#include "controls/chp_liste.h"
#include "controls/chp_manip.h"
#include "core/cmd.h"
#include "controls/chp_objet.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t OPT_SANS_RESULTAT = 0x08 | CHP_OPT_PROPRIETE;

bool Editable(const FEN_Objet* o) { return (o->wFlags & OBJ_COMBO_SAISIE) && o->hPartie; }

// An element the combo does not hold: the operation is refused, never done.
void Refuse(CHP_Operation* op) { op->wControle |= CHP_REFUSE; }

// The element an operation names: its index, or the selected one for -1.
std::int16_t Element(const FEN_Objet* o, const CHP_Operation* op) {
  return op->nIndice >= 0 ? op->nIndice : nCHP_SelectionCombo(o);
}

std::int16_t Entier(std::int16_t v, const CHP_Operation* op, std::int16_t host) {
  if (op->wOptions & OPT_SANS_RESULTAT) return 3;
  if (host) vINS_ResultatEntier(v);
  else nCHP_ResultatEntier(v);
  return 3;
}

// What an add or insert answers: 1 when every line was taken, 0 else, to
// the built-in only.
std::int16_t Compte(std::int16_t ok, const CHP_Operation* op, std::int16_t host) {
  return host ? std::int16_t{3} : Entier(ok, op, host);
}

// The value's lines (LF-separated, a CR before it dropped) added in turn;
// 1 when every one was taken.
std::int16_t Ajoute(FEN_Objet* o, const char* value, std::int16_t index) {
  const CHP_Elements e = stCHP_ElementsCombo(o);
  bool sorted = (pCHP_Description<CHP_DescCombo>(o)->wFlags & CHP_COMBO_TRI) != 0;
  std::int16_t ok = 1, selected = o->nSelection;
  for (const char* p = value; p && *p;) {
    const char* end = std::strchr(p, '\n');
    std::string line(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::int16_t at = nCHP_InsereElement(e, index, line.c_str(), sorted);
    if (at < 0) ok = 0;
    else if (index >= 0) index = static_cast<std::int16_t>(at + 1);
    // The selected element stays selected where it moves to.
    if (at >= 0 && selected >= 0 && at <= selected) ++selected;
    p = end ? end + 1 : nullptr;
  }
  if (selected != o->nSelection) vCHP_SelectionneCombo(o, selected);
  lCHP_AjusteHauteurCombo(o->hControle, o);
  return ok;
}

// Assignment: by the text for a combo with an edit part or bound to a text
// (an element of that text is selected, another text goes to the edit part,
// or none is selected), by the element's number from 1 for the others
// (below 1: none selected).
std::int16_t Affecte(FEN_Objet* o, CHP_Operation* op) {
  const char* v = pszCHP_ValeurOperation(op);
  const char* value = v ? v : "";
  if (Editable(o) || bCHP_AffectationParValeur(o, op)) {
    std::int16_t found = nCHP_ChercheElement(stCHP_ElementsCombo(o), value, 0, false);
    vCHP_SelectionneCombo(o, found);
    if (found < 0 && Editable(o)) vCHP_TexteEditCombo(o, value);
    return 3;
  }
  long n = std::strtol(value, nullptr, 10);
  if (n < 1) vCHP_SelectionneCombo(o, -1);
  else if (n <= nCHP_NombreElements(stCHP_ElementsCombo(o))) vCHP_SelectionneCombo(o, static_cast<std::int16_t>(n - 1));
  else Refuse(op);
  return 3;
}

// A read: the element, or the edit part's text when nothing is selected.
std::int16_t Lit(FEN_Objet* o, const CHP_Operation* op, std::int16_t host) {
  char text[256] = {};
  // The records are packed: their fields are read by value.
  std::int16_t i = op->nIndice;
  if (i < 0) i = o->nSelection;
  bool found = bCHP_TexteElement(stCHP_ElementsCombo(o), i, text, sizeof text) != 0;
  if (!found && op->nIndice < 0 && Editable(o)) {
    win::GetWindowText(o->hPartie, text, sizeof text);
    found = true;
  }
  if (!found && op->nCode == CHP_LIT && !host) {
    nCHP_ResultatEntier(-1);
    return 3;
  }
  return nCHP_ResultatOperation(op, text, host);
}

// The initial contents, then, for a combo bound to its data file, the
// linked item of each record.
void Remplit(FEN_Objet* o) {
  const auto* b = pCHP_Description<CHP_DescCombo>(o);
  Ajoute(o, static_cast<const char*>(win::PtrFromFar(b->lpContenu)), -1);
  std::string lines;
  if (b->bLie && nCHP_ValeursDuFichier(o, &lines) > 0) Ajoute(o, lines.c_str(), -1);
  if (!Editable(o) && nCHP_NombreElements(stCHP_ElementsCombo(o)) > 0) vCHP_SelectionneCombo(o, 0);
}

}  // namespace

std::int16_t nCHP_ManipCombo(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  if (!o->hControle) return 3;
  const CHP_Elements e = stCHP_ElementsCombo(o);
  switch (op->nCode) {
    case CHP_AFFECTE:
      if (op->nIndice < 0 || bCHP_AffectationParValeur(o, op)) return Affecte(o, op);
      op->nCode = CHP_MODIFIE;
      [[fallthrough]];
    case CHP_MODIFIE: {
      const char* v = pszCHP_ValeurOperation(op);
      std::int16_t i = Element(o, op);
      if (!bCHP_RemplaceElement(e, i, v ? v : "")) return Compte(Ajoute(o, v, -1), op, host);
      win::InvalidateRect(o->hControle, nullptr, 0);
      if (i == o->nSelection && Editable(o)) vCHP_SelectionneCombo(o, i);
      return 3;
    }
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT:
      return Lit(o, op, host);
    case CHP_AJOUTE:
      return Compte(Ajoute(o, pszCHP_ValeurOperation(op), -1), op, host);
    case CHP_INSERE:
      return Compte(Ajoute(o, pszCHP_ValeurOperation(op), Element(o, op)), op, host);
    case CHP_SUPPRIME: {
      std::int16_t i = Element(o, op), selected = o->nSelection;
      if (!bCHP_SupprimeElement(e, i)) {
        Refuse(op);
        return 3;
      }
      if (i == selected) vCHP_SelectionneCombo(o, -1);
      else if (i < selected) vCHP_SelectionneCombo(o, static_cast<std::int16_t>(selected - 1));
      lCHP_AjusteHauteurCombo(o->hControle, o);
      return 3;
    }
    case CHP_VIDE:
      vCHP_VideElements(e);
      vCHP_SelectionneCombo(o, -1);
      if (Editable(o)) vCHP_TexteEditCombo(o, "");
      lCHP_AjusteHauteurCombo(o->hControle, o);
      return 3;
    case CHP_POSITION:
      return Entier(-1, op, host);
    case CHP_SELECTION:
      return Entier(static_cast<std::int16_t>(o->nSelection + 1), op, host);
    case 21: case 22: {
      // A combo selects one element: the first of an index list.
      std::int16_t i = op->nIndice;
      if (op->wOptions & CHP_OPT_INDICES) {
        const void* list = op->nIndice > 0 ? win::PtrFromFar(op->lpValeur, 2) : nullptr;
        i = -1;
        if (list) std::memcpy(&i, list, 2);
      }
      if (i >= 0 && i < nCHP_NombreElements(e)) vCHP_SelectionneCombo(o, i);
      else Refuse(op);
      return 3;
    }
    case 23: case 24: case CHP_CACHE:
      vCHP_SelectionneCombo(o, -1);
      if (Editable(o)) vCHP_TexteEditCombo(o, op->nCode == CHP_CACHE ? "**********" : "");
      return 3;
    case CHP_CHERCHE: {
      const char* v = pszCHP_ValeurOperation(op);
      std::int16_t i = nCHP_ChercheElement(e, v ? v : "", op->nDebut, (op->wOptions & CHP_OPT_PREFIXE) != 0);
      return Entier(static_cast<std::int16_t>(i < 0 ? -1 : i + 1), op, host);
    }
    case CHP_COMPTE:
      return Entier(nCHP_NombreElements(e), op, host);
    case CHP_RAZ:
      if (op->wOptions & CHP_OPT_RAZ) {
        vCHP_VideElements(e);
        Remplit(o);
      } else {
        vCHP_SelectionneCombo(o, -1);
      }
      return 3;
    case CHP_REMPLIT:
      if (op->wOptions & CHP_OPT_RAZ) vCHP_VideElements(e);
      Remplit(o);
      return 3;
    case CHP_LIBELLE: {
      char text[256] = {};
      if (o->hObjet) win::GetWindowText(o->hObjet, text, sizeof text);
      return nCHP_ResultatOperation(op, text, host);
    }
    default:
      return nCHP_ManipCommune(o, op, host);
  }
}

}  // namespace kv
