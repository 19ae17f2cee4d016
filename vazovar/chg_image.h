// Window loading of pictures: image and graphic fields, push buttons with
// pictures, and the window's background picture, each read from its type
// record (vazovar/chg_format.h) into its description block with the
// picture loaded through the image layer.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"

namespace kv {

// Completes a file name in place: a library member or an existing file
// counts (`count` grows by one); otherwise the bare name found in the
// current folder becomes the full name there. An empty name is left alone.
void vCHG_CompleteNomFichier(char* name, std::int16_t* count);

// An image or graphic field's block from its type record (`size` bytes;
// fields past the end read as zero): the picture completed and loaded when
// it is found and of a known kind (else its name is kept for a later
// load), its strip of cells, magenta transparent when asked, the style's
// frame and background; a cell's size gives the control's when asked.
void vCHG_DecritImage(const std::uint8_t* type, std::uint16_t size, std::uint16_t style, std::uint8_t attribute,
                      std::uint16_t shortcut, std::int16_t* width, std::int16_t* height, CHP_DescImage* d);
// A push button with pictures (its kind is not 7): one picture, or a strip
// of one cell per state, which takes the built-in button frame; any other
// takes the picture-button style with its caption.
void vCHG_DecritBoutonImage(const std::uint8_t* type, std::uint16_t size, const char* caption, std::uint16_t style,
                            std::int16_t* width, std::int16_t* height, CHP_DescBouton* d);
// The window's background picture, tiled, magenta transparent when asked; FALSE
// when the file is not found or not read.
std::int16_t bCHG_ImageFond(const char* file, std::int16_t magenta, IMG_Image* d);

}  // namespace kv
