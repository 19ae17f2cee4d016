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
  std::string champ = {};  // the field the answer names (a click's field)
};
// Sends one host command and returns its answer.
using Envoi = std::function<Reponse(const std::string&)>;
// The copies from a result block's fields: the value text of a
// number-and-contents answer (a list's selection) is its contents.
inline Reponse stNDX_Reponse(const std::string& key, const std::string& text, const std::string& contents,
                             const std::string& field = {}) {
  return {key, std::atoi(text.c_str()), contents.empty() ? text : contents, field};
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
  std::string repertoireAnalyse;  // the directory of the file's description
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

// The scrambled-file parameters of an enciphered file (data, or data and
// index) from the first 7 bytes of its data file: the password the engine
// is handed for it; empty for a file that is not enciphered so.
std::string sNDX_ParametresBrouillage(const Fichier& f, const std::uint8_t header[7]);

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
  // The text of the language, in the runtime's code page (the tool's texts
  // are written in UTF-8).
  const char* T(const char* french, const char* english) const;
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
// The analysis's assignment registry (its name with ".REP" in \QSF\ of
// the drives): the path of the first that opens for reading and writing,
// and its contents read within its size; empty when there is none.
std::string sNDX_CheminRegistre(const std::string& analysis);
std::string sNDX_Registre(const std::string& analysis);

// ---- listings of a file, for a list window ----

// The lines of a listing, each also added to the list LISTE1 of the window
// shown (unless `bEnvoie` is cleared); none is added once the count
// reaches the limit less 5.
struct Listage {
  Outil* o = nullptr;
  std::size_t limite = 600;
  bool bEnvoie = true;
  std::vector<std::string> lignes;
  void Ajoute(const std::string& line);
};
// One assignment of a file: its physical name, text and directory (ending
// with a backslash or a colon, or empty).
struct Affectation {
  std::string physique, texte, repertoire;
};
std::string sNDX_Separateur();
// The file's description in its analysis; false when the analysis cannot
// be read (older than version 3) or the file is not in it.
bool bNDX_ListeAnalyse(Listage* l, const Fichier& f);
// The file's own entry, then its registry entries, each once.
std::vector<Affectation> vNDX_Affectations(const Fichier& f);
// The data file and the index file of an assignment, as their headers show.
void vNDX_ListeDonnees(Listage* l, const Fichier& f, const Affectation& a);
void vNDX_ListeIndex(Listage* l, const Fichier& f, const Affectation& a);
// All of it: the description, then each assignment's data file and index.
void vNDX_ListeFichier(Listage* l, const Fichier& f);
// The command of a file holding "/D": the file chosen as for a run, its
// listing shown in the window DESCRIP, or with "/D=PATH" written to that
// text file (lines ended by CR LF); false when the file was abandoned or
// the file could not be written.
bool bNDX_Decrire(Outil* o, const std::string& command);

// Where the file stands in its analysis (versions 3 to 5): the version,
// the offsets of its name entry and of its description.
bool bNDX_PlaceFichier(const Fichier& f, int* version, std::uint32_t* entry, std::uint32_t* description);

// ---- the paged list browser ----

// A list of texts shown in a window whose column "vision" holds the
// visible rows, with the optional indicators "haut" and "bas" and the
// optional elevator column "ASC".
struct Navigation {
  std::int32_t premier = 0;  // index of the first item shown
  std::int32_t ligne = 1;    // current row, from 1
  bool bMarque = false;      // the marking mode: TF2 toggles '*' in the item
  std::string touches;       // the caller's extra exit keys (",KEY=A,...")
};
// Shows the items until a key ends the browsing: that key (the answer
// code), and in `chosen` the index of the item of the current row (-1 past
// the end).
std::string sNDX_Navigue(Outil* o, std::vector<std::string>* items, Navigation* n, std::int32_t* chosen);
// Adds a line to a browser's list while it holds fewer than 600.
void vNDX_AjouteLigne(std::vector<std::string>* items, const std::string& line);

// ---- the side tools ----

// The statistical time estimator: a straight line, an exponential and a
// power model fitted to the samples, the one that fits best predicting.
struct Estimateur {
  long n = 0;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  bool bExponentiel = true, bPuissance = true;  // dropped by a sample they cannot take
  double sly = 0, slyly = 0, sxly = 0, slx = 0, slxlx = 0, slxly = 0;
};
void vNDX_DebutEstimation(Estimateur* e);
void vNDX_AjouteEchantillon(Estimateur* e, double x, double y);
// The prediction at x; false before the third sample or without a model.
bool bNDX_Prevoit(const Estimateur& e, double x, double* y);

// The wait cursor on (the previous one kept) or off (set back).
void vNDX_Sablier(bool on);
// "hours:minutes" and "day-month-year" of the system clock.
std::string sNDX_Heure();
std::string sNDX_Date();
// The estimate of the time left from a rate of records per second kept
// between calls; start and now are hours, minutes and seconds of the day.
struct Cadence {
  std::uint8_t abDebut[3] = {0, 0, 0};
  double dRythme = 0;
};
std::string sNDX_TempsRestant(Cadence* c, long done, long total, const std::uint8_t now[3]);
// Returns after that many tenths of a second.
void vNDX_Attend(int tenths);
// Blank-separated words and the "/" options of a text.
int nNDX_CompteArguments(const std::string& text);
// Writes a file's logical name, physical name and directory (a trailing
// backslash cut unless it is a drive's root) into its analysis.
bool bNDX_EcritAffectation(const Fichier& f, const std::string& physical, std::string directory);
// Cuts a file at `offset` (a write of 0 bytes there).
bool bNDX_Coupe(const std::string& path, std::uint32_t offset);

// The analysis of a command (its "A=" path, found in \QSF\ of the drives,
// else chosen in the list of analyses outside batch mode); empty when none.
std::string sNDX_ChoisitAnalyse(Outil* o, const Commande& c);
// The check-up of an analysis ("/V"): its own description files (DEFFIC,
// DEFRUB... in the folder named like it with ".KVA"), described by
// KVANA4.EXT, checked and rebuilt in one pass each; the number that failed.
int nNDX_VerifieAnalyse(Outil* o, const std::string& command);

// Runs the command of one file.
Bilan stNDX_Reindexe(Outil* o, const std::string& command);
// Runs a batch list KVINDEX.$$$ of a folder; the number of lines that failed.
int nNDX_Lot(Outil* o, const std::string& folder);
// The whole command line of the program (its start-up after the engine is
// bound).
void vNDX_LigneDeCommande(Outil* o, const std::string& line);

}  // namespace kv::ndx
