// The analysis (.KVD) reader and its exports.
//
// Offsets are from the analysis's base offset in its file; numbers are
// little-endian. Header (37 bytes, then 49 more when the version is above 1):
//   offset size  field
//     0     8    analysis name, blank-padded
//     8     1    language of the data files, 1 to 16
//     9     4    analysis identifier
//    13     1    format version, 1 to 5
//    19/21/23/27 word  version 1: description table, file index, file names, item names
//    53     1    15: made for the older engine library
//    56/60/64/72 long  versions 2-5: description table, file index, file names, item names
//    76     long versions 3-5: password record (= the long at 56: none)
// File index: versions 1-4 200 bytes of one byte per file, version 5 1,000
// bytes of one word per file; ends at the first zero; entry w >= 2.
// File name entry (43 bytes) at names + (w-2) x 43: name 0 (9), label 9 (30),
// abbreviation 40 (3). Description offset: a word (versions 1-4) at
// table + (w-2) x 2, a long (version 5) at table + (w-2) x 4.
// Description, version 5 (606 bytes):
//     0 (9) physical name   9 (260) second path   270 (261) directory
//   531 (4) extension  535 (1) generation  536 (w) record size  538 (1) index flag
//   539 (1) item count  540 (46) key names: 23 words, name number + 2
//   586 (l) link table  590 (w) flags: 1 OEM, 2 automatic identifier
//   592 (l) item name numbers  596 (l) composite parts  600 (l) extra settings
//   604 (w) carried over  (offsets of 586-600 are from the description)
// Versions 3-4 (107 bytes): name 0 (9), directory 9 (31), extension 40 (4),
//   generation 44, record size 45 (w), index flag 47, item count 48, key
//   names 49 (10 words), link table 95 (w), flags 97 (w), item names 99 (w),
//   composite parts 101 (w), extra settings 103 (w).
// Versions 1-2 (77 bytes): as 3-4 up to 69, item names 69 (w), composite
//   parts 71 (w); no settings.
// Item entry (5 bytes each, after the description; a zero first word ends):
//   0 (w) position in the low 12 bits; 0x2000 unique, 0x4000 duplicates,
//         0x8000 composite, 0x1000 not a field
//   2 (w) type code in the high 4 bits, size in the low 12
//   4 (1) element count (0 is 1)
// Item name entry (45 bytes) at item names + (n-2) x 45: name 0 (10), label 11 (30).
// Composite parts: bytes of item number + 1, each key's list ended by 0.
// Link table: a word count, then 34-byte entries from offset 2 (key name at
//   1, a word at 12). Extra settings (7 bytes in version 3, 268 in 4-5):
//   journal 0, journal directory code 1, enciphering 2, exchange size 3 (w),
//   journal path 7 (261). Password record: 8 scrambled bytes, then a long.
#include "qfdll/kvd.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kv/export.h"
#include "qfdll/exports.h"
#include "qfdll/qfio.h"
#include "qfdll/scramble.h"
#include "win/codepage.h"
#include "win/format.h"
#include "win/memory.h"

namespace kv::qf {

namespace {

constexpr int MAX_FICHIERS = 500;
constexpr std::uint32_t MAX_LIENS = 4096;

struct Entete {
  std::uint8_t abBrut[86];     // the header as read
  std::uint8_t bVersion;       // format version
  std::uint8_t bLangue;        // language of the data files
  std::uint8_t bAncien;        // made for the older engine library
  std::uint32_t dwDescriptions;  // base of the description offsets
  std::uint32_t dwIndex;       // file index block
  std::uint32_t dwNoms;        // base of the file name entries
  std::uint32_t dwNomsRubriques;  // base of the item name entries
  std::uint32_t dwMotDePasse;  // password record, 0 none
  std::uint16_t wNbFichiers;   // files in the index
  std::uint16_t awIndex[MAX_FICHIERS];  // the index widened to words
};

// A file description in the version 5 layout.
struct Fichier {
  std::uint32_t dwDebut;       // offset of the description
  std::uint16_t wTaille;       // its size in the file's layout
  char szPhysique[9];          // physical name
  char szChemin2[261];         // second path (version 5)
  char szRepertoire[261];      // directory
  char szExtension[4];         // extension
  std::uint8_t bGeneration;    // generation number
  std::uint16_t wTailleEnreg;  // record size
  std::uint8_t bIndex;         // index flag
  std::uint8_t bNbRubriques;   // item count field
  std::uint16_t awCles[ANA_MAX_CLES];  // key names: name number + 2
  std::uint32_t dwLiens;       // link table, from the description
  std::uint16_t wDrapeaux;     // 1 OEM, 2 automatic identifier
  std::uint32_t dwNomsRubriques;  // item name numbers, from the description
  std::uint32_t dwParties;     // composite parts, from the description
  std::uint32_t dwExtra;       // extra settings, from the description; 0 none
};

// The reader's work area, one per instance state (a global block).
struct Zone {
  char szChemin[81];           // the cached header's analysis path
  std::uint32_t dwBase;        // its base offset
  std::uint32_t dwTailleFichier;  // the file's size when it was read
  std::uint16_t wDate, wHeure;  // the file's date and time when it was read
  std::uint16_t bValide;       // the cache holds a header
  std::uint16_t bLu;           // it was read during the current export
  Entete stEntete;             // cached header and index
  std::int16_t nFichier;       // index of the cached description, -1 none
  Fichier stFichier;           // cached description
};

std::uint16_t Mot(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Long(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

Zone* ZoneDe(win::HGLOBAL h) {
  void* base;
  win::DWORD size;
  if (!h || !win::BlockOf(h, &base, &size) || size < sizeof(Zone)) return nullptr;
  return static_cast<Zone*>(base);
}

bool DebutZone() {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT | win::GMEM_DDESHARE,
                                    sizeof(Zone));
  if (!h) return false;
  Etat().hZoneAnalyse = h;
  ZoneDe(h)->nFichier = -1;
  return true;
}

void FinZone() {
  if (Etat().hZoneAnalyse) win::GlobalFree(Etat().hZoneAnalyse);
  Etat().hZoneAnalyse = 0;
}

const QFF_Module gModule(nullptr, DebutZone, FinZone);

// An open analysis for the duration of one export: the instance's work area
// (or a temporary one with the file layer started for it), the file, and
// bounded reads relative to the base offset.
class Lecteur {
 public:
  Lecteur(ANA_Reference& ref, bool fresh = false) : ref_(ref) {
    if (fresh || !Etat().hZoneAnalyse) {
      propre_ = true;
      debute_ = !Etat().hZoneAnalyse && io::bDebut(20);
      sauve_ = Etat().hZoneAnalyse;
      if (!DebutZone()) {
        Etat().hZoneAnalyse = sauve_;
        return;
      }
    }
    zone_ = ZoneDe(Etat().hZoneAnalyse);
    // The cache serves the reads of one export only: the file may have been
    // replaced since the last export, within the resolution of its date.
    if (zone_) zone_->bLu = 0;
    char path[82], upper[82];
    std::memcpy(path, ref.szChemin, 81);
    path[81] = 0;
    std::memcpy(upper, path, sizeof upper);
    win::AnsiUpper(upper);
    // An analysis inside a program is opened as programs are.
    std::uint16_t mode = std::strstr(upper, ".EXE") ? io::MODE_LECTURE_COMPAT : io::MODE_LECTURE_PARTAGEE;
    if (!zone_ || !io::bOuvre(path, mode, &h_)) return;
    ref_.hFichier = h_;
    std::uint32_t size = io::dwTaille(h_);
    taille_ = size > ref.dwBase ? size - ref.dwBase : 0;
    io::bDateHeure(h_, &date_, &heure_);
  }
  ~Lecteur() {
    if (h_ >= 0) io::vFerme(h_);
    ref_.hFichier = -1;
    if (propre_) {
      FinZone();
      Etat().hZoneAnalyse = sauve_;
      if (debute_) io::vFin();
    }
  }
  Lecteur(const Lecteur&) = delete;
  Lecteur& operator=(const Lecteur&) = delete;

  bool Ouvert() const { return h_ >= 0; }
  // Exactly `n` bytes at `offset`, or false (a short or damaged analysis).
  bool Lit(std::uint32_t offset, void* out, std::uint32_t n) const {
    if (h_ < 0 || offset > taille_ || n > taille_ - offset) return false;
    return io::bLitA(h_, ref_.dwBase + offset, out, n);
  }
  std::uint32_t Taille() const { return taille_; }

  // The header and file index, from the cache while the same analysis is read.
  const Entete* LitEntete();
  // The description of file i (0-based), converted to the version 5 layout.
  const Fichier* LitFichier(int i);
  bool LitNom(int i, std::uint8_t out[43]) const;

 private:
  ANA_Reference& ref_;
  Zone* zone_ = nullptr;
  std::int16_t h_ = -1;
  std::uint32_t taille_ = 0;
  std::uint16_t date_ = 0, heure_ = 0;
  bool propre_ = false, debute_ = false;
  win::HGLOBAL sauve_ = 0;
};

const Entete* Lecteur::LitEntete() {
  if (!Ouvert()) return nullptr;
  Zone& z = *zone_;
  if (z.bValide && std::memcmp(z.szChemin, ref_.szChemin, 81) == 0 && z.dwBase == ref_.dwBase &&
      z.dwTailleFichier == taille_ && z.wDate == date_ && z.wHeure == heure_ && z.bLu)
    return &z.stEntete;
  z.bValide = 0;
  z.nFichier = -1;
  Entete& e = z.stEntete;
  e = Entete{};
  if (!Lit(0, e.abBrut, 37)) return nullptr;
  e.bVersion = e.abBrut[13];
  if (e.bVersion < 1 || e.bVersion > 5) return nullptr;
  e.bLangue = e.abBrut[8];
  if (e.bVersion == 1) {
    e.dwDescriptions = Mot(e.abBrut + 19);
    e.dwIndex = Mot(e.abBrut + 21);
    e.dwNoms = Mot(e.abBrut + 23);
    e.dwNomsRubriques = Mot(e.abBrut + 27);
  } else {
    if (!Lit(37, e.abBrut + 37, 49)) return nullptr;
    e.bAncien = e.abBrut[53] == 15;
    e.dwDescriptions = Long(e.abBrut + 56);
    e.dwIndex = Long(e.abBrut + 60);
    e.dwNoms = Long(e.abBrut + 64);
    e.dwNomsRubriques = Long(e.abBrut + 72);
    if (e.bVersion >= 3 && Long(e.abBrut + 76) != e.dwDescriptions) e.dwMotDePasse = Long(e.abBrut + 76);
  }
  // The index block: read what the file holds of it; its end mark must be there.
  const std::uint32_t width = e.bVersion == 5 ? 2 : 1;
  const std::uint32_t entries = e.bVersion == 5 ? 500 : 200;
  if (e.dwIndex > taille_) return nullptr;
  std::uint32_t avail = std::min(entries, (taille_ - e.dwIndex) / width);
  std::vector<std::uint8_t> block(avail * width);
  if (avail && !Lit(e.dwIndex, block.data(), avail * width)) return nullptr;
  std::uint32_t n = 0;
  for (; n < avail; ++n) {
    std::uint16_t w = width == 2 ? Mot(&block[n * 2]) : block[n];
    if (w == 0) break;
    if (w < 2) return nullptr;
    e.awIndex[n] = w;
  }
  if (n == avail && avail < entries) return nullptr;  // cut before its end mark
  e.wNbFichiers = static_cast<std::uint16_t>(n);
  std::memcpy(z.szChemin, ref_.szChemin, 81);
  z.dwBase = ref_.dwBase;
  z.dwTailleFichier = taille_;
  z.wDate = date_;
  z.wHeure = heure_;
  z.bValide = 1;
  z.bLu = 1;
  return &e;
}

bool Lecteur::LitNom(int i, std::uint8_t out[43]) const {
  const Entete& e = zone_->stEntete;
  if (i < 0 || i >= e.wNbFichiers) return false;
  if (!Lit(e.dwNoms + (e.awIndex[i] - 2u) * 43u, out, 43)) return false;
  out[8] = out[39] = out[42] = 0;
  return true;
}

void Texte(char* out, const std::uint8_t* in, std::size_t n) {
  std::memcpy(out, in, n);
  out[n] = 0;
}

const Fichier* Lecteur::LitFichier(int i) {
  const Entete* e = LitEntete();
  if (!e || i < 0 || i >= e->wNbFichiers) return nullptr;
  Zone& z = *zone_;
  if (z.nFichier == i) return &z.stFichier;
  z.nFichier = -1;
  std::uint32_t w = e->awIndex[i] - 2u;
  std::uint8_t b[8];
  std::uint32_t debut;
  if (e->bVersion == 5) {
    if (!Lit(e->dwDescriptions + w * 4, b, 4)) return nullptr;
    debut = Long(b);
  } else {
    if (!Lit(e->dwDescriptions + w * 2, b, 2)) return nullptr;
    debut = Mot(b);
  }
  Fichier& f = z.stFichier;
  f = Fichier{};
  f.dwDebut = debut;
  std::uint8_t d[606];
  if (e->bVersion == 5) {
    f.wTaille = 606;
    if (!Lit(debut, d, 606)) return nullptr;
    Texte(f.szPhysique, d, 8);
    Texte(f.szChemin2, d + 9, 260);
    Texte(f.szRepertoire, d + 270, 260);
    Texte(f.szExtension, d + 531, 3);
    f.bGeneration = d[535];
    f.wTailleEnreg = Mot(d + 536);
    f.bIndex = d[538];
    f.bNbRubriques = d[539];
    for (int k = 0; k < ANA_MAX_CLES; ++k) f.awCles[k] = Mot(d + 540 + 2 * k);
    f.dwLiens = Long(d + 586);
    f.wDrapeaux = Mot(d + 590);
    f.dwNomsRubriques = Long(d + 592);
    f.dwParties = Long(d + 596);
    f.dwExtra = Long(d + 600);
  } else {
    f.wTaille = e->bVersion >= 3 ? 107 : 77;
    if (!Lit(debut, d, f.wTaille)) return nullptr;
    Texte(f.szPhysique, d, 8);
    Texte(f.szRepertoire, d + 9, 30);
    Texte(f.szExtension, d + 40, 3);
    f.bGeneration = d[44];
    f.wTailleEnreg = Mot(d + 45);
    f.bIndex = d[47];
    f.bNbRubriques = d[48];
    for (int k = 0; k < 10; ++k) f.awCles[k] = Mot(d + 49 + 2 * k);
    if (e->bVersion >= 3) {
      f.dwLiens = Mot(d + 95);
      f.wDrapeaux = Mot(d + 97);
      f.dwNomsRubriques = Mot(d + 99);
      f.dwParties = Mot(d + 101);
      f.dwExtra = Mot(d + 103);
    } else {
      f.dwNomsRubriques = Mot(d + 69);
      f.dwParties = Mot(d + 71);
    }
  }
  z.nFichier = static_cast<std::int16_t>(i);
  return &f;
}

// Names compare without case up to the first blank.
std::string Mot1(const char* s, std::size_t max) {
  std::string r;
  for (std::size_t i = 0; i < max && s[i] && s[i] != ' '; ++i)
    r += static_cast<char>(win::AnsiUpperChar(static_cast<win::BYTE>(s[i])));
  return r;
}

void CopieMax(char* out, std::size_t size, const std::string& text) {
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// File index of a logical name (or, with `prefix`, an abbreviation); -1.
int TrouveFichier(Lecteur& l, const char* name, bool prefix) {
  const Entete* e = l.LitEntete();
  if (!e || !name) return -1;
  std::string want = Mot1(name, prefix ? 2 : 8);
  if (want.empty()) return -1;
  std::uint8_t entry[43];
  for (int i = 0; i < e->wNbFichiers; ++i) {
    if (!l.LitNom(i, entry)) return -1;
    const char* have = reinterpret_cast<const char*>(prefix ? entry + 40 : entry);
    if (Mot1(have, prefix ? 2 : 8) == want) return i;
  }
  return -1;
}

struct Rubrique {
  std::uint16_t w0, w1;  // the entry's two words
  std::uint8_t bNombre;  // element count
  bool Cle() const { return (w0 & 0x6000) != 0; }
  bool Composite() const { return (w0 & 0x8000) != 0; }
  bool Champ() const { return (w0 & 0x9000) == 0; }
  std::uint16_t Type() const { return w1 >> 12; }
  std::uint16_t Taille() const { return w1 & 0x0FFF; }
};

// The items of a file, bounded by its item count field.
bool LitRubriques(const Lecteur& l, const Fichier& f, std::vector<Rubrique>& out) {
  out.clear();
  for (std::uint32_t j = 0; j < f.bNbRubriques; ++j) {
    std::uint8_t b[5];
    if (!l.Lit(f.dwDebut + f.wTaille + j * 5, b, 5)) return false;
    Rubrique r{Mot(b), Mot(b + 2), b[4]};
    if (r.w0 == 0) break;
    out.push_back(r);
  }
  return true;
}

// Name and label of the item-name entry number n + 2.
bool LitNomRubrique(const Lecteur& l, const Entete& e, std::uint16_t number, char name[11],
                    char label[31]) {
  if (number < 2) return false;
  std::uint8_t b[45];
  if (!l.Lit(e.dwNomsRubriques + (number - 2u) * 45u, b, 45)) return false;
  Texte(name, b, 10);
  Texte(label, b + 11, 30);
  return true;
}

bool NomDeRubrique(const Lecteur& l, const Entete& e, const Fichier& f, std::uint32_t j,
                   char name[11], char label[31]) {
  std::uint8_t b[2];
  if (!l.Lit(f.dwDebut + f.dwNomsRubriques + j * 2, b, 2)) return false;
  return LitNomRubrique(l, e, Mot(b), name, label);
}

struct Extra {
  std::uint8_t bJournal, bRepJournal, bChiffrement;  // journal, its directory code, enciphering
  std::uint16_t wEchange;                           // exchange record size
  char szChemin[262];                               // journal path
};

bool LitExtra(const Lecteur& l, const Entete& e, const Fichier& f, Extra& x) {
  x = Extra{};
  if (e.bVersion < 3 || f.dwExtra == 0) return true;
  std::uint8_t b[268];
  std::uint32_t n = e.bVersion == 3 ? 7 : 268;
  if (!l.Lit(f.dwDebut + f.dwExtra, b, n)) return false;
  x.bJournal = b[0];
  x.bRepJournal = b[1];
  x.bChiffrement = b[2];
  x.wEchange = Mot(b + 3);
  if (n == 268) Texte(x.szChemin, b + 7, 260);
  return true;
}

bool EstTexte(std::uint16_t code) { return code == 2 || code == 10 || code == 11 || code == 14; }
bool LangueFixe(std::uint8_t lang) {
  return lang == 1 || lang == 4 || lang == 5 || lang == 12 || lang == 13;
}

// Composite parts: the item numbers (0-based) of each composite key in item order.
bool LitParties(const Lecteur& l, const Fichier& f, const std::vector<Rubrique>& items,
                std::vector<std::vector<int>>& parts) {
  parts.clear();
  std::uint32_t at = f.dwDebut + f.dwParties;
  for (const Rubrique& r : items) {
    if (!r.Composite()) continue;
    std::vector<int> list;
    for (;;) {
      std::uint8_t b;
      if (!l.Lit(at++, &b, 1)) return false;
      if (b == 0) break;
      if (b > items.size() || list.size() >= items.size()) return false;
      list.push_back(b - 1);
    }
    parts.push_back(std::move(list));
  }
  return true;
}

bool MotDePasseAccepte(Lecteur& l, const Entete& e, const char* password) {
  if (e.bVersion < 3 || e.dwMotDePasse == 0) return true;
  std::uint8_t b[ANA_TAILLE_MOT_DE_PASSE];
  if (!l.Lit(e.dwMotDePasse, b, sizeof b)) return false;
  char stored[ANA_TAILLE_MOT_DE_PASSE + 1];
  vANA_DebrouilleMotDePasse(b, stored);
  if (char* blank = std::strchr(stored, ' ')) *blank = 0;
  if (!stored[0]) return true;
  char given[ANA_TAILLE_MOT_DE_PASSE + 1] = {};
  if (password) std::strncpy(given, password, ANA_TAILLE_MOT_DE_PASSE);
  return std::strcmp(stored, given) == 0;
}

template <class T>
T* Alloue(std::size_t count) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT,
                                    static_cast<win::DWORD>(std::max<std::size_t>(count * sizeof(T), 1)));
  return h ? static_cast<T*>(win::GlobalLock(h)) : nullptr;
}

void Libere(void* p) {
  if (win::SEL s = p ? win::SelectorOf(p) : 0) win::GlobalFree(s);
}

}  // namespace

ANA_Type stANA_Traduit(std::uint16_t code, std::uint16_t size, std::uint8_t count,
                       std::uint8_t language, bool exchange, bool blockFlag, bool composite) {
  ANA_Type t{0, size, static_cast<std::uint16_t>(count ? count : 1), 0, false};
  switch (code) {
    case 3: t.bType = 3; t.wTaille = 2; break;
    case 4: t.bType = 2; t.wTaille = 1; break;
    case 5: t.bType = 5; t.wTaille = 4; break;
    case 6: t.bType = 7; t.wTaille = 4; break;
    case 7: t.bType = 9; t.wTaille = 8; break;
    case 9: t.bType = 4; t.wTaille = 2; break;
    case 12: t.bType = 1; t.wTaille = 1; break;
    case 13: t.bType = 8; t.wTaille = 6; break;
    case 8:
      t.bType = !exchange && LangueFixe(language) ? 7 : 5;
      t.wTaille = 4;
      break;
    case 15:
      if (size == 10) {
        t.bType = 10;
      } else if (blockFlag) {
        t.bType = 5;
        t.wTaille = 4;
        t.wNbElements = 1;
      } else {
        t.bType = 12;
        t.wTaille = 4;
        t.wNbElements = size;
        t.bMemo = true;
      }
      break;
    case 2: case 10: case 11: case 14:
      if (exchange) {
        t.bType = 15;
        t.wTaille = static_cast<std::uint16_t>(size + (composite ? 0 : 1));
      } else if (LangueFixe(language)) {
        t.bType = 13;
      } else {
        t.bType = language == 6 || language == 7 ? 14 : 15;
      }
      t.wLongueurTexte = t.bType == 13 || composite ? t.wTaille
                                                    : static_cast<std::uint16_t>(t.wTaille ? t.wTaille - 1 : 0);
      break;
    default: break;
  }
  return t;
}

void vANA_LibereFichier(QF_Fichier& file) {
  for (QF_Lien* l = file.pLiens; l;) {
    QF_Lien* next = l->pSuivant;
    Libere(l);
    l = next;
  }
  Libere(file.pTamponCles);
  Libere(file.ppCles);
  Libere(file.pRubriques);
  if (!file.bTamponExterne) Libere(file.pEnreg);
  file.pLiens = nullptr;
  file.pTamponCles = nullptr;
  file.ppCles = nullptr;
  file.pRubriques = nullptr;
  file.pEnreg = nullptr;
  file.wNbRubriques = 0;
}

namespace {

// The body of BQFKVDFICHIER once the file is found.
bool Decrit(Lecteur& l, const Entete& e, int i, QF_Fichier& out, std::uint16_t maskKind,
            std::uint16_t blockFlag) {
  const Fichier* pf = l.LitFichier(i);
  if (!pf) return false;
  const Fichier f = *pf;
  out.wNumero = e.awIndex[i];
  if (e.bVersion < 3) return true;

  std::string physique = f.szPhysique;
  while (!physique.empty() && physique.back() == ' ') physique.pop_back();
  CopieMax(out.szPhysique, sizeof out.szPhysique, physique);
  CopieMax(out.szRepertoire, sizeof out.szRepertoire, f.szRepertoire);
  CopieMax(out.szChemin2, sizeof out.szChemin2, f.szChemin2);
  CopieMax(out.szExtension, sizeof out.szExtension, f.szExtension);
  out.wGeneration = f.bGeneration;
  out.wTailleEnreg = f.wTailleEnreg;
  out.wType = f.bIndex ? 2 : 0;
  out.bOem = f.wDrapeaux & 1;
  out.bIdentAuto = (f.wDrapeaux & 2) ? 1 : 0;

  Extra x;
  if (!LitExtra(l, e, f, x)) return false;
  out.wJournal = x.bJournal;
  out.wChiffrement = x.bChiffrement >= 1 && x.bChiffrement <= 3 ? x.bChiffrement : 0;
  out.wEchange = x.wEchange;
  const char* rep = x.bRepJournal == 1 ? "A:\\" : x.bRepJournal == 2 ? "B:\\" : x.bRepJournal == 4 ? x.szChemin : "";
  CopieMax(out.szRepJournal, sizeof out.szRepJournal, rep);

  char ident[5] = "xxxx";
  if (e.abBrut[9]) Texte(ident, e.abBrut + 9, 4);
  const char* forme = out.wChiffrement == 1   ? "%3d! c%.4d%s"
                      : out.wChiffrement == 2 ? "%3d! \xE7%.4d%s"
                      : out.wChiffrement == 3 ? "%3d! M%.4d%s"
                                              : "%3d!  %.4d%s";
  win::wsprintf(out.szDescription, sizeof out.szDescription, forme,
                {f.bGeneration + 100, x.wEchange ? x.wEchange : f.wTailleEnreg, ident});

  std::vector<Rubrique> items;
  std::vector<std::vector<int>> parts;
  if (!LitRubriques(l, f, items) || !LitParties(l, f, items, parts)) return false;
  const bool exchange = x.wEchange != 0;

  out.pEnreg = Alloue<std::uint8_t>(f.wTailleEnreg);
  out.bTamponExterne = 0;
  std::vector<ANA_Type> types(items.size());
  std::vector<int> row(items.size(), -1);
  int fields = 0;
  for (std::size_t j = 0; j < items.size(); ++j) {
    types[j] = stANA_Traduit(items[j].Type(), items[j].Taille(), items[j].bNombre, e.bLangue, exchange,
                             blockFlag != 0, items[j].Composite());
    if (items[j].Champ()) row[j] = fields++;
  }
  out.pRubriques = Alloue<QF_Rubrique>(static_cast<std::size_t>(fields));
  if (!out.pEnreg || !out.pRubriques) return false;
  out.wNbRubriques = static_cast<std::uint16_t>(fields);
  for (std::size_t j = 0; j < items.size(); ++j) {
    if (row[j] < 0) continue;
    QF_Rubrique& r = out.pRubriques[row[j]];
    char label[31];
    if (!NomDeRubrique(l, e, f, static_cast<std::uint32_t>(j), r.szNom, label)) return false;
    r.wPosition = items[j].w0 & 0x0FFF;
    r.wTypeAnalyse = items[j].Type();
    r.bTypeValeur = types[j].bType;
    r.wTaille = types[j].wTaille;
    r.wLongueurTexte = types[j].wLongueurTexte;
    r.wNbElements = types[j].wNbElements;
    r.wCle = static_cast<std::uint16_t>((items[j].w0 >> 13) & 3);
    if (types[j].bMemo) out.bMemo = 1;
  }

  // Keys in item order: mask, layout string, part lists, key buffer length.
  const int maskLen = maskKind ? 8 : ANA_MAX_CLES;
  std::memset(out.szModeleCles, 'N', static_cast<std::size_t>(maskLen));
  out.szModeleCles[maskLen] = 0;
  std::vector<int> keys;
  for (std::size_t j = 0; j < items.size(); ++j)
    if (items[j].Cle() && keys.size() < ANA_MAX_CLES) keys.push_back(static_cast<int>(j));
  std::size_t slots = 0, composite = 0;
  for (int j : keys) slots += (items[j].Composite() ? parts[composite++].size() : 1) + 1;
  out.ppCles = Alloue<QF_Rubrique*>(slots);
  if (!out.ppCles) return false;
  std::string layout(1, static_cast<char>('0' + keys.size()));
  std::vector<std::size_t> keySize;
  std::size_t at = 0, length = 2;
  composite = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    int j = keys[k];
    if ((items[j].w0 & 0x2000) && k < static_cast<std::size_t>(maskLen)) out.szModeleCles[k] = 'O';
    std::vector<int> list = items[j].Composite() ? parts[composite++] : std::vector<int>{j};
    int total = 0;
    bool numeric = false;
    for (int p : list) {
      const ANA_Type& t = types[p];
      total += EstTexte(items[p].Type()) ? t.wLongueurTexte : t.wTaille;
      numeric = numeric || (t.bType >= 2 && t.bType <= 10);
      if (row[p] >= 0) out.ppCles[at] = &out.pRubriques[row[p]];
      ++at;
    }
    ++at;  // the group's end
    if (k) layout += ',';
    if (numeric) layout += '-';
    layout += std::to_string(total);
    keySize.push_back(static_cast<std::size_t>(total));
    length += static_cast<std::size_t>(total) + 1;
  }
  if (out.bIdentAuto && maskLen) out.szModeleCles[0] = 'I';
  if (e.bVersion < 3) out.szModeleCles[8] = 0;
  layout += ';';
  if (out.wChiffrement == 2) layout += " \xE7";
  CopieMax(out.szCreation, sizeof out.szCreation, layout);
  out.wLongueurCles = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
  out.pTamponCles = Alloue<std::uint8_t>(out.wLongueurCles);
  if (!out.pTamponCles) return false;

  // Key names by rank.
  for (int k = 0; k < ANA_MAX_CLES; ++k) {
    std::memset(out.aszCles[k], ' ', 10);
    out.aszCles[k][10] = 0;
  }
  for (int k = 0; k < ANA_MAX_CLES && f.awCles[k] >= 2; ++k) {
    char name[11], label[31];
    if (!LitNomRubrique(l, e, f.awCles[k], name, label)) return false;
    std::memcpy(out.aszCles[k], name, strnlen(name, 10));
  }

  // Links, each with its key's place in the key buffer.
  if (f.dwLiens) {
    std::uint8_t b[2];
    if (!l.Lit(f.dwDebut + f.dwLiens, b, 2)) return false;
    std::uint32_t count = Mot(b);
    if (count > MAX_LIENS || count * 34u > l.Taille()) return false;
    QF_Lien** tail = &out.pLiens;
    for (std::uint32_t k = 0; k < count; ++k) {
      QF_Lien* node = Alloue<QF_Lien>(1);
      if (!node) return false;
      *tail = node;
      tail = &node->pSuivant;
      if (!l.Lit(f.dwDebut + f.dwLiens + 2 + k * 34, node->abEntree, 34)) return false;
      auto word = static_cast<std::int16_t>(Mot(node->abEntree + 12));
      if (word <= 0) node->abEntree[12] = 1, node->abEntree[13] = 0;
      char want[11];
      Texte(want, node->abEntree + 1, 10);
      std::string key = Mot1(want, 10);
      std::size_t offset = 1;
      for (std::size_t r = 0; r < keys.size() && !key.empty(); ++r) {
        if (Mot1(out.aszCles[r], 10) == key) {
          node->wPositionCle = static_cast<std::uint16_t>(offset);
          node->wTailleCle = static_cast<std::uint16_t>(keySize[r]);
          break;
        }
        offset += keySize[r] + 1;
      }
    }
  }
  return true;
}

}  // namespace

bool bANA_DecritFichier(ANA_Reference& reference, QF_Fichier& file, std::uint16_t* language,
                        char* ident, std::uint16_t maskKind, std::uint16_t blockFlag) {
  Lecteur l(reference);
  const Entete* e = l.LitEntete();
  if (!e) return false;
  bool prefix = file.szPrefixe[0] != 0;
  int i = TrouveFichier(l, prefix ? file.szPrefixe : file.szNom, prefix);
  if (i < 0) return false;
  if (language) *language = e->bLangue;
  if (ident) Texte(ident, e->abBrut + 9, 4);
  std::uint8_t entry[43];
  if (!l.LitNom(i, entry)) return false;
  CopieMax(file.szNom, sizeof file.szNom, Mot1(reinterpret_cast<char*>(entry), 8));
  CopieMax(file.szPrefixe, sizeof file.szPrefixe, Mot1(reinterpret_cast<char*>(entry + 40), 2));
  if (!Decrit(l, *e, i, file, maskKind, blockFlag)) {
    vANA_LibereFichier(file);
    return false;
  }
  return true;
}

bool bANA_NomPhysique(ANA_Reference& reference, const char* logicalName, char out[9]) {
  Lecteur l(reference);
  int i = TrouveFichier(l, logicalName, false);
  const Fichier* f = i >= 0 ? l.LitFichier(i) : nullptr;
  if (!f || l.LitEntete()->bVersion < 3) return false;
  CopieMax(out, 9, f->szPhysique);
  return true;
}

}  // namespace kv::qf

using namespace kv::qf;

namespace {

// The analysis summary shared by NQFINITKVD and BQFKVDNOMBREFICHIER.
bool Resume(Lecteur& l, ANA_Reference* ref, std::int16_t* older, std::int16_t* count,
            std::int16_t* version, const Entete** header) {
  if (older) *older = 0;
  if (count) *count = 0;
  if (version) *version = 0;
  const Entete* e = l.LitEntete();
  if (!e) return false;
  if (older) *older = e->bAncien;
  if (count) *count = static_cast<std::int16_t>(e->wNbFichiers);
  if (version) *version = e->bVersion;
  if (e->bVersion <= 2) ref->szChemin[0] = '*';
  *header = e;
  return true;
}

}  // namespace

KV_EXPORT std::int16_t NQFINITKVD(ANA_Reference* ref, std::int16_t* older, std::int16_t* count,
                                  std::int16_t* version, const char* password) {
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref, true);
  const Entete* e = nullptr;
  if (!Resume(l, ref, older, count, version, &e)) return 0;
  // The older-engine mark does not switch the check off: a password stored
  // in the analysis is checked whatever the header says.
  if (password && !MotDePasseAccepte(l, *e, password)) return 2;
  return 1;
}

KV_EXPORT std::int16_t BQFKVDNOMBREFICHIER(ANA_Reference* ref, std::int16_t* older,
                                           std::int16_t* count, std::int16_t* version) {
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref);
  const Entete* e = nullptr;
  return Resume(l, ref, older, count, version, &e) ? 1 : 0;
}

KV_EXPORT std::int16_t BQFKVDOCTOBRE(ANA_Reference* ref, const char* password) {
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref);
  const Entete* e = l.LitEntete();
  return e && MotDePasseAccepte(l, *e, password) ? 1 : 0;
}

KV_EXPORT std::int16_t BQFKVDPREFIXE(ANA_Reference* ref, const char* name, char* prefix) {
  if (prefix) prefix[0] = 0;
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref);
  int i = TrouveFichier(l, name, false);
  std::uint8_t entry[43];
  if (i < 0 || !l.LitNom(i, entry)) return 0;
  if (prefix) CopieMax(prefix, 3, Mot1(reinterpret_cast<char*>(entry + 40), 2));
  return 1;
}

KV_EXPORT std::int16_t BQFKVDINFOFICHIER(ANA_Reference* ref, std::int16_t index, char* prefix,
                                         char* name, char* label, char* path) {
  for (char* s : {prefix, name, label, path})
    if (s) s[0] = 0;
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref);
  const Entete* e = l.LitEntete();
  std::uint8_t entry[43];
  if (!e || !l.LitNom(index, entry)) return 0;
  if (prefix) CopieMax(prefix, 3, Mot1(reinterpret_cast<char*>(entry + 40), 2));
  if (name) CopieMax(name, 9, Mot1(reinterpret_cast<char*>(entry), 8));
  if (label) CopieMax(label, 31, reinterpret_cast<char*>(entry + 9));
  if (path && e->bVersion == 5) {
    const Fichier* f = l.LitFichier(index);
    if (!f) return 0;
    CopieMax(path, 261, f->szChemin2);
  }
  return 1;
}

KV_EXPORT std::int16_t BQFKVDNOMBRERUBRIQUE(ANA_Reference* ref, const char* name, std::int16_t* count) {
  if (count) *count = 0;
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref);
  int i = TrouveFichier(l, name, false);
  const Fichier* f = i >= 0 ? l.LitFichier(i) : nullptr;
  std::vector<Rubrique> items;
  if (!f || !LitRubriques(l, *f, items)) return 0;
  if (count) *count = static_cast<std::int16_t>(items.size());
  return 1;
}

namespace {

struct Contexte {
  const Entete* e;
  Fichier f;
  std::vector<Rubrique> items;
  std::uint16_t wEchange;
};

bool Prepare(Lecteur& l, const char* name, Contexte& c) {
  int i = TrouveFichier(l, name, false);
  const Fichier* f = i >= 0 ? l.LitFichier(i) : nullptr;
  if (!f) return false;
  c.e = l.LitEntete();
  c.f = *f;
  Extra x;
  if (!LitRubriques(l, c.f, c.items) || !LitExtra(l, *c.e, c.f, x)) return false;
  c.wEchange = x.wEchange;
  return true;
}

}  // namespace

KV_EXPORT std::int16_t BQFKVDINFORUBRIQUE(ANA_Reference* ref, const char* name, std::int16_t index,
                                          ANA_InfoRubrique* out) {
  if (!ref || !out || !bQFF_Demarre()) return 0;
  *out = ANA_InfoRubrique{};
  Lecteur l(*ref);
  Contexte c;
  if (!Prepare(l, name, c) || index < 0 || static_cast<std::size_t>(index) >= c.items.size()) return 0;
  const Rubrique& r = c.items[static_cast<std::size_t>(index)];
  if (!NomDeRubrique(l, *c.e, c.f, static_cast<std::uint32_t>(index), out->szNom, out->szLibelle))
    return 0;
  ANA_Type t = stANA_Traduit(r.Type(), r.Taille(), r.bNombre, c.e->bLangue, c.wEchange != 0, false,
                             r.Composite());
  out->wNbElements = r.bNombre ? r.bNombre : 1;
  out->wTaille = t.wTaille;
  out->wTypeAnalyse = r.Type();
  out->wTypeValeur = t.bType;
  out->wCle = static_cast<std::uint16_t>((r.w0 >> 13) & 3);
  out->bComposite = r.Composite() ? 1 : 0;
  return 1;
}

KV_EXPORT std::int16_t BQFKVDNOMBRECLE(ANA_Reference* ref, const char* name, std::int16_t* count) {
  if (count) *count = 0;
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref);
  Contexte c;
  if (!Prepare(l, name, c)) return 0;
  if (count)
    *count = static_cast<std::int16_t>(std::count_if(c.items.begin(), c.items.end(),
                                                     [](const Rubrique& r) { return r.Cle(); }));
  return 1;
}

// Every text out is written within its stated size: item name and key name
// 11 bytes, label 31, the letters 2.
KV_EXPORT std::int16_t BQFKVDINFOCLE(ANA_Reference* ref, const char* name, std::int16_t index,
                                     char* itemName, char* kind, std::uint16_t* size, char* unique,
                                     char* label, char* keyName) {
  for (char* s : {itemName, kind, unique, label, keyName})
    if (s) s[0] = 0;
  if (size) *size = 0;
  if (!ref || !bQFF_Demarre()) return 0;
  Lecteur l(*ref);
  Contexte c;
  if (!Prepare(l, name, c)) return 0;
  std::vector<std::vector<int>> parts;
  if (!LitParties(l, c.f, c.items, parts)) return 0;
  int seen = 0;
  std::size_t composite = 0;
  for (std::size_t j = 0; j < c.items.size(); ++j) {
    const Rubrique& r = c.items[j];
    if (!r.Cle()) continue;
    if (seen++ != index) {
      if (r.Composite()) ++composite;
      continue;
    }
    char nom[11], lib[31];
    if (!NomDeRubrique(l, *c.e, c.f, static_cast<std::uint32_t>(j), nom, lib)) return 0;
    ANA_Type t = stANA_Traduit(r.Type(), r.Taille(), r.bNombre, c.e->bLangue, c.wEchange != 0, false,
                               r.Composite());
    bool text = r.Composite() || t.bType == 13 || t.bType == 14 || t.bType == 15;
    if (itemName) CopieMax(itemName, 11, nom);
    if (label) CopieMax(label, 31, lib);
    if (kind) CopieMax(kind, 2, text ? "T" : "N");
    if (unique) CopieMax(unique, 2, (r.w0 & 0x2000) ? "1" : "0");
    if (size) *size = text && !r.Composite() ? t.wLongueurTexte : t.wTaille;
    std::string key = nom;
    if (r.Composite()) {
      key.clear();
      for (int p : parts[composite]) {
        char pn[11], pl[31];
        if (!NomDeRubrique(l, *c.e, c.f, static_cast<std::uint32_t>(p), pn, pl)) return 0;
        if (!key.empty()) key += '+';
        key += pn;
      }
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (keyName) CopieMax(keyName, 11, key);
    return 1;
  }
  return 0;
}

KV_EXPORT std::int16_t BQFKVDFICHIER(ANA_Reference* ref, QF_Fichier* file, std::uint16_t* language,
                                     char* ident, std::uint16_t maskKind, std::uint16_t blockFlag) {
  if (!ref || !file || !bQFF_Demarre()) return 0;
  return bANA_DecritFichier(*ref, *file, language, ident, maskKind, blockFlag) ? 1 : 0;
}
