// Tables of the five built-in looks as a window file asks for them: their
// fonts, margins, caption band and frames on the screen, the least width,
// and the height the flatter styles take off when their rows end sooner.
#include <string>
#include <vector>

#include "controls/tab_style.h"
#include "tableau_fixture.h"
#include "vazovar/gdi.h"
#include "win/inject.h"
#include "win/memory.h"
#include "win/window.h"

namespace {

using vz::Tables;

const kv::GDI_Police* Police(win::FARPTR fp) {
  return static_cast<const kv::GDI_Police*>(win::PtrFromFar(fp, sizeof(kv::GDI_Police)));
}

// Styles 0 and 1 are bold with a relief grid, 2 to 4 light in 14-pixel
// rows; a caption opens a band above the header, which style 4 refuses;
// no table is left narrower than 310 pixels.
TEST(TableauStyles, EachBuiltInLookAsTheWindowFileAsks) {
  Tables w("Styles",
           {"S0 10 10 300 80 builtin flags 0282 style 0 caption \"Style z\xE9ro\"", "S1 330 10 310 80 builtin flags 0282 style 1",
            "S2 10 100 310 70 builtin flags 0282 style 2", "S3 330 100 310 80 builtin flags 0282 style 3 caption \"Trois\"",
            "S4 10 190 310 80 builtin flags 0282 style 4 caption \"Refus\""},
           {"a\\x09b", "c\\x09d"}, "650 280");
  ASSERT_TRUE(w.fiche);
  struct Case {
    const char* name;
    std::int16_t weight, fontHeight;
    std::uint8_t separator;
    bool captionBand;
  } cases[] = {{"S0", 700, 15, 3, true}, {"S1", 700, 15, 3, false}, {"S2", 300, 14, 2, false},
               {"S3", 300, 14, 2, true}, {"S4", 300, 14, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kv::TAB_Tableau* t = w.T(c.name);
    ASSERT_TRUE(t);
    const kv::TAB_Aspect* a = kv::pstTAB_Aspect(t);
    ASSERT_TRUE(a);
    EXPECT_EQ(+Police(t->lpPoliceEntete)->nGraisse, c.weight);
    EXPECT_EQ(+Police(t->lpPoliceCellule)->nGraisse, c.weight);
    EXPECT_EQ(t->cHauteurPolice ? t->cHauteurPolice : 15, c.fontHeight);
    EXPECT_EQ(+t->cModeSeparateur, +c.separator);
    const std::int16_t h = t->nHauteurLibelle;
    EXPECT_EQ(+a->stMarges.nHaut, c.captionBand ? 2 * h + 6 : h + 5);
    EXPECT_EQ(+t->rcLignes.top, +a->stMarges.nHaut);
  }
  EXPECT_EQ(+w.T("S0")->nHauteurLibelle, 18);
  EXPECT_EQ(+w.T("S1")->stLibelle.nHaut, 4);  // the header moved down
  EXPECT_TRUE(w.T("S4")->wFlags & kv::TAB_RELIEF);
  EXPECT_FALSE(w.T("S2")->wFlags & kv::TAB_RELIEF);
  win::RECT r;
  win::GetWindowRect(static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(w.Fenetre("S0")))->hObjet, &r);
  EXPECT_EQ(r.right - r.left, 310);
  w.Golden("tableau_styles.png");
  // The header where the look puts it takes the clicks: twice on "Deux"
  // of the lowered header sorts, then reverses.
  auto* s1 = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(w.Fenetre("S1")));
  const kv::TAB_Tableau* t = kv::pstTAB_Description(s1);
  win::GetWindowRect(s1->hObjet, &r);
  const kv::TAB_Colonne* deux = kv::pTAB_Colonne(t, 1);
  const int x = r.left + (deux->rcCellule.left + deux->rcCellule.right) / 2;
  const int y = r.top + (kv::nTAB_HautEntete(t) + kv::nTAB_BasEntete(t)) / 2;
  ASSERT_GT(y, r.top + t->stLibelle.nHaut);
  for (int i = 0; i < 2; ++i) win::inject::Click(x, y);
  EXPECT_TRUE(vz::Attend([&] { return std::string(kv::pszTAB_Ligne(w.T("S1"), 0)) == "c\td"; }))
      << kv::pszTAB_Ligne(w.T("S1"), 0);
}

}  // namespace

// Styles 2 and 4 end where their rows do: one pixel less when a column is
// hidden and the others fit; style 3 one pixel less only when its hidden
// column would pass the row area's edge. The vertical bar follows.
TEST(TableauStyles, FlatterStylesTrimTheirHeight) {
  vz::Application(R"(window FICHE
title "Rognures"
size 660 200
table T2 10 10 310 80 builtin style 2
column A 60 "Un"
column B 60 "Deux" invisible
table T4 330 10 310 80 builtin style 4
column C 60 "Un"
column D 60 "Deux"
table T3 10 100 310 80 style 3
column E 60 "Un"
column F 400 "Deux" invisible
table N3 330 100 310 80 style 3
column G 60 "Un"
column H 60 "Deux" invisible
)");
  vz::Programme prog({"PROG,APP.KVP"});
  ASSERT_TRUE(vz::Montre(prog, "FICHE"));
  struct Case {
    const char* name;
    int height;
  } cases[] = {{"T2", 79}, {"T4", 80}, {"T3", 79}, {"N3", 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::HWND h = vz::Handle(prog.Key(), (std::string("FICHE.") + c.name).c_str());
    auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h));
    ASSERT_TRUE(o);
    win::RECT r, bar;
    win::GetWindowRect(o->hObjet, &r);
    EXPECT_EQ(r.bottom - r.top, c.height);
    EXPECT_EQ(+o->nHauteur, c.height);
    const kv::TAB_Tableau* t = kv::pstTAB_Description(o);
    win::GetWindowRect(t->hVertical, &bar);
    EXPECT_EQ(bar.bottom, r.top + t->rcLignes.bottom);
  }
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// With no caption on the table nor on any column the band above the rows
// closes up: the rows start under the frame (under its sunken edge in a
// built-in look); one column's caption keeps the header.
TEST(TableauStyles, NoCaptionAnywhereClosesTheBandAboveTheRows) {
  vz::Application(R"(window FICHE
title "Bandeau"
size 520 170
table NU 10 10 160 60 flags 0602
column A 60 ""
column B 60 " "
table UN 180 10 160 60 flags 0602
column C 60 ""
column D 60 "Deux"
table S0 10 80 310 70 builtin flags 0282 style 0
column E 60 ""
column F 60 ""
sarbo
module FENETRE.INF
code
  PUSHSTR "NU"
  PUSHSTR "a\x09b"
  CALLBI 0x32D 2
  PUSHSTR "UN"
  PUSHSTR "a\x09b"
  CALLBI 0x32D 2
  PUSHSTR "S0"
  PUSHSTR "a\x09b"
  CALLBI 0x32D 2
  RET
end
endsarbo
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  auto table = [&](const char* name) {
    win::HWND h = vz::Handle(prog.Key(), (std::string("FICHE.") + name).c_str());
    return kv::pstTAB_Description(static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h)));
  };
  const kv::TAB_Tableau* nu = table("NU");
  const kv::TAB_Tableau* un = table("UN");
  const kv::TAB_Tableau* s0 = table("S0");
  ASSERT_TRUE(nu && un && s0);
  EXPECT_EQ(+nu->rcLignes.top, 1);
  EXPECT_EQ(+un->rcLignes.top, 1 + un->cHauteurEntete);
  const kv::TAB_Aspect* a = kv::pstTAB_Aspect(s0);
  ASSERT_TRUE(a);
  EXPECT_EQ(+s0->rcLignes.top, +a->stMarges.nBas);
  EXPECT_GT(s0->nLignesPage, nu->nLignesPage) << "the rows take the band's room";
  vz::Attend([&] { return table("S0")->nLignes == 1; });
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_bandeau.png", 0, 0);
  EXPECT_EQ(why, "");
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}
