// Disk, folder and library functions of the general library: directory
// searches, folders, current drive and folder, drive kinds, readiness and
// free space, loading and freeing outside libraries.
#include <cstring>
#include <string>

#include "core/dosprim.h"
#include "core/fic.h"
#include "sb/lib_etat.h"
#include "win/task.h"

namespace kv {
namespace {

// The drive named by the first character of text argument i, else the
// current drive.
char Lecteur(std::int16_t i) {
  if (nLIB_NbParam() >= i && bLIB_TypeTexte(cLIB_Type(i))) {
    // Only the first character counts, and a to z become capitals: "c:\temp" gives C.
    if (char c = *pszLIB_Texte(i)) return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return cDOS_GetDrive();
}

// A search spans several calls: a mask starts it and returns the first name, then each call with
// an empty mask returns the next one. An empty result means nothing more was found.
std::int16_t fRep() {
  vLIB_VerifNbParamEntre(1, 2);
  LIB_Etat& s = L();
  const char* mask = pszLIB_Texte(1);
  // A numeric second argument replaces the stored attribute mask; without one, a new search resets
  // it to 0 and a continued search keeps it.
  if (nLIB_NbParam() == 2 && bLIB_TypeNumerique(cLIB_Type(2))) s.wMasqueRep = static_cast<std::uint16_t>(nLIB_Entier(2));
  else if (*mask) s.wMasqueRep = 0;
  bool found;
  if (*mask) {
    // There is one search state, so the previous search is closed before a new one reuses it.
    vDOS_FindClose();
    found = bDOS_FindFirst(mask, &s.recherche, s.wMasqueRep);
  } else {
    found = bDOS_FindNext(&s.recherche);
  }
  return nLIB_ResultatTexte(found ? s.recherche.szNomLong : "");
}

std::int16_t fRepCree() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatEntier(bDOS_CreateDir(pszLIB_Texte(1)) ? 0 : -1);
}

std::int16_t fRepSupprime() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatEntier(bDOS_RemoveDir(pszLIB_Texte(1)) ? 0 : -1);
}

// True for "C:" but not for "C:\", which counts as a folder.
bool JusteLecteur(const char* t) { return t[0] && t[1] == ':' && !t[2]; }

// A folder argument changes the current folder and returns 0 or -1; no argument, or a bare drive,
// returns the current folder as a text, or -1 on failure.
std::int16_t fRepEnCours() {
  vLIB_VerifNbParamEntre(0, 1);
  char letter = 0;
  if (nLIB_NbParam() == 1) {
    std::string folder = pszLIB_Texte(1);
    if (!JusteLecteur(folder.c_str())) {
      // Drops a closing backslash but spares a root: "C:\TEMP\" becomes "C:\TEMP", while "C:\" has
      // only 3 characters and stays.
      if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
      return nLIB_ResultatEntier(bDOS_SetCurDir(folder.c_str()) ? 0 : -1);
    }
    letter = Lecteur(1);
  }
  char buf[FIC_TAILLE_NOM + 1];
  if (!bDOS_GetCurDir(letter, buf, sizeof buf)) return nLIB_ResultatEntier(-1);
  return nLIB_ResultatTexte(buf);
}

std::int16_t fDisqueEnCours() {
  vLIB_VerifNbParamEntre(0, 1);
  if (nLIB_NbParam() == 1) return nLIB_ResultatEntier(bDOS_SetDrive(Lecteur(1)) ? 0 : -1);
  char d[3] = {cDOS_GetDrive(), ':', 0};
  return nLIB_ResultatTexte(d);
}

// The drive argument is required and must be a text: a call without it
// reads nothing.
std::int16_t fDisquePret() {
  vLIB_VerifNbParam(1);
  pszLIB_Texte(1);
  return nLIB_ResultatEntier(bDOS_IsDriveReady(Lecteur(1)) ? 1 : 0);
}

std::int16_t fTypeDisque() {
  vLIB_VerifNbParamEntre(0, 2);
  std::uint16_t flags = 0;
  std::int16_t kind = 0;
  // Codes 2 to 6 become separate bits, 1 to 16; any other code gives 0.
  switch (nDOS_DriveType(Lecteur(1), &flags)) {
    case 2: kind = 1; break;
    case 3: kind = 2; break;
    case 4: kind = 4; break;
    case 5: kind = 8; break;
    case 6: kind = 16; break;
    default: break;
  }
  // The mere presence of a second argument, whatever its value, makes the result bit 0 of the
  // flags.
  if (kind && nLIB_NbParam() == 2) kind = flags & 1;
  return nLIB_ResultatEntier(kind);
}

std::int16_t fEspaceDisque() { return nLIB_ResultatLong(lDOS_DiskFree(Lecteur(1))); }

std::int16_t ChargeDLL() {
  vLIB_VerifNbParam(1);
  auto h = static_cast<std::uint32_t>(win::LoadLibrary(pszLIB_Texte(1)));
  // Values below 32 are LoadLibrary error codes, not handles, and all become 0.
  return nLIB_ResultatLong(h < 32 ? 0 : static_cast<std::int32_t>(h));
}

std::int16_t DechargeDLL() {
  vLIB_VerifNbParam(1);
  // Only the 32-bit integer type is accepted, the kind of result ChargeDLL gives.
  if (cLIB_Type(1) != TYP_LONG) vLIB_ErreurTypeParam(1);
  win::FreeLibrary(static_cast<win::HINSTANCE>(lLIB_Long(1)));
  return 0;
}

constexpr LIB_Entree kEntrees[] = {
    {0x155, fRep},           {0x156, fRepCree},    {0x157, fRepSupprime}, {0x158, fDisqueEnCours},
    {0x159, fRepEnCours},    {0x15B, fDisquePret}, {0x15C, fEspaceDisque}, {0x1E1, fTypeDisque},
    {0x1E2, ChargeDLL},      {0x1E3, DechargeDLL},
};

}  // namespace

const LIB_Groupe kLIB_Disques{kEntrees, std::size(kEntrees)};

}  // namespace kv
