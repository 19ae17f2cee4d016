// The drawing functions of Sarbo on an image control: figures drawn by the
// window's opening code stay in the control's picture across repaints,
// more are added by a button's click code (a polygon, a point, a flood
// fill) and the picture saved as a BMP file; figures before any drawing
// draw nothing, and an unknown control is reported. Captions naming
// picture files (labels, buttons) keep them in their control's cache; an
// image takes a caption as its picture.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../output/img_support.h"
#include "controls/chp_objet.h"
#include "vazovar/gdi_libelle.h"

#include "display/png.h"
#include "gdi/surface.h"
#include "vz.h"
#include "win/inject.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"W(window FICHE
title "Dessin"
size 250 130
image DESSIN 10 10 160 100 ""
button TRACE 180 10 60 24 "Trace"
field RES 180 50 60 -1 ""
sarbo
module FENETRE.INF
code
  PUSHI16 0
  PUSHI16 0
  PUSHI16 150
  PUSHI16 90
  CALLBI 0x16C 4
  PUSHSTR "inconnu"
  CALLBI 0x16F 1
  PUSHSTR "dessin"
  CALLBI 0x16F 1
  PUSHI32 0x00FFFF
  CALLBI 0x169 1
  PUSHI32 0xFF0000
  PUSHI16 0
  PUSHI16 2
  CALLBI 0x16A 3
  PUSHI16 5
  PUSHI16 5
  PUSHI16 70
  PUSHI16 45
  CALLBI 0x16C 4
  PUSHI16 80
  PUSHI16 5
  PUSHI16 150
  PUSHI16 45
  PUSHI32 0x0000FF
  PUSHI16 -1
  CALLBI 0x16B 6
  PUSHI16 5
  PUSHI16 90
  PUSHI16 90
  PUSHI16 55
  PUSHI32 0x008000
  PUSHI16 3
  CALLBI 0x16D 6
  PUSHI16 8
  PUSHI16 50
  PUSHSTR "Korvan"
  CALLBI 0x174 3
  PUSHI16 100
  PUSHI16 50
  PUSHI16 150
  PUSHI16 96
  PUSHI16 150
  PUSHI16 73
  PUSHI16 125
  PUSHI16 50
  PUSHI32 0x800080
  PUSHI32 0
  CALLBI 0x173 10
  CALLBI 0x170 0
  RET
end
module TRACE.SOR
var RES none flags=ext
code
  PUSHSTR "DESSIN"
  CALLBI 0x16F 1
  PUSHI16 3
  PUSHI16 20
  PUSHI16 95
  PUSHI16 60
  PUSHI16 95
  PUSHI16 40
  PUSHI16 65
  PUSHI32 0x00FF00
  CALLBI 0x19A 8
  PUSHI16 3
  PUSHI16 3
  PUSHI32 0x0000FF
  CALLBI 0x16E 3
  PUSHI16 10
  PUSHI16 10
  PUSHI32 0xFFFF00
  CALLBI 0x199 3
  CALLBI 0x170 0
  PUSHREF RES
  PUSHSTR ""
  PUSHSTR "dessin"
  PUSHSTR "DESSIN.BMP"
  CALLBI 0x19D 2
  PUSHRES
  ADD
  ASSIGN
  RET
end
endsarbo
)W";

std::string Golden(const char* name) { return std::string(KV_VZ_GOLDEN_DIR) + "/" + name; }

TEST(Dessin, FiguresStayInTheImageAndAreSaved) {
  vz::Application(kFenetre);
  win::MsgBoxClearJournal();
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  // The unknown control is the one report: the figure before dDebutDessin
  // reported nothing.
  std::string reports;
  for (const auto& e : win::MsgBoxJournal()) reports += e.text + "|";
  EXPECT_NE(reports.find("Champ inconnu : INCONNU"), std::string::npos) << reports;
  EXPECT_EQ(reports.find('|'), reports.size() - 1) << reports;

  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), Golden("dessin.png"), 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  // Repainted from scratch, the image shows the same drawing.
  win::HWND image = vz::Handle(prog.Key(), "FICHE.DESSIN");
  ASSERT_TRUE(image);
  win::InvalidateRect(image, nullptr, win::TRUE);
  EXPECT_EQ(vz::Perime(fiche), "");

  win::HWND trace = vz::Handle(prog.Key(), "FICHE.TRACE"), res = vz::Handle(prog.Key(), "FICHE.RES");
  ASSERT_TRUE(trace && res);
  win::RECT r;
  win::GetWindowRect(trace, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "1"; })) << vz::Texte(res);
  why = win::gfx::png::CheckGolden(vz::Capture(fiche), Golden("dessin_clic.png"), 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // The saved file is the picture's area as drawn.
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  std::string bmp = kvtest::ReadFile(app + "/DESSIN.BMP");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  auto word = [&](std::size_t at) { return static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8; };
  win::RECT area;
  win::GetClientRect(image, &area);
  EXPECT_LE(word(18), area.right);
  EXPECT_GE(word(18), area.right - 8);
  EXPECT_LE(word(22), area.bottom);
  EXPECT_GE(word(22), area.bottom - 8);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

const char kLegendes[] = R"W(window FICHE
title "L\xe9gendes"
size 250 110
label PIC 10 10 150 16 "\x1bBNPASTILLE.BMP[] pastille"
image CAP 10 32 150 40 ""
button LEGENDE 180 10 60 24 "L\xe9gende"
button PB 180 40 60 24 "\x1bBNPASTILLE.BMP[] Ok"
sarbo
module LEGENDE.SOR
var CAP none flags=ext
code
  PUSHREF CAP
  PUSHSTR "\x04\x1bR(0,0,,,J,J)\x1bX4\x1bY4\x1bBNPASTILLE.BMP[]\x1bTR rouge\x1bX4\x1bY20\x1bTb sur jaune"
  ASSIGN
  RET
end
endsarbo
)W";

// The rows of a control's picture cache: name and uses.
std::string Cache(win::HWND control) {
  return vz::DansClient(control, [](void* record) {
    const auto* o = static_cast<kv::FEN_Objet*>(record);
    const kv::GDI_ContexteLibelle* c = kv::pstGDI_ContexteLibelle(o->lpLibelle);
    if (!c) return std::string("none");
    const auto* rows =
        static_cast<const kv::GDI_ImageLibelle*>(win::PtrFromFar(c->lpCache, c->nNombre * sizeof(kv::GDI_ImageLibelle)));
    std::string out;
    for (int i = 0; i < c->nNombre; ++i) out += std::string(rows[i].szNom) + ":" + std::to_string(rows[i].nUtilisations) + " ";
    return out;
  });
}

TEST(Dessin, PicturesOfCaptionsStayCachedAndAnImageTakesACaption) {
  vz::Application(kLegendes);
  const std::string app = std::string(std::getenv("KV_SESSION")) + "/drive_c/APP";
  // A red disc on magenta.
  ASSERT_TRUE(kvtest::WriteFile(app + "/PASTILLE.BMP", vz::Pastille()));
  win::MsgBoxClearJournal();
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND pic = vz::Handle(prog.Key(), "FICHE.PIC"), cap = vz::Handle(prog.Key(), "FICHE.CAP");
  win::HWND bouton = vz::Handle(prog.Key(), "FICHE.LEGENDE");
  ASSERT_TRUE(pic && cap && bouton);
  win::RECT r;
  win::GetWindowRect(bouton, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return Cache(cap) == "PASTILLE.BMP:1 "; })) << Cache(cap);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), Golden("legendes.png"), 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  // Painted again and again without the file: nothing is loaded again,
  // and each control holds one use of its picture.
  std::remove((app + "/PASTILLE.BMP").c_str());
  for (int i = 0; i < 3; ++i) {
    win::InvalidateRect(fiche, nullptr, win::TRUE);
    EXPECT_EQ(vz::Perime(fiche), "");
  }
  EXPECT_EQ(Cache(pic), "PASTILLE.BMP:1 ");
  EXPECT_EQ(Cache(cap), "PASTILLE.BMP:1 ");
  EXPECT_EQ(Cache(vz::Handle(prog.Key(), "FICHE.PB")), "PASTILLE.BMP:1 ");
  for (const auto& e : win::MsgBoxJournal()) ADD_FAILURE() << e.text;
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
