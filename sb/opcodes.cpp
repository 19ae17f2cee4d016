// The opcode table.
#include "sb/opcodes.h"

#include <strings.h>

#include "sb/ops.h"

namespace kv {

// Binds each opcode number to its mnemonic, operand letters and handler, and answers questions of
// size and name from that one table. The rows stand in number order, so the index of a row equals
// its nOp; a row put out of place would make a lookup by index run the wrong handler. The operand
// letters must agree with what the handler reads from the code, since wWrTailleOperandes derives
// the operand length from them alone. Some numbers share a handler: AND and AND2 both run OpEt,
// NOT and NOT2 both run OpNon.
const WR_Opcode gWrOpcodes[WR_NB_OPCODES] = {
    {0, "RET", "", OpRet},
    {1, "ASSIGN", "", OpAffecte},
    {2, "DEREF", "", OpDeref},
    {3, "PUSHREF", "i", OpEmpileRef},
    {4, "PUSHVAL", "i", OpEmpileVal},
    {5, "PUSHI16", "n", OpEmpileI16},
    {6, "PUSHI32", "l", OpEmpileI32},
    {7, "PUSHSTR", "c", OpEmpileChaine},
    {8, "PUSHR4", "f", OpEmpileR4},
    {9, "PUSHR8", "d", OpEmpileR8},
    {10, "NEG", "", OpNeg},
    {11, "ADD", "", OpAdd},
    {12, "SUB", "", OpSub},
    {13, "MUL", "", OpMul},
    {14, "DIV", "", OpDiv},
    {15, "NE", "", OpNe},
    {16, "LT", "", OpLt},
    {17, "LE", "", OpLe},
    {18, "EQ", "", OpEq},
    {19, "GE", "", OpGe},
    {20, "GT", "", OpGt},
    {21, "AND", "", OpEt},
    {22, "OR", "", OpOu},
    {23, "NOT", "", OpNon},
    {24, "IDXVAL", "", OpIdxVal},
    {25, "IDXREF", "", OpIdxRef},
    {26, "SETPROP", "b", OpPropriete},
    {27, "CHARAT", "", OpCar},
    {28, "SUBFT", "", OpSousDeA},
    {29, "SUBFL", "", OpSousDeLg},
    {30, "SUBTO", "", OpSousJusque},
    {31, "SUBFROM", "", OpSousDepuis},
    {32, "DUMP", "", OpEtat},
    {33, "ZEROREF", "", OpZeroRef},
    {34, "JF", "t", OpSautFaux},
    {35, "JMP", "t", OpSaut},
    {36, "MARKNEW", "", OpMarqueNouv},
    {37, "MARKTOP", "", OpMarqueHaut},
    {38, "MARKNONE", "", OpMarqueSans},
    {39, "CALL", "ib", OpAppel},
    {40, "SETRES", "", OpFixeRes},
    {41, "CALLBI", "Fb", OpAppelStd},
    {42, "PUSHRES", "", OpEmpileRes},
    {43, "DROPRES", "", OpJetteRes},
    {44, "DUP", "", OpDup},
    {45, "POP", "", OpJette},
    {46, "ASSIGN_I", "", OpAffecteI},
    {47, "PUSHREF_I", "i", OpEmpileRefI},
    {48, "PUSHVAL_I", "i", OpEmpileValI},
    {49, "NEG_I", "", OpNegI},
    {50, "ADD_I", "", OpAddI},
    {51, "SUB_I", "", OpSubI},
    {52, "MUL_I", "", OpMulI},
    {53, "NE_I", "", OpNeI},
    {54, "LT_I", "", OpLtI},
    {55, "LE_I", "", OpLeI},
    {56, "EQ_I", "", OpEqI},
    {57, "GE_I", "", OpGeI},
    {58, "GT_I", "", OpGtI},
    {59, "AND2", "", OpEt},
    {60, "OR2", "", OpOu},
    {61, "NOT2", "", OpNon},
    {62, "IDXVAL2", "", OpIdxVal},
    {63, "IDXREF2", "", OpIdxRef},
    {64, "JZ16", "t", OpSautZero},
    {65, "BREAK", "", OpStop},
    {66, "ASSIGN_R", "", OpAffecteR},
    {67, "PUSHREF_R", "i", OpEmpileRefR},
    {68, "PUSHVAL_R", "i", OpEmpileValR},
    {69, "NEG_R", "", OpNegR},
    {70, "ADD_R", "", OpAddR},
    {71, "SUB_R", "", OpSubR},
    {72, "MUL_R", "", OpMulR},
    {73, "NE_R", "", OpNeR},
    {74, "LT_R", "", OpLtR},
    {75, "LE_R", "", OpLeR},
    {76, "EQ_R", "", OpEqR},
    {77, "GE_R", "", OpGeR},
    {78, "GT_R", "", OpGtR},
    {79, "INC", "", OpInc},
    {80, "INC_I", "", OpIncI},
    {81, "INC_R", "", OpIncR},
    {82, "DEC", "", OpDec},
    {83, "DEC_I", "", OpDecI},
    {84, "DEC_R", "", OpDecR},
    {85, "ADDTO", "", OpAjoute},
    {86, "ADDTO_I", "", OpAjouteI},
    {87, "ADDTO_R", "", OpAjouteR},
    {88, "SUBTOREF", "", OpRetire},
    {89, "SUBTOREF_I", "", OpRetireI},
    {90, "SUBTOREF_R", "", OpRetireR},
    {91, "INDVAL", "", OpIndVal},
    {92, "INDREF", "", OpIndRef},
    {93, "ADDR2INT", "", OpAdrNombre},
    {94, "SQL", "b", OpSql},
    {95, "MEMBER", "ib", OpMembre},
    {96, "PREPMETH", "i", OpPrepMethode},
    {97, "CALLMETH", "b", OpAppelMethode},
    {98, "PREPCTOR", "ii", OpPrepConstr},
    {99, "CTOR", "ii", OpConstruit},
    {100, "DTOR", "i", OpDetruit},
    {101, "CTORPARTS", "i", OpConstruitParties},
    {102, "DTORPARTS", "", OpDetruitParties},
    {103, "PUSHTHIS", "", OpEmpileThis},
    {104, "ENDBLK", "", OpFinBloc},
    {105, "SETEND", "t", OpFixeFin},
    {106, "TRY", "t", OpEssai},
    {107, "PUSHERR", "", OpEmpileErr},
    {108, "NEW", "ib", OpNouveau},
    {109, "FREE", "", OpLibere},
    {110, "ANCMEMBER", "iib", OpMembreAncetre},
    {111, "ANCPREPMETH", "ii", OpPrepMethodeAncetre},
    {112, "DEFAULT", "it", OpDefaut},
    {113, "ENDDEFAULT", "", OpFinDefaut},
    {114, "CTORARR", "iiw", OpConstruitTableau},
    {115, "DTORARR", "iw", OpDetruitTableau},
    {116, "APPROXEQ", "", OpApprox},
    {117, "PREPPARTCTOR", "ii", OpPrepConstrPartie},
};

// The letters i, t, c, n, w and F all take the default width of two bytes, and so would an unknown
// letter. A new letter of another width therefore needs a case of its own here. For c, only the
// offset is counted, not the string it leads to in the constants.
std::uint16_t wWrTailleOperande(char kind) {
  switch (kind) {
    case 'b': return 1;
    case 'l': case 'f': return 4;
    case 'd': return 8;
    default: return 2;
  }
}

// Adds up the widths letter by letter and leaves out the opcode byte itself. ANCMEMBER with "iib"
// gives 2 + 2 + 1 = 5, so the whole instruction takes 6 bytes; an empty string gives 0.
std::uint16_t wWrTailleOperandes(const char* kinds) {
  std::uint16_t n = 0;
  for (; *kinds; ++kinds) n += wWrTailleOperande(*kinds);
  return n;
}

// Walks the table from row 0 and compares whole names, so "and" finds AND and not AND2. The result
// points into the constant table: it stays valid for the whole run and must not be freed.
const WR_Opcode* pWrOpcodeParNom(const char* name) {
  for (const auto& op : gWrOpcodes)
    if (strcasecmp(op.pszNom, name) == 0) return &op;
  return nullptr;
}

}  // namespace kv
