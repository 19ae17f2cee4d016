// Image controls and image buttons: their creators, their painting (frame
// and picture), their field operations, and the picture a control shows.
#pragma once

#include <cstdint>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "output/img_cache.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;

// An image: a STATIC (kind 1) outside the tab order, animated when its
// picture has several cells; an image button: an owner-drawn BUTTON
// (kind 2) that paints itself. Null after a message.
FEN_Objet* pstCHP_CreeImage(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
FEN_Objet* pstCHP_CreeBoutonImage(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// Paints an image or image button over its client rectangle: the
// background beneath (unless transparent), the frame, then its memory
// bitmap when it has one, else the picture in its area (greyed with the
// control), as vCHP_DessineContenu draws it.
void vCHP_DessineImage(win::HDC dc, FEN_Objet* object);
void vCHP_DessineContenu(win::HDC dc, FEN_Objet* object);
// What lies beneath a control: its window's background colour and picture,
// in the control's own co-ordinates.
void vCHP_DessineDessous(win::HDC dc, const FEN_Objet* object);
// A push button with pictures for WM_DRAWITEM (`item`): a strip draws
// the cell of the button's state over the whole button (normal, pushed,
// greyed, focused); TRUE when drawn so. Any other picture button is drawn
// as a text button first and then takes its picture, centred, over the
// face (vDES_ImageBouton).
std::int16_t bDES_DessineBandeBouton(const void* item, FEN_Objet* button);
void vDES_ImageBouton(const void* item, FEN_Objet* button);
// The picture descriptor of an image, an image button or a push button
// with pictures; null for any other control.
IMG_Image* pstRUN_ImageObjet(FEN_Objet* object);
// The field operations of images and image buttons (3 done).
std::int16_t nCHP_ManipImage(FEN_Objet* object, CHP_Operation* op, std::int16_t host);
// Sets the frame timer of an animated control (WRUN_TIMERIMAGE) unless it
// has one; 0 after message 1085.
std::int16_t bCHP_ArmeAnimation(FEN_Objet* object);
// The picture of a control goes with it, and its frame timer.
void vCHP_LibereImage(FEN_Objet* object);

}  // namespace kv
