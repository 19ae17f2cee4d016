// The host's plug-in interface: what a VBX control module gives the host.
//
// A plug-in is a control class record (below), linked into the host and
// listed in its table of modules (kVBX_Modules): the VBX file name a
// client asks for, the class name, its properties by index with their
// types and first values, its events by number, and the control procedure
// that receives the messages of the control's window. The host keeps each
// control's property values as texts, checked against their type when
// set, and the text of its last event, which the client fetches. An array
// property has several elements, each read and written by its index; any
// other has one, index 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace rirer {

enum VBX_Type : std::uint8_t { VBX_ENTIER, VBX_TEXTE };

struct VBX_DefPropriete {
  const char* nom;
  VBX_Type type;
  const char* defaut;       // every element's first value
  std::uint16_t elements = 1;
};

struct VBX_Controle;

struct VBX_Classe {
  const char* fichier;  // the VBX file name, without its folder
  const char* nom;
  const VBX_DefPropriete* proprietes;
  std::size_t nProprietes;
  const char* const* evenements;
  std::size_t nEvenements;
  // The control's window messages; DefWindowProc for those it leaves.
  win::LRESULT (*proc)(VBX_Controle& c, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
};

struct VBX_Controle {
  win::HWND hwnd;
  win::HWND client;  // the client's own window for the control, told of each event
  const VBX_Classe* classe;
  std::vector<std::vector<std::string>> valeurs;  // by property index, then element
  std::string dernierEvenement;
};

// The index of a property of the control's class, -1 when it has none.
int nVBX_Propriete(const VBX_Classe& c, const char* nom);
// An element of a property as a number (0 when it is no number).
long lVBX_Entier(const VBX_Controle& c, int propriete, std::size_t element = 0);
void vVBX_FixeEntier(VBX_Controle& c, int propriete, long valeur, std::size_t element = 0);
// The control fires its event `numero`: it becomes the last event, and the
// client's window for the control is told (WM_USER + 101, the event's number
// as first parameter), so that the client runs its code for the control.
void vVBX_Declenche(VBX_Controle& c, std::size_t numero);
// A raised light grey face over `r`: white top and left edges, black bottom
// and right ones.
void vVBX_Releve(win::HDC dc, win::RECT r);

// The plug-in modules linked into the host.
extern const VBX_Classe kVBX_Toupie;
extern const VBX_Classe kVBX_Jauge;

// A loadable plug-in is a shared object named after its VBX file, the
// file's name without extension in lower case and ".so" (SWITCH.VBX:
// switch.so), in the one folder that session.ini names ([VBX] Plugins, a
// Linux path, under the session's root when relative). It exports
// VBXClasses, which gives the interface version it was built for and its
// classes. Folder and file must belong to the user (or root) and be
// writable by no one else; anything else is refused.
constexpr std::uint32_t VBX_INTERFACE = 1;
constexpr const char* VBX_ENTREE = "VBXClasses";
extern "C" {
using VBX_FnClasses = const VBX_Classe* const*(std::uint32_t* version, std::size_t* nombre);
}

// The class `nom` of the loadable plug-in of VBX file `fichier` (a name
// without folder); null (the reason on stderr) when none may be loaded.
const VBX_Classe* pVBX_ClasseChargee(const std::string& fichier, const std::string& nom);

}  // namespace rirer
