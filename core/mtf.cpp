// Meta-file containers: the open-container table, opening and creating, the
// directory (search, sorting, growth) and the open member's state.
//
// Layout of a container (little-endian, offsets from the container's start,
// which is the start of its file, or of the member or resource holding it):
//   0                   128           header MTF_Entete (see core/mtf.h)
//   128                 slots x 48    directory of MTF_Entree
//   128 + slots x 48    ...           member data, each member one run
// A container read from disk is checked before use: at most 1,000 slots,
// the directory within the container, entries in use within the slots, and
// every live member's data after the directory and within the container.
#include "core/mtf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/msg.h"
#include "core/mtf_internal.h"
#include "kv/segment.h"
#include "win/codepage.h"

namespace kv {

namespace mtf {

namespace {

// Placed when the library loads, before any client runs.
win::PerClient<Globals> seg(KvSegment());

constexpr std::uint32_t kEntete = sizeof(MTF_Entete);
constexpr std::uint32_t kEntree = sizeof(MTF_Entree);
// Upper limit of one piece when member data is moved to make room for a larger directory.
constexpr std::uint32_t kMorceau = 65000;
// Start of a new header. Opening compares bytes 1 to 9 with it, so the digits that follow the name
// do not have to match.
const char kModele[104] =
    "MTVELTRAX 0.00\xE0\r\nMeta-fichier Korvan"
    "                                                             \x1A";

// With 100 slots the directory ends at 128 + 100 x 48 = 4,928, counted from the container's start.
// The product is formed in 32 bits, as 16 would overflow at the 1,000 slots allowed.
std::uint32_t FinRepertoire(const MTF_Entete& e) { return kEntete + std::uint32_t{e.wEntrees} * kEntree; }

// Names compared without letter case (ANSI table).
int CompareNoms(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = win::AnsiUpperChar(static_cast<win::BYTE>(*a)), y = win::AnsiUpperChar(static_cast<win::BYTE>(*b));
    if (x != y || x == 0) return x - y;
  }
}

}  // namespace

Globals& G() { return *seg; }

// Silent with bGestion off; with bBoites off the id is just noted as the last error. The result is
// 0 in each case, so callers can return it directly as a failure, and the member functions
// subtract 1 to obtain -1.
std::int16_t Signale(std::uint16_t id, std::initializer_list<win::FmtArg> args) {
  if (!G().bGestion) return 0;
  if (G().bBoites)
    nMSG_Erreur(id, args);
  else
    nMSG_NoteErreur(id);
  return 0;
}

// Ignores bBoites but still obeys bGestion: used for shortages and bad handles, which get their
// box even when ordinary file errors are merely noted.
std::int16_t SignaleToujours(std::uint16_t id, std::initializer_list<win::FmtArg> args) {
  if (G().bGestion) nMSG_Erreur(id, args);
  return 0;
}

// The handle is the slot number plus MTF_HANDLE_CONTENEUR. An empty path marks a free slot, so the
// handle of a closed container gives -1 until its slot is taken again.
std::int16_t Slot(FIC_Handle h) {
  if (!EstConteneur(h)) return -1;
  std::int16_t s = static_cast<std::int16_t>(h - MTF_HANDLE_CONTENEUR);
  return G().table[s].szChemin[0] ? s : -1;
}

void RendCourant(std::int16_t slot) {
  G().nCourant = slot;
  // A container of kind 0 also becomes the default library, the one searched for members.
  if (slot >= 0 && G().table[slot].entete.nType == 0) G().nDefaut = slot;
}

Conteneur* Courant() { return G().nCourant >= 0 ? &G().table[G().nCourant] : nullptr; }

// Keeps what follows the last separator and puts a bar in front: "C:\DATA\A.TXT" becomes "|A.TXT".
// A longer result is cut to `size` with its zero.
void FormeMembre(const char* path, char* out, std::size_t size) {
  const char* last = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':' || *p == '|') last = p + 1;
  std::string m = std::string("|") + last;
  std::size_t n = std::min(m.size(), size - 1);
  std::memcpy(out, m.data(), n);
  out[n] = 0;
}

// Gives the form in which directory names are searched: no leading bar, no outer blanks, upper
// case, at most 12 characters. `out` must hold 13 bytes. A long name is translated through the
// library's map before the cut, since the cut would lose the part that tells it from others.
void NomMembre(const char* name, char* out) {
  std::string n = name;
  if (!n.empty() && n[0] == '|') n.erase(0, 1);
  n.erase(0, n.find_first_not_of(' '));
  n.erase(n.find_last_not_of(' ') + 1);
  for (char& c : n) c = static_cast<char>(win::AnsiUpperChar(static_cast<win::BYTE>(c)));
  if (const char* map = G().pNomsLongs) {
    // A line of the map: LONG NAME, tab, short name, line feed.
    std::string key = n + '\t';
    for (const char* line = map; *line;) {
      const char* lf = std::strchr(line, '\n');
      std::size_t len = lf ? static_cast<std::size_t>(lf - line) : std::strlen(line);
      if (len > key.size() && std::strncmp(line, key.c_str(), key.size()) == 0) {
        n.assign(line + key.size(), len - key.size());
        if (!n.empty() && n.back() == '\r') n.pop_back();
        for (char& c : n) c = static_cast<char>(win::AnsiUpperChar(static_cast<win::BYTE>(c)));
        break;
      }
      // A last line without a line feed leads straight to the closing zero, which ends the loop.
      line += len + (lf ? 1 : 0);
    }
  }
  std::size_t k = std::min<std::size_t>(n.size(), 12);
  std::memcpy(out, n.data(), k);
  out[k] = 0;
}

// With the value 0x1234, mode 0 gives 0x34, mode 1 gives 0x12 and mode 2 gives 0x34 ^ 0x12 ^ 2 =
// 0x24. A zero result is replaced because XOR with zero would leave the bytes unchanged. XOR
// undoes itself, so reading and writing use the same mask.
std::uint8_t Masque(std::int16_t codage, std::uint8_t mode) {
  auto w = static_cast<std::uint16_t>(codage);
  std::uint8_t lo = w & 0xFF, hi = w >> 8;
  std::uint8_t m = mode == 0 ? lo : mode == 1 ? hi : static_cast<std::uint8_t>(lo ^ hi ^ mode);
  return m ? m : 0x5A;
}

namespace {

// Positions here and in Ecrit count from the start of the file, so callers add dwBase to an offset
// within a container.
bool Lit(FIC_Handle h, std::uint32_t pos, void* buffer, std::uint32_t count) {
  return bDOS_SeekFile(h, static_cast<std::int32_t>(pos), 0, nullptr) && bDOS_ReadFile(h, buffer, count, nullptr);
}

bool Ecrit(FIC_Handle h, std::uint32_t pos, const void* buffer, std::uint32_t count) {
  return bDOS_SeekFile(h, static_cast<std::int32_t>(pos), 0, nullptr) && bDOS_WriteFile(h, buffer, count);
}

// Clears the slot and also the current, default and saved numbers that refer to it, so that none
// is left pointing at a free slot. It does not close the file; the callers do that where the slot
// owns one.
void Libere(std::int16_t slot) {
  Conteneur& c = G().table[slot];
  std::free(c.pRepertoire);
  c = Conteneur{};
  if (G().nCourant == slot) G().nCourant = -1;
  if (G().nDefaut == slot) G().nDefaut = -1;
  if (G().nSauve == slot) G().nSauve = -1;
}

// Releases a slot whose open failed, closing the file it owns.
std::int16_t Abandonne(std::int16_t slot) {
  Conteneur& c = G().table[slot];
  // A nested container borrows its outer container's file, so only an owner may close it. Error
  // handling is off meanwhile so that the close does not report over the error that caused the
  // failure.
  if (c.bPossede && c.hFichier >= 0) {
    std::int16_t saved = bFIC_FixeGestionErreurs(0);
    bFIC_FermeFic(c.hFichier);
    bFIC_FixeGestionErreurs(saved);
  }
  Libere(slot);
  return 0;
}

void DateHeureCourantes(std::uint16_t* date, std::uint16_t* time) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *date = win::dos::PackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  *time = win::dos::PackTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void NouvelEntete(MTF_Entete* e, std::int16_t type) {
  std::memset(e, 0, sizeof *e);
  std::memcpy(e, kModele, sizeof kModele);
  e->wTaille = kEntete;
  DateHeureCourantes(&e->wDate, &e->wHeure);
  e->nType = type;
  // -1 means that member data is stored without a mask.
  e->nCodage = -1;
  e->wDeux = 2;
  e->wEntrees = MTF_ENTREES_CREATION;
  e->wCent = 100;
  e->w2048 = 2048;
}

// A header and directory from disk that the layer can trust.
bool Valide(const Conteneur& c) {
  const MTF_Entete& e = c.entete;
  if (e.wEntrees > MTF_MAX_ENTREES || FinRepertoire(e) > c.dwTaille || e.wUtilisees > e.wEntrees) return false;
  for (std::uint16_t i = 0; i < e.wUtilisees; ++i) {
    const MTF_Entree& m = c.pRepertoire[i];
    // Deleted entries are skipped, so their offsets and sizes may hold anything and must not be
    // relied on.
    if (m.wVivant != 1) continue;
    // The sum needs 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
    // pass the test.
    std::uint64_t end = std::uint64_t{m.dwOffset} + m.dwTaille;
    if (m.dwOffset < FinRepertoire(e) || end > c.dwTaille) return false;
  }
  return true;
}

// Deletion is marked twice, in the flag and in the first character of the name; either one makes
// the entry dead. The cast matters where char is signed, as 0xE5 would then compare as a negative
// number.
bool Vivant(const MTF_Entree& m) { return m.wVivant == 1 && static_cast<std::uint8_t>(m.szNom[0]) != 0xE5; }

// A library's directory is sorted in memory for binary search: live names
// upper-cased, other entries marked deleted and dropped from the end.
void Trie(Conteneur& c) {
  MTF_Entete& e = c.entete;
  MTF_Entree* d = c.pRepertoire;
  std::uint16_t live = 0;
  for (std::uint16_t i = 0; i < e.wEntrees; ++i) {
    if (i < e.wUtilisees && Vivant(d[i])) {
      for (char* p = d[i].szNom; *p; ++p) *p = static_cast<char>(win::AnsiUpperChar(static_cast<win::BYTE>(*p)));
      ++live;
    } else {
      d[i].szNom[0] = static_cast<char>(0xE5);
      d[i].wVivant = 0;
    }
  }
  // The order has to agree with the comparison in Cherche: memcmp and strncmp both take bytes as
  // unsigned, so accented ANSI letters sort after the plain ones in both places.
  std::stable_sort(d, d + e.wEntrees, [](const MTF_Entree& a, const MTF_Entree& b) {
    if (a.wVivant != b.wVivant) return a.wVivant > b.wVivant;  // deleted entries last
    return std::memcmp(a.szNom, b.szNom, sizeof a.szNom) < 0;
  });
  // Every entry left is live: the next new entry follows them.
  e.wEntrees = std::max<std::uint16_t>(live, 1);
  e.wUtilisees = live;
  e.bTrie = 1;
}

// An unsorted directory is scanned from the start and compared without letter case. A sorted one
// is searched by halves with a case-sensitive comparison, so `wanted` must already be upper case,
// as NomMembre makes it.
std::int16_t Cherche(Conteneur& c, const char* wanted, bool anyLive) {
  const MTF_Entete& e = c.entete;
  MTF_Entree* d = c.pRepertoire;
  auto same = [&](const MTF_Entree& m) { return CompareNoms(m.szNom, wanted) == 0; };
  if (!e.bTrie) {
    std::uint16_t n = Prises(e);
    for (std::uint16_t i = 0; i < n; ++i)
      if (same(d[i]) && (anyLive || Vivant(d[i]))) return static_cast<std::int16_t>(i);
    return -1;
  }
  std::uint16_t low = 0, high = Prises(e);
  while (low < high && d[low].szNom[0] == 0) ++low;
  if (low >= high) return -1;
  // Ends at the first name not below `wanted`. That may be a different name or the end of the
  // directory, hence the check that follows.
  while (low < high) {
    std::uint16_t mid = static_cast<std::uint16_t>((low + high) / 2);
    if (std::strncmp(wanted, d[mid].szNom, 13) <= 0)
      high = mid;
    else
      low = static_cast<std::uint16_t>(mid + 1);
  }
  if (low < Prises(e) && same(d[low]) && (anyLive || Vivant(d[low])))
    return static_cast<std::int16_t>(low);
  return -1;
}

// `data` is an offset from the container's start; the read, write and seek functions add dwBase to
// it. `size` limits reading, while the written end starts again at 0.
void PrepareMembre(Conteneur& c, std::int16_t index, std::uint32_t data, std::uint32_t size, std::uint32_t alloc) {
  c.nMembre = index;
  c.dwPosition = 0;
  c.dwFinEcrite = 0;
  c.bFin = 1;
  c.dwLisible = size;
  c.dwAlloue = alloc;
  c.dwDonnees = data;
}

// Moves the member data up by `delta` bytes, from the end backwards.
bool DeplaceDonnees(Conteneur& c, std::uint32_t from, std::uint32_t delta) {
  // Working from the end keeps overlapping data whole: with a shift of 480 bytes, a forward copy
  // would overwrite the next bytes before they were read. The buffer has at least 1 byte, so each
  // round moves something even when little data remains.
  std::vector<std::uint8_t> buf(std::min(kMorceau, std::max<std::uint32_t>(c.dwFin - from, 1)));
  std::uint32_t end = c.dwFin;
  while (end > from) {
    std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(buf.size()), end - from);
    std::uint32_t at = end - n;
    if (!Lit(c.hFichier, c.dwBase + at, buf.data(), n) || !Ecrit(c.hFichier, c.dwBase + at + delta, buf.data(), n))
      return false;
    end = at;
  }
  return true;
}

// Makes the directory longer by wPas slots, up to MTF_MAX_ENTREES, and shifts the member data out
// of its way. The container must be the current one, because the closing write acts on the current
// container. Pointers to entries taken earlier are stale afterwards; indexes stay good.
std::int16_t Agrandit(Conteneur& c) {
  MTF_Entete& e = c.entete;
  std::uint16_t slots = static_cast<std::uint16_t>(std::min<int>(e.wEntrees + G().wPas, MTF_MAX_ENTREES));
  if (slots <= e.wEntrees) return 0;
  // Memory is obtained before any byte of the file moves, so a shortage leaves the container as it
  // was.
  auto* grown = static_cast<MTF_Entree*>(std::calloc(slots, kEntree));
  if (!grown) return SignaleToujours(1067);
  std::uint32_t delta = (slots - e.wEntrees) * kEntree;
  std::uint32_t oldEnd = FinRepertoire(e);
  if (!DeplaceDonnees(c, oldEnd, delta)) {
    std::free(grown);
    return Signale(1016, {static_cast<int>(c.hFichier)});
  }
  std::memcpy(grown, c.pRepertoire, std::size_t{e.wEntrees} * kEntree);
  std::free(c.pRepertoire);
  c.pRepertoire = grown;
  // Offsets follow the data: what began at or after the old directory end now lies `delta` bytes
  // higher. For 10 more slots that is 480 bytes.
  for (std::uint16_t i = 0; i < e.wUtilisees; ++i)
    if (c.pRepertoire[i].dwOffset >= oldEnd) c.pRepertoire[i].dwOffset += delta;
  e.wEntrees = slots;
  c.dwFin += delta;
  c.dwTaille += delta;
  // The new directory is written at once, since the one on disk still gives the offsets from
  // before the move.
  return bMTF_EcritEnteteRepertoire();
}

// Reads the long-name map of the library just opened (current).
void ChargeNomsLongs(FIC_Handle h) {
  // One map is held at a time. The previous one goes first, so a library without this member
  // leaves no map at all.
  std::free(G().pNomsLongs);
  G().pNomsLongs = nullptr;
  FIC_Handle m = -1;
  if (!bFIC_OuvreFicLect("|KVBIBLI.LFN", &m, h)) return;
  std::int32_t size = lFIC_TailleOuverte(m);
  if (size > 0 && size < 0x100000) {
    // The extra zeroed byte ends the text, which NomMembre scans as a string.
    auto* map = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    std::uint32_t got = 0;
    while (map && got < static_cast<std::uint32_t>(size)) {
      // The count passed to the file layer has 16 bits, so the map is read in pieces of at most
      // 60,000 bytes. A read of 0 ends the loop and the part already read is kept.
      std::uint16_t n = wFIC_LectFic(m, map + got, static_cast<std::uint16_t>(std::min<std::int32_t>(size - got, 60000)));
      if (n == 0) break;
      got += n;
    }
    if (map) map[got] = 0;
    G().pNomsLongs = map;
  }
  bFIC_FermeFic(m);
}

// Opens the default library's member `member` as a nested container.
std::int16_t OuvreDansBibliotheque(const char* name, const char* member, FIC_Handle* h, std::int16_t type) {
  std::int16_t lib = G().nDefaut;
  if (lib < 0) return 0;
  std::int16_t saved = G().nCourant;
  // The search works on the current container, so the library takes that place for the length of
  // the call.
  G().nCourant = lib;
  std::int16_t i = bMTF_ChercheEntree(member, 0);
  G().nCourant = saved;
  if (i < 0) return 0;
  Conteneur& l = G().table[lib];
  const MTF_Entree& m = l.pRepertoire[i];
  std::int16_t gestion = bFIC_FixeGestionErreurs(0);
  // The member's position in the file is the library's own base plus its offset. Library search is
  // off for this inner call, which keeps it from coming back here.
  std::int16_t ok = bMTF_Ouvre(name, h, 0, 0, type, lib, static_cast<std::int32_t>(m.dwTaille), l.dwBase + m.dwOffset);
  bFIC_FixeGestionErreurs(gestion);
  // A nested container of kind 0 would have made itself the default library; the outer one is put
  // back.
  G().nDefaut = lib;
  if (ok) G().nCourant = static_cast<std::int16_t>(*h - MTF_HANDLE_CONTENEUR);
  return ok;
}

std::int16_t SlotLibre() {
  for (std::int16_t i = 0; i < MTF_MAX_CONTENEURS; ++i)
    if (!G().table[i].szChemin[0]) return i;
  return -1;
}

void Chemin(const char* name, char* out) {
  std::string p = name;
  // A name without a slash is placed in the current directory: "A.MTF" with the directory
  // "C:\WORK" becomes "C:\WORK\A.MTF". The result is cut to 260 characters, so `out` needs 261
  // bytes.
  if (p.find_first_of("\\/") == std::string::npos) {
    char dir[261] = {};
    bFIC_RepertoireCourant(dir, sizeof dir);
    std::string d = dir;
    if (d.empty() || d.back() != '\\') d += '\\';
    p = d + p;
  }
  std::size_t n = std::min<std::size_t>(p.size(), 260);
  std::memcpy(out, p.data(), n);
  out[n] = 0;
}

// Opens the container's own file: read and write, else read only (a
// library inside a program is only read).
bool OuvreFichier(Conteneur& c, bool create) {
  // Library search is off so that the file layer opens the container's own file and does not look
  // for it in a library.
  std::int16_t rech = bMTF_FixeRechercheBibliotheques(0);
  std::uint16_t mode = c.bLectureSeule ? FIC_MODE_LECTURE : FIC_MODE_LECTURE_ECRITURE;
  bool ok = bFIC_OuvreFichier(create ? 0 : 1, mode, c.szChemin, &c.hFichier, -1);
  // An existing file that refuses writing is tried once more for reading alone, and the container
  // is then marked read only, which blocks later changes.
  if (!ok && !create) {
    ok = bFIC_OuvreFichier(1, 1, c.szChemin, &c.hFichier, -1);
    c.bLectureSeule = ok;
  }
  bMTF_FixeRechercheBibliotheques(rech);
  return ok;
}

}  // namespace
}  // namespace mtf

using namespace mtf;

// Common path of all openings. `ouvreOuCree` is 0 to open an existing container, 1 to open or
// create, 2 to create; `type` -1 accepts any kind. An `englobant` slot of 0 or more means a
// container nested in that one, with `taille` as its size; `base` is where the container starts in
// the file. Returns 1 with a handle, and the container becomes current.
std::int16_t bMTF_Ouvre(const char* name, FIC_Handle* h, std::int16_t ouvreOuCree, std::int16_t rechercheBib,
                        std::int16_t type, std::int16_t englobant, std::int32_t taille, std::uint32_t base) {
  *h = -1;
  std::int16_t slot = SlotLibre();
  if (slot < 0) return SignaleToujours(1061);
  if (!name || std::strlen(name) > FIC_TAILLE_NOM) return Signale(1007, {name ? name : ""});
  char member[32];
  FormeMembre(name, member, sizeof member);
  bool libSearch = rechercheBib && G().bRechBib && englobant < 0;
  // The inner opening may take the very slot just found. That is harmless: on success this call
  // returns at once, and on failure the slot is free again.
  if (libSearch && G().bBibDabord && OuvreDansBibliotheque(name, member, h, type)) return 1;

  Conteneur& c = G().table[slot];
  bool nested = englobant >= 0;
  std::int32_t fileSize = nested ? taille : lDOS_FileSize(name);
  bool exists = nested || fileSize >= 0;
  bool create = !nested && (ouvreOuCree == 2 || (ouvreOuCree == 1 && !exists));
  if (nested)
    std::snprintf(c.szChemin, sizeof c.szChemin, "%s", name);
  else
    Chemin(name, c.szChemin);
  if (!create) {
    // A nested container's size is its member's; a library inside an
    // executable has the rest of the file from its base.
    std::uint32_t avail = 0;
    // A library that starts at 60,000 in a file of 90,000 bytes has 30,000 bytes available.
    if (fileSize >= 0 && (nested || static_cast<std::uint32_t>(fileSize) > base))
      avail = static_cast<std::uint32_t>(fileSize) - (nested ? 0 : base);
    if (!exists || avail < kEntete) {
      // The path was already stored and marks the slot as taken, so it has to be cleared before
      // leaving or before the library is tried.
      Libere(slot);
      if (libSearch && !G().bBibDabord && !exists && OuvreDansBibliotheque(name, member, h, type)) return 1;
      return Signale(1063, {name});
    }
    c.dwTaille = avail;
  } else {
    c.dwTaille = kEntete + MTF_ENTREES_CREATION * kEntree;
  }

  if (nested) {
    const Conteneur& outer = G().table[englobant];
    // The nested container uses the outer one's file without owning it, and is read only because
    // writing its header at the file's start would destroy the outer header.
    c.hFichier = outer.hFichier;
    c.bPossede = 0;
    c.bLectureSeule = 1;
  } else {
    c.bPossede = 1;
    c.bLectureSeule = base != 0;  // a library inside an executable
    if (!OuvreFichier(c, create)) return Abandonne(slot);
  }
  c.dwBase = base;

  if (!create) {
    // Byte 0 is not read but set to 'M' below, so bytes 1 to 9 alone decide whether this is a
    // container.
    if (!Lit(c.hFichier, base + 1, reinterpret_cast<char*>(&c.entete) + 1, kEntete - 1)) {
      Signale(1015, {static_cast<int>(c.hFichier)});
      return Abandonne(slot);
    }
    c.entete.szSignature[0] = 'M';
    // A different signature or kind fails without a message, unlike the damaged directories found
    // further on.
    if (std::memcmp(c.entete.szSignature + 1, kModele + 1, 9) != 0 || (type != -1 && c.entete.nType != type))
      return Abandonne(slot);
  } else {
    NouvelEntete(&c.entete, type);
  }
  // New members are appended from here, after everything the container already holds.
  c.dwFin = c.dwTaille;
  // The slot count comes from disk and is checked before it sizes the directory's memory.
  if (c.entete.wEntrees > MTF_MAX_ENTREES) {
    Signale(1007, {name});
    return Abandonne(slot);
  }
  // At least one entry is requested, because calloc of zero may return null and would look like a
  // shortage.
  c.pRepertoire = static_cast<MTF_Entree*>(std::calloc(c.entete.wEntrees ? c.entete.wEntrees : 1u, kEntree));
  if (!c.pRepertoire) {
    SignaleToujours(1067);
    return Abandonne(slot);
  }
  if (!create) {
    if (!Lit(c.hFichier, base + kEntete, c.pRepertoire, std::uint32_t{c.entete.wEntrees} * kEntree)) {
      // A directory that does not fit in the file is a damaged container.
      Signale(FinRepertoire(c.entete) > c.dwTaille ? 1007 : 1015,
              {FinRepertoire(c.entete) > c.dwTaille ? win::FmtArg(name) : win::FmtArg(static_cast<int>(c.hFichier))});
      return Abandonne(slot);
    }
    // Names from disk may lack their zero. They are ended here, before sorting and searching treat
    // them as strings.
    for (std::uint16_t i = 0; i < c.entete.wEntrees; ++i) c.pRepertoire[i].szNom[12] = 0;
    if (!Valide(c)) {
      Signale(1007, {name});
      return Abandonne(slot);
    }
    // Sorting comes after Valide because it relies on a used count within the slots. Other kinds,
    // larger libraries and those already flagged as sorted keep their order.
    if (c.entete.nType == 0 && c.entete.wEntrees <= MTF_MAX_TRI && !c.entete.bTrie) Trie(c);
  }
  *h = static_cast<FIC_Handle>(MTF_HANDLE_CONTENEUR + slot);
  // The container must be current before its first header is written, since the write works on the
  // current one.
  RendCourant(slot);
  if (create && !bMTF_EcritEnteteRepertoire()) {
    Abandonne(slot);
    *h = -1;
    return 0;
  }
  return 1;
}

std::int16_t bMTF_OuvreExistant(const char* name, FIC_Handle* h, std::int16_t type) {
  return bMTF_Ouvre(name, h, 0, 1, type, -1, -1, 0);
}

// Creates even when the file exists, and does not look in the libraries.
std::int16_t bMTF_Cree(const char* name, FIC_Handle* h, std::int16_t type) {
  return bMTF_Ouvre(name, h, 2, 0, type, -1, -1, 0);
}

std::int16_t bMTF_OuvreOuCree(const char* name, FIC_Handle* h) { return bMTF_Ouvre(name, h, 1, 1, -1, -1, -1, 0); }

// Pending changes are written first; if that fails the container stays open and the result is 0.
// Afterwards no container is current, even if a different one was before, so a caller that needs
// it back must restore it.
std::int16_t bMTF_Ferme(FIC_Handle h) {
  std::int16_t slot = Slot(h);
  if (slot < 0) return SignaleToujours(1066, {static_cast<int>(h)});
  Conteneur& c = G().table[slot];
  if (c.bModifie) {
    std::int16_t saved = G().nCourant;
    G().nCourant = slot;
    bool ok = bMTF_EcritEnteteRepertoire();
    G().nCourant = saved;
    if (!ok) return 0;
  }
  // Containers nested in this one share its file: they end with it.
  if (c.bPossede)
    for (std::int16_t i = 0; i < MTF_MAX_CONTENEURS; ++i)
      if (i != slot && G().table[i].szChemin[0] && !G().table[i].bPossede && G().table[i].hFichier == c.hFichier)
        Libere(i);
  std::int16_t ok = 1;
  if (c.bPossede && c.hFichier >= 0) ok = bFIC_FermeFic(c.hFichier);
  Libere(slot);
  G().nCourant = -1;
  return ok;
}

std::int16_t bMTF_RendCourant(FIC_Handle h) {
  std::int16_t slot = Slot(h);
  if (slot < 0) return SignaleToujours(1066, {static_cast<int>(h)});
  RendCourant(slot);
  return 1;
}

// The test is a real opening followed by a close, so a damaged directory also gives 0.
std::int16_t bMTF_EstMetaFichier(const char* name) {
  std::int16_t saved = G().nCourant, gestion = bFIC_FixeGestionErreurs(0);
  FIC_Handle h = -1;
  std::int16_t ok = lDOS_FileSize(name) >= 0 && bMTF_Ouvre(name, &h, 0, 0, -1, -1, -1, 0);
  if (ok) bMTF_Ferme(h);
  bFIC_FixeGestionErreurs(gestion);
  // The former container becomes current again only if its slot is still in use.
  G().nCourant = saved >= 0 && G().table[saved].szChemin[0] ? saved : -1;
  return ok;
}

std::int16_t nMTF_Type(FIC_Handle h) {
  std::int16_t slot = Slot(h);
  // A bad handle gives -2 because -1 can be a stored kind: bMTF_OuvreOuCree creates containers
  // with it.
  return slot < 0 ? -2 : G().table[slot].entete.nType;
}

std::int16_t bMTF_FixeType(FIC_Handle h, std::int16_t type) {
  std::int16_t slot = Slot(h);
  if (slot < 0 || G().table[slot].bLectureSeule) return 0;
  G().table[slot].entete.nType = type;
  // The change stays in memory until the header is next written, at the latest when the container
  // is closed.
  G().table[slot].bModifie = 1;
  return 1;
}

std::int16_t nMTF_Codage(FIC_Handle h) {
  std::int16_t slot = Slot(h);
  return slot < 0 ? -1 : G().table[slot].entete.nCodage;
}

std::int16_t bMTF_FixeCodage(FIC_Handle h, std::int16_t value) {
  std::int16_t slot = Slot(h);
  if (slot < 0) return 0;
  // Sets the value from which LitMembre and EcritMembre derive their mask. It changes the header
  // in memory alone, which is why a read-only container accepts it too.
  G().table[slot].entete.nCodage = value;
  return 1;
}

// Searches the current container. Mode 0 just finds the entry, mode 1 also opens it for reading
// and mode 2 deletes it. Deletion returns -1 even when it succeeds, so the result cannot tell
// whether an entry was removed.
std::int16_t bMTF_ChercheEntree(const char* name, std::int16_t mode) {
  Conteneur* c = Courant();
  if (!c || !name) return -1;
  char wanted[13];
  NomMembre(name, wanted);
  // A lookup leaves the member being written alone; opening or deleting
  // another member ends its writing state.
  if (mode != 0) c->bEcriture = c->bEnPlace = 0;
  std::int16_t i = Cherche(*c, wanted, mode == 2);
  if (i < 0) return -1;
  MTF_Entree& m = c->pRepertoire[i];
  if (mode == 1) PrepareMembre(*c, i, m.dwOffset, m.dwTaille, m.dwAlloue);
  if (mode == 2) {
    if (c->bLectureSeule) return -1;
    m.wVivant = 0;
    m.szNom[0] = static_cast<char>(0xE5);
    c->bModifie = 1;
    return -1;
  }
  return i;
}

// Prepares an entry at the end of the directory without counting it. FermeMembre raises wUtilisees
// once the data is written, so a member left unfinished does not enter the directory.
std::int16_t nMTF_NouvelleEntree() {
  Conteneur* c = Courant();
  if (!c || c->bLectureSeule || c->entete.wUtilisees >= MTF_MAX_ENTREES) return -1;
  // Growth moves dwFin and replaces the directory's memory, so the entry and its data position are
  // taken after it.
  if (c->entete.wUtilisees >= c->entete.wEntrees && !Agrandit(*c)) return -1;
  auto i = static_cast<std::int16_t>(c->entete.wUtilisees);
  std::memset(&c->pRepertoire[i], 0, kEntree);
  PrepareMembre(*c, i, c->dwFin, 0, 0);
  c->bEcriture = 1;
  return i;
}

std::int16_t bMTF_EcritEnteteRepertoire() {
  Conteneur* c = Courant();
  // Nested containers and libraries inside executables are read only: their
  // header would land on the enclosing file's.
  if (!c || c->bLectureSeule) return 0;
  MTF_Entete& e = c->entete;
  // Uncounted entries are zeroed, including that of a new member still being written. This must
  // therefore not run between PrepareNouveau and FermeMembre, or the new member loses its name.
  for (std::uint16_t i = e.wUtilisees; i < e.wEntrees; ++i) std::memset(&c->pRepertoire[i], 0, kEntree);
  // Position 0 is right without a base, because a container with a base other than 0 is read only
  // and has already been turned away.
  if (!Ecrit(c->hFichier, 0, &e, kEntete) ||
      !Ecrit(c->hFichier, kEntete, c->pRepertoire, std::uint32_t{e.wEntrees} * kEntree))
    return Signale(1016, {static_cast<int>(c->hFichier)});
  c->bModifie = 0;
  return 1;
}

namespace mtf {

std::int16_t PrepareNouveau(const char* name) {
  Conteneur* c = Courant();
  if (!c || c->bLectureSeule) return -1;
  char wanted[13];
  NomMembre(name, wanted);
  // The old member is looked up before the new entry gets the same name. Its index is kept, not a
  // pointer, because the directory may move when it grows.
  std::int16_t old = Cherche(*c, wanted, false);
  std::int16_t i = nMTF_NouvelleEntree();
  if (i < 0) return -1;
  MTF_Entree& m = c->pRepertoire[i];
  std::memcpy(m.szNom, wanted, sizeof m.szNom);
  m.nMot1 = m.nMot2 = -1;
  c->nRemplace = old;
  return i;
}

std::int16_t FermeMembre(std::int16_t slot, std::uint16_t date, std::uint16_t time) {
  Conteneur& c = G().table[slot];
  if (!c.bEcriture) {
    c.nMembre = -1;
    c.bEnPlace = 0;
    return 1;
  }
  MTF_Entree& m = c.pRepertoire[c.nMembre];
  // An index at or past the used count is a newly appended entry; it alone raises the count and
  // the end of the data.
  bool fresh = c.nMembre >= static_cast<std::int16_t>(c.entete.wUtilisees);
  m.wVivant = 1;
  m.dwOffset = c.dwDonnees;
  if (c.dwFinEcrite > m.dwAlloue) m.dwAlloue = c.dwFinEcrite;
  m.dwTaille = c.dwFinEcrite;
  m.bAttrib = 0x20;
  m.wHeure = time;
  m.wDate = date;
  if (fresh) {
    ++c.entete.wUtilisees;
    // A new member of 500 bytes at 4,928 moves the end to 5,428, where the next one will start.
    c.dwFin += m.dwAlloue;
    c.dwTaille = std::max(c.dwTaille, c.dwFin);
  }
  // The member replaced goes only now that its successor is complete.
  if (c.nRemplace >= 0) {
    c.pRepertoire[c.nRemplace].wVivant = 0;
    c.pRepertoire[c.nRemplace].szNom[0] = static_cast<char>(0xE5);
  }
  c.entete.bTrie = 0;  // an appended entry breaks the order
  c.nRemplace = -1;
  c.bEcriture = 0;
  c.nMembre = -1;
  c.bModifie = 1;
  std::int16_t saved = G().nCourant;
  // The member's container may not be the current one, so it takes that place for the write and
  // the former one is put back.
  G().nCourant = slot;
  std::int16_t ok = bMTF_EcritEnteteRepertoire();
  G().nCourant = saved;
  return ok;
}

// Returns the number of bytes read, or -1 on failure. A member of 100 bytes at position 90 gives
// 10 for a request of 20; the next read, at the end, is error 1019 and not a count of 0.
std::int32_t LitMembre(std::int16_t slot, void* buffer, std::uint16_t count) {
  Conteneur& c = G().table[slot];
  auto h = static_cast<int>(MTF_HANDLE_MEMBRE + slot * MTF_HANDLE_MEMBRE + c.nMembre);
  std::uint32_t limit = std::max(c.dwLisible, c.dwFinEcrite);
  if (c.dwPosition >= limit) return Signale(1019, {h}) - 1;
  std::uint32_t n = std::min<std::uint32_t>(count, limit - c.dwPosition);
  std::uint32_t got = 0;
  if (!bDOS_SeekFile(c.hFichier, static_cast<std::int32_t>(c.dwBase + c.dwDonnees + c.dwPosition), 0, nullptr) ||
      !bDOS_ReadFile(c.hFichier, buffer, n, &got))
    return Signale(1015, {h}) - 1;
  c.dwPosition += got;
  if (c.dwPosition >= c.dwLisible) c.bFin = 1;
  if (c.entete.nCodage != -1) {
    std::uint8_t mask = Masque(c.entete.nCodage, c.entete.bModeCodage);
    auto* p = static_cast<std::uint8_t*>(buffer);
    // The mask is the same for each byte whatever its position, so reading can start anywhere
    // after a seek.
    for (std::uint32_t i = 0; i < got; ++i) p[i] ^= mask;
  }
  return static_cast<std::int32_t>(got);
}

std::int32_t EcritMembre(std::int16_t slot, const void* buffer, std::uint16_t count) {
  Conteneur& c = G().table[slot];
  auto h = static_cast<int>(MTF_HANDLE_MEMBRE + slot * MTF_HANDLE_MEMBRE + c.nMembre);
  // An existing member is written in place: never past its size, so that
  // its neighbour's data stays whole.
  if (c.bLectureSeule || (!c.bEcriture && (!c.bEnPlace || std::uint64_t{c.dwPosition} + count > c.dwLisible)))
    return Signale(1016, {h}) - 1;
  // The mask is applied to a copy, so the caller's data stays as it was.
  std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(buffer),
                                  static_cast<const std::uint8_t*>(buffer) + count);
  if (c.entete.nCodage != -1) {
    std::uint8_t mask = Masque(c.entete.nCodage, c.entete.bModeCodage);
    for (auto& b : bytes) b ^= mask;
  }
  if (!Ecrit(c.hFichier, c.dwBase + c.dwDonnees + c.dwPosition, bytes.data(), count)) return Signale(1016, {h}) - 1;
  c.dwPosition += count;
  if (c.bFin || c.dwPosition > c.dwFinEcrite) c.dwFinEcrite = std::max(c.dwFinEcrite, c.dwPosition);
  return count;
}

// Origins are 0 for the start, 1 for the position and 2 for the end; others are refused. In a
// member of 100 bytes, origin 2 with -10 gives 90, and with 1 it fails, since a position past the
// end is not allowed.
std::int32_t SeekMembre(std::int16_t slot, std::int32_t offset, std::int16_t origin) {
  Conteneur& c = G().table[slot];
  auto h = static_cast<int>(MTF_HANDLE_MEMBRE + slot * MTF_HANDLE_MEMBRE + c.nMembre);
  // While a new member is being written its end is what has been written so far, otherwise its
  // recorded size.
  std::int64_t end = c.bEcriture ? c.dwFinEcrite : c.dwLisible;
  std::int64_t from = origin == 0 ? 0 : origin == 1 ? c.dwPosition : origin == 2 ? end : -1;
  std::int64_t want = from + offset;
  if (from < 0 || want < 0 || want > end) return Signale(1019, {h}) - 1;
  if (!bDOS_SeekFile(c.hFichier, static_cast<std::int32_t>(c.dwBase + c.dwDonnees + want), 0, nullptr))
    return Signale(1019, {h}) - 1;
  c.dwPosition = static_cast<std::uint32_t>(want);
  c.bFin = want == end;
  return static_cast<std::int32_t>(want);
}

}  // namespace mtf

// --- libraries ---

std::int16_t nMTF_OuvreBibliotheque(const char* name, FIC_Handle* h, std::uint32_t offset) {
  *h = -1;
  // Both settings are put back at the end. With libraries not searched first, the file named is
  // preferred to a member of the same name in the present default library.
  std::int16_t gestion = bFIC_FixeGestionErreurs(0), first = bMTF_FixeBibliothequesDabord(0);
  std::int16_t result = 0;
  // The results run from 1 to 4: no file, not a container, failed opening, wrong kind. The
  // container test looks at the start of the file, so it applies only at offset 0 and not to a
  // library placed further inside.
  if (lDOS_FileSize(name) < 0)
    result = 1;
  else if (offset == 0 && !bMTF_EstMetaFichier(name))
    result = 2;
  else if (!bMTF_Ouvre(name, h, 0, 1, -1, -1, -1, offset))
    result = 3;
  else if (nMTF_Type(*h) != 0) {
    bMTF_Ferme(*h);
    *h = -1;
    result = 4;
  } else {
    ChargeNomsLongs(*h);
  }
  bMTF_FixeBibliothequesDabord(first);
  bFIC_FixeGestionErreurs(gestion);
  return result;
}

std::int16_t bMTF_FermeBibliotheque(FIC_Handle h) { return bMTF_Ferme(h); }

// Begins a walk that consists of the default library alone. The current container is saved, and
// nMTF_BibliothequeSuivante puts it back and returns -1 to end the walk, so the two calls belong
// together.
std::int16_t nMTF_PremiereBibliotheque() {
  if (G().nDefaut < 0) return -1;
  G().nSauve = G().nCourant;
  G().nCourant = G().nDefaut;
  return G().nDefaut;
}

std::int16_t nMTF_BibliothequeSuivante() {
  G().nCourant = G().nSauve;
  return -1;
}

std::int16_t bMTF_BibliothequesDabord() { return G().bBibDabord; }
std::int16_t bMTF_FixeBibliothequesDabord(std::int16_t on) {
  std::int16_t old = G().bBibDabord;
  G().bBibDabord = on != 0;
  return old;
}
std::int16_t bMTF_RechercheBibliotheques() { return G().bRechBib; }
std::int16_t bMTF_FixeRechercheBibliotheques(std::int16_t on) {
  std::int16_t old = G().bRechBib;
  G().bRechBib = on != 0;
  return old;
}

std::int16_t bMTF_PositionMembre(const char* member, char* path, std::uint32_t* offset) {
  std::int16_t lib = G().nDefaut;
  if (lib < 0) return 0;
  // The default library stays current after the call, whether or not the member is found.
  G().nCourant = lib;
  std::int16_t i = bMTF_ChercheEntree(member, 0);
  if (i < 0) return 0;
  const Conteneur& c = G().table[lib];
  // The whole path field is copied, not just its text, so the caller's buffer must be at least as
  // large as szChemin.
  std::memcpy(path, c.szChemin, sizeof c.szChemin);
  *offset = c.dwBase + c.pRepertoire[i].dwOffset;
  return 1;
}

namespace {

// Goes on from the entry in the record to the first file that opens as a
// container of the kind.
std::int16_t ConteneurDepuis(std::int16_t type, FIC_Recherche* r) {
  for (;;) {
    std::string path = std::string(r->szLecteur) + r->szRepertoire + r->szNom;
    // Trial openings fail without messages and change the current container, so both settings are
    // restored in each round before the next file is tried.
    std::int16_t gestion = bFIC_FixeGestionErreurs(0), saved = G().nCourant;
    FIC_Handle h = -1;
    bool ok = bMTF_Ouvre(path.c_str(), &h, 0, 0, type, -1, -1, 0);
    if (ok) {
      // The kind is read before the close, which makes the handle invalid.
      r->nType = nMTF_Type(h);
      bMTF_Ferme(h);
    }
    G().nCourant = saved >= 0 && G().table[saved].szChemin[0] ? saved : -1;
    bFIC_FixeGestionErreurs(gestion);
    if (ok) return 1;
    if (!bFIC_ChercheSuivant(r)) return 0;
  }
}

}  // namespace

std::int16_t bMTF_ChercheConteneur(const char* mask, std::int16_t type, FIC_Recherche* r) {
  return bFIC_CherchePremier(mask, 0x20, r) && ConteneurDepuis(type, r);
}

// The mask is not needed again: the record carries the search on from the last file found.
std::int16_t bMTF_ChercheConteneurSuivant(const char*, std::int16_t type, FIC_Recherche* r) {
  return bFIC_ChercheSuivant(r) && ConteneurDepuis(type, r);
}

std::int16_t bMTF_AjouteFichier(FIC_Handle conteneur, const char* file) {
  char member[32];
  // The member takes the file's name without its directory, so files of the same name from two
  // directories become the same member.
  FormeMembre(file, member, sizeof member);
  return bFIC_CopieFic(conteneur, -1, file, member, nullptr);
}

std::int16_t bMTF_ExtraitMembre(FIC_Handle conteneur, const char* member, const char* file) {
  // The two handles are destination and source; -1 stands for a plain file on that side.
  return bFIC_CopieFic(-1, conteneur, member, file, nullptr);
}

std::int16_t bMTF_CopieMembre(FIC_Handle dest, FIC_Handle source, const char* member) {
  return bFIC_CopieFic(dest, source, member, member, nullptr);
}

}  // namespace kv
