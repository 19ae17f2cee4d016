// The file layer's other services: delete, rename, find, attributes, locks,
// dates, copies, path splitting, and the exports for the image library.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/dosprim_util.h"
#include "core/fic.h"
#include "core/mtf.h"
#include "core/mtf_internal.h"
#include "kv/export.h"
#include "kv/segment.h"

namespace kv {

using namespace mtf;

namespace {

// Each service here picks its target by form: a name starting with '|' is looked up in the
// in-memory directory of the current container, a handle is sorted by its range, and the rest goes
// to the DOS primitives. Member changes only edit the directory entry and mark the container as
// modified. The shared state behind G() carries the current container, the one running search and
// the date kept for a copy. A copy measures its source, keeps the source's date, then creates,
// fills and closes the destination. The exports at the end select the runtime's own data before
// calling the same layer.
constexpr std::uint16_t kMorceau = 65000;

bool Membre(const char* name) { return name && name[0] == '|'; }

// The size counts the final zero, so it must be at least 1: with 0, size - 1 would wrap and remove
// the limit. Longer text is cut to size - 1 characters.
void Copie(char* out, const std::string& text, std::size_t size) {
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The live entry of a '|' name in the current container, -1 when none.
std::int16_t Entree(const char* name) { return Courant() ? bMTF_ChercheEntree(name, 0) : -1; }

// DOS errors 2 (file not found) and 5 (access denied) get the same messages that bFIC_Supprime
// gives for an absent member and for a read-only container, so callers see one set of codes for
// both kinds of file.
std::uint16_t MessageSuppression(std::int32_t err) { return err == 2 ? 1012 : err == 5 ? 1008 : 1021; }
// Error 17 is DOS's "not same device": a rename cannot move a file to another drive, so it gets a
// message of its own, shared with error 22.
std::uint16_t MessageRenommage(std::int32_t err) {
  return err == 2 ? 1012 : err == 5 ? 1008 : (err == 17 || err == 22) ? 1023 : 1022;
}

// Fills everything but the drive, folder and container kind, which keep the zeros set by
// bFIC_CherchePremier. The name is read over 12 characters at most, so an entry without a zero in
// that span is not overrun.
void DepuisEntree(const MTF_Entree& m, FIC_Recherche* r) {
  DOS_DateHeure dh{};
  dosutil::Unpack(m.wDate, m.wHeure, &dh);
  r->wAnnee = dh.wAnnee;
  r->bMois = static_cast<std::uint8_t>(dh.wMois);
  r->bJour = static_cast<std::uint8_t>(dh.wJour);
  r->bHeure = static_cast<std::uint8_t>(dh.wHeure);
  r->bMinute = static_cast<std::uint8_t>(dh.wMinute);
  r->bSeconde = static_cast<std::uint8_t>(dh.wSeconde);
  r->wAttrib = m.bAttrib;
  r->wDate = m.wDate;
  r->wHeureDos = m.wHeure;
  r->dwTaille = m.dwTaille;
  Copie(r->szNom, std::string(m.szNom, strnlen(m.szNom, 12)), 13);
}

// Leaves the drive and folder alone: bFIC_CherchePremier writes them once from the mask, and they
// must survive each bFIC_ChercheSuivant on the same record.
void DepuisDisque(const DOS_Recherche& d, FIC_Recherche* r) {
  r->wAnnee = d.dh.wAnnee;
  r->bMois = static_cast<std::uint8_t>(d.dh.wMois);
  r->bJour = static_cast<std::uint8_t>(d.dh.wJour);
  r->bHeure = static_cast<std::uint8_t>(d.dh.wHeure);
  r->bMinute = static_cast<std::uint8_t>(d.dh.wMinute);
  r->bSeconde = static_cast<std::uint8_t>(d.dh.wSeconde);
  r->wAttrib = d.wAttrib;
  dosutil::Pack(d.dh, &r->wDate, &r->wHeureDos);
  r->dwTaille = d.dwTaille;
  Copie(r->szNom, std::string(d.szNomLong, strnlen(d.szNomLong, 260)), sizeof r->szNom);
}

// Next live entry of the current container matching the member search.
std::int16_t MembreSuivant(FIC_Recherche* r) {
  Conteneur* c = Courant();
  if (!c) return 0;
  // Only the exact mask "*.*" selects every entry. Another mask is compared as a whole with the
  // normalised name, without wildcard matching.
  bool any = std::strcmp(G().szMasque, "*.*") == 0;
  std::uint16_t n = Prises(c->entete);
  for (; G().nIndexRech >= 0 && G().nIndexRech < n; ++G().nIndexRech) {
    const MTF_Entree& m = c->pRepertoire[G().nIndexRech];
    // The cast matters where char is signed: the byte 0xE5 would then be negative and never equal
    // to the constant.
    if (m.wVivant != 1 || static_cast<std::uint8_t>(m.szNom[0]) == 0xE5) continue;
    char up[13];
    NomMembre(m.szNom, up);
    if (any || std::strcmp(up, G().szMasque) == 0) {
      DepuisEntree(m, r);
      // The cursor moves past the match before returning, otherwise the next call would find the
      // same entry again. At the end it rests on n, still not negative, so later calls stay in the
      // member search and return 0.
      ++G().nIndexRech;
      return 1;
    }
  }
  return 0;
}

// Copies what remains of `src` into `dst` in chunks.
bool CopieFlux(FIC_Handle src, FIC_Handle dst, std::vector<std::uint8_t>& buf, std::uint16_t first) {
  // The first `first` bytes of the buffer are already filled by the caller and go out with the
  // first chunk only. A read shorter than asked ends the copy: 100000 bytes with a 65000-byte
  // buffer take reads of 65000 and 35000. When the size equals the buffer, a second read returns 0
  // and nothing more is written.
  for (bool firstChunk = true;; firstChunk = false) {
    std::uint16_t skip = firstChunk ? first : 0;
    auto want = static_cast<std::uint16_t>(buf.size() - skip);
    std::uint16_t got = want ? wFIC_LectFic(src, buf.data() + skip, want) : 0;
    std::uint16_t total = static_cast<std::uint16_t>(got + skip);
    if (total && !bFIC_EcritBloc(dst, buf.data(), total)) return false;
    if (got < want || want == 0) return true;
  }
}

// Source opened, its size known: creates the destination and copies with
// the source's date (kept by the caller).
bool CopieVers(FIC_Handle src, std::int32_t size, const char* destName, FIC_Handle destCont, bool replace,
               std::uint8_t firstByte) {
  // The buffer holds 1 to 65000 bytes: never empty, so buf[0] exists, and small enough for the
  // 16-bit counts of the read and write calls.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::clamp<std::int32_t>(size, 1, kMorceau)));
  std::uint16_t first = 0;
  // The new first byte goes into the buffer and the source is moved past the old one. This happens
  // before the destination is created, so a failed seek leaves an existing destination as it was.
  // Without replacement, the source must already stand at its start.
  if (replace && size > 0) {
    buf[0] = firstByte;
    first = 1;
    if (lFIC_SeekFic(src, 1, 0) != 1) return false;
  }
  FIC_Handle dst = -1;
  if (!bFIC_CreeFichier(destName, &dst, destCont)) return false;
  std::int16_t fresh = G().bDateFraiche;
  // The flag stays off until the destination is closed, then gets back its former value whatever
  // the result. The close is written first in its condition so that it runs even after a failed
  // copy.
  G().bDateFraiche = 0;
  bool ok = size == 0 || CopieFlux(src, dst, buf, first);
  ok = bFIC_FermeFic(dst) && ok;
  G().bDateFraiche = fresh;
  return ok;
}

// Must run while the source is open and before CopieVers, which receives no date and relies on the
// one held in the shared state.
void GardeDate(FIC_Handle h) {
  std::uint16_t time = 0, date = 0, attrib = 0;
  if (bFIC_LitDateHeure(h, &time, &date, &attrib)) {
    G().wDateGardee = date;
    G().wHeureGardee = time;
  }
}

}  // namespace

std::int16_t bFIC_Supprime(const char* name) {
  if (!name) return 0;
  if (Membre(name)) {
    Conteneur* c = Courant();
    // This test also covers the case of no current container, for which Entree gives -1. So c is
    // not null on the lines below.
    if (Entree(name) < 0) return Signale(1012, {name});
    if (c->bLectureSeule) return Signale(1008, {name});
    // The first lookup, in mode 0, only tests for the entry. Mode 2 is asked for once the
    // read-only check has passed.
    bMTF_ChercheEntree(name, 2);
    return 1;
  }
  if (!bDOS_DeleteFile(name)) return Signale(MessageSuppression(lDOS_GetLastError()), {name});
  return 1;
}

std::int16_t bFIC_Renomme(const char* from, const char* to) {
  // A rename stays within one kind: from a disk file to a '|' name, or the reverse, it returns 0
  // without a message. A member that is absent or read-only is also refused silently, unlike a
  // disk failure.
  if (!from || !to || Membre(from) != Membre(to)) return 0;
  if (Membre(from)) {
    std::int16_t i = Entree(from);
    Conteneur* c = Courant();
    if (i < 0 || c->bLectureSeule) return 0;
    char name[13];
    NomMembre(to, name);
    std::memcpy(c->pRepertoire[i].szNom, name, sizeof name);
    c->entete.bTrie = 0;
    c->bModifie = 1;  // written with the directory at the next write or close
    return 1;
  }
  if (!bDOS_RenameFile(from, to)) return Signale(MessageRenommage(lDOS_GetLastError()), {from, to});
  return 1;
}

// Only one search can run at a time, since its mask and cursor are shared: a second first-search
// replaces the one in progress. For members the attributes are ignored, and the drive and folder
// stay empty.
std::int16_t bFIC_CherchePremier(const char* mask, std::uint16_t attrib, FIC_Recherche* r) {
  std::memset(r, 0, sizeof *r);
  if (Membre(mask)) {
    NomMembre(mask, G().szMasque);
    G().nIndexRech = 0;
    return MembreSuivant(r);
  }
  // -1 tells bFIC_ChercheSuivant that the search in progress is on the disk; 0 or more means a
  // member search.
  G().nIndexRech = -1;
  char drive[261], dir[261], name[261], ext[261];
  vFIC_DecoupeChemin(mask, drive, dir, name, ext);
  Copie(r->szLecteur, drive, sizeof r->szLecteur);
  Copie(r->szRepertoire, dir, sizeof r->szRepertoire);
  if (!bDOS_FindFirst(mask, &G().dosRech, attrib)) return 0;
  DepuisDisque(G().dosRech, r);
  return 1;
}

std::int16_t bFIC_ChercheSuivant(FIC_Recherche* r) {
  if (G().nIndexRech >= 0) return MembreSuivant(r);
  if (!bDOS_FindNext(&G().dosRech)) return 0;
  DepuisDisque(G().dosRech, r);
  return 1;
}

std::int16_t bFIC_FixeAttribut(const char* name, std::uint16_t value) {
  if (!Membre(name)) return bDOS_SetAttrib(name, value);
  std::int16_t i = Entree(name);
  if (i < 0 || Courant()->bLectureSeule) return 0;
  Courant()->pRepertoire[i].nMot1 = static_cast<std::int16_t>(value);
  Courant()->bModifie = 1;
  return 1;
}

// The value set here is the word that bFIC_LitDateHeure hands back as the attribute of a member.
// The change stays in memory until the directory is written.
std::int16_t bFIC_FixeMotMembre(const char* name, std::uint16_t value) {
  if (!Membre(name)) return 0;
  std::int16_t i = Entree(name);
  if (i < 0 || Courant()->bLectureSeule) return 0;
  Courant()->pRepertoire[i].nMot2 = static_cast<std::int16_t>(value);
  Courant()->bModifie = 1;
  return 1;
}

// Locks or frees a single byte at the offset. Containers, members and -1 are refused, as only
// handles 0 to 254 belong to the DOS primitives.
std::int16_t bFIC_Verrouille(FIC_Handle h, std::uint32_t offset, std::int16_t lock) {
  if (h < 0 || h >= MTF_HANDLE_CONTENEUR) return 0;
  return lock ? bDOS_LockFile(h, offset, 1) : bDOS_UnlockFile(h, offset, 1);
}

// Tests by trying: if the byte cannot be locked it returns 1, otherwise it frees the byte at once
// and returns 0. A handle that is not a plain file also gives 0.
std::int16_t bFIC_TesteVerrou(FIC_Handle h, std::uint32_t offset) {
  if (h < 0 || h >= MTF_HANDLE_CONTENEUR) return 0;
  if (!bDOS_LockFile(h, offset, 1)) return 1;
  bDOS_UnlockFile(h, offset, 1);
  return 0;
}

std::int16_t bFIC_PartageDisponible(const char* folder) { return bDOS_IsShare(folder); }

std::int16_t bFIC_LitDateHeure(FIC_Handle h, std::uint16_t* time, std::uint16_t* date, std::uint16_t* attrib) {
  if (EstMembre(h)) {
    std::int16_t slot = SlotDeMembre(h), i = EntreeDeMembre(h);
    // An empty path marks a free slot. Handle 2003, for instance, means slot 1, entry 3; the entry
    // need not be the open member, since its date comes from the directory.
    if (slot >= MTF_MAX_CONTENEURS || !G().table[slot].szChemin[0] || i >= G().table[slot].entete.wEntrees) return 0;
    const MTF_Entree& m = G().table[slot].pRepertoire[i];
    *time = m.wHeure;
    *date = m.wDate;
    *attrib = static_cast<std::uint16_t>(m.nMot2);
    return 1;
  }
  // A plain file has no member word, so its attribute is returned as 0xFFFF.
  DOS_DateHeure dh{};
  if (h < 0 || h >= MTF_HANDLE_CONTENEUR || !bDOS_GetTime(h, &dh)) return 0;
  dosutil::Pack(dh, date, time);
  *attrib = 0xFFFF;
  return 1;
}

std::int16_t bFIC_FixeDateHeure(FIC_Handle h, std::uint16_t time, std::uint16_t date) {
  if (EstMembre(h)) {
    std::int16_t slot = SlotDeMembre(h), i = EntreeDeMembre(h);
    if (slot >= MTF_MAX_CONTENEURS || !G().table[slot].szChemin[0] || i >= G().table[slot].entete.wEntrees ||
        G().table[slot].bLectureSeule)
      return 0;
    G().table[slot].pRepertoire[i].wHeure = time;
    G().table[slot].pRepertoire[i].wDate = date;
    G().table[slot].bModifie = 1;
    return 1;
  }
  DOS_DateHeure dh{};
  dosutil::Unpack(date, time, &dh);
  return h >= 0 && h < MTF_HANDLE_CONTENEUR && bDOS_SetTime(h, &dh);
}

std::int32_t lFIC_TailleOuverte(FIC_Handle h) {
  if (EstMembre(h)) {
    std::int16_t slot = SlotDeMembre(h);
    // Unlike the date services, this needs the member to be the one open in its slot, because the
    // size comes from the slot's running state: the written end when writing, the readable length
    // when reading.
    if (slot >= MTF_MAX_CONTENEURS || G().table[slot].nMembre != EntreeDeMembre(h)) return -1;
    const Conteneur& c = G().table[slot];
    return static_cast<std::int32_t>(c.bEcriture ? c.dwFinEcrite : c.dwLisible);
  }
  std::uint32_t pos = 0, end = 0;
  // The size is found by moving to the end, so the position is noted first and restored after. A
  // 500-byte file at position 120 returns 500 and stands at 120 again.
  if (h < 0 || h >= MTF_HANDLE_CONTENEUR || !bDOS_SeekFile(h, 0, 1, &pos) || !bDOS_SeekFile(h, 0, 2, &end)) return -1;
  bDOS_SeekFile(h, static_cast<std::int32_t>(pos), 0, nullptr);
  return static_cast<std::int32_t>(end);
}

std::int16_t bFIC_CopieAvecDate(const FIC_Copie* copie) {
  FIC_Handle src = copie->hSource;
  std::int32_t size = lFIC_SeekFic(src, 0, 2);
  // The return to the start is required: CopieVers reads from the current position. The source
  // stays open and still belongs to the caller.
  if (size < 0 || lFIC_SeekFic(src, 0, 0) != 0) return 0;
  GardeDate(src);
  FIC_Handle cont = Membre(copie->pszDestination) && G().nCourant >= 0
                        ? static_cast<FIC_Handle>(MTF_HANDLE_CONTENEUR + G().nCourant)
                        : -1;
  return CopieVers(src, size, copie->pszDestination, cont, copie->bRemplace != 0,
                   static_cast<std::uint8_t>(copie->wPremierOctet & 0xFF));
}

std::int16_t bFIC_CopieFic(FIC_Handle dest, FIC_Handle source, const char* sourceName, const char* destName,
                           const char* newMember) {
  FIC_Handle src = -1;
  if (!bFIC_OuvreFicLect(sourceName, &src, source)) return 0;
  std::int32_t size = lFIC_TailleOuverte(src);
  GardeDate(src);
  const char* target = newMember && *newMember ? newMember : destName;
  bool ok = size >= 0 && CopieVers(src, size, target, dest, false, 0);
  // The source member may have been ended by a destination in the same
  // container; a plain source is always closed.
  if (!EstMembre(src) || G().table[SlotDeMembre(src)].nMembre == EntreeDeMembre(src)) bFIC_FermeFic(src);
  return ok;
}

std::int16_t bFIC_CopieDisque(const char* source, const char* destination) {
  // The primitive takes the destination first, the reverse of this function's order.
  return bDOS_CopyFile(destination, source);
}

// The parts keep their separators, so joined in order they give the path back: "C:\DATA\PHOTO.BMP"
// gives "C:", "\DATA\", "PHOTO" and ".BMP". With "C:A.TXT" the colon ends the drive and the folder
// is empty. In "C:\IMG.V2\PHOTO" the dot lies before the last component, so there is no extension.
// For "\\SRV\DATA\A.TXT" the drive is "\\SRV" and the folder "\DATA\".
void vFIC_DecoupeChemin(const char* path, char* drive, char* dir, char* name, char* ext) {
  drive[0] = dir[0] = name[0] = ext[0] = 0;
  std::string p = path ? path : "";
  std::size_t sep = p.find_last_of("\\/");
  std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  std::size_t colon = p.find(':');
  if (sep == std::string::npos && colon != std::string::npos) start = colon + 1;
  // The extension belongs to the last component only.
  std::size_t dot = p.rfind('.');
  if (dot == std::string::npos || dot < start) dot = p.size();
  Copie(ext, p.substr(dot), 261);
  Copie(name, p.substr(start, dot - start), 261);
  std::string head = p.substr(0, start);
  if (colon != std::string::npos && colon < start) {
    Copie(drive, head.substr(0, colon + 1), 261);
    Copie(dir, head.substr(colon + 1), 261);
  } else if (head.size() >= 2 && head[0] == '\\' && head[1] == '\\') {
    std::size_t server = head.find_first_of("\\/", 2);
    Copie(drive, head.substr(0, server), 261);
    Copie(dir, server == std::string::npos ? "" : head.substr(server), 261);
  } else {
    Copie(dir, head, 261);
  }
}

// A leading '|' is removed first so that it is not doubled: "|DIR\A.BMP" and "C:A.BMP" both give
// "|A.BMP". The length includes the bar and the zero, so a 12-character name needs 14 bytes.
char* pszFIC_NomMembre(char* out, const char* path, std::uint16_t length) {
  if (!out || length == 0) return out;
  std::string p = path ? path : "";
  if (!p.empty() && p[0] == '|') p.erase(0, 1);
  std::size_t sep = p.find_last_of("\\/:");
  Copie(out, "|" + (sep == std::string::npos ? p : p.substr(sep + 1)), length);
  return out;
}

char cFIC_LecteurCourant() { return cDOS_GetDrive(); }

std::int16_t bFIC_RepertoireCourant(char* buffer, std::uint16_t length) { return bDOS_GetCurDir(0, buffer, length); }

}  // namespace kv

// --- exports for the image library: they run in the runtime's own data ---

namespace {

// The guard, being a member, is built before the constructor body, so it is set up while the
// caller's segment is still selected. Each export must declare this object before calling the
// layer; it lives until the result has been computed.
struct DonneesPropres {
  win::SegmentGuard guard{KvSegment()};
  DonneesPropres() { KvSegment().Select(KvSegment().Home()); }
};

}  // namespace

// The handle given back belongs to the layer's own handle space, so it can stand for a disk file
// or a member and works with the other exports below.
KV_EXPORT std::int16_t BIMG_OUVREFICLECT(const char* name, std::int16_t* h, std::int16_t conteneur) {
  DonneesPropres d;
  return kv::bFIC_OuvreFicLect(name, h, conteneur);
}

KV_EXPORT std::int16_t BIMG_FERMEFIC(std::int16_t h) {
  DonneesPropres d;
  return kv::bFIC_FermeFic(h);
}

KV_EXPORT std::uint16_t WIMG_LECTFIC(std::int16_t h, void* buffer, std::uint16_t count) {
  DonneesPropres d;
  return kv::wFIC_LectFic(h, buffer, count);
}

KV_EXPORT std::int32_t LIMG_SEEKFIC(std::int16_t h, std::int32_t offset, std::int16_t origin) {
  DonneesPropres d;
  return kv::lFIC_SeekFic(h, offset, origin);
}

KV_EXPORT std::int16_t BIMG_EXISTEFIC(const char* name) {
  DonneesPropres d;
  return kv::bFIC_ExisteFic(name);
}

KV_EXPORT std::int32_t LIMG_TAILLEFIC(const char* name) {
  DonneesPropres d;
  return kv::lFIC_TailleFic(name);
}
