// A report window opened by a program's code as a person clicks: the
// window ETAT.KVE opens over the one that asked for it, its opening code
// prints to the session's PDF printer, a click on its button closes it,
// and the asking code goes on and finds it closed.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../output/imp_poppler.h"
#include "lib/window.h"
#include "vz.h"
#include "win/inject.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/window.h"

namespace {

namespace fs = std::filesystem;

const char kFiche[] = R"(window FICHE
title "Fiche"
size 300 80
field RES 10 10 200 -1 ""
button IMPRIME 10 40 60 20 "Imprimer"
sarbo
module IMPRIME.SOR
var RES none flags=ext
code
  PUSHSTR "etat"
  CALLBI 0x35D 1
  PUSHREF RES
  PUSHSTR ""
  CALLBI 0x35F 0
  PUSHRES
  ADD
  PUSHSTR ","
  ADD
  CALLBI 0x35F 0
  PUSHRES
  ADD
  ASSIGN
  RET
end
endsarbo
)";

const char kEtat[] = R"(window ETAT
kve
title "Etat"
size 200 60
button FIN 10 10 60 20 "Fin"
sarbo
module FENETRE.INF
code
  PUSHSTR "Bonjour du rapport"
  CALLBI 0x138 1
  CALLBI 0x134 0
  RET
end
module FIN.SOR
code
  PUSHSTR "ETAT"
  CALLBI 0x30F 1
  RET
end
endsarbo
)";

std::vector<fs::path> Pdfs(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".pdf") out.push_back(e.path());
  return out;
}

void Clic(const vz::Programme& prog, const char* name) {
  win::RECT r;
  win::GetWindowRect(vz::Handle(prog.Key(), name), &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST(Etat, AReportWindowOpensPrintsAndTellsItClosed) {
  vz::Application(kFiche);
  // The session's printer makes PDF files in its spool.
  win::WriteProfileString("windows", "device", "Office,PDF,FILE:");
  win::WriteProfileString("devices", "Office", "PDF,FILE:");
  win::WriteProfileString("PrinterPorts", "Office", "PDF,FILE:,15,45");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\ETAT.KVE", kEtat), "");
  const fs::path spool = fs::path(std::getenv("KV_SESSION")) / "spool";
  const std::size_t before = Pdfs(spool).size();
  win::MsgBoxClearJournal();
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES");
  Clic(prog, "FICHE.IMPRIME");
  win::HWND etat = 0;
  ASSERT_TRUE(vz::Attend([&] { return (etat = vz::Handle(prog.Key(), "ETAT")) && win::IsWindowVisible(etat); }))
      << (win::MsgBoxJournal().empty() ? "" : win::MsgBoxJournal().back().text);
  // Over the window that asked, which waits for it.
  EXPECT_FALSE(win::IsWindowEnabled(fiche));
  EXPECT_EQ(vz::Texte(res), "");
  ASSERT_TRUE(vz::Attend([&] { return Pdfs(spool).size() == before + 1; })) << Pdfs(spool).size();
  // Printed whole before the window takes clicks.
  ASSERT_TRUE(vz::Attend([&] { return fs::file_size(Pdfs(spool).back()) > 0; }));
  std::string words;
  for (const imptest::Mot& m : imptest::Mots(Pdfs(spool).back().string(), 1)) words += (words.empty() ? "" : " ") + m.texte;
  EXPECT_EQ(words, "Bonjour du rapport");
  Clic(prog, "ETAT.FIN");
  EXPECT_TRUE(vz::Attend([&] { return !win::IsWindow(etat); }));
  // iFinEtat: closed once, then the mark is spent.
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "1,0"; })) << vz::Texte(res);
  EXPECT_TRUE(win::IsWindowEnabled(fiche));
  EXPECT_TRUE(win::MsgBoxJournal().empty()) << win::MsgBoxJournal().back().text;
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
