// Starting a program for LANC and SERV: the command line is split into words
// (blanks and tabs, double quotes group) and run without a shell, so that
// its text can never become a shell command. The program is named by a DOS
// path, looked for as given (relative to the task's current folder), then
// beside the calling program and in the Windows folder; a name ending in
// ".EXE" also finds the Linux program without that extension. What follows
// the program's name goes as it stands in the variable the platform reads
// the new program's command tail from (win/task.h).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "win/childenv.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/session.h"
#include "win/task.h"
#include "xch.h"


namespace kv::xch {
namespace {

// Programs started by this process and not reaped yet.
std::array<int, 64> g_enfants{};

std::vector<std::string> Mots(const std::string& ligne) {
  std::vector<std::string> mots;
  std::string mot;
  bool dans = false, guillemets = false;
  for (char c : ligne) {
    if (c == '"') {
      guillemets = !guillemets;
      dans = true;
    } else if (!guillemets && (c == ' ' || c == '\t')) {
      if (dans) mots.push_back(mot);
      mot.clear();
      dans = false;
    } else {
      mot += c;
      dans = true;
    }
  }
  if (dans) mots.push_back(mot);
  return mots;
}

// What follows the first word of the line, its separating blank included.
std::string Suite(const std::string& ligne) {
  std::size_t i = ligne.find_first_not_of(" \t");
  bool guillemets = false;
  for (; i != std::string::npos && i < ligne.size(); ++i) {
    if (ligne[i] == '"') guillemets = !guillemets;
    else if (!guillemets && (ligne[i] == ' ' || ligne[i] == '\t')) return ligne.substr(i);
  }
  return {};
}

bool EstFichier(const std::string& linux) {
  struct stat st{};
  return stat(linux.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Cherche(const std::string& dos, std::string* linux) {
  if (win::dos::LinuxPath(dos.c_str(), linux) == 0 && EstFichier(*linux)) return true;
  std::string upper = dos;
  win::AnsiUpper(upper.data());
  if (upper.size() > 4 && upper.ends_with(".EXE") &&
      win::dos::LinuxPath(dos.substr(0, dos.size() - 4).c_str(), linux) == 0 && EstFichier(*linux))
    return true;
  return false;
}

// The Linux program of a DOS name; empty when there is none.
std::string Programme(const std::string& dos) {
  std::string linux;
  if (Cherche(dos, &linux)) return linux;
  if (dos.find_first_of("\\/:") != std::string::npos) return {};
  char prog[260];
  std::string dossiers[2];
  if (win::GetModuleFileName(0, prog, sizeof prog) > 0) {
    dossiers[0] = prog;
    dossiers[0].erase(dossiers[0].find_last_of('\\') + 1);
  }
  dossiers[1] = win::session::WindowsDirDos() + "\\";
  for (const std::string& d : dossiers)
    if (!d.empty() && Cherche(d + dos, &linux)) return linux;
  return {};
}

// Reaps the programs started here that have ended, so that none is left a
// zombie, then keeps the new one.
void Retient(int pid) {
  for (int& e : g_enfants)
    if (e && waitpid(e, nullptr, WNOHANG) != 0) e = 0;
  for (int& e : g_enfants)
    if (e == 0) {
      e = pid;
      return;
    }
}

}  // namespace

int nXCH_ModeAffichage(const std::string& options) {
  std::string o = options;
  win::AnsiUpper(o.data());
  if (o.find("/NAC") != std::string::npos) return SW_SHOWNOACTIVATE;
  if (o.find("/MAX") != std::string::npos) return SW_SHOWMAXIMIZED;
  if (o.find("/ICO") != std::string::npos) return SW_SHOWMINNOACTIVE;
  return SW_SHOWNORMAL;
}

std::int16_t nXCH_Lance(const std::string& ligne, int mode, int* pid) {
  std::vector<std::string> mots = Mots(ligne);
  if (mots.empty()) return XCH_LANCE_FICHIER;
  std::string chemin = Programme(mots[0]);
  if (chemin.empty()) return XCH_LANCE_FICHIER;
  std::vector<std::string> args{chemin};
  for (std::size_t k = 1; k < mots.size(); ++k) args.push_back(win::AnsiToUtf8(mots[k]));
  std::vector<std::string> env = win::ChildEnvironment(
      {"KV_SHOWCMD=" + std::to_string(mode), std::string(win::kCommandTailVariable) + "=" + Suite(ligne)});
  std::vector<char*> argv, envp = win::EnvironmentPointers(env);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t enfant = 0;
  int err = posix_spawn(&enfant, chemin.c_str(), nullptr, nullptr, argv.data(), envp.data());
  switch (err) {
    case 0:
      Retient(enfant);
      if (pid) *pid = enfant;
      return XCH_OK;
    case ENOMEM:
    case EAGAIN:
      return XCH_LANCE_MEMOIRE;
    case ENOENT:
    case ENOTDIR:
      return XCH_LANCE_FICHIER;
    default:
      return XCH_LANCE_AUTRE;
  }
}

bool bXCH_EnfantVivant(int pid) {
  for (int& e : g_enfants) {
    if (e != pid || pid == 0) continue;
    if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
    e = 0;  // ended and reaped (or not ours any more)
    return false;
  }
  return false;
}

}  // namespace kv::xch
