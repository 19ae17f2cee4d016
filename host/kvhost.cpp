// kvhost: a host program of the runtime, as an outside client is one. It
// registers with the runtime library (KVEXE416, or KVEXE432 with --win32),
// then either opens a project's program and runs it until its windows are
// closed (kvhost PROJECT), or sends the commands of a script and prints
// each answer decoded from the result block (kvhost --script FILE, "-" for
// the standard input).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "hote.h"
#include "win/display.h"
#include "win/msgbox.h"

namespace {

// The usage on `out`; answers `status`.
int Usage(std::FILE* out, int status) {
  std::fprintf(out,
      "usage: kvhost [--win32] [--input SCRIPT] PROJECT\n"
      "       kvhost [--win32] [--input SCRIPT] --script FILE|-\n"
      "\n"
      "  PROJECT          opens the project's program (PROG,PROJECT) and lets it run\n"
      "                   until no window of it is open; prints each answer.\n"
      "  --script FILE    sends each line of FILE ('-': standard input) as a command\n"
      "                   and prints \"COMMAND -> CODE [key=K] [field=F,I] [text=T |\n"
      "                   number=N contents=C] [long=LENGTH]\". Blank lines and lines\n"
      "                   starting with '#' are skipped.\n"
      "  --input SCRIPT   the input script of the display (moves, clicks, keys, shots:\n"
      "                   see KV_INPUT_SCRIPT) that drives the windows; message boxes\n"
      "                   show on the screen for it to answer.\n"
      "  --win32          the Win32 runtime (KVEXE432) instead of KVEXE416.\n"
      "\n"
      "The session is KV_SESSION's (~/.korvan by default); file names in commands\n"
      "are DOS paths on its drives. Windows show on the display the session names\n"
      "(KV_DISPLAY=x11 on an X server).\n");
  return status;
}

bool ReadAll(const std::string& file, std::string* out) {
  if (file == "-") {
    out->assign(std::istreambuf_iterator<char>(std::cin), {});
    return true;
  }
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* library = "KVEXE416.DLL";
  std::string script, project;
  bool scripted = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--win32") library = "KVEXE432.DLL";
    else if (a == "--script" && i + 1 < argc) {
      scripted = true;
      script = argv[++i];
    }
    else if (a == "--input" && i + 1 < argc) {
      if (!win::display::LoadInputScript(argv[++i])) return 1;
      // The script answers the boxes as a person does, on the screen.
      win::MsgBoxOnScreen(true);
    } else if (a == "-h" || a == "--help") return Usage(stdout, 0);
    else if (a == "--version") {
      std::printf("kvhost %s\n", KV_VERSION);
      return 0;
    } else if (a[0] == '-') return Usage(stderr, 2);
    else project = a;
  }
  if (scripted == !project.empty()) return Usage(stderr, 2);
  kvhost::Entrees entries;
  if (!kvhost::LieEntrees(library, &entries)) {
    std::fprintf(stderr, "kvhost: cannot bind the runtime %s\n", library);
    return 1;
  }
  kvhost::Client client("KVHOST", entries);
  if (!client.Register()) {
    std::fprintf(stderr, "kvhost: the runtime refused the registration\n");
    return 1;
  }
  std::string out;
  if (scripted) {
    std::string text;
    if (!ReadAll(script, &text)) {
      std::fprintf(stderr, "kvhost: cannot read %s\n", script.c_str());
      return 1;
    }
    kvhost::RunScript(&client, text, &out);
    std::fputs(out.c_str(), stdout);
    return 0;
  }
  std::int16_t code = kvhost::RunProgram(&client, project, &out);
  std::fputs(out.c_str(), stdout);
  return code == 4 ? 1 : 0;
}
