// Opcodes that move values and control: variables, assignment, stack
// housekeeping, calls and results, jumps, end blocks, exception blocks,
// indirection, state dump.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/qf.h"
#include "data/sql.h"
#include "output/dde.h"
#include "sb/decimal.h"
#include "sb/ops.h"
#include "sb/ops_rapides.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen_fonctions.h"
#include "win/msgbox.h"

namespace kv {

// Runs the opcodes that move values, call, jump and return, and binds a name to its storage on
// first use. Handlers read their operands at e.r.ip, work on the value stack and return 0 to go on
// or another stop code. A call starts with a mark that saves the previous result place on the
// execution stack; OpFixeRes later fills the place chosen by the mark. Strings on the stack are
// handles, so handlers must release or duplicate them as entries are dropped or copied. A name is
// tried as a dotted variable first, then as a window object; failing both, error 2710 is reported
// and a trap thrown.
void vWrResoutIdentificateur(WR_Identificateur* id) {
  // The event variables "_EVE.name" by the window engine, data variables
  // "file.item" and the SQL variables by data access, then window objects
  // by the window engine's target parser.
  char nom[sizeof id->szNom + 1] = {};
  // The buffer is one byte longer than the field and starts zeroed, so a name that fills the field
  // still ends in a zero.
  std::memcpy(nom, id->szNom, sizeof id->szNom);
  char complet[sizeof nom];
  // A second copy is kept because the first is cut at its dot below, while the window parser needs
  // the full name.
  std::memcpy(complet, nom, sizeof nom);
  if (char* point = std::strchr(nom, '.')) {
    *point = 0;
    WR_RefVariable ref{};
    // The return conventions differ: the event and data file lookups report success with 0, the
    // SQL and DDE ones with nonzero. The first success ends the search.
    if ((nEVE_ChercheMessage(nom, point + 1, &ref) == 0 || nSQL_ResoutVariable(nom, point + 1, &ref) ||
         nDDE_ResoutVariable(nom, point + 1, &ref) ||
         nQF_ResoutRubrique(nom, point + 1, &ref) == 0) &&
        ref.pAdresse) {
      id->stTyp = WR_Type{ref.bType, 0, ref.wLongueur, {}};
      // Only a count above 1 makes an array of one dimension; 0 or 1 leaves a plain variable.
      if (ref.wNombre > 1) {
        id->stTyp.cType = static_cast<std::uint8_t>(id->stTyp.cType | (1 << 6));
        id->stTyp.wDim[0] = ref.wNombre;
      }
      id->pStock = ref.pAdresse;
      return;
    }
  }
  WR_RefObjet objet;
  if (bFEN_AnalyseCible(complet, &objet)) {
    id->stTyp.cType = static_cast<std::uint8_t>((id->stTyp.cType & ~TYP_CODE) | TYP_REFOBJET);
    if (objet.nProp == FEN_PROPRIETE_AUCUNE) objet.nProp = 0;
    id->pStock = pWrAlloueLocal(E(), sizeof objet);
    std::memcpy(Adr(id->pStock, sizeof objet), &objet, sizeof objet);
    return;
  }
  nWrErreurLigne(2710, id->szNom, id->stTyp.wLng);
  throw WR_Trap{5};
}

namespace {

void PrepareVariable(WR_Etat& e, WR_Identificateur* id) {
  // A window object is known as one once resolved: a property before its
  // first use is checked after.
  if (!id->pStock) vWrResoutIdentificateur(id);
  // A property was set by OpPropriete but the identifier is no window object.
  if (e.cPropriete && TypeCode(id->stTyp) != TYP_REFOBJET) Echec(4193);
}

}  // namespace

// For a window object, pushes its 10-byte reference with the pending property in it. The property
// is then cleared, or it would stick to the next object pushed. Other variables are pushed as an
// address.
std::uint16_t nWrEmpileRefLent(WR_Etat& e, WR_Identificateur* id) {
  PrepareVariable(e, id);
  if (TypeCode(id->stTyp) == TYP_REFOBJET) {
    WR_VERIFIE(!(id->stTyp.cType & TYP_ADR));
    WR_EntreePile* p = NouvelleEntree(e);
    std::memcpy(&p->v, Adr(id->pStock, 10), 10);
    p->t = id->stTyp;
    p->v.ref.nProp = e.cPropriete;
    e.cPropriete = 0;
    return 0;
  }
  vWrEmpileAdresse(id->pStock, &id->stTyp);
  return 0;
}

std::uint16_t nWrEmpileValLent(WR_Etat& e, WR_Identificateur* id) {
  PrepareVariable(e, id);
  vWrEmpileContenu(id->pStock, &id->stTyp);
  return 0;
}

std::uint16_t OpEmpileChaine(WR_Etat& e) {
  std::uint16_t off = LitMot(e);
  std::uint16_t n;
  // The constant is a 16-bit length followed by its bytes: at offset 10 the length fills 10 and 11
  // and the text starts at 12. The offset may be odd, hence the memcpy.
  std::memcpy(&n, e.r.pConst + off, 2);
  std::uint16_t h = hWrNouvelleChaine(reinterpret_cast<const char*>(e.r.pConst + off + 2), n, 0);
  WR_EntreePile* p = NouvelleEntree(e);
  p->t = {TYP_DYN, 0, 0, {}};
  p->v.w = h;
  return 0;
}

std::uint16_t OpEmpileR4(WR_Etat& e) {
  WR_EntreePile* p = NouvelleEntree(e);
  p->t = {TYP_REEL4, 0, 0, {}};
  std::memcpy(&p->v.r4, e.r.ip, 4);
  e.r.ip += 4;
  return 0;
}

std::uint16_t OpAffecte(WR_Etat& e) {
  // The value was pushed last, so it comes off before its destination.
  WR_EntreePile* r = Depile(e);
  WR_EntreePile* l = Depile(e);
  if (TypeCode(l->t) == TYP_REFOBJET && !(l->t.cType & TYP_ADR) && !NbDims(l->t)) {
    // A window object's property: the window engine assigns it, and may
    // need a step of its own to run before the code goes on.
    std::uint16_t status = 0;
    nFEN_AffectePropriete(&l->v.ref, &r->v, TypeCode(r->t), &status);
    vWrJette(r);
    if (status & ST_ERREUR) Echec(1, 2603, 2612);
    // Stop code 6 leaves the loop with ST_ETAPE in the caller's status; ip is already past this
    // opcode, so the code can go on from there.
    if (status & ST_ETAPE) {
      if (e.pStatut) *e.pStatut |= ST_ETAPE;
      return 6;
    }
    return 0;
  }
  vWrAffecte(l, r);
  return 0;
}

std::uint16_t OpDeref(WR_Etat& e) {
  // The entry is copied because the push below may reuse the slot just popped.
  WR_EntreePile p = *Depile(e);
  if (!(p.t.cType & TYP_ADR)) Echec(2713);
  p.t.cType &= static_cast<std::uint8_t>(~TYP_ADR);
  vWrEmpileContenu(p.v.dw, &p.t);
  return 0;
}

std::uint16_t OpPropriete(WR_Etat& e) {
  e.cPropriete = LitOctet(e);
  return 0;
}

std::uint16_t OpEtat(WR_Etat& e) {
  WR_EntreePile p = *Depile(e);
  if (TypeCode(p.t) == TYP_DYN && !(p.t.cType & (TYP_ADR | TYP_DIMS))) {
    std::uint16_t n = wWrLongueurChaine(p.v.w);
    const char* s = pWrTexteChaine(p.v.w);
    // A string such as "DBG3" sets nBip to 3 and shows nothing; other strings are released and the
    // dump follows.
    if (n >= 4 && std::memcmp(s, "DBG", 3) == 0) {
      e.nBip = static_cast<std::uint8_t>(s[3] - '0');
      vWrLibereTemporaire(p.v.w);
      return 0;
    }
    vWrLibereTemporaire(p.v.w);
  }
  vWrEcritNatifs(e);
  char buf[300];
  std::snprintf(buf, sizeof buf,
                "Param Type:\t%d%s%s%s\n\nModule:\t%s (type %d)\nData stack:\t%u/%u\nExe stack:\t%u/%u\n"
                "Data seg:\t%u\nEndAdr:%u ExceptAdr:%u ExceptLevel:%u\n",
                TypeCode(p.t), (p.t.cType & TYP_ADR) ? ",Adr" : "", p.t.bPtr ? ",Ptr" : "",
                NbDims(p.t) ? ",Array" : "", e.r.pModule ? pszWrNomModule(e.r.pModule) : "", e.r.nMode,
                static_cast<unsigned>(e.r.pSP - e.r.pPile), unsigned{WR_PILE_ENTREES},
                static_cast<unsigned>(e.r.pExSP - e.r.pEx), unsigned{WR_EXE_MOTS}, unsigned{e.r.wLocalHaut},
                unsigned{e.r.EndAdr}, unsigned{e.r.ExceptAdr}, unsigned{e.r.ExceptLevel});
  win::MessageBox(0, buf, nullptr, win::MB_OK);
  return 0;
}

std::uint16_t OpZeroRef(WR_Etat& e) {
  WR_EntreePile* p = Depile(e);
  if (NbDims(p->t)) Echec(2707);
  if (!(p->t.cType & TYP_ADR)) Echec(2713);
  // Clears two bytes, whatever the type behind the address.
  std::memset(Adr(p->v.dw, 2), 0, 2);
  return 0;
}

bool EstVrai(WR_EntreePile* p, std::uint16_t location) {
  if (NbDims(p->t)) Echec(2707);
  // A string is no truth value: it is released here, then fails in the default case below.
  if (TypeCode(p->t) == TYP_DYN) vWrJette(p);
  if (p->t.bPtr || (p->t.cType & TYP_ADR)) Echec(2713, 0, location);
  switch (TypeCode(p->t)) {
    case TYP_ENTIER: return p->v.n != 0;
    case TYP_LONG: return p->v.l != 0;
    // NaN compares unequal to zero, so without the second test it would count as true.
    case TYP_REEL4: return p->v.r4 != 0.0f && !std::isnan(p->v.r4);
    case TYP_REEL8: return p->v.r8 != 0.0 && !std::isnan(p->v.r8);
    case TYP_DECIMAL: return !bWrDecimalNul(p->v.dec);
    default: Echec(2713, 0, location);
  }
}

std::uint16_t OpSautZero(WR_Etat& e) {
  // The target is read before the test so that ip passes the operand even when no jump is made.
  std::uint16_t target = LitMot(e);
  if (Depile(e)->v.w == 0) e.r.ip = e.r.pCode + target;
  return 0;
}

// ---- calls ----

namespace {

// The mark goes on last, so whoever closes the call must pop it first and then the saved result
// place, as OpSql does.
void MarqueAppel(WR_Etat& e) {
  ExPush32(e, e.r.wResultat);
  ExPush(e, WR_MARQUE_APPEL);
}

}  // namespace

std::uint16_t OpMarqueNouv(WR_Etat& e) {
  MarqueAppel(e);
  WR_EntreePile* p = NouvelleEntree(e);
  p->t = {};
  // The place is kept as index plus one: an entry at index 4 is stored as 5.
  e.r.wResultat = static_cast<std::uint16_t>(p - e.r.pPile + 1);
  return 0;
}

// The top entry becomes the result place and its value moves one up as an argument. With the top
// at index 3, the value goes to index 4 and wResultat becomes 4, which means index 3.
std::uint16_t OpMarqueHaut(WR_Etat& e) {
  MarqueAppel(e);
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile* top = e.r.pSP - 1;
  WR_EntreePile copy = {};
  copy.v.dw = top->v.dw;
  copy.t = top->t;
  *NouvelleEntree(e) = copy;
  top->t = {};
  e.r.wResultat = static_cast<std::uint16_t>(top - e.r.pPile + 1);
  return 0;
}

std::uint16_t OpMarqueSans(WR_Etat& e) {
  MarqueAppel(e);
  e.r.wResultat = WR_PLACE_AUCUNE;
  return 0;
}

std::uint16_t OpAppel(WR_Etat& e) {
  WR_Identificateur* id = Identificateur(e, LitMot(e));
  std::uint8_t count = LitOctet(e);
  EntreeProcedure(e, 0, id, 0, count, false, false);
  return 0;
}

std::uint16_t OpFixeRes(WR_Etat& e) {
  e.r.bResultat = 1;
  WR_EntreePile* p = Depile(e);
  if (NbDims(p->t)) Echec(2707);
  WR_EntreePile* place = PlaceResultat(e, e.r.wResultat);
  if (!place) {
    vWrJette(p);
    return 0;
  }
  WR_EntreePile v = *p;
  // A string that is not temporary belongs to someone else, so the result takes its own copy.
  if (TypeCode(v.t) == TYP_DYN && !(v.t.cType & TYP_ADR) && !v.t.bPtr && !bWrChaineTemporaire(v.v.w))
    v.v.w = hWrDupliqueChaine(v.v.w, 2611);
  // A string left by an earlier result is released before it is overwritten, unless the place is
  // the very entry just popped.
  if (TypeCode(place->t) == TYP_DYN && place != p) vWrJette(place);
  *place = v;
  return 0;
}

std::uint16_t OpAppelStd(WR_Etat& e) {
  std::uint16_t number = LitMot(e);
  std::uint8_t count = LitOctet(e);
  return nWrAppelFonctionStandard(e, number, count);
}

std::uint16_t OpEmpileRes(WR_Etat& e) {
  WR_EntreePile& r = e.resultat;
  if (!r.t.cType) Echec(2717);
  WR_EntreePile v = r;
  // Taking the result empties it, so it can be pushed once only and its string has one owner.
  r.t = {};
  switch (TypeCode(v.t)) {
    case TYP_ENTIER: case TYP_LONG: case TYP_MOT4: case TYP_REEL4: case TYP_REEL8: case TYP_DECIMAL:
    case TYP_DYN: case TYP_OBJET:
      *NouvelleEntree(e) = v;
      break;
    default: {
      // Other result types are loaded as a variable of that type would be.
      WR_EntreePile tmp = v;
      // The result is put back because the load reads from its address; it is emptied again
      // afterwards.
      e.resultat = tmp;
      vWrEmpileContenu(win::FarFromPtr(&e.resultat.v), &tmp.t);
      e.resultat.t = {};
    }
  }
  return 0;
}

std::uint16_t OpJetteRes(WR_Etat& e) {
  WR_EntreePile& r = e.resultat;
  if (TypeCode(r.t) == TYP_DYN) vWrLibereTemporaire(r.v.w);
  r.t = {};
  return 0;
}

std::uint16_t OpDup(WR_Etat& e) {
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile v = e.r.pSP[-1];
  if (NbDims(v.t)) Echec(2707);
  // Both entries will be released on their own, so they must not share one string handle.
  if (TypeCode(v.t) == TYP_DYN && !(v.t.cType & TYP_ADR) && !v.t.bPtr) v.v.w = hWrDupliqueChaine(v.v.w, 0);
  *NouvelleEntree(e) = v;
  return 0;
}

std::uint16_t OpJette(WR_Etat& e) {
  vWrJette(Depile(e));
  return 0;
}

std::uint16_t OpStop(WR_Etat&) { return 0; }  // no debugger is linked

// ---- indirection ----

namespace {

// Takes a name from the stack and ends in error 2710 with that name, which is why the two handlers
// below return nothing. The name is cut to 80 characters and copied out, since its string is
// released before the error is raised.
[[noreturn]] void Indirection(WR_Etat& e) {
  WR_EntreePile p = *Depile(e);
  if (NbDims(p.t)) Echec(2707);
  if (TypeCode(p.t) != TYP_DYN || (p.t.cType & TYP_ADR)) Echec(2719);
  char name[81];
  std::uint16_t n = wWrLongueurChaine(p.v.w);
  if (n > 80) n = 80;
  std::memcpy(name, pWrTexteChaine(p.v.w), n);
  name[n] = 0;
  vWrLibereTemporaire(p.v.w);
  // Window objects and data variables are named through the window engine
  // and data access.
  EchecTexte(2710, name, 0);
}

}  // namespace

std::uint16_t OpIndVal(WR_Etat& e) {
  Indirection(e);
}

std::uint16_t OpIndRef(WR_Etat& e) {
  Indirection(e);
}

std::uint16_t OpAdrNombre(WR_Etat& e) {
  vWrEcritNatifs(e);  // the number may be made an address of anything near
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile* p = e.r.pSP - 1;
  std::uint8_t code = TypeCode(p->t);
  if (!(p->t.cType & TYP_ADR) || code == TYP_REFOBJET || code == TYP_DYN) Echec(2713, 0, 3870);
  // Only the type changes; the address bits stay in place and are read as a long from now on.
  p->t.cType = TYP_LONG;
  p->t.bPtr = 0;
  return 0;
}

std::uint16_t OpSql(WR_Etat& e) {
  std::uint8_t count = LitOctet(e);
  // Undoes the mark of the call in reverse order, since a request leaves no result on the stack.
  ExPop(e);
  e.r.wResultat = static_cast<std::uint16_t>(ExPop32(e));
  if (count > 50) Echec(2714, 0, 2601);
  if (e.r.pSP - e.r.pPile < count) Echec(2705);
  for (std::uint8_t i = 0; i < count; ++i)
    if (NbDims(e.r.pSP[-1 - i].t)) Echec(2707);
  // From the deepest argument (index 1): the address of its data (a
  // reference's own), its type code (with the reference bit) and length.
  win::FARPTR values[51] = {};
  std::uint8_t types[51] = {};
  std::uint16_t sizes[51] = {};
  WR_EntreePile* args = e.r.pSP - count;
  for (int i = 1; i <= count; ++i) {
    WR_EntreePile& a = args[i - 1];
    // A plain value is passed by the address of its own stack entry, so the entries must stay
    // until the request has run. With 3 arguments, args[0] is the deepest and goes to index 1;
    // index 0 stays unused.
    values[i] = (a.t.cType & TYP_ADR) ? a.v.dw : win::FarFromPtr(&a.v);
    types[i] = a.t.cType;
    sizes[i] = a.t.wLng;
  }
  if (nSQL_ExecuteRequete(count, values, types, sizes)) Echec(1, 2609, 2629);
  for (int i = 0; i < count; ++i) vWrJette(--e.r.pSP);
  return 0;
}

// ---- end blocks, exception blocks, default values ----

std::uint16_t OpFinBloc(WR_Etat& e) {
  if (e.r.nMode == 2) {
    if (e.pStatut) *e.pStatut |= ST_FIN_BLOC;
    return 6;
  }
  // With EndAdr at 0, the next OpRet returns from the procedure instead of stopping with code 2.
  e.r.EndAdr = 0;
  return 0;
}

std::uint16_t OpFixeFin(WR_Etat& e) {
  e.r.EndAdr = LitMot(e);
  return 0;
}

std::uint16_t OpEssai(WR_Etat& e) {
  std::uint16_t target = LitMot(e);
  // A further block while one is active replaces the address without raising the level.
  if (!e.r.ExceptAdr) ++e.r.ExceptLevel;
  // The address recorded is the one just after this instruction: for a TRY at offset 20, opcode
  // and operand take 3 bytes, so it is 23, while execution goes on at the target.
  e.r.ExceptAdr = static_cast<std::uint16_t>(e.r.ip - e.r.pCode);
  e.r.ip = e.r.pCode + target;
  return 0;
}

std::uint16_t OpEmpileErr(WR_Etat& e) {
  WR_EntreePile* p = NouvelleEntree(e);
  p->t = {TYP_ENTIER, 0, 0, {}};
  p->v.n = static_cast<std::int16_t>(e.wErreurAttrapee);
  return 0;
}

std::uint16_t OpDefaut(WR_Etat& e) {
  std::uint16_t n = LitMot(e);
  std::uint16_t target = LitMot(e);
  // A parameter that has storage was given, so its default is skipped; otherwise its row number
  // waits on the execution stack for OpFinDefaut.
  if (Identificateur(e, n)->pStock) e.r.ip = e.r.pCode + target;
  else ExPush(e, n);
  return 0;
}

std::uint16_t OpFinDefaut(WR_Etat& e) {
  std::uint16_t n = ExPop(e);
  // The row number comes from the execution stack, not from the code, so its range is tested here.
  WR_VERIFIE(n < e.r.ids.nNb);
  WR_Identificateur* id = Identificateur(e, n);
  if (e.r.pSP == e.r.pPile) Echec(2705);
  WR_EntreePile* top = e.r.pSP - 1;
  if (TypeCode(top->t) == TYP_DYN && !(top->t.cType & TYP_ADR) && !top->t.bPtr) {
    if (bWrChaineTemporaire(top->v.w)) vWrAdopteChaine(top->v.w);
    else top->v.w = hWrDupliqueChaine(top->v.w, 2592);
    if (top->v.w) vWrAdopteChaine(top->v.w);
    id->bFlags |= ID_CHAINE;
    if (e.r.gwLngPmo) e.chaines[e.r.gwLngPmo - 1] = ID_CHAINE;
  }
  // The default value is not popped: its stack entry becomes the parameter's storage.
  id->pStock = FarEntree(e.r, top);
  id->stTyp = top->t;
  if (id->bFlags & ID_PUBLIC) {
    id->bFlags &= static_cast<std::uint8_t>(~ID_PUBLIC);
    vWrAjoutePublic(id);
  }
  return 0;
}

// ---- return ----

std::uint16_t OpRet(WR_Etat& e) {
  // Inside an end block the procedure is not left yet. Otherwise RetourProcedure decides: 0 goes
  // on in the caller with code 1, -1 stops with 2, and other values mark the run as finished with
  // 3.
  if (e.r.EndAdr) return 2;
  std::int16_t mode = RetourProcedure(e, false);
  if (mode == 0) {
    WR_VERIFIE(e.r.ip != nullptr);
    return 1;
  }
  if (mode == -1) return 2;
  if (e.pStatut) *e.pStatut |= ST_FINI;
  return 3;
}

}  // namespace kv
