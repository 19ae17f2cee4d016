// Captions with escape codes on a window: labels with colours, a framed and
// centred text, a picture file and a strip cell, an input field's caption,
// buttons with a coloured caption and mnemonics, list rows and table cells
// with a colour change and a figure; the mnemonic of a button pressed with Alt; a
// formatted title set by code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../output/img_support.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"W(window FICHE
title "Libell\xe9s"
size 330 300
label ROUGE 10 10 150 16 "\x1bTRRouge \x1bTbMarine \x1bFJ\x1bTNsur jaune"
label CADRE 10 30 150 26 "\x1bR(0,0,,,G,N)\x1bCC(\x1e\x1bTbEncadr\xe9\x1e)"
label IMAGE 10 62 150 16 "\x1bBNPASTILLE.BMP[] pastille \x1b\x1bB1BANDE.BMP[1][3]\x1bB1[2]"
label NOM 10 88 40 16 "&Nom :"
field NOMF 10 104 150 -1 "\x1bTvV&ille :"
button ANNULER 180 10 130 24 "\x1bTRA&nnuler"
button VALIDER 180 40 130 24 "&Valider"
button TITRE 10 150 150 24 "Titre"
table TAB 10 184 310 100
column VILLE 150 "Ville"
column NOTE 130 "Note"
list VILLES 180 72 130 -1 "\x1bTbVilles :" rows 5
sarbo
module FENETRE.INF
code
  PUSHSTR "VILLES"
  PUSHSTR "Paris\n\x1bTRLyon\nLille \x1bTvverte\n\x1bR(0,3,9,12,R,N)\x1bX+12Carr\xe9\nNice"
  CALLBI 0x304 2
  PUSHSTR "TAB"
  PUSHSTR "Nice & Cannes\x09sans code"
  CALLBI 0x32D 2
  PUSHSTR "TAB"
  PUSHSTR "Lyon \x1bTRrouge\x09\x1bR(0,3,9,12,V,N)\x1bX+12carr\xe9 vert"
  CALLBI 0x32D 2
  RET
end
module VALIDER.SOR
var NOMF none flags=ext
code
  PUSHREF NOMF
  PUSHSTR "valid\xe9"
  ASSIGN
  RET
end
module TITRE.SOR
code
  PUSHSTR "\x04\x1bCC(\x1e\x1bTJFiche \x1bTWclient\x1e)"
  CALLBI 0x321 1
  RET
end
endsarbo
)W";

TEST(Libelles, CodesDrawnOnAWindowAndAMnemonicPressed) {
  vz::Application(kFenetre);
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  // A red disc on magenta, and a strip of three cells: blue, green, navy.
  std::string disc, strip;
  for (int y = 11; y >= 0; --y) {
    for (int x = 0; x < 12; ++x) {
      int dx = 2 * x - 11, dy = 2 * y - 11;
      disc += dx * dx + dy * dy < 121 ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\xff", 3);
    }
    for (int x = 0; x < 36; ++x) {
      const char* cells[] = {"\xff\x00\x00", "\x00\x80\x00", "\x80\x00\x00"};
      strip += std::string(cells[x / 12], 3);
    }
  }
  ASSERT_TRUE(kvtest::WriteFile(app + "/PASTILLE.BMP", imgtest::Bmp(12, 12, 24, "", disc)));
  ASSERT_TRUE(kvtest::WriteFile(app + "/BANDE.BMP", imgtest::Bmp(36, 12, 24, "", strip)));

  win::MsgBoxClearJournal();
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOMF");
  ASSERT_TRUE(nom);
  for (const auto& e : win::MsgBoxJournal()) ADD_FAILURE() << e.text;
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/libelles.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // Alt+V: the button whose caption underlines V runs its click.
  win::inject::Key(win::VK_MENU, 0, true);
  win::inject::Key('V', 0, true);
  win::inject::Key('V', 0, false);
  win::inject::Key(win::VK_MENU, 0, false);
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "valid\xe9"; })) << vz::Texte(nom);

  // A formatted title, drawn by the runtime in the caption bar; the
  // window's own text is the plain one.
  win::HWND titre = vz::Handle(prog.Key(), "FICHE.TITRE");
  ASSERT_TRUE(titre);
  win::RECT r;
  win::GetWindowRect(titre, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(fiche) == "Fiche client"; })) << vz::Texte(fiche);
  why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/libelles_titre.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// List rows, table cells and a formatted title naming a picture file load it
// once, for the window: with the file gone, repaints still show it and no
// box says it cannot be loaded.
const char kImages[] = R"W(window FICHE
title "Images"
size 330 210
list VILLES 10 10 150 -1 "" rows 4
table TAB 10 90 310 80
column VILLE 150 "Ville"
column NOTE 130 "Note"
button TITRE 180 10 130 24 "Titre"
sarbo
module FENETRE.INF
code
  PUSHSTR "VILLES"
  PUSHSTR "\x1bBNPASTILLE.BMP[] Paris\nLyon\n\x1bBNPASTILLE.BMP[]\x1bBNPASTILLE.BMP[] Nice"
  CALLBI 0x304 2
  PUSHSTR "TAB"
  PUSHSTR "Paris\x09sans image"
  CALLBI 0x32D 2
  PUSHSTR "TAB"
  PUSHSTR "Nice \x1bBNPASTILLE.BMP[]\x09note \x1bBNPASTILLE.BMP[]"
  CALLBI 0x32D 2
  RET
end
module TITRE.SOR
code
  PUSHSTR "\x04\x1bBNPASTILLE.BMP[] Fiche"
  CALLBI 0x321 1
  RET
end
endsarbo
)W";

TEST(Libelles, PicturesNamedByCellsAndTitlesAreLoadedOnceForTheWindow) {
  vz::Application(kImages);
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  ASSERT_TRUE(kvtest::WriteFile(app + "/PASTILLE.BMP", vz::Pastille()));
  win::MsgBoxClearJournal();
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND titre = vz::Handle(prog.Key(), "FICHE.TITRE");
  ASSERT_TRUE(titre);
  win::RECT r;
  win::GetWindowRect(titre, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // The plain title keeps the picture's name.
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(fiche) == "PASTILLE.BMP Fiche"; })) << vz::Texte(fiche);
  // The whole window painted again (a list's first paint leaves its right
  // and bottom edge as a fresh paint does not).
  const win::HWND villes = vz::Handle(prog.Key(), "FICHE.VILLES"), tab = vz::Handle(prog.Key(), "FICHE.TAB");
  auto Repeint = [&] {
    win::RedrawWindow(fiche, nullptr, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN);
    return vz::Attend([&] {
      return !win::GetUpdateRect(fiche, nullptr, 0) && !win::GetUpdateRect(villes, nullptr, 0) &&
             !win::GetUpdateRect(tab, nullptr, 0);
    });
  };
  ASSERT_TRUE(Repeint());
  const std::string golden = std::string(KV_VZ_GOLDEN_DIR) + "/images_cellules.png";
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), golden, 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // Gone from the disk, the picture still shows at every repaint.
  std::remove((app + "/PASTILLE.BMP").c_str());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Repeint());
    why = win::gfx::png::CheckGolden(vz::Capture(fiche), golden, 0, 0);
    EXPECT_TRUE(why.empty()) << "repaint " << i << ": " << why;
  }
  for (const auto& e : win::MsgBoxJournal()) ADD_FAILURE() << e.text;
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
