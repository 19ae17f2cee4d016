// Window menus: the client's list of window menus, one bar record per bar
// or pop-up, and a tree of option records built from a window
// description's MENU space, kept in step with the platform's menus by
// position (an option is in its menu when it is not invisible and its
// access list allows the current access name).
//
// Command identifiers come from the client's own counter (from 0x0100,
// skipping those in use); an option hidden by its access list or by the
// invisible state is never found by its shortcut or its identifier for
// running (pstMNU_OptionActive).
#pragma once

#include <cstdint>

#include "core/dynapi.h"
#include "kv/lien.h"
#include "win/types.h"

namespace kv {

constexpr std::uint16_t MNU_GRISE = 0x0001, MNU_MARQUE = 0x0008, MNU_SOUS_MENU = 0x0010;
constexpr std::uint16_t MNU_SEPARATEUR = 0x0800, MNU_INVISIBLE = 0x1000;
// Shortcut modifiers.
constexpr std::uint16_t MNU_SHIFT = 1, MNU_CTL = 4, MNU_ALT = 8, MNU_BOUTON_GAUCHE = 16, MNU_BOUTON_DROIT = 32;
constexpr std::size_t MNU_LIBELLE = 201, MNU_ACCES = 256;

struct MNU_Option {
  std::uint16_t wId;                 // command identifier
  char szLibelle[MNU_LIBELLE];
  char szAide[MNU_LIBELLE];
  std::uint16_t wModificateur;       // MNU_SHIFT ... (0 none)
  char szTouche[16];                 // the key's text
  char szNom[21];
  std::uint16_t wEtat;               // MNU_GRISE ... MNU_INVISIBLE
  win::HMENU hSousMenu;              // with MNU_SOUS_MENU
  Lien<MNU_Option> premierFils, dernierFils;
  win::HMENU hMenuParent;            // the menu that holds it
  Lien<MNU_Option> precedente, suivante, parent;
  std::uint16_t wNumero;             // the description's option number
  std::uint16_t hCode;               // handle of its code
  char szAcces[MNU_ACCES];           // names separated by ',' (empty: all)
  std::int16_t nFlag;                // the description's flag (43)
  std::int16_t bPermise;             // the access list allows the current name
  win::HWND hFenetre;
};

struct MNU_Barre {
  std::uint16_t wNumero;             // 0 the window's bar, else a pop-up's identifier
  win::HMENU hMenu;
  std::int16_t nX, nY;               // the click point of the last pop-up
  std::int16_t wGris;
  Lien<MNU_Option> premiere, derniere;
  Lien<MNU_Barre> precedente, suivante;
};

struct MNU_Fenetre {
  win::HWND hFenetre;
  Lien<MNU_Barre> premiere, derniere;
  Lien<MNU_Fenetre> suivante, precedente;
};

// What nMNU_AjouteOption adds: the parent is a bar record's number (0 the
// bar) when `parentEstBarre`, else an option's identifier.
struct MNU_Modele {
  win::HWND hFenetre;
  std::uint16_t wParent;
  std::int16_t bParentEstBarre;
  const char* pszLibelle;
  const char* pszAide;
  std::uint16_t wModificateur;
  const char* pszTouche;
  const char* pszNom;
  std::uint16_t wEtat;
  std::uint16_t wNumero;
  std::uint16_t hCode;
  const char* pszAcces;
  std::int16_t nFlag;
};

// Clears the client's menu list (client start).
void vMNU_Init();
// At load: the MENU root entry wrapped in a 32-byte object {4, handle};
// the wrapper's handle replaces the root.
void vMNU_EncapsuleEntree(dyn::Espace menu, DYN_HandleObjet* root);
// The entry object behind a wrapper (the root itself when it is none).
DYN_HandleObjet nMNU_EntreeReelle(dyn::Espace menu, DYN_HandleObjet root);
// Builds a window's bar and options from the description; 1 when built.
std::int16_t bMNU_ChargeOptions(dyn::Espace menu, DYN_HandleObjet root, win::HWND window, std::int16_t skipLast);
// Every shown option of the bar enabled and the bar redrawn.
void vMNU_ActiveBarre(win::HWND window);
// Destroys a window's menu records; TRUE (message 1038 on a failure).
std::int16_t bMNU_DetruitMenu(win::HWND window);
// The window's bar (number 0) or a pop-up; 1, or a pop-up's number; 0 when
// the menu cannot be made (message 1047).
std::uint16_t nMNU_CreeMenu(win::HWND window, std::uint16_t popup);
// The new option's identifier; message 1037 when it cannot be added.
std::uint16_t nMNU_AjouteOption(const MNU_Modele& option);
// Removes a pop-up (by its number), an option with its children (by its
// identifier), or with 0 the window's bar and every option; message 1038
// when nothing matches.
std::int16_t nMNU_Supprime(win::HWND window, std::uint16_t id);
// Shows, hides and modifies the option in its menu; the new state.
std::uint16_t nMNU_FixeEtat(MNU_Option* option, std::uint16_t state);
// The option's keyboard shortcut (what Sarbo's menu functions set).
void vMNU_FixeRaccourci(MNU_Option* option, std::uint16_t modifier, const char* key);
// Applies an access name to every option of the window's menus.
void vMNU_AppliqueAcces(win::HWND window, const char* name);
// Replaces an option's texts; the option number, 0 when there is none.
std::int16_t nMNU_FixeLibelle(win::HWND window, std::uint16_t number, const char* label, const char* help);
// Shows a pop-up at a client point, or greys the bar (bit 1 of `grey`).
std::int16_t nMNU_Affiche(win::HWND window, std::uint16_t popup, std::int16_t grey, std::int16_t x, std::int16_t y);

// Look-ups.
MNU_Fenetre* pstMNU_MenuFenetre(win::HWND window);
MNU_Barre* pstMNU_Barre(MNU_Fenetre* menu, std::uint16_t number);
// An option of the window by identifier (or by option number).
MNU_Option* pstMNU_Option(win::HWND window, std::uint16_t idOrNumber, std::int16_t byId);
// The option of an identifier that may run: shown and allowed, else null.
MNU_Option* pstMNU_OptionActive(win::HWND window, std::uint16_t id);
// The identifier of the shown, allowed option of that shortcut, 0 none.
std::uint16_t nMNU_OptionParRaccourci(win::HWND window, std::uint16_t modifier, const char* key);
// The runtime's key number of the option's shortcut (Alt or Ctl with a
// character, or a key name as the keyboard numbers them), 0 none.
std::uint16_t nMNU_CodeRaccourci(const MNU_Option* option);
// The identifier of the shown, allowed, active option whose shortcut has
// that key number, 0 none.
std::uint16_t nMNU_OptionParCode(win::HWND window, std::uint16_t code);
// The identifier of the option heading a sub-menu, 0 none.
std::uint16_t nMNU_OptionParSousMenu(win::HWND window, win::HMENU menu);
// The position on the bar of the first option whose description flag is
// set (the menu that lists an MDI mother's daughters), -1 none.
std::int16_t nMNU_PremiereOptionMarquee(win::HWND window);
// The option's place among the shown options of its menu.
std::int16_t nMNU_PositionOption(const MNU_Option* option);
// The label with " \t(Ctl+F2)" when the option has a shortcut.
void vMNU_TexteAvecRaccourci(const MNU_Option* option, char* out, std::size_t size);

}  // namespace kv
