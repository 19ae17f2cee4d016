// The reindex tool KVNDX416: it rebuilds the indexes of QF data files from
// their records, counts or removes damaged records and compacts data files.
// It shows everything through the runtime's host commands and talks to the
// engine through the exports it binds by name.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qfdll/exports.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_exports.h"
#include "win/types.h"

namespace kv::ndx {

// ---- the runtime, as the tool sees it ----

// The copies of an answer the tool keeps: the answer code ("ESC", "HNS",
// "*E*" when the client could not register), the value as an integer and
// the value text.
struct Reponse {
  std::string code;
  std::int32_t valeur = 0;
  std::string texte;
};
// Sends one host command and returns its answer.
using Envoi = std::function<Reponse(const std::string&)>;
// The copies from a result block's fields: the value text of a
// number-and-contents answer (a list's selection) is its contents.
inline Reponse stNDX_Reponse(const std::string& key, const std::string& text, const std::string& contents) {
  return {key, std::atoi(text.c_str()), contents.empty() ? text : contents};
}

// ---- the engine's entries ----

#define NDX_ENTREES(X)                                                                               \
  X(WDLLGUSI) X(WDLLINIT) X(WDLLQUIT) X(WSIPINIT) X(WSIPOPTION) X(WSIPFONC) X(WSIPPOSTE) X(WSIPPASSE) \
  X(WSIPSUBSTN) X(WSIPTSTF) X(WSIPCLOSE) X(WSIPCREE) X(WSIPOPEN) X(WSIPGET) X(WSIPPUT) X(WSIPINS)    \
  X(WSIPECHANGEBLOCRACINE) X(WSIPCONVE) X(WSIPCONVU) X(WSIPCONVV) X(WSIPCONVG) X(WSIPCONVR)          \
  X(WSIPCONVD) X(WSIPCONVP) X(WSIPCONVM) X(NQFINITKVD) X(BQFKVDFICHIER) X(BQFKVDINFOFICHIER) X(WSIPGRAVE)    \
  X(WSIPERR)

struct Moteur {
  win::HINSTANCE h = 0;
  std::uint16_t wInstance = 0;
#define NDX_CELLULE(n) decltype(&::n) n = nullptr;
  NDX_ENTREES(NDX_CELLULE)
#undef NDX_CELLULE
};

// Loads "KVQF416.DLL", binds its entries and starts an instance as the
// tool uses it: 0 done, 1 an entry or the instance missing, 2 no library.
int nNDX_LieMoteur(Moteur* m);
// Closes every file of the instance and ends it; frees the library.
void vNDX_FinMoteur(Moteur* m);

// ---- the command of one file ----

struct Commande {
  std::string analyse;     // "A=" path as given (empty when absent)
  std::string logique;     // "G=" logical name
  std::string physique;    // after a first "!"
  std::string repertoire;  // after a second "!"
  bool bPhysique = false;  // a "!" part was given
  bool bN = false, bS = false, bC = false, bT = false;  // "/N" and its letters
  bool bSansConfirmation = false;                       // "/NCOK"
  bool bMuet = false;                                   // "/M"
  std::string cles;                                     // "/CLE=" key list
};
// Parses the command of a file (already in upper case or not).
Commande stNDX_LitCommande(const std::string& text);
// The text after "/CLE=" up to the first blank, empty when absent.
std::string sNDX_ListeCles(const std::string& text);

// Key flags of a selective run from a key list: 23 characters, ' ' for a
// key the list selects and 'X' for the others; empty when none is selected.
std::string sNDX_ClesSelectives(const std::string& list);
// The automatic choice of the fast mode for k keys and n records: the
// flag as it was, set, or cleared for a single key.
bool bNDX_ChoixRapide(bool fast, int keys, std::int32_t records);

// ---- the file being reindexed ----

struct Partie {
  std::uint16_t wPosition;  // in the record, from 1
  std::uint16_t wTaille;    // size in the key buffer
  char cLettre;             // 'T' a text, else the conversion letter
};

struct Fichier {
  std::string analyse;      // DOS path of the analysis
  std::string nomAnalyse;   // its name (header bytes 0 to 7)
  std::string logique, physique, repertoire, extension;
  std::string description;  // the description string
  std::string creation;     // the key layout string
  std::string drapeaux;     // key flags ('N', 'O', 'I'; 'X' not built)
  std::string ident;        // analysis identifier (4 characters)
  std::uint16_t wTaille = 0, wGeneration = 0, wType = 0, wEchange = 0, wLangue = 0;
  std::uint16_t wJournal = 0, wChiffrement = 0;
  std::string repJournal;
  std::vector<std::vector<Partie>> cles;
  std::string CheminDonnees() const { return repertoire + physique + "." + extension; }
  int NbCles() const { return creation.empty() ? 0 : creation[0] - '0'; }
};

// Describes the logical file of the analysis to the tool (Part of the
// analysis's reader through the engine); false when the analysis cannot be
// read or the file is not in it.
bool bNDX_Decrit(const Moteur& m, const std::string& analysis, const std::string& logical, Fichier* out);
// The key buffer of a record (status byte first) through the engine's
// conversions; empty when a part lies outside the record.
std::string sNDX_TamponCles(const Moteur& m, const Fichier& f, const std::uint8_t* record);

// ---- the progress bar ----

// The bar's window (the active one when the progress window opened) and
// the drawing context the tool holds on it for the whole run.
struct Barre {
  win::HWND hFenetre = 0;
  win::HDC hDC = 0;
};
Barre stNDX_OuvreBarre();
// Draws the bar at a percentage (0 to 100); nothing without a window.
void vNDX_DessineBarre(const Barre& b, int percent);
void vNDX_FermeBarre(Barre* b);

// ---- the tool ----

struct Outil {
  Envoi envoi;
  Moteur moteur;
  bool bAnglais = false;   // "/LANG3"
  bool bLot = false;       // a batch list is being run
  bool bRapide = false;    // fast mode, kept from one file to the next
  bool bBarreOuverte = false;  // the batch list holds the progress window
  std::string listeCles;   // the current key list
  std::function<void()> fin;  // ends the runtime client (before a fatal stop)
  // Sends a command of at most 255 characters.
  Reponse Envoie(const std::string& command);
  const char* T(const char* french, const char* english) const { return bAnglais ? english : french; }
};

// What the tool makes of an engine status: 0 it passes, 1 an error the
// operation tolerates, 2 a lock (the record loop ends). A serious status
// runs `cleanup`, shows its text ("ERREUR,..."), ends the runtime client
// and stops the program ("Erreur QF Korvan").
int nNDX_Statut(Outil* o, std::uint16_t status, const std::string& file, const std::function<void()>& cleanup);

// What the run of one file gives.
struct Bilan {
  bool bLance = false;         // the records were read
  bool bComplet = false;       // the rebuild reached the end and replaced the index
  std::int32_t lEnreg = 0;     // records in the data file
  std::int32_t lEndommages = 0;  // damaged records counted
  std::int32_t lRefuses = 0;   // records the engine refused
  std::int32_t lGardes = 0;    // last kept record of a compaction
  std::string erreur;          // the error shown (empty when none)
};

// Chooses the analysis, the file, its physical name and directory for a
// command (lists in the tool's windows when something is missing, outside
// batch mode); false when the file is abandoned.
bool bNDX_Choisit(Outil* o, const Commande& c, Fichier* out);
// Runs the command of one file.
Bilan stNDX_Reindexe(Outil* o, const std::string& command);
// Runs a batch list KVINDEX.$$$ of a folder; the number of lines that failed.
int nNDX_Lot(Outil* o, const std::string& folder);
// The whole command line of the program (its start-up after the engine is
// bound).
void vNDX_LigneDeCommande(Outil* o, const std::string& line);

}  // namespace kv::ndx
