// Memory zones: the chain of a client's zones, appending, reading by
// position and by key, moves, changes, deletion and sorting.
//
// Record, in the memory block and in the overflow file alike (the file is
// the records one after the other, at offset - capacity):
//   offset  width  field
//        0      4  u32 N = K + V + 7
//        4      1  ' '
//        5      1  key type letter (B D E F L T)
//        6      2  u16 K
//        8      K  key bytes
//      8+K      1  value type letter
//      9+K      2  u16 V
//     11+K      V  value bytes
#include "core/zon.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dosprim.h"
#include "core/fic.h"
#include "core/mem.h"
#include "core/tri.h"
#include "kv/segment.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/format.h"
#include "win/memory.h"
#include "win/profile.h"
#include "win/task.h"

namespace kv {
namespace {

// Already in upper case, so it matches the form that NomZone gives to the names callers pass.
constexpr const char* ZON_DEFAUT = "KVMEMDEF";
// Limit on the growths of all zones of a client together, used when WIN.INI gives none or gives 0.
constexpr std::uint16_t ZON_MAXBLOC = 128;
// The same for a single zone. With 64 growths a block goes from one segment to 65, that is 4259840
// bytes.
constexpr std::uint16_t ZON_MAXREALLOC = 64;
constexpr std::uint16_t ZON_MORCEAU = 32768;  // file transfers go by pieces of this size

// One set of these per client, reached through g. The chain owns its zones; pCourant only points
// into it and is cleared when its zone is destroyed.
struct ZonGlobals {
  ZON_Zone* pPremier;        // head of the chain
  ZON_Zone* pCourant;        // current zone
  std::uint16_t nNbZones;    // zones in the chain
  // Goes down again when a zone is destroyed, which gives its growths back to the others.
  std::uint16_t wCroissances;  // growths of all zones
  std::uint16_t wMaxBloc;    // ZONEMAXBLOC
  std::uint16_t wMaxRealloc; // ZONEMAXREALLOC
  std::uint16_t bTempLu;     // the TEMP folder was read
  char szTemp[262];          // TEMP folder with its backslash
  // Shared by the reads of all the client's zones, so a record returned from a file is overwritten
  // by the next read from any file.
  std::uint8_t* pTampon;     // records read from an overflow file
  std::uint32_t dwTampon;    // its size
  std::uint32_t wCompteur;   // makes overflow names unique
};
win::PerClient<ZonGlobals> g(KvSegment());

// --- the zone's data block, grown in place of the reporting allocator ---

std::uint8_t* PrendBloc(std::uint32_t bytes, std::uint16_t* h) {
  *h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, bytes);
  if (!*h) return nullptr;
  auto* p = static_cast<std::uint8_t*>(win::GlobalLock(*h));
  // A block that cannot be locked is given back, so a null result leaves nothing allocated.
  if (!p) win::GlobalFree(*h);
  return p;
}

// The block is moveable, so growing it may change both its handle and its address. Both are taken
// again here, and any record pointer obtained before the call is stale afterwards.
bool GrandirBloc(ZON_Zone* z, std::uint32_t bytes) {
  win::HGLOBAL n = win::GlobalReAlloc(z->hDonnees, bytes, win::GMEM_MOVEABLE | win::GMEM_ZEROINIT);
  if (!n) return false;
  win::GlobalUnlock(n);
  z->hDonnees = n;
  z->pDonnees = static_cast<std::uint8_t*>(win::GlobalLock(n));
  return z->pDonnees != nullptr;
}

void LibereBloc(std::uint16_t h) {
  if (!h) return;
  win::GlobalUnlock(h);
  win::GlobalFree(h);
}

// Work blocks of any size, taken silently: a shortage is the caller's FALSE.
std::uint8_t* PrendTravail(std::uint32_t bytes) {
  std::uint16_t h;
  return PrendBloc(bytes, &h);
}

// PrendTravail drops the handle of the block it takes; it is found again here from the selector of
// the address, the low word of GlobalHandle being the handle. Null is accepted.
void RendTravail(void* p) {
  if (p) LibereBloc(win::LOWORD(win::GlobalHandle(win::SelectorOf(p))));
}

// --- names ---

// The zone name for a caller's name: false for the current zone ("").
bool NomZone(const char* name, char out[ZON_NOM_MAX + 1]) {
  if (!name) {
    std::strcpy(out, ZON_DEFAUT);
    return true;
  }
  if (!*name) return false;
  // Longer names are cut at 20 characters, so two names that differ only after the twentieth
  // designate the same zone.
  std::size_t n = strnlen(name, ZON_NOM_MAX);
  std::memcpy(out, name, n);
  out[n] = 0;
  win::AnsiUpper(out);
  return true;
}

// Works out the overflow folder once per client and keeps it. The empty text stands for a folder
// that could not be determined, and that result is kept as well.
const char* DossierTemp() {
  ZonGlobals& c = *g;
  if (c.bTempLu) return c.szTemp;
  // Set before the work, so a failure below is not tried again at each call.
  c.bTempLu = 1;
  c.szTemp[0] = 0;
  const char* t = std::getenv("TEMP");
  std::string dos = t ? t : "";
  // Without TEMP, the folder current now, by its full name: the files must
  // be found again when another folder has become current.
  if (dos.empty()) {
    char d[261] = {};
    if (!bDOS_GetCurDir(0, d, sizeof d)) return c.szTemp;
    dos = d;
  } else if (t[0] == '/' && win::dos::DosPathOf(t, &dos) != 0) {
    return c.szTemp;
  }
  // At most 259 characters, a backslash and the NUL make 261 bytes, within the 262 of szTemp.
  if (dos.size() > 259) return c.szTemp;
  std::strcpy(c.szTemp, dos.c_str());
  // A path ending in a colon, such as "C:", gets no backslash and so stays relative to that
  // drive's current folder.
  if (dos.back() != '\\' && dos.back() != ':') std::strcat(c.szTemp, "\\");
  return c.szTemp;
}

// Built from the folder kept by DossierTemp, so a later change of TEMP does not separate a zone
// from its file.
std::string CheminFichier(const ZON_Zone* z) { return std::string(DossierTemp()) + z->szFichier; }

// --- offsets ---

std::uint32_t NbEnregistrements(const ZON_Zone* z) { return z->dwNbMemoire + z->dwNbFichier; }

// The offset entry of record n (1-based); null outside the zone.
std::uint32_t* EntreeOffset(ZON_Zone* z, std::uint32_t n, ZON_BlocIndex** bloc = nullptr,
                            std::uint16_t* place = nullptr) {
  if (n < 1) return nullptr;
  // Becomes the 0-based place within the block being looked at. For n = 16001 and a full first
  // block, 16000 is not below 16000, so 0 is left and the entry is the first of the second block.
  std::uint32_t reste = n - 1;
  for (ZON_BlocIndex* b = z->pIndex; b; b = b->pSuivant) {
    if (reste < b->wNb) {
      if (bloc) *bloc = b;
      if (place) *place = static_cast<std::uint16_t>(reste);
      return &b->dwOffset[reste];
    }
    // Deletions leave blocks partly filled or even empty, so the count of each block is subtracted
    // and not ZON_OFFSETS_BLOC. An empty block is simply passed over.
    reste -= b->wNb;
  }
  return nullptr;
}

// Adds at the end of the chain only: room freed by deletions in earlier blocks is not reused,
// since filling it would change the order of the records.
bool AjouteOffset(ZON_Zone* z, std::uint32_t offset) {
  ZON_BlocIndex* b = z->pIndex;
  while (b->pSuivant) b = b->pSuivant;
  if (b->wNb == ZON_OFFSETS_BLOC) {
    auto* n = static_cast<ZON_BlocIndex*>(pMEM_AlloueSansErreur(sizeof(ZON_BlocIndex)));
    if (!n) return false;
    // The offsets themselves need no clearing, as entries at or beyond wNb are not read.
    n->wNb = 0;
    n->pSuivant = nullptr;
    b->pSuivant = n;
    b = n;
  }
  b->dwOffset[b->wNb++] = offset;
  return true;
}

// --- the overflow file ---

// Moves n bytes between p and the file at pos, by pieces the file layer
// takes (`transfer` is bFIC_LitPosition or bFIC_EcritPosition).
template <class Octet, class Transfert>
bool ParMorceaux(std::int16_t h, std::uint32_t pos, Octet* p, std::uint32_t n, Transfert transfer) {
  // 70000 bytes go as 32768, 32768 and 4464. Zero bytes succeed without a call. After a failure
  // the earlier pieces stay transferred.
  while (n) {
    std::uint16_t k = n > ZON_MORCEAU ? ZON_MORCEAU : static_cast<std::uint16_t>(n);
    if (!transfer(h, pos, p, k)) return false;
    pos += k;
    p += k;
    n -= k;
  }
  return true;
}

bool EcritFichier(std::int16_t h, std::uint32_t pos, const std::uint8_t* p, std::uint32_t n) {
  return ParMorceaux(h, pos, p, n, bFIC_EcritPosition);
}

bool LitFichier(std::int16_t h, std::uint32_t pos, std::uint8_t* p, std::uint32_t n) {
  return ParMorceaux(h, pos, p, n, bFIC_LitPosition);
}

// Closes and deletes the file, and may be called for a zone that has none. The path is built from
// szFichier, so the name is cleared last.
void FermeFichier(ZON_Zone* z) {
  if (z->hFichier >= 0) {
    bFIC_FermeFic(z->hFichier);
    bFIC_Supprime(CheminFichier(z).c_str());
  }
  z->hFichier = -1;
  z->szFichier[0] = 0;
}

// Creates the zone's overflow file under a name no file of the folder has.
bool OuvreFichier(ZON_Zone* z) {
  ZonGlobals& c = *g;
  std::uint32_t graine = static_cast<std::uint32_t>(getpid()) * 2654435761u ^ win::GetTickCount();
  for (int essai = 0; essai < 200; ++essai) {
    // Keeps 24 bits, two groups of three hex digits: 0xABC123 gives KVMEMABC.123. The counter
    // advances at each try, so a name already taken leads to the next one.
    std::uint32_t v = (graine + c.wCompteur++) & 0xFFFFFF;
    // Eight characters, the dot, three more and the NUL.
    char nom[13];
    win::wsprintf(nom, sizeof nom, "KVMEM%03lX.%03lX", {long(v >> 12), long(v & 0xFFF)});
    std::string chemin = std::string(DossierTemp()) + nom;
    if (bDOS_IsFileExist(chemin.c_str())) continue;
    FIC_Handle h;
    // Only a name in use leads to another try; a failed creation ends the search at once.
    if (!bFIC_CreeFichier(chemin.c_str(), &h, FIC_AUCUN)) return false;
    std::strcpy(z->szFichier, nom);
    z->hFichier = h;
    return true;
  }
  return false;
}

// --- records ---

// Record n as bytes (length word first), from memory or through `buf` for
// the file; null when it cannot be read or does not lie where it says.
const std::uint8_t* LitEnregistrement(ZON_Zone* z, std::uint32_t offset, std::uint8_t** buf,
                                      std::uint32_t* bufSize) {
  std::uint32_t n = 0;
  if (offset < z->dwCapacite) {
    // The order of the tests matters: the subtraction is unsigned and would wrap if the offset
    // were beyond the bytes in use.
    if (offset > z->dwOctetsMemoire || z->dwOctetsMemoire - offset < ZON_ENTETE) return nullptr;
    std::memcpy(&n, z->pDonnees + offset, 4);
    // The stated length must cover the fixed fields and end within the bytes in use, so a caller
    // can read all N bytes that follow the length word.
    if (n < ZON_FIXE || n > z->dwOctetsMemoire - offset - ZON_ENTETE) return nullptr;
    return z->pDonnees + offset;
  }
  std::uint32_t pos = offset - z->dwCapacite;
  if (z->hFichier < 0 || !LitFichier(z->hFichier, pos, reinterpret_cast<std::uint8_t*>(&n), 4)) return nullptr;
  // No record longer than the largest one written can be genuine; this also bounds the size of the
  // buffer taken below.
  if (n < ZON_FIXE || n > z->dwPlusGrand) return nullptr;
  // The buffer only ever gets larger, and is kept by the caller from one read to the next. Its
  // size is put to 0 before the new one is taken, so a shortage leaves a consistent empty pair.
  if (*bufSize < n + ZON_ENTETE) {
    RendTravail(*buf);
    *bufSize = 0;
    *buf = PrendTravail(n + ZON_ENTETE);
    if (!*buf) return nullptr;
    *bufSize = n + ZON_ENTETE;
  }
  // The length word was already read, so it is copied and the file is read from the byte after it.
  // The result then has the same layout as a record in the memory block.
  std::memcpy(*buf, &n, 4);
  if (!LitFichier(z->hFichier, pos + 4, *buf + 4, n)) return nullptr;
  return *buf;
}

// Gives a pointer into the memory block or into the client's shared buffer; the caller does not
// free it, and the next read or growth may invalidate it.
const std::uint8_t* Lit(ZON_Zone* z, std::uint32_t numero) {
  std::uint32_t* e = EntreeOffset(z, numero);
  if (!e) return nullptr;
  return LitEnregistrement(z, *e, &g->pTampon, &g->dwTampon);
}

// The parts of a record (its bytes and the checks that they are whole).
struct Parties {
  char cleLettre;
  std::uint16_t cleLongueur;
  const std::uint8_t* cle;
  char valLettre;
  std::uint16_t valLongueur;
  const std::uint8_t* val;
};

// Finds the parts without copying them: the pointers stay inside r and live as long as it does.
// With K = 2 and V = 5, N is 14, the value letter is at 10, its length at 11 and its bytes at 13
// to 17.
bool Decoupe(const std::uint8_t* r, Parties* p) {
  std::uint32_t n;
  std::memcpy(&n, r, 4);
  p->cleLettre = static_cast<char>(r[5]);
  std::memcpy(&p->cleLongueur, r + 6, 2);
  // Must come before the value's letter and length are read, as their place depends on K.
  if (std::uint32_t{p->cleLongueur} + ZON_FIXE > n) return false;
  p->cle = r + 8;
  p->valLettre = static_cast<char>(r[8 + p->cleLongueur]);
  std::memcpy(&p->valLongueur, r + 9 + p->cleLongueur, 2);
  // The two lengths must account for N exactly; a record with bytes too many is refused as well as
  // one too short.
  if (std::uint32_t{p->cleLongueur} + p->valLongueur + ZON_FIXE != n) return false;
  p->val = r + 11 + p->cleLongueur;
  return true;
}

// --- key comparisons ---

double Nombre(char lettre, const std::uint8_t* p, std::uint16_t n) {
  // The copy is padded with zeros, so a key shorter than its type is still read within bounds, and
  // the bytes need no alignment. A double holds every 16-bit and 32-bit integer exactly.
  std::uint8_t b[8] = {};
  std::memcpy(b, p, n < 8 ? n : 8);
  switch (lettre) {
    case 'D': { double d; std::memcpy(&d, b, 8); return d; }
    case 'E': { std::int16_t e; std::memcpy(&e, b, 2); return e; }
    case 'F': { float f; std::memcpy(&f, b, 4); return f; }
    default: { std::int32_t l; std::memcpy(&l, b, 4); return l; }
  }
}

bool EstNombre(char l) { return l == 'D' || l == 'E' || l == 'F' || l == 'L'; }

std::size_t LongueurTexte(const std::uint8_t* p, std::uint16_t n) {
  return strnlen(reinterpret_cast<const char*>(p), n);
}

// Texts compared as unsigned bytes, each ending at its NUL or its length;
// over `sur` bytes at most when given.
int CompareTextes(const std::uint8_t* a, std::uint16_t na, const std::uint8_t* b, std::uint16_t nb,
                  std::size_t sur = SIZE_MAX) {
  // Beyond its end a text counts as 0, so "AB" sorts before "ABC". With sur = 2 the loop stops
  // after "AB" and the two compare equal, which is how searches accept a beginning of a key.
  std::size_t la = LongueurTexte(a, na), lb = LongueurTexte(b, nb);
  for (std::size_t k = 0; k < sur; ++k) {
    int ca = k < la ? a[k] : 0, cb = k < lb ? b[k] : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
  return 0;
}

int CompareOctets(const std::uint8_t* a, std::uint16_t na, const std::uint8_t* b, std::uint16_t nb) {
  int r = std::memcmp(a, b, na < nb ? na : nb);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// The searched key {letter, u16 length, bytes}.
struct Cle {
  char lettre;
  std::uint16_t longueur;
  const std::uint8_t* octets;
};

// The length lies at an odd address in the packed key, hence the byte copy. The octets stay the
// caller's and must outlive the result.
Cle LitCle(const void* key) {
  auto* k = static_cast<const std::uint8_t*>(key);
  Cle c;
  c.lettre = static_cast<char>(k[0]);
  std::memcpy(&c.longueur, k + 1, 2);
  c.octets = k + 3;
  return c;
}

// The letters must agree first: an 'L' key does not find an 'E' record of the same number. For
// texts only the length of the searched key counts, so "DU" finds "DUPONT" and an empty text finds
// any text record.
bool Egal(const Cle& k, const Parties& r) {
  if (r.cleLettre != k.lettre) return false;
  if (k.lettre == 'B') return r.cleLongueur == k.longueur && std::memcmp(r.cle, k.octets, k.longueur) == 0;
  if (k.lettre == 'T')
    return CompareTextes(k.octets, k.longueur, r.cle, r.cleLongueur, LongueurTexte(k.octets, k.longueur)) == 0;
  if (EstNombre(k.lettre)) return Nombre(k.lettre, k.octets, k.longueur) == Nombre(r.cleLettre, r.cle, r.cleLongueur);
  return false;
}

// Is the searched key greater than the record's?
bool PlusGrand(const Cle& k, const Parties& r) {
  if (k.lettre == 'B') return CompareOctets(k.octets, k.longueur, r.cle, r.cleLongueur) > 0;
  if (k.lettre == 'T')
    return CompareTextes(k.octets, k.longueur, r.cle, r.cleLongueur, LongueurTexte(k.octets, k.longueur)) > 0;
  if (EstNombre(k.lettre)) return Nombre(k.lettre, k.octets, k.longueur) > Nombre(r.cleLettre, r.cle, r.cleLongueur);
  return false;
}

const void* Partie(const std::uint8_t* r, const Parties& p, std::int16_t part, char* letter, std::uint16_t* length) {
  char l = 0;
  std::uint16_t n = 0;
  const void* res = nullptr;
  std::uint32_t total;
  std::memcpy(&total, r, 4);
  switch (part) {
    case ZON_CLE: l = p.cleLettre; n = p.cleLongueur; res = p.cle; break;
    case ZON_VALEUR: l = p.valLettre; n = p.valLongueur; res = p.val; break;
    // The body is everything after the length word. With the longest key and value it has 131077
    // bytes, more than the 16-bit length can tell, so the length given stops at 65535.
    default: l = ' '; n = static_cast<std::uint16_t>(total > 0xFFFF ? 0xFFFF : total); res = r + 4; break;
  }
  if (letter) *letter = l;
  if (length) *length = n;
  return res;
}

// --- the zone itself ---

ZON_Zone* Cherche(const char* name, bool current) {
  ZonGlobals& c = *g;
  char nom[ZON_NOM_MAX + 1];
  // The empty name gives the current zone, which is null when there is none, whatever the value of
  // `current`.
  if (!NomZone(name, nom)) return c.pCourant;
  for (ZON_Zone* z = c.pPremier; z; z = z->pSuivant)
    if (std::strcmp(z->szNom, nom) == 0) {
      // Only a zone that was found becomes current; a failed look-up leaves the current one as it
      // was.
      if (current) c.pCourant = z;
      return z;
    }
  return nullptr;
}

// Frees everything the zone owns, its file included, and takes it out of the chain. Pointers to
// the zone or to its records in memory are dead afterwards.
void Detruit(ZON_Zone* z) {
  ZonGlobals& c = *g;
  FermeFichier(z);
  LibereBloc(z->hDonnees);
  for (ZON_BlocIndex* b = z->pIndex; b;) {
    // The next block is noted first, since b is gone after the release.
    ZON_BlocIndex* n = b->pSuivant;
    bMEM_Libere(b);
    b = n;
  }
  c.wCroissances = c.wCroissances > z->wCroissances ? c.wCroissances - z->wCroissances : 0;
  // p points at the link that leads to the zone, so the head of the chain needs no case of its
  // own.
  for (ZON_Zone** p = &c.pPremier; *p; p = &(*p)->pSuivant)
    if (*p == z) {
      *p = z->pSuivant;
      break;
    }
  if (c.pCourant == z) c.pCourant = nullptr;
  if (c.nNbZones) --c.nNbZones;
  bMEM_Libere(z);
}

// Expects a name already prepared by NomZone and not yet in the chain. The zone is linked in only
// once both its blocks are there, and it becomes the current one.
ZON_Zone* Nouvelle(const char* nom) {
  ZonGlobals& c = *g;
  auto* z = static_cast<ZON_Zone*>(pMEM_AlloueSansErreur(sizeof(ZON_Zone)));
  if (!z) return nullptr;
  std::memset(z, 0, sizeof *z);
  std::strcpy(z->szNom, nom);
  // 0 counts as an open handle, so the cleared structure is not enough to say that there is no
  // file.
  z->hFichier = -1;
  z->bOrdre = 1;
  z->pDonnees = PrendBloc(ZON_SEGMENT, &z->hDonnees);
  z->pIndex = static_cast<ZON_BlocIndex*>(pMEM_AlloueSansErreur(sizeof(ZON_BlocIndex)));
  if (!z->pDonnees || !z->pIndex) {
    LibereBloc(z->hDonnees);
    if (z->pIndex) bMEM_Libere(z->pIndex);
    bMEM_Libere(z);
    return nullptr;
  }
  z->pIndex->wNb = 0;
  z->pIndex->pSuivant = nullptr;
  z->dwCapacite = ZON_SEGMENT;
  z->pSuivant = c.pPremier;
  c.pPremier = z;
  c.pCourant = z;
  ++c.nNbZones;
  return z;
}

// Growth ends for good once a file is open: file offsets are counted from the capacity, and
// changing it would make them designate other places.
bool PeutGrandir(const ZON_Zone* z, std::uint32_t taille) {
  const ZonGlobals& c = *g;
  // A record larger than a segment would not fit the new segment either.
  return !z->bSansCroissance && z->hFichier < 0 && taille <= ZON_SEGMENT && z->wCroissances < c.wMaxRealloc &&
         c.wCroissances < c.wMaxBloc && z->dwCapacite <= 0xFFFFFFFFu - 2 * ZON_SEGMENT;
}

// Writes a record where it goes (memory, a grown block or the file) and
// gives its offset; false when it could not be written.
bool Place(ZON_Zone* z, const std::uint8_t* r, std::uint32_t taille, std::uint32_t* offset, bool* enMemoire) {
  // Memory is tried first even when a file exists, so a small record may still fill the end of the
  // block after larger ones have gone to the file.
  bool tient = z->dwOctetsMemoire + taille <= z->dwCapacite;
  if (!tient && PeutGrandir(z, taille)) {
    if (GrandirBloc(z, z->dwCapacite + ZON_SEGMENT + 2)) {
      ++z->wCroissances;
      ++g->wCroissances;
      // The record starts at the new segment and the end of the old one stays unused. With 65000
      // bytes used of 65536, a record of 1000 goes to offset 65536; then 66536 bytes are in use
      // out of 131072.
      z->dwOctetsMemoire = z->dwCapacite;
      z->dwCapacite += ZON_SEGMENT;
      tient = true;
    } else {
      // A refused growth is not asked for again; later records that do not fit go straight to the
      // file.
      z->bSansCroissance = 1;
    }
  }
  if (tient) {
    std::memcpy(z->pDonnees + z->dwOctetsMemoire, r, taille);
    *offset = z->dwOctetsMemoire;
    z->dwOctetsMemoire += taille;
    *enMemoire = true;
    return true;
  }
  // From here on, offsets at or above the capacity designate the file.
  z->bSansCroissance = 1;
  if (z->hFichier < 0 && !OuvreFichier(z)) return false;
  // Capacity plus file position must stay within 32 bits, or the offset would wrap and designate
  // memory.
  if (z->dwOctetsFichier > 0xFFFFFFFFu - z->dwCapacite - taille || !EcritFichier(z->hFichier, z->dwOctetsFichier, r, taille)) {
    // A file that holds no record yet goes; one that holds records stays
    // with them.
    if (z->dwNbFichier == 0) FermeFichier(z);
    return false;
  }
  *offset = z->dwCapacite + z->dwOctetsFichier;
  // Advances only after a complete write, so the next record overwrites what a failed one may have
  // left.
  z->dwOctetsFichier += taille;
  *enMemoire = false;
  return true;
}

// Builds the record's bytes in a block of the reporting allocator.
std::uint8_t* Construit(const void* key, std::uint16_t kl, char kc, const void* value, std::uint16_t vl, char vc,
                        std::uint32_t* taille) {
  // Summed in 32 bits, as two 16-bit lengths may exceed 65535 together. The size given to the
  // caller adds the length word: K = 2 and V = 5 give N = 14 and 18 bytes.
  std::uint32_t n = std::uint32_t{kl} + vl + ZON_FIXE;
  *taille = n + ZON_ENTETE;
  std::uint8_t* r = PrendTravail(*taille);
  if (!r) return nullptr;
  std::memcpy(r, &n, 4);
  r[4] = ' ';
  r[5] = static_cast<std::uint8_t>(kc);
  std::memcpy(r + 6, &kl, 2);
  // A part of length 0 is not copied, so its pointer may then be null.
  if (kl) std::memcpy(r + 8, key, kl);
  r[8 + kl] = static_cast<std::uint8_t>(vc);
  std::memcpy(r + 9 + kl, &vl, 2);
  if (vl) std::memcpy(r + 11 + kl, value, vl);
  return r;
}

void Compte(ZON_Zone* z, bool enMemoire, int delta) {
  std::uint32_t& n = enMemoire ? z->dwNbMemoire : z->dwNbFichier;
  if (delta > 0) ++n;
  else if (n) --n;
}

// Notes a failed access. The current record number is left alone, which lets a move past an end
// come back.
void Introuvable(ZON_Zone* z) {
  z->bTrouve = 0;
  z->bEnDehors = 1;
}

// Reads the first or last record and makes it current. In an empty zone the read fails, and the
// zone then has no valid position to move from.
const void* PremierOuDernier(ZON_Zone* z, bool premier, char* letter, std::uint16_t* length) {
  std::uint32_t n = NbEnregistrements(z);
  const void* v = pZON_Recupere(nullptr, z, nullptr, premier ? 1 : static_cast<std::int32_t>(n), ZON_VALEUR,
                                letter, length);
  std::uint16_t pas = v ? 0 : 1;
  if (v) z->dwCourant = premier ? 1 : n;
  if (premier) {
    z->bApresFin = 0;
    z->bAvantDebut = pas;
  } else {
    z->bAvantDebut = 0;
    z->bApresFin = pas;
  }
  z->bEnDehors = pas;
  z->bCourantValide = v ? 1 : 0;
  return v;
}

// Passing an end keeps the current number and raises a flag. With 3 records and the current one 3,
// a forward move gives null; the next backward move sees bApresFin and gives record 3 again, not
// record 2.
const void* Deplace(const char* name, bool avant, char* letter, std::uint16_t* length) {
  ZON_Zone* z = Cherche(name, true);
  if (!z || !z->bCourantValide) return nullptr;
  if (avant && z->bAvantDebut) return PremierOuDernier(z, true, letter, length);
  if (!avant && z->bApresFin) return PremierOuDernier(z, false, letter, length);
  // Computed in 64 bits so that going back from 0 gives -1, refused below, instead of wrapping.
  std::int64_t cible = std::int64_t{z->dwCourant} + (avant ? 1 : -1);
  const void* v = cible >= 1 && cible <= 0x7FFFFFFF
                      ? pZON_Recupere(nullptr, z, nullptr, static_cast<std::int32_t>(cible), ZON_VALEUR, letter, length)
                      : nullptr;
  // The core reader does not move the current record when it reads by position, so the move is
  // recorded here, and only when it succeeded.
  if (v) z->dwCourant = static_cast<std::uint32_t>(cible);
  else Introuvable(z);
  std::uint16_t pas = v ? 0 : 1;
  (avant ? z->bApresFin : z->bAvantDebut) = pas;
  z->bEnDehors = pas;
  return v;
}

// --- sorting ---

struct Tri {
  ZON_Zone* z;
  std::uint8_t* tampon[2];    // keys of file records: the element's, the compared one's
  std::uint32_t taille[2];
  // Raised when a record cannot be read. The callbacks cannot stop the sort, so bZON_Trie looks at
  // it once the sort is over.
  bool echec;
};

// Record i + 1's bytes, read into the given buffer when it is in the file.
const std::uint8_t* EnregistrementTri(Tri* t, std::int32_t i, int k) {
  std::uint32_t* e = EntreeOffset(t->z, static_cast<std::uint32_t>(i) + 1);
  const std::uint8_t* r = e ? LitEnregistrement(t->z, *e, &t->tampon[k], &t->taille[k]) : nullptr;
  if (!r) t->echec = true;
  return r;
}

// Uses buffer 0 while CompareTri reads into buffer 1, so the element kept for comparison survives
// the reads of the others when both are in the file.
const void* ElementTri(void* ctx, std::int32_t i) { return EnregistrementTri(static_cast<Tri*>(ctx), i, 0); }

void EchangeTri(void* ctx, std::int32_t i, std::int32_t j) {
  Tri* t = static_cast<Tri*>(ctx);
  std::uint32_t* a = EntreeOffset(t->z, static_cast<std::uint32_t>(i) + 1);
  std::uint32_t* b = EntreeOffset(t->z, static_cast<std::uint32_t>(j) + 1);
  // Only the offsets change places; the records stay where they are, in memory or in the file.
  if (a && b) std::swap(*a, *b);
}

std::int16_t CompareTri(void* ctx, std::int32_t i, const void* p) {
  Tri* t = static_cast<Tri*>(ctx);
  const std::uint8_t* r = EnregistrementTri(t, i, 1);
  Parties a, b;
  if (!r || !p || !Decoupe(r, &a) || !Decoupe(static_cast<const std::uint8_t*>(p), &b)) return 0;
  switch (a.cleLettre) {
    case 'B': return static_cast<std::int16_t>(CompareOctets(a.cle, a.cleLongueur, b.cle, b.cleLongueur));
    // Whole texts are compared here, without the limit that searches use, so "AB" and "ABC" have a
    // definite order.
    case 'T': return static_cast<std::int16_t>(CompareTextes(a.cle, a.cleLongueur, b.cle, b.cleLongueur));
    case 'D': case 'E': case 'F': case 'L': {
      double x = Nombre(a.cleLettre, a.cle, a.cleLongueur), y = Nombre(b.cleLettre, b.cle, b.cleLongueur);
      return static_cast<std::int16_t>(x < y ? -1 : x > y ? 1 : 0);
    }
    default: return 0;
  }
}

void Inverse(ZON_Zone* z) {
  std::uint32_t n = NbEnregistrements(z);
  // Five records exchange 1 with 5 and 2 with 4, and 3 stays. With none, b starts below a and
  // nothing happens.
  for (std::uint32_t a = 1, b = n; a < b; ++a, --b) std::swap(*EntreeOffset(z, a), *EntreeOffset(z, b));
}

// Builds a record and writes it where it fits: the memory block, else the
// overflow file. Its size and offset, and where it went.
bool Range(ZON_Zone* z, const void* key, std::uint16_t keyLength, char keyLetter, const void* value,
           std::uint16_t valueLength, char valueLetter, std::uint32_t* taille, std::uint32_t* offset,
           bool* enMemoire) {
  std::uint8_t* r = Construit(key, keyLength, keyLetter, value, valueLength, valueLetter, taille);
  if (!r) return false;
  // Place copies the bytes, so the work block is released whether or not the record was written.
  bool ok = Place(z, r, *taille, offset, enMemoire);
  RendTravail(r);
  return ok;
}

}  // namespace

// --- start and end ---

std::int16_t bZON_Init() {
  ZonGlobals& c = *g;
  // A copied data area names the blocks of the client it was copied from.
  c = ZonGlobals{};
  c.wMaxBloc = win::GetProfileInt("KORVAN", "ZONEMAXBLOC", ZON_MAXBLOC);
  if (c.wMaxBloc == 0) c.wMaxBloc = ZON_MAXBLOC;
  c.wMaxRealloc = win::GetProfileInt("KORVAN", "ZONEMAXREALLOC", ZON_MAXREALLOC);
  if (c.wMaxRealloc == 0) c.wMaxRealloc = ZON_MAXREALLOC;
  return 1;
}

// Destroys the zones one by one from the head of the chain, which also deletes their overflow
// files, then releases the shared read buffer.
std::int16_t bZON_Fin() {
  ZonGlobals& c = *g;
  while (c.pPremier) Detruit(c.pPremier);
  RendTravail(c.pTampon);
  c.pTampon = nullptr;
  c.dwTampon = 0;
  return 1;
}

// --- look-ups ---

ZON_Zone* pstZON_Cherche(const char* name, std::int16_t makeCurrent) { return Cherche(name, makeCurrent != 0); }

std::int16_t bZON_Existe(const char* name) { return Cherche(name, false) ? 1 : 0; }

std::int16_t bZON_Trouve(const char* name) {
  ZON_Zone* z = Cherche(name, false);
  return z ? static_cast<std::int16_t>(z->bTrouve) : 0;
}

// Answers 1 for a zone that does not exist, as if every read had missed.
std::int16_t bZON_EnDehors(const char* name) {
  ZON_Zone* z = Cherche(name, false);
  return z ? static_cast<std::int16_t>(z->bEnDehors) : 1;
}

// -1 means no such zone, 0 a zone without a current record.
std::int32_t lZON_EnCours(const char* name) {
  ZON_Zone* z = Cherche(name, false);
  return z ? static_cast<std::int32_t>(z->dwCourant) : -1;
}

std::int32_t lZON_Occurrence(const char* name) {
  ZON_Zone* z = Cherche(name, false);
  return z ? static_cast<std::int32_t>(NbEnregistrements(z)) : -1;
}

// --- changes ---

std::int16_t bZON_Cree(const char* name) {
  char nom[ZON_NOM_MAX + 1];
  if (!NomZone(name, nom)) return 0;
  if (ZON_Zone* old = Cherche(nom, false)) Detruit(old);
  return Nouvelle(nom) ? 1 : 0;
}

std::int16_t bZON_Ajoute(const char* name, const void* key, std::uint16_t keyLength, char keyLetter,
                         const void* value, std::uint16_t valueLength, char valueLetter) {
  ZON_Zone* z = Cherche(name, true);
  if (!z) {
    char nom[ZON_NOM_MAX + 1];
    // A missing zone is created on its first record, except for the empty name, which carries no
    // name to create it under.
    if (!NomZone(name, nom) || !(z = Nouvelle(nom))) return 0;
  }
  // Positions are signed 32-bit numbers, so a further record could not be reached.
  if (NbEnregistrements(z) == 0x7FFFFFFF) return 0;
  std::uint32_t taille, offset;
  bool enMemoire;
  if (!Range(z, key, keyLength, keyLetter, value, valueLength, valueLetter, &taille, &offset, &enMemoire)) return 0;
  // The record counts only once its offset is in the chain. If that fails, bytes already placed in
  // memory stay there unused.
  if (!AjouteOffset(z, offset)) {
    if (!enMemoire && z->dwNbFichier == 0) FermeFichier(z);
    return 0;
  }
  Compte(z, enMemoire, 1);
  if (taille > z->dwPlusGrand) z->dwPlusGrand = taille;
  // The new record stands last whatever its key, so searches go back to reading the records in
  // turn until the next sort.
  z->bTrie = 0;
  return 1;
}

std::int16_t bZON_Modifie(const char* name, const void* key, std::uint16_t keyLength, char keyLetter,
                          const void* value, std::uint16_t valueLength, char valueLetter, std::int32_t n) {
  ZON_Zone* z = Cherche(name, true);
  if (!z) return 0;
  std::uint32_t* e = n >= 1 ? EntreeOffset(z, static_cast<std::uint32_t>(n)) : nullptr;
  if (!e) {
    Introuvable(z);
    return 0;
  }
  std::uint32_t taille, offset;
  bool enMemoire;
  // The new record is written beside the old one before anything else changes, so a failure leaves
  // the old one in place. The old bytes are not reused, and repeated changes make the zone larger.
  if (!Range(z, key, keyLength, keyLetter, value, valueLength, valueLetter, &taille, &offset, &enMemoire)) return 0;
  // The old offset tells where the old record was. This still holds if Range has just grown the
  // block, since an offset in memory stays below the larger capacity.
  Compte(z, *e < z->dwCapacite, -1);
  Compte(z, enMemoire, 1);
  *e = offset;
  if (taille > z->dwPlusGrand) z->dwPlusGrand = taille;
  z->bTrie = 0;
  return 1;
}

std::int16_t bZON_ModifieTexte(const char* name, std::int32_t n, const char* text) {
  // The key is the low 16 bits of the record number: record 70000 gets the key 4464.
  std::uint16_t cle = static_cast<std::uint16_t>(n & 0xFFFF);
  // The NUL is stored with the text, which leaves 65534 characters at most.
  std::size_t l = std::strlen(text) + 1;
  if (l > 0xFFFF) return 0;
  return bZON_Modifie(name, &cle, 2, 'E', text, static_cast<std::uint16_t>(l), 'T', n);
}

std::int16_t bZON_Supprime(const char* name, std::int32_t n) {
  if (name && std::strcmp(name, "*") == 0) {
    while (g->pPremier) Detruit(g->pPremier);
    return 1;
  }
  // Deleting does not make the zone current.
  ZON_Zone* z = Cherche(name, false);
  if (!z) return 0;
  if (n == -1) {
    Detruit(z);
    return 1;
  }
  ZON_BlocIndex* b;
  std::uint16_t place;
  std::uint32_t* e = n >= 1 ? EntreeOffset(z, static_cast<std::uint32_t>(n), &b, &place) : nullptr;
  if (!e) {
    Introuvable(z);
    return 0;
  }
  // Must come before the entries are shifted, as e then holds the offset of the following record.
  Compte(z, *e < z->dwCapacite, -1);
  // Closes the gap within this block only; with 5 entries and place 1, three move down. The
  // following records lose one from their number, the sorted order is kept, and the record's bytes
  // are not recovered.
  std::memmove(&b->dwOffset[place], &b->dwOffset[place + 1], (b->wNb - place - 1) * sizeof(std::uint32_t));
  --b->wNb;
  return 1;
}

// --- reading ---

const void* pZON_Recupere(const char* name, ZON_Zone* zone, const void* key, std::int32_t position,
                          std::int16_t part, char* letter, std::uint16_t* length) {
  ZON_Zone* z = zone ? zone : Cherche(name, true);
  if (!z) return nullptr;
  std::uint32_t count = NbEnregistrements(z);
  Parties p;
  if (!key) {
    // The current record is not changed by a read by position; the callers that move set it
    // themselves.
    const std::uint8_t* r = position >= 1 && std::uint32_t(position) <= count ? Lit(z, std::uint32_t(position)) : nullptr;
    if (!r || !Decoupe(r, &p)) {
      Introuvable(z);
      return nullptr;
    }
    z->bTrouve = 1;
    z->bEnDehors = 0;
    return Partie(r, p, part, letter, length);
  }
  z->bEnDehors = 0;
  Cle k = LitCle(key);
  std::uint32_t trouve = 0;
  const std::uint8_t* r = nullptr;
  // Leaves the record tested in r and p, which the dichotomy and the final return go on using.
  auto teste = [&](std::uint32_t numero) {
    r = Lit(z, numero);
    if (r && Decoupe(r, &p) && Egal(k, p)) trouve = numero;
    return trouve != 0;
  };
  if (!z->bTrie) {
    // Without sorting the first matching record is the one found.
    for (std::uint32_t i = 1; i <= count && !teste(i); ++i) {}
  } else if (count) {
    // Places from 0, both included. An empty zone is kept out, as count - 1 would wrap.
    std::uint32_t bas = 0, haut = count - 1;
    while (bas < haut) {
      std::uint32_t milieu = bas + (haut - bas) / 2;
      if (teste(milieu + 1)) break;
      // Looking for 40 among 10, 20, 30, 40, 50 tests record 3 first; 40 is greater, so bas
      // becomes 3 and record 4 is found. In descending order the same answer leads the other way.
      // Among equal keys, any may be found.
      bool plus = r && Decoupe(r, &p) && PlusGrand(k, p);
      if (plus == (z->bOrdre != 0)) bas = milieu + 1;
      else haut = milieu;
    }
    // The loop ends with one place left that has not been tested.
    if (!trouve) teste(bas + 1);
  }
  if (!trouve) {
    Introuvable(z);
    return nullptr;
  }
  z->dwCourant = trouve;
  z->bTrouve = 1;
  return Partie(r, p, ZON_VALEUR, letter, length);
}

// Checks the number only; the record itself is not read.
std::int16_t bZON_Positionne(const char* name, std::int32_t n) {
  ZON_Zone* z = Cherche(name, true);
  if (!z) return 0;
  if (n < 1 || std::uint32_t(n) > NbEnregistrements(z)) {
    Introuvable(z);
    return 0;
  }
  z->dwCourant = std::uint32_t(n);
  z->bTrouve = 1;
  z->bEnDehors = 0;
  z->bCourantValide = 1;
  return 1;
}

// After a successful search the moves start from the record found; after a failed one they give
// null until a position is set again.
const void* pZON_Recherche(const char* name, const void* key, std::int16_t part, char* letter,
                           std::uint16_t* length) {
  ZON_Zone* z = Cherche(name, true);
  if (!z || !key) return nullptr;
  const void* v = pZON_Recupere(nullptr, z, key, 0, part, letter, length);
  z->bEnDehors = v ? 0 : 1;
  z->bCourantValide = v ? 1 : 0;
  z->bAvantDebut = 0;
  z->bApresFin = 0;
  return v;
}

const void* pZON_Premier(const char* name, char* letter, std::uint16_t* length) {
  ZON_Zone* z = Cherche(name, true);
  return z ? PremierOuDernier(z, true, letter, length) : nullptr;
}

const void* pZON_Dernier(const char* name, char* letter, std::uint16_t* length) {
  ZON_Zone* z = Cherche(name, true);
  return z ? PremierOuDernier(z, false, letter, length) : nullptr;
}

const void* pZON_Suivant(const char* name, char* letter, std::uint16_t* length) {
  return Deplace(name, true, letter, length);
}

const void* pZON_Precedent(const char* name, char* letter, std::uint16_t* length) {
  return Deplace(name, false, letter, length);
}

// --- sorting ---

std::int16_t bZON_Trie(const char* name, std::int16_t order) {
  ZON_Zone* z = Cherche(name, true);
  if (!z) return 0;
  std::uint16_t ordre = order ? 1 : 0;
  if (z->bTrie) {
    // Also answers 0, and leaves the current record as it is, when the zone is already in that
    // order.
    if (z->bOrdre == ordre) return 0;
    Inverse(z);
  } else {
    Tri t{z, {nullptr, nullptr}, {0, 0}, false};
    // Large enough for nearly all reads; LitEnregistrement replaces a buffer that proves too
    // small, so the ones released below are those found in t.
    std::uint32_t n = z->dwPlusGrand ? z->dwPlusGrand : ZON_ENTETE + ZON_FIXE;
    for (int k = 0; k < 2; ++k) {
      t.tampon[k] = PrendTravail(n);
      t.taille[k] = n;
    }
    bool pret = t.tampon[0] && t.tampon[1];
    if (pret) bTRI_TriIndirect(&t, static_cast<std::int32_t>(NbEnregistrements(z)), CompareTri, EchangeTri, ElementTri);
    for (auto* b : t.tampon) RendTravail(b);
    // After a failed read the offsets may be partly exchanged, but none is lost, and the zone
    // stays marked as unsorted.
    if (!pret || t.echec) return 0;
    if (!ordre) Inverse(z);
  }
  // Record numbers now designate other records, so the old position is dropped and must be set
  // again before a move.
  z->dwCourant = 0;
  z->bEnDehors = 1;
  z->bTrouve = 0;
  z->bCourantValide = 0;
  z->bTrie = 1;
  z->bOrdre = ordre;
  return 1;
}

}  // namespace kv
