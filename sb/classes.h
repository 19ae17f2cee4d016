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
#pragma once

#include <cstdint>

#include "sb/sbtypes.h"

namespace kv {

constexpr std::uint16_t HNOCLASS = 0;

bool bWrInitClasses();
void vWrFinClasses();
// Declares a compiled component: its opening code (whose class table names
// the class image), closing code and procedure set (the methods).
bool bWrDeclareComposant(void* opening, void* closing, void* const* methods, std::uint16_t n);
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
std::uint16_t hWrClasseParNom(const char* name);
// Reads a class image of at most `avail` bytes; its class handle.
std::uint16_t hWrChargeImageClasse(const std::uint8_t* image, std::uint32_t avail);
std::uint16_t wWrNbClasses();

using WR_VisiteConstruction = void (*)(win::FARPTR adr, std::uint16_t cls);
using WR_VisiteDestruction = void (*)(win::FARPTR adr);
void wWrParcoursConstruction(win::FARPTR instance, std::uint16_t cls, WR_VisiteConstruction visit);
void wWrParcoursDestruction(win::FARPTR instance, WR_VisiteDestruction visit);

win::FARPTR pWrAlloueObjet(std::uint16_t cls);
bool bWrLibereObjet(std::uint16_t cls, win::FARPTR instance);
std::uint32_t lWrObjetsVivants(std::uint16_t cls);

}  // namespace kv
