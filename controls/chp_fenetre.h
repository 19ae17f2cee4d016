// The window object (type 1): the window record and the Windows window of
// the runtime's class "KVRBF%04X", with the frame style and outer size the
// window block asks for; the tracking sizes of WM_GETMINMAXINFO.
#pragma once

#include <cstdint>

#include "vazovar/chg_desc.h"
#include "vazovar/fen.h"
#include "win/window.h"

namespace kv {

// The new window record (its window made), null after a message.
FEN_Contexte* pstCHP_CreeFenetre(const win::RECT* rect, CHG_BlocFenetre* block, FEN_Contexte* parent);
// The window style from the block's frame byte and style bits (written back
// adjusted); `outer` gets the outer rectangle.
std::uint32_t nCHP_CadreFenetre(FEN_Contexte* window, CHG_BlocFenetre* block, win::RECT* outer,
                                std::uint32_t* exStyle);
void nCHP_TailleMaxFenetre(FEN_Contexte* window, win::HWND hwnd, win::MINMAXINFO* info, std::int16_t width,
                           std::int16_t height);

}  // namespace kv
