// The style sheet: a container of any kind (KV.STY, a project's .KVS) with
// ten members, each a saved object space whose root is a list of u16
// handles of style records (object type 1, brought to the kind's size).
// What the loader reads and the fixture toolkit writes (kvfix style).
//
//   member  kind  size   controls         member  kind  size  controls
//   BTNTXT    7   190   text buttons      LISTE    12   310   lists
//   BTNGRA    6   190   picture buttons   BARDEF   16   160   scroll bars
//   LIBELLE   0   244   labels            IMAGE    15   152   images
//   CHAMP     1   302   input fields      INTER     3   416   check boxes
//   COMBO    13   324   combo boxes       SELECT    2   416   selectors
//
// Every record: 0 name (30, blank-padded; the word at 30 -1: not defined),
// then the fields of its kind in their stored encodings, size - 4 u16 run:
// numbered, size - 2 u16 run: its index (the list position).
//
// Stored encodings (offsets within the field):
//   placement  6   0 unused, 2 u16 caption placement (0 none, 1 left, 2 above,
//                  3 inside, 4 on the frame line, 5 header), 4 unused
//   colour     6   0 u32 RGB, 4 u16 code (system colour + 1, 0 the RGB value)
//   brush      8   0 u32 RGB, 4 u16 code, 6 u16 present (0 transparent)
//   font      52   0 i16 height, 2 width, 4 weight, 6 face (30, blank-padded),
//                  36 escapement, 38 orientation, 40 style bits, 42 charset,
//                  44 output precision, 46 clip precision, 48 quality, 50 pitch and family
//   side      42   0 u16 style (1 line, 2 and 4 relief, 8 sunken), 2 i16 relief width,
//                  4 colour (light), 10 colour (dark), 16 to 41 unused
//   frame     98   0 u16 kind (0 none), 2 side (outer), 44 u16 unused, 46 brush (between),
//                  54 u16 unused, 56 side (inner)
//   text      34   0 colour (text), 6 brush (background), 14 u16 relief style,
// aspect           16 colour (relief 1), 22 colour (relief 2), 28 to 33 unused
//
// Fields settled by kind (the label's and the combo box's are given
// in full by the format; the others follow the same pattern):
//   label (244)   30 placement, 36 u16 height given, 38 u16 width given,
//                 40 i16 default width, 42 default height, 44 4 x i16 margins,
//                 52 frame, 150 font, 202 text aspect, 236 u16 alignment, 238 u16
//   input (302)   30 placement, 36 caption font, 88 zone font, 140 4 x i16 margins,
//                 148 3 x {colour, brush} (normal, selected, disabled), 190 frame,
//                 288 u16 alignment, 290 u16 flags, 292 unused
//   button (190)  30 placement, 36 u16 height given, 38 u16 width given,
//                 40 default width, 42 default height, 44 4 x i16 margins, 52 u16 look,
//                 54 side, 96 font, 148 u16 colour code (255 forced for style 2),
//                 150 u16 alignment, 152 brush (face), 160 colour (text), 166 unused
//   image (152)   30 frame, 128 brush (background beneath the picture; absent:
//                 the window's), 136 u16 display mode, 138 unused
//   picture button (190)  as a text button
//   list (310)    30 placement, 36 caption font, 88 zone font, 140 4 x i16 margins,
//                 148 3 x {colour, brush} (normal, selected, disabled), 190 frame,
//                 288 u16 row height (0: the zone font's line), 290 u16 rows shown
//                 when neither the control nor its height gives them, 292 unused
//   combo (324)   30 placement, 36 frame, 134 caption font, 186 zone font,
//                 238 caption line (38), 276 3 x {colour, brush} (normal, selected,
//                 disabled), 318 u16 kept for the block; the drop-down's row
//                 counts are the window file's, not the style's, so that the
//                 run words keep 320 and 322
//   selector and  30 placement (0 none, 2 above the frame, 4 on its top line), 36 frame,
//   check boxes   134 caption font, 186 labels' font, 238 u16 mark side, 240 u16 mark to label,
//   (416)         242 u16 between columns, 244 u16 between rows, 246 4 x i16 margins inside
//                 the frame, 254 colour (labels), 260 brush (background), 268 colour (greyed)
#pragma once

#include <cstdint>

namespace kv::sty {

constexpr int NB_MEMBRES = 10;
struct Membre {
  const char* nom;
  std::int16_t genre;
  std::uint16_t taille;
};
// In the order they are read (space tags PB00 to PB09).
inline constexpr Membre kMembres[NB_MEMBRES] = {
    {"BTNTXT", 7, 190}, {"BTNGRA", 6, 190}, {"LIBELLE", 0, 244}, {"CHAMP", 1, 302}, {"COMBO", 13, 324},
    {"LISTE", 12, 310}, {"BARDEF", 16, 160}, {"IMAGE", 15, 152}, {"INTER", 3, 416}, {"SELECT", 2, 416},
};

// Member positions.
enum : int { M_BTNTXT, M_BTNGRA, M_LIBELLE, M_CHAMP, M_COMBO, M_LISTE, M_BARDEF, M_IMAGE, M_INTER, M_SELECT };

// Stored sizes of the encodings.
constexpr std::uint16_t PLACEMENT = 6, COULEUR = 6, BROSSE = 8, POLICE = 52, COTE = 42, CADRE = 98, ASPECT = 34;

namespace libelle {
constexpr std::uint16_t PLACE = 30, HAUTEUR_DONNEE = 36, LARGEUR_DONNEE = 38, LARGEUR = 40, HAUTEUR = 42, MARGES = 44;
constexpr std::uint16_t CADRE = 52, POLICE = 150, ASPECT = 202, ALIGNEMENT = 236;
}
namespace saisie {
constexpr std::uint16_t PLACE = 30, POLICE_LIBELLE = 36, POLICE_ZONE = 88, MARGES = 140, COULEURS = 148;
constexpr std::uint16_t CADRE = 190, ALIGNEMENT = 288, FLAGS = 290;
}
namespace bouton {
constexpr std::uint16_t PLACE = 30, HAUTEUR_DONNEE = 36, LARGEUR_DONNEE = 38, LARGEUR = 40, HAUTEUR = 42, MARGES = 44;
constexpr std::uint16_t ASPECT = 52, COTE = 54, POLICE = 96, CODE_COULEUR = 148, ALIGNEMENT = 150, FOND = 152;
constexpr std::uint16_t TEXTE = 160;
}
namespace combo {
constexpr std::uint16_t PLACE = 30, CADRE = 36, POLICE_LIBELLE = 134, POLICE_ZONE = 186, LIGNE = 238;
constexpr std::uint16_t COULEURS = 276, MOT = 318;
}

namespace image {
constexpr std::uint16_t CADRE = 30, FOND = 128, MODE = 136;
}

// A list's record keeps the input field's fields up to 288.
namespace liste {
using namespace saisie;
constexpr std::uint16_t HAUTEUR_LIGNE = 288, LIGNES = 290;
}

namespace options {
constexpr std::uint16_t PLACE = 30, CADRE = 36, POLICE_LIBELLE = 134, POLICE = 186, MARQUE = 238, ECART = 240;
constexpr std::uint16_t ECART_COLONNES = 242, ECART_LIGNES = 244, MARGES = 246, TEXTE = 254, FOND = 260;
constexpr std::uint16_t GRISE = 268;
}

}  // namespace kv::sty
