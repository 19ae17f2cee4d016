// Data-access glue while data access is not built: no analysis is ever open.
#include "data/qf_attente.h"

namespace kv {
namespace {

constexpr std::int16_t QF_PAS_D_ANALYSE = 2;  // no analysis is open
constexpr std::int16_t QF_NON_INITIALISE = 3;  // statement before any analysis is open
constexpr std::uint16_t ETAT_ERREUR = 32;      // the running code stops

}  // namespace

void vQF_InitGlue() {}
std::int16_t nQF_Termine() { return 1; }
std::int16_t nQF_PartageBuffer(const std::uint16_t*) { return QF_PAS_D_ANALYSE; }
void vSQL_FinSurFaute() {}

std::int16_t nQF_AppelFonction(std::int16_t, win::FARPTR*, std::uint8_t*, std::uint16_t*, char*, std::uint8_t,
                               std::uint16_t* status) {
  *status = ETAT_ERREUR;
  return QF_NON_INITIALISE;
}

}  // namespace kv
