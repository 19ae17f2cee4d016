// Message exchange between running programs: the library's internal
// interface (the exports are in kvde.h).
//
// The instance list and the message queue live in a shared-memory segment of
// the session (xch_segment.cpp), so that programs in different processes and
// several tasks of one process see the same lists. Every routine here works
// for the calling task (win::GetCurrentTask() of this process).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace kv::xch {

// Return codes of INITDDE and EXECCOMMANDEDDE.
constexpr std::int16_t XCH_OK = 0;
constexpr std::int16_t XCH_SYNTAXE = -1;         // unknown verb, missing field, bad time
constexpr std::int16_t XCH_HANDLE = 2;           // handle not registered (or not the caller's)
constexpr std::int16_t XCH_MEM_INSTANCE = 4;     // no room for the instance record
constexpr std::int16_t XCH_ABSENT = 6;           // destination not registered
constexpr std::int16_t XCH_RIEN = 7;             // nothing received; fewer than two programs
constexpr std::int16_t XCH_LANCE_MEMOIRE = 8;    // start failed: no memory
constexpr std::int16_t XCH_LANCE_FICHIER = 9;    // start failed: file or path not found
constexpr std::int16_t XCH_LANCE_REFUS = 10;     // start failed (16); server answered "?"
constexpr std::int16_t XCH_LANCE_AUTRE = 11;     // start failed otherwise
constexpr std::int16_t XCH_MEMOIRE = 12;         // no room for a text, a message or a block

// Limits of the queue and of one text.
constexpr std::uint32_t XCH_MAX_BLOC = 65520;    // largest block (a text with its zero)
constexpr std::uint16_t XCH_MAX_MESSAGES = 0xFFFF;  // the queue's 16-bit count
constexpr std::uint16_t XCH_MAX_INSTANCES = 0xFFFF;

// Show modes of a started program (Windows' SW_ values).
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOWMINNOACTIVE = 7;

std::int16_t nXCH_InitDde(std::uint16_t* handle, char* emetteur, char* nom, char* sujet,
                          char* donnees, char** vEmetteur, char** vNom, char** vSujet,
                          char** vDonnees);
std::int16_t nXCH_ExecCommande(const char* commande, std::uint16_t* handle, char* b1, char* b2,
                               char* b3, char* b4);
// Drops every registration of this process (the library's unload).
void vXCH_FinProcessus();

// The caller's message pump, run once wherever the library lets other
// programs run (RECU, ENVO, the waits of SERV and of KVEXEC's end). Null,
// the default: the calling task's messages, each dispatched; tests install
// a pump that runs another task.
using XCH_Pompe = void (*)();
void vXCH_FixePompe(XCH_Pompe pompe);

// Show mode of the options before the first comma of LANC and SERV.
int nXCH_ModeAffichage(const std::string& options);
// Starts a program by its command line (WinExec: the program's name, then
// its arguments, split without a shell). Returns XCH_OK or 8 to 11; the
// started program's instance in *instance on success.
std::int16_t nXCH_Lance(const std::string& ligne, int mode, win::HINSTANCE* instance);
// True while a program started by nXCH_Lance runs.
bool bXCH_EnfantVivant(win::HINSTANCE instance);

// A view of the lists, for diagnostics and tests.
struct XCH_VueInstance {
  std::uint16_t handle;
  std::string nom;
  int pid;
};
struct XCH_VueMessage {
  std::string emetteur;
  std::uint16_t destination;
  std::uint16_t handleEmetteur;
  std::string sujet;
  std::string donnees;
};
std::vector<XCH_VueInstance> ListeInstances();
std::vector<XCH_VueMessage> ListeMessages();
// The trace counter and the end flag of KVEXEC.
int nXCH_Trace();
int nXCH_FinKvexec();

}  // namespace kv::xch
