// The class layer. Class records are cells of the client's class cell block,
// reached from the class table by far pointers; their lists and the table
// are growable collections on memory blocks. Nothing of it holds a native
// address, so that a client's data segment copies as bytes.
#include "sb/classes.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/cell.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "sb/composants.h"
#include "sb/etat.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "win/memory.h"
#include "win/msgbox.h"

namespace kv {
namespace {

constexpr char kSource[] = "SBOBJET";
constexpr std::uint16_t TABLE_PAS = 50;
constexpr std::uint16_t ANCETRES_PAS = 2, MEMBRES_PAS = 5, METHODES_PAS = 5;
constexpr std::uint16_t CELLULES_OCTETS = 870, CELLULES_CROISSANCE = 4350;
constexpr std::uint16_t INSTANCES_SEUIL = 5000, INSTANCES_CROISSANCE = 30000;
constexpr std::uint16_t COMPOSANTS_PAS = 4, PROCEDURES_PAS = 5;
constexpr std::uint8_t CELLULE_PRISE = 0x55;  // mark before a handed-out cell

// A declared component: the compiled components loaded, or code declared directly.
#pragma pack(push, 1)
struct Composant {
  win::FARPTR lpOuverture;    // opening code
  win::FARPTR lpFermeture;    // closing code
  win::FARPTR lpEspace;       // object space of the component (dwDynReference)
  std::uint16_t hRacine;      // its root object
  WR_Collection stProcedures; // far pointers to the procedure sets
};
#pragma pack(pop)

struct ClassesGlobals {
  WR_Collection stTable;       // far pointers to the class records
  win::FARPTR lpCellules;      // the class cell block
  WR_Collection stComposants;  // Composant rows, in declaration order
  std::uint16_t bCharge;       // the components' classes are loaded
};

win::PerClient<ClassesGlobals> g(KvSegment());

// Every change of a class, its lists or the table forgets the members and
// methods the opcodes found.
void Change() { ++E().dwGenResolutions; }

// Typed view of a collection's rows. Take it again after an append, since growth may move the
// rows.
template <class T>
T* Elements(const WR_Collection& c) {
  return static_cast<T*>(pWrCollElements(&c));
}

CEL_Bloc* BlocCellules(win::FARPTR fp) {
  return static_cast<CEL_Bloc*>(win::PtrFromFar(fp, sizeof(CEL_Bloc)));
}

WR_Classe* Cl(win::FARPTR fp) {
  auto* c = static_cast<WR_Classe*>(win::PtrFromFar(fp, sizeof(WR_Classe)));
  if (!c) Probleme("pstClass!=NULL", kSource, __LINE__);
  return c;
}

// Handles count from 1: handle 1 is row 0 of the table, and the number of rows is the highest
// valid handle. The public functions that take a class handle mostly pass through this check.
WR_Classe* C(std::uint16_t h) {
  if (h == HNOCLASS) Probleme("hClass!=HNOCLASS", kSource, __LINE__);
  if (h > g->stTable.wNombre) Probleme("hClass<=gstClasses.wCount", kSource, __LINE__);
  return Cl(Elements<win::FARPTR>(g->stTable)[h - 1]);
}

// A text that is too long is cut, and the rest of the field is zeroed, which supplies the
// terminator: a name of 5 characters is followed by 16 zero bytes.
void CopieNom(char (&out)[21], const char* text, std::size_t n) {
  if (n > WR_NOM_CLASSE) n = WR_NOM_CLASSE;
  std::memcpy(out, text, n);
  std::memset(out + n, 0, sizeof out - n);
}

// Names compare byte for byte; a stored name is always terminated.
bool MemeNom(const char (&a)[21], const char* b) { return std::strncmp(a, b, sizeof a) == 0; }

// Searches in table order with case respected, and returns null for an unknown name. Trouve and
// the image loader call it before they make a class, which keeps names unique in the table.
WR_Classe* ParNom(const char* n) {
  const ClassesGlobals& s = *g;
  auto* t = Elements<win::FARPTR>(s.stTable);
  for (std::uint16_t i = 0; i < s.stTable.wNombre; ++i) {
    WR_Classe* c = Cl(t[i]);
    if (MemeNom(c->szNom, n)) return c;
  }
  return nullptr;
}

WR_Classe* Nouvelle(const char* n, std::uint16_t flags) {
  Change();
  ClassesGlobals& s = *g;
  CEL_Bloc* cells = BlocCellules(s.lpCellules);
  auto* c = static_cast<WR_Classe*>(pCEL_AlloueCellule(cells));
  if (!c) Echec(2604);
  win::FARPTR fp = win::FarFromPtr(c);
  // The table keeps a far pointer to the cell, not the record, so the record stays put when the
  // table grows. If the append fails, the cell is given back before the error is raised.
  if (!pWrCollAjouteCopie(&s.stTable, &fp)) {
    bCEL_LibereCellule(cells, c);
    Echec(2604);
  }
  std::memset(c, 0, sizeof *c);
  // The row is already appended, so the count is the new class's 1-based handle: the third class
  // sits in row 2 and gets handle 3, which C() maps back to row 2.
  c->hClasse = s.stTable.wNombre;
  c->wFlag = flags;
  CopieNom(c->szNom, n, std::strlen(n));
  vWrCollInit(&c->stAncetres, sizeof(WR_AncetreClasse), ANCETRES_PAS);
  vWrCollInit(&c->stMembres, sizeof(WR_MembreClasse), MEMBRES_PAS);
  vWrCollInit(&c->stMethodes, sizeof(WR_MethodeClasse), METHODES_PAS);
  // An instance begins with 2 bytes holding its class handle, so even a class with no ancestors or
  // members has size 2, and the first part starts at offset 2.
  c->wTaille = 2;
  return c;
}

// The class of that name, made undefined when unknown. When `user` needs
// its size (an ancestor, a member held in place) it becomes pending while
// that class is not laid out, or is `user` itself, which the layout then
// finds to be a cycle (an instance cannot hold itself). A pointer member
// needs only 4 bytes, whatever its class.
WR_Classe* Trouve(const char* n, WR_Classe* user, bool needsSize) {
  WR_Classe* c = ParNom(n);
  if (!c) c = Nouvelle(n, CLF_UNDEFINED);
  if (needsSize && (c == user || (c->wFlag & (CLF_PENDING | CLF_UNDEFINED)))) user->wFlag |= CLF_PENDING;
  return c;
}

// Appends a row to one of a class's lists. Going through here keeps the resolution counter in step
// with the list, and a failed append raises error 2604 instead of returning null.
void* Ajoute(WR_Collection* c, const void* element) {
  Change();
  void* e = pWrCollAjouteCopie(c, element);
  if (!e) Echec(2604);
  return e;
}

// Bounds-checked reader of a class image.
struct Lecteur {
  const std::uint8_t* p;
  // n is the limit of reading and i the current position. The loader narrows n to the size the
  // image states about itself once it has read that size.
  std::uint32_t n, i = 0;
  std::uint8_t Octet() {
    if (i >= n) Probleme("image de classe tronqu\xE9" "e", kSource, __LINE__);
    return p[i++];
  }
  void Texte(char (&out)[21]) {
    std::uint8_t k = Octet();
    // A text is a length byte followed by that many characters without a terminator. The length is
    // checked against both the image and the name field before anything is copied.
    if (i + k > n || k > WR_NOM_CLASSE) Probleme("nom de classe", kSource, __LINE__);
    CopieNom(out, reinterpret_cast<const char*>(p + i), k);
    i += k;
  }
  void Bloc(void* out, std::uint32_t k) {
    if (i + k > n) Probleme("image de classe tronqu\xE9" "e", kSource, __LINE__);
    std::memcpy(out, p + i, k);
    i += k;
  }
};

// Gives a pending class its offsets and size, depth first: the classes it contains are laid out
// before their sizes are added. CLF_DRAFT marks a class whose layout has begun, so meeting it
// again while still pending means that it contains itself, which is error 4231. The draft mark
// stays set afterwards; the pending test in front of it keeps a finished class from being taken
// for a cycle.
void Dispose(WR_Classe* c) {
  if (!(c->wFlag & CLF_PENDING)) return;
  if (c->wFlag & CLF_DRAFT) {
    if (c->lpOuverture) vWrFixeLocalisation(win::PtrFromFar(c->lpOuverture), 0);
    EchecTexte(4231, c->szNom, 0);
  }
  c->wFlag |= CLF_DRAFT;
  // The sum is kept in 32 bits so that an overflow of the 16-bit offsets can still be seen at the
  // end. With one ancestor of 10 bytes and one member of 4, the ancestor lies at 2, the member at
  // 12, and the class takes 16.
  std::uint32_t off = 2;
  auto* a = Elements<WR_AncetreClasse>(c->stAncetres);
  for (std::uint16_t i = 0; i < c->stAncetres.wNombre; ++i) {
    WR_Classe* p = Cl(a[i].lpClasse);
    if (p->wFlag & CLF_UNDEFINED) EchecTexte(4207, p->szNom, 0);
    Dispose(p);
    a[i].wOffset = static_cast<std::uint16_t>(off);
    off += p->wTaille;
  }
  auto* m = Elements<WR_MembreClasse>(c->stMembres);
  for (std::uint16_t i = 0; i < c->stMembres.wNombre; ++i) {
    if (m[i].lpClasse) {
      WR_Classe* p = Cl(m[i].lpClasse);
      if (p->wFlag & CLF_UNDEFINED) EchecTexte(4207, p->szNom, 0);
      // A pointer member requires its class to be defined but not laid out. Two classes may thus
      // point to each other, while holding each other in place is a cycle.
      if (!m[i].stTyp.bPtr) Dispose(p);
    }
    m[i].wOffset = static_cast<std::uint16_t>(off);
    // The size is asked for after Dispose, since a member held in place depends on the final size
    // of its class.
    off += wWrTailleValeur(&m[i].stTyp, false);
  }
  // Offsets are 16-bit and an instance is one block.
  if (off > MEM_TAILLE_MAX) Echec(4221);
  c->wTaille = static_cast<std::uint16_t>(off);
  c->wFlag &= static_cast<std::uint16_t>(~CLF_PENDING);
}

// Lays out the pending classes, pass after pass, until a pass finds none;
// every class must then be defined.
void Dispositions() {
  // Offsets and sizes are about to change, so earlier resolutions are dropped first. The table
  // rows are fetched again in each pass, and the loop ends with a pass that finds nothing pending.
  Change();
  const ClassesGlobals& s = *g;
  for (bool pending = true; pending;) {
    pending = false;
    auto* t = Elements<win::FARPTR>(s.stTable);
    for (std::uint16_t i = 0; i < s.stTable.wNombre; ++i) {
      WR_Classe* c = Cl(t[i]);
      if (c->wFlag & CLF_PENDING) {
        Dispose(c);
        pending = true;
      }
    }
  }
  // A class named only by pointer members does not make its user pending, so Dispose may never
  // come across it. This sweep is what reports such a class when it is still undefined.
  auto* t = Elements<win::FARPTR>(s.stTable);
  for (std::uint16_t i = 0; i < s.stTable.wNombre; ++i)
    if (WR_Classe* c = Cl(t[i]); c->wFlag & CLF_UNDEFINED) EchecTexte(4207, c->szNom, 0);
}

// Own list first, then ancestors; the offset adds the parts crossed.
template <class F>
std::int32_t Cherche(WR_Classe* c, bool inside, F match) {
  // The matcher returns an offset of 0 or more for a hit and -1 otherwise, so the class's own list
  // hides the same name in an ancestor.
  if (std::int32_t r = match(c, inside); r >= 0) return r;
  auto* a = Elements<WR_AncetreClasse>(c->stAncetres);
  for (std::uint16_t i = 0; i < c->stAncetres.wNombre; ++i) {
    // From outside, a non-public ancestor is skipped with everything behind it. From inside, the
    // class may go through its own non-public ancestors, but the search below them runs as
    // outside, so their non-public names stay hidden.
    if (!inside && !a[i].bPublic) continue;
    std::int32_t r = Cherche(Cl(a[i].lpClasse), false, match);
    // Each level adds the place of the ancestor's part: a member at 6 in an ancestor that lies at
    // 12 is found at 18. The first ancestor with a hit wins, in list order.
    if (r >= 0) return r + a[i].wOffset;
  }
  return -1;
}

void Majuscules(char (&s)[21]) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

void VideListe(WR_Collection* c) {
  vWrCollVide(c);
  vWrCollAjuste(c);
}

void LibereClasse(WR_Classe* c, CEL_Bloc* cells) {
  Change();
  // The lists and the instance block are reached through the record, so they go before the cell
  // that holds it.
  VideListe(&c->stAncetres);
  VideListe(&c->stMembres);
  VideListe(&c->stMethodes);
  if (c->lpInstances) {
    CEL_Bloc* inst = BlocCellules(c->lpInstances);
    std::int32_t left = lCEL_NombreCellules(inst);
    // Instances still allocated are reported in debug mode only. Their block is released either
    // way, without running any destruction walk over them.
    if (left > 0 && bWrModeDebug()) {
      char text[200];
      std::snprintf(text, sizeof text, "%s",
                    pszMSG_Texte(4232, {c->szNom, static_cast<std::uint32_t>(left)}));
      char title[40];
      std::snprintf(title, sizeof title, "%s", pszMSG_Texte(2580));
      win::MessageBox(0, text, title, win::MB_OK);
    }
    if (!bCEL_LibereBloc(inst)) nWrProbleme("FALSE", kSource, __LINE__);
    c->lpInstances = 0;
  }
  if (!bCEL_LibereCellule(cells, c)) nWrProbleme("FALSE", kSource, __LINE__);
}

// The cell starting one byte before `record` is one the chain handed out.
bool CelluleVivante(const CEL_Bloc* chain, const void* record) {
  // The mark byte sits just before the record. Addresses are compared as integers because the
  // record may lie in none of the chain's blocks.
  auto cell = reinterpret_cast<std::uintptr_t>(record) - 1;
  for (const CEL_Bloc* b = chain; b; b = b->lpSuivant ? BlocCellules(b->lpSuivant) : nullptr) {
    auto first = reinterpret_cast<std::uintptr_t>(b) + sizeof(CEL_Bloc);
    if (cell < first || cell >= first + std::uintptr_t{b->wCapacite} * b->wCellSize) continue;
    // Being inside the block is not enough: the distance must be a whole number of cells and the
    // mark must be there. With cells of 11 bytes, distances 0, 11 and 22 can match, while 12
    // points into the middle of a cell.
    return (cell - first) % b->wCellSize == 0 && *reinterpret_cast<const std::uint8_t*>(cell) == CELLULE_PRISE;
  }
  return false;
}

// The method name of a procedure set: its module name up to the '.', the
// English constructor and destructor names in their French form, upper case.
void NomMethode(void* module, char (&out)[21], std::uint16_t* flags) {
  const char* n = pszWrNomEtFlags(module, flags);
  const char* dot = std::strchr(n, '.');
  if (!dot) Probleme("pzPoint!=NULL", kSource, __LINE__);
  std::size_t k = static_cast<std::size_t>(dot - n);
  // The length is tested along with the text so that only the exact name is replaced; a longer
  // name that begins the same way stays as it is. The replacement is one character longer, hence
  // the new k.
  if (k == 11 && strncasecmp(n, "CONSTRUCTOR", k) == 0) {
    n = "CONSTRUCTEUR";
    k = 12;
  } else if (k == 10 && strncasecmp(n, "DESTRUCTOR", k) == 0) {
    n = "DESTRUCTEUR";
    k = 11;
  }
  if (k > WR_NOM_CLASSE) Probleme("STRLEN(pszName)<=SMETHODNAME", kSource, __LINE__);
  CopieNom(out, n, k);
  // Methods are stored in upper case whatever the module name looks like. Lookups compare byte for
  // byte, so they must bring the name in upper case.
  Majuscules(out);
}

// Loads the class image carried by the component's opening code, then ties the component's codes,
// object space and root to the class and adds one method for each procedure set. A component whose
// opening code is absent or has no class table raises error 4207.
void ChargeComposant(const Composant& comp) {
  Change();
  void* ouverture = comp.lpOuverture ? win::PtrFromFar(comp.lpOuverture) : nullptr;
  std::uint8_t* ct = ouverture ? pWrTableClasses(ouverture) : nullptr;
  if (!ct) {
    if (ouverture) vWrFixeLocalisation(ouverture, 0);
    Echec(4207);
  }
  std::uint8_t* cst = pWrConstantes(ouverture);
  const WR_InfoModule* info = pWrInfoModule(ouverture);
  WR_VERIFIE(cst != nullptr && info != nullptr);
  std::uint16_t off;
  // The class table starts with the 16-bit offset of the image within the module's constants. The
  // image may use what lies from there to the end of the constants, and that remainder is passed
  // on as its limit.
  std::memcpy(&off, ct, 2);
  if (off >= info->nConst) Probleme("image de classe hors des constantes", kSource, __LINE__);
  WR_Classe* c = C(hWrChargeImageClasse(cst + off, info->nConst - off));
  c->lpOuverture = comp.lpOuverture;
  c->lpFermeture = comp.lpFermeture;
  c->lpComposant = comp.lpEspace;
  c->hRacine = comp.hRacine;
  auto* sets = Elements<win::FARPTR>(comp.stProcedures);
  for (std::uint16_t i = 0; i < comp.stProcedures.wNombre; ++i) {
    WR_MethodeClasse m{};
    std::uint16_t flags;
    NomMethode(win::PtrFromFar(sets[i]), m.szNom, &flags);
    // The low byte of the module's flags becomes the visibility; anything but 0 makes the method
    // public.
    m.bPublic = static_cast<std::uint8_t>(flags & 0xFF);
    m.lpCode = sets[i];
    Ajoute(&c->stMethodes, &m);
  }
}

}  // namespace

bool bWrInitClasses() {
  Change();
  // A new client's data is a copy of another's: the table is made anew.
  ClassesGlobals& s = *g;
  // The collections are initialised, not emptied: the copied headers still describe rows of the
  // other client, which must not be released here.
  vWrCollInit(&s.stTable, sizeof(win::FARPTR), TABLE_PAS);
  vWrCollInit(&s.stComposants, sizeof(Composant), COMPOSANTS_PAS);
  s.bCharge = 0;
  CEL_Bloc* b = pstCEL_CreeBloc(sizeof(WR_Classe), CELLULES_OCTETS, CELLULES_CROISSANCE);
  s.lpCellules = b ? win::FarFromPtr(b) : 0;
  return b != nullptr;
}

void vWrFinClasses() {
  Change();
  ClassesGlobals& s = *g;
  CEL_Bloc* cells = s.lpCellules ? BlocCellules(s.lpCellules) : nullptr;
  auto* t = Elements<win::FARPTR>(s.stTable);
  // The classes go first because their records live in cells of the block released last, and each
  // record is needed to reach its lists and instances. The procedure lists likewise go before the
  // component rows that hold them.
  for (std::uint16_t i = 0; i < s.stTable.wNombre; ++i) LibereClasse(Cl(t[i]), cells);
  VideListe(&s.stTable);
  auto* comps = Elements<Composant>(s.stComposants);
  for (std::uint16_t i = 0; i < s.stComposants.wNombre; ++i) VideListe(&comps[i].stProcedures);
  VideListe(&s.stComposants);
  if (cells && !bCEL_LibereBloc(cells)) nWrProbleme("FALSE", kSource, __LINE__);
  s.lpCellules = 0;
}

// Records a component for vWrChargeClasses to load later; no class is made here. The opening and
// closing codes may be null and are then kept as 0, but a null procedure set, or a pointer without
// a far form, makes the declaration fail.
bool bWrDeclareComposant(void* opening, void* closing, dyn::Espace space, std::uint16_t root,
                         void* const* methods, std::uint16_t n) {
  auto far = [](const void* p, bool* ok) {
    win::FARPTR fp = p ? win::FarFromPtr(p) : 0;
    if (p && !fp) *ok = false;
    return fp;
  };
  bool ok = true;
  Composant comp{far(opening, &ok), far(closing, &ok), dyn::dwDynReference(space), root, {}};
  vWrCollInit(&comp.stProcedures, sizeof(win::FARPTR), PROCEDURES_PAS);
  for (std::uint16_t i = 0; ok && i < n; ++i) {
    win::FARPTR fp = far(methods[i], &ok);
    ok = ok && fp && pWrCollAjouteCopie(&comp.stProcedures, &fp);
  }
  // On success the appended row takes over the procedure list, so the list is released here only
  // when the declaration failed.
  if (ok && pWrCollAjouteCopie(&g->stComposants, &comp)) return true;
  VideListe(&comp.stProcedures);
  return false;
}

// Builds a class from its image: a 16-bit total size, the class name, then entries that each begin
// with a flag byte. Bit 0x01 marks an ancestor and otherwise the entry is a member, 0x02 makes it
// public, 0x08 says that a class name follows the member's type, and 0x04 ends the image. Returns
// the class's handle.
std::uint16_t hWrChargeImageClasse(const std::uint8_t* image, std::uint32_t avail) {
  Change();
  Lecteur r{image, avail};
  std::uint16_t size;
  r.Bloc(&size, 2);
  if (size > avail) Probleme("wImgSize<=avail", kSource, __LINE__);
  // From here on the reader is bound by the image's own size, so it cannot run on into the
  // constants behind it.
  r.n = size;
  char nom[21];
  r.Texte(nom);
  WR_Classe* c = ParNom(nom);
  if (c) {
    // A second image of the same class would append a second set of
    // members: it is refused.
    if (!(c->wFlag & CLF_UNDEFINED)) Probleme("pstClass->wFlag&CLF_UNDEFINED", kSource, __LINE__);
    // A class that others have already named is completed in its existing record, so the handle
    // and the far pointers they hold stay right.
    c->wFlag &= static_cast<std::uint16_t>(~CLF_UNDEFINED);
  } else {
    c = Nouvelle(nom, 0);
  }
  std::uint32_t off = c->wTaille;
  for (;;) {
    std::uint8_t f = r.Octet();
    if (f & 0x04) break;
    if (f & 0x01) {
      char an[21];
      r.Texte(an);
      WR_Classe* a = Trouve(an, c, true);
      WR_AncetreClasse e{win::FarFromPtr(a), static_cast<std::uint8_t>((f & 0x02) != 0),
                         static_cast<std::uint16_t>(off)};
      Ajoute(&c->stAncetres, &e);
      // An ancestor not yet laid out still has a provisional size, often 2, so the offsets that
      // follow are provisional too. Trouve has then marked this class pending, and Dispose
      // computes them again.
      off += a->wTaille;
      continue;
    }
    WR_MembreClasse m{};
    r.Texte(m.szNom);
    r.Bloc(&m.stTyp, sizeof m.stTyp);
    if (f & 0x08) {
      char cn[21];
      r.Texte(cn);
      WR_Classe* mc = Trouve(cn, c, !m.stTyp.bPtr);
      m.lpClasse = win::FarFromPtr(mc);
      // For a member of a class type, wLng carries the class's handle. It is set before the size
      // of the member is asked for below.
      m.stTyp.wLng = mc->hClasse;
    }
    m.bPublic = (f & 0x02) != 0;
    m.wOffset = static_cast<std::uint16_t>(off);
    Ajoute(&c->stMembres, &m);
    off += wWrTailleValeur(&m.stTyp, false);
  }
  // The end flag must fall exactly at the stated size; bytes left over are as much an error as a
  // truncated image.
  if (r.i != size) Probleme("wImgSize==(WORD)(p-(LPSTR)pClImg)", kSource, __LINE__);
  // A pending class gets its size from its layout; one complete now must
  // fit one block, as its offsets must fit 16 bits.
  if (off > MEM_TAILLE_MAX && !(c->wFlag & CLF_PENDING)) Echec(4221);
  // A pending class may exceed the limit on provisional sizes, so the value is capped to fit the
  // field until Dispose replaces it.
  c->wTaille = static_cast<std::uint16_t>(off > MEM_TAILLE_MAX ? MEM_TAILLE_MAX : off);
  // An image read once code runs is laid out at once: no later pass would.
  if (g->bCharge) Dispositions();
  return c->hClasse;
}

// Every component is loaded before any layout, so a class may name one declared later. bCharge is
// set last: while it is 0, loading an image leaves the layout to the common pass, and afterwards
// each image is laid out as it is loaded.
void vWrChargeClasses() {
  if (!bCMP_DeclareClasses()) Echec(2604);
  ClassesGlobals& s = *g;
  auto* comps = Elements<Composant>(s.stComposants);
  for (std::uint16_t i = 0; i < s.stComposants.wNombre; ++i) ChargeComposant(comps[i]);
  Dispositions();
  s.bCharge = 1;
}

// Returns the offset, within an instance of cls, of the part whose class holds the method, 0 for
// cls itself, or -1. On failure reason is 1 for a method found but not public, 2 for a member of
// that name, and 0 for an unknown name.
std::int32_t nWrMethodeClasse(
std::uint16_t cls, const char* name, bool inside, void** code, std::int16_t* reason) {
  *reason = 0;
  std::int32_t r = Cherche(C(cls), inside, [&](WR_Classe* c, bool in) -> std::int32_t {
    auto* m = Elements<WR_MethodeClasse>(c->stMethodes);
    for (std::uint16_t i = 0; i < c->stMethodes.wNombre; ++i)
      if (MemeNom(m[i].szNom, name)) {
        // A refusal counts as a miss, so the search goes on in the ancestors and may still find a
        // public method of that name.
        if (!in && !m[i].bPublic) {
          *reason = 1;
          return -1;
        }
        *code = win::PtrFromFar(m[i].lpCode);
        return 0;
      }
    auto* b = Elements<WR_MembreClasse>(c->stMembres);
    for (std::uint16_t i = 0; i < c->stMembres.wNombre; ++i)
      if (MemeNom(b[i].szNom, name)) *reason = 2;
    return -1;
  });
  // A class passed on the way may have left a reason behind; a hit elsewhere cancels it.
  if (r >= 0) *reason = 0;
  return r;
}

// Works like nWrMethodeClasse with the roles exchanged: the result is the member's offset in the
// whole instance, type points at its stored type, and reason 2 means that the name is a method.
std::int32_t nWrMembreClasse(std::uint16_t cls, const char* name, bool inside, const WR_Type** type,
                             std::int16_t* reason) {
  *reason = 0;
  // The upper-case name, which methods are named by, is made only when a
  // list holds no member of that name.
  char up[21];
  bool upMade = false;
  std::int32_t r = Cherche(C(cls), inside, [&](WR_Classe* c, bool in) -> std::int32_t {
    auto* m = Elements<WR_MembreClasse>(c->stMembres);
    for (std::uint16_t i = 0; i < c->stMembres.wNombre; ++i)
      if (MemeNom(m[i].szNom, name)) {
        if (!in && !m[i].bPublic) {
          *reason = 1;
          return -1;
        }
        *type = &m[i].stTyp;
        return m[i].wOffset;
      }
    if (!upMade) {
      CopieNom(up, name, strnlen(name, sizeof up));
      Majuscules(up);
      upMade = true;
    }
    auto* b = Elements<WR_MethodeClasse>(c->stMethodes);
    for (std::uint16_t i = 0; i < c->stMethodes.wNombre; ++i)
      if (MemeNom(b[i].szNom, up)) *reason = 2;
    return -1;
  });
  if (r >= 0) *reason = 0;
  return r;
}

// Finds the part of an instance that belongs to the named class, which may be cls itself at offset
// 0. Offsets add up on the way back: a part at 2 inside an ancestor at 12 gives 14. When nothing
// matches, the result is -1 and ancestor is left untouched.
std::int32_t nWrAncetreClasse(std::uint16_t cls, const char* name, bool inside, std::uint16_t* ancestor) {
  WR_Classe* c = C(cls);
  if (MemeNom(c->szNom, name)) {
    *ancestor = cls;
    return 0;
  }
  auto* a = Elements<WR_AncetreClasse>(c->stAncetres);
  for (std::uint16_t i = 0; i < c->stAncetres.wNombre; ++i) {
    if (!inside && !a[i].bPublic) continue;
    std::int32_t r = nWrAncetreClasse(Cl(a[i].lpClasse)->hClasse, name, false, ancestor);
    if (r >= 0) return r + a[i].wOffset;
  }
  return -1;
}

// Tells 1 for a member, 2 for a method and 0 for neither, the class itself before its ancestors.
// Visibility plays no part, and the name is compared as given, so a method must be asked for in
// upper case.
std::int16_t nWrGenreNomClasse(std::uint16_t cls, const char* name) {
  WR_Classe* c = C(cls);
  auto* m = Elements<WR_MembreClasse>(c->stMembres);
  for (std::uint16_t i = 0; i < c->stMembres.wNombre; ++i)
    if (MemeNom(m[i].szNom, name)) return 1;
  auto* p = Elements<WR_MethodeClasse>(c->stMethodes);
  for (std::uint16_t i = 0; i < c->stMethodes.wNombre; ++i)
    if (MemeNom(p[i].szNom, name)) return 2;
  auto* a = Elements<WR_AncetreClasse>(c->stAncetres);
  for (std::uint16_t i = 0; i < c->stAncetres.wNombre; ++i)
    if (std::int16_t k = nWrGenreNomClasse(Cl(a[i].lpClasse)->hClasse, name)) return k;
  return 0;
}

std::uint16_t wWrTailleClasse(std::uint16_t cls) { return cls ? C(cls)->wTaille : 0; }
const char* pszWrNomClasse(std::uint16_t cls) { return C(cls)->szNom; }
std::uint16_t wWrNbClasses() { return g->stTable.wNombre; }
const WR_Classe* pstWrClasse(std::uint16_t cls) { return C(cls); }
const WR_Collection* pstWrTableClasses() { return &g->stTable; }

std::uint16_t nWrComposantClasse(std::uint16_t cls, dyn::Espace* space) {
  WR_Classe* c = C(cls);
  *space = dyn::espDynReference(c->lpComposant);
  return c->hRacine;
}

std::uint16_t hWrClasseParNom(const char* name) {
  WR_Classe* c = ParNom(name);
  return c ? std::uint16_t{c->hClasse} : HNOCLASS;
}

void wWrParcoursConstruction(win::FARPTR instance, std::uint16_t cls, WR_VisiteConstruction visit) {
  WR_Classe* c = C(cls);
  // The handle goes in before any visit. The destruction walk relies on these 2 bytes to learn the
  // class, as it is given the instance alone.
  std::memcpy(Adr(instance, 2), &cls, 2);
  auto* a = Elements<WR_AncetreClasse>(c->stAncetres);
  for (std::uint16_t i = 0; i < c->stAncetres.wNombre; ++i) visit(instance + a[i].wOffset, Cl(a[i].lpClasse)->hClasse);
  auto* m = Elements<WR_MembreClasse>(c->stMembres);
  for (std::uint16_t i = 0; i < c->stMembres.wNombre; ++i) {
    if (!m[i].lpClasse) continue;
    WR_Classe* mc = Cl(m[i].lpClasse);
    std::int32_t n = lWrNombreElements(&m[i].stTyp);
    for (std::int32_t k = 0; k < n; ++k)
      visit(instance + m[i].wOffset + static_cast<std::uint32_t>(k) * mc->wTaille, mc->hClasse);
  }
}

// Visits the ancestor parts, then the members, in list order. The visitor receives just an
// address, because a constructed part names its own class in its first 2 bytes.
void wWrParcoursDestruction(win::FARPTR instance, WR_VisiteDestruction visit) {
  std::uint16_t cls;
  std::memcpy(&cls, Adr(instance, 2), 2);
  WR_Classe* c = C(cls);
  auto* a = Elements<WR_AncetreClasse>(c->stAncetres);
  for (std::uint16_t i = 0; i < c->stAncetres.wNombre; ++i) visit(instance + a[i].wOffset);
  auto* m = Elements<WR_MembreClasse>(c->stMembres);
  for (std::uint16_t i = 0; i < c->stMembres.wNombre; ++i) {
    // What a pointer member points at is not part of this instance and is left alone.
    if (m[i].stTyp.bPtr) continue;
    if (m[i].lpClasse) {
      std::uint16_t size = Cl(m[i].lpClasse)->wTaille;
      std::int32_t n = lWrNombreElements(&m[i].stTyp);
      // The elements of an array lie one class size apart: with the member at 12 and a class of 6
      // bytes, three elements are visited at 12, 18 and 24.
      for (std::int32_t k = 0; k < n; ++k) visit(instance + m[i].wOffset + static_cast<std::uint32_t>(k) * size);
    } else if (TypeCode(m[i].stTyp) == TYP_DYN) {
      vWrLibereChaines(instance + m[i].wOffset, &m[i].stTyp);
    }
  }
}

// Hands out a zeroed cell for an instance, or 0 when memory is short. The handle is not written
// and no constructor runs here; wWrParcoursConstruction stores the handle.
win::FARPTR pWrAlloueObjet(std::uint16_t cls) {
  WR_Classe* c = C(cls);
  if (!c->lpInstances) {
    std::uint16_t size = c->wTaille;
    // The block is made at the first allocation, with the class's size at that time as cell size,
    // so the layout must be done by then. A class of 6000 bytes starts with 6000 and grows by
    // 30000; one of 20000 would grow by 100000, which is capped at 65535.
    std::uint32_t growth = size > INSTANCES_SEUIL ? 5u * size : INSTANCES_CROISSANCE;
    CEL_Bloc* b = pstCEL_CreeBloc(size, size > INSTANCES_SEUIL ? size : INSTANCES_SEUIL,
                                  static_cast<std::uint16_t>(growth > 0xFFFF ? 0xFFFF : growth));
    if (!b) return 0;
    c->lpInstances = win::FarFromPtr(b);
  }
  void* p = pCEL_AlloueCellule(BlocCellules(c->lpInstances));
  if (!p) return 0;
  // A reused cell may hold old bytes. Zeroing also makes each dynamic string member start with
  // handle 0, the empty string.
  std::memset(p, 0, c->wTaille);
  return win::FarFromPtr(p);
}

bool bWrObjetVivant(std::uint16_t cls, win::FARPTR instance) {
  // A handle out of range answers false here, whereas C() would report a problem.
  if (cls == HNOCLASS || cls > g->stTable.wNombre) return false;
  WR_Classe* c = C(cls);
  void* p = c->lpInstances ? win::PtrFromFar(instance, c->wTaille) : nullptr;
  // Only a cell of the class's own block counts. An ancestor part or a member held in place lies
  // inside another class's cell, so it is not live by this test.
  return p && CelluleVivante(BlocCellules(c->lpInstances), p);
}

// Gives back the cell alone, and returns false for an address that is not a live instance of cls.
// Strings and contained parts must be dealt with beforehand through wWrParcoursDestruction, which
// needs the instance's contents.
bool bWrLibereObjet(std::uint16_t cls, win::FARPTR instance) {
  if (!bWrObjetVivant(cls, instance)) return false;
  return bCEL_LibereCellule(BlocCellules(C(cls)->lpInstances), win::PtrFromFar(instance)) != 0;
}

std::uint32_t lWrObjetsVivants(std::uint16_t cls) {
  WR_Classe* c = C(cls);
  // A class that never had an instance allocated has no block yet, which counts as 0.
  return c->lpInstances ? static_cast<std::uint32_t>(lCEL_NombreCellules(BlocCellules(c->lpInstances))) : 0;
}

}  // namespace kv
