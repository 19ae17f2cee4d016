// The Win32 forms of printing: a client of the Win32 runtime prints the
// report of the print tests (a project the fixture toolkit writes) through
// StartDoc, StartPage, EndPage and EndDoc, and its pages are the 16-bit
// runtime's; a cancelled job sends no end and leaves no document. Then the
// Win32 forms of the drawing and selection wrappers and of the tooltip
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../output/imp_poppler.h"
#include "core/dosprim.h"
#include "core/ins.h"
#include "core/prj.h"
#include "output/imp.h"
#include "output/imp_etat.h"
#include "output/imp_imprimante32.h"
#include "sb/sb.h"
#include "support.h"
#include "tests/core/client.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/window.h"
#include "win32/bulle32.h"
#include "win32/enveloppes.h"
#include "win/registry.h"
#include "win/scroll.h"

namespace {

using kvtest::Client;
using namespace imptest;

// What the job sends, in order.
std::vector<std::string> gAppels;
// Each wrapper notes its name before it forwards the call, so gAppels gives the order in which the
// calls were made, whatever they returned. The runtime still gets the real result.
int Sd(win::HDC dc, const win::DOCINFO* d) { gAppels.push_back("StartDoc"); return win::StartDoc(dc, d); }
int Sp(win::HDC dc) { gAppels.push_back("StartPage"); return win::StartPage(dc); }
int Ep(win::HDC dc) { gAppels.push_back("EndPage"); return win::EndPage(dc); }
int Ed(win::HDC dc) { gAppels.push_back("EndDoc"); return win::EndDoc(dc); }
int Ab(win::HDC dc, win::ABORTPROC p) { gAppels.push_back("SetAbortProc"); return win::SetAbortProc(dc, p); }
// The initialiser is positional: the functions must stand in the order of IMP_Spouleur's fields.
// SetUp hands over its address, so the table has to outlive every test.
const kv::IMP_Spouleur kEspion = {Ab, Sd, Sp, Ep, Ed};

// SetUp writes the printer profile and the project and installs the spy. A test then calls Ouvre,
// runs procedures through Lance, looks at gAppels and the spool directory, and calls Ferme.
class Imp32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test stopped by a failed ASSERT never reaches Ferme, so clients are ended here as well as
    // in TearDown.
    kvtest::EndAllClients();
    root_ = kvtest::FreshSession("[Drives]\r\nC=drive_c\r\n[Windows]\r\nDirectory=C:\\WINDOWS\r\n");
    std::filesystem::create_directories(root_ + "/drive_c/APPS");
    win::WriteProfileString("windows", "device", "Office,PDF,FILE:");
    win::WriteProfileString("devices", "Office", "PDF,FILE:");
    std::filesystem::copy_file(std::string(KV_IMP_FIXTURES) + "/photo.bmp", root_ + "/drive_c/PHOTO.BMP");
    const std::string desc = root_ + "/desc.txt";
    // The report's code and the small procedures of kModules go into a single sarbo block, so both
    // end up in the same project and Lance can find either by name.
    ASSERT_TRUE(kvtest::WriteFile(desc, "sarbo\n" + kvtest::ReadFile(std::string(KV_IMP_DIR) + "/rapport.sbasm") + "\n" +
                                            kModules + "endsarbo\n"));
    // The quotes keep a path with spaces as one argument. A nonzero exit status stops the set-up
    // before any test could open a missing project.
    const std::string cmd = std::string("'") + KVFIX + "' project '" + desc + "' '" + root_ + "/drive_c/APPS/RAPPORT.KVP' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The list is global and would otherwise still hold the calls of the previous test.
    gAppels.clear();
    kv::vIMP_FixeSpouleur(&kEspion);
  }
  void TearDown() override {
    kv::vIMP_FixeSpouleur(nullptr);
    kvtest::EndAllClients();
  }
  // Runs a global procedure of the project; its 16-bit result.
  std::int16_t Lance(const char* name) {
    // Two values mark failures of the harness itself: -99 when the project has no such module, -98
    // when the result left behind is not an integer.
    void* m = kv::pWrChercheModule(name);
    EXPECT_NE(m, nullptr) << name;
    if (!m) return -99;
    std::int16_t n = 0;
    kv::PilEmpiler(&n, kv::TYP_ENTIER);
    std::uint16_t status = 0;
    EXPECT_EQ(kv::nWrExecuteTraitement(m, 1, 1, false, &status), 0) << name;
    const kv::WR_EntreePile r = *kv::pWrResultat();
    // The result's type is wiped once copied. Without this, a procedure that sets no result, such
    // as NOMME or DEBUT, could appear to return the integer of the one before it.
    kv::pWrResultat()->t = {};
    return r.t.cType == kv::TYP_ENTIER ? r.v.n : -98;
  }
  // The ASSERT macros return from the function they stand in, which is why this helper is void.
  // The client is registered and selected before its context is created, and the project is opened
  // last.
  void Ouvre(Client& c) {
    ASSERT_EQ(c.Register(), 1);
    ASSERT_TRUE(kv::bINS_SelectionneClient(c.key));
    ASSERT_NE(kv::pstWrCreeContexte(nullptr, false), nullptr);
    ASSERT_TRUE(kv::bFIC_ChangeRepertoire("C:\\APPS"));
    ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\RAPPORT", 1, nullptr), 0);
  }
  void Ferme(Client& c) {
    kv::vWrLibereContexte();
    ASSERT_EQ(kv::bINS_FinInstance(c.key, 0), 1);
  }
  std::string Spool() const { return root_ + "/spool"; }
  // The number after a CALLBI code matches the arguments pushed before it. DEUX and FIN hand on
  // the result of their last call through PUSHRES and SETRES; DEBUT returns with its job still
  // open, so that a test can act on it before running FIN.
  static constexpr const char* kModules = R"(module NOMME
code
 PUSHI16 0
 PUSHSTR "RAPPORT32"
 CALLBI 0x150 2
 RET
end
module DEUX
code
 PUSHSTR "un"
 CALLBI 0x138 1
 CALLBI 0x13A 0
 PUSHSTR "deux"
 CALLBI 0x138 1
 CALLBI 0x134 0
 PUSHRES
 SETRES
 RET
end
module DEBUT
code
 PUSHSTR "commence"
 CALLBI 0x138 1
 CALLBI 0x13A 0
 PUSHSTR "puis"
 CALLBI 0x138 1
 RET
end
module FIN
code
 CALLBI 0x134 0
 PUSHRES
 SETRES
 RET
end
)";
  std::string root_;
};

TEST_F(Imp32, TheReportPrintsAsOnThe16BitRuntime) {
  Client c("APP");
  Ouvre(c);
  Lance("NOMME");
  EXPECT_EQ(Lance("RAPPORT"), 0);
  const auto pdfs = PdfsDe(Spool());
  // This has to be an ASSERT, since the lines below index pdfs[0].
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_EQ(NbPages(pdfs[0]), 3);
  for (int p = 1; p <= 3; ++p) ExpectPageGolden(pdfs[0], p, 60, KV_OUTPUT_GOLDEN_DIR, "rapport_page" + std::to_string(p));
  EXPECT_NEAR(Cherche(Mots(pdfs[0], 1), "Rapport").xMin, Pt(236), 0.3);
  // Each page ended before the next began, the document once.
  std::vector<std::string> ends(gAppels.begin(), gAppels.end());
  // Only the number of page ends and the last call are checked here; the test of DEUX compares a
  // whole sequence.
  EXPECT_EQ(std::count(ends.begin(), ends.end(), "EndPage"), 3);
  EXPECT_EQ(ends.back(), "EndDoc");
  Ferme(c);
}

TEST_F(Imp32, TwoPagesAndACancelledJob) {
  Client c("APP");
  Ouvre(c);
  EXPECT_EQ(Lance("DEUX"), 0);
  EXPECT_EQ(gAppels, (std::vector<std::string>{"SetAbortProc", "StartDoc", "StartPage", "EndPage", "StartPage",
                                                "EndPage", "EndDoc"}));
  ASSERT_EQ(PdfsDe(Spool()).size(), 1u);
  EXPECT_EQ(NbPages(PdfsDe(Spool())[0]), 2);

  // Cancelled after its first page: no end is sent, the context's deletion
  // ends the job, and no document remains.
  std::filesystem::remove_all(Spool());
  // With the spool directory and the list both emptied, what follows describes the cancelled job
  // alone.
  gAppels.clear();
  Lance("DEBUT");
  // DEBUT has returned with its second page begun, so the cancellation falls between two
  // procedures. FIN then reports 1, where the completed job of DEUX gave 0.
  kv::bIMP_TermineOuAnnule(0, 0);  // as the wait window's "Annuler" does
  EXPECT_EQ(Lance("FIN"), 1);
  // The list stops at the second StartPage: neither that page nor the document gets an end call.
  EXPECT_EQ(gAppels, (std::vector<std::string>{"SetAbortProc", "StartDoc", "StartPage", "EndPage", "StartPage"}));
  EXPECT_TRUE(PdfsDe(Spool()).empty());
  Ferme(c);
}

TEST(Imp32Enveloppes, DrawingAndSelectionWrappers) {
  kvtest::FreshSession();
  const win::HDC dc = win::CreateCompatibleDC(0);
  win::SIZE want{};
  win::GetTextExtentPoint(dc, "Korvan", 6, &want);
  std::int16_t w = 0, h = 0;
  // A length of 0xFFFF measures the whole string, giving the same size as the explicit 6; a length
  // of 3 measures only "Kor".
  kv::vGDI_TailleTexte(dc, "Korvan", 0xFFFF, &w, &h);
  EXPECT_EQ(w, want.cx);
  EXPECT_EQ(h, want.cy);
  kv::vGDI_TailleTexte(dc, "Korvan", 3, &w, &h);
  EXPECT_LT(w, want.cx);
  win::MoveTo(dc, 7, -3);
  // The previous position comes back packed, y in the high word and x in the low: (7, -3) gives
  // 0xFFFD and 0x0007. The next call returns the (1, 2) set here.
  EXPECT_EQ(kv::lGDI_DeplaceVers(dc, 1, 2), static_cast<std::int32_t>(0xFFFD0007));
  EXPECT_EQ(kv::lGDI_DeplaceVers(dc, 5, 6), 0x00020001);
  kv::vGDI_OrigineFenetre(dc, 40, 30);
  // 30 is 0x1E in the high word, 40 is 0x28 in the low.
  EXPECT_EQ(kv::lGDI_LitOrigineFenetre(dc), 0x001E0028);
  // Window extents can only be changed in a scalable mapping mode; under MM_TEXT the call would be
  // ignored.
  win::SetMapMode(dc, win::MM_ANISOTROPIC);
  kv::lGDI_EtendueFenetre(dc, 100, 200);
  // The extents replaced are returned, 200 as 0xC8 above 100 as 0x64.
  EXPECT_EQ(kv::lGDI_EtendueFenetre(dc, 10, 20), 0x00C80064);
  EXPECT_EQ(kv::lGDI_OrigineVue(dc, 3, 4), 0);
  EXPECT_EQ(kv::lGDI_OrigineVue(dc, 0, 0), 0x00040003);
  win::DeleteDC(dc);

  // A metafile's bits in a global block make a metafile again; bits in no
  // block make none.
  const win::HDC meta = win::CreateMetaFile(nullptr);
  win::Rectangle(meta, 1, 1, 10, 10);
  const win::HGLOBAL bits = win::GetMetaFileBits(win::CloseMetaFile(meta));
  // The block stays locked while its bits are read, and is freed only after the new metafile has
  // been deleted.
  const win::HMETAFILE again = kv::hGDI_MetaFichier(win::GlobalLock(bits));
  EXPECT_NE(again, 0);
  win::DeleteMetaFile(again);
  win::GlobalUnlock(bits);
  win::GlobalFree(bits);
  const char local[32] = {};
  EXPECT_EQ(kv::hGDI_MetaFichier(local), 0);

  // Selections of an edit control.
  const win::HWND edit = win::CreateWindow("EDIT", "abcdefgh", win::WS_POPUP, 0, 0, 100, 20, 0, 0, 0, nullptr);
  ASSERT_NE(edit, 0);
  kv::lRUN_FixeSelection(edit, 0, 2, 5);
  // The start is in the low word and the end in the high, so 2 to 5 is 0x00050002. The whole text
  // runs from 0 to its length, 8.
  EXPECT_EQ(kv::lRUN_LitSelection(edit, 0), static_cast<std::int32_t>(win::MAKELONG(2, 5)));
  EXPECT_EQ(kv::lRUN_SelectionTotale(edit, 0), static_cast<std::int32_t>(win::MAKELONG(0, 8)));
  win::DestroyWindow(edit);

  // Bound to USER32's SetScrollInfo, a page size reaches the bar.
  ASSERT_EQ(kv::bFEN_LieInfoAscenseur(), 1);
  const win::HWND bar = win::CreateWindow("SCROLLBAR", "", win::WS_POPUP | win::SBS_VERT, 0, 0, 16, 100, 0, 0, 0, nullptr);
  ASSERT_NE(bar, 0);
  // A page size is limited by the range, so the range is set first; 10 fits within 0 to 100.
  win::SetScrollRange(bar, win::SB_CTL, 0, 100, win::FALSE);
  kv::vFEN_FixePageAscenseur(bar, win::SB_CTL, 10, 1);
  win::SCROLLINFO si{};
  si.cbSize = sizeof si;
  // GetScrollInfo fills only the fields named in the mask, and needs cbSize set beforehand.
  si.fMask = win::SIF_PAGE;
  ASSERT_TRUE(win::GetScrollInfo(bar, win::SB_CTL, &si));
  EXPECT_EQ(si.nPage, 10u);
  win::DestroyWindow(bar);
  kv::vFEN_DelieInfoAscenseur();
}

// The tooltip's colours and font come from the current user's values; what
// is missing leaves the tooltip's own.
TEST(Imp32Bulle, ColoursAndFontFromTheCurrentUser) {
  // Arbitrary starting colours, so that a value left alone can be told from one that was read.
  std::uint32_t fond = 0x123456, texte = 0x654321;
  win::LOGFONT lf{};
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  lf.lfHeight = 8;
  EXPECT_EQ(kv::nBUL_LitCouleursRegistre(&fond, &texte), 0) << "no key";
  EXPECT_EQ(kv::bBUL_LitPoliceRegistre(&lf), 0);
  EXPECT_EQ(fond, 0x123456u);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");

  win::HKEY colours = 0, metrics = 0, other = 0;
  ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, "Control Panel\\Colors", &colours), win::ERROR_SUCCESS);
  const char info[] = "255 255 225";
  // A decoy: "Window" must not be taken for "InfoWindow". The size 6 counts the terminating zero.
  win::RegSetValueEx(colours, "Window", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>("1 2 3"), 6);
  win::RegSetValueEx(colours, "InfoWindow", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(info), sizeof info);
  // The default profile's values are not the user's.
  ASSERT_EQ(win::RegCreateKey(win::HKEY_USERS, ".Default\\Control Panel\\Colors", &other), win::ERROR_SUCCESS);
  win::RegSetValueEx(other, "InfoText", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>("9 9 9"), 6);
  EXPECT_EQ(kv::nBUL_LitCouleursRegistre(&fond, &texte), 1);
  // The text lists red, green, blue, while a colour value keeps red in the low byte: 255 255 225
  // becomes 0x00E1FFFF.
  EXPECT_EQ(fond, 0x00E1FFFFu);
  EXPECT_EQ(texte, 0x654321u);

  ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, "Control Panel\\desktop\\WindowMetrics", &metrics), win::ERROR_SUCCESS);
  // The bytes follow the 32-bit LOGFONTA layout: height at 0, weight at 16, face name at 28, and
  // 28 + 32 makes 60.
  win::BYTE font[60] = {};
  const std::int32_t height = -11, weight = 400;
  std::memcpy(font, &height, 4);
  std::memcpy(font + 16, &weight, 4);
  std::memcpy(font + 28, "Tahoma", 7);
  // Thirty bytes end two characters into the face name, so the value is refused although its
  // height and weight are complete.
  win::RegSetValueEx(metrics, "StatusFont", 0, win::REG_BINARY, font, 30);
  EXPECT_EQ(kv::bBUL_LitPoliceRegistre(&lf), 0) << "a short value";
  win::RegSetValueEx(metrics, "StatusFont", 0, win::REG_BINARY, font, sizeof font);
  ASSERT_EQ(kv::bBUL_LitPoliceRegistre(&lf), 1);
  EXPECT_EQ(lf.lfHeight, -11) << "logical units as stored";
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  for (win::HKEY k : {colours, metrics, other}) win::RegCloseKey(k);
}

}  // namespace
