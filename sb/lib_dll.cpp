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
//
// AppelExt calls by address: argument 1 is the 32-bit form of an entry that
// GetProcAddress returned (win::FarFromProc); anything else is refused
// (4315 for parameter 1), 0 does nothing. Its arguments from the second on:
//   16-bit integer int16_t   unsigned 16-bit uint16_t
//   32-bit integer int32_t   four-byte value uint32_t
//   text           const char*, as above
//   text beginning 01 02   char* to the buffer, then its length as uint16_t;
//                  the buffer is the result as for AppelDll
//   any other type skipped
// at most 40 words of the 16-bit call (2714 beyond); result int16_t.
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

// The arguments of a call from argument `first` on, and the number of the
// buffer argument (0 when none).
struct Arguments {
  std::vector<ArgFfi> args;
  std::int16_t buffer = 0;
};

ArgFfi Arg(ffi_type* type, const void* value, std::size_t n) {
  ArgFfi a{type, {}};
  std::memcpy(a.valeur, value, n);
  return a;
}

// A text beginning 01 02 asks for an output buffer.
bool EstTampon(std::int16_t i) {
  const auto* t = static_cast<const std::uint8_t*>(pLIB_Valeur(i));
  return wLIB_Taille(i) >= 3 && t[0] == 1 && t[1] == 2;
}

// The copy of a text argument is writable and holds its size bytes.
ArgFfi Texte(std::int16_t i) {
  void* p = pLIB_Valeur(i);
  return Arg(&ffi_type_pointer, &p, sizeof p);
}

// AppelDll, AppelDllLong: every type of the mapping; others are refused.
Arguments ArgumentsDll() {
  Arguments r;
  for (std::int16_t i = 3; i <= nLIB_NbParam(); ++i) {
    switch (cLIB_Type(i)) {
      case TYP_OCTET: vLIB_ConvertitParam(i, TYP_ENTIER); [[fallthrough]];
      case TYP_ENTIER: r.args.push_back(Arg(&ffi_type_sint16, pLIB_Valeur(i), 2)); break;
      case TYP_ENTIERNS: r.args.push_back(Arg(&ffi_type_uint16, pLIB_Valeur(i), 2)); break;
      case TYP_LONG: r.args.push_back(Arg(&ffi_type_sint32, pLIB_Valeur(i), 4)); break;
      case TYP_MOT4: r.args.push_back(Arg(&ffi_type_uint32, pLIB_Valeur(i), 4)); break;
      case TYP_REEL4: r.args.push_back(Arg(&ffi_type_float, pLIB_Valeur(i), 4)); break;
      case TYP_REEL8: r.args.push_back(Arg(&ffi_type_double, pLIB_Valeur(i), 8)); break;
      case TYP_CHZ:
        if (EstTampon(i)) r.buffer = i;
        r.args.push_back(Texte(i));
        break;
      default: vLIB_ErreurMessage(2607);
    }
  }
  return r;
}

// AppelExt: 16-bit and 32-bit integers and texts from argument 2 on, other
// types skipped; a buffer is passed with its length. At most 40 words of
// the 16-bit call (a text or a 32-bit integer counts 2).
Arguments ArgumentsExt() {
  Arguments r;
  unsigned mots = 0;
  for (std::int16_t i = 2; i <= nLIB_NbParam(); ++i) {
    switch (cLIB_Type(i)) {
      case TYP_ENTIER: r.args.push_back(Arg(&ffi_type_sint16, pLIB_Valeur(i), 2)), mots += 1; break;
      case TYP_ENTIERNS: r.args.push_back(Arg(&ffi_type_uint16, pLIB_Valeur(i), 2)), mots += 1; break;
      case TYP_LONG: r.args.push_back(Arg(&ffi_type_sint32, pLIB_Valeur(i), 4)), mots += 2; break;
      case TYP_MOT4: r.args.push_back(Arg(&ffi_type_uint32, pLIB_Valeur(i), 4)), mots += 2; break;
      case TYP_CHZ: {
        r.args.push_back(Texte(i)), mots += 2;
        if (!EstTampon(i)) break;
        r.buffer = i;
        auto n = static_cast<std::uint16_t>(wLIB_Taille(i) - 1u);
        r.args.push_back(Arg(&ffi_type_uint16, &n, 2)), mots += 1;
        break;
      }
      default: break;
    }
  }
  if (mots > 40) vLIB_ErreurTropDeParam();
  return r;
}

// Calls the entry; false when libffi cannot describe the call.
bool Appelle(win::FARPROC f, Arguments& a, ffi_type* ret, ffi_arg* result) {
  std::vector<ffi_type*> types;
  std::vector<void*> values;
  for (ArgFfi& x : a.args) types.push_back(x.type), values.push_back(x.valeur);
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), ret, types.data()) != FFI_OK)
    return false;
  ffi_call(&cif, reinterpret_cast<void (*)()>(f), result, values.data());
  return true;
}

std::int16_t ResultatTampon(std::int16_t buffer) {
  return nLIB_ResultatTexte(static_cast<const char*>(pLIB_Valeur(buffer)), wLIB_Taille(buffer) - 1u);
}

std::int16_t Appel(bool long32) {
  if (nLIB_NbParam() < 2) vLIB_ErreurPeuDeParam();
  std::string lib = pszLIB_Texte(1), entry = pszLIB_Texte(2);
  Arguments a = ArgumentsDll();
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
  ffi_arg result = 0;
  bool called = Appelle(f, a, long32 ? &ffi_type_sint32 : &ffi_type_sint16, &result);
  if (loaded) win::FreeLibrary(loaded);
  if (!called) vLIB_ErreurMessage(2607);
  if (a.buffer) return ResultatTampon(a.buffer);
  if (long32) return nLIB_ResultatLong(static_cast<std::int32_t>(result));
  return nLIB_ResultatEntier(static_cast<std::int16_t>(result));
}

std::int16_t AppelDll() { return Appel(false); }
std::int16_t AppelDllLong() { return Appel(true); }

// Only an entry that GetProcAddress returned, in its 32-bit form, may be
// called: any other address would run arbitrary memory as code.
std::int16_t AppelExt() {
  if (nLIB_NbParam() < 1) vLIB_ErreurPeuDeParam();
  auto adresse = static_cast<win::FARPTR>(lLIB_Long(1));
  if (adresse == 0) return 0;
  win::FARPROC f = win::ProcFromFar(adresse);
  if (!f) vLIB_ErreurValeurParam(1);
  Arguments a = ArgumentsExt();
  ffi_arg result = 0;
  if (!Appelle(f, a, &ffi_type_sint16, &result)) vLIB_ErreurMessage(2607);
  if (a.buffer) return ResultatTampon(a.buffer);
  return nLIB_ResultatEntier(static_cast<std::int16_t>(result));
}

std::int16_t AppelDll32() {
  if (nLIB_NbParam() < 2) vLIB_ErreurPeuDeParam();
  std::string lib = pszLIB_Texte(1);
  Information(4167, {lib.c_str(), pszLIB_Texte(2)});
  return 0;
}

constexpr LIB_Entree kEntrees[] = {
    {0x153, AppelDll},
    {0x168, AppelDllLong},
    {0x175, AppelExt},
    {0x1DE, AppelDll32},
};

}  // namespace

const LIB_Groupe kLIB_Dll{kEntrees, std::size(kEntrees)};

}  // namespace kv
