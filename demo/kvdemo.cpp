// The demonstration: a short tour of what the system runs today, in the
// session named by KV_SESSION.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <string>

#include "core/ins.h"
#include "core/loc.h"
#include "core/prj.h"
#include "lib/project.h"
#include "application.h"
#include "engine.h"
#include "sarbo.h"
#include "sqlqf.h"
#include "ole.h"
#include "windows.h"
#include "xbase.h"
#include "toolkit.h"
#include "win/codepage.h"
#include "win/display.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/session.h"
#include "win/task.h"

using namespace win;

namespace {

// Each step prints what it shows and returns whether it did.
bool Drives() {
  std::printf("  session %s\n", session::Root().c_str());
  // Letters without a drive give null and are passed over.
  for (char l = 'A'; l <= 'Z'; ++l)
    if (const session::Drive* d = session::DriveOf(l))
      std::printf("  %c: -> %s (drive kind %u: %s)\n", l, d->folder.c_str(), d->kind,
                  d->kind == DRIVE_FIXED ? "fixed" : d->kind == DRIVE_REMOVABLE ? "removable"
                                                   : d->kind == DRIVE_REMOTE   ? "remote"
                                                                               : "CD-ROM");
  std::printf("  Windows folder %s (WIN.INI and KV.INI live there)\n", session::WindowsDirDos().c_str());
  return session::DriveOf('C') != nullptr;
}

bool Profile() {
  // Written in upper case and read back in lower case, so the comparison below holds only if the
  // lookup ignores case; a miss would return the default "?".
  WriteProfileString("KORVAN", "LANGUAGE", "FRENCH");
  char value[32];
  GetProfileString("korvan", "language", "?", value, sizeof value);
  std::printf("  WIN.INI [KORVAN] LANGUAGE = %s (written, then read back with other case: sections and keys"
              " are found without case)\n", value);
  return std::string(value) == "FRENCH";
}

bool Files() {
  HFILE a = -1, b = -1;
  dos::MakeDir("C:\\DATA");
  if (dos::Create("C:\\DATA\\CLIENTS.TXT", dos::ATTR_NORMAL, &a) != 0) {
    std::printf("  FAILED: C:\\DATA\\CLIENTS.TXT cannot be created\n");
    return false;
  }
  DWORD done = 0;
  const char text[] = "Dupont\r\nDurand\r\n";
  // The terminating zero is left out: two lines of 8 bytes each, 16 in all, which is also what the
  // return test expects in done.
  dos::Write(a, text, sizeof text - 1, &done);
  dos::Close(a);
  // The first handle denies writing to others, so the second open, which asks for write access,
  // must be refused even though it denies nothing itself. The two spellings of the path also have
  // to resolve to the same file for the conflict to appear.
  dos::Open("c:\\data\\clients.txt", dos::OPEN_ACCESS_READWRITE | dos::OPEN_SHARE_DENYWRITE, &a);
  WORD err = dos::Open("C:/DATA/Clients.Txt", dos::OPEN_ACCESS_READWRITE | dos::OPEN_SHARE_DENYNONE, &b);
  std::printf("  C:\\DATA\\CLIENTS.TXT: %lu bytes written; opened again (name in other case) while the first"
              " open denies writing: DOS error %u (32 = sharing violation)\n",
              static_cast<unsigned long>(done), err);
  // Covers the six letters of "Dupont", from offset 0.
  dos::Lock(a, 0, 6);
  dos::Close(a);
  // b holds a handle only when the second open went through, which is the outcome this step counts
  // as a failure.
  if (err == 0) dos::Close(b);
  return done == sizeof text - 1 && err == 32;
}

bool Selectors() {
  // The size must exceed 65,536 bytes for the block to need a second selector.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100000);
  auto* p = static_cast<char*>(GlobalLock(h));
  // Byte 70,000 lies in the second 64 KiB: the selector is h + 8 and the offset 70,000 - 65,536 =
  // 4,464, or 1170 in hexadecimal.
  FARPTR fp = p ? FarFromPtr(p + 70000) : 0;
  std::printf("  a 100,000-byte block: selector %04X; byte 70,000 is at %04X:%04X (one selector per 64 KiB,"
              " 8 apart, as huge blocks have)\n", h, SELECTOROF(fp), OFFSETOF(fp));
  GlobalFree(h);
  // The block is already freed, but just the saved numbers are compared; a failed allocation gives
  // h = 0 and fails first.
  return h && SELECTOROF(fp) == h + 8 && OFFSETOF(fp) == 70000 - 65536;
}

bool Boxes() {
  // The journal is emptied so that a count of one at the end means exactly this box was shown.
  MsgBoxClearJournal();
  // The literal is split after \xE9 because a hexadecimal escape takes every hex digit that
  // follows, and the c of "cution" is one.
  MessageBox(0, "Fin d'ex\xE9" "cution. Retour au syst\xE8me", "Korvan", MB_OK | MB_ICONINFORMATION);
  for (const auto& e : MsgBoxJournal())
    std::printf("  message box [%s] \"%s\" (\"End of run. Back to the system\") answered %d (1 = OK)\n",
                AnsiToUtf8(e.caption).c_str(), AnsiToUtf8(e.text).c_str(), e.answer);
  return MsgBoxJournal().size() == 1;
}

// A project built by the fixture toolkit, opened by a registered client,
// whose procedure the interpreter then runs.
bool Project() {
  dos::MakeDir("C:\\DEMO");
  kvfix::ProjectDescription desc;
  // The Sarbo text goes between the sarbo and endsarbo lines, so the project carries the code that
  // DemoSarbo runs further down.
  std::string err = kvfix::ParseProjectDescription(
      "window ACCUEIL\nanalysis GESTION\nlock 1\nmessage Bonjour\nprocedure CALCUL\nprocedure TOTAL\n"
      "module PROCS.KVW OUVRIR FERMER\nsarbo\n" +
          DemoSarboSource() + "endsarbo\n",
      &desc);
  // One error text serves both stages: the project is written only when the description parsed,
  // and the test below catches either failure.
  if (err.empty()) err = kvfix::MakeProject("C:\\DEMO\\APPLI.KVP", desc);
  if (!err.empty()) {
    std::printf("  FAILED: the project cannot be written: %s\n", err.c_str());
    return false;
  }
  HTASK task = TaskStart("DEMO", 1024);
  void* data = TaskData(task);
  // A refused registration still has to end the task, but FININSTANCE is left out since there is
  // nothing registered to undo.
  if (!KVINITINSTANCE(data)) {
    std::printf("  FAILED: the client program was not registered\n");
    TaskEnd(task);
    return false;
  }
  std::printf("  client program DEMO registered with the runtime\n");
  kv::PRJ_Analyse out{};
  // The name is given without its extension, although the file was written as APPLI.KVP.
  std::int16_t code = kv::nPRJ_OuvreProjet("C:\\DEMO\\APPLI", 1, &out);
  const std::uint8_t* p = kv::pstPRJ_Projet();
  bool ok = code == 0 && p;
  if (ok) {
    // The project is one block of bytes; the PRJ constants are offsets into it at which
    // zero-terminated texts begin.
    auto text = [&](std::uint32_t off) { return reinterpret_cast<const char*>(p + off); };
    std::printf("  project %s (%s), folder %s, first window %s\n", text(kv::PRJ::NOM), text(kv::PRJ::CHEMIN),
                text(kv::PRJ::REPERTOIRE), text(kv::PRJ::FENETRE));
    std::printf("  analysis %s, lock mode %u\n", out.szNom, out.wBlocage);
    kv::DYN_HandleObjet list = 0;
    kv::DYN_Espace* procs = kv::pstPRJ_EspaceProcedures(&list);
    auto* rows = static_cast<const kv::CHG_LigneNom*>(kv::pDynObjet(procs, list));
    // The list carries no row count: its size in bytes divided by the size of a row gives it.
    for (std::uint16_t i = 0; i < kv::nDynTaille(procs, list) / sizeof(kv::CHG_LigneNom); ++i)
      std::printf("  global procedure %s\n", rows[i].szNom);
    // OUVRIR belongs to this module, so the module is loaded before the name is looked up.
    code = kv::nPRJ_ChargeModule("C:\\DEMO\\PROCS.KVW");
    bool found = kv::pstLOC_ChercheProcedure("OUVRIR") != nullptr;
    std::printf("  module PROCS loaded (code %d); its procedure OUVRIR is %s\n", code,
                found ? "found by name" : "missing");
    char description[261], source[261];
    if (kv::bLOC_TexteLocalisation(kv::pstLOC_ChercheProcedure("TOTAL"), description, source))
      std::printf("  where the code of TOTAL lies: \"%s\" (the runtime's own French text: procedure TOTAL)\n",
                  AnsiToUtf8(description).c_str());
    ok = code == 0 && found;
    std::printf("  the interpreter runs the project's procedure FIBO:\n");
    // DemoSarbo stands on the left of && so that it runs even when the module step has already
    // failed; the other way round it would be skipped.
    ok = DemoSarbo() && ok;
  } else {
    std::printf("  FAILED: the project did not open (code %d)\n", code);
  }
  // Reached whether or not the project opened. The registration is undone first, while the task
  // that owns the data area still exists.
  FININSTANCE(data);
  TaskEnd(task);
  return ok;
}

// A step prints its own findings through run and returns false on failure; main adds the heading
// and keeps the count.
struct Step {
  const char* title;
  const char* shows;
  bool (*run)();
};

// The order matters: steps run from top to bottom, and main takes the last row's text for
// --application, so a new step belongs above the application's row.
const Step kSteps[] = {
    {"The session", "the emulated machine: its drive map and Windows folder", Drives},
    {"Profile strings", "WIN.INI read and written with Windows' rules", Profile},
    {"DOS files", "DOS file names without case, share modes and byte-range locks", Files},
    {"Selectors", "global memory blocks with 16-bit selectors and far pointers", Selectors},
    {"Message boxes", "a box answered without a display (KV_MSGBOX_ANSWERS, else its default button)", Boxes},
    {"A project and its code", "a project built by kvfix, opened by a registered client, its Sarbo code run", Project},
    {"The QF engine", "the database engine bound by name: a data file created, filled, searched", DemoEngine},
    {"xBase files", "a .DBF with memos and indexes written, searched and browsed by a client's statements",
     DemoXBase},
    {"SQL over an analysis", "the SQL library querying a QF file of an analysis: a key condition, an aggregate",
     DemoSqlQf},
    {"The window system", "a window and its controls, typed into and clicked as a person would", DemoWindows},
    {"Embedded objects", "an OLE field's object drawn in the object server, a program of its own", DemoOle},
    {"The application", "an order-entry program built from its sources, used as a person uses it", DemoApplication},
};

int Help() {
  std::printf(
      "usage: kvdemo [--application] [--x11] | --compta FILE | --help | --version\n\n"
      "A tour of what the system runs, step by step, in the session named by\n"
      "KV_SESSION (default ~/.korvan; made when missing), ending with the\n"
      "demonstration application run under its input script. Exits 0 when every\n"
      "step succeeded, 1 otherwise.\n\n"
      "  --application  the application alone\n"
      "  --x11          its windows in an X window (DISPLAY set)\n"
      "  --compta FILE  the accounting program the application asks through DDE,\n"
      "                 the Korvan program C:\\KVDEMO\\COMPTA.KVP of the session\n"
      "                 (the tour starts it; FILE is written once it serves)\n");
  return 0;
}

// What to try next, with the paths of this copy: a build tree (the source
// beside it) or an installed tree (the documents under share/doc).
void TryNext(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The link gives the real path even when the program was started through PATH; argv[0] serves
  // where the link cannot be read.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = argv0;
  const fs::path bin = self.parent_path();
  const std::string me = self.string();
  std::printf("\nTry next:\n");
  std::printf("  KV_MSGBOX_ANSWERS=CANCEL KV_MSGBOX_ECHO=1 %s\n      boxes answered and printed\n", me.c_str());
  std::printf("  KV_DISPLAY=x11 %s\n      the screen in an X window (DISPLAY set)\n", me.c_str());
  std::printf("  KV_INPUT_SCRIPT=FILE KV_SCREENSHOT=FILE.png %s\n"
              "      the window driven by an input script, the screen saved while it shows\n", me.c_str());
  if (fs::exists(bin / "kvfix", ec)) {
    std::printf("  %s help\n      the fixture toolkit's commands\n", (bin / "kvfix").c_str());
    std::printf("  %s dyn FILE, kvfix sbdis MODULE\n      look inside the system's files\n", (bin / "kvfix").c_str());
  }
  // Two folders above the programs' folder: with programs in /src/build/bin this is /src. In an
  // installed tree the paths tested below it are normally absent, and their hints are left out.
  const fs::path source = bin.parent_path().parent_path();
  if (fs::exists(source / "scripts/test.sh", ec))
    std::printf("  bash %s\n      every test\n", (source / "scripts/test.sh").c_str());
  // The first folder that has the document wins, so a build tree shows its own docs rather than an
  // installed copy.
  for (const fs::path& docs : {source / "docs", bin.parent_path() / "share/doc/korvan-dev"})
    if (fs::exists(docs / "architecture.md", ec)) {
      std::printf("  %s\n      how the system is built\n", (docs / "architecture.md").c_str());
      break;
    }
}

}  // namespace

// Exit status is 0 when everything run succeeded, 1 when a step or the preparation failed, and 2
// for an argument it does not know.
int main(int argc, char** argv) {
  bool alone = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") return Help();
    if (a == "--version") {
      std::printf("kvdemo %s\n", KV_VERSION);
      return 0;
    }
    // Takes over at once, so arguments after FILE are not read. Without a FILE the option falls
    // through to the unknown-argument message.
    if (a == "--compta" && i + 1 < argc) return DemoCompta(argv[i + 1]);
    if (a == "--application") {
      alone = true;
    } else if (a == "--x11") {
      // Replaces any KV_DISPLAY already set, and does so before a step can open a window.
      setenv("KV_DISPLAY", "x11", 1);
    } else {
      std::fprintf(stderr, "kvdemo: unknown argument \"%s\" (kvdemo --help)\n", argv[i]);
      return 2;
    }
  }
  // The application alone returns from here, before the session preparation, the script check and
  // the step count of the full tour.
  if (alone) {
    std::printf("The application: %s\n", kSteps[std::size(kSteps) - 1].shows);
    bool ok = DemoApplication();
    std::printf(ok ? "It ran to its end.\n" : "It FAILED.\n");
    return ok ? 0 : 1;
  }
  std::string root = session::Root();
  // session.ini marks a session that is already prepared: one that has it is used as it stands,
  // otherwise a new one is made with default settings.
  if (!std::filesystem::exists(root + "/session.ini")) {
    std::string err = kvfix::MakeSession(root, {});
    if (!err.empty()) {
      std::fprintf(stderr, "kvdemo: cannot prepare the session %s: %s\n", root.c_str(), err.c_str());
      return 1;
    }
  }
  // Checked before the first step, so that a bad script stops the tour at the start rather than at
  // the first window.
  if (!display::InputScriptOk()) {
    std::fprintf(stderr, "kvdemo: KV_INPUT_SCRIPT names no script that reads (above); no step was run\n");
    return 1;
  }
  int passed = 0;
  int n = 0;
  for (const Step& s : kSteps) {
    // The application's step is recognised by its function. When it is not built it is passed over
    // before n grows, so it counts neither as run nor as failed: the other 11 steps can still give
    // "11 of 11" and exit status 0.
    if (s.run == DemoApplication && !DemoApplicationBuilt()) {
      std::printf("\n%s: %s, is built in a build tree (scripts/demo.sh); this one has it not\n", s.title, s.shows);
      continue;
    }
    std::printf("\n%d. %s: %s\n", ++n, s.title, s.shows);
    bool ok = s.run();
    // A true result adds one. A failed step does not stop the tour; it shows in the final count
    // and the exit status.
    passed += ok;
    if (!ok) std::printf("  -> this step FAILED\n");
  }
  std::printf("\n%d of %d steps succeeded.\n", passed, n);
  TryNext(argv[0]);
  return passed == n ? 0 : 1;
}
