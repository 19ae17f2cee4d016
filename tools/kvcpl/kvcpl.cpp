// The compiler library: compiles the toolkit's p-code assembler text (the
// language of `kvfix sbasm`, one module per source) into the module image
// the runtime registers as a procedure set compiled at run time.
//
// Compile request (16 bytes, packed): far pointer to the set name, far
// pointer to the source, u16 source kind, far pointer to a further text,
// u16 flags; this compiler reads the name and the source only.
// Error request: far pointer to the text buffer, u16 its size, then
// nothing this compiler reads.
//
// The code block is a moveable global block locked once, which the runtime
// frees with its memory layer. The symbol database and lexical entries of
// larger compilers are named for binding; this compiler keeps no symbol
// database and answers FALSE or 0 to them.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kv/export.h"
#include "lib/sbasm.h"
#include "win/memory.h"

namespace {

#pragma pack(push, 1)
struct DemandeCompile {
  std::uint32_t lpszNom;
  std::uint32_t lpszSource;
  std::uint16_t wGenre;
  std::uint32_t lpszAutre;
  std::uint16_t wOptions;
};
struct DemandeErreur {
  std::uint32_t lpszTexte;
  std::uint16_t wTaille;
};
#pragma pack(pop)

// The instances and the message of each one's last compilation.
std::map<std::uint32_t, std::string> gInstances;
std::uint32_t gDernier = 0;

// The zero-terminated text at a far pointer; empty when the pointer names
// no live block or the text runs past its block.
std::string TexteDe(std::uint32_t fp) {
  const auto* p = static_cast<const char*>(win::PtrFromFar(fp));
  if (!p) return {};
  std::string out;
  for (std::uint32_t i = 0; win::PtrFromFar(fp + i); ++i) {
    if (p[i] == '\0') return out;
    if (p[i] != '\r') out += p[i];
  }
  return {};
}

void* Bloc(const std::vector<std::uint8_t>& image) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, static_cast<win::DWORD>(image.size()));
  if (!h) return nullptr;
  void* p = win::GlobalLock(h);
  if (!p) {
    win::GlobalFree(h);
    return nullptr;
  }
  std::memcpy(p, image.data(), image.size());
  return p;
}

}  // namespace

KV_EXPORT std::uint32_t CPL_hNewCompiler_() {
  gInstances[++gDernier] = "";
  return gDernier;
}

KV_EXPORT std::int16_t CPL_bDelCompiler_(std::uint32_t instance) { return gInstances.erase(instance) ? 1 : 0; }

// The module image of the source, or null with the instance's message set
// ("line N: ..." for a faulty line).
KV_EXPORT void* CPL_pCompile_(std::uint32_t instance, const void* request, std::uint16_t* length) {
  auto it = gInstances.find(instance);
  if (length) *length = 0;
  if (it == gInstances.end() || !request) return nullptr;
  DemandeCompile d;
  std::memcpy(&d, request, sizeof d);
  std::string error;
  std::vector<kvfix::SbModule> modules = kvfix::SbAssemble(TexteDe(d.lpszSource), &error);
  if (modules.size() != 1 && error.empty()) error = "line 1: one module expected";
  if (error.empty() && modules[0].image.size() > 65520) error = "line 1: module too large";
  if (!error.empty()) {
    it->second = error;
    return nullptr;
  }
  void* block = Bloc(modules[0].image);
  it->second = block ? "" : "out of memory";
  if (block && length) *length = static_cast<std::uint16_t>(modules[0].image.size());
  return block;
}

// Copies the last message (cut to the buffer) into the request's buffer;
// FALSE when there is none or the buffer is unusable.
KV_EXPORT std::int16_t CPL_bGetError_(std::uint32_t instance, std::int16_t, void* request) {
  auto it = gInstances.find(instance);
  if (it == gInstances.end() || it->second.empty() || !request) return 0;
  DemandeErreur d;
  std::memcpy(&d, request, sizeof d);
  if (d.wTaille == 0) return 0;
  auto* out = static_cast<char*>(win::PtrFromFar(d.lpszTexte, d.wTaille));
  if (!out) return 0;
  std::size_t n = std::min<std::size_t>(it->second.size(), d.wTaille - 1u);
  std::memcpy(out, it->second.data(), n);
  out[n] = '\0';
  return 1;
}

KV_EXPORT void CPL_ClearErrorList_(std::uint32_t instance) {
  auto it = gInstances.find(instance);
  if (it != gInstances.end()) it->second.clear();
}

KV_EXPORT std::int16_t CPL_bLoadDataBase_(std::uint32_t, const char*) { return 0; }
KV_EXPORT std::int16_t CPL_bClearDataBase_(std::uint32_t) { return 0; }
KV_EXPORT std::int16_t CPL_bSymbol_(std::uint32_t, const char*, void*) { return 0; }
KV_EXPORT std::int16_t CPL_bRenameSymbol_(std::uint32_t, const char*, const char*) { return 0; }
KV_EXPORT std::int16_t nLex_(const char*, void*) { return 0; }
KV_EXPORT std::int16_t SbAnalyseLexicale_(const char*, void*) { return 0; }
KV_EXPORT std::int16_t SbSet_(std::int16_t, std::int32_t) { return 0; }

KV_EXPORT std::uint16_t wSbGetVersion_() { return 0x0100; }
KV_EXPORT const char* lpszSbGetVersionLangage_() { return "p-code assembler 1.0"; }

// TRUE for the statement words of the assembler text.
KV_EXPORT std::int16_t bSbEstMotCle_(const char* word) {
  static const char* const kMots[] = {"module", "var",      "const", "class", "ancestor",
                                      "member", "endclass", "code",  "end"};
  if (!word) return 0;
  for (const char* m : kMots)
    if (strcasecmp(word, m) == 0) return 1;
  return 0;
}
