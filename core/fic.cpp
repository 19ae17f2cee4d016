// The file layer: open, read, write, seek and close of plain files and
// container members through one handle space; the error modes; the start
// and end of the file services.
#include "core/fic.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/dosprim.h"
#include "core/dosprim_util.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "core/mtf_internal.h"

namespace kv {

using namespace mtf;

namespace {

bool Membre(const char* name) { return name[0] == '|'; }

bool Stamp(FIC_Handle h) { return h >= 0 && h < 256 && (G().stamp[h / 8] >> (h % 8)) & 1; }
void SetStamp(FIC_Handle h, bool on) {
  if (h < 0 || h >= 256) return;
  auto bit = static_cast<std::uint8_t>(1u << (h % 8));
  G().stamp[h / 8] = static_cast<std::uint8_t>(on ? G().stamp[h / 8] | bit : G().stamp[h / 8] & ~bit);
}

void Maintenant(std::uint16_t* date, std::uint16_t* time) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *date = win::dos::PackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  *time = win::dos::PackTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The values a close records: the current ones, or those kept for a copy.
void ValeursDate(std::uint16_t* date, std::uint16_t* time) {
  if (G().bDateFraiche) {
    Maintenant(date, time);
  } else {
    *date = G().wDateGardee;
    *time = G().wHeureGardee;
  }
}

// The slot of a member handle whose member is the open one, -1 otherwise.
std::int16_t SlotOuvert(FIC_Handle h) {
  if (!EstMembre(h)) return -1;
  std::int16_t slot = SlotDeMembre(h);
  if (slot < 0 || slot >= MTF_MAX_CONTENEURS || !G().table[slot].szChemin[0]) return -1;
  if (G().table[slot].nMembre != EntreeDeMembre(h)) return -1;
  G().nCourant = slot;
  return slot;
}

FIC_Handle HandleMembre(std::int16_t slot, std::int16_t entry) {
  return static_cast<FIC_Handle>(MTF_HANDLE_MEMBRE + slot * MTF_HANDLE_MEMBRE + entry);
}

// Positions the container's file at the open member's data.
bool AuDebut(std::int16_t slot) {
  Conteneur& c = G().table[slot];
  return bDOS_SeekFile(c.hFichier, static_cast<std::int32_t>(c.dwBase + c.dwDonnees), 0, nullptr);
}

// The member form of a plain name in the default library, opened for
// reading.
bool OuvreDansBibliotheque(const char* member, FIC_Handle* h) {
  std::int16_t lib = nMTF_PremiereBibliotheque();
  if (lib < 0) return false;
  std::int16_t i = bMTF_ChercheEntree(member, 1);
  bool ok = i >= 0 && AuDebut(lib);
  if (ok) G().table[lib].bDate = 0;
  nMTF_BibliothequeSuivante();
  if (ok) *h = HandleMembre(lib, i);
  return ok;
}

bool MembreDansBibliotheque(const char* member) {
  if (nMTF_PremiereBibliotheque() < 0) return false;
  bool found = bMTF_ChercheEntree(member, 0) >= 0;
  nMTF_BibliothequeSuivante();
  return found;
}

std::uint16_t MessageOuverture(std::int32_t err) {
  switch (err) {
    case 2: return 1012;
    case 4: return 1011;
    case 5: return 1008;
    case 19: return 1010;
    case 35: return 1009;
    default: return 1007;  // also a sharing violation: the file is there
  }
}

bool OuvreMembre(std::int16_t existant, std::uint16_t mode, const char* name, FIC_Handle* h, FIC_Handle conteneur) {
  std::int16_t slot = Slot(conteneur);
  if (slot < 0) return SignaleToujours(1066, {static_cast<int>(conteneur)});
  RendCourant(slot);
  Conteneur& c = G().table[slot];
  std::int16_t i = existant ? bMTF_ChercheEntree(name, 1) : PrepareNouveau(name);
  if (i < 0) return false;
  c.bEnPlace = existant && (mode & 2) != 0;
  c.bDate = !existant;
  if (!AuDebut(slot)) return false;
  *h = HandleMembre(slot, i);
  G().bDateFraiche = 1;
  return true;
}

}  // namespace

std::int16_t bFIC_FixeSignaleErreurs(std::int16_t on) {
  std::int16_t old = G().bBoites;
  G().bBoites = on != 0;
  return old;
}

std::int16_t bFIC_FixeGestionErreurs(std::int16_t on) {
  std::int16_t old = G().bGestion;
  G().bGestion = on != 0;
  return old;
}

std::int16_t bFIC_OuvreFichier(std::int16_t existant, std::uint16_t mode, const char* name, FIC_Handle* h,
                               FIC_Handle conteneur) {
  *h = -1;
  // An overlong name would open another file once cut: refuse it.
  if (!name || std::strlen(name) > FIC_TAILLE_NOM) return Signale(1007, {name ? name : ""});
  if (Membre(name)) return OuvreMembre(existant, mode, name, h, conteneur);

  char member[32];
  FormeMembre(name, member, sizeof member);
  // Only reads may be redirected: a write would land inside the library.
  bool library = existant && (mode & 2) == 0 && G().bRechBib;
  if (library && G().bBibDabord && OuvreDansBibliotheque(member, h)) return 1;

  std::int16_t fh = -1;
  bool ok = existant ? bDOS_OpenFile(name, mode, &fh) : bDOS_CreateFile(name, mode, &fh);
  if (ok && hDOS_GetH32(fh) == 0) {
    // No file of the layer keeps handle 0.
    std::int16_t again = -1;
    ok = bDOS_OpenFile(name, mode, &again);
    bDOS_CloseFile(fh);
    fh = again;
  }
  if (!ok) {
    std::int32_t err = lDOS_GetLastError();
    if (library && !G().bBibDabord && OuvreDansBibliotheque(member, h)) return 1;
    return Signale(MessageOuverture(err), {name});
  }
  if (existant && (mode & 2) == 0) {
    DOS_DateHeure dh{};
    if (bDOS_GetTime(fh, &dh)) dosutil::Pack(dh, &G().wDateGardee, &G().wHeureGardee);
  }
  SetStamp(fh, !existant);
  G().bDateFraiche = 1;
  *h = fh;
  return 1;
}

std::int16_t bFIC_OuvreFicLect(const char* name, FIC_Handle* h, FIC_Handle conteneur) {
  return bFIC_OuvreFichier(1, FIC_MODE_LECTURE, name, h, conteneur);
}

std::int16_t bFIC_OuvreLectureEcriture(const char* name, FIC_Handle* h, FIC_Handle conteneur) {
  return bFIC_OuvreFichier(1, FIC_MODE_LECTURE_ECRITURE, name, h, conteneur);
}

std::int16_t bFIC_CreeFichier(const char* name, FIC_Handle* h, FIC_Handle conteneur) {
  return bFIC_OuvreFichier(0, FIC_MODE_LECTURE_ECRITURE, name, h, conteneur);
}

std::int16_t bFIC_FermeFic(FIC_Handle h) {
  if (EstConteneur(h)) return bMTF_Ferme(h);
  if (EstMembre(h)) {
    std::int16_t slot = SlotOuvert(h);
    if (slot < 0) return Signale(1020, {static_cast<int>(h)});
    std::uint16_t date = 0, time = 0;
    ValeursDate(&date, &time);
    G().table[slot].bDate = 0;
    return FermeMembre(slot, date, time);
  }
  if (Stamp(h)) {
    std::uint16_t date = 0, time = 0;
    ValeursDate(&date, &time);
    DOS_DateHeure dh{};
    dosutil::Unpack(date, time, &dh);
    bDOS_SetTime(h, &dh);
    SetStamp(h, false);
  }
  if (h < 0 || !bDOS_CloseFile(h)) return Signale(1020, {static_cast<int>(h)});
  return 1;
}

std::uint16_t wFIC_LectFic(FIC_Handle h, void* buffer, std::uint16_t count) {
  if (EstMembre(h)) {
    std::int16_t slot = SlotOuvert(h);
    if (slot < 0) return static_cast<std::uint16_t>(Signale(1015, {static_cast<int>(h)}));
    std::int32_t n = LitMembre(slot, buffer, count);
    return n < 0 ? 0 : static_cast<std::uint16_t>(n);
  }
  std::uint32_t got = 0;
  if (h < 0 || EstConteneur(h) || !bDOS_ReadFile(h, buffer, count, &got))
    return static_cast<std::uint16_t>(Signale(1015, {static_cast<int>(h)}));
  return static_cast<std::uint16_t>(got);
}

std::int16_t bFIC_LitBloc(FIC_Handle h, void* buffer, std::uint16_t count) {
  return wFIC_LectFic(h, buffer, count) == count;
}

std::uint16_t wFIC_EcritFic(FIC_Handle h, const void* buffer, std::uint16_t count) {
  if (EstMembre(h)) {
    std::int16_t slot = SlotOuvert(h);
    if (slot < 0) return static_cast<std::uint16_t>(Signale(1016, {static_cast<int>(h)}));
    std::int32_t n = EcritMembre(slot, buffer, count);
    return n < 0 ? 0 : static_cast<std::uint16_t>(n);
  }
  if (h < 0 || EstConteneur(h) || !bDOS_WriteFile(h, buffer, count))
    return static_cast<std::uint16_t>(Signale(1016, {static_cast<int>(h)}));
  return count;
}

std::int16_t bFIC_EcritBloc(FIC_Handle h, const void* buffer, std::uint16_t count) {
  return wFIC_EcritFic(h, buffer, count) == count;
}

std::int32_t lFIC_SeekFic(FIC_Handle h, std::int32_t offset, std::int16_t origin) {
  if (EstMembre(h)) {
    std::int16_t slot = SlotOuvert(h);
    if (slot < 0) return Signale(1019, {static_cast<int>(h)}) - 1;
    return SeekMembre(slot, offset, origin);
  }
  std::uint32_t pos = 0;
  if (h < 0 || EstConteneur(h) || origin < 0 || origin > 2 ||
      !bDOS_SeekFile(h, offset, static_cast<std::uint16_t>(origin), &pos))
    return Signale(1019, {static_cast<int>(h)}) - 1;
  return static_cast<std::int32_t>(pos);
}

// The seek takes a signed offset and answers -1 when it fails: a position
// past 2 GiB (0xFFFFFFFF among them) is refused, never taken for a seek
// that failed.
std::int16_t bFIC_Positionne(FIC_Handle h, std::uint32_t position) {
  if (position > 0x7FFFFFFFu) return 0;
  return lFIC_SeekFic(h, static_cast<std::int32_t>(position), 0) == static_cast<std::int32_t>(position);
}

std::int16_t bFIC_LitPosition(FIC_Handle h, std::uint32_t position, void* buffer, std::uint16_t count) {
  return count == 0 || (bFIC_Positionne(h, position) && bFIC_LitBloc(h, buffer, count));
}

std::int16_t bFIC_EcritPosition(FIC_Handle h, std::uint32_t position, const void* buffer, std::uint16_t count) {
  return count == 0 || (bFIC_Positionne(h, position) && bFIC_EcritBloc(h, buffer, count));
}

std::int16_t bFIC_ExisteFic(const char* name) {
  if (!name) return 0;
  std::string n = name;
  n.erase(0, n.find_first_not_of(' '));
  n.erase(n.find_last_not_of(' ') + 1);
  if (n.empty() || n.size() > FIC_TAILLE_NOM) return 0;
  if (Membre(n.c_str())) return Courant() && bMTF_ChercheEntree(n.c_str(), 0) >= 0;
  char member[32];
  FormeMembre(n.c_str(), member, sizeof member);
  bool library = G().bRechBib;
  if (library && G().bBibDabord && MembreDansBibliotheque(member)) return 1;
  if (bDOS_IsFileExist(n.c_str())) return 1;
  return library && !G().bBibDabord && MembreDansBibliotheque(member);
}

std::int32_t lFIC_TailleFic(const char* name) {
  if (!name || !*name) return -1;
  if (Membre(name)) {
    Conteneur* c = Courant();
    std::int16_t i = c ? bMTF_ChercheEntree(name, 0) : -1;
    return i < 0 ? -1 : static_cast<std::int32_t>(c->pRepertoire[i].dwTaille);
  }
  std::int16_t gestion = bFIC_FixeGestionErreurs(0);
  FIC_Handle h = -1;
  std::int32_t size = -1;
  if (bFIC_OuvreFicLect(name, &h, -1)) {
    size = lFIC_SeekFic(h, 0, 2);
    bFIC_FermeFic(h);
  }
  bFIC_FixeGestionErreurs(gestion);
  return size;
}

std::int16_t bMTF_InitFichiers(const char* runtimeModule) {
  // A new client starts from a copy of another's data: what that copy
  // points to belongs to the other client.
  G() = Globals{};
  vMSG_Initialise(runtimeModule);
  return 1;
}

void vMTF_FinFichiers() {
  vMSG_Termine();
  // Pending header and directory changes are written, files closed.
  std::int16_t gestion = bFIC_FixeGestionErreurs(0);
  for (std::int16_t i = MTF_MAX_CONTENEURS - 1; i >= 0; --i)
    if (G().table[i].szChemin[0] && G().table[i].bPossede) bMTF_Ferme(static_cast<FIC_Handle>(MTF_HANDLE_CONTENEUR + i));
  for (std::int16_t i = 0; i < MTF_MAX_CONTENEURS; ++i)
    if (G().table[i].szChemin[0]) bMTF_Ferme(static_cast<FIC_Handle>(MTF_HANDLE_CONTENEUR + i));
  bFIC_FixeGestionErreurs(gestion);
  std::free(G().pNomsLongs);
  G() = Globals{};
}

}  // namespace kv
