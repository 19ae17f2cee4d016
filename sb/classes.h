// Classes of Sarbo objects: class images, methods, layouts, look-ups,
// construction and destruction walks, instances.
//
// Class image (in the constants of a component's opening code):
//   0  u16   total size of the image, this word included
//   2  1+n   class name, counted (length byte, characters)
//   then entries, each opening with a flags byte:
//     0x01 set: ancestor: its class name, counted; 0x02 public
//     0x01 and 0x04 clear: member: name counted, WR_Type (10 bytes), and
//          when 0x08 is set the name of the member's class, counted
//     0x04 set: end of the image
//
// Class record WR_Classe (87 bytes, one cell of the class cell block):
//   0  u16   class handle (its 1-based place in the class table)
//   2  u16   flags: 1 layout pending, 2 layout done or in progress,
//            4 undefined (named by another class before its own image)
//   4  21    class name, zero-terminated
//  25  14    ancestors (WR_Collection of 7-byte entries, growth 2)
//  39  14    members (WR_Collection of 38-byte entries, growth 5)
//  53  14    methods (WR_Collection of 26-byte entries, growth 5)
//  67  u16   instance size (2 at creation: the class handle word)
//  69  far   opening code (compiled module)
//  73  far   closing code
//  77  far   object space of the component
//  81  u16   root object handle of the component
//  83  far   cell block of the instances, 0 until the first allocation
// Ancestor entry (7):  0 far class record, 4 u8 public, 5 u16 offset.
// Member entry (38):   0 name[21], 21 WR_Type, 31 far class record or 0,
//                      35 u8 public, 36 u16 offset.
// Method entry (26):   0 name[21] (upper case), 21 u8 public, 22 far code.
// The class table is a WR_Collection of far pointers to the records
// (element size 4, growth 50).
#pragma once

#include <cstdint>

#include "core/dynapi.h"
#include "sb/collection.h"
#include "sb/sbtypes.h"

namespace kv {

constexpr std::uint16_t HNOCLASS = 0;
constexpr std::uint16_t CLF_PENDING = 1, CLF_DRAFT = 2, CLF_UNDEFINED = 4;
constexpr std::uint16_t WR_NOM_CLASSE = 20;  // longest class, member or method name

#pragma pack(push, 1)
struct WR_AncetreClasse {
  win::FARPTR lpClasse;     // the ancestor's class record
  std::uint8_t bPublic;     // public ancestor
  std::uint16_t wOffset;    // offset of its part in the instance
};
static_assert(sizeof(WR_AncetreClasse) == 7);

struct WR_MembreClasse {
  char szNom[21];           // member name
  WR_Type stTyp;            // its type; class handle in the length word
  win::FARPTR lpClasse;     // the member's class record, or 0
  std::uint8_t bPublic;     // public member
  std::uint16_t wOffset;    // offset in the instance
};
static_assert(sizeof(WR_MembreClasse) == 38);

struct WR_MethodeClasse {
  char szNom[21];           // method name, upper case
  std::uint8_t bPublic;     // public method
  win::FARPTR lpCode;       // compiled module
};
static_assert(sizeof(WR_MethodeClasse) == 26);

struct WR_Classe {
  std::uint16_t hClasse;          // class handle
  std::uint16_t wFlag;            // CLF_*
  char szNom[21];                 // class name
  WR_Collection stAncetres;       // WR_AncetreClasse, in order
  WR_Collection stMembres;        // WR_MembreClasse, in order
  WR_Collection stMethodes;       // WR_MethodeClasse
  std::uint16_t wTaille;          // instance size
  win::FARPTR lpOuverture;        // opening code
  win::FARPTR lpFermeture;        // closing code
  win::FARPTR lpComposant;        // the component's object space (dwDynReference)
  std::uint16_t hRacine;          // the component's root object
  win::FARPTR lpInstances;        // instance cell block, 0 until needed
};
static_assert(sizeof(WR_Classe) == 87);
#pragma pack(pop)

bool bWrInitClasses();
void vWrFinClasses();
// Declares a compiled component: its opening code (whose class table names
// the class image), closing code, object space and root object, and
// procedure sets (the methods). The modules must lie in memory blocks (far
// pointers are kept); false when one does not or memory is short.
bool bWrDeclareComposant(void* opening, void* closing, dyn::Espace space, std::uint16_t root,
                         void* const* methods, std::uint16_t n);
void vWrChargeClasses();

// Look-ups; `reason` receives 0 unknown, 1 private, 2 member/method confusion.
std::int32_t nWrMethodeClasse(std::uint16_t cls, const char* name, bool inside, void** code,
                              std::int16_t* reason);
std::int32_t nWrMembreClasse(std::uint16_t cls, const char* name, bool inside, const WR_Type** type,
                             std::int16_t* reason);
std::int32_t nWrAncetreClasse(std::uint16_t cls, const char* name, bool inside, std::uint16_t* ancestor);
std::int16_t nWrGenreNomClasse(std::uint16_t cls, const char* name);
std::uint16_t wWrTailleClasse(std::uint16_t cls);
const char* pszWrNomClasse(std::uint16_t cls);
// The component's root object handle, its object space in `space`.
std::uint16_t nWrComposantClasse(std::uint16_t cls, dyn::Espace* space);
std::uint16_t hWrClasseParNom(const char* name);
// Reads a class image of at most `avail` bytes; its class handle.
std::uint16_t hWrChargeImageClasse(const std::uint8_t* image, std::uint32_t avail);
std::uint16_t wWrNbClasses();
// The record of a class (the handle is checked).
const WR_Classe* pstWrClasse(std::uint16_t cls);
const WR_Collection* pstWrTableClasses();

using WR_VisiteConstruction = void (*)(win::FARPTR adr, std::uint16_t cls);
using WR_VisiteDestruction = void (*)(win::FARPTR adr);
void wWrParcoursConstruction(win::FARPTR instance, std::uint16_t cls, WR_VisiteConstruction visit);
void wWrParcoursDestruction(win::FARPTR instance, WR_VisiteDestruction visit);

// A zero-filled instance from the class's instance cells, 0 when memory is
// short.
win::FARPTR pWrAlloueObjet(std::uint16_t cls);
// True when `instance` is an instance of `cls` now handed out (any handle,
// valid or not, may be asked).
bool bWrObjetVivant(std::uint16_t cls, win::FARPTR instance);
// Gives the instance's cell back; false when it is no live instance of cls.
bool bWrLibereObjet(std::uint16_t cls, win::FARPTR instance);
std::uint32_t lWrObjetsVivants(std::uint16_t cls);

}  // namespace kv
