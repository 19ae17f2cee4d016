// File functions of the general library: files by handle (DOS handles of
// the file primitives, container members through the file layer), text
// lines, locks, names, dates, sizes and copies.
//
// Date text "YYYYMMDD", time text "HHMMSS". The file table keeps, per DOS
// handle 0 to 104, whether the file is in text mode (line ends CR LF on
// disk, LF in the program) and its line position.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/dosprim.h"
#include "core/fic.h"
#include "sb/lib_etat.h"
#include "win/memory.h"

namespace kv {
namespace {

constexpr std::int16_t HANDLE_MAX = 100;         // the built-ins hand out DOS handles up to 100
constexpr std::uint16_t BLOC_LIGNE = 4096;
constexpr std::uint32_t MODE_PARTAGE = DOS_MODE_PARTAGE_LECTURE | DOS_MODE_PARTAGE_ECRITURE;

LIB_LigneFichier* Ligne(std::int16_t h) {
  return h >= 0 && h < LIB_NB_FICHIERS ? &L().fichiers[h] : nullptr;
}

bool ModeTexte(std::int16_t h) {
  LIB_LigneFichier* r = Ligne(h);
  return r && r->bTexte == 1;
}

void FixeLigne(std::int16_t h, std::uint8_t texte, std::int32_t position) {
  if (LIB_LigneFichier* r = Ligne(h)) *r = {texte, position};
}

bool Membre(std::int16_t h) { return h >= MTF_HANDLE_CONTENEUR; }

std::string_view Arg(std::int16_t i) {
  const char* t = pszLIB_Texte(i);
  return {t, static_cast<std::size_t>(wLIB_Taille(i) - 1u)};
}

// A handle above the built-ins' range is closed again: -1.
std::int16_t Rend(std::int16_t h) {
  if (h > HANDLE_MAX) {
    bDOS_CloseFile(h);
    return -1;
  }
  return h;
}

std::int16_t fOuvre() {
  vLIB_VerifNbParam(2);
  const char* name = pszLIB_Texte(1);
  std::uint32_t mode = static_cast<std::uint32_t>(lLIB_Long(2));
  // A longer name than the system takes opens nothing.
  if (std::strlen(name) > FIC_TAILLE_NOM) return nLIB_ResultatEntier(-1);
  std::int16_t h = -1;
  if ((mode & 0x200) || ((mode & 0x100) && !bDOS_IsFileExist(name))) {
    if (!bDOS_CreateFile(name, DOS_MODE_LECTURE | DOS_MODE_ECRITURE | MODE_PARTAGE, &h))
      return nLIB_ResultatEntier(-1);
    bDOS_CloseFile(h);
  }
  std::uint32_t acces = DOS_MODE_LECTURE | DOS_MODE_ECRITURE;
  bool lire = mode & 1, ecrire = mode & 2;
  if (!(mode & 4) && lire != ecrire) acces = lire ? DOS_MODE_LECTURE : DOS_MODE_ECRITURE;
  // A member named "|NAME" needs its container, which a program cannot
  // name here: refused rather than handed to the file layer without one.
  if (name[0] == '|') return nLIB_ResultatEntier(-1);
  if (mode & 0x1000) {
    FIC_Handle f = FIC_AUCUN;
    if (bFIC_OuvreFicLect(name, &f, FIC_AUCUN)) {
      if (Membre(f)) return nLIB_ResultatEntier(f);
      bFIC_FermeFic(f);
    }
  }
  if (!bDOS_OpenFile(name, acces | MODE_PARTAGE, &h)) return nLIB_ResultatEntier(-1);
  if (mode & 0x800) {
    std::uint32_t pos;
    bDOS_SeekFile(h, 0, 2, &pos);
  }
  FixeLigne(h, (mode & 0xC000) ? 0 : 1, 0);
  return nLIB_ResultatEntier(Rend(h));
}

std::int16_t fCree() {
  vLIB_VerifNbParamEntre(1, 2);
  std::int16_t h = -1;
  if (!bDOS_CreateFile(pszLIB_Texte(1), DOS_MODE_LECTURE | DOS_MODE_ECRITURE | MODE_PARTAGE, &h))
    return nLIB_ResultatEntier(-1);
  FixeLigne(h, 1, 0);
  return nLIB_ResultatEntier(Rend(h));
}

std::int16_t fFerme() {
  vLIB_VerifNbParam(1);
  std::int16_t h = nLIB_Entier(1);
  if (Membre(h)) return nLIB_ResultatEntier(bFIC_FermeFic(h) ? 0 : -1);
  FixeLigne(h, 0, 0);
  return nLIB_ResultatEntier(h >= 0 && bDOS_CloseFile(h) ? 0 : -1);
}

// Reads up to n bytes; the count read (0 on failure).
std::uint32_t Lit(std::int16_t h, void* buffer, std::uint16_t n) {
  if (Membre(h)) return wFIC_LectFic(h, buffer, n);
  std::uint32_t done = 0;
  if (!bDOS_ReadFile(h, buffer, n, &done)) return 0;
  return done;
}

// Drops every CR directly followed by LF; the new length.
std::size_t SansCR(char* p, std::size_t n) {
  std::size_t o = 0;
  for (std::size_t k = 0; k < n; ++k)
    if (!(p[k] == '\r' && k + 1 < n && p[k + 1] == '\n')) p[o++] = p[k];
  return o;
}

std::int16_t fLit() {
  vLIB_VerifNbParamEntre(2, 3);
  std::int16_t h = nLIB_Entier(1);
  std::int16_t n = nLIB_Entier(2);
  if (h < 0) return nLIB_ResultatEntier(0);
  if (nLIB_NbParam() == 3 && cLIB_Type(3) == TYP_LONG) {
    // Into a memory block of the program: only inside a live block.
    std::uint32_t adr;
    std::memcpy(&adr, pLIB_Valeur(3), 4);
    void* p = n > 0 ? win::PtrFromFar(adr, static_cast<std::uint16_t>(n)) : nullptr;
    return nLIB_ResultatEntier(p ? static_cast<std::int16_t>(Lit(h, p, static_cast<std::uint16_t>(n))) : 0);
  }
  std::vector<char> buf(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t got = buf.empty() ? 0 : Lit(h, buf.data(), static_cast<std::uint16_t>(n));
  if (!Membre(h) && ModeTexte(h)) got = SansCR(buf.data(), got);
  return nLIB_ResultatTexte(buf.data(), static_cast<std::uint16_t>(got));
}

std::int16_t fEcrit() {
  vLIB_VerifNbParamEntre(2, 3);
  std::int16_t h = nLIB_Entier(1);
  if (h < 0 || h >= MTF_HANDLE_MEMBRE) return 0;
  std::uint8_t t = cLIB_Type(2);
  const char* data = static_cast<const char*>(pLIB_Valeur(2));
  std::uint32_t n = bLIB_TypeTexte(t) ? wLIB_Taille(2) - 1u : wLIB_Taille(2);
  if (t == TYP_LONG) {
    if (nLIB_NbParam() < 3) vLIB_ErreurPeuDeParam();
    std::uint32_t adr;
    std::memcpy(&adr, data, 4);
    n = static_cast<std::uint16_t>(nLIB_Entier(3));
    data = n ? static_cast<const char*>(win::PtrFromFar(adr, n)) : "";
    if (!data) return nLIB_ResultatEntier(-1);
  } else if (nLIB_NbParam() == 3) {
    std::uint32_t c = static_cast<std::uint16_t>(nLIB_Entier(3));
    if (c < n) n = c;
  }
  std::string out(data, n);
  if (ModeTexte(h)) {
    std::string crlf;
    for (char c : out) (c == '\n' ? crlf += "\r\n" : crlf += c);
    out.swap(crlf);
  }
  if (!bDOS_WriteFile(h, out.data(), static_cast<std::uint32_t>(out.size()))) return nLIB_ResultatEntier(-1);
  return nLIB_ResultatEntier(static_cast<std::int16_t>(out.size()));
}

std::int16_t fPositionne() {
  vLIB_VerifNbParam(3);
  std::int16_t h = nLIB_Entier(1);
  std::int32_t off = lLIB_Long(2);
  std::int16_t origin = nLIB_Entier(3);
  if (Membre(h)) return nLIB_ResultatLong(lFIC_SeekFic(h, off, origin));
  std::uint32_t pos = 0;
  if (h < 0 || !bDOS_SeekFile(h, off, static_cast<std::uint16_t>(origin), &pos)) return nLIB_ResultatLong(0);
  if (LIB_LigneFichier* r = Ligne(h)) r->lPosition = static_cast<std::int32_t>(pos);
  return nLIB_ResultatLong(static_cast<std::int32_t>(pos));
}

// The next text line. The line position always follows the real file
// position, so that reads and writes between calls are taken into account,
// and a CR LF cut by the end of a block is still one line end.
std::int16_t fLitLigne() {
  vLIB_VerifNbParam(1);
  std::int16_t h = nLIB_Entier(1);
  if (h < 0) return 0;
  std::uint32_t start = 0;
  if (!Membre(h)) bDOS_SeekFile(h, 0, 1, &start);
  else start = static_cast<std::uint32_t>(lFIC_SeekFic(h, 0, 1));
  std::vector<char> buf(BLOC_LIGNE + 1);
  std::uint32_t got = Lit(h, buf.data(), BLOC_LIGNE);
  if (!got) return nLIB_ResultatTexte("\x04", 1);
  std::string_view s(buf.data(), got);
  std::size_t eol = s.find("\r\n");
  std::size_t len = eol == s.npos ? got : eol, fin = eol == s.npos ? got : eol + 2;
  if (eol == s.npos && got == BLOC_LIGNE && s.back() == '\r') {
    char next = 0;
    if (Lit(h, &next, 1) == 1 && next == '\n') len = got - 1, fin = got + 1;
  }
  std::uint32_t pos = start + static_cast<std::uint32_t>(fin);
  if (Membre(h)) lFIC_SeekFic(h, static_cast<std::int32_t>(pos), 0);
  else bDOS_SeekFile(h, static_cast<std::int32_t>(pos), 0, &pos);
  if (LIB_LigneFichier* r = Ligne(h)) r->lPosition = static_cast<std::int32_t>(pos);
  return nLIB_ResultatTexte(buf.data(), static_cast<std::uint16_t>(len));
}

std::int16_t Verrou(bool lock) {
  if (nLIB_NbParam() < 1) vLIB_ErreurPeuDeParam();
  std::int16_t h = nLIB_Entier(1);
  std::uint32_t off = 0, len = 0xFFFFFFFFu;
  if (nLIB_NbParam() >= 2) off = static_cast<std::uint32_t>(lLIB_Long(2)), len = 1;
  if (nLIB_NbParam() == 3) len = static_cast<std::uint32_t>(lLIB_Long(3));
  std::int16_t ok = lock ? bDOS_LockFile(h, off, len) : bDOS_UnlockFile(h, off, len);
  return nLIB_ResultatEntier(ok ? 1 : 0);
}

std::int16_t fBloque() { return Verrou(true); }
std::int16_t fDebloque() { return Verrou(false); }

std::int16_t fSupprime() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatEntier(bDOS_DeleteFile(pszLIB_Texte(1)) ? 0 : -1);
}

std::int16_t fRenomme() {
  if (nLIB_NbParam() < 2) vLIB_ErreurPeuDeParam();
  const char* from = pszLIB_Texte(1);
  return nLIB_ResultatEntier(bDOS_RenameFile(from, pszLIB_Texte(2)) ? 1 : 0);
}

std::int16_t fTaille() {
  vLIB_VerifNbParam(1);
  return nLIB_ResultatLong(lDOS_FileSize(pszLIB_Texte(1)));
}

// Two digits (or four) of a text from position `at`, when the text is
// longer than `at`; else `dflt`.
std::int32_t Partie(std::string_view s, std::size_t at, std::size_t n, std::int32_t dflt) {
  if (s.size() <= at) return dflt;
  std::int32_t v = 0;
  for (std::size_t k = at; k < at + n; ++k) {
    if (k >= s.size() || s[k] < '0' || s[k] > '9') return -1;
    v = v * 10 + (s[k] - '0');
  }
  return v;
}

bool DateValide(std::int32_t y, std::int32_t m, std::int32_t d) {
  static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1980 || y > 2107 || m < 1 || m > 12 || d < 1) return false;
  bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return d <= len[m - 1] + (m == 2 && leap);
}

// fDate and fHeure: read, or set with the file's other half kept. Parts missing
// from a short text keep their current value, so no invalid stamp is
// written.
std::int16_t DateHeure(bool date) {
  vLIB_VerifNbParamEntre(1, 2);
  const char* name = pszLIB_Texte(1);
  DOS_DateHeure dh{};
  char buf[16];
  if (nLIB_NbParam() == 1) {
    if (!bDOS_FFGetTime(name, &dh)) return nLIB_ResultatEntier(-1);
    if (date) std::snprintf(buf, sizeof buf, "%04u%02u%02u", dh.wAnnee, dh.wMois, dh.wJour);
    else std::snprintf(buf, sizeof buf, "%02u%02u%02u", dh.wHeure, dh.wMinute, dh.wSeconde);
    return nLIB_ResultatTexte(buf);
  }
  std::int16_t h = -1;
  if (!bDOS_OpenFile(name, DOS_MODE_LECTURE | DOS_MODE_ECRITURE, &h)) return nLIB_ResultatEntier(-1);
  std::int16_t r = -1;
  if (bLIB_TypeTexte(cLIB_Type(2)) && bDOS_GetTime(h, &dh)) {
    std::string_view s = Arg(2);
    bool ok;
    if (date) {
      std::int32_t y = Partie(s, 0, 4, -1), m = Partie(s, 4, 2, dh.wMois), d = Partie(s, 6, 2, dh.wJour);
      ok = DateValide(y, m, d);
      dh.wAnnee = static_cast<std::uint16_t>(y), dh.wMois = static_cast<std::uint16_t>(m);
      dh.wJour = static_cast<std::uint16_t>(d);
    } else {
      std::int32_t hh = Partie(s, 0, 2, -1), mm = Partie(s, 2, 2, dh.wMinute), ss = Partie(s, 4, 2, dh.wSeconde);
      ok = hh >= 0 && hh < 24 && mm >= 0 && mm < 60 && ss >= 0 && ss < 60;
      dh.wHeure = static_cast<std::uint16_t>(hh), dh.wMinute = static_cast<std::uint16_t>(mm);
      dh.wSeconde = static_cast<std::uint16_t>(ss);
    }
    r = ok && bDOS_SetTime(h, &dh) ? 1 : 0;
  }
  bDOS_CloseFile(h);
  return nLIB_ResultatEntier(r);
}

std::int16_t fDate() { return DateHeure(true); }
std::int16_t fHeure() { return DateHeure(false); }

std::int16_t Nom(std::int16_t (*f)(const char*, char*, std::uint16_t)) {
  vLIB_VerifNbParam(1);
  char buf[FIC_TAILLE_NOM + 1];
  if (!f(pszLIB_Texte(1), buf, sizeof buf)) buf[0] = 0;
  return nLIB_ResultatTexte(buf);
}

std::int16_t fNomLong() { return Nom(nDOS_NomLong); }
std::int16_t fNomCourt() { return Nom(nDOS_NomCourt); }

std::int16_t fCopieFichier() {
  vLIB_VerifNbParamEntre(2, 4);
  pszLIB_Texte(1);
  const char* dest = pszLIB_Texte(2);
  if (nLIB_NbParam() == 2) return nLIB_ResultatEntier(bDOS_CopyFile(dest, pszLIB_Texte(1)) ? 1 : 0);
  FIC_Copie c{};
  c.hSource = nLIB_Entier(3);
  c.bRemplace = nLIB_ParamEntierOptionnel(4, 0) != 0;
  c.wPremierOctet = 'M';
  c.pszDestination = dest;
  return nLIB_ResultatEntier(bFIC_CopieAvecDate(&c) ? 1 : 0);
}

constexpr LIB_Entree kEntrees[] = {
    {0x114, fCopieFichier}, {0x12E, fCree},     {0x12F, fFerme},    {0x130, fLit},
    {0x131, fEcrit},        {0x132, fOuvre},    {0x133, fPositionne}, {0x15A, fSupprime},
    {0x1A3, fBloque},       {0x1A4, fDebloque}, {0x1B3, fDate},     {0x1B4, fHeure},
    {0x1B5, fRenomme},      {0x1B6, fLitLigne}, {0x1C0, fTaille},   {0x1DF, fNomLong},
    {0x1E0, fNomCourt},
};

}  // namespace

const LIB_Groupe kLIB_Fichiers{kEntrees, std::size(kEntrees)};

void vLIB_EffaceFichiers() { std::memset(L().fichiers, 0, sizeof L().fichiers); }

}  // namespace kv
