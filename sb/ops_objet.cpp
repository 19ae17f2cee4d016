// Object opcodes: members, methods, construction and destruction of
// declared and dynamic objects.
#include <cctype>
#include <cstring>
#include <string>

#include "sb/classes.h"
#include "sb/ops.h"

namespace kv {
namespace {

// Carries out the opcodes that reach members, call methods, and build or destroy objects. An
// object is known by its address, and its first word holds its class number, 0 meaning not
// constructed. Member and method opcodes find the object and class through CibleObjet, then look
// the name up or reuse a remembered resolution. A prepared call leaves the object on the value
// stack and the module number on the exe stack for a later call opcode, whereas vWrConstruit and
// vWrDetruit run the procedure at once and serve as callbacks for the parts of an object.
constexpr std::uint16_t TYPE_OBJET_DYNAMIQUE = 0x113;

std::uint16_t PremierMot(win::FARPTR adr) {
  std::uint16_t w;
  std::memcpy(&w, Adr(adr, 2), 2);
  return w;
}
// The same, quick for an object among the variables or on the stack.
[[gnu::always_inline]] inline std::uint16_t PremierMot(WR_Etat& e, win::FARPTR adr) {
  std::uint16_t w;
  std::memcpy(&w, Adr(e, adr, 2), 2);
  return w;
}

// Remembers a lookup under the identifier, class, inside flag and current generation, replacing
// whatever held the slot. The type and module number start empty, so the caller must fill in the
// one it needs.
WR_Resolution& Retiens(WR_Etat& e, const WR_Identificateur* id, std::uint16_t cls, bool inside, std::int32_t off) {
  WR_Resolution& r = e.resolutions[WR_RangDe(id, WR_NB_RESOLUTIONS)];
  r = {id, e.dwGenResolutions, cls, inside, off, {}, 0};
  return r;
}

std::string Majuscules(const char* s) {
  std::string u;
  // The cast matters: toupper is undefined for the negative values that accented characters can
  // have as plain char.
  for (; *s; ++s) u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*s))));
  return u;
}

[[noreturn]] void ErreurRecherche(std::int16_t reason, bool method, const char* name) {
  static const std::uint16_t kMembre[] = {4209, 4210, 4212}, kMethode[] = {4208, 4211, 4213};
  // A reason outside 0 to 2 falls back to the first message instead of reading past the table.
  int i = reason >= 0 && reason <= 2 ? reason : 0;
  EchecTexte(method ? kMethode[i] : kMembre[i], name, 0);
}

// True when the running method's object has exactly this class. The answer is passed to the
// lookups and is part of the remembered key.
[[gnu::always_inline]] inline bool Dedans(WR_Etat& e, std::uint16_t cls) { return e.r.pThis && PremierMot(e, e.r.pThis) == cls; }

void EmpileObjet(WR_Etat& e, win::FARPTR adr) {
  WR_EntreePile* p = NouvelleEntree(e);
  p->t = {TYP_OBJET, 0, PremierMot(e, adr), {}};
  p->v.dw = adr;
}

// Returns a copy, as the popped slot may be overwritten by the next push. A null pointer is
// refused along with anything that is not a single object.
[[gnu::always_inline]] inline WR_EntreePile Objet(WR_Etat& e, std::uint16_t errorId) {
  WR_EntreePile o = *Depile(e);
  if (TypeCode(o.t) != TYP_OBJET || NbDims(o.t)) Echec(errorId);
  if (o.t.bPtr && !o.v.dw) Echec(errorId);
  return o;
}

std::uint16_t NumeroCode(void* code) {
  std::uint16_t n = nWrNumeroModule(code);
  if (!n) EchecTexte(2701, code ? pszWrNomModule(code) : "", 0);
  return n;
}

// Saves the current result place under a call marker and selects none. Whatever unwinds the call
// must take the marker off first, then the saved place.
void MarqueSans(WR_Etat& e) {
  ExPush32(e, e.r.wResultat);
  ExPush(e, WR_MARQUE_APPEL);
  e.r.wResultat = WR_PLACE_AUCUNE;
}

// Pushes marker 38, the object at adr and the module of the constructor
// of cls on the exe stack, for a following opcode 97.
void PrepareConstructeur(WR_Etat& e, win::FARPTR adr, std::uint16_t cls) {
  void* code = nullptr;
  std::int16_t reason;
  // Only offset 0 is accepted. This refuses a failed lookup, which is negative, and also a
  // constructor found in a part that lies further inside the object.
  if (nWrMethodeClasse(cls, "CONSTRUCTEUR", true, &code, &reason) != 0) Echec(4230);
  // Obtained before anything is pushed, so a failure here leaves both stacks as they were.
  std::uint16_t n = NumeroCode(code);
  MarqueSans(e);
  EmpileObjet(e, adr);
  ExPush32(e, n);
}

// Runs a constructor or destructor in a nested main loop; the caller carries on only when that
// loop returns.
void Execute(WR_Etat& e, void* code, win::FARPTR adr) {
  std::uint16_t n = NumeroCode(code);
  EmpileObjet(e, adr);
  MarqueSans(e);
  nWrEntreeProcedure(n, nullptr, -1, 1, false, true);
  vWrBouclePrincipale(true);
}

}  // namespace

void vWrConstruit(win::FARPTR adr, std::uint16_t cls) {
  // An object that already carries this class number is left alone, so a second request does not
  // run the constructor again.
  if (PremierMot(adr) == cls) return;
  void* code = nullptr;
  std::int16_t reason;
  if (nWrMethodeClasse(cls, "CONSTRUCTEUR", true, &code, &reason) != 0) {
    // Without a constructor of its own the class has its parts walked, with this function as
    // callback. With one, the parts are not walked here; OpConstruitParties does that on pThis.
    wWrParcoursConstruction(adr, cls, vWrConstruit);
    return;
  }
  Execute(E(), code, adr);
}

void vWrDetruit(win::FARPTR adr) {
  std::uint16_t cls = PremierMot(adr);
  // An object never constructed, or destroyed already, is skipped.
  if (!cls) return;
  void* code = nullptr;
  std::int16_t reason;
  if (nWrMethodeClasse(cls, "DESTRUCTEUR", true, &code, &reason) != 0) wWrParcoursDestruction(adr, vWrDetruit);
  else Execute(E(), code, adr);
  // A destroyed object reads as not constructed.
  std::memset(Adr(adr, 2), 0, 2);
}

namespace {

// The object on the stack, its class and, when the code names an ancestor,
// the ancestor's part of it; `err` when the stack holds no object.
struct Cible {
  win::FARPTR adr;
  std::uint16_t cls;
  bool inside;
};

[[gnu::always_inline]] inline Cible CibleObjet(WR_Etat& e, std::uint16_t err, WR_Identificateur* classId) {
  WR_EntreePile o = Objet(e, err);
  Cible c{o.v.dw, PremierMot(e, o.v.dw), false};
  if (!c.cls) Echec(err);
  // Settled on the object's own class, before an ancestor can replace cls below.
  c.inside = Dedans(e, c.cls);
  if (classId) {
    std::uint16_t anc;
    std::int32_t off = nWrAncetreClasse(c.cls, classId->szNom, c.inside, &anc);
    if (off < 0) EchecTexte(4229, classId->szNom, 0);
    // Moves to the ancestor's part: with the object at 1000 and an offset of 6, work continues at
    // 1006 with the ancestor's class.
    c.adr += static_cast<std::uint32_t>(off);
    c.cls = anc;
  }
  return c;
}

std::uint16_t Membre(WR_Etat& e, WR_Identificateur* classId, WR_Identificateur* member, std::uint8_t flag) {
  auto [adr, cls, inside] = CibleObjet(e, 4219, classId);
  // A named ancestor bypasses the remembered resolutions in both directions, because their key
  // does not mention it.
  const WR_Resolution* r = classId ? nullptr : Resolu(e, member, cls, inside);
  if (!r) {
    const WR_Type* t = nullptr;
    std::int16_t reason;
    std::int32_t off = nWrMembreClasse(cls, member->szNom, inside, &t, &reason);
    if (off < 0) ErreurRecherche(reason, false, member->szNom);
    if (classId) {
      adr += static_cast<std::uint32_t>(off);
      if (flag) vWrEmpileAdresse(adr, t);
      else vWrEmpileContenu(adr, t);
      return 0;
    }
    WR_Resolution& n = Retiens(e, member, cls, inside, off);
    n.t = *t;
    r = &n;
  }
  adr += static_cast<std::uint32_t>(r->off);
  // A member by address, or a plain integer one by value, is pushed here
  // as vWrEmpileAdresse and vWrEmpileContenu would.
  if (flag) {
    WR_EntreePile* p = NouvelleEntree(e);
    *p = {{}, r->t};
    p->v.dw = adr;
    // The address bit is set on the entry's copy of the type; the remembered type has to stay
    // plain for later accesses by value.
    p->t.cType |= TYP_ADR;
  } else if (MotType(r->t) == TYP_LONG) {
    WR_EntreePile* p = NouvelleEntree(e);
    p->t = {TYP_LONG, 0, 0, {}};
    std::memcpy(&p->v.l, Adr(e, adr, 4), 4);
  } else if (MotType(r->t) == TYP_ENTIER) {
    WR_EntreePile* p = NouvelleEntree(e);
    p->t = {TYP_ENTIER, 0, 0, {}};
    std::memcpy(&p->v.n, Adr(e, adr, 2), 2);
  } else {
    vWrEmpileContenu(adr, &r->t);
  }
  return 0;
}

std::uint16_t PrepMethode(WR_Etat& e, WR_Identificateur* classId, WR_Identificateur* method) {
  auto [adr, cls, inside] = CibleObjet(e, 4220, classId);
  const WR_Resolution* r = classId ? nullptr : Resolu(e, method, cls, inside);
  std::int32_t off;
  std::uint16_t n;
  if (r) {
    off = r->off;
    n = r->nModule;
  } else {
    void* code = nullptr;
    std::int16_t reason;
    // The name is put in upper case only when a lookup is really needed; errors show it as it was
    // written.
    off = nWrMethodeClasse(cls, Majuscules(method->szNom).c_str(), inside, &code, &reason);
    if (off < 0) ErreurRecherche(reason, true, method->szNom);
    n = NumeroCode(code);
    // The module number is kept with the offset, so that a later hit needs neither lookup.
    if (!classId) Retiens(e, method, cls, inside, off).nModule = n;
  }
  // The method receives the address of the part it belongs to, which can lie inside the object.
  // The module number goes on the exe stack, where OpAppelMethode pops it.
  EmpileObjet(e, adr + static_cast<std::uint32_t>(off));
  ExPush32(e, n);
  return 0;
}

// Reads the next operand word and advances in the code, so calls must follow the order of the
// operands.
WR_Identificateur* Id(WR_Etat& e) { return Identificateur(e, LitMot(e)); }

}  // namespace

std::uint16_t OpMembre(WR_Etat& e) {
  // Read in a statement of its own: C++ does not fix the order in which arguments are evaluated,
  // and the flag byte comes after the identifier.
  WR_Identificateur* m = Id(e);
  return Membre(e, nullptr, m, LitOctet(e));
}

std::uint16_t OpMembreAncetre(WR_Etat& e) {
  WR_Identificateur* c = Id(e);
  WR_Identificateur* m = Id(e);
  return Membre(e, c, m, LitOctet(e));
}

std::uint16_t OpPrepMethode(WR_Etat& e) { return PrepMethode(e, nullptr, Id(e)); }

std::uint16_t OpPrepMethodeAncetre(WR_Etat& e) {
  // The ancestor precedes the method in the code, so it is fetched first, outside the call.
  WR_Identificateur* c = Id(e);
  return PrepMethode(e, c, Id(e));
}

std::uint16_t OpAppelMethode(WR_Etat& e) {
  std::uint8_t count = LitOctet(e);
  WR_VERIFIE(e.r.pExSP != e.r.pEx);
  auto n = static_cast<std::uint16_t>(ExPop32(e));
  AppelMethode(e, n, count);
  return 0;
}

// Only prepares the constructor call, leaving it to later opcodes, whereas OpConstruit runs the
// constructor before it returns.
std::uint16_t OpPrepConstr(WR_Etat& e) {
  WR_Identificateur* var = Id(e);
  WR_Identificateur* cls = Id(e);
  PrepareConstructeur(e, var->pStock, cls->stTyp.wLng);
  return 0;
}

std::uint16_t OpConstruit(WR_Etat& e) {
  WR_Identificateur* var = Id(e);
  WR_Identificateur* cls = Id(e);
  vWrConstruit(var->pStock, cls->stTyp.wLng);
  return 0;
}

std::uint16_t OpDetruit(WR_Etat& e) {
  WR_Identificateur* var = Id(e);
  if (PremierMot(var->pStock)) vWrDetruit(var->pStock);
  return 0;
}

std::uint16_t OpConstruitParties(WR_Etat& e) {
  WR_Identificateur* cls = Id(e);
  WR_VERIFIE(e.r.pThis != 0);
  wWrParcoursConstruction(e.r.pThis, cls->stTyp.wLng, vWrConstruit);
  return 0;
}

std::uint16_t OpDetruitParties(WR_Etat& e) {
  WR_VERIFIE(e.r.pThis != 0);
  if (PremierMot(e.r.pThis)) wWrParcoursDestruction(e.r.pThis, vWrDetruit);
  return 0;
}

std::uint16_t OpEmpileThis(WR_Etat& e) {
  WR_VERIFIE(e.r.pThis != 0);
  EmpileObjet(e, e.r.pThis);
  return 0;
}

std::uint16_t OpNouveau(WR_Etat& e) {
  WR_Identificateur* clsId = Id(e);
  std::uint8_t flag = LitOctet(e);
  std::uint16_t cls = clsId->stTyp.wLng;
  win::FARPTR p = pWrAlloueObjet(cls);
  if (!p) Echec(2604);
  // The new pointer is pushed before the constructor's own entry, so it lies beneath it and
  // remains as the result.
  WR_EntreePile* v = NouvelleEntree(e);
  v->t = {TYP_OBJET, 1, PremierMot(p), {}};
  v->v.dw = p;
  // A non-zero flag leaves a prepared call for the following opcodes; otherwise the object is
  // constructed right away.
  if (flag) PrepareConstructeur(e, p, cls);
  else vWrConstruit(p, cls);
  return 0;
}

std::uint16_t OpLibere(WR_Etat& e) {
  WR_EntreePile o = *Depile(e);
  if (MotType(o.t) != TYPE_OBJET_DYNAMIQUE) Echec(4226);
  // Freeing a null pointer does nothing and is no error.
  if (!o.v.dw) return 0;
  // The class must be read before vWrDetruit, which zeroes that word, since bWrLibereObjet needs
  // it afterwards. An object not constructed has none, so the class in the entry's type is used.
  std::uint16_t cls = PremierMot(o.v.dw);
  if (!cls) cls = o.t.wLng;
  // An instance freed already (or never allocated) is refused before its
  // destructor could run on a cell that is no longer its own.
  if (!bWrObjetVivant(cls, o.v.dw)) Echec(4226);
  vWrDetruit(o.v.dw);
  if (!bWrLibereObjet(cls, o.v.dw)) Echec(4226);
  return 0;
}

std::uint16_t OpConstruitTableau(WR_Etat& e) {
  WR_Identificateur* arr = Id(e);
  WR_Identificateur* clsId = Id(e);
  std::uint16_t n = LitMot(e);
  std::uint16_t cls = clsId->stTyp.wLng;
  std::uint32_t size = wWrTailleClasse(cls);
  // The offset is computed in 32 bits: with 300-byte objects, element 299 starts at 89700, beyond
  // what 16 bits hold.
  for (std::uint16_t i = 0; i < n; ++i) vWrConstruit(arr->pStock + i * size, cls);
  return 0;
}

std::uint16_t OpDetruitTableau(WR_Etat& e) {
  WR_Identificateur* arr = Id(e);
  std::uint16_t n = LitMot(e);
  // The first element stands for the whole array: 0 there means nothing to destroy. It is read
  // before the loop because destroying element 0 clears it.
  std::uint16_t cls = PremierMot(arr->pStock);
  if (!cls) return 0;
  std::uint32_t size = wWrTailleClasse(cls);
  for (std::uint16_t i = 0; i < n; ++i) vWrDetruit(arr->pStock + i * size);
  return 0;
}

std::uint16_t OpPrepConstrPartie(WR_Etat& e) {
  WR_Identificateur* self = Id(e);
  WR_Identificateur* part = Id(e);
  WR_VERIFIE(e.r.pThis != 0);
  std::uint16_t own = self->stTyp.wLng;
  win::FARPTR adr = e.r.pThis;
  std::uint16_t cls;
  // A class identifier names an ancestor part; any other names a member, which must itself be of
  // object type. Both are looked up as from inside the class, since this runs on pThis.
  if (TypeCode(part->stTyp) == TYP_CLASSE) {
    std::int32_t off = nWrAncetreClasse(own, part->szNom, true, &cls);
    if (off < 0) EchecTexte(4229, part->szNom, 0);
    adr += static_cast<std::uint32_t>(off);
  } else {
    const WR_Type* t = nullptr;
    std::int16_t reason;
    std::int32_t off = nWrMembreClasse(own, part->szNom, true, &t, &reason);
    if (off < 0) ErreurRecherche(reason, false, part->szNom);
    if (TypeCode(*t) != TYP_OBJET) Echec(4220);
    cls = t->wLng;
    adr += static_cast<std::uint32_t>(off);
  }
  PrepareConstructeur(e, adr, cls);
  return 0;
}

}  // namespace kv
