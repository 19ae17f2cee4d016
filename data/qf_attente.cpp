// Data-access glue while data access is not built: no analysis is ever open.
#include "data/qf_attente.h"

namespace kv {
namespace {

constexpr std::int16_t QF_PAS_D_ANALYSE = 2;  // no analysis is open

}  // namespace

void vQF_InitGlue() {}
std::int16_t nQF_Termine() { return 1; }
std::int16_t nQF_PartageBuffer(const std::uint16_t*) { return QF_PAS_D_ANALYSE; }
void vSQL_FinSurFaute() {}

}  // namespace kv
