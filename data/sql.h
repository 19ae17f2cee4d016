// The SQL statements of Sarbo (built-in family 4) over ODBC, and the SQL
// variables ("SQL.Erreur" ...).
#pragma once

#include <cstdint>

#include "data/qf.h"

namespace kv {

struct LIB_Appel;

// Client start and end: the state cleared; every connection dropped and the
// environment freed.
void vSQL_Init();
std::int16_t nSQL_Fin();

// Statement call.index of the family: 0 done (the result posted), 1 a
// statement this system does not run (the caller refuses it, named).
// Argument errors are reported and leave as the interpreter's trap.
std::int16_t nSQL_AppelFonction(LIB_Appel* call);

// The request opcode: argument 1 (a dynamic string) names a request, the
// variables given by reference after it are bound to its columns 1..n-1 and
// receive them whenever a move changes its row. Arrays indexed from 1; the
// type codes keep the reference bit. 0 (errors are reported here).
std::int16_t nSQL_ExecuteRequete(std::int16_t count, const win::FARPTR* values, const std::uint8_t* types,
                                 const std::uint16_t* sizes);

// "SQL.name" (file part "SQL" in any case): 1 and the reference, 0 not an
// SQL variable.
std::int16_t nSQL_ResoutVariable(const char* file, const char* name, WR_RefVariable* out);

}  // namespace kv
