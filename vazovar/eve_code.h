// Event code and the code step: the events of Sarbo code, the choice of
// the code an object or a window holds for an event, and the step that
// starts the interpreter on it or resumes it after a wait.
//
// Event ids are message ids whose texts name the event: 3748
// initialisation, 3749 entry, 3750 exit, 3751 click, 3752 modification,
// 3753 display, 3754 row entry, 3755 row exit, 3756 next row, 3757 previous
// row (object code), 3758 opening, 3759 closing, 3760 resize, 3761 focus
// gained, 3762 focus lost (window code), 3772 timer.
//
// A window record holds a code table (far addresses of compiled code,
// indexed from 1); a control record ten indices into it, a window record
// five.
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "vazovar/fen.h"

namespace kv {

struct RUN_Etape;

enum : std::uint16_t {
  EVE_INITIALISATION = 3748, EVE_ENTREE = 3749, EVE_SORTIE = 3750, EVE_CLIC = 3751,
  EVE_MODIFIE = 3752, EVE_AFFICHE = 3753, EVE_ENTREE_LIGNE = 3754, EVE_SORTIE_LIGNE = 3755,
  EVE_LIGNE_SUIV = 3756, EVE_LIGNE_PREC = 3757, EVE_OUVERTURE_CODE = 3758, EVE_FERMETURE_CODE = 3759,
  EVE_TAILLE_CODE = 3760, EVE_PRISE_FOCUS_CODE = 3761, EVE_PERTE_FOCUS_CODE = 3762, EVE_TIMER_CODE = 3772,
};

// Flags of a code run.
constexpr std::uint16_t EVE_MODE2 = 0x01;      // start mode 2
constexpr std::uint16_t EVE_ARG2_1 = 0x02;     // second start argument 1
constexpr std::uint16_t EVE_ARG3 = 0x04;       // third start argument
constexpr std::uint16_t EVE_SANS_ABANDON = 0x08;  // no unwinding after a failure
constexpr std::uint16_t EVE_ARG2_2 = 0x80;     // second start argument 2

// The code address of an index of a window's code table (0 none).
win::FARPTR lpEVE_CodeFenetre(const FEN_Contexte* window, std::int16_t index);

// The object's code for an event, prepared as a code step (2); 0 when
// there is none; 1 when a click goes back to the host program.
std::int16_t nEVE_ChoisitTraitement(FEN_Objet* object, std::uint16_t event);
std::int16_t nEVE_PrepareTraitement(FEN_Contexte* window, win::FARPTR code, std::uint16_t flags,
                                    std::uint16_t event, FEN_Objet* object);
std::int16_t nEVE_ExecuteCode(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
std::int16_t nEVE_PrepareEvenementsFenetre(void* target, std::uint16_t event, std::int16_t windowCode);
std::int16_t nEVE_EvenementsFenetre(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
std::int16_t nEVE_AbandonneTraitement(FEN_Contexte* window, std::uint16_t* status);
void vEVE_AbandonneImbriques(FEN_Contexte* window);
std::uint16_t nEVE_TraitementEnCours();
FEN_Objet* pstEVE_TraitementCourant(std::int16_t* event);
std::int16_t bEVE_CodeEnCours();
// A run started by the host or by the user, outside any running code: the
// stop that followed an earlier failure ended with that run.
void vEVE_NouvelleExecution();
void vEVE_DemandeRetourHote(std::int16_t on);
std::int16_t bEVE_RetourHoteDemande();
void vEVE_FixeFocusAutreFenetre(std::int16_t on);
std::int16_t bEVE_FocusAutreFenetre();
void vFEN_MarqueFocusDemande(FEN_Contexte* window, std::int16_t on);
std::int16_t bFEN_FocusDemande(const FEN_Contexte* window);
void vFEN_MarqueAffichage(FEN_Contexte* window, std::int16_t on);
std::int16_t bFEN_Affichage(const FEN_Contexte* window);
void vFEN_MarqueExecutionDirecte(FEN_Contexte* window, std::int16_t on);
std::int16_t bFEN_FermetureEnCours(const FEN_Contexte* window);
// Client start: the running-code state cleared.
void vEVE_InitExecution();

}  // namespace kv
