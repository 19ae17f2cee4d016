// The xBase driver library: loaded by its module name, its 88 entries
// looked up by name into this client's cells, and the driver-level routines
// of the glue (data, memo and index files opened, described, created and
// closed; key operations by index kind). Every driver call is bracketed by
// clearing the driver's error state before and after it.
#include <cstring>
#include <string>
#include <vector>

#include "core/names.h"
#include "data/xb.h"
#include "data/xb_pilote.h"
#include "kv/segment.h"
#include "win/memory.h"
#include "win/task.h"

namespace kv {
namespace {

win::PerClient<XB_Pilote> g(KvSegment());

// The open variants tried in turn.
constexpr std::int16_t kVariantes[] = {2, 3, 1, 5, 6, 7, 9, 4, 8};
// Order matters here too: bXB_OuvreMemo stops at the first variant the driver accepts, so moving
// an entry can change how a memo file is opened.
constexpr std::int16_t kVariantesMemo[] = {1, 5, 3, 2, 6};

}  // namespace

// Swaps or adds the extension, which is passed without its dot: "CLI.DBF" with "DBT" gives
// "CLI.DBT", and "CLI" gives the same.
std::string AvecExtension(const char* path, const char* ext) {
  std::string p = path;
  std::size_t slash = p.find_last_of("\\/:");
  std::size_t dot = p.rfind('.');
  // A dot that stands before the last separator belongs to a directory, as in "C:\A.B\CLI";
  // cutting there would lose the file name, so a new dot is appended instead.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) p += '.';
  else p.resize(dot + 1);
  return p + ext;
}

XB_Pilote& P() { return *g; }

// Returns 0 when the driver is ready, 2 when the library did not load, and 1 when an entry is
// missing or the version call refuses. After 1 the module is still held, and the caller must free
// it.
std::int16_t nXB_ChargePilote() {
  XB_Pilote& p = *g;
  p.hModule = win::LoadLibrary(pszINS_NomDll(2));
  // LoadLibrary returns an error code below 32 in place of a handle, hence the same test wherever
  // hModule is used.
  if (p.hModule < 32) return 2;
  p.c = XB_Cellules{};
  // SCDINIT is bound and called ahead of the other entries; the list below then passes over it
  // because its cell is no longer null.
  if (!bQF_Lie(p.hModule, p.c.SCDINIT, "SCDINIT")) return 1;
  p.c.SCDINIT(100, 0);
  bool ok = true;
// Once ok is false the remaining entries are skipped. SCDVERSION is called as soon as its own cell
// is bound, and a nonzero answer stops the loading.
#define XB_LIE(n)                                                           \
  if (ok && p.c.n == nullptr && !bQF_Lie(p.hModule, p.c.n, #n)) ok = false; \
  if (ok && std::strcmp(#n, "SCDVERSION") == 0 && p.c.SCDVERSION(3)) ok = false;
  KVDB_ENTRIES(XB_LIE)
#undef XB_LIE
  if (!ok) return 1;
  // Set last, so that bCharge vouches for a full set of cells; the release code relies on it
  // before calling through them.
  p.bCharge = 1;
  return 0;
}

void vXB_OubliePilote() { *g = XB_Pilote{}; }

// Returns false when this client holds no library. The cells point into the library, so the driver
// must be ended before FreeLibrary, and the state is cleared after it.
bool bXB_LiberePilote() {
  XB_Pilote& p = *g;
  if (p.hModule < 32) return false;
  // The driver's table of files serves every client of the process: it is
  // ended only by the last client that holds the library.
  if (p.bCharge && win::GetModuleUsage(p.hModule) <= 1) {
    p.c.SCESCODE(0);
    p.c.SCDTERM();
  }
  win::FreeLibrary(p.hModule);
  p = XB_Pilote{};
  return true;
}

bool bXB_PiloteCharge() { return g->bCharge != 0; }

void vXB_ChargeKVDB() {
  if (g->bCharge) return;
  std::int16_t r = nXB_ChargePilote();
  // Result 1 leaves a loaded module behind. After result 2 hModule is below 32, so there is
  // nothing to free.
  if (r == 1 || (r && g->hModule >= 32)) {
    win::FreeLibrary(g->hModule);
    *g = XB_Pilote{};
  }
  if (r) vQF_ErreurGlue(8, pszINS_NomDll(2));
}

void vXB_FixeDelai(std::int16_t tenths) { g->nDelai = tenths; }

// The shared error fields are filled before the dialogue is called, and the abandon comes last.
void vXB_ErreurBlocage() {
  QF_VariablesH& h = H();
  h.Erreur = 100;
  h.Bloque = 1;
  h.Niveau = 2;
  h.AFaire = 'B';
  vQF_DialogueBlocage();
  vQF_Abandon();
}

// ---- data files ----

bool bXB_OuvreDonnees(const char* path, std::int16_t* handle, std::int16_t* variant, bool noLock) {
  *handle = 0;
  std::int16_t r = -1;
  for (std::int16_t v : kVariantes) {
    // The variant is merged into the mode by OR, so the four low bits of wModeOuverture must be
    // clear for values up to 9 to arrive intact.
    r = XbAppel(P().c.SCDDOPENX, handle, path, static_cast<std::int16_t>(P().wModeOuverture | v));
    // A locked file is reported at once and not mistaken for a wrong variant.
    if (r == KVDB_LOCKED) vXB_ErreurBlocage();
    if (r == 0) {
      *variant = v;
      break;
    }
  }
  if (r) {
    *handle = 0;
    return false;
  }
  if (H().ModeBlocage == 'A' && !noLock) {
    if (XbAppel(P().c.SCDDLOCK, *handle, std::int16_t{2}) == KVDB_LOCKED) {
      // The file is closed before the error route is taken, because vXB_ErreurBlocage ends in
      // vQF_Abandon and the handle would otherwise stay open in the driver.
      XbAppel(P().c.SCDDCLOSE, *handle);
      *handle = 0;
      vXB_ErreurBlocage();
    }
  }
  return true;
}

bool bXB_RouvreDonnees(XB_Fichier* f, std::int16_t variant) {
  // The driver keeps one open variant per handle and reports it; the file
  // stays open as it is, its buffer taken again.
  KVDB_DINFO info{};
  // The call serves to check that the driver still knows the handle; if it does not, nVariante
  // keeps its old value.
  if (XbAppel(P().c.SCDDRINFOH, f->hDonnees, &info)) return false;
  f->nVariante = variant;
  return true;
}

void vXB_FermeDonnees(std::int16_t handle) {
  if (handle <= 0) return;
  XbAppel(P().c.SCDDCLOSE, handle);
}

// On success the caller owns the buffer and gives it back through vXB_LibereEnreg. On failure the
// outputs must not be relied on.
bool bXB_InfoDonnees(std::int16_t handle, std::uint16_t* size, std::uint16_t* fields, std::uint8_t** buffer) {
  KVDB_DINFO info{};
  if (XbAppel(P().c.SCDDRINFOH, handle, &info) || info.size <= 0) return false;
  *size = static_cast<std::uint16_t>(info.size);
  *fields = static_cast<std::uint16_t>(info.fields);
  // The program reaches the fields by far addresses: the record is kept in
  // a global block of the glue, copied to and from the driver's buffer.
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, static_cast<win::DWORD>(info.size + 1u));
  *buffer = h ? static_cast<std::uint8_t*>(win::GlobalLock(h)) : nullptr;
  if (!*buffer) return false;
  // The record starts blank, and the extra byte stays zero as a terminator: for a size of 100,
  // bytes 0 to 99 are spaces and byte 100 is 0.
  std::memset(*buffer, ' ', static_cast<std::size_t>(info.size));
  return true;
}

// Gives the driver's own record buffer, not the global block made by bXB_InfoDonnees; it must not
// go to vXB_LibereEnreg.
std::uint8_t* pXB_EnregPilote(std::int16_t handle) {
  KVDB_DINFO info{};
  if (XbAppel(P().c.SCDDRINFOH, handle, &info)) return nullptr;
  return info.record;
}

void vXB_LibereEnreg(std::uint8_t* buffer) {
  // The block was allocated fixed, so its selector serves as its handle. A null buffer is ignored.
  if (win::SEL s = buffer ? win::SelectorOf(buffer) : 0) win::GlobalFree(s);
}

bool bXB_InfoChamp(std::int16_t handle, std::uint16_t n, XB_DescChamp* out) {
  KVDB_FIELD d{};
  if (XbAppel(P().c.SCDDFINFO, handle, static_cast<std::int16_t>(n), &d)) return false;
  vQF_Copie(out->szNom, sizeof out->szNom, d.name);
  out->cType = static_cast<char>(d.type);
  out->wLongueur = static_cast<std::uint16_t>(d.length);
  out->wDecimales = static_cast<std::uint16_t>(d.decimals);
  return true;
}

bool bXB_CreeDonnees(const char* path, const XB_DescChamp* fields, std::uint16_t count) {
  std::vector<KVDB_FIELD> d(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    vQF_Copie(d[i].name, sizeof d[i].name, fields[i].szNom);
    d[i].type = fields[i].cType;
    d[i].length = static_cast<std::int16_t>(fields[i].wLongueur);
    d[i].decimals = static_cast<std::int16_t>(fields[i].wDecimales);
  }
  return XbAppel(P().c.SCDDCREATE, path, static_cast<std::int16_t>(count), d.data(), std::int16_t{1}) == 0;
}

// ---- memo files ----

bool bXB_OuvreMemo(const char* dataPath, char* memoPath, std::int16_t* handle, std::int16_t* kind) {
  // The memo name is derived from the data file's: "CLI.DBF" is looked for as "CLI.DBT". If no
  // variant opens it, the caller gets the FPT name, kind -1 and handle 0, with nothing open.
  std::string p = AvecExtension(dataPath, "DBT");
  for (std::int16_t v : kVariantesMemo) {
    if (XbAppel(P().c.SCDTOPENX, handle, p.c_str(), static_cast<std::int16_t>(P().wModeOuverture | v)) == 0) {
      // The caller's memoPath must have room for 81 bytes.
      vQF_Copie(memoPath, 81, p.c_str());
      *kind = 1;
      return true;
    }
  }
  vQF_Copie(memoPath, 81, AvecExtension(dataPath, "FPT").c_str());
  *kind = -1;
  *handle = 0;
  return false;
}

void vXB_FermeMemo(std::int16_t handle, std::int16_t kind) {
  // Kind -1 has no driver handle behind it, so there is nothing to close.
  if (kind == 1 && handle > 0) XbAppel(P().c.SCDTCLOSE, handle);
}

bool bXB_CreeMemo(const char* path) { return XbAppel(P().c.SCDTCREATE, path) == 0; }

// ---- index files ----

std::int16_t nXB_GenreIndex(const char* path) {
  std::string p = path;
  std::size_t dot = p.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string e = p.substr(dot + 1);
  // Clearing bit 0x20 raises ASCII letters: 'n' (0x6E) becomes 'N' (0x4E), so "ndx" and "NDX" give
  // the same kind.
  for (char& c : e) c = static_cast<char>(c & ~0x20);
  return e == "NDX" ? 1 : e == "MDX" ? 2 : e == "IDX" ? 3 : e == "NTX" ? 5 : 0;
}

bool bXB_OuvreIndex(const char* path, std::int32_t* handle, std::int16_t* kind) {
  *kind = nXB_GenreIndex(path);
  *handle = 0;
  const XB_Cellules& c = P().c;
  std::int16_t mode = static_cast<std::int16_t>(P().wModeOuverture | 1);
  std::int16_t h16 = 0, r = -1;
  switch (*kind) {
    case 1: r = XbAppel(c.SCDNOPENX, &h16, path, mode); break;
    case 3: r = XbAppel(c.SCDIOPENX, &h16, path, mode); break;
    case 5: r = XbAppel(c.SCDCOPENX, &h16, path, mode); break;
    // MDX handles are 32 bits wide and are written straight to the caller; the other kinds go
    // through h16 and are widened afterwards.
    case 2: return XbAppel(c.SCDMOPENX, handle, path, mode) == 0;
    default: return false;
  }
  *handle = h16;
  return r == 0;
}

void vXB_FermeIndex(std::int32_t handle, std::int16_t kind) {
  const XB_Cellules& c = P().c;
  // Narrowing loses nothing for kinds 1, 3 and 5, whose handles were 16 bits when opened; kind 2
  // passes the full value.
  auto h16 = static_cast<std::int16_t>(handle);
  switch (kind) {
    case 1: XbAppel(c.SCDNCLOSE, h16); break;
    case 3: XbAppel(c.SCDICLOSE, h16); break;
    case 5: XbAppel(c.SCDCCLOSE, h16); break;
    case 2: XbAppel(c.SCDMCLOSE, handle); break;
    default: break;
  }
}

bool bXB_InfoIndex(std::int32_t handle, std::int16_t kind, char* type, std::uint16_t* length, bool* unique) {
  const XB_Cellules& c = P().c;
  auto h16 = static_cast<std::int16_t>(handle);
  KVDB_INFO info{};
  std::int16_t r = -1;
  switch (kind) {
    case 1: r = XbAppel(c.SCDNINFO, h16, &info); break;
    case 5: r = XbAppel(c.SCDCINFO, h16, &info); break;
    case 3: {
      r = XbAppel(c.SCDIINFO, h16, &info);
      std::int16_t t = 0;
      // For IDX the key type is asked for separately; if that call fails, the type from SCDIINFO
      // stands and the function still succeeds.
      if (!r && XbAppel(c.SCDIKTYPE, h16, &t) == 0) info.type = t;
      break;
    }
    // Kind 2 is refused here because an MDX is described tag by tag, through bXB_InfoTag.
    default: return false;
  }
  if (r) return false;
  *type = static_cast<char>(info.type);
  *length = static_cast<std::uint16_t>(info.length);
  *unique = info.unique != 0;
  return true;
}

bool bXB_InfoTag(std::int32_t handle, std::int16_t n, char* name, char* type, std::uint16_t* length,
                 bool* unique, std::int32_t* tag) {
  const XB_Cellules& c = P().c;
  KVDB_INFO info{};
  // Both calls must succeed before name, type, length and unique are written; the second one fills
  // in the tag's handle.
  if (XbAppel(c.SCDMTINFO, handle, n, &info) || XbAppel(c.SCDMTUSEX, handle, n, tag)) return false;
  vQF_Copie(name, 11, info.tag);
  *type = static_cast<char>(info.type);
  *length = static_cast<std::uint16_t>(info.length);
  *unique = info.unique != 0;
  return true;
}

bool bXB_CreeIndex(const char* path, const char* expression, char type, std::uint16_t length, bool unique) {
  // Types other than 'N' and 'D' are created as character keys, so 'L' becomes 'C'. The index made
  // is always of the NDX kind.
  char t = type == 'N' || type == 'D' ? type : 'C';
  return XbAppel(P().c.SCDNCREATE, path, expression, static_cast<std::int16_t>(t), static_cast<std::int16_t>(length),
                 static_cast<std::int16_t>(unique ? 1 : 0)) == 0;
}

// ---- key operations, by the index's kind ----

std::int16_t nXB_OpCle(XB_OpCle op, const XB_Cle* k, char* key, std::int32_t* rec, std::int16_t len,
                       std::int16_t mode) {
  const XB_Cellules& c = P().c;
  std::int16_t kind = k->pIndex->nGenre;
  auto h = static_cast<std::int16_t>(k->hTag);
  std::int32_t h32 = k->hTag;
// Every branch of this switch returns, so the cases of the outer switch below need no break. Kinds
// 2 and 4 share the MDX routines and the 32-bit handle.
#define XB_PAR_GENRE(N, C, I, M, ...)                                          \
  switch (kind) {                                                              \
    case 1: return XbAppel(c.N, h, __VA_ARGS__);                               \
    case 5: return XbAppel(c.C, h, __VA_ARGS__);                               \
    case 3: return XbAppel(c.I, h, __VA_ARGS__);                               \
    case 2: case 4: return XbAppel(c.M, h32, __VA_ARGS__);                     \
    default: return KVDB_ERR_HANDLE;                                           \
  }
  // Adding and deleting read the record number from rec, while the other operations hand the
  // driver the pointer itself. The len and mode arguments matter to K_FIND alone.
  switch (op) {
    case K_ADD: XB_PAR_GENRE(SCDNKADD, SCDCKADD, SCDIKADD, SCDMKADD, key, *rec)
    case K_DEL: XB_PAR_GENRE(SCDNKDEL, SCDCKDEL, SCDIKDEL, SCDMKDEL, key, *rec)
    case K_FIND: XB_PAR_GENRE(SCDNKFIND, SCDCKFIND, SCDIKFIND, SCDMKFIND, key, len, rec, mode)
    case K_TOP: XB_PAR_GENRE(SCDNKTOP, SCDCKTOP, SCDIKTOP, SCDMKTOP, key, rec)
    case K_BOT: XB_PAR_GENRE(SCDNKBOT, SCDCKBOT, SCDIKBOT, SCDMKBOT, key, rec)
    case K_NEXT: XB_PAR_GENRE(SCDNKNEXT, SCDCKNEXT, SCDIKNEXT, SCDMKNEXT, key, rec)
    case K_PREV: XB_PAR_GENRE(SCDNKPREV, SCDCKPREV, SCDIKPREV, SCDMKPREV, key, rec)
    case K_CUR: XB_PAR_GENRE(SCDNKCUR, SCDCKCUR, SCDIKCUR, SCDMKCUR, key, rec)
  }
#undef XB_PAR_GENRE
  return KVDB_ERR_ARG;
}

// Has the driver build the key from the data file's record and copies it to out, which must hold
// wLongueur bytes; no terminator is added.
std::int16_t nXB_FaitCle(std::int16_t data, const XB_Cle* k, std::uint8_t* out) {
  const XB_Cellules& c = P().c;
  char* block = nullptr;
  auto h = static_cast<std::int16_t>(k->hTag);
  std::int16_t r;
  switch (k->pIndex->nGenre) {
    case 1: r = XbAppel(c.SCDNKMAKEH, data, h, &block); break;
    case 5: r = XbAppel(c.SCDCKMAKEH, data, h, &block); break;
    case 3: r = XbAppel(c.SCDIKMAKEH, data, h, &block); break;
    case 2: case 4: r = XbAppel(c.SCDMKMAKEH, data, k->hTag, &block); break;
    default: return KVDB_ERR_HANDLE;
  }
  if (!r && block) std::memcpy(out, block, k->wLongueur);
  // The block comes from the driver, so it goes back through the driver's own release entry, even
  // when the call reported an error.
  if (block) XbAppel(c._SCMFREE, static_cast<void*>(block));
  // A call that succeeds but yields no block is turned into KVDB_ERR_FAIL, so 0 means that out was
  // filled.
  return r ? r : block ? 0 : KVDB_ERR_FAIL;
}

std::int16_t nXB_CleNombre(const XB_Cle* k, char* key, double value) {
  const XB_Cellules& c = P().c;
  switch (k->pIndex->nGenre) {
    case 1: return XbAppel(c.SCDNKNUM, key, value);
    // Of the four number routines, the NTX one alone also needs the index handle.
    case 5: return XbAppel(c.SCDCKNUM, static_cast<std::int16_t>(k->hTag), key, value);
    case 3: return XbAppel(c.SCDIKNUM, key, value);
    case 2: case 4: return XbAppel(c.SCDMKNUM, key, value);
    default: return KVDB_ERR_HANDLE;
  }
}

std::int16_t nXB_CleDate(const XB_Cle* k, char* key, const char* date) {
  const XB_Cellules& c = P().c;
  switch (k->pIndex->nGenre) {
    case 1: return XbAppel(c.SCDNKDATE, key, date, std::int16_t{4});
    case 5: return XbAppel(c.SCDCKDATE, key, date, std::int16_t{4});
    case 3: return XbAppel(c.SCDIKDATE, key, date, std::int16_t{4});
    case 2: case 4: return XbAppel(c.SCDMKDATE, key, date, std::int16_t{4});
    default: return KVDB_ERR_HANDLE;
  }
}

}  // namespace kv
