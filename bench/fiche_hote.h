// What the benchmarks that drive a window of the runtime share: a session
// in their work folder holding C:\APP\KV.STY and the window FICHE.KVW of a
// description, opened through the runtime's command entry by a host client
// whose data is then the current client's; the message pump and one pass
// of the runtime's message loop.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/cmd.h"
#include "core/ins.h"
#include "hote.h"
#include "kv/segment.h"
#include "lib/style.h"
#include "lib/window.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/run_etape.h"
#include "win/dos.h"
#include "win/message.h"
#include "win/session.h"

namespace bench {

struct Fiche {
  std::unique_ptr<kvhost::Client> client;
  kv::FEN_Contexte* fenetre = nullptr;  // null after a message on stderr
};

inline Fiche OuvreFiche(const char* name, const std::string& root, const char* description) {
  Fiche f;
  setenv("KV_SESSION", root.c_str(), 1);
  win::session::Open(root.c_str());
  std::filesystem::create_directories(root + "/drive_c/APP");
  std::string err = kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "");
  if (err.empty()) err = kvfix::MakeWindowFile("C:\\APP\\FICHE.KVW", description);
  if (!err.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, err.c_str());
    return f;
  }
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
  kvhost::Entrees e{&KVINITINSTANCE, &FININSTANCE, &KVCALLC};
  std::string program(name);
  for (char& c : program) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  f.client = std::make_unique<kvhost::Client>(program.c_str(), e);
  if (!f.client->Register() || f.client->Send("OUVRE,FICHE.KVW").code != 3) {
    std::fprintf(stderr, "%s: the window did not open\n", name);
    return f;
  }
  kv::bINS_SelectionneClient(win::SelectorOf(f.client->data()));
  f.fenetre = kv::pstFEN_ChercheFenetre("FICHE");
  return f;
}

// Every message waiting in the queue taken and dispatched.
inline void Pompe() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
}

// The message-loop step of window `w` once, taking the runtime events as
// the host's wait does, without waiting for more.
inline void UnePasse(kv::FEN_Contexte* w) {
  constexpr std::uint16_t mode = kv::FEN_BOUCLE_UNE_PASSE | kv::FEN_BOUCLE_EVENEMENTS | kv::FEN_BOUCLE_SANS_TIMERS;
  if (kv::nFEN_PrepareBoucle(mode, 0) == 2) kv::bRUN_ExecuteEtape(w, 2, 1);
}

}  // namespace bench
