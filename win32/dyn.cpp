// Object spaces of the Win32 runtime: the table of spaces, the slot lists,
// the objects, the check and the error box.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/msg.h"
#include "win/task.h"
#include "win32/dyn.h"
#include "win32/dyn_internal.h"

namespace kv::w32 {
namespace {

constexpr std::uint16_t MSG_FATAL = 1080;           // "2%s"
constexpr std::uint16_t MSG_PAS_DE_MEMOIRE = 1067;  // the memory layer's shortage
constexpr std::uint32_t TEXTE_MAX = 452;            // what the box can carry
constexpr DYN_Handle LIBRES = 0;                    // head of the free list
constexpr DYN_Handle OBJETS = 1;                    // head of the object list

struct Module {
  DYN_Entree* pTable = nullptr;
  std::uint16_t wNbEntrees = 0;
  std::uint16_t wPremierLibre = 1;  // the lowest entry that may be free
  std::int16_t bSilencieux = 0;
  std::int16_t bDebug = 0;
  std::uint16_t wEchec = 0;
};
Module m;

// The object blocks this module holds, with their sizes: what the system
// knows as its blocks, so that the check can tell a stray pointer.
std::unordered_map<const void*, std::size_t>& Blocs() {
  static std::unordered_map<const void*, std::size_t> blocs;
  return blocs;
}

std::string Texte(std::uint16_t id) { return pszMSG_Texte(id); }

[[noreturn]] void Penurie() {
  std::string t = Texte(MSG_PAS_DE_MEMOIRE);
  nMSG_Erreur(MSG_PAS_DE_MEMOIRE);
  win::FatalAppExit(0, t.c_str());  // a fatal message never returns; this keeps it so
}

// length + 1 zero bytes, the last keeping a text's terminator.
void* PrendBloc(std::uint32_t length) {
  std::size_t n = std::size_t{length} + 1;
  void* p = std::calloc(n, 1);
  if (!p) Penurie();
  Blocs()[p] = n;
  return p;
}

// The block resized to length + 1 bytes, growth zero-filled; null (the old
// block kept) when refused.
void* RedimBloc(void* p, std::uint32_t length) {
  auto it = Blocs().find(p);
  if (it == Blocs().end()) return nullptr;
  std::size_t old = it->second, n = std::size_t{length} + 1;
  auto* q = static_cast<std::uint8_t*>(std::realloc(p, n));
  if (!q) return nullptr;
  Blocs().erase(it);
  if (n > old) std::memset(q + old, 0, n - old);
  q[n - 1] = 0;
  Blocs()[q] = n;
  return q;
}

bool RendBloc(void* p) {
  if (!Blocs().erase(p)) return false;
  std::free(p);
  return true;
}

// --- the lists: circular through their head slot ---

void Detache(DYN_Slot* s, DYN_Handle x) {
  s[s[x].wPrecedent].wSuivant = s[x].wSuivant;
  s[s[x].wSuivant].wPrecedent = s[x].wPrecedent;
}
void EnTete(DYN_Slot* s, DYN_Handle head, DYN_Handle x) {
  s[x].wSuivant = s[head].wSuivant;
  s[x].wPrecedent = head;
  s[s[head].wSuivant].wPrecedent = x;
  s[head].wSuivant = x;
}
void EnQueue(DYN_Slot* s, DYN_Handle head, DYN_Handle x) {
  s[x].wPrecedent = s[head].wPrecedent;
  s[x].wSuivant = head;
  s[s[head].wPrecedent].wSuivant = x;
  s[head].wPrecedent = x;
}

// Grows the slot array to `count` slots; the new ones join the free list
// in front, lowest first.
void Agrandit(DYN_Espace esp, std::uint16_t count) {
  DYN_Entree& x = m.pTable[esp];
  auto* s = static_cast<DYN_Slot*>(std::realloc(x.pSlots, sizeof(DYN_Slot) * count));
  if (!s) vDynBoite(esp, nullptr, DYN_MSG_PAS_DE_PLACE);
  std::memset(s + x.wNbSlots, 0, sizeof(DYN_Slot) * (count - x.wNbSlots));
  for (std::uint32_t k = count; k-- > x.wNbSlots;) EnTete(s, LIBRES, static_cast<DYN_Handle>(k));
  x.pSlots = s;
  x.wNbSlots = count;
}

std::uint16_t Croissance(std::uint32_t wanted) {
  return static_cast<std::uint16_t>(wanted < DYN_SLOTS_MAX ? wanted : DYN_SLOTS_MAX);
}

// The free slot h becomes an object of `length` bytes at the end of the list.
DYN_Handle Occupe(DYN_Espace esp, DYN_Handle h, std::uint32_t length) {
  DYN_Entree& x = m.pTable[esp];
  DYN_Slot* s = x.pSlots;
  Detache(s, h);
  EnQueue(s, OBJETS, h);
  s[h].pBloc = PrendBloc(length);
  s[h].dwLongueur = length;
  s[h].bType = 0;
  ++x.wUtilises;
  return h;
}

// Every public operation: the last error cleared, and with the debug flag
// the space checked before and after.
class Operation {
 public:
  explicit Operation(DYN_Espace esp, bool avant = true) : esp_(esp) {
    m.wEchec = 0;
    if (m.bDebug && avant && bDynEspaceValide(esp_)) DynVerif(esp_);  // a bad handle is the call's own error
  }
  ~Operation() {
    if (m.bDebug && bDynEspaceValide(esp_)) DynVerif(esp_);
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  void Espace(DYN_Espace esp) { esp_ = esp; }

 private:
  DYN_Espace esp_;
};

DYN_Entree& Espace(DYN_Espace esp) {
  if (!bDynEspaceValide(esp)) vDynBoite(esp, Texte(DYN_MSG_HANDLE).c_str());
  return m.pTable[esp];
}

DYN_Slot& Objet(DYN_Espace esp, DYN_Handle h) {
  DYN_Entree& x = Espace(esp);
  if (!bDynObjetValide(esp, h)) vDynBoite(esp, Texte(DYN_MSG_HANDLE).c_str());
  return x.pSlots[h];
}

// Walks a list from its head for at most the slot count: the slots walked,
// or -1 when the walk leaves the array or does not come back to the head.
template <class Chaque>
std::int32_t Parcourt(const DYN_Entree& x, DYN_Handle head, bool avant, Chaque chaque) {
  const DYN_Slot* s = x.pSlots;
  std::int32_t n = 0;
  DYN_Handle k = avant ? s[head].wSuivant : s[head].wPrecedent;
  for (std::uint32_t pas = 0; pas < x.wNbSlots; ++pas) {
    if (k == head) return n;
    if (k < 2 || k >= x.wNbSlots) return -1;
    if (std::uint16_t code = chaque(s[k])) return -static_cast<std::int32_t>(code) - 1;
    ++n;
    k = avant ? s[k].wSuivant : s[k].wPrecedent;
  }
  return -1;
}

// The box's text: at most what the box carries.
void vDynTexteBoite(char* out, std::uint32_t size, DYN_Espace esp, const char* text, std::uint32_t code) {
  std::string detail = text ? text : "";  // first: the text may be the message buffer
  std::string t = Texte(DYN_MSG_PROBLEME);
  t += "\n\n-->  ";
  t += text ? detail : Texte(DYN_MSG_NUMERO) + "  " + std::to_string(code);
  if (esp) {
    t += "\n\n" + Texte(DYN_MSG_NOM_ESPACE) + "  ";
    if (bDynEspaceValide(esp))
      t.append(m.pTable[esp].szNom, strnlen(m.pTable[esp].szNom, sizeof m.pTable[esp].szNom));
    else
      t += "num\xE9ro >" + std::to_string(esp) + "<";
    t += "\n\n";
  }
  std::size_t n = t.size() < size - 1 ? t.size() : size - 1;
  std::memcpy(out, t.data(), n);
  out[n] = 0;
}

}  // namespace

// --- shared with the file module ---

void vDynBoite(DYN_Espace esp, const char* text, std::uint32_t code) {
  char t[TEXTE_MAX + 1];
  vDynTexteBoite(t, sizeof t, esp, text, code);
  nMSG_Erreur(MSG_FATAL, {t});
  win::FatalAppExit(0, t);  // the fatal message never returns; this keeps it so
}

void vDynFixeEchec(std::uint16_t code) { m.wEchec = code; }

bool bDynPlaceA(DYN_Espace esp, DYN_Handle h, std::uint32_t length) {
  DYN_Entree& x = Espace(esp);
  if (h < 2 || h >= DYN_SLOTS_MAX || (h < x.wNbSlots && x.pSlots[h].pBloc)) return false;
  if (h >= x.wNbSlots) Agrandit(esp, Croissance(std::uint32_t{h} + DYN_CROISSANCE));
  Occupe(esp, h, length);
  return true;
}

// --- module ---

[[gnu::used]] constexpr char kVersion[] = "\r\nVersionDY: 3.00 -- 27.06.95\r\n";

const char* pszDynVersion() { return kVersion; }

void vDynInit() {
  if (m.pTable) return;
  m.pTable = static_cast<DYN_Entree*>(std::calloc(DYN_CROISSANCE, sizeof(DYN_Entree)));
  if (!m.pTable) vDynBoite(0, Texte(DYN_MSG_INIT_MEMOIRE).c_str());
  m.wNbEntrees = DYN_CROISSANCE;
  m.wPremierLibre = 1;
}

void vDynFin() {
  for (DYN_Espace e = 1; e < m.wNbEntrees; ++e)
    if (m.pTable[e].wNbSlots) vDynBoite(e, Texte(DYN_MSG_PAS_LIBERE).c_str());
  std::free(m.pTable);
  m.pTable = nullptr;
  m.wNbEntrees = 0;
}

void vDynFixeSilencieux(std::int16_t on) { m.bSilencieux = on; }
std::int16_t bDynSilencieux() { return m.bSilencieux; }
void vDynFixeDebug(std::int16_t on) { m.bDebug = on; }
std::int16_t bDynDebug() { return m.bDebug; }
std::uint16_t bDynEchec() { return m.wEchec; }

DYN_Entree* pDynEntree(DYN_Espace esp) {
  return m.pTable && esp > 0 && esp < m.wNbEntrees ? &m.pTable[esp] : nullptr;
}

bool bDynEspaceValide(DYN_Espace esp) {
  DYN_Entree* x = pDynEntree(esp);
  return x && x->wNbSlots && x->pSlots;
}

bool bDynObjetValide(DYN_Espace esp, DYN_Handle h) {
  return bDynEspaceValide(esp) && h >= 2 && h < m.pTable[esp].wNbSlots && m.pTable[esp].pSlots[h].pBloc;
}

// --- spaces ---

DYN_Espace hDynCreeEspace(std::uint16_t capacity) {
  Operation op(0);
  if (!capacity) capacity = DYN_CAPACITE_DEFAUT;
  if (capacity > DYN_CAPACITE_MAX) capacity = DYN_CAPACITE_MAX;
  DYN_Espace e = m.wPremierLibre ? m.wPremierLibre : 1;
  while (e < m.wNbEntrees && m.pTable[e].wNbSlots) ++e;
  if (e >= m.wNbEntrees) {
    std::uint32_t n = std::uint32_t{m.wNbEntrees ? m.wNbEntrees : 1u} + DYN_CROISSANCE;
    auto* t = n <= 0xFFFF ? static_cast<DYN_Entree*>(std::realloc(m.pTable, sizeof(DYN_Entree) * n)) : nullptr;
    if (!t) vDynBoite(0, nullptr, DYN_MSG_PAS_DE_PLACE);
    std::memset(t + m.wNbEntrees, 0, sizeof(DYN_Entree) * (n - m.wNbEntrees));
    m.pTable = t;
    m.wNbEntrees = static_cast<std::uint16_t>(n);
  }
  std::uint16_t count = static_cast<std::uint16_t>(capacity + 2);
  auto* s = static_cast<DYN_Slot*>(std::calloc(count, sizeof(DYN_Slot)));
  if (!s) vDynBoite(0, nullptr, DYN_MSG_PAS_DE_PLACE);
  s[OBJETS].wSuivant = s[OBJETS].wPrecedent = OBJETS;
  for (std::uint32_t k = count; k-- > 2;) EnTete(s, LIBRES, static_cast<DYN_Handle>(k));
  m.pTable[e] = DYN_Entree{s, {}, 0, count};
  m.wPremierLibre = static_cast<std::uint16_t>(e + 1);
  op.Espace(e);
  return e;
}

void vDynNommeEspace(DYN_Espace esp, const char* tag) {
  Operation op(esp);
  DYN_Entree& x = Espace(esp);
  std::memset(x.szNom, 0, sizeof x.szNom);
  if (tag) std::memcpy(x.szNom, tag, strnlen(tag, sizeof x.szNom));
}

void vDynLibereEspace(DYN_Espace esp) {
  Operation op(esp);
  DYN_Entree& x = Espace(esp);
  op.Espace(0);
  Parcourt(x, OBJETS, true, [](const DYN_Slot& s) {
    RendBloc(s.pBloc);
    return std::uint16_t{0};
  });
  std::free(x.pSlots);
  x = DYN_Entree{};
  if (esp < m.wPremierLibre) m.wPremierLibre = esp;
}

std::int16_t bDynCompacteEspace(DYN_Espace esp, std::uint16_t) {
  Operation op(esp);
  Espace(esp);
  return 0;  // objects are blocks of their own: nothing to gather
}

std::uint16_t nDynNbSlots(DYN_Espace esp) { return bDynEspaceValide(esp) ? m.pTable[esp].wNbSlots : 0; }

// --- objects ---

DYN_Handle hDynAjoute(DYN_Espace esp, std::uint32_t length) {
  Operation op(esp);
  DYN_Entree* x = &Espace(esp);
  if (x->pSlots[LIBRES].wSuivant == LIBRES) {
    if (x->wNbSlots >= DYN_SLOTS_MAX) return 0;  // the space cannot grow
    Agrandit(esp, Croissance(std::uint32_t{x->wNbSlots} + DYN_CROISSANCE));
  }
  DYN_Handle h = x->pSlots[LIBRES].wSuivant;
  if (h < 2 || h >= x->wNbSlots) vDynBoite(esp, "Objet invalide");
  if (x->pSlots[h].pBloc) vDynBoite(esp, "Objet d\xE9j\xE0 allou\xE9");
  return Occupe(esp, h, length);
}

DYN_Handle hDynAjouteHandle(DYN_Espace esp, std::uint32_t length, DYN_Handle h) {
  Operation op(esp);
  DYN_Entree& x = Espace(esp);
  if (h < 2 || (h < x.wNbSlots && x.pSlots[h].pBloc)) vDynBoite(esp, Texte(DYN_MSG_HANDLE).c_str());
  return bDynPlaceA(esp, h, length) ? h : 0;
}

DYN_Handle hDynAjouteChaine(DYN_Espace esp, const char* text) {
  if (!text) text = "";
  return hDynAjouteCopie(esp, static_cast<std::uint32_t>(std::strlen(text) + 1), text);
}

DYN_Handle hDynAjouteCopie(DYN_Espace esp, std::uint32_t length, const void* buffer) {
  DYN_Handle h = hDynAjoute(esp, length);
  Operation op(esp, false);
  if (h && length && buffer) std::memcpy(m.pTable[esp].pSlots[h].pBloc, buffer, length);
  return h;
}

DYN_Handle hDynDuplique(DYN_Espace esp, DYN_Handle h) {
  if (!h) return 0;
  std::uint32_t length = Objet(esp, h).dwLongueur;
  DYN_Handle d = hDynAjoute(esp, length);
  Operation op(esp, false);
  const DYN_Slot* s = m.pTable[esp].pSlots;  // the array may have grown
  if (d && length) std::memcpy(s[d].pBloc, s[h].pBloc, length);
  return d;
}

std::int16_t bDynLibere(DYN_Espace esp, DYN_Handle h) {
  Operation op(esp);
  if (!h) return 1;
  DYN_Entree& x = Espace(esp);
  if (!bDynObjetValide(esp, h) || !x.wUtilises || !RendBloc(x.pSlots[h].pBloc))
    vDynBoite(esp, Texte(DYN_MSG_HANDLE).c_str());
  DYN_Slot* s = x.pSlots;
  Detache(s, h);
  EnTete(s, LIBRES, h);
  s[h].pBloc = nullptr;
  s[h].dwLongueur = 0;
  s[h].bType = 0;
  --x.wUtilises;
  return 1;
}

void vDynRedimensionne(DYN_Espace esp, DYN_Handle h, std::uint32_t length) {
  Operation op(esp);
  DYN_Slot& s = Objet(esp, h);
  void* q = RedimBloc(s.pBloc, length);
  if (!q) vDynBoite(esp, Texte(DYN_MSG_HANDLE).c_str());
  s.pBloc = q;
  s.dwLongueur = length;
}

std::int16_t bDynDeplaceObjet(DYN_Espace esp, DYN_Handle target, DYN_Handle source) {
  if (target == source) return 1;
  std::uint32_t length = Objet(esp, source).dwLongueur;
  Objet(esp, target);
  vDynRedimensionne(esp, target, length);
  const DYN_Slot* s = m.pTable[esp].pSlots;
  if (length) std::memcpy(s[target].pBloc, s[source].pBloc, length);
  return bDynLibere(esp, source);
}

DYN_Handle hDynFixeChaine(DYN_Espace esp, DYN_Handle h, const char* text) {
  if (!text || !*text) {
    if (h) bDynLibere(esp, h);
    return 0;
  }
  if (!h) return hDynAjouteChaine(esp, text);
  std::string t = text;  // the text may lie in the object itself
  vDynRedimensionne(esp, h, static_cast<std::uint32_t>(t.size() + 1));
  std::memcpy(m.pTable[esp].pSlots[h].pBloc, t.c_str(), t.size() + 1);
  return h;
}

// The part is assembled in a buffer sized from the part itself.
DYN_Handle hDynFixeGauche(DYN_Espace esp, DYN_Handle h, const char* text, std::uint32_t n) {
  if (!text) text = "";
  return hDynFixeChaine(esp, h, std::string(text, strnlen(text, n)).c_str());
}

DYN_Handle hDynFixeDroite(DYN_Espace esp, DYN_Handle h, const char* text, std::uint32_t n) {
  std::string t = text ? text : "";
  return hDynFixeChaine(esp, h, n >= t.size() ? t.c_str() : t.substr(t.size() - n).c_str());
}

DYN_Handle hDynFixeMilieu(DYN_Espace esp, DYN_Handle h, const char* text, std::uint32_t start, std::uint32_t n) {
  std::string t = text ? text : "";
  return hDynFixeChaine(esp, h, start >= t.size() ? "" : t.substr(start, n).c_str());
}

std::uint32_t nDynTaille(DYN_Espace esp, DYN_Handle h) {
  Operation op(esp);
  return h ? Objet(esp, h).dwLongueur : 0;
}

void* pDynObjet(DYN_Espace esp, DYN_Handle h) {
  Operation op(esp);
  return h ? Objet(esp, h).pBloc : nullptr;
}

void vDynFixeType(DYN_Espace esp, DYN_Handle h, std::uint8_t type) {
  Operation op(esp);
  Objet(esp, h).bType = type;
}

std::int16_t nDynType(DYN_Espace esp, DYN_Handle h) {
  Operation op(esp);
  return Objet(esp, h).bType;
}

// --- the check ---

std::uint16_t wDynControle(DYN_Espace esp) {
  DYN_Entree* x = pDynEntree(esp);
  if (!x || !x->pSlots) return 1;
  if (!x->wNbSlots) return 7;
  std::int32_t objets = Parcourt(*x, OBJETS, true, [](const DYN_Slot& s) -> std::uint16_t {
    auto it = Blocs().find(s.pBloc);
    if (!s.pBloc || it == Blocs().end()) return 2;
    return it->second < s.dwLongueur ? 3 : 0;
  });
  if (objets < -1) return static_cast<std::uint16_t>(-objets - 1);
  if (objets != x->wUtilises) return 4;
  auto libre = [](const DYN_Slot& s) -> std::uint16_t { return s.pBloc ? 5 : 0; };
  std::int32_t libres = Parcourt(*x, LIBRES, true, libre);
  if (libres == -6) return 5;
  if (libres < 0 || x->wNbSlots - objets - libres != 2) return 6;
  if (Parcourt(*x, OBJETS, false, [](const DYN_Slot&) { return std::uint16_t{0}; }) != x->wUtilises) return 8;
  libres = Parcourt(*x, LIBRES, false, [](const DYN_Slot&) { return std::uint16_t{0}; });
  if (libres < 0 || objets + libres != x->wNbSlots - 2) return 9;
  return 0;
}

std::uint16_t DynVerif(DYN_Espace esp) {
  std::uint16_t code = wDynControle(esp);
  m.wEchec = code;
  if (code) {
    char t[40];
    std::snprintf(t, sizeof t, "Erreur %d dans DynVerif", code);
    vDynBoite(esp, t);
  }
  return code;
}

}  // namespace kv::w32
