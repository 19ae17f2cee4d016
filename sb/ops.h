// Handlers of the opcodes, by family.
#pragma once

#include <cstdint>
#include <cstring>

#include "sb/etat.h"
#include "sb/ops_rapides.h"

namespace kv {

// Declares the opcode handlers with one common signature, so that each can stand as a WR_Handler
// in the opcode table. WR_OP spells out that signature and is undefined after the last
// declaration. The stack helper relies on pSP pointing one past the top entry: depth 0 is the top,
// depth 1 the entry below.
#define WR_OP(name) std::uint16_t name(WR_Etat& e)
// variables, assignment, housekeeping, calls, control flow
WR_OP(OpRet); WR_OP(OpAffecte); WR_OP(OpDeref); WR_OP(OpEmpileChaine); WR_OP(OpEmpileR4);
WR_OP(OpPropriete); WR_OP(OpEtat); WR_OP(OpZeroRef);
// The three marks open a call and differ only in where its result will go: a new entry, the
// present top entry, or nowhere.
WR_OP(OpMarqueNouv); WR_OP(OpMarqueHaut); WR_OP(OpMarqueSans); WR_OP(OpAppel); WR_OP(OpFixeRes);
WR_OP(OpAppelStd); WR_OP(OpEmpileRes); WR_OP(OpJetteRes); WR_OP(OpDup); WR_OP(OpJette);
WR_OP(OpSautZero); WR_OP(OpStop); WR_OP(OpIndVal); WR_OP(OpIndRef);
WR_OP(OpAdrNombre); WR_OP(OpSql); WR_OP(OpFinBloc); WR_OP(OpFixeFin); WR_OP(OpEssai);
WR_OP(OpEmpileErr); WR_OP(OpDefaut); WR_OP(OpFinDefaut);
// operators
WR_OP(OpNeg); WR_OP(OpAdd); WR_OP(OpSub); WR_OP(OpMul); WR_OP(OpDiv);
WR_OP(OpNe); WR_OP(OpLt); WR_OP(OpLe); WR_OP(OpEq); WR_OP(OpGe); WR_OP(OpGt);
// OpEt, OpOu, OpNon, OpIdxVal and OpIdxRef each serve two opcode numbers, so a change to one
// alters both.
WR_OP(OpEt); WR_OP(OpOu); WR_OP(OpNon); WR_OP(OpIdxVal); WR_OP(OpIdxRef);
WR_OP(OpCar); WR_OP(OpSousDeA); WR_OP(OpSousDeLg); WR_OP(OpSousJusque); WR_OP(OpSousDepuis);
WR_OP(OpNegI); WR_OP(OpMulI); WR_OP(OpNegR);
WR_OP(OpNeR); WR_OP(OpLtR); WR_OP(OpLeR); WR_OP(OpEqR); WR_OP(OpGeR); WR_OP(OpGtR);
WR_OP(OpInc); WR_OP(OpIncR); WR_OP(OpDec); WR_OP(OpDecI); WR_OP(OpDecR);
WR_OP(OpAjoute); WR_OP(OpRetire); WR_OP(OpRetireI); WR_OP(OpRetireR);
WR_OP(OpApprox);
// objects
WR_OP(OpMembre); WR_OP(OpPrepMethode); WR_OP(OpAppelMethode); WR_OP(OpPrepConstr); WR_OP(OpConstruit);
WR_OP(OpDetruit); WR_OP(OpConstruitParties); WR_OP(OpDetruitParties); WR_OP(OpEmpileThis);
WR_OP(OpNouveau); WR_OP(OpLibere); WR_OP(OpMembreAncetre); WR_OP(OpPrepMethodeAncetre);
WR_OP(OpConstruitTableau); WR_OP(OpDetruitTableau); WR_OP(OpPrepConstrPartie);
#undef WR_OP

// Value-stack helpers for handlers.
inline WR_EntreePile* Haut(WR_Etat& e, int depth = 0) { return e.r.pSP - 1 - depth; }
// Resolves an identifier that has no storage yet (2710 when unknown).
void vWrResoutIdentificateur(WR_Identificateur* id);

}  // namespace kv
