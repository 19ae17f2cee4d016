// The demonstration: a short tour of what the system runs today, in the
// session named by KV_SESSION.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/ins.h"
#include "core/loc.h"
#include "core/prj.h"
#include "lib/project.h"
#include "engine.h"
#include "sarbo.h"
#include "toolkit.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/session.h"
#include "win/task.h"

using namespace win;

namespace {

void Drives() {
  std::printf("session %s\n", session::Root().c_str());
  for (char l = 'A'; l <= 'Z'; ++l)
    if (const session::Drive* d = session::DriveOf(l)) std::printf("  %c: -> %s (kind %u)\n", l, d->folder.c_str(), d->kind);
  std::printf("  Windows folder %s\n", session::WindowsDirDos().c_str());
}

void Profile() {
  WriteProfileString("KORVAN", "LANGUAGE", "FRENCH");
  char value[32];
  GetProfileString("korvan", "language", "?", value, sizeof value);
  std::printf("WIN.INI [KORVAN] LANGUAGE = %s\n", value);
}

void Files() {
  HFILE a = -1, b = -1;
  dos::MakeDir("C:\\DATA");
  dos::Create("C:\\DATA\\CLIENTS.TXT", dos::ATTR_NORMAL, &a);
  DWORD done = 0;
  const char text[] = "Dupont\r\nDurand\r\n";
  dos::Write(a, text, sizeof text - 1, &done);
  dos::Close(a);
  dos::Open("c:\\data\\clients.txt", dos::OPEN_ACCESS_READWRITE | dos::OPEN_SHARE_DENYWRITE, &a);
  WORD err = dos::Open("C:/DATA/Clients.Txt", dos::OPEN_ACCESS_READWRITE | dos::OPEN_SHARE_DENYNONE, &b);
  std::printf("C:\\DATA\\CLIENTS.TXT: %lu bytes written; a second open for writing while the first denies writing -> DOS error %u\n",
              static_cast<unsigned long>(done), err);
  dos::Lock(a, 0, 6);
  dos::Close(a);
}

void Selectors() {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100000);
  auto* p = static_cast<char*>(GlobalLock(h));
  FARPTR fp = FarFromPtr(p + 70000);
  std::printf("a 100,000-byte block: selector %04X; byte 70000 is at %04X:%04X\n", h, SELECTOROF(fp), OFFSETOF(fp));
  GlobalFree(h);
}

void Boxes() {
  MessageBox(0, "Fin d'ex\xE9" "cution. Retour au syst\xE8me", "Korvan", MB_OK | MB_ICONINFORMATION);
  for (const auto& e : MsgBoxJournal())
    std::printf("message box [%s] \"%s\" answered %d\n", AnsiToUtf8(e.caption).c_str(), AnsiToUtf8(e.text).c_str(), e.answer);
}

// A project built by the fixture toolkit, opened by a registered client.
void Project() {
  dos::MakeDir("C:\\DEMO");
  kvfix::ProjectDescription desc;
  std::string err = kvfix::ParseProjectDescription(
      "window ACCUEIL\nanalysis GESTION\nlock 1\nmessage Bonjour\nprocedure CALCUL\nprocedure TOTAL\n"
      "module PROCS.KVW OUVRIR FERMER\nsarbo\n" +
          DemoSarboSource() + "endsarbo\n",
      &desc);
  if (err.empty()) err = kvfix::MakeProject("C:\\DEMO\\APPLI.KVP", desc);
  if (!err.empty()) {
    std::printf("project: %s\n", err.c_str());
    return;
  }
  HTASK task = TaskStart("DEMO", 1024);
  void* data = TaskData(task);
  if (!KVINITINSTANCE(data)) return;
  kv::PRJ_Analyse out{};
  std::int16_t code = kv::nPRJ_OuvreProjet("C:\\DEMO\\APPLI", 1, &out);
  const std::uint8_t* p = kv::pstPRJ_Projet();
  if (code == 0 && p) {
    auto text = [&](std::uint32_t off) { return reinterpret_cast<const char*>(p + off); };
    std::printf("project %s (%s), folder %s, first window %s\n", text(kv::PRJ::NOM), text(kv::PRJ::CHEMIN),
                text(kv::PRJ::REPERTOIRE), text(kv::PRJ::FENETRE));
    std::printf("  analysis %s, lock mode %u\n", out.szNom, out.wBlocage);
    kv::DYN_HandleObjet list = 0;
    kv::DYN_Espace* procs = kv::pstPRJ_EspaceProcedures(&list);
    auto* rows = static_cast<const kv::CHG_LigneNom*>(kv::pDynObjet(procs, list));
    for (std::uint16_t i = 0; i < kv::nDynTaille(procs, list) / sizeof(kv::CHG_LigneNom); ++i)
      std::printf("  global procedure %s\n", rows[i].szNom);
    code = kv::nPRJ_ChargeModule("C:\\DEMO\\PROCS.KVW");
    std::printf("  module PROCS loaded (code %d); OUVRIR is %s\n", code,
                kv::pstLOC_ChercheProcedure("OUVRIR") ? "found by name" : "missing");
    char description[261], source[261];
    if (kv::bLOC_TexteLocalisation(kv::pstLOC_ChercheProcedure("TOTAL"), description, source))
      std::printf("  the code of TOTAL: \"%s\"\n", AnsiToUtf8(description).c_str());
  } else {
    std::printf("project: code %d\n", code);
  }
  DemoSarbo();
  FININSTANCE(data);
  TaskEnd(task);
}

}  // namespace

int main() {
  std::string root = session::Root();
  if (!std::filesystem::exists(root + "/session.ini") && !kvfix::MakeSession(root, {}).empty()) return 1;
  Drives();
  Profile();
  Files();
  Selectors();
  Boxes();
  Project();
  DemoEngine();
  return 0;
}
