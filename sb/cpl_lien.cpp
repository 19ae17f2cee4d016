// The compiler link. The library's entries take the compile and error
// requests by address; the texts they name are passed as far pointers into
// blocks of the memory layer, so the library reads them through the
// platform's selector map like any other far pointer.
#include "sb/cpl_lien.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem.h"
#include "core/names.h"
#include "core/prj.h"
#include "kv/segment.h"
#include "win/memory.h"
#include "win/session.h"
#include "win/task.h"

namespace kv {
namespace {

// Binds a compiler library at run time and compiles procedure sets with it. The first vCPL_Compile
// loads the library, fills the table of entry addresses and makes an instance, which later calls
// reuse; each compilation passes its texts as far pointers and registers the resulting code. The
// library handle, the entries and the instance are kept per client. The instance must be deleted
// before the library is freed, since the deleting entry lies inside it.
constexpr const char* kEntrees[] = {
    "CPL_hNewCompiler_", "CPL_bDelCompiler_",  "CPL_pCompile_",          "CPL_bGetError_",
    "CPL_ClearErrorList_", "CPL_bLoadDataBase_", "CPL_bClearDataBase_",  "CPL_bSymbol_",
    "CPL_bRenameSymbol_", "nLex_",               "SbAnalyseLexicale_",   "SbSet_",
    "wSbGetVersion_",    "lpszSbGetVersionLangage_", "bSbEstMotCle_"};
constexpr int kNbEntrees = sizeof kEntrees / sizeof kEntrees[0];
constexpr std::uint16_t kTailleErreur = 1000;

using NouveauFn = std::uint32_t (*)();
using DetruitFn = std::int16_t (*)(std::uint32_t);
using CompileFn = void* (*)(std::uint32_t, const void*, std::uint16_t*);
using ErreurFn = std::int16_t (*)(std::uint32_t, std::int16_t, void*);

#pragma pack(push, 1)
// Packed to 16 bytes, as the library reads it by offset; ordinary alignment would put two bytes of
// padding before lpszAutre.
struct DemandeCompile {
  std::uint32_t lpszNom;
  std::uint32_t lpszSource;
  std::uint16_t wGenre;  // 5
  std::uint32_t lpszAutre;
  std::uint16_t wOptions;  // 0
};
struct DemandeErreur {
  std::uint32_t lpszTexte;
  std::uint16_t wTaille;
  std::uint8_t reste[32];  // the compiler's
};
#pragma pack(pop)

struct CplGlobals {
  // Nonzero only once all the entries are bound; the other functions test it before they call or
  // free anything.
  win::HINSTANCE hBibliotheque;
  // Same indexes as kEntrees. The calls use 0 to make an instance, 1 to delete it, 2 to compile
  // and 3 to fetch an error, so reordering the names would call the wrong entry.
  win::FARPROC pEntrees[kNbEntrees];
  std::uint32_t hInstance;  // Compile's instance (0: none yet)
};
win::PerClient<CplGlobals> g(KvSegment());

// A memory-layer block holding a copy of `text`.
char* Copie(const std::string& text) {
  // Null when there is no memory. The caller frees the block with Libere.
  auto* p = static_cast<char*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(text.size() + 1)));
  if (p) std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

void Libere(void* p) {
  if (p) bMEM_Libere(p);
}

// Compiles through the bound library: the registered set's result or the
// compiler's message; "ERR" when anything else fails.
std::string Compile(const char* name, const std::string& source) {
  // Tested before Copie, which narrows the size to 16 bits.
  if (source.size() + 1 > MEM_TAILLE_MAX) return "ERR";
  char* nom = Copie(name);
  char* texte = Copie(source);
  char* vide = Copie("");
  char* erreur = static_cast<char*>(pMEM_AlloueSansErreur(kTailleErreur));
  std::string result = "ERR";
  if (nom && texte && vide && erreur) {
    DemandeCompile d{win::FarFromPtr(nom), win::FarFromPtr(texte), 5, win::FarFromPtr(vide), 0};
    std::uint16_t length = 0;
    void* code = reinterpret_cast<CompileFn>(g->pEntrees[2])(g->hInstance, &d, &length);
    if (code) {
      // The empty result means success; when the registration fails, "ERR" stands. The code block
      // is freed here in both cases.
      if (bPRJ_AjouteProcedures(name, code, length)) result.clear();
      bMEM_Libere(code);
    } else {
      DemandeErreur e{};
      e.lpszTexte = win::FarFromPtr(erreur);
      e.wTaille = kTailleErreur;
      erreur[0] = '\0';
      if (reinterpret_cast<ErreurFn>(g->pEntrees[3])(g->hInstance, 1, &e)) {
        // Ends the text within the block whatever the library wrote: at most 999 characters.
        erreur[kTailleErreur - 1] = '\0';
        result = erreur;
      }
    }
  }
  // Reached with some blocks null when an allocation failed, which Libere accepts.
  Libere(nom);
  Libere(texte);
  Libere(vide);
  Libere(erreur);
  return result;
}

}  // namespace

std::int16_t bCPL_Lie(const char* library) {
  // A library already bound is kept, whatever name is given now.
  if (g->hBibliotheque) return 1;
  win::HINSTANCE h = win::LoadLibrary(library);
  // Handles up to 32 are LoadLibrary's error codes.
  if (h <= 32) return 0;
  for (int i = 0; i < kNbEntrees; ++i) {
    g->pEntrees[i] = win::GetProcAddress(h, kEntrees[i]);
    if (!g->pEntrees[i]) {
      win::FreeLibrary(h);
      return 0;
    }
  }
  // Recorded last, so a library with a missing entry never counts as bound.
  g->hBibliotheque = h;
  return 1;
}

std::uint32_t hCPL_Ouvre(const char* library) {
  if (!bCPL_Lie(library)) return 0;
  std::uint32_t h = reinterpret_cast<NouveauFn>(g->pEntrees[0])();
  if (!h) vCPL_Delie();
  return h;
}

std::int16_t nCPL_Ferme(std::uint32_t instance) {
  if (!g->hBibliotheque) return 1;
  std::int16_t r = reinterpret_cast<DetruitFn>(g->pEntrees[1])(instance);
  vCPL_Delie();
  return r;
}

void vCPL_Delie() {
  if (!g->hBibliotheque) return;
  win::FreeLibrary(g->hBibliotheque);
  g->hBibliotheque = 0;
  // The addresses point into the freed library and must not outlive it.
  std::memset(g->pEntrees, 0, sizeof g->pEntrees);
}

void vCPL_Compile(const char* name, const char* source, char* out) {
  // Set first, so that the early return below leaves a valid answer.
  std::snprintf(out, 4, "ERR");
  if (!g->hInstance) g->hInstance = hCPL_Ouvre(pszINS_NomDll(DLL_CPL));
  if (!g->hInstance) return;
  std::string r = Compile(name, std::string(source) + "\r\n");
  // The bound is the 1,001 bytes that the caller must provide.
  std::snprintf(out, kTailleErreur + 1, "%s", r.c_str());
}

void vCPL_Arrete() {
  if (g->hInstance) nCPL_Ferme(g->hInstance);
  g->hInstance = 0;
  // nCPL_Ferme has already freed the library if there was an instance; this covers one bound
  // without it, and does nothing otherwise.
  vCPL_Delie();
}

}  // namespace kv
