// The window object: its record, its Windows window of the runtime class,
// its frame style and outer size, and its tracking sizes.
#include "controls/chp_fenetre.h"

#include <cstring>

#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen_defilement.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_statique.h"
#include "win/menu.h"
#include "win/resource.h"
#include "win/sysmetrics.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_PAS_DE_CONTEXTE = 1071;
constexpr std::uint16_t MSG_CREATION = 1029;
constexpr std::uint16_t SC_TAILLE = 0xF000, SC_REDUIRE = 0xF020, SC_AGRANDIR = 0xF030;

void Grise(win::HWND hwnd, std::initializer_list<win::UINT> commands) {
  // Zero asks for the window's own copy of the system menu, so the greying stays with this window;
  // a non-zero value would restore the standard menu.
  win::HMENU sys = win::GetSystemMenu(hwnd, 0);
  for (win::UINT c : commands) win::EnableMenuItem(sys, c, win::MF_BYCOMMAND | win::MF_DISABLED | win::MF_GRAYED);
}

}  // namespace

std::uint32_t nCHP_CadreFenetre(FEN_Contexte*, CHG_BlocFenetre* b, win::RECT* outer, std::uint32_t* exStyle) {
  std::uint16_t f = b->wStyle;
  // The system menu and the two boxes sit in the caption, so asking for one of them brings the
  // title with it. A block with none of these bits and no title becomes a popup instead.
  if (f & (CHG_STYLE_SYSTEME | CHG_STYLE_AGRANDIR | CHG_STYLE_REDUIRE)) f |= CHG_STYLE_TITRE;
  if (!(f & CHG_STYLE_TITRE)) f |= CHG_STYLE_POPUP;
  std::uint32_t style = 0;
  if (f & CHG_STYLE_TITRE) style |= win::WS_CAPTION;
  if (f & CHG_STYLE_SYSTEME) style |= win::WS_SYSMENU;
  if (f & CHG_STYLE_AGRANDIR) style |= win::WS_MAXIMIZEBOX;
  if (f & CHG_STYLE_REDUIRE) style |= win::WS_MINIMIZEBOX;
  if (f & CHG_STYLE_POPUP) style |= win::WS_POPUP;
  *exStyle = 0;
  switch (b->cCadre) {
    case 0:
      style |= win::WS_THICKFRAME;
      if (f & CHG_STYLE_POPUP) style |= win::WS_BORDER;
      break;
    case 1:
      style |= win::WS_BORDER;
      break;
    case 2:
      style |= win::WS_DLGFRAME;
      // A dialog frame has neither box. They are removed from the style and from the block's bits,
      // so that the two still agree when the bits are written back.
      style &= ~(win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX);
      f &= static_cast<std::uint16_t>(~(CHG_STYLE_AGRANDIR | CHG_STYLE_REDUIRE));
      if (f & CHG_STYLE_TITRE) *exStyle = win::WS_EX_DLGMODALFRAME;
      break;
    default:
      break;
  }
  b->wStyle = f;
  // The block's rectangle is the client area, which the adjustment widens on its sides. For a
  // client 300 wide at x = 10, a frame of 4 on each side gives 6 to 314; the outer rectangle keeps
  // that width of 308 but runs from 10 to 318.
  win::RECT r{b->nX, b->nY, static_cast<std::int16_t>(b->nX + b->nLargeur), static_cast<std::int16_t>(b->nY + b->nHauteur)};
  bool menu = (f & CHG_STYLE_MENU) != 0;
  if (*exStyle) win::AdjustWindowRectEx(&r, style, menu, *exStyle);
  else win::AdjustWindowRect(&r, style, menu);
  // The position stays the description's: the frame grows to the right and
  // below it.
  *outer = win::RECT{b->nX, b->nY, static_cast<std::int16_t>(b->nX + (r.right - r.left)),
                     static_cast<std::int16_t>(b->nY + (r.bottom - r.top))};
  return style;
}

FEN_Contexte* pstCHP_CreeFenetre(const win::RECT* rect, CHG_BlocFenetre* b, FEN_Contexte* parent) {
  FEN_Contexte* w = pstFEN_CreeContexte();
  if (!w) return static_cast<FEN_Contexte*>(pMSG_Erreur(MSG_PAS_DE_CONTEXTE, {std::int16_t{12}}));
  auto* block = static_cast<CHG_BlocFenetre*>(pMEM_Alloue(sizeof(CHG_BlocFenetre)));
  if (!block) return nullptr;
  // The window works on its own copy: the position, size and style bits changed below do not reach
  // the caller's block.
  std::memcpy(block, b, sizeof *block);
  block->nX = rect->left;
  block->nY = rect->top;
  block->nLargeur = static_cast<std::int16_t>(rect->right - rect->left);
  block->nHauteur = static_cast<std::int16_t>(rect->bottom - rect->top);
  w->lpAspect = win::FarFromPtr(block);
  w->hInstance = hFEN_InstanceDLL();
  w->wMDI = block->wMDI;
  w->pParent = parent;
  if (w->wMDI == MDI_FILLE) w->pMere = parent;
  // The background: a system colour (its index + 1) or the RGB value.
  GDI_Fond fond{block->dwFond, static_cast<std::uint8_t>(block->nFond > 0 ? block->nFond : 0), 1};
  // With -2 the colour index is passed as 0 and dwFond gives the colour. Zero and the other
  // negative values set no background.
  if (block->nFond > 0 || block->nFond == -2) nGDI_FixeCouleurs(&w->stCouleurs, &fond, nullptr);
  std::uint32_t exStyle = 0;
  win::RECT outer;
  std::uint32_t style = lFEN_StyleAscenseurs(w, nCHP_CadreFenetre(w, block, &outer, &exStyle));
  w->nLargeurExt = static_cast<std::int16_t>(outer.right - outer.left);
  w->nHauteurExt = static_cast<std::int16_t>(outer.bottom - outer.top);
  w->wSegment = KvSegment().CurrentSelector();
  // The outer size is announced for the time of the creation call. It is reset to 0xFFFF before
  // the handle is tested, so a failed creation clears it too.
  vINS_FixeTailleCreation(static_cast<std::uint16_t>(w->nLargeurExt), static_cast<std::uint16_t>(w->nHauteurExt));
  // A daughter is made by its mother's client, inside it.
  win::HWND h = w->wMDI == MDI_FILLE
                    ? hMDI_CreeFille(pszFEN_ClasseRuntime(), w, outer.left, outer.top, w->nLargeurExt, w->nHauteurExt)
                    : win::CreateWindowEx(exStyle, pszFEN_ClasseRuntime(), block->szTitre, style, outer.left,
                                          outer.top, w->nLargeurExt, w->nHauteurExt, 0, 0, w->hInstance, w);
  // The daughter's creation call takes no title, so it is set afterwards.
  if (h && w->wMDI == MDI_FILLE) win::SetWindowText(h, block->szTitre);
  vINS_FixeTailleCreation(0xFFFF, 0xFFFF);
  if (!h) {
    // Reported while the record still exists, since the number comes from its block.
    nMSG_Erreur(MSG_CREATION, {block->nNumero});
    bFEN_DetruitContexte(w);
    return nullptr;
  }
  // The icon file's icon, the window's own.
  if (block->szIcone[0]) {
    // ExtractIcon gives 0 for a file without icons and 1 for a file that cannot hold them, so a
    // real handle is above 1.
    win::HICON icon = win::ExtractIcon(w->hInstance, block->szIcone, 0);
    if (icon > 1) {
      w->hIcone = icon;
      w->dwFlags |= FEN_ICONE_PROPRE;
    }
  }
  if (block->bImageFond) {
    block->stImage.hFenetre = static_cast<IMG_Handle>(h);
    // The picture lies inside the block, so this pointer holds only as long as the block does.
    w->lpImageFond = win::FarFromPtr(&block->stImage);
  }
  if (exStyle & win::WS_EX_DLGMODALFRAME) {
    if (style & win::WS_SYSMENU) Grise(h, {SC_TAILLE, SC_REDUIRE, SC_AGRANDIR});
  } else if ((style & win::WS_SYSMENU) && !(style & win::WS_MAXIMIZEBOX)) {
    // Without a maximize box the size is fixed by nCHP_TailleMaxFenetre, so the Size command is
    // greyed to match.
    Grise(h, {SC_TAILLE});
  }
  if (w->wOuverture & FEN_PREMIER_PLAN)
    win::SetWindowPos(h, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  return w;
}

void nCHP_TailleMaxFenetre(FEN_Contexte* w, win::HWND hwnd, win::MINMAXINFO* info, std::int16_t width,
                           std::int16_t height) {
  std::uint32_t style = static_cast<std::uint32_t>(win::GetWindowLong(hwnd, win::GWL_STYLE));
  std::uint32_t ex = static_cast<std::uint32_t>(win::GetWindowLong(hwnd, win::GWL_EXSTYLE));
  bool free = (style & win::WS_MAXIMIZEBOX) || (ex & win::WS_EX_DLGMODALFRAME) || (w && (w->dwFlags & FEN_TAILLE_LIBRE));
  // The flag frees the size for one query: a caller that needs it again must set it again.
  if (w) w->dwFlags &= ~FEN_TAILLE_LIBRE;
  if (free) {
    info->ptMaxTrackSize = win::POINT{0x7FFF, 0x7FFF};
    info->ptMinTrackSize = win::POINT{0, 0};
  } else {
    // Equal limits pin the window to this size, so dragging its border cannot change it.
    info->ptMaxTrackSize = info->ptMinTrackSize = win::POINT{width, height};
  }
}

}  // namespace kv
