// Host commands while their parser is being built; window loading while it
// is being built.
#include "vazovar/fen_attente.h"

#include "core/cmd.h"
#include "core/msg.h"
#include "vazovar/chg.h"

namespace kv {

void vCMD_InitMotsCles() {}
std::int16_t nCMD_ExecuteCommande() {
  return nMSG_AfficheErreurCommande(1001, pszMSG_Texte(1057, {pszINS_CommandeBrute()}), 1057);
}
std::int16_t nCHG_ChargeDescription(const char*, CHG_Demande*) { return 1; }
void vCHG_RecreeFenetre(FEN_Contexte*) {}
void vCHG_LibereFenetre(FEN_Contexte*) {}
std::int16_t nCHG_Bibliotheque(const char*, std::int16_t, std::int16_t) { return 0; }
std::uint16_t wPRJ_CodeRaccourci(std::int16_t index, const char*, const char*) { return static_cast<std::uint16_t>(index); }
std::uint32_t lPRJ_CouleurStandard(std::int16_t) { return 0; }
void vCHG_Init() {}
void vCHG_Fin() {}

}  // namespace kv
