// The reindex run of one file: the checks against the analysis, the open
// for rebuilding, the record loop (one pass, or one pass per key in the fast
// mode), the damaged records, compaction, progress and the messages.
//
// The rebuild never touches the only copy of anything: the new index is
// built in a work folder beside the data file (the data file seen there
// through a second name, or a copy when it is compacted) and takes the old
// one's place by a rename only when it is complete, so that a run stopped
// at any point leaves the old index, or the new one whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/reindex/ndx.h"
#include "win/dos.h"
#include "win/message.h"
#include "win/profile.h"
#include "win/task.h"

namespace kv::ndx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTravail = "KVNDX.$$$";
constexpr const char* kFait = "COMPLET";

// Flushes a file or a folder to the disk.
bool Synchronise(const std::string& linux) {
  int fd = ::open(linux.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool Marque(const std::string& linux) {
  std::FILE* f = std::fopen(linux.c_str(), "wb");
  return f && std::fclose(f) == 0;
}

struct Options {
  bool bRapideForce = false, bNormalForce = false, bChrono = false, bChronoIni = false;
  bool bSansListe = false;
  int nCede = 50;
};

Options LitOptions() {
  char v[65] = {};
  win::GetProfileString("KORVAN", "KVINDEX", "", v, sizeof v);
  std::string s = v;
  Options o;
  o.bSansListe = s.find("PASSELECTIVE") != std::string::npos;
  o.bRapideForce = s.find("FAST") != std::string::npos;
  o.bNormalForce = s.find("NORMAL") != std::string::npos;
  if (o.bNormalForce) o.bRapideForce = false;
  o.bChronoIni = s.find("CHRONOINI") != std::string::npos;
  o.bChrono = !o.bChronoIni && s.find("CHRONO") != std::string::npos;
  std::size_t y = s.find("YIELD=");
  if (y != std::string::npos) o.nCede = std::atoi(s.c_str() + y + 6);
  return o;
}

std::string Linux(const std::string& dos) {
  std::string l;
  return win::dos::LinuxPath(dos.c_str(), &l) ? std::string() : l;
}

std::string Index(const std::string& dataPath) {
  std::size_t dot = dataPath.rfind('.');
  std::size_t sep = dataPath.rfind('\\');
  std::string base = dot != std::string::npos && (sep == std::string::npos || dot > sep) ? dataPath.substr(0, dot) : dataPath;
  return base + ".NDX";
}

std::string Duree(long seconds) {
  char b[32];
  std::snprintf(b, sizeof b, "%02ldh%02ld'%02ld\"", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return b;
}

// The estimate's text: rounded up to quarters of an hour past 15 minutes.
std::string Estimation(double seconds) {
  if (seconds < 60) return "< 1 minute";
  if (seconds < 300) return "< 5 minutes";
  if (seconds < 900) return "< 15 minutes";
  long q = static_cast<long>(seconds) / 900 * 900 + 900;
  return Duree(q);
}

void Cede() {
  win::MSG msg;
  while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
}

// One run: its file, its options and its engine state.
struct Passe {
  Outil* o = nullptr;
  Fichier f;
  Options opt;
  bool bS = false, bC = false, bMuet = false, bRapide = false;
  bool bVerification = false;  // a description file of the analysis's check-up
  std::string liste;      // key list of a selective run
  std::string brouillage;  // the password an enciphered file is opened with
  std::string travail;    // the work folder (DOS), with its backslash
  std::int16_t fichier = -1;
  std::vector<std::uint8_t> enreg;
  std::int32_t n = 0;
  Bilan b;
  std::uint32_t debut = 0;
  int compteCede = 0;
  std::int32_t courant = 0;  // the record being read
  int pourcent = -1;         // what the bar shows
  Barre barre;

  // The progress shows outside display-off, and in batch mode always.
  bool Montre() const { return !bMuet || o->bLot; }

  // The bar's figure, in 64 bits: n x k passes go far beyond 2^31 / 100.
  void Avance(std::int64_t done, std::int64_t total) {
    int p = static_cast<int>(done * 100 / (total ? total : 1));
    if (p == pourcent) return;
    pourcent = p;
    vNDX_DessineBarre(barre, p);
  }

  const Moteur& m() const { return o->moteur; }
  std::uint16_t inst() const { return o->moteur.wInstance; }

  void Erreur(const std::string& text) {
    if (!bMuet) o->Envoie(std::string(o->T("Erreur,Réindexation de ", "Erreur,Reindexing file ")) +
                          f.CheminDonnees() + "\n" + text + "\n");
    b.erreur = text;
  }

  // The checks of the data file against its analysis; false stops the run.
  bool Controle() {
    char t[200];
    if (!f.wType) return Erreur(o->T("Fichier non indexé", "File has no index")), false;
    std::string chemin = f.CheminDonnees();
    win::WORD attrib = 0;
    if (win::dos::GetAttributes(chemin.c_str(), &attrib)) return Erreur(o->T("Fichier inexistant", "File not found")), false;
    win::HFILE h = 0;
    if (win::dos::Open(chemin.c_str(), win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYREADWRITE, &h)) {
      std::snprintf(t, sizeof t, o->T("INFO,Fichier %s en cours d'utilisation!", "INFO,File %s is being used at the moment!"),
                    chemin.c_str());
      o->Envoie(t);
      return false;
    }
    win::DWORD taille = 0, lu = 0;
    win::dos::Seek(h, 0, win::dos::SEEK_FROM_END, &taille);
    char entete[15] = {};
    win::dos::Seek(h, 0, win::dos::SEEK_FROM_START, nullptr);
    win::dos::Read(h, entete, sizeof entete, &lu);
    win::dos::Close(h);
    n = static_cast<std::int32_t>(taille / f.wTaille) - 1;
    if (n < 0) n = 0;
    int gen = std::atoi(std::string(entete + 1, 3).c_str()) - 100;
    int taillef = std::atoi(std::string(entete + 7, 4).c_str());
    if (!f.wEchange && gen != f.wGeneration) {
      if (bVerification)
        std::snprintf(t, sizeof t,
                      o->T("Le fichier est de génération %d alors que le .KVD est de génération %i",
                           "File is in generation %i whereas the .KVD file is in generation %i"),
                      gen, f.wGeneration);
      else
        std::snprintf(t, sizeof t, o->T("Le fichier n'est pas de la génération %i ", "File is not from generation %i "),
                      f.wGeneration);
      return Erreur(t), false;
    }
    if (f.wEchange && taillef != f.wEchange) {
      std::snprintf(t, sizeof t,
                    o->T("Le fichier est au format d'échange. La taille d'un enregistrement indiquée dans le fichier "
                         "(%i) est différente de celle indiquée dans le KVD (%i)",
                         "File in exchange format. File record size (%i) is not equal to the record size given in "
                         "the KVD (%i)"),
                    taillef, f.wEchange);
      return Erreur(t), false;
    }
    brouillage = sNDX_ParametresBrouillage(f, reinterpret_cast<const std::uint8_t*>(entete));
    if (!f.wEchange && std::string(entete + 11, 4) != f.ident)
      return Erreur(o->T("Le fichier n'appartient pas à cette application", "File has not been created by this application")),
             false;
    return true;
  }

  // The work folder, emptied of what a stopped run left, with the data
  // file under a second name (or a copy to compact) and, for a selective
  // run, a copy of the index whose keys it keeps.
  bool Prepare() {
    std::string lt = Linux(f.repertoire + kTravail);
    std::error_code ec;
    if (lt.empty()) return false;
    fs::remove_all(lt, ec);
    if (!fs::create_directory(lt, ec)) return false;
    std::string donnees = Linux(f.CheminDonnees());
    std::string copie = lt + "/" + fs::path(donnees).filename().string();
    if (bC || !fs::exists(copie, ec)) {
      if (bC || (fs::create_hard_link(donnees, copie, ec), ec)) {
        ec.clear();
        fs::copy_file(donnees, copie, ec);
        if (ec) return false;
      }
    }
    // With no index to keep trees from, the run is whole.
    if (!liste.empty()) {
      std::string ndx = Linux(Index(f.CheminDonnees()));
      if (!fs::exists(ndx, ec)) liste.clear();
      else if (fs::copy_file(ndx, Linux(Index(travail + f.physique + "." + f.extension)), ec); ec) return false;
    }
    return true;
  }

  void Nettoie() {
    std::error_code ec;
    std::string lt = Linux(f.repertoire + kTravail);
    if (!lt.empty()) fs::remove_all(lt, ec);
  }

  // The new index (and the compacted data file) take the old ones' place.
  // A compacted data file goes first, after the old index is removed, so
  // that no moment pairs an index with records it does not describe.
  // A compaction stopped while its files took the old ones' place is
  // finished before anything else reads the file.
  void Reprend() {
    travail = f.repertoire + kTravail + "\\";
    std::error_code ec;
    if (fs::exists(Linux(travail + kFait), ec)) Termine();
  }

  // A mark in the work folder tells a later run that both files are
  // complete, so that it finishes the replacement a stop interrupted.
  bool Remplace() {
    std::string marque = Linux(travail + kFait);
    if (bC) {
      // Both files on disk before the mark that tells they are whole, and
      // the mark before the replacement (the files of this run only: a
      // sync of the whole system waits for every other program's writes).
      std::string copie = Linux(travail + f.physique + "." + f.extension);
      std::string neuf = Linux(Index(travail + f.physique + "." + f.extension));
      if (!Synchronise(copie) || !Synchronise(neuf) || !Marque(marque) || !Synchronise(marque) ||
          !Synchronise(Linux(f.repertoire + kTravail)))
        return false;
    }
    return Termine();
  }

  bool Termine() {
    std::error_code ec;
    std::string ndx = Linux(Index(f.CheminDonnees()));
    std::string neuf = Linux(Index(travail + f.physique + "." + f.extension));
    std::string copie = Linux(travail + f.physique + "." + f.extension);
    if (fs::exists(Linux(travail + kFait), ec) && fs::exists(copie, ec)) {
      std::remove(ndx.c_str());
      if (std::rename(copie.c_str(), Linux(f.CheminDonnees()).c_str())) return false;
    }
    return std::rename(neuf.c_str(), ndx.c_str()) == 0;
  }

  std::uint16_t Ouvre(bool create, const std::string& flags, std::uint16_t registry) {
    std::uint16_t st = 0;
    // The file's journal goes on during the rebuild; with no folder of its
    // own it lies beside the data file, not in the work folder.
    std::string journal = f.repJournal.empty() ? f.repertoire : f.repJournal;
    m().WSIPPASSE(inst(), brouillage.c_str(), f.nomAnalyse.c_str(), f.wJournal, f.wJournal ? journal.c_str() : "", 0, flags.c_str(),
                  registry);
    std::string dir = travail;
    if (create) {
      m().WSIPCREE(inst(), 1, enreg.data(), f.logique.c_str(), dir.c_str(), f.extension.c_str(),
                   f.description.c_str(), f.creation.c_str(), f.wTaille, 3, f.wGeneration, f.wEchange, 0, &fichier,
                   &st);
    } else {
      auto seed = static_cast<std::uint16_t>((31u + f.wTaille * 7u + f.wGeneration) & 0x7FFF);
      m().WSIPOPEN(inst(), 1, enreg.data(), f.logique.c_str(), dir.c_str(), f.extension.c_str(),
                   f.description.c_str(), f.creation.c_str(), f.wTaille, 3, f.wGeneration, f.wEchange, 0, seed,
                   &fichier, &st);
    }
    return st;
  }

  // The close builds what the engine loaded in bulk: its status tells
  // whether the new index is whole.
  std::uint16_t Ferme() {
    std::uint16_t st = 0;
    if (fichier >= 0) m().WSIPCLOSE(inst(), fichier, &st);
    fichier = -1;
    return st;
  }

  // A refused record is counted and named, never dropped in silence.
  void Refuse(std::int32_t rec, std::uint16_t st) {
    ++b.lRefuses;
    char t[96];
    std::snprintf(t, sizeof t, o->T("Enregistrement %ld refusé (%u)", "Record %ld refused (%u)"), static_cast<long>(rec),
                  static_cast<unsigned>(st));
    if (!bMuet) o->Envoie(std::string("Info,") + t);
  }

  // A serious status stops the program; the work folder goes first, so
  // that only the old files stay.
  int Statut(std::uint16_t st) {
    return nNDX_Statut(o, st, f.CheminDonnees(), [this] { Nettoie(); });
  }

  // One pass over the records; false when it stopped before the end.
  bool Boucle(int pass, int passes) {
    std::int32_t pas = n / 100 + 1, estimation = n * 10 / 100 + 100;
    std::uint32_t depart = win::GetTickCount();
    std::int32_t& rec = courant;
    rec = 1;
    std::int32_t garde = 0;
    bool liste = !this->liste.empty();
    while (rec <= n) {
      std::uint16_t st = 0;
      std::int16_t del = 0, live = 0;
      m().WSIPGET(inst(), &del, &live, fichier, &st, rec, -1);
      if (st) {
        Statut(st);
        b.lGardes = garde;
        return false;
      }
      if (rec == estimation && Montre()) {
        double ecoule = (win::GetTickCount() - depart) / 1000.0;
        double total = ecoule / rec * n * (bRapide ? f.NbCles() : 1) * 2;
        if (opt.bChrono || opt.bChronoIni)
          win::WriteProfileString("KORVAN", "KVINDEXESTIME", std::to_string(static_cast<long>(total)).c_str());
        o->Envoie("ecran,select,+,Temps");
        o->Envoie("Affiche,Temps=" + Estimation(total));
        Cede();
      }
      if (rec % pas == 0 && Montre()) Avance(rec + std::int64_t(pass) * n, std::int64_t(n) * passes);
      char etat = static_cast<char>(enreg[0]);
      if (etat == ' ') {
        std::string cles = sNDX_TamponCles(m(), f, enreg.data());
        std::int32_t num = rec;
        if (cles.empty()) {
          Refuse(rec, 0);
        } else if (bC) {
          m().WSIPINS(inst(), reinterpret_cast<std::uint8_t*>(cles.data()), fichier, &st, &num, 10);
          if (!st) garde = num;
        } else {
          m().WSIPINS(inst(), reinterpret_cast<std::uint8_t*>(cles.data()), fichier, &st, &num, 11);
        }
      } else if (!bC && pass == 0 && (etat != '*' || !liste)) {
        if (etat != '*') ++b.lEndommages;
        if (etat == '*' || bS) {
          enreg[0] = 'S';
          m().WSIPPUT(inst(), fichier, &st, rec);
          std::int32_t num = rec;
          std::uint8_t vide[2] = {'\\', 0};
          if (!st) m().WSIPINS(inst(), vide, fichier, &st, &num, 12);
        }
      }
      if (st && Statut(st) == 2) {
        b.lGardes = garde;
        return false;
      }
      if (st) Refuse(rec, st);
      ++rec;
      if (opt.nCede > 0 && ++compteCede >= opt.nCede) {
        compteCede = 0;
        Cede();
      }
    }
    b.lGardes = garde;
    return true;
  }

  // Cuts the compacted copy after its last kept record.
  bool Coupe() {
    win::HFILE h = 0;
    std::string copie = travail + f.physique + "." + f.extension;
    if (win::dos::Open(copie.c_str(), win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYREADWRITE, &h))
      return false;
    win::DWORD pos = 0, fait = 0;
    win::dos::Seek(h, static_cast<win::LONG>((b.lGardes + 1) * std::int64_t(f.wTaille)), win::dos::SEEK_FROM_START, &pos);
    bool ok = win::dos::Write(h, "", 0, &fait) == 0;
    win::dos::Commit(h);
    win::dos::Close(h);
    return ok;
  }

  void Progression() {
    if (!Montre()) return;
    if (!o->bBarreOuverte) o->Envoie("ouvre,barre2.kvw");
    if (bRapide) o->Envoie(o->T("windows,tcourant,Réindexation rapide en cours...", "windows,tcourant,Fast reindexing..."));
    else if (o->bAnglais) o->Envoie("windows,tcourant,Reindexing...");
    o->Envoie("affiche,libbarre,=" + f.CheminDonnees());
    o->Envoie("affiche,maxrec,=" + std::to_string(n));
    o->Envoie("ecran,select,I,Temps");
    o->Envoie("multitache");
    barre = stNDX_OuvreBarre();
    vNDX_DessineBarre(barre, 0);
  }

  void FinProgression() {
    vNDX_FermeBarre(&barre);
    if (Montre() && !o->bBarreOuverte) o->Envoie("ferme");
    long ecoule = static_cast<long>((win::GetTickCount() - debut) / 1000);
    if (opt.bChrono || opt.bChronoIni)
      win::WriteProfileString("KORVAN", "KVINDEXTEMPO", std::to_string(ecoule).c_str());
    if (opt.bChrono) o->Envoie("Info,Temps total=" + Duree(ecoule));
  }

  bool Passes() {
    std::string flags = f.drapeaux;
    std::uint16_t st = 0;
    if (!liste.empty()) {
      std::string choix = sNDX_ClesSelectives(liste);
      for (std::size_t k = 0; k < flags.size() && k < choix.size(); ++k)
        if (choix[k] == 'X') flags[k] = 'X';
      st = Ouvre(false, flags, 1);
      if (!st) m().WSIPECHANGEBLOCRACINE(inst(), fichier, liste.c_str(), &st);
      // An index too damaged to keep any tree, or of the older layout, is
      // rebuilt whole.
      if (st == 21 || st == 41 || st == 46) {
        Ferme();
        liste.clear();
        flags = f.drapeaux;
      }
    }
    if (liste.empty()) st = Ouvre(true, flags, 0);
    if (st) {
      char t[120];
      std::snprintf(t, sizeof t, o->T("Erreur création d'index(%i): indexation impossible",
                                      "Index creation error(%i): reindex can not continue"),
                    static_cast<int>(st));
      Ferme();
      return Erreur(t), false;
    }
    b.bLance = true;
    Progression();
    bool fini = true;
    if (bRapide) {
      Ferme();
      for (int j = 0; fini && j < f.NbCles(); ++j) {
        std::string une(flags.size(), 'X');
        une[std::size_t(j)] = flags[std::size_t(j)];
        st = Ouvre(false, une, 1);
        fini = !st && Boucle(j, f.NbCles());
        fini = Ferme() == 0 && fini;
      }
    } else {
      fini = Boucle(0, 1);
      fini = Ferme() == 0 && fini;
    }
    FinProgression();
    return fini;
  }
};

Bilan Lance(Passe& p);

}  // namespace

Bilan stNDX_Reindexe(Outil* o, const std::string& command) {
  Passe p;
  p.o = o;
  p.opt = LitOptions();
  Commande c = stNDX_LitCommande(command);
  p.bMuet = c.bMuet || o->bLot;
  if (!bNDX_Choisit(o, c, &p.f)) return p.b;
  p.bS = c.bS;
  p.bC = c.bC;
  if (!c.bN) {
    o->Envoie(o->T("WINDOWS,TITRE,Sélection du Type de Réindexation", "WINDOWS,TITRE,Select reindex type"));
    o->Envoie("ouvre,qfindm.kvw");
    std::string code = o->Envoie("ecran,saisie").code;
    o->Envoie("ferme");
    if (code == "ESC") return p.b;
    p.bS = code == "HNS";
    p.bC = code == "HNC";
  }
  if (p.bC && !c.bSansConfirmation && !p.bMuet) {
    std::string q = std::string(o->T("OuiNon,ATTENTION! Le fichier de données %s va être réécrit sur lui-même. Nous vous "
                                     "conseillons vivement d'effectuer une sauvegarde de ce fichier. Voulez-vous lancer "
                                     "la réindexation avec compactage?",
                                     "OuiNon,WARNING! The data file %s will be overwritten. We strongly advise you to "
                                     "backup this file. Do you confirm reindexing?"));
    q.replace(q.find("%s"), 2, p.f.CheminDonnees());
    if (o->Envoie(q).valeur != 1) return p.b;
  }
  return Lance(p);
}

namespace {

// The run of a chosen file whose kind is known: the checks, the passes,
// the replacement of the index and the report.
Bilan Lance(Passe& p) {
  Outil* o = p.o;
  std::uint16_t st = 0;
  std::int32_t v = 0;
  o->moteur.WSIPFONC(o->moteur.wInstance, 29, 0, &st, &v);
  p.Reprend();
  if (!p.Controle()) return p.b;
  p.b.lEnreg = p.n;
  p.enreg.assign(p.f.wTaille, 0);
  // The file's physical name stands for its logical one in the engine.
  o->moteur.WSIPSUBSTN(o->moteur.wInstance, p.f.logique.c_str(),
                       p.f.physique == p.f.logique ? "" : p.f.physique.c_str());
  char nom[9];
  std::uint16_t appelant = 0;
  std::int16_t slot = -1;
  o->moteur.WSIPTSTF(o->moteur.wInstance, p.f.logique.c_str(), nom, &appelant, &slot);
  if (appelant && slot >= 0) o->moteur.WSIPCLOSE(o->moteur.wInstance, slot, &st);
  p.liste = p.opt.bSansListe ? std::string() : o->listeCles;
  if (!p.liste.empty() && sNDX_ClesSelectives(p.liste).empty()) return p.b;
  if (p.liste.empty() && !p.bVerification) {
    if (!p.opt.bRapideForce && !p.opt.bNormalForce) o->bRapide = bNDX_ChoixRapide(o->bRapide, p.f.NbCles(), p.n);
    else o->bRapide = p.opt.bRapideForce;
    p.bRapide = o->bRapide && !p.bS && !p.bC;
  }
  p.debut = win::GetTickCount();
  if (!p.Prepare()) {
    p.Erreur(o->T("Dossier de travail impossible", "Cannot make the work folder"));
    p.Nettoie();
    return p.b;
  }
  bool fini = p.Passes();
  if (fini && p.bC) fini = p.Coupe();
  if (fini) fini = p.Remplace();
  p.Nettoie();
  std::uint16_t st2 = 0;
  o->moteur.WSIPOPTION(o->moteur.wInstance, 4, 0, &st2);
  if (!fini) {
    if (p.b.erreur.empty()) {
      char t[96];
      std::snprintf(t, sizeof t, o->T("Erreur de réindexation à l'enregistrement %ld", "Reindex error on record %ld"),
                    static_cast<long>(p.courant));
      p.Erreur(t);
    }
    return p.b;
  }
  p.b.bComplet = true;
  if (p.b.lEndommages && !p.bS) {
    char t[96];
    std::snprintf(t, sizeof t, o->T("Le fichier contient %ld enregistrements endommagés", "%ld damaged records found"),
                  static_cast<long>(p.b.lEndommages));
    p.Erreur(t);
  }
  return p.b;
}

}  // namespace

int nNDX_VerifieAnalyse(Outil* o, const std::string& command) {
  static const char* const kFichiers[] = {"DEFFIC", "DEFFICP", "DEFRUB", "DEFRUBP", "DEFGFI",
                                          "DEFGLI", "DEFGSE",  "DEFMDL", "DEFMDLP"};
  Commande c = stNDX_LitCommande(command);
  const bool muet = c.bMuet || o->bLot;
  const std::string analyse = sNDX_ChoisitAnalyse(o, c);
  if (analyse.empty()) return 0;
  // The description of the description files: beside the runtime, else in
  // \QSF\ of the analysis's drive.
  char rep[128] = {};
  win::GetProfileString("KORVAN", "REPEXE", "", rep, sizeof rep);
  std::string dossier = rep;
  if (!dossier.empty() && dossier.back() != '\\') dossier += '\\';
  std::string ext = dossier + "KVANA4.EXT";
  win::WORD a = 0;
  if (dossier.empty() || win::dos::GetAttributes(ext.c_str(), &a)) ext = analyse.substr(0, 2) + "\\QSF\\KVANA4.EXT";
  if (win::dos::GetAttributes(ext.c_str(), &a)) {
    if (!muet) {
      std::string t = o->T("Erreur,Vérification de l'analyse %s\nLe fichier KVANA4.EXT est introuvable!\n",
                           "Erreur,Analysis check up of %s\nFile KVANA4.EXT cannot be found\n");
      o->Envoie(t.replace(t.find("%s"), 2, analyse));
    }
    return 0;
  }
  const std::string kva = analyse.substr(0, analyse.rfind('.')) + ".KVA\\";
  int echecs = 0;
  for (const char* nom : kFichiers) {
    std::string decrit(nom);
    if (decrit.back() == 'P') decrit.pop_back();
    Passe p;
    p.o = o;
    p.opt = LitOptions();
    p.bMuet = muet;
    p.bVerification = true;
    if (!bNDX_Decrit(o->moteur, ext, decrit, &p.f)) {
      ++echecs;
      continue;
    }
    p.f.physique = nom;
    p.f.repertoire = kva;
    p.f.extension = "FIC";
    Bilan b = Lance(p);
    if (!b.bComplet || b.lRefuses) ++echecs;
  }
  return echecs;
}

}  // namespace kv::ndx
