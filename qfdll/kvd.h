// The analysis (.KVD) reader: the records it hands to callers and its
// internal entry points. The layout of the file is in kvd.cpp.
#pragma once

#include <cstdint>

#include "qfdll/etat.h"

namespace kv::qf {

constexpr int ANA_MAX_CLES = 23;

#pragma pack(push, 1)
// One item of a file as BQFKVDINFORUBRIQUE answers it.
struct ANA_InfoRubrique {
  char szNom[11];            // name, 10 characters and a zero
  char szLibelle[31];        // label, 30 characters and a zero
  std::uint16_t wNbElements;  // element count, 1 when the analysis gives 0
  std::uint16_t wTaille;      // size of one element in the runtime
  std::uint16_t wTypeAnalyse;  // item type code of the analysis (1 to 15)
  std::uint16_t wTypeValeur;  // runtime value type, 0 when the code has none
  std::uint16_t wCle;         // 0 not a key, 1 unique, 2 duplicates, 3 both bits
  std::uint16_t bComposite;   // 1 for a composite key
};

// One item row of a file description (30 bytes).
struct QF_Rubrique {
  char szNom[11];             // name, 10 characters and a zero
  std::uint16_t wPosition;    // position of the item in the record, from 1
  std::uint16_t wTypeAnalyse;  // item type code of the analysis; 2, 10, 11, 14 texts
  std::uint8_t bTypeValeur;   // runtime value type
  std::uint16_t wTaille;      // size of one element
  std::uint16_t wLongueurTexte;  // usable length of a text item
  std::uint16_t wNbElements;  // number of elements
  std::uint16_t hChaine;      // dynamic-string handle (value type 12), the caller's
  std::uint8_t abLibre[4];    // not used by the engine
  std::uint16_t wCle;         // 0 no key, 1 unique, 2 duplicates, 3/4 parts of composites
};
#pragma pack(pop)
static_assert(sizeof(ANA_InfoRubrique) == 54);
static_assert(sizeof(QF_Rubrique) == 30);

// A link of the file (one per 34-byte entry of the analysis's link table).
struct QF_Lien {
  QF_Lien* pSuivant;            // next link, null after the last
  std::uint8_t abEntree[34];    // the entry as the analysis holds it
  std::uint16_t wPositionCle;   // offset of the entry's key in the key buffer, 0 when none
  std::uint16_t wTailleCle;     // size of that key
};

// A file's description as the analysis gives it (BQFKVDFICHIER). The
// caller allocates it zero-filled and names the file by its prefix or its
// logical name; the reader fills the rest. Every block the reader hangs on
// it (rows, record buffer, key list, key buffer, links) is a global block:
// vANA_LibereFichier frees them, or GlobalFree(SelectorOf(p)) each.
struct QF_Fichier {
  char szPrefixe[3];              // prefix (2 characters) naming the file, or answered
  QF_Fichier* pSuivant;           // the caller's list
  QF_Rubrique* pRubriques;        // item rows of the record fields
  std::uint16_t wNbRubriques;     // number of rows
  void* pEnreg;                   // record buffer (record size bytes)
  std::uint16_t bTamponExterne;   // the buffer is an outside caller's
  char szNom[9];                  // logical name, at most 8 characters
  char szExtension[4];            // extension of the data file
  std::uint16_t wTailleEnreg;     // record size with the status byte
  std::uint16_t wGeneration;      // generation number
  std::uint16_t wType;            // 0 no index, 2 indexed
  std::uint16_t wNumero;          // the file's entry number in the analysis
  std::uint16_t wJournal;         // journal kind
  char szRepJournal[261];         // journal directory
  std::uint16_t wEchange;         // exchange record size, 0 for the language's format
  char szDescription[16];         // the text compared with the data file's header
  char szCreation[200];           // key layout string
  char aszCles[ANA_MAX_CLES][11];  // key names, blank-filled
  char szModeleCles[24];          // key-usage template ('N', 'O', 'I')
  QF_Rubrique** ppCles;           // each key's part rows, each group ended by null
  std::uint16_t wLongueurCles;    // length of the key buffer
  char szCleCourante[11];         // the caller's current key
  std::uint16_t bEnDehors;        // the caller's out-of-file flag
  char szMotDePasse[21];          // the caller's password of the file
  char szRepertoire[261];         // directory of the data file
  std::uint8_t* pTamponCles;      // key buffer (wLongueurCles bytes)
  std::int32_t lNumEnreg;         // the caller's current record number
  std::int32_t lEnregMemo;        // the caller's memo record
  std::uint16_t bMemo;            // the file has memo items
  std::uint16_t bOem;             // texts stored in the OEM code page
  std::uint16_t bIdentAuto;       // the first key is an automatic identifier
  QF_Lien* pLiens;                // links of the file, in the analysis's order
  std::uint16_t bPositionSauvee;  // the caller's saved-position flag
  char szPhysique[9];             // physical name, 8 characters
  char szChemin2[261];            // second path of the file (layout 5)
  std::uint16_t wChiffrement;     // enciphering: 1 data, 2 data and index, 3 password only
};

// Builds a file's description; false when the analysis cannot be read, is
// damaged, the file is unknown or memory runs out (nothing is then left
// allocated). `language` and `ident` (5 bytes) may be null.
bool bANA_DecritFichier(ANA_Reference& reference, QF_Fichier& file, std::uint16_t* language,
                        char* ident, std::uint16_t maskKind, std::uint16_t blockFlag);
// Frees what bANA_DecritFichier hung on a description.
void vANA_LibereFichier(QF_Fichier& file);

// The physical name (8 characters and a zero) of a logical file.
bool bANA_NomPhysique(ANA_Reference& reference, const char* logicalName, char out[9]);

// Type translation of an analysis item into the runtime's value type.
struct ANA_Type {
  std::uint8_t bType;         // runtime value type, 0 when none
  std::uint16_t wTaille;      // size of one element
  std::uint16_t wNbElements;  // number of elements
  std::uint16_t wLongueurTexte;  // usable length of a text
  bool bMemo;                 // a memo reference
};
ANA_Type stANA_Traduit(std::uint16_t code, std::uint16_t size, std::uint8_t count,
                       std::uint8_t language, bool exchange, bool blockFlag, bool composite);

}  // namespace kv::qf
