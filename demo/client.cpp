// The demonstration's client program: a task registered with the runtime,
// whose code is Sarbo modules assembled from text and run by the
// interpreter, as a project's procedures run.
#include "client.h"

#include <cstring>

#include "core/ins.h"
#include "data/qf.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/msgbox.h"

// Each step needs the one before it: the task gives the data area, KVINITINSTANCE registers that
// area, and the interpreter context is made once registration has succeeded. ok_ is true when both
// of the last two succeeded.
DemoClient::DemoClient(const char* name) {
  task_ = win::TaskStart(name, 1024);
  data_ = win::TaskData(task_);
  ok_ = KVINITINSTANCE(data_) && kv::pstWrCreeContexte(nullptr, false);
}

DemoClient::~DemoClient() {
  // Teardown runs in the reverse of the constructor's order: modules leave the interpreter while
  // its context and their bytes still exist, and the task goes last.
  for (const auto& m : modules_) kv::vWrRetireModule(m.image.data());
  kv::vWrLibereContexte();
  FININSTANCE(data_);
  win::TaskEnd(task_);
}

std::string DemoClient::Declare(const std::string& source) {
  std::string err;
  std::vector<kvfix::SbModule> mods = kvfix::SbAssemble(source, &err);
  if (mods.empty()) return err;
  for (auto& m : mods) {
    // The module moves into the list before it is declared, because the interpreter gets the
    // address of its bytes; list nodes stay put when later modules are added.
    modules_.push_back(std::move(m));
    auto& image = modules_.back().image;
    if (!kv::bWrDeclareModule(image.data(), static_cast<std::uint32_t>(image.size())))
      return "module " + modules_.back().name + " refused by the interpreter";
  }
  return "";
}

std::string DemoClient::Run(const char* module) {
  void* m = kv::pWrChercheModule(module);
  if (!m) return std::string("no module ") + module;
  win::MsgBoxClearJournal();
  std::int16_t count = 0;
  // The procedure finds an argument count of zero on the stack.
  kv::PilEmpiler(&count, kv::TYP_ENTIER);
  std::uint16_t status = 0;
  std::uint16_t e = kv::nWrExecuteTraitement(m, 1, 1, false, &status);
  if (e == 0) return "";
  std::string why = std::string(module) + " ended with run-time error " + std::to_string(e);
  if (!win::MsgBoxJournal().empty()) why += ": " + win::AnsiToUtf8(win::MsgBoxJournal().back().text);
  return why;
}

std::string DemoItem(const char* file, const char* item) {
  kv::WR_RefVariable ref{};
  if (kv::nQF_ResoutRubrique(file, item, &ref)) return "<none>";
  std::string s;
  if (ref.bType == kv::TYP_DYN) {
    std::uint16_t h;
    std::memcpy(&h, win::PtrFromFar(ref.pAdresse, 2), 2);
    if (h) s.assign(kv::pWrTexteChaine(h), kv::wWrLongueurChaine(h));
  } else {
    // This type keeps its length in the high byte: 0x0A02 would give 10.
    std::size_t n = ref.bType == kv::TYP_NUMTEXTE ? ref.wLongueur >> 8 : ref.wLongueur;
    const char* p = static_cast<const char*>(win::PtrFromFar(ref.pAdresse, static_cast<std::uint32_t>(n)));
    // A value that fills its field has no terminator, so the scan stops at n.
    s.assign(p, strnlen(p, n));
  }
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return win::AnsiToUtf8(s);
}
