// Command entry of the message exchange and its ten verbs.
//
// A command is a verb (its first four letters, without regard to case) and
// fields separated by commas. Every verb but INIT runs for the registration
// whose handle the caller passes, and only when that registration belongs to
// the calling task: a program reads, answers and removes only its own
// messages. Waits (RECU, the end of KVEXEC, the start of a server) pump the
// caller's messages and sleep briefly between looks; a wait ends when the
// program it waits for has ended.
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "win/codepage.h"
#include "win/message.h"
#include "win/dos.h"
#include "win/task.h"
#include "xch.h"
#include "xch_listes.h"

namespace kv::xch {
namespace {

enum Verbe { V_INIT, V_TERM, V_LANC, V_FILT, V_ENVO, V_RECU, V_CLIE, V_SERV, V_TRAC, V_DENY };
constexpr const char* kVerbes[] = {"INIT", "TERM", "LANC", "FILT", "ENVO",
                                   "RECU", "CLIE", "SERV", "TRAC", "DENY"};
// Fixed buffers: sender, own name, topic, data.
constexpr std::size_t kTailles[4] = {8, 8, 30, 100};
constexpr char kKvexec[] = "KVEXEC";
constexpr long kPauseMs = 5;          // between two looks of a wait
constexpr long kPauseServeurMs = 2;   // between two tries of SERV's INIT
constexpr long kAbsenceMs = 30000;    // an endless wait for a program never seen
constexpr int kEssaisServeur = 5000;
constexpr std::size_t kLigneTrace = 1024;

XCH_Pompe g_pompe = nullptr;
win::HINSTANCE g_dernierLance = 0;  // the last program started by LANC

struct Appel {
  std::string com;             // the command as given
  std::uint16_t* handle;       // caller's handle word
  std::uint16_t moi;           // caller's registration
  char nom[9];                 // caller's program name
  char* tampons[4];            // fixed buffers, or null
  char** variables[4];         // result variables, or null
  std::string recuDonnees;     // data of the message RECU took
};

std::int16_t Commande(const std::string& com, std::uint16_t* handle, char* const b[4],
                      std::string* recuDonnees);

long Maintenant() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void Pause(long ms) {
  timespec ts{0, ms * 1000000};
  nanosleep(&ts, nullptr);
}

// The caller's messages, each taken, translated and dispatched; a pump
// installed by the caller instead.
void Pompe() {
  if (g_pompe) return g_pompe();
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
}

std::string Majuscules(std::string s) {
  win::AnsiUpper(s.data());
  return s;
}

std::vector<std::string> Champs(const std::string& com) {
  std::vector<std::string> champs;
  std::size_t debut = 0;
  for (;;) {
    std::size_t virgule = com.find(',', debut);
    champs.push_back(com.substr(debut, virgule - debut));
    if (virgule == std::string::npos) return champs;
    debut = virgule + 1;
  }
}

int TrouveVerbe(const std::string& com) {
  if (com.size() < 4) return -1;
  std::string v = Majuscules(com.substr(0, 4));
  for (int k = 0; k < 10; ++k)
    if (v == kVerbes[k]) return k;
  return -1;
}

bool TraceActive(std::byte* seg) {
  XCH_Verrou verrou(seg);
  return Entete(seg)->trace > 0;
}

// Appends "App:.. Hdl:.. Com:.." and the suffix to "tracedde" in the task's
// current folder; `nouveau` starts the file anew.
void EcritTrace(const Appel& a, bool nouveau, const char* suffixe, ...) {
  char ligne[kLigneTrace];
  int n = std::snprintf(ligne, sizeof ligne, "App:%-8s Hdl:%-5u Com:%-30s", a.nom,
                        unsigned{a.moi}, a.com.c_str());
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof ligne) {
    va_list ap;
    va_start(ap, suffixe);
    std::vsnprintf(ligne + n, sizeof ligne - static_cast<std::size_t>(n), suffixe, ap);
    va_end(ap);
  }
  std::string chemin;
  if (win::dos::LinuxPath("tracedde", &chemin) != 0) return;
  int fd = open(chemin.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (nouveau ? O_TRUNC : O_APPEND), 0644);
  if (fd < 0) return;
  std::string texte = std::string(ligne) + "\r\n";
  ssize_t w = write(fd, texte.data(), texte.size());
  (void)w;
  close(fd);
}

void Trace(std::byte* seg, const Appel& a, const std::string& suffixe) {
  if (TraceActive(seg)) EcritTrace(a, false, "%s", suffixe.c_str());
}

void EcritTampon(char* tampon, std::size_t taille, const std::string& texte) {
  if (!tampon) return;
  std::size_t n = std::min(taille, texte.size());
  std::memcpy(tampon, texte.data(), n);
  tampon[n] = 0;
}

// Queues a message from the caller to the program of that name.
std::int16_t EnvoieNom(std::byte* seg, const Appel& a, const std::string& dest,
                       const std::string& sujet, const std::string& donnees) {
  XCH_Verrou verrou(seg);
  vXCH_Balaye(seg);
  std::uint32_t de = nXCH_ParHandle(seg, a.moi);
  std::uint32_t vers = nXCH_ParNom(seg, dest.c_str());
  if (!de) return XCH_HANDLE;
  if (!vers) return XCH_ABSENT;
  return nXCH_Empile(seg, *At<XCH_Instance>(seg, de), *At<XCH_Instance>(seg, vers), sujet, donnees);
}

// One look at the queue for RECU; *present tells whether the program waited
// for (any other, for "*") is still registered.
std::int16_t Prend(std::byte* seg, Appel& a, const std::string& emetteur, const std::string& sujet,
                   bool* pris, bool* present) {
  XCH_Verrou verrou(seg);
  vXCH_Balaye(seg);
  std::uint32_t moiOff = nXCH_ParHandle(seg, a.moi);
  if (!moiOff) return XCH_HANDLE;
  XCH_Instance* moi = At<XCH_Instance>(seg, moiOff);
  XCH_Entete* e = Entete(seg);
  bool toutEmetteur = emetteur.starts_with('*'), toutSujet = sujet.starts_with('*');
  *present = toutEmetteur ? e->nbInstances > 1 : nXCH_ParNom(seg, emetteur.c_str()) != 0;
  for (std::uint32_t off = e->premierMessage; off; off = At<XCH_Message>(seg, off)->suivant) {
    const XCH_Message* m = At<XCH_Message>(seg, off);
    if (m->destination != a.moi) continue;
    if (!toutEmetteur && emetteur != Texte(seg, m->emetteur)) continue;
    if (!toutSujet && sujet != Texte(seg, m->sujet)) continue;
    const std::string textes[4] = {Texte(seg, m->emetteur), moi->nom, Texte(seg, m->sujet),
                                   Texte(seg, m->donnees)};
    bool complet = true;
    for (int k = 0; k < 4; ++k) {
      if (!a.variables[k] || bXCH_Variable(a.variables[k], textes[k], true)) continue;
      bXCH_Variable(a.variables[k], {}, true);
      complet = false;
    }
    if (!complet) return XCH_OK;  // the message stays queued for the next look
    for (int k = 0; k < 4; ++k) EcritTampon(a.tampons[k], kTailles[k], textes[k]);
    a.recuDonnees = textes[3];
    moi->dernierEmetteur = m->handleEmetteur;
    vXCH_Depile(seg, off);
    *pris = true;
    return XCH_OK;
  }
  return XCH_OK;
}

std::int16_t Recu(std::byte* seg, Appel& a) {
  std::vector<std::string> f = Champs(a.com);
  if (f.size() < 3) return XCH_SYNTAXE;
  std::int16_t temps = -1;
  if (f.size() > 3) {
    temps = static_cast<std::int16_t>(std::strtol(f[3].c_str(), nullptr, 10));
    if (temps == 0 && f[3][0] != '0') return XCH_SYNTAXE;
  }
  std::string emetteur = Majuscules(f[1]), sujet = Majuscules(f[2]);
  long debut = Maintenant();
  long fin = debut + 1000L * temps;
  long vuA = debut;
  bool vu = false;
  for (;;) {
    bool pris = false, present = false;
    if (std::int16_t code = Prend(seg, a, emetteur, sujet, &pris, &present)) return code;
    Pompe();
    if (pris) return XCH_OK;
    long now = Maintenant();
    if (temps != -1 && !(temps > 0 && now < fin)) return XCH_RIEN;
    if (present) {
      vu = true;
      vuA = now;
    } else if (vu || now - vuA >= kAbsenceMs) {
      return XCH_RIEN;  // the program waited for has ended, or never came
    }
    Pause(kPauseMs);
  }
}

// ENVO to KVEXEC with topic FIN: waits until KVEXEC ends or lets go (its
// TERM or DENY), or is no longer registered.
void AttendKvexec(std::byte* seg, const Appel& a, std::uint32_t liberations) {
  for (;;) {
    int drapeau;
    {
      XCH_Verrou verrou(seg);
      vXCH_Balaye(seg);
      XCH_Entete* e = Entete(seg);
      if (e->liberationsKvexec != liberations || !nXCH_ParNom(seg, kKvexec)) return;
      drapeau = e->finKvexec;
    }
    if (TraceActive(seg)) EcritTrace(a, false, " avant yield attente fin kvexec %d", drapeau);
    Pompe();
    Pause(kPauseMs);
    if (TraceActive(seg)) EcritTrace(a, false, " apr\xE8s yield attente fin kvexec %d", drapeau);
  }
}

std::int16_t Envo(std::byte* seg, Appel& a) {
  std::size_t c1 = a.com.find(',');
  std::size_t c2 = c1 == std::string::npos ? c1 : a.com.find(',', c1 + 1);
  std::size_t c3 = c2 == std::string::npos ? c2 : a.com.find(',', c2 + 1);
  if (c3 == std::string::npos) return XCH_SYNTAXE;
  std::string dest = Majuscules(a.com.substr(c1 + 1, c2 - c1 - 1));
  std::string sujet = Majuscules(a.com.substr(c2 + 1, c3 - c2 - 1));
  std::string donnees = a.com.substr(c3 + 1);
  std::int16_t code = EnvoieNom(seg, a, dest, sujet, donnees);
  bool fin = dest == kKvexec && sujet == "FIN";
  std::uint32_t liberations = 0;
  if (fin) {
    XCH_Verrou verrou(seg);
    XCH_Entete* e = Entete(seg);
    e->finKvexec = nXCH_ParNom(seg, kKvexec) ? 0 : 1;
    fin = e->finKvexec == 0;
    liberations = e->liberationsKvexec;
  }
  Pompe();
  if (fin) AttendKvexec(seg, a, liberations);
  return code;
}

// TERM and DENY: the end flag says whether KVEXEC itself let go.
int FinKvexec(std::byte* seg, const Appel& a) {
  XCH_Entete* e = Entete(seg);
  e->finKvexec = std::strcmp(a.nom, kKvexec) == 0 ? 1 : 0;
  if (e->finKvexec) ++e->liberationsKvexec;
  return e->finKvexec;
}

std::int16_t Term(std::byte* seg, Appel& a) {
  int drapeau;
  {
    XCH_Verrou verrou(seg);
    drapeau = FinKvexec(seg, a);
    if (std::uint32_t off = nXCH_ParHandle(seg, a.moi)) vXCH_Retire(seg, off, true);
  }
  *a.handle = 0;
  if (TraceActive(seg)) EcritTrace(a, false, " termine kvexec? %d", drapeau);
  return XCH_OK;
}

std::int16_t Lanc(Appel& a) {
  std::size_t c = a.com.find(',');
  if (c == std::string::npos) return XCH_SYNTAXE;
  g_dernierLance = 0;
  return nXCH_Lance(a.com.substr(c + 1), nXCH_ModeAffichage(a.com.substr(0, c)), &g_dernierLance);
}

std::int16_t Clie(std::byte* seg, Appel& a) {
  {
    XCH_Verrou verrou(seg);
    vXCH_Balaye(seg);
    if (Entete(seg)->nbInstances < 2) return XCH_RIEN;
  }
  std::size_t c = a.com.find(',');
  std::string sub = "RECUP,*,INIT," + (c == std::string::npos ? std::string("30") : a.com.substr(c + 1));
  Trace(seg, a, " " + sub);
  char* const rien[4] = {};
  if (std::int16_t code = Commande(sub, a.handle, rien, nullptr)) return code;
  // The answer goes to the very program whose INIT was taken.
  XCH_Verrou verrou(seg);
  std::uint32_t moi = nXCH_ParHandle(seg, a.moi);
  std::uint32_t vers = moi ? nXCH_ParHandle(seg, At<XCH_Instance>(seg, moi)->dernierEmetteur) : 0;
  if (!moi) return XCH_HANDLE;
  if (!vers) return XCH_ABSENT;
  if (Entete(seg)->trace > 0)
    EcritTrace(a, false, " ENVO,%s,INIT,!", At<XCH_Instance>(seg, vers)->nom);
  return nXCH_Empile(seg, *At<XCH_Instance>(seg, moi), *At<XCH_Instance>(seg, vers), "INIT", "!");
}

// The server's program name: first word of the command line, without folder
// and extension, upper case, as the task list names programs.
std::string NomServeur(const std::string& ligne) {
  std::size_t d = ligne.find_first_not_of(" \t");
  if (d == std::string::npos) return {};
  std::string mot = ligne.substr(d, ligne.find_first_of(" \t", d) - d);
  std::size_t slash = mot.find_last_of("\\/:");
  if (slash != std::string::npos) mot.erase(0, slash + 1);
  std::size_t point = mot.rfind('.');
  if (point != std::string::npos) mot.erase(point);
  return Majuscules(mot.substr(0, 8));
}

std::int16_t Serv(std::byte* seg, Appel& a) {
  std::size_t c = a.com.find(',');
  if (c == std::string::npos) return XCH_SYNTAXE;
  std::size_t slash = a.com.find('/');
  std::string lance = slash < c ? "LANCE" + a.com.substr(slash) : "LANCE/DEF" + a.com.substr(c);
  std::string serveur = NomServeur(lance.substr(lance.find(',') + 1));
  bool inscrit;
  {
    XCH_Verrou verrou(seg);
    vXCH_Balaye(seg);
    inscrit = nXCH_ParNom(seg, serveur.c_str()) != 0;
  }
  char* const rien[4] = {};
  win::HINSTANCE enfant = 0;
  if (!inscrit) {
    Trace(seg, a, " " + lance);
    if (std::int16_t code = Commande(lance, a.handle, rien, nullptr)) return code;
    enfant = g_dernierLance;
  }
  std::int16_t code = XCH_ABSENT;
  for (int essai = 0; essai < kEssaisServeur; ++essai) {
    Trace(seg, a, " ENVO," + serveur + ",INIT,!");
    code = EnvoieNom(seg, a, serveur, "INIT", "!");
    if (code != XCH_ABSENT) break;
    Pompe();
    if (enfant && !bXCH_EnfantVivant(enfant)) break;  // ended without registering
    Pause(kPauseServeurMs);
  }
  if (code) return code;
  std::string sub = "RECUP," + serveur + ",INIT,30";
  Trace(seg, a, " " + sub);
  std::string reponse;
  code = Commande(sub, a.handle, rien, &reponse);
  return code == XCH_OK && reponse == "?" ? XCH_LANCE_REFUS : code;
}

std::int16_t Trac(std::byte* seg, Appel& a) {
  std::size_t c = a.com.find(',');
  if (c == std::string::npos) return XCH_OK;
  XCH_Verrou verrou(seg);
  XCH_Entete* e = Entete(seg);
  if (c + 1 < a.com.size() && a.com[c + 1] == 'O') {
    if (e->trace == 0) EcritTrace(a, true, "");
    ++e->trace;
  } else if (e->trace > 0) {
    --e->trace;
  }
  return XCH_OK;
}

std::int16_t Execute(std::byte* seg, int verbe, Appel& a) {
  switch (verbe) {
    case V_TERM:
      return Term(seg, a);
    case V_LANC:
      return Lanc(a);
    case V_ENVO:
      return Envo(seg, a);
    case V_RECU:
      return Recu(seg, a);
    case V_CLIE:
      return Clie(seg, a);
    case V_SERV:
      return Serv(seg, a);
    case V_TRAC:
      return Trac(seg, a);
    case V_DENY: {
      XCH_Verrou verrou(seg);
      FinKvexec(seg, a);
      return XCH_OK;
    }
    default:  // FILT
      return XCH_OK;
  }
}

// Finds the caller's registration, takes the new buffers, empties the
// buffers and the result variables.
std::int16_t Prepare(std::byte* seg, Appel& a, char* const b[4]) {
  {
    XCH_Verrou verrou(seg);
    std::uint32_t off = nXCH_ParHandle(seg, *a.handle);
    if (!off || !bXCH_AMoi(*At<XCH_Instance>(seg, off))) return XCH_HANDLE;
    XCH_Instance* i = At<XCH_Instance>(seg, off);
    if (b[0])
      for (int k = 0; k < 4; ++k) i->tampons[k] = reinterpret_cast<std::uint64_t>(b[k]);
    a.moi = i->handle;
    std::memcpy(a.nom, i->nom, sizeof a.nom);
    for (int k = 0; k < 4; ++k) {
      a.tampons[k] = reinterpret_cast<char*>(i->tampons[k]);
      a.variables[k] = reinterpret_cast<char**>(i->variables[k]);
    }
  }
  for (char* t : a.tampons)
    if (t) t[0] = 0;
  for (char** v : a.variables)
    if (v && !bXCH_Variable(v, {}, true)) return XCH_MEMOIRE;
  return XCH_OK;
}

std::int16_t Commande(const std::string& com, std::uint16_t* handle, char* const b[4],
                      std::string* recuDonnees) {
  std::byte* seg = pXCH_Segment();
  if (!seg) return XCH_MEMOIRE;
  int verbe = TrouveVerbe(com);
  if (verbe < 0) return XCH_SYNTAXE;
  if (!handle) return XCH_HANDLE;
  if (verbe == V_INIT) return nXCH_InitDde(handle, b[0], b[1], b[2], b[3], nullptr, nullptr, nullptr, nullptr);
  Appel a{com, handle, 0, {}, {}, {}, {}};
  if (std::int16_t code = Prepare(seg, a, b)) return code;
  if (TraceActive(seg)) EcritTrace(a, false, "");
  std::int16_t code = Execute(seg, verbe, a);
  if (verbe != V_TERM && TraceActive(seg)) {
    bool recu = verbe == V_RECU && code == XCH_OK;
    EcritTrace(a, false, " CR:%-2d Emet:%-8s info:%s", code, recu && a.tampons[0] ? a.tampons[0] : "",
               recu && a.tampons[3] ? a.tampons[3] : "");
  }
  if (recuDonnees) *recuDonnees = a.recuDonnees;
  return code;
}

}  // namespace

std::int16_t nXCH_ExecCommande(const char* commande, std::uint16_t* handle, char* b1, char* b2,
                               char* b3, char* b4) {
  if (!commande) return XCH_SYNTAXE;
  std::size_t n = strnlen(commande, XCH_MAX_BLOC);
  if (n >= XCH_MAX_BLOC) return XCH_MEMOIRE;  // the command's copy cannot be made
  char* const b[4] = {b1, b2, b3, b4};
  return Commande(std::string(commande, n), handle, b, nullptr);
}

void vXCH_FixePompe(XCH_Pompe pompe) { g_pompe = pompe; }

}  // namespace kv::xch
