// The file layer: plain files and members of meta-file containers through
// one set of operations and one handle space.
//
// FIC_Handle: -1 none; 0 to 254 a plain file (a handle of the file
// primitives); 255 to 274 an open container (255 + slot); 1000 and above a
// member (1000 + slot x 1000 + directory entry). A name that begins with
// '|' names a member of a container; a plain name opened for reading may
// also be found in the default library (the kind-0 container opened last),
// before or after the disk.
//
// Failures are reported by two switches: error handling off -> silent;
// error handling on and boxes on -> nMSG_Erreur; boxes off (the default
// after the start) -> only noted as the message layer's last error.
#pragma once

#include <cstdint>

namespace kv {

using FIC_Handle = std::int16_t;
constexpr FIC_Handle FIC_AUCUN = -1;
constexpr FIC_Handle MTF_HANDLE_CONTENEUR = 255;  // + slot
constexpr FIC_Handle MTF_HANDLE_MEMBRE = 1000;    // + slot x 1000 + entry
constexpr std::uint16_t FIC_TAILLE_NOM = 260;     // longest name, without its zero

// Mode words: bit 0 and 1 access (bit 1 clear: read; both: read and write;
// bit 1 alone: write), bits 2 and 3 sharing (both: deny none; 2: deny
// write; 3: deny read; neither: compatibility).
constexpr std::uint16_t FIC_MODE_LECTURE = 13;            // read, deny none
constexpr std::uint16_t FIC_MODE_LECTURE_ECRITURE = 15;   // read and write, deny none

// Find record of the layer (in memory).
struct FIC_Recherche {
  std::uint16_t wAnnee;      // year
  std::uint8_t bMois;        // month
  std::uint8_t bJour;        // day
  std::uint8_t bHeure;       // hour
  std::uint8_t bMinute;      // minute
  std::uint8_t bSeconde;     // second (even)
  std::uint16_t wAttrib;     // DOS attributes
  std::uint16_t wDate;       // packed DOS date
  std::uint16_t wHeureDos;   // packed DOS time
  std::int16_t nType;        // container kind (container search)
  std::uint32_t dwTaille;    // size in bytes
  char szLecteur[3];         // drive ("C:")
  char szRepertoire[261];    // folder
  char szNom[261];           // name (13 characters for members)
};

// Copy block of bFIC_CopieAvecDate.
struct FIC_Copie {
  std::uint16_t wPremierOctet;  // low byte: the first byte of the copy when replaced
  std::int16_t bRemplace;       // not 0: the copy starts with that byte
  FIC_Handle hSource;           // an open plain file
  const char* pszDestination;   // name of the copy
};

std::int16_t bFIC_OuvreFichier(std::int16_t existant, std::uint16_t mode, const char* name, FIC_Handle* h,
                               FIC_Handle conteneur);
std::int16_t bFIC_OuvreFicLect(const char* name, FIC_Handle* h, FIC_Handle conteneur);
std::int16_t bFIC_OuvreLectureEcriture(const char* name, FIC_Handle* h, FIC_Handle conteneur);
// Creates (truncates) a plain file, or replaces a member: the old member
// stays until the new one is closed.
std::int16_t bFIC_CreeFichier(const char* name, FIC_Handle* h, FIC_Handle conteneur);
std::int16_t bFIC_FermeFic(FIC_Handle h);

std::uint16_t wFIC_LectFic(FIC_Handle h, void* buffer, std::uint16_t count);
std::int16_t bFIC_LitBloc(FIC_Handle h, void* buffer, std::uint16_t count);
std::uint16_t wFIC_EcritFic(FIC_Handle h, const void* buffer, std::uint16_t count);
std::int16_t bFIC_EcritBloc(FIC_Handle h, const void* buffer, std::uint16_t count);
// The new position, -1 on failure.
std::int32_t lFIC_SeekFic(FIC_Handle h, std::int32_t offset, std::int16_t origin);
std::int16_t bFIC_Positionne(FIC_Handle h, std::uint32_t position);
std::int16_t bFIC_LitPosition(FIC_Handle h, std::uint32_t position, void* buffer, std::uint16_t count);
std::int16_t bFIC_EcritPosition(FIC_Handle h, std::uint32_t position, const void* buffer, std::uint16_t count);

std::int16_t bFIC_ExisteFic(const char* name);
std::int32_t lFIC_TailleFic(const char* name);
std::int16_t bFIC_Supprime(const char* name);
std::int16_t bFIC_Renomme(const char* from, const char* to);
std::int16_t bFIC_CherchePremier(const char* mask, std::uint16_t attrib, FIC_Recherche* r);
std::int16_t bFIC_ChercheSuivant(FIC_Recherche* r);
std::int16_t bFIC_FixeAttribut(const char* name, std::uint16_t value);
std::int16_t bFIC_FixeMotMembre(const char* name, std::uint16_t value);
std::int16_t bFIC_Verrouille(FIC_Handle h, std::uint32_t offset, std::int16_t lock);
std::int16_t bFIC_TesteVerrou(FIC_Handle h, std::uint32_t offset);
std::int16_t bFIC_PartageDisponible(const char* folder);
std::int16_t bFIC_LitDateHeure(FIC_Handle h, std::uint16_t* time, std::uint16_t* date, std::uint16_t* attrib);
std::int16_t bFIC_FixeDateHeure(FIC_Handle h, std::uint16_t time, std::uint16_t date);
std::int32_t lFIC_TailleOuverte(FIC_Handle h);

std::int16_t bFIC_CopieAvecDate(const FIC_Copie* copie);
// By names, between plain files (container -1) and members; `newMember`
// renames the destination member when given.
std::int16_t bFIC_CopieFic(FIC_Handle dest, FIC_Handle source, const char* sourceName, const char* destName,
                           const char* newMember);
std::int16_t bFIC_CopieDisque(const char* source, const char* destination);

// Splits a path; each output holds at least 261 bytes.
void vFIC_DecoupeChemin(const char* path, char* drive, char* dir, char* name, char* ext);
// "|" and the last component of the path.
char* pszFIC_NomMembre(char* out, const char* path, std::uint16_t length);
char cFIC_LecteurCourant();
std::int16_t bFIC_RepertoireCourant(char* buffer, std::uint16_t length);

// Error boxes on or off; the previous setting.
std::int16_t bFIC_FixeSignaleErreurs(std::int16_t on);
// Error handling on or off (probes switch it off around their attempts);
// the previous setting.
std::int16_t bFIC_FixeGestionErreurs(std::int16_t on);

// Per-client start and end of the file services (and of the message
// module on the runtime's module). The end closes the containers still open.
std::int16_t bMTF_InitFichiers(const char* runtimeModule);
void vMTF_FinFichiers();

}  // namespace kv
