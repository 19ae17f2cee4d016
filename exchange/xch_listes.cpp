// The instance list and the message queue: registration, look-ups, the
// sweep of ended programs, dropping a record, queuing.
#include "xch_listes.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win/memory.h"
#include "win/task.h"
#include "xch.h"

namespace kv::xch {
namespace {

// Field 22 of /proc/<pid>/stat (start time), 0 when the process is gone or
// is a zombie.
std::uint64_t DebutProcessus(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "re");
  if (!f) return 0;
  char buf[1024];
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');
  if (!p || p[1] != ' ' || p[2] == 'Z' || p[2] == 'X') return 0;
  p += 2;  // at the state, field 3
  for (int field = 3; field < 22 && p; ++field) {
    p = std::strchr(p, ' ');
    if (p) ++p;
  }
  return p ? std::strtoull(p, nullptr, 10) : 0;
}

// Start time of this process, read again after a fork.
std::uint64_t MonDebut() {
  static int pid = 0;
  static std::uint64_t debut = 0;
  if (pid != getpid()) {
    pid = getpid();
    debut = DebutProcessus(pid);
  }
  return debut;
}

// True for a record made by this very process, not by an ended one that had
// its pid.
bool DeCeProcessus(const XCH_Instance& i) { return i.pid == getpid() && i.debut == MonDebut(); }

bool Vivant(const XCH_Instance& i) {
  if (DeCeProcessus(i)) return win::IsTask(i.tache) && win::TaskInstance(i.tache) == i.hInst;
  if (kill(i.pid, 0) != 0 && errno == ESRCH) return false;
  return DebutProcessus(i.pid) == i.debut;
}

XCH_Instance* Inst(std::byte* seg, std::uint32_t off) { return At<XCH_Instance>(seg, off); }

std::uint16_t NouveauHandle(std::byte* seg) {
  XCH_Entete* e = Entete(seg);
  do {
    e->dernierHandle = static_cast<std::uint16_t>(e->dernierHandle + 1);
  } while (e->dernierHandle == 0 || nXCH_ParHandle(seg, e->dernierHandle));
  return e->dernierHandle;
}

// The record of the calling task, 0 when it has none.
std::uint32_t DuCourant(std::byte* seg) {
  for (std::uint32_t off = Entete(seg)->premiereInstance; off; off = Inst(seg, off)->suivant)
    if (bXCH_AMoi(*Inst(seg, off))) return off;
  return 0;
}

void Lie(std::byte* seg, std::uint32_t off) {
  XCH_Entete* e = Entete(seg);
  XCH_Instance* i = Inst(seg, off);
  i->precedent = e->derniereInstance;
  i->suivant = 0;
  if (e->derniereInstance)
    Inst(seg, e->derniereInstance)->suivant = off;
  else
    e->premiereInstance = off;
  e->derniereInstance = off;
  ++e->nbInstances;
}

void Delie(std::byte* seg, std::uint32_t off) {
  XCH_Entete* e = Entete(seg);
  XCH_Instance* i = Inst(seg, off);
  if (i->precedent)
    Inst(seg, i->precedent)->suivant = i->suivant;
  else
    e->premiereInstance = i->suivant;
  if (i->suivant)
    Inst(seg, i->suivant)->precedent = i->precedent;
  else
    e->derniereInstance = i->precedent;
  --e->nbInstances;
}

// Gives each named result variable a fresh empty block; false on the first
// failure.
bool VariablesVides(char** vars[4], bool libere) {
  for (int k = 0; k < 4; ++k)
    if (vars[k] && !bXCH_Variable(vars[k], {}, libere)) return false;
  return true;
}

}  // namespace

std::uint32_t nXCH_ParHandle(std::byte* seg, std::uint16_t handle) {
  if (!handle) return 0;
  for (std::uint32_t off = Entete(seg)->premiereInstance; off; off = Inst(seg, off)->suivant)
    if (Inst(seg, off)->handle == handle) return off;
  return 0;
}

std::uint32_t nXCH_ParNom(std::byte* seg, const char* nom) {
  for (std::uint32_t off = Entete(seg)->premiereInstance; off; off = Inst(seg, off)->suivant)
    if (std::strcmp(Inst(seg, off)->nom, nom) == 0) return off;
  return 0;
}

bool bXCH_AMoi(const XCH_Instance& i) { return DeCeProcessus(i) && i.tache == win::GetCurrentTask(); }

void vXCH_Balaye(std::byte* seg) {
  std::uint32_t off = Entete(seg)->premiereInstance;
  while (off) {
    std::uint32_t suivant = Inst(seg, off)->suivant;
    if (!Vivant(*Inst(seg, off))) vXCH_Retire(seg, off, false);
    off = suivant;
  }
}

void vXCH_Retire(std::byte* seg, std::uint32_t off, bool variables) {
  XCH_Entete* e = Entete(seg);
  XCH_Instance* i = Inst(seg, off);
  std::uint32_t m = e->premierMessage;
  while (m) {
    std::uint32_t suivant = At<XCH_Message>(seg, m)->suivant;
    if (At<XCH_Message>(seg, m)->destination == i->handle) vXCH_Depile(seg, m);
    m = suivant;
  }
  i->handle = 0;
  if (variables && DeCeProcessus(*i)) {
    for (std::uint64_t v : i->variables) {
      auto** var = reinterpret_cast<char**>(v);
      if (!var) continue;
      vXCH_LibereBloc(*var);
      *var = nullptr;
    }
  }
  Delie(seg, off);
  vXCH_Libere(seg, off);
}

std::int16_t nXCH_Empile(std::byte* seg, const XCH_Instance& de, const XCH_Instance& vers,
                         const std::string& sujet, const std::string& donnees) {
  XCH_Entete* e = Entete(seg);
  if (e->nbMessages == XCH_MAX_MESSAGES) return XCH_MEMOIRE;
  std::uint32_t off = nXCH_Alloue(seg, sizeof(XCH_Message));
  if (!off) return XCH_MEMOIRE;
  XCH_Message* m = At<XCH_Message>(seg, off);
  m->emetteur = nXCH_CopieTexte(seg, de.nom, std::strlen(de.nom));
  m->sujet = nXCH_CopieTexte(seg, sujet.data(), sujet.size());
  m->donnees = nXCH_CopieTexte(seg, donnees.data(), donnees.size());
  if (!m->emetteur || !m->sujet || !m->donnees) {
    vXCH_Libere(seg, m->emetteur);
    vXCH_Libere(seg, m->sujet);
    vXCH_Libere(seg, m->donnees);
    vXCH_Libere(seg, off);
    return XCH_MEMOIRE;
  }
  m->destination = vers.handle;
  m->handleEmetteur = de.handle;
  if (e->dernierMessage)
    At<XCH_Message>(seg, e->dernierMessage)->suivant = off;
  else
    e->premierMessage = off;
  e->dernierMessage = off;
  ++e->nbMessages;
  return XCH_OK;
}

void vXCH_Depile(std::byte* seg, std::uint32_t off) {
  XCH_Entete* e = Entete(seg);
  std::uint32_t avant = 0;
  for (std::uint32_t m = e->premierMessage; m && m != off; m = At<XCH_Message>(seg, m)->suivant)
    avant = m;
  XCH_Message* m = At<XCH_Message>(seg, off);
  if (avant)
    At<XCH_Message>(seg, avant)->suivant = m->suivant;
  else
    e->premierMessage = m->suivant;
  if (e->dernierMessage == off) e->dernierMessage = avant;
  --e->nbMessages;
  vXCH_Libere(seg, m->emetteur);
  vXCH_Libere(seg, m->sujet);
  vXCH_Libere(seg, m->donnees);
  vXCH_Libere(seg, off);
}

bool bXCH_Variable(char** variable, const std::string& texte, bool libere) {
  if (texte.size() >= XCH_MAX_BLOC) return false;
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_DDESHARE | win::GMEM_ZEROINIT,
                                    std::max<win::DWORD>(16, static_cast<win::DWORD>(texte.size() + 1)));
  auto* bloc = static_cast<char*>(win::GlobalLock(h));
  if (!bloc) return false;
  std::memcpy(bloc, texte.data(), texte.size());
  if (libere) vXCH_LibereBloc(*variable);
  *variable = bloc;
  return true;
}

void vXCH_LibereBloc(char* bloc) {
  win::FARPTR fp = win::FarFromPtr(bloc);
  if (!fp || win::OFFSETOF(fp) != 0) return;  // not the start of a global block
  win::HGLOBAL h = win::LOWORD(win::GlobalHandle(win::SELECTOROF(fp)));
  win::GlobalUnlock(h);
  win::GlobalFree(h);
}

std::int16_t nXCH_InitDde(std::uint16_t* handle, char* emetteur, char* nom, char* sujet,
                          char* donnees, char** vEmetteur, char** vNom, char** vSujet,
                          char** vDonnees) {
  std::byte* seg = pXCH_Segment();
  if (handle) *handle = 0;  // a failed registration leaves no stale handle behind
  if (!seg) return XCH_MEM_INSTANCE;
  win::TASKENTRY te{};
  te.dwSize = sizeof te;
  if (!win::TaskFindHandle(&te, win::GetCurrentTask())) return XCH_MEM_INSTANCE;
  char** vars[4] = {vEmetteur, vNom, vSujet, vDonnees};
  char* tampons[4] = {emetteur, nom, sujet, donnees};
  XCH_Verrou verrou(seg);
  vXCH_Balaye(seg);
  // A task registering again keeps its record, its handle and its queue.
  std::uint32_t off = DuCourant(seg);
  bool nouveau = off == 0;
  if (nouveau) {
    if (Entete(seg)->nbInstances == XCH_MAX_INSTANCES) return XCH_MEM_INSTANCE;
    off = nXCH_Alloue(seg, sizeof(XCH_Instance));
    if (!off) return XCH_MEM_INSTANCE;
  }
  if (!VariablesVides(vars, false)) {
    if (nouveau) vXCH_Libere(seg, off);
    return XCH_MEMOIRE;
  }
  XCH_Instance* i = Inst(seg, off);
  if (nouveau) {
    i->handle = NouveauHandle(seg);
    i->hInst = te.hInst;
    i->tache = te.hTask;
    i->pid = getpid();
    i->debut = MonDebut();
    std::memcpy(i->nom, te.szModule, strnlen(te.szModule, sizeof i->nom - 1));
    Lie(seg, off);
  }
  for (int k = 0; k < 4; ++k) {
    i->tampons[k] = reinterpret_cast<std::uint64_t>(tampons[k]);
    i->variables[k] = reinterpret_cast<std::uint64_t>(vars[k]);
  }
  if (handle) *handle = i->handle;
  return XCH_OK;
}

void vXCH_FinProcessus() {
  std::byte* seg = pXCH_SegmentOuvert();
  if (!seg) return;
  XCH_Verrou verrou(seg);
  std::uint32_t off = Entete(seg)->premiereInstance;
  while (off) {
    std::uint32_t suivant = Inst(seg, off)->suivant;
    if (DeCeProcessus(*Inst(seg, off))) vXCH_Retire(seg, off, false);
    off = suivant;
  }
}

std::vector<XCH_VueInstance> ListeInstances() {
  std::vector<XCH_VueInstance> v;
  std::byte* seg = pXCH_Segment();
  if (!seg) return v;
  XCH_Verrou verrou(seg);
  vXCH_Balaye(seg);
  for (std::uint32_t off = Entete(seg)->premiereInstance; off; off = Inst(seg, off)->suivant)
    v.push_back({Inst(seg, off)->handle, Inst(seg, off)->nom, Inst(seg, off)->pid});
  return v;
}

std::vector<XCH_VueMessage> ListeMessages() {
  std::vector<XCH_VueMessage> v;
  std::byte* seg = pXCH_Segment();
  if (!seg) return v;
  XCH_Verrou verrou(seg);
  for (std::uint32_t off = Entete(seg)->premierMessage; off; off = At<XCH_Message>(seg, off)->suivant) {
    const XCH_Message* m = At<XCH_Message>(seg, off);
    v.push_back({Texte(seg, m->emetteur), m->destination, m->handleEmetteur, Texte(seg, m->sujet),
                 Texte(seg, m->donnees)});
  }
  return v;
}

int nXCH_Trace() {
  std::byte* seg = pXCH_Segment();
  return seg ? Entete(seg)->trace : 0;
}

int nXCH_FinKvexec() {
  std::byte* seg = pXCH_Segment();
  return seg ? Entete(seg)->finKvexec : 0;
}

}  // namespace kv::xch
