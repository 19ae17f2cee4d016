// Menu option states and labels, by option text or number.
#include "vazovar/fen_menus.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/dynapi.h"
#include "core/msg.h"
#include "core/prj.h"
#include "sb/module.h"
#include "vazovar/chg_desc.h"
#include "vazovar/eve_file.h"
#include "win/menuloop.h"
#include "win/window.h"

namespace kv {
namespace {

// Finds the options of a window's menu, changes their state or text, and turns a chosen option
// into an event. Live option records are searched as a tree by text or number, while the window's
// MENU description is read through EspaceMenu as a table of fixed-size entries. State changes
// compute a new state word with NouvelEtat and hand it to nMNU_FixeEtat; label changes go to
// nMNU_FixeLibelle. bFEN_CommandeMenu works only after vFEN_CreeObjetMenu has made the window's
// menu object, which it loads with code or text before posting the validation.
constexpr std::uint16_t MSG_OBJET_MENU = 2341;

// Tests an option before its sub-menu, so a parent wins over its children. A null name selects the
// comparison by number, the one way a separator can be found.
MNU_Option* Cherche(MNU_Option* first, const char* name, std::uint16_t number) {
  for (MNU_Option* o = first; o; o = o->suivante.get()) {
    bool match = name ? std::strcmp(o->szLibelle, name) == 0 : o->wNumero == number;
    if (match && !(name && (o->wEtat & MNU_SEPARATEUR))) return o;
    if (o->wEtat & MNU_SOUS_MENU)
      if (MNU_Option* in = Cherche(o->premierFils.get(), name, number)) return in;
  }
  return nullptr;
}

MNU_Option* ParFenetre(win::HWND window, const char* name, std::uint16_t number) {
  MNU_Fenetre* m = pstMNU_MenuFenetre(window);
  // Bars are searched in chain order and the first match ends the search.
  for (MNU_Barre* b = m ? m->premiere.get() : nullptr; b; b = b->suivante.get())
    if (MNU_Option* o = Cherche(b->premiere.get(), name, number)) return o;
  return nullptr;
}

MNU_Option* Option(const FEN_Contexte* w, const char* text) {
  // Text that is no number gives 0, which pFEN_ChercheOption takes as "no number". "12" is first
  // tried as a label, then as option 12.
  auto number = static_cast<std::uint16_t>(std::atoi(text));
  return pFEN_ChercheOption(w->hFenetre, text, number);
}

// Works out the new state word without touching the option. '+' keeps only the mark, so a greyed
// and marked option comes back marked; a separator keeps only its separator bit and takes no mark.
// An unknown letter leaves the state as it is.
std::uint16_t NouvelEtat(std::uint16_t state, char letter) {
  bool separator = state & MNU_SEPARATEUR;
  switch (letter) {
    case '-': case 'G': return state | MNU_GRISE;
    case 'I': return state | MNU_INVISIBLE;
    case 'M': return separator ? state : state | MNU_MARQUE;
    case 'D': return separator ? state : state & ~MNU_MARQUE;
    case '+': return separator ? MNU_SEPARATEUR : state & MNU_MARQUE;
    default: return state;
  }
}

// ENTREE is the byte stride of the description's entry table; ZONE_TEXTE bounds the text written
// for the host.
constexpr std::size_t ENTREE = 61, ZONE_TEXTE = 259;

// The window's MENU space and its real entry object (0 without options).
dyn::Espace EspaceMenu(const FEN_Contexte* w, DYN_HandleObjet* entries) {
  const auto* s = static_cast<const std::uint8_t*>(win::PtrFromFar(w->lpSource, sizeof(CHG_DescFenetre)));
  *entries = 0;
  if (!s) return dyn::Espace{};
  win::FARPTR ref;
  std::uint16_t root;
  // Copied byte by byte from their offsets, so no alignment of the description is assumed.
  std::memcpy(&ref, s + offsetof(CHG_DescFenetre, lpMenu), sizeof ref);
  std::memcpy(&root, s + offsetof(CHG_DescFenetre, hMenu), sizeof root);
  dyn::Espace menu = dyn::espDynReference(ref);
  // The entry handle stays 0 unless both the space and the root are there; callers take 0 as "no
  // table".
  if (menu && root) *entries = nMNU_EntreeReelle(menu, root);
  return menu;
}

// The letters after '&' of the labels from the bar down to the option,
// upper-cased.
void Chemin(const MNU_Option* o, char* out, std::size_t size) {
  // Filled while climbing from the option to the bar, then emptied backwards: "&Open" under
  // "&File" collects O, F and writes "FO". A label without '&' adds nothing.
  char letters[16];
  std::size_t n = 0;
  for (const MNU_Option* up = o; up && n < sizeof letters; up = up->parent.get()) {
    const char* amp = std::strchr(up->szLibelle, '&');
    if (amp && amp[1]) letters[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(amp[1])));
  }
  std::size_t k = 0;
  while (n && k + 1 < size) out[k++] = letters[--n];
  out[k] = 0;
}

}  // namespace

// The window must be the current one: hRUN_CreeObjet makes the control in the current context,
// while the handle is then looked up in `w`. A second call does nothing.
void vFEN_CreeObjetMenu(FEN_Contexte* w) {
  if (!w || w->pObjetMenu || !pstMNU_MenuFenetre(w->hFenetre)) return;
  CHP_DescBoutonImage desc{};
  CHG_DescSource source{};
  // Six bytes take the terminator along. The leading '#' makes hRUN_CreeObjet unlink the object
  // from the tab ring.
  std::memcpy(source.szNom, "#MENU", 6);
  std::int32_t h = hRUN_CreeObjet(O_BOUTONIMAGE, -1, -1, 1, 1, &desc, nullptr, &source);
  FEN_Objet* o = h < 0 ? nullptr : pstFEN_ObjetDeHandle(static_cast<win::HWND>(h), w);
  if (!o) {
    nMSG_Erreur(MSG_OBJET_MENU);
    return;
  }
  o->cEtat |= OBJ_HORS_TAB;
  o->wFlags |= OBJ_MENU;
  o->wFlags2 |= OBJ2_CLIC_HOTE;
  // Out of sight, and never painted.
  if (o->hControle) win::ShowWindow(o->hControle, win::SW_HIDE);
  // vRUN_DetruitObjet clears this link when the object goes.
  w->pObjetMenu = o;
}

std::int16_t bFEN_CommandeMenu(FEN_Contexte* w, std::uint16_t id, std::uint16_t shortcut) {
  FEN_Objet* object = w ? w->pObjetMenu.get() : nullptr;
  MNU_Option* o = object && id ? pstMNU_OptionActive(w->hFenetre, id) : nullptr;
  // Also reached when a non-zero identifier finds no active option.
  if (!o && object && shortcut) o = pstMNU_OptionActive(w->hFenetre, nMNU_OptionParCode(w->hFenetre, shortcut));
  if (!o) return 0;
  DYN_HandleObjet entries = 0;
  dyn::Espace menu = EspaceMenu(w, &entries);
  void* code = menu && o->hCode ? pWrDeclareObjet(menu, o->hCode) : nullptr;
  // Written for both outcomes, so the code of an earlier choice cannot run for this one.
  object->lpCodeHote = code ? win::FarFromPtr(code) : 0;
  object->wFlags2 = static_cast<std::uint16_t>(object->wFlags2 & ~OBJ2_GARDE_FOCUS);
  if (!code) {
    // The number, its terminator and the mnemonic path, for the host.
    char* area = static_cast<char*>(win::PtrFromFar(object->pDesc.fp, ZONE_TEXTE));
    if (!area) return 0;
    int n = std::snprintf(area, ZONE_TEXTE, "%u", static_cast<unsigned>(o->wNumero));
    // Option 12 with path "FO" leaves "12", a zero byte, then "FO": n is 2, the path starts at
    // byte 3 and has 256 bytes left.
    Chemin(o, area + n + 1, ZONE_TEXTE - static_cast<std::size_t>(n) - 1);
  }
  return bEVE_PosteEvenement(w, EVE_VALIDATION, object);
}

// The description is read only to check the number and refuse separators; the change itself is
// made by nMNU_FixeLibelle.
std::int16_t nMNU_LibelleParNumero(const FEN_Contexte* w, std::uint16_t number, const char* text) {
  DYN_HandleObjet entries = 0;
  dyn::Espace menu = w ? EspaceMenu(w, &entries) : dyn::Espace{};
  std::uint16_t size = entries ? dyn::nDynTaille(menu, entries) : 0;
  const auto* all = size ? static_cast<const std::uint8_t*>(dyn::pDynObjet(menu, entries)) : nullptr;
  if (!all) return -2;
  // The division drops an incomplete last entry: 130 bytes hold two.
  for (std::size_t i = 0; i < size / ENTREE; ++i) {
    std::uint16_t n;
    std::int16_t separator;
    std::memcpy(&n, all + i * ENTREE + 4, 2);
    std::memcpy(&separator, all + i * ENTREE + 14, 2);
    if (n != number) continue;
    if (separator) return -4;
    char label[MNU_LIBELLE];
    std::snprintf(label, sizeof label, "%s", text ? text : "");
    // Only the first colon splits: "Open:Opens a file" gives label "Open" and help "Opens a file".
    // Without one, the help passed is empty.
    char* colon = std::strchr(label, ':');
    if (colon) *colon = 0;
    return nMNU_FixeLibelle(w->hFenetre, number, label, colon ? colon + 1 : "");
  }
  return -3;
}

// Compares the word at offset 39, not the one at offset 4 that nMNU_LibelleParNumero uses. An
// entry without valid code is passed over and the search goes on; `name` is left untouched when
// nothing is found.
const void* pszMNU_CodeOption(const FEN_Contexte* w, std::uint16_t number, char* name) {
  DYN_HandleObjet entries = 0;
  dyn::Espace menu = w ? EspaceMenu(w, &entries) : dyn::Espace{};
  std::uint16_t size = entries ? dyn::nDynTaille(menu, entries) : 0;
  const auto* all = size ? static_cast<const std::uint8_t*>(dyn::pDynObjet(menu, entries)) : nullptr;
  for (std::size_t i = 0; all && i < size / ENTREE; ++i) {
    std::uint16_t n, code;
    std::memcpy(&n, all + i * ENTREE + 39, 2);
    std::memcpy(&code, all + i * ENTREE + 12, 2);
    if (n != number || !code || !bCHG_HandleValide(menu, code)) continue;
    if (name) {
      // The field is 20 bytes wide and may lack a terminator, hence the 21st byte.
      std::memcpy(name, all + i * ENTREE + 18, 20);
      name[20] = 0;
    }
    return dyn::pDynObjet(menu, code);
  }
  return nullptr;
}

MNU_Option* pFEN_ChercheOption(win::HWND window, const char* name, std::uint16_t number) {
  MNU_Option* o = name ? ParFenetre(window, name, 0) : nullptr;
  return o || !number ? o : ParFenetre(window, nullptr, number);
}

std::int16_t bFEN_EtatOptionMenu(FEN_Contexte* w, char letter, const char* option) {
  if (!w || !pstMNU_MenuFenetre(w->hFenetre)) return 0;
  if (option[0] == '*') {
    // Stops at the first number without an option: with 1, 2 and 4 present, 4 is not reached.
    for (std::uint16_t n = 1;; ++n) {
      MNU_Option* o = pFEN_ChercheOption(w->hFenetre, nullptr, n);
      if (!o) break;
      nMNU_FixeEtat(o, NouvelEtat(o->wEtat, letter));
    }
  } else if (MNU_Option* o = Option(w, option)) {
    nMNU_FixeEtat(o, NouvelEtat(o->wEtat, letter));
  }
  win::DrawMenuBar(w->hFenetre);
  // Also the answer when the named option was not found.
  return 1;
}

std::int16_t nFEN_LitEtatOptionMenu(FEN_Contexte* w, std::int16_t mark, const char* option) {
  MNU_Option* o = w && pstMNU_MenuFenetre(w->hFenetre) ? Option(w, option) : nullptr;
  if (!o) return -1;
  // Answers the raw bit, so callers should test for non-zero, not for 1.
  if (mark) return o->wEtat & MNU_MARQUE;
  if (o->wEtat & MNU_GRISE) return 1;
  return o->wEtat & MNU_INVISIBLE ? 2 : 0;
}

std::int16_t nFEN_LibelleOptionMenu(FEN_Contexte* w, std::int16_t number, const char* label, char* out,
                                    std::int16_t max) {
  out[0] = 0;
  vINS_ResultatTexte("", 0);
  if (!w || !pstMNU_MenuFenetre(w->hFenetre)) return -2;
  MNU_Option* o = pFEN_ChercheOption(w->hFenetre, nullptr, static_cast<std::uint16_t>(number));
  // An unknown number is answered like a success, with `out` empty.
  if (!o) return number;
  // `out` must hold max + 1 characters. The old label is copied before the change below overwrites
  // it.
  std::snprintf(out, static_cast<std::size_t>(max) + 1, "%s", o->szLibelle);
  if (label && label[0]) {
    // A copy, so that nMNU_FixeLibelle is not handed a pointer into the record it changes.
    char help[MNU_LIBELLE];
    std::snprintf(help, sizeof help, "%s", o->szAide);
    std::int16_t answer = nMNU_FixeLibelle(w->hFenetre, o->wNumero, label, help);
    // A refusal shows only in the integer result, negated: an answer of -3 is stored as 3.
    if (answer != number) vINS_ResultatEntier(static_cast<std::int16_t>(-answer));
  }
  return number;
}

}  // namespace kv
