// Image controls and image buttons.
#include "controls/chp_image.h"

#include <cstring>

#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_procedures.h"
#include "core/fic.h"
#include "core/mem.h"
#include "core/msg.h"
#include "output/img_affiche.h"
#include "output/img_champ.h"
#include "output/ole.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/controls.h"
#include "win/paint.h"
#include "win/rect.h"
#include "win/syscolor.h"
#include "win/timer.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t NOM_IMAGE = 2656, NOM_BOUTON = 2658;
constexpr std::size_t NOM = 261;
constexpr std::uint16_t MSG_PLUS_DE_TIMER = 1085;
// Milliseconds between two frames of an animated picture.
constexpr win::UINT DELAI_IMAGE = 200;

// The record of a kind with its block behind it, its state and size bytes,
// its background and the flag of a frame of its own.
FEN_Objet* Commence(std::int16_t type, FEN_Contexte* w, const win::RECT* rect, CHP_DescImage* d,
                    std::uint16_t length) {
  FEN_Objet* o = pstCHP_AlloueObjet(type, rect, d, length, w, -1, &d->stCadre);
  if (!o) return nullptr;
  // From here on the work is done on the block behind the record, not on the description passed
  // in.
  auto* b = pCHP_Description<CHP_DescImage>(o);
  o->cEtat = b->cEtat;
  o->cTaille = b->cTaille;
  if (!bCHP_CadreSysteme(&b->stCadre)) o->wFlags |= OBJ_CADRE_PROPRE;
  GDI_Fond fond = b->stCouleurs.stFond;
  // Without a background of its own the object gets no colours here; Dessous tests the same
  // cPresent before it uses the brush.
  if (fond.cPresent) nGDI_FixeCouleurs(&o->stCouleurs, &fond, nullptr);
  return o;
}

// The window is made; the picture is the window's from now on.
FEN_Objet* Termine(FEN_Objet* o, std::int32_t h) {
  if (h < 0) return nullptr;
  o->hControle = static_cast<win::HWND>(h);
  auto* b = pCHP_Description<CHP_DescImage>(o);
  b->stImage.hFenetre = static_cast<IMG_Handle>(h);
  // Gives the picture the object's initial state, so that it agrees with cEtat from the start.
  bIMG_FixeGrise(&b->stImage, (o->cEtat & OBJ_GRISE) ? 1 : 0);
  return o;
}

IMG_Rect RectImage(const win::RECT& r) {
  return IMG_Rect{static_cast<IMG_Coord>(r.left), static_cast<IMG_Coord>(r.top), static_cast<IMG_Coord>(r.right),
                  static_cast<IMG_Coord>(r.bottom)};
}

// What lies beneath a control: its window's background colour and picture,
// in the control's own co-ordinates.
void FondFenetre(win::HDC dc, const FEN_Objet* o) {
  const FEN_Contexte* w = o->pFenetre.get();
  win::RECT all{0, 0, o->nLargeur, o->nHauteur};
  // The colour goes down first, over the whole control, so that it shows wherever the window's
  // picture leaves it uncovered.
  win::FillRect(dc, &all, w && w->stCouleurs.hFond ? w->stCouleurs.hFond
                                                   : hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW)));
  auto* picture = w ? static_cast<IMG_Image*>(win::PtrFromFar(w->lpImageFond, sizeof(IMG_Image))) : nullptr;
  if (!picture || !w->hFenetre) return;
  win::RECT client;
  win::GetClientRect(w->hFenetre, &client);
  // The picture is laid out over the window's whole client area, seen from the control. For a
  // control at 40,30 in a client of 400 by 300, the area is -40,-30,360,270. Painting is confined
  // to the control's rectangle, so the piece drawn lines up with the window around it.
  win::OffsetRect(&client, -o->nX, -o->nY);
  IMG_Rect area = RectImage(client), paint = RectImage(all);
  IMG_Fond none{};
  bIMG_AfficheImage(dc, w->hFenetre, picture, &area, &paint, &none, 0, 0);
}

// A background of its own, or else what lies beneath it; then the frame.
void Dessous(win::HDC dc, const FEN_Objet* o) {
  const auto* b = pCHP_Description<CHP_DescImage>(o);
  win::RECT all{0, 0, o->nLargeur, o->nHauteur};
  if (b->bTransparent || !b->stCouleurs.stFond.cPresent) FondFenetre(dc, o);
  else win::FillRect(dc, &all, o->stCouleurs.hFond);
  DES_DescCadre frame = b->stCadre;
  vDES_DessineCadre(dc, &frame, &all);
}

// An image holds one value, so adding and inserting count as assigning.
bool Affectation(std::int16_t code) {
  return code == CHP_AFFECTE || code == CHP_MODIFIE || code == CHP_AJOUTE || code == CHP_INSERE;
}

char* Valeur(const CHP_Operation* op) { return static_cast<char*>(win::PtrFromFar(op->lpValeur, 1)); }

// A picture named by a value: the named one, else the block's own, else
// none.
void Affecte(FEN_Objet* o, const char* text) {
  char name[NOM];
  // A null text counts as empty, and a name is cut at 260 characters to leave room for its end.
  std::size_t n = strnlen(text ? text : "", NOM - 1);
  std::memcpy(name, text ? text : "", n);
  name[n] = 0;
  if (nCHP_SansEspace()) pszCHN_SupprimeBlancsFin(name);
  auto* b = pCHP_Description<CHP_DescImage>(o);
  // A caption is drawn over the picture it has.
  if (name[0] == 4 || name[0] == 0x1B) {
    // The full text is passed, not the copy, which may have been cut or have lost its trailing
    // blanks. Returning here leaves bImage as it was.
    bIMG_ChangeImageChamp(o, text, FIC_AUCUN);
    return;
  }
  // Set first: a memory bitmap is painted again with the new picture.
  b->bImage = 1;
  if (name[0] && bIMG_ChangeImageChamp(o, name, FIC_AUCUN)) return;
  char own[NOM];
  std::memcpy(own, b->szFichier, NOM);
  if (own[0] && bIMG_ChangeImageChamp(o, own, FIC_AUCUN)) return;
  // Neither the named picture nor the block's own could be set: the old one is released and the
  // control repainted empty. No erase is asked for, because Dessous repaints the background.
  nIMG_LibereImage(&b->stImage);
  b->bImage = 0;
  if (o->hControle) win::InvalidateRect(o->hControle, nullptr, 0);
}

}  // namespace

void vCHP_DessineDessous(win::HDC dc, const FEN_Objet* o) { FondFenetre(dc, o); }

FEN_Objet* pstCHP_CreeImage(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  FEN_Objet* o = Commence(O_IMAGE, w, rect, static_cast<CHP_DescImage*>(description), sizeof(CHP_DescImage));
  if (!o) return nullptr;
  // Set before the control's style is worked out, since that is computed from the object.
  o->cEtat |= OBJ_HORS_TAB;
  CHP_CreeCtrl p{CHP_CTRL_STATIC, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | win::SS_NOPREFIX, NOM_IMAGE, 0};
  if (!Termine(o, nCHP_CreeControle(o, &p))) return nullptr;
  // A picture of several cells is animated: its cells are its frames,
  // played in a loop from the first (nothing else picks a cell of an
  // image field).
  auto* b = pCHP_Description<CHP_DescImage>(o);
  // Two rows of four columns make 8 frames. Without a picture the count is 1 and no animation
  // starts.
  const int cells = b->bImage ? b->stImage.nLignes * b->stImage.nColonnes : 1;
  if (cells > 1) {
    o->stAnimation = CHP_Animation{CHP_ANIME_BOUCLE | CHP_ANIME_JOUE, static_cast<std::int16_t>(cells), 0, 0, 0};
    // The control already exists at this point, so a refused timer means destroying the whole
    // object, not just returning null.
    if (!bCHP_ArmeAnimation(o)) {
      vRUN_DetruitObjet(w, o);
      return nullptr;
    }
  }
  return o;
}

// Starts the frame timer of an animated image under an identifier taken from the shared table,
// which vCHP_LibereImage gives back. It can be called again: an armed animation is left as it is
// and reported as done.
std::int16_t bCHP_ArmeAnimation(FEN_Objet* o) {
  CHP_Animation& a = o->stAnimation;
  if (a.wTimer) return 1;
  EVE_TableIdentifiants* table = pstEVE_TableIdentifiants();
  // Zero means that no identifier is free; the test below then skips SetTimer.
  const std::uint16_t id = nEVE_IdentifiantLibre(table);
#if KV_WIN32
  const bool set = id && win::w32::SetTimer(o->hObjet, id, DELAI_IMAGE, WRUN_TIMERIMAGE);
#else
  const bool set = id && win::SetTimer(o->hObjet, id, DELAI_IMAGE, WRUN_TIMERIMAGE);
#endif
  // The timer and its table entry stand or fall together: if the table refuses the identifier, the
  // timer just set is killed before the message.
  if (!set || !bEVE_AjouteIdentifiant(table, id, 0, 0)) {
    if (set) win::KillTimer(o->hObjet, id);
    nMSG_Signale(1, MSG_PLUS_DE_TIMER);
    return 0;
  }
  // Both fields take the same number: wTimer also tells that the animation is armed, and
  // wIdentifiant is what goes back to the table.
  a.wTimer = a.wIdentifiant = id;
  return 1;
}

FEN_Objet* pstCHP_CreeBoutonImage(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  // The block has the size of CHP_DescBoutonImage but is handled as a CHP_DescImage, so the
  // button's description must begin with the same layout.
  FEN_Objet* o = Commence(O_BOUTONIMAGE, w, rect, static_cast<CHP_DescImage*>(description), sizeof(CHP_DescBoutonImage));
  if (!o || !bCHP_AjouteRaccourci(o, pCHP_Description<CHP_DescImage>(o)->wRaccourci, 0)) return nullptr;
  // An owner-drawn button: Windows leaves its painting to the program and sends a draw request for
  // it.
  CHP_CreeCtrl p{CHP_CTRL_BOUTON, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | win::BS_OWNERDRAW, NOM_BOUTON, 0};
  return Termine(o, nCHP_CreeControle(o, &p));
}

void vCHP_DessineImage(win::HDC dc, FEN_Objet* o) {
  auto* b = pCHP_Description<CHP_DescImage>(o);
  if (!b->hBitmap) return vCHP_DessineContenu(dc, o);
  // Its memory bitmap stands for the picture: what code drew in it stays.
  Dessous(dc, o);
  const win::RECT r = b->rcCommun;
  // A bitmap can be selected into one device context at a time. If the block keeps a context, the
  // bitmap is already in it and that one is used; otherwise a temporary one is made for this copy.
  win::HDC memory = b->hDCMemoire ? b->hDCMemoire : win::CreateCompatibleDC(dc);
  if (!memory) return;
  win::HGDIOBJ old = b->hDCMemoire ? 0 : win::SelectObject(memory, b->hBitmap);
  win::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, win::SRCCOPY);
  if (!b->hDCMemoire) {
    // The former bitmap goes back in before the context is deleted, which leaves hBitmap free for
    // the next drawing.
    win::SelectObject(memory, old);
    win::DeleteDC(memory);
  }
}

void vCHP_DessineContenu(win::HDC dc, FEN_Objet* o) {
  auto* b = pCHP_Description<CHP_DescImage>(o);
  Dessous(dc, o);
  if (!b->bImage) return;
  // Taken from cEtat at each drawing, so a state changed since the last one shows.
  bIMG_FixeGrise(&b->stImage, (o->cEtat & OBJ_GRISE) ? 1 : 0);
  IMG_Rect area = RectImage(b->rcImage);
  // The same test as in Dessous: where the background beneath was drawn, the picture is told to
  // lay no colour of its own over it.
  IMG_Fond fond{static_cast<std::uint8_t>(b->bTransparent || !b->stCouleurs.stFond.cPresent ? 0 : 1),
                o->stCouleurs.dwFond};
  bIMG_AfficheImage(dc, o->hControle, &b->stImage, &area, &area, &fond, 0, 0);
}

std::int16_t bDES_DessineBandeBouton(const void* item, FEN_Objet* o) {
  const auto* d = static_cast<const win::DRAWITEMSTRUCT*>(item);
  auto* b = pCHP_Description<CHP_DescBouton>(o);
  // Zero tells the caller that this button has no picture strip and that nothing was drawn.
  if (!b->bImage || (b->cAspect != CHP_ASPECT_BANDE && b->cAspect != CHP_ASPECT_BANDE_FOCUS)) return 0;
  bool pushed = d->itemState & win::ODS_SELECTED, focus = d->itemState & win::ODS_FOCUS;
  bool greyed = d->itemState & win::ODS_DISABLED;
  std::int16_t frames = b->nImages, cell = b->nImageBase;
  bool fourStates = b->cAspect == CHP_ASPECT_BANDE_FOCUS && frames == 4;
  // Greyed wins over pushed, and pushed over focus. With four pictures and nImageBase 4, the cells
  // are 4 at rest, 5 pushed, 6 greyed and 7 with the focus. With two pictures a greyed button has
  // no cell of its own and shows the resting one unless it is pushed.
  if (greyed && frames > 2) cell = static_cast<std::int16_t>(cell + 2);
  else if (pushed && frames > 1) cell = static_cast<std::int16_t>(cell + 1);
  else if (focus && fourStates) cell = static_cast<std::int16_t>(cell + 3);
  b->stImage.nCellule = static_cast<std::uint16_t>(cell);
  b->stImage.nMode = 2;
  win::RECT r = d->rcItem;
  IMG_Rect area = RectImage(r);
  IMG_Fond fond{1, win::GetSysColor(win::COLOR_BTNFACE)};
  bIMG_AfficheImage(d->hDC, d->hwndItem, &b->stImage, &area, &area, &fond, 0, 0);
  // Fewer than four pictures: the focus is a line one pixel inside.
  if (focus && b->cAspect == CHP_ASPECT_BANDE_FOCUS && frames < 4) {
    win::RECT line{static_cast<std::int16_t>(r.left + 1), static_cast<std::int16_t>(r.top + 1),
                   static_cast<std::int16_t>(r.right - 1), static_cast<std::int16_t>(r.bottom - 1)};
    win::FrameRect(d->hDC, &line, hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOWFRAME)));
  }
  return 1;
}

void vDES_ImageBouton(const void* item, FEN_Objet* o) {
  const auto* d = static_cast<const win::DRAWITEMSTRUCT*>(item);
  auto* b = pCHP_Description<CHP_DescBouton>(o);
  if (!b->bImage) return;
  // The picture follows the face: two pixels right and down while pushed.
  std::int16_t shift = (d->itemState & win::ODS_SELECTED) ? 2 : 0;
  win::RECT r = d->rcItem;
  // For an item of 50 by 30 the picture's area is 3,3,47,27 at rest and 5,5,49,29 while pushed.
  // The paint rectangle below stays at 3,3,47,27, so the moved picture does not run over the
  // button's edge.
  IMG_Rect area{static_cast<IMG_Coord>(r.left + 3 + shift), static_cast<IMG_Coord>(r.top + 3 + shift),
                static_cast<IMG_Coord>(r.right - 3 + shift), static_cast<IMG_Coord>(r.bottom - 3 + shift)};
  IMG_Rect paint{static_cast<IMG_Coord>(r.left + 3), static_cast<IMG_Coord>(r.top + 3),
                 static_cast<IMG_Coord>(r.right - 3), static_cast<IMG_Coord>(r.bottom - 3)};
  b->stImage.nMode = 2;
  bIMG_FixeGrise(&b->stImage, (d->itemState & win::ODS_DISABLED) ? 1 : 0);
  IMG_Fond none{};
  bIMG_AfficheImage(d->hDC, d->hwndItem, &b->stImage, &area, &paint, &none, 0, 0);
}

// The image kinds give their picture's address even when none is loaded, so callers that care must
// test bImage. A plain button gives null without a picture, as do other kinds.
IMG_Image* pstRUN_ImageObjet(FEN_Objet* o) {
  if (!o) return nullptr;
  if (o->nType == O_IMAGE || o->nType == O_BOUTONIMAGE) return &pCHP_Description<CHP_DescImage>(o)->stImage;
  if (o->nType == O_BOUTON) {
    auto* b = pCHP_Description<CHP_DescBouton>(o);
    return b->bImage ? &b->stImage : nullptr;
  }
  return nullptr;
}

std::int16_t nCHP_ManipImage(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  auto* b = pCHP_Description<CHP_DescImage>(o);
  // The assigning codes are settled first and give 3, even when the new picture or object could
  // not be loaded.
  if (Affectation(op->nCode)) {
    // An OLE field's value names the object file its object comes from.
    if (bOLE_EstChampOle(o)) {
      FEN_Contexte* w = o->pFenetre.get();
      auto* d = w ? static_cast<OLE_Document*>(win::PtrFromFar(w->lpDocumentOle, sizeof(OLE_Document))) : nullptr;
      const char* file = Valeur(op);
      // The file name is recorded only once the object is loaded, so after a failure the field
      // keeps its former one.
      if (d && nOLE_ChargeObjet(o->hObjet, d, file)) vOLE_FixeFichierChamp(o->hObjet, file);
      return 3;
    }
    Affecte(o, Valeur(op));
    return 3;
  }
  switch (op->nCode) {
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: case CHP_LIBELLE: {
      char name[NOM];
      // Reads back the name of the picture shown, or the block's own file when none is. The end is
      // forced because a fixed number of bytes is copied.
      std::memcpy(name, b->bImage ? b->stImage.szNom : b->szFichier, NOM);
      name[NOM - 1] = 0;
      return nCHP_ResultatOperation(op, name, host);
    }
    case CHP_ETAT: {
      // Read from the operation's options, since nCHP_ManipCommune has yet to run. The repaint is
      // asked for after both, because the drawing takes the grey state from cEtat again.
      bIMG_FixeGrise(&b->stImage, (op->wOptions & OBJ_GRISE) ? 1 : 0);
      std::int16_t r = nCHP_ManipCommune(o, op, host);
      if (o->hControle) win::InvalidateRect(o->hControle, nullptr, 0);
      return r;
    }
    case CHP_CACHE: case CHP_RAZ: {
      char own[NOM];
      // Resetting goes back to the block's own file, through the same path as an assigned name.
      std::memcpy(own, b->szFichier, NOM);
      Affecte(o, own);
      return 3;
    }
    case CHP_REMPLIT:
      return 3;
    default:
      return nCHP_ManipCommune(o, op, host);
  }
}

void vCHP_LibereImage(FEN_Objet* o) {
  CHP_Animation& a = o->stAnimation;
  // The timer stops before the picture is released, so that no later tick finds it gone. The
  // identifier returns to the table even when the object has no window left.
  if (a.wTimer) {
    if (o->hObjet) win::KillTimer(o->hObjet, a.wTimer);
    bEVE_RetireIdentifiant(pstEVE_TableIdentifiants(), a.wIdentifiant);
    a.wTimer = a.wIdentifiant = 0;
  }
  if (IMG_Image* d = pstRUN_ImageObjet(o)) nIMG_LibereImage(d);
  // A plain button's block has another layout, without these bitmap fields, so it must not go past
  // this point.
  if (o->nType != O_IMAGE && o->nType != O_BOUTONIMAGE) return;
  auto* b = pCHP_Description<CHP_DescImage>(o);
  if (b->hDCMemoire) {
    // The bitmap must leave the context first: Windows does not delete one that is still selected.
    win::SelectObject(b->hDCMemoire, b->hAncien);
    win::DeleteDC(b->hDCMemoire);
  }
  if (b->hBitmap) win::DeleteObject(b->hBitmap);
  // Cleared so that a second call does not free them again, and so that vCHP_DessineImage goes
  // back to drawing the picture itself.
  b->hDCMemoire = 0;
  b->hBitmap = 0;
}

}  // namespace kv
