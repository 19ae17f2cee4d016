// Handlers of the opcodes, by family.
#pragma once

#include <cstdint>
#include <cstring>

#include "sb/etat.h"

namespace kv {

#define WR_OP(name) std::uint16_t name(WR_Etat& e)
// variables, assignment, housekeeping, calls, control flow
WR_OP(OpRet); WR_OP(OpAffecte); WR_OP(OpDeref); WR_OP(OpEmpileRef); WR_OP(OpEmpileVal);
WR_OP(OpEmpileI16); WR_OP(OpEmpileI32); WR_OP(OpEmpileChaine); WR_OP(OpEmpileR4); WR_OP(OpEmpileR8);
WR_OP(OpPropriete); WR_OP(OpEtat); WR_OP(OpZeroRef); WR_OP(OpSautFaux); WR_OP(OpSaut);
WR_OP(OpMarqueNouv); WR_OP(OpMarqueHaut); WR_OP(OpMarqueSans); WR_OP(OpAppel); WR_OP(OpFixeRes);
WR_OP(OpAppelStd); WR_OP(OpEmpileRes); WR_OP(OpJetteRes); WR_OP(OpDup); WR_OP(OpJette);
WR_OP(OpAffecteI); WR_OP(OpEmpileRefI); WR_OP(OpEmpileValI); WR_OP(OpSautZero); WR_OP(OpStop);
WR_OP(OpAffecteR); WR_OP(OpEmpileRefR); WR_OP(OpEmpileValR); WR_OP(OpIndVal); WR_OP(OpIndRef);
WR_OP(OpAdrNombre); WR_OP(OpSql); WR_OP(OpFinBloc); WR_OP(OpFixeFin); WR_OP(OpEssai);
WR_OP(OpEmpileErr); WR_OP(OpDefaut); WR_OP(OpFinDefaut);
// operators
WR_OP(OpNeg); WR_OP(OpAdd); WR_OP(OpSub); WR_OP(OpMul); WR_OP(OpDiv);
WR_OP(OpNe); WR_OP(OpLt); WR_OP(OpLe); WR_OP(OpEq); WR_OP(OpGe); WR_OP(OpGt);
WR_OP(OpEt); WR_OP(OpOu); WR_OP(OpNon); WR_OP(OpIdxVal); WR_OP(OpIdxRef);
WR_OP(OpCar); WR_OP(OpSousDeA); WR_OP(OpSousDeLg); WR_OP(OpSousJusque); WR_OP(OpSousDepuis);
WR_OP(OpNegI); WR_OP(OpAddI); WR_OP(OpSubI); WR_OP(OpMulI);
WR_OP(OpNeI); WR_OP(OpLtI); WR_OP(OpLeI); WR_OP(OpEqI); WR_OP(OpGeI); WR_OP(OpGtI);
WR_OP(OpNegR); WR_OP(OpAddR); WR_OP(OpSubR); WR_OP(OpMulR);
WR_OP(OpNeR); WR_OP(OpLtR); WR_OP(OpLeR); WR_OP(OpEqR); WR_OP(OpGeR); WR_OP(OpGtR);
WR_OP(OpInc); WR_OP(OpIncI); WR_OP(OpIncR); WR_OP(OpDec); WR_OP(OpDecI); WR_OP(OpDecR);
WR_OP(OpAjoute); WR_OP(OpAjouteI); WR_OP(OpAjouteR); WR_OP(OpRetire); WR_OP(OpRetireI); WR_OP(OpRetireR);
WR_OP(OpApprox);
// objects
WR_OP(OpMembre); WR_OP(OpPrepMethode); WR_OP(OpAppelMethode); WR_OP(OpPrepConstr); WR_OP(OpConstruit);
WR_OP(OpDetruit); WR_OP(OpConstruitParties); WR_OP(OpDetruitParties); WR_OP(OpEmpileThis);
WR_OP(OpNouveau); WR_OP(OpLibere); WR_OP(OpMembreAncetre); WR_OP(OpPrepMethodeAncetre);
WR_OP(OpConstruitTableau); WR_OP(OpDetruitTableau); WR_OP(OpPrepConstrPartie);
#undef WR_OP

// Operand readers (the module check has made sure they lie inside the code).
inline std::uint16_t LitMot(WR_Etat& e) {
  std::uint16_t w;
  std::memcpy(&w, e.r.ip, 2);
  e.r.ip += 2;
  return w;
}
inline std::uint8_t LitOctet(WR_Etat& e) { return *e.r.ip++; }

// Value-stack helpers for handlers.
inline WR_EntreePile* Haut(WR_Etat& e, int depth = 0) { return e.r.pSP - 1 - depth; }
[[noreturn]] void PilePleine();
[[noreturn]] void PileVide();
// Pops without consuming (the entry stays readable until the next push).
inline WR_EntreePile* Depile(WR_Etat& e) {
  if (e.r.pSP == e.r.pPile) PileVide();
  return --e.r.pSP;
}
// Reserves a new top entry. The guard word catches the entry written over
// it; the bound catches an entry whose first word happens to read 0xAAAA.
inline WR_EntreePile* NouvelleEntree(WR_Etat& e) {
  if (e.r.pGarde->v.w != WR_GARDE || e.r.pSP > e.r.pGarde) PilePleine();
  return e.r.pSP++;
}
WR_Identificateur* Identificateur(WR_Etat& e, std::uint16_t n);
// Resolves an identifier that has no storage yet (2710 when unknown).
void vWrResoutIdentificateur(WR_Identificateur* id);
bool EstVrai(WR_EntreePile* p, std::uint16_t location);

}  // namespace kv
