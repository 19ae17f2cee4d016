// Files described at run time: a description built item by item and key by
// key, which HCreation then creates like a file of the analysis. Every
// request is checked whole before the description changes, so that a
// refused call leaves it as it was.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/qf_glue.h"
#include "win/memory.h"

namespace kv {
namespace {

// Numbers of files described at run time start here; Decrit below tells them from the analysis's
// files by their number.
constexpr std::uint16_t QF_PREMIER_NUMERO = 501;
// Limit of the whole record in bytes, with its leading status byte.
constexpr int QF_TAILLE_MAX = 4096;

// The description error: ERR0501 to ERR0506 (else ERR0500) with the
// number of the faulty argument.
[[noreturn]] void ErreurDescription(int code, const char* arg) {
  // Clearing ErrIgnore makes vQF_ErreurGlue throw level 2: a faulty description is never passed
  // over.
  H().ErrIgnore = 0;
  vQF_ErreurGlue(code >= 1 && code <= 6 ? 100 + code : 107, arg);
}

// Zeroed memory for count items, at least one, or null. The zeros matter: the key lists built here
// rely on them for their closing null.
template <class T>
T* Alloue(std::size_t count) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT,
                                    static_cast<win::DWORD>((count ? count : 1) * sizeof(T)));
  return h ? static_cast<T*>(win::GlobalLock(h)) : nullptr;
}

void Libere(void* p) {
  if (win::SEL s = p ? win::SelectorOf(p) : 0) win::GlobalFree(s);
}

struct Type {
  char lettre;
  std::uint16_t analyse;
  std::uint8_t valeur;
  std::uint16_t taille;
};
// Letter, analysis type, value type and size in bytes. 'T' is absent because its size comes from
// the request's own text.
constexpr Type kTypes[] = {
    {'A', 14, 15, 9}, {'H', 11, 15, 5}, {'C', 4, 2, 1}, {'E', 3, 3, 2}, {'L', 5, 5, 4},
    {'S', 6, 7, 4},   {'D', 7, 9, 8},   {'F', 1, 10, 10}, {'M', 15, 12, 4},
};

// A file described at run time, named by its logical name; null otherwise.
QF_Fichier* Decrit(const char* name) {
  QF_Contexte* c = Ctx();
  if (!c) return nullptr;
  for (QF_Fichier* f = c->pFichiers; f; f = f->pSuivant)
    if (bQF_MemeNom(f->szNom, name, 8) && f->wNumero >= 500) return f;
  return nullptr;
}

// Must be called again after each change of the record size, which the text carries in four
// digits: a size of 25 gives "0025", followed by up to four characters of the analysis's
// identifier.
void Description(QF_Fichier* f) {
  char t[24];
  std::snprintf(t, sizeof t, "101!  %04u%.4s", static_cast<unsigned>(f->wTailleEnreg) % 10000u, Ctx()->szIdent);
  std::memset(f->szDescription, 0, sizeof f->szDescription);
  std::memcpy(f->szDescription, t, std::min(std::strlen(t), sizeof f->szDescription));
}

std::string Nom(const char* s, std::size_t max) {
  char out[32];
  nQF_Plie(s, out, max);
  return out;
}

// The number of keys is kept as the first character of szCreation, so "2-4,10;" has two keys and
// the initial "0;" none.
int NbCles(const QF_Fichier* f) { return f->szCreation[0] >= '0' ? f->szCreation[0] - '0' : 0; }

}  // namespace

void vQF_DecritFichier(const char* name, const char* prefix, const char* dir) {
  QF_Contexte* c = Ctx();
  if (!c) ErreurDescription(1, "");
  std::size_t n = std::strlen(name);
  if (!n || n > 8 || std::strchr(name, ' ')) ErreurDescription(2, "1");
  if (std::strlen(prefix) != 2) ErreurDescription(2, "2");
  if (std::strlen(dir) > 30) ErreurDescription(2, "3");
  // Drops whatever file of the context already has this name, one from the analysis included, so
  // names stay unique in the list.
  bQF_RetireFichier(name);
  auto* f = Alloue<QF_Fichier>(1);
  if (!f) ErreurDescription(3, "");
  new (f) QF_Fichier{};
  // The smallest valid state: a record of just its status byte, a key list that is only a closing
  // null, and a key buffer of two bytes matching wLongueurCles.
  f->pEnreg = Alloue<std::uint8_t>(1);
  f->ppCles = Alloue<QF_Rubrique*>(1);
  f->pTamponCles = Alloue<std::uint8_t>(2);
  if (!f->pEnreg || !f->ppCles || !f->pTamponCles) {
    Libere(f->pEnreg);
    Libere(f->ppCles);
    Libere(f->pTamponCles);
    Libere(f);
    ErreurDescription(3, "");
  }
  nQF_Plie(name, f->szNom, 8);
  nQF_Plie(prefix, f->szPrefixe, 2);
  std::strcpy(f->szRepertoire, dir);
  std::strcpy(f->szRepJournal, dir);
  std::strcpy(f->szExtension, "FIC");
  f->wTailleEnreg = 1;
  f->wEchange = 1;
  f->wGeneration = 1;
  // One more than the highest number in use, whatever the order of the list: with 501 and 503
  // present the new file gets 504.
  std::uint16_t number = QF_PREMIER_NUMERO;
  for (QF_Fichier* o = c->pFichiers; o; o = o->pSuivant)
    if (o->wNumero >= QF_PREMIER_NUMERO && o->wNumero >= number) number = static_cast<std::uint16_t>(o->wNumero + 1);
  f->wNumero = number;
  f->bEnDehors = 1;
  std::strcpy(f->szCreation, "0;");
  for (auto& k : f->aszCles) {
    std::memset(k, ' ', 10);
    k[10] = 0;
  }
  std::memset(f->szModeleCles, 'N', qf::ANA_MAX_CLES);
  f->wLongueurCles = 2;
  Description(f);
  f->pSuivant = c->pFichiers;
  c->pFichiers = f;
  c->pCourant = f;
}

void vQF_DecritRubrique(const char* file, const char* text, std::int16_t count) {
  if (!Ctx()) ErreurDescription(1, "");
  QF_Fichier* f = Decrit(file);
  if (!f) ErreurDescription(2, "1");
  // "NAME,L[,n]"
  std::string t(text);
  std::size_t comma = t.find(',');
  if (t.empty() || comma == std::string::npos || comma == 0 || comma > 10) ErreurDescription(2, "2");
  std::string name = Nom(t.substr(0, comma).c_str(), 10);
  std::string rest = t.substr(comma + 1);
  if (rest.empty()) ErreurDescription(2, "2");
  char letter = static_cast<char>(rest[0] & ~0x20);
  QF_Rubrique r{};
  // "NOM,T,20" asks for a text of 20 characters: wTaille is 21 with its end and wLongueurTexte 20.
  // Lengths run from 1 to 255, and anything after the digits is refused.
  if (letter == 'T') {
    if (rest.size() < 3 || rest[1] != ',') ErreurDescription(2, "2");
    char* end = nullptr;
    long n = std::strtol(rest.c_str() + 2, &end, 10);
    if (*end || n < 1 || n >= 256) ErreurDescription(2, "2");
    r.wTypeAnalyse = 2;
    r.bTypeValeur = TYP_CHZ;
    r.wTaille = static_cast<std::uint16_t>(n + 1);
    r.wLongueurTexte = static_cast<std::uint16_t>(n);
  } else {
    const Type* ty = nullptr;
    for (const Type& k : kTypes)
      if (k.lettre == letter) ty = &k;
    if (!ty || rest.size() != 1) ErreurDescription(2, "2");
    r.wTypeAnalyse = ty->analyse;
    r.bTypeValeur = ty->valeur;
    r.wTaille = ty->taille;
    if (bQF_EstTexte(ty->analyse)) r.wLongueurTexte = static_cast<std::uint16_t>(ty->taille - 1);
  }
  for (int i = 0; i < f->wNbRubriques; ++i)
    if (bQF_MemeNom(f->pRubriques[i].szNom, name.c_str(), 10)) ErreurDescription(2, "2");
  if (count < 0 || count >= 256) ErreurDescription(2, "3");
  r.wNbElements = static_cast<std::uint16_t>(count ? count : 1);
  bool memo = r.bTypeValeur == TYP_DYN;
  // A memo item takes its size once, whatever the count; others take it per element, so an 'E'
  // item of 2 bytes with 3 elements adds 6.
  std::uint32_t bytes = memo ? r.wTaille : std::uint32_t{r.wTaille} * r.wNbElements;
  if (f->wTailleEnreg + bytes > QF_TAILLE_MAX) ErreurDescription(4, "");
  // Checked: now the description changes.
  auto* rows = Alloue<QF_Rubrique>(f->wNbRubriques + 1u);
  auto* rec = Alloue<std::uint8_t>(f->wTailleEnreg + bytes);
  if (!rows || !rec) {
    Libere(rows);
    Libere(rec);
    ErreurDescription(3, "");
  }
  if (f->wNbRubriques) std::memcpy(rows, f->pRubriques, f->wNbRubriques * sizeof(QF_Rubrique));
  // The key list points at rows: moved with them.
  QF_Rubrique** p = f->ppCles;
  // Keys are groups of pointers, each closed by a null. The inner loop moves one group's pointers
  // to the same index in the new rows, and the outer step passes its null. It must run before the
  // old rows are freed, as the index is measured from them.
  for (int k = 0; k < NbCles(f); ++k, ++p)
    for (; *p; ++p) *p = rows + (*p - f->pRubriques);
  std::strcpy(r.szNom, name.c_str());
  // Needs the record size from before this item is added: the first item follows the one status
  // byte and gets position 2.
  r.wPosition = static_cast<std::uint16_t>(f->wTailleEnreg + 1);  // positions count from 1, the status byte
  rows[f->wNbRubriques] = r;
  // Values already in the record are kept; the new item's bytes are zero.
  std::memcpy(rec, f->pEnreg, f->wTailleEnreg);
  Libere(f->pRubriques);
  Libere(f->pEnreg);
  f->pRubriques = rows;
  f->pEnreg = rec;
  ++f->wNbRubriques;
  f->wTailleEnreg = static_cast<std::uint16_t>(f->wTailleEnreg + bytes);
  f->wEchange = f->wTailleEnreg;
  if (memo) f->bMemo = 1;
  Description(f);
  // A first item of type 5 named after the prefix, such as "ABCLEUNIK" for prefix AB, gets its key
  // at once. The -1 asks vQF_DecritCle for an automatic one.
  if (f->wNbRubriques == 1 && r.wTypeAnalyse == 5 && name == std::string(f->szPrefixe) + "CLEUNIK")
    vQF_DecritCle(file, name.c_str(), "", -1);
}

void vQF_DecritCle(const char* file, const char* key, const char* parts, std::int16_t dup) {
  if (!Ctx()) ErreurDescription(1, "");
  QF_Fichier* f = Decrit(file);
  if (!f) ErreurDescription(2, "1");
  std::size_t kn = std::strlen(key);
  if (!kn || kn > 10) ErreurDescription(2, "2");
  std::string name = Nom(key, 10);
  int keys = NbCles(f);
  for (int k = 0; k < keys; ++k)
    if (bQF_MemeNom(f->aszCles[k], name.c_str(), 10)) ErreurDescription(5, "");
  if (keys >= qf::ANA_MAX_CLES) ErreurDescription(6, "");
  std::vector<int> rows;
  // Without a list of parts the key is a single item of the same name.
  std::string list = parts && parts[0] ? parts : key;
  std::size_t at = 0;
  // Blanks are dropped and empty parts skipped, so "A, ,B" gives A and B. After the last part at
  // lies past the end, which stops the loop.
  while (at <= list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string part;
    for (char ch : list.substr(at, end - at))
      if (ch != ' ') part += ch;
    at = end + 1;
    if (part.empty()) continue;
    int found = -1;
    for (int i = 0; i < f->wNbRubriques; ++i)
      if (bQF_MemeNom(f->pRubriques[i].szNom, part.c_str(), 10) && f->pRubriques[i].wNbElements == 1) found = i;
    // Also reached for an item with several elements, since only items of one element can be part
    // of a key.
    if (found < 0) ErreurDescription(2, "3");
    rows.push_back(found);
  }
  if (rows.empty()) ErreurDescription(2, "3");
  int length = 0;
  bool numeric = false;
  for (int i : rows) {
    length += wQF_TailleImage(&f->pRubriques[i]);
    numeric = numeric || !bQF_EstTexte(f->pRubriques[i].wTypeAnalyse);
  }
  // Each key adds its length and one byte to the buffer: from the initial 2, a key of 4 bytes
  // gives 7 and a following one of 10 gives 18.
  int buffer = f->wLongueurCles + length + 1;
  if (buffer >= QF_TAILLE_CLES) ErreurDescription(6, "");
  // The key list: the groups so far, this group and its end.
  std::size_t slots = 0;
  // Counts the slots in use, closing nulls included: A, B, null, C, null with two keys gives 5,
  // where the new group starts.
  for (int k = 0; k < keys; ++k) {
    while (f->ppCles[slots]) ++slots;
    ++slots;
  }
  // The extra slot stays zero and closes the new group.
  auto* list2 = Alloue<QF_Rubrique*>(slots + rows.size() + 1);
  auto* keybuf = Alloue<std::uint8_t>(static_cast<std::size_t>(buffer));
  if (!list2 || !keybuf) {
    Libere(list2);
    Libere(keybuf);
    ErreurDescription(3, "");
  }
  // Checked: now the description changes.
  std::memcpy(list2, f->ppCles, slots * sizeof(QF_Rubrique*));
  for (std::size_t i = 0; i < rows.size(); ++i) list2[slots + i] = &f->pRubriques[rows[i]];
  Libere(f->ppCles);
  f->ppCles = list2;
  Libere(f->pTamponCles);
  f->pTamponCles = keybuf;
  f->wLongueurCles = static_cast<std::uint16_t>(buffer);
  std::memset(f->aszCles[keys], ' ', 10);
  std::memcpy(f->aszCles[keys], name.c_str(), name.size());
  char len[16];
  std::snprintf(len, sizeof len, "%s%d;", numeric ? "-" : "", length);
  // The count goes up, the final semicolon gives way to a comma and the new length is added. A
  // numeric first key of 4 bytes gives "1-4;", and a text key of 10 after it "2-4,10;".
  std::string cre = keys == 0 ? std::string("1") + len
                              : std::string(1, static_cast<char>(f->szCreation[0] + 1)) +
                                    std::string(f->szCreation + 1, std::strlen(f->szCreation + 1) - 1) + "," + len;
  std::snprintf(f->szCreation, sizeof f->szCreation, "%s", cre.c_str());
  bool automatic = dup == -1 && keys == 0 && length == 4 && name == std::string(f->szPrefixe) + "CLEUNIK";
  // 'I' is the automatic key, possible only for the first key with a length of 4. A dup of 0 gives
  // 'O' and the rest 'N', including a -1 that misses the other conditions.
  f->szModeleCles[keys] = automatic ? 'I' : dup == 0 ? 'O' : 'N';
  if (automatic) f->bIdentAuto = 1;
  // Only a key made of one item marks that item: 2 when dup is 1, else 1. Items of a composite key
  // keep the mark they had.
  if (rows.size() == 1) f->pRubriques[rows[0]].wCle = dup == 1 ? 2 : 1;
  f->wType = 2;
}

}  // namespace kv
