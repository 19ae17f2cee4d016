// Tooltips: one tooltip window per client that shows the tooltip text of
// the control under the pointer after a delay, and hides it when the
// pointer leaves the control or a button is pressed. The control
// procedures and the window procedure feed it their mouse messages; a show
// timer (200) and a track timer (201) on the tooltip window do the rest.
// Before showing and hiding, the control's window is asked with message
// FEN_MSG_BULLE (wParam 1 show, 0 hide; lParam the control's name).
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "win/font.h"
#include "win/types.h"

namespace kv {

struct FEN_Objet;

constexpr std::uint16_t BUL_TEXTE = 80;  // a tooltip's longest text

#pragma pack(push, 1)
struct BUL_Bulle {
  std::uint16_t wTimerMontre;       // running show timer (200), 0 none
  std::uint16_t wDelaiMontre;       // ms before showing
  std::uint16_t wTimerSuivi;        // running track timer (201), 0 none
  std::uint16_t wDelaiSuivi;        // ms between checks while shown
  std::uint32_t dwFond;             // background colour
  std::uint32_t dwTexte;            // text colour
  Lien<FEN_Objet> pObjet;           // the control the tooltip is for
  std::int16_t nPage;               // a tab control's pane under the pointer, -1 none
  win::HWND hSous;                  // the window where the control was found
  std::int16_t nGauche, nHaut, nDroite, nBas;  // the control's screen rectangle
  std::int16_t nCurseurX, nCurseurY;           // the pointer when last seen
  std::int16_t bActive;             // tooltips switched on
  std::int16_t bSupprimee;          // hidden by a press or by leaving, until the track timer
  std::int16_t bEncadree;           // drawn with a shadow
  win::HWND hProprio;               // window asked before showing and hiding
  win::HWND hBulle;                 // the tooltip window
  char szClasse[10];                // "BULLE%04X" with the instance
  win::HINSTANCE hInstance;
  win::SEL wSegment;                // the client's data
  win::LOGFONT stPolice;            // the font measured and painted with
};
#pragma pack(pop)

// The client's start: the record, its window and class, the colours
// (and in the Win32 form the font) from the system's settings; 0 when the
// window cannot be made.
std::int16_t nBUL_InitBulle(win::HINSTANCE instance, std::uint16_t showDelay, std::uint16_t trackDelay);
// Destroys the window, kills both timers, unregisters the class.
void vBUL_FinBulle();
BUL_Bulle* pstBUL_Bulle();
// Switches tooltips on or off; the previous setting.
std::int16_t nBUL_Active(BUL_Bulle* record, std::int16_t on);
std::int16_t bBUL_EstVisible(const BUL_Bulle* record);
// One parameter (kind): 1 colours from an attribute text, 2 the control's
// text from `buffer`, 4 the show delay (length x 10 ms), 8 both delays
// (length and second x 10 ms), 16 the shadow flag (the previous one
// answered); any other copies the control's text into `buffer`.
std::int16_t nBUL_ParametreBulle(BUL_Bulle* record, FEN_Objet* object, char* buffer, std::int16_t length,
                                 std::int16_t second, std::int16_t kind);
// Re-reads the colours (WIN.INI [COLOR] INFOWINDOW and INFOTEXT).
std::int16_t nBUL_LitCouleurs(BUL_Bulle* record);
// A destroyed control is forgotten.
void vBUL_OublieObjet(const FEN_Objet* object);
// The reaction to a mouse message over a control; 1 when handled.
std::int16_t nBUL_TraiteSouris(win::UINT message, FEN_Objet* object);
// The same over a window's own client area.
std::int16_t nBUL_TraiteSourisFenetre(win::UINT message, win::HWND window);

}  // namespace kv
