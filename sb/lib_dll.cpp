// Calls of functions of outside libraries (AppelDll, AppelDllLong): the
// library is found by module name (loaded when it is not), the entry by
// name, and the call is made with its arguments typed from the Sarbo
// values through libffi.
//
// Argument mapping (arguments 3 and following, in order):
//   byte, 16-bit integer      int16_t        unsigned 16-bit   uint16_t
//   32-bit integer            int32_t        four-byte value   uint32_t
//   4-byte real               float          8-byte real       double
//   text                      const char* to a zero-terminated copy
//   text beginning 01 02      char* to a writable buffer of the text's
//                             size (length + 1); after the call its length
//                             bytes are the function's result as a text
//   any other type            refused (2607)
// Result: int16_t for AppelDll, int32_t for AppelDllLong.
#include <ffi.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/msg.h"
#include "sb/lib_etat.h"
#include "win/format.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

void Information(std::uint16_t id, std::initializer_list<win::FmtArg> args) {
  std::string text = win::FormatW(pszMSG_TexteBrut(id) + 1, args);
  win::MessageBox(0, text.c_str(), "Information", win::MB_OK);
}

// One argument ready for the call: its type and the storage of its value.
struct ArgFfi {
  ffi_type* type;             // libffi type
  std::uint8_t valeur[8];     // the value (or the pointer)
};

std::int16_t Appel(bool long32) {
  if (nLIB_NbParam() < 2) vLIB_ErreurPeuDeParam();
  std::string lib = pszLIB_Texte(1), entry = pszLIB_Texte(2);
  std::int16_t n = nLIB_NbParam();
  std::vector<ArgFfi> args;
  args.reserve(static_cast<std::size_t>(n));
  std::int16_t buffer = 0;
  for (std::int16_t i = 3; i <= n; ++i) {
    ArgFfi a{};
    void* p = pLIB_Valeur(i);
    switch (cLIB_Type(i)) {
      case TYP_OCTET: vLIB_ConvertitParam(i, TYP_ENTIER); p = pLIB_Valeur(i); [[fallthrough]];
      case TYP_ENTIER: a.type = &ffi_type_sint16; std::memcpy(a.valeur, p, 2); break;
      case TYP_ENTIERNS: a.type = &ffi_type_uint16; std::memcpy(a.valeur, p, 2); break;
      case TYP_LONG: a.type = &ffi_type_sint32; std::memcpy(a.valeur, p, 4); break;
      case TYP_MOT4: a.type = &ffi_type_uint32; std::memcpy(a.valeur, p, 4); break;
      case TYP_REEL4: a.type = &ffi_type_float; std::memcpy(a.valeur, p, 4); break;
      case TYP_REEL8: a.type = &ffi_type_double; std::memcpy(a.valeur, p, 8); break;
      case TYP_CHZ: {
        a.type = &ffi_type_pointer;
        // The copy of the argument is writable and holds size bytes.
        const auto* t = static_cast<const std::uint8_t*>(p);
        if (wLIB_Taille(i) >= 3 && t[0] == 1 && t[1] == 2) buffer = i;
        std::memcpy(a.valeur, &p, sizeof p);
        break;
      }
      default: vLIB_ErreurMessage(2607);
    }
    args.push_back(a);
  }
  win::HINSTANCE h = win::GetModuleHandle(lib.c_str());
  win::HINSTANCE loaded = 0;
  if (!h) {
    h = win::LoadLibrary(lib.c_str());
    if (h < 32) {
      Information(2648, {lib.c_str()});
      return 0;
    }
    loaded = h;
  }
  win::FARPROC f = win::GetProcAddress(h, entry.c_str());
  if (!f) {
    if (loaded) win::FreeLibrary(loaded);
    Information(2649, {entry.c_str(), lib.c_str()});
    return 0;
  }
  std::vector<ffi_type*> types;
  std::vector<void*> values;
  for (ArgFfi& a : args) types.push_back(a.type), values.push_back(a.valeur);
  ffi_cif cif;
  ffi_type* ret = long32 ? &ffi_type_sint32 : &ffi_type_sint16;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), ret, types.data()) != FFI_OK) {
    if (loaded) win::FreeLibrary(loaded);
    vLIB_ErreurMessage(2607);
  }
  ffi_arg result = 0;
  ffi_call(&cif, reinterpret_cast<void (*)()>(f), &result, values.data());
  if (loaded) win::FreeLibrary(loaded);
  if (buffer) return nLIB_ResultatTexte(static_cast<const char*>(pLIB_Valeur(buffer)), wLIB_Taille(buffer) - 1u);
  if (long32) return nLIB_ResultatLong(static_cast<std::int32_t>(result));
  return nLIB_ResultatEntier(static_cast<std::int16_t>(result));
}

std::int16_t AppelDll() { return Appel(false); }
std::int16_t AppelDllLong() { return Appel(true); }

std::int16_t AppelDll32() {
  if (nLIB_NbParam() < 2) vLIB_ErreurPeuDeParam();
  std::string lib = pszLIB_Texte(1);
  Information(4167, {lib.c_str(), pszLIB_Texte(2)});
  return 0;
}

constexpr LIB_Entree kEntrees[] = {
    {0x153, AppelDll},
    {0x168, AppelDllLong},
    {0x1DE, AppelDll32},
};

}  // namespace

const LIB_Groupe kLIB_Dll{kEntrees, std::size(kEntrees)};

}  // namespace kv
