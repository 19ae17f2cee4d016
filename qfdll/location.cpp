// File location: substitutions of directories and file names, the pending
// open parameters (WSIPPASSE), the physical path of a data file, and the
// file-assignment registry.
//
// Registry file "?:\QSF\NAME.REP": lines of 119 bytes, line k at k x 119.
//   offset  size  content
//     0       1   ' ' for an entry (';' begins a comment line)
//     1       1   blank
//     2       8   logical name, blank-padded
//    10       1   blank
//    11       8   physical name without extension, blank-padded
//    19       1   blank
//    20      30   directory as the caller gave it, cut, blank-padded
//    50       1   blank
//    51      64   resolved directory, blank-padded
//   115       1   blank
//   116       1   '!' (a line without it is a comment)
//   117       2   CR LF
#include "qfdll/location.h"

#include <cstring>

#include "kv/export.h"
#include "qfdll/exports.h"
#include "qfdll/errtext.h"
#include "qfdll/etat.h"
#include "qfdll/kvd.h"
#include "qfdll/qff_fichier.h"
#include "qfdll/qfio.h"
#include "win/codepage.h"
#include "win/memory.h"

namespace kv::qf {

namespace {

// A null text gives an empty string, and at most `max` characters are read, so an 8-character
// field needs no closing zero when `max` is 8. Leading blanks stay.
std::string SansBlancsFin(const char* text, std::size_t max = 260) {
  std::string s = text ? std::string(text, strnlen(text, max)) : std::string();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool EgalSansCasse(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (win::AnsiUpperChar(static_cast<win::BYTE>(a[i])) != win::AnsiUpperChar(static_cast<win::BYTE>(b[i])))
      return false;
  return true;
}

// Directories match without case, equal or differing by one trailing '\';
// an empty directory matches an entry that begins with '?'.
bool MemeRepertoire(const std::string& dir, const char* entry) {
  std::string e = entry;
  if (dir.empty()) return !e.empty() && e[0] == '?';
  if (EgalSansCasse(dir, e)) return true;
  // The longer side is cut to the length of the other before comparing: "C:\DATA\" (8) against the
  // entry "C:\DATA" (7) compares 7 characters and matches.
  if (dir.size() == e.size() + 1 && dir.back() == '\\') return EgalSansCasse(dir.substr(0, e.size()), e);
  if (e.size() == dir.size() + 1 && e.back() == '\\') return EgalSansCasse(dir, e.substr(0, dir.size()));
  return false;
}

// Text beyond 260 characters is cut without notice; the closing zero is written even then, at
// index 260 at the latest.
void Copie(char (&out)[261], const std::string& text) {
  std::size_t n = text.size() < 260 ? text.size() : 260;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Sets, replaces or clears one substitution; 0 when an entry was set.
std::uint16_t Substitue(char (*de)[261], char (*vers)[261], int count, const std::string& cle,
                        const std::string& valeur, bool (*meme)(const std::string&, const char*)) {
  // An entry already held for the key is changed in place, keeping its stored "from" spelling, so
  // a repeated call takes no second slot.
  for (int i = 0; i < count; ++i) {
    if (!de[i][0] || !meme(cle, de[i])) continue;
    if (valeur.empty()) {
      // Both halves must be emptied, because the search for a free slot below accepts an entry
      // only when "from" and "to" are both empty.
      de[i][0] = vers[i][0] = 0;
    } else {
      Copie(vers[i], valeur);
    }
    return 0;
  }
  // Clearing a key that has no entry answers 1 and must not reach the loop below, which would
  // store an empty replacement.
  if (valeur.empty()) return 1;
  for (int i = 0; i < count; ++i)
    if (!de[i][0] && !vers[i][0]) {
      Copie(de[i], cle);
      Copie(vers[i], valeur);
      return 0;
    }
  return 1;
}

// Without a dot, find gives npos and the whole text is returned; "CLIENT.FIC" gives "CLIENT".
std::string JusquAuPoint(const std::string& s) { return s.substr(0, s.find('.')); }

bool MemeNom(const std::string& name, const char* entry) { return EgalSansCasse(name, entry); }

// The zero fill is needed: an empty first character is what marks a substitution slot as free. The
// state keeps the handle, and pQFF_Session turns it into a pointer at each use.
bool DebutSession() {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT | win::GMEM_DDESHARE,
                                    sizeof(QFF_Session));
  if (!h) return false;
  Etat().hSession = h;
  return true;
}

// The handle is reset so that pQFF_Session answers null after the block is freed, and a second
// call frees nothing.
void FinSession() {
  if (Etat().hSession) win::GlobalFree(Etat().hSession);
  Etat().hSession = 0;
}

const QFF_Module gModule(nullptr, DebutSession, FinSession);

// The line must already be filled with blanks, since a short text leaves the rest of its field
// untouched. A long text is cut at `width`, and a zero byte becomes a blank.
void Champ(std::string& line, std::size_t at, std::size_t width, const std::string& text) {
  for (std::size_t i = 0; i < width && i < text.size(); ++i) line[at + i] = text[i] ? text[i] : ' ';
}

// A registry name is a plain file name: anything that would lead the path
// elsewhere sets no registry.
bool NomDeFichierSimple(const std::string& name) {
  return !name.empty() && name.size() <= 8 && name.find_first_of("\\/:.?*") == std::string::npos;
}

bool LecteurCherchable(char letter) {
  int kind = io::nTypeLecteur(letter);
  return kind >= 2 && kind != 5;
}

bool OuvreRegistre(std::string& path, std::int16_t* h) {
  return io::bOuvre(path.c_str(), io::MODE_ECRITURE_PARTAGEE, h);
}

// The drive letter is written into the caller's path and stays there, so after a success `path`
// names the registry that was created. The result of making the directory is ignored because it
// may already exist; creating the file decides.
bool CreeRegistre(std::string& path, char letter, std::int16_t* h) {
  path[0] = letter;
  io::bCreeRepertoire(path.substr(0, 6).c_str());  // "X:\QSF"
  return io::bCree(path.c_str(), h);
}

}  // namespace

// Null is an ordinary answer that callers must test. The size check ensures that the block holds a
// whole QFF_Session before the cast.
QFF_Session* pQFF_Session() {
  win::HGLOBAL h = Etat().hSession;
  if (!h) return nullptr;
  void* base;
  win::DWORD size;
  if (!win::BlockOf(h, &base, &size) || size < sizeof(QFF_Session)) return nullptr;
  return static_cast<QFF_Session*>(base);
}

std::string sQFF_ResoutChemin(const char* directory, const char* logicalName,
                              const char* extension) {
  QFF_Session* s = pQFF_Session();
  std::string dir = SansBlancsFin(directory);
  std::string name = SansBlancsFin(logicalName);
  std::string physique = name;
  if (s) {
    // The first matching entry wins and its replacement is not looked up again, so substitutions
    // do not chain. An empty directory can be redirected here by an entry beginning with '?'.
    for (int i = 0; i < QFF_NB_SUBST_REP; ++i)
      if (s->aszRepDe[i][0] && MemeRepertoire(dir, s->aszRepDe[i])) {
        dir = s->aszRepVers[i];
        break;
      }
    bool substitue = false;
    for (int i = 0; i < QFF_NB_SUBST_NOM; ++i)
      if (s->aszNomDe[i][0] && EgalSansCasse(JusquAuPoint(name), s->aszNomDe[i])) {
        physique = s->aszNomVers[i];
        substitue = true;
        break;
      }
    // bANA_NomPhysique takes a non-const reference, so it is given a local copy. It is asked only
    // when no name substitution applied; if it fails or gives an empty name, the logical name
    // remains the physical one.
    ANA_Reference ref = Etat().stAnalyse;
    char nom[9];
    if (!substitue && io::bNomsLongs() && ref.szChemin[0] &&
        bANA_NomPhysique(ref, name.c_str(), nom) && nom[0])
      physique = SansBlancsFin(nom);
    // wQFF_MajRegistre reads these two fields later, so it must run before another file is
    // resolved.
    Copie(s->szRepertoire, dir);
    Copie(s->szNomPhysique, physique);
  }
  std::string path = dir;
  // No '\' is added to an empty directory or after "D:", as that would turn a relative path into
  // one from the root. "C:\DATA", "CLIENT" and "FIC" give "C:\DATA\CLIENT.FIC".
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  return path + physique + '.' + (extension ? SansBlancsFin(extension, 3) : std::string());
}

std::string sQFF_LigneRegistre(const char* logicalName, const char* physicalName,
                               const char* callerDirectory, const char* resolvedDirectory) {
  // Starting from blanks provides both the padding and the separators: the caller's directory
  // fills 20 to 49 at most, so byte 50 stays blank.
  std::string line(QFF_LONGUEUR_LIGNE_REP, ' ');
  Champ(line, 2, 8, SansBlancsFin(logicalName, 8));
  Champ(line, 11, 8, SansBlancsFin(physicalName, 8));
  Champ(line, 20, 30, SansBlancsFin(callerDirectory));
  Champ(line, 51, 64, SansBlancsFin(resolvedDirectory));
  line[116] = '!';
  line[117] = '\r';
  line[118] = '\n';
  return line;
}

std::uint16_t wQFF_MajRegistre(const char* logicalName, const char* callerDirectory,
                               const char* dataPath) {
  QFF_Etat& e = Etat();
  std::string path = e.stParam.szModeleRegistre;
  QFF_Session* s = pQFF_Session();
  // Without a registry name or a session there is nothing to record, and this counts as success.
  if (path.empty() || !s) return 0;

  std::string physique = s->szNomPhysique, repertoire = s->szRepertoire;
  // With long names, the short path of the data file replaces the names kept in the session:
  // "C:\DATA\CLIENT~1.FIC" gives the directory "C:\DATA" and the name "CLIENT~1". A path without
  // '\' leaves the session's names in use.
  if (io::bNomsLongs()) {
    std::string court = io::sCheminCourt(dataPath);
    std::size_t cut = court.find_last_of('\\');
    if (cut != std::string::npos) {
      repertoire = court.substr(0, cut);
      physique = JusquAuPoint(court.substr(cut + 1));
    }
  }
  std::string line = sQFF_LigneRegistre(logicalName, physique.c_str(), callerDirectory,
                                        repertoire.c_str());

  std::int16_t h = -1;
  bool ouvert = false;
  // A path with a real drive letter is opened only there; no other drive is tried and no file is
  // created.
  if (path[0] != '?') {
    if (!OuvreRegistre(path, &h)) {
      QFF_TRACE(2, "file=%s errno=%d", {path, io::wDerniereErreur()});
      return 53;
    }
    ouvert = true;
  } else {
    // The current drive is tried first, without the drive-kind test, then C to Z. Creation starts
    // only once no drive has yielded a registry, so an existing one is preferred to a new one.
    std::string essai = path;
    char courant = io::cLecteurCourant();
    essai[0] = courant;
    ouvert = OuvreRegistre(essai, &h);
    for (char l = 'C'; !ouvert && l <= 'Z'; ++l) {
      if (l == courant || !LecteurCherchable(l)) continue;
      essai[0] = l;
      ouvert = OuvreRegistre(essai, &h);
    }
    if (!ouvert) {
      ouvert = CreeRegistre(essai, courant, &h);
      for (char l = 'C'; !ouvert && l <= 'Z'; ++l)
        if (LecteurCherchable(l)) ouvert = CreeRegistre(essai, l, &h);
    }
    if (!ouvert) {
      QFF_TRACE(1, "file=%s errno=%d", {path, io::wDerniereErreur()});
      return 52;
    }
    // The path with its drive letter replaces the '?' template, so later calls go straight to the
    // same registry instead of searching again.
    path = essai;
    Copie(e.stParam.szModeleRegistre, path);
  }

  char lue[QFF_LONGUEUR_LIGNE_REP];
  std::uint32_t k = 0;
  bool present = false;
  while (!present && io::bLitA(h, k * QFF_LONGUEUR_LIGNE_REP, lue, sizeof lue)) {
    // Logical name, physical name and resolved directory must all be equal, byte for byte. The
    // caller's spelling of the directory at offset 20 is not compared, so the same file reached
    // through another spelling adds no line.
    present = lue[0] != ';' && lue[116] == '!' && std::memcmp(lue + 2, line.data() + 2, 8) == 0 &&
              std::memcmp(lue + 11, line.data() + 11, 8) == 0 &&
              std::memcmp(lue + 51, line.data() + 51, 64) == 0;
    ++k;
  }
  // When no line matched, `k` is the index of the first line that could not be read, so the new
  // one goes right after the others: with 3 lines read, at 3 x 119 = 357.
  if (!present) io::bEcritA(h, k * QFF_LONGUEUR_LIGNE_REP, line.data(), QFF_LONGUEUR_LIGNE_REP);
  io::vFerme(h);
  return 0;
}

}  // namespace kv::qf

using namespace kv::qf;

KV_EXPORT std::uint16_t WSIPSUBSTR(std::uint16_t instance, const char* directory,
                                   const char* replacement) {
  return QFF_AppelSansStatut<std::uint16_t>(instance, QF_STATUT_INSTANCE, [&]() -> std::uint16_t {
    QFF_Session* s = pQFF_Session();
    std::string dir = SansBlancsFin(directory), to = SansBlancsFin(replacement);
    // An empty directory is refused as a key; a key beginning with '?' is how a caller redirects
    // the empty directory. An empty replacement removes the entry.
    if (!s || dir.empty()) return 1;
    return Substitue(s->aszRepDe, s->aszRepVers, QFF_NB_SUBST_REP, dir, to, MemeRepertoire);
  });
}

KV_EXPORT std::uint16_t WSIPSUBSTN(std::uint16_t instance, const char* name,
                                   const char* replacement) {
  return QFF_AppelSansStatut<std::uint16_t>(instance, QF_STATUT_INSTANCE, [&]() -> std::uint16_t {
    QFF_Session* s = pQFF_Session();
    // Extensions are dropped on both sides because sQFF_ResoutChemin compares names up to the dot
    // and appends the extension itself.
    std::string from = JusquAuPoint(SansBlancsFin(name)), to = JusquAuPoint(SansBlancsFin(replacement));
    if (!s || from.empty()) return 1;
    return Substitue(s->aszNomDe, s->aszNomVers, QFF_NB_SUBST_NOM, from, to, MemeNom);
  });
}

KV_EXPORT std::uint16_t WSIPPASSE(std::uint16_t instance, const char* password,
                                  const char* registryName, std::uint16_t journalKind,
                                  const char* journalDirectory, std::uint16_t memoFactor,
                                  const char* keyFlags, std::uint16_t registryFlag) {
  return QFF_AppelSansStatut<std::uint16_t>(instance, QF_STATUT_INSTANCE, [&]() -> std::uint16_t {
    QFF_ParamOuverture& p = Etat().stParam;
    // Cuts the text to the field, keeping room for the zero; a null text empties the field, so a
    // call does not keep the earlier value.
    auto copie = [](char* out, std::size_t size, const char* text) {
      std::size_t n = text ? strnlen(text, size - 1) : 0;
      if (n) std::memcpy(out, text, n);
      out[n] = 0;
    };
    copie(p.szMotDePasse, sizeof p.szMotDePasse, password);
    p.wJournal = journalKind;
    copie(p.szRepJournal, sizeof p.szRepJournal, journalDirectory);
    p.wFacteurMemo = memoFactor;
    copie(p.szDrapeauxCles, sizeof p.szDrapeauxCles, keyFlags);
    p.wRegistre = registryFlag;
    std::string name = SansBlancsFin(registryName);
    // Unlike the other parameters, the registry name is set only while empty: the first valid one
    // stays, including the drive letter that wQFF_MajRegistre puts in it. "AFFECT" gives
    // "?:\QSF\AFFECT.REP".
    if (!p.szModeleRegistre[0] && NomDeFichierSimple(name))
      Copie(p.szModeleRegistre, "?:\\QSF\\" + name + ".REP");
    return registryFlag;
  });
}

// The slot of the open file with a logical name, 20 when none.
KV_EXPORT std::int16_t WSIPTSTF(std::uint16_t instance, const char* name, char* outName,
                                std::uint16_t* callerNumber, std::int16_t* slot) {
  // The outputs get their "not found" values before the wrapped call, so they are defined
  // whichever way it ends.
  if (callerNumber) *callerNumber = 0;
  if (slot) *slot = -1;
  return QFF_AppelSansStatut<std::int16_t>(instance, QF_STATUT_INSTANCE, [&]() -> std::int16_t {
    std::string want = name ? std::string(name, strnlen(name, 260)) : std::string();
    want = want.substr(0, want.find(' '));
    // A name that is too long is replaced, not cut, so it cannot match a file that merely shares
    // its first 8 characters.
    if (want.size() > 8) want = "????????";
    if (want.empty()) {
      // An empty name asks for the current file, if one is open.
      const QFF_ContexteFichier* current = pQFF_Ouvert(Etat().nFichier);
      if (current) want = SansBlancsFin(current->szNomLogique, 8);
    }
    for (char& c : want) c = static_cast<char>(win::AnsiUpperChar(static_cast<win::BYTE>(c)));
    if (outName) {
      std::string padded = want;
      padded.resize(8, ' ');
      // The caller's buffer must hold 9 bytes: 8 blank-padded characters and the zero. It is
      // filled even when no open file matches.
      std::memcpy(outName, padded.c_str(), 9);
    }
    for (int i = 0; i < QFF_NB_FICHIERS; ++i) {
      const QFF_ContexteFichier* f = pQFF_Ouvert(i);
      if (!f || !EgalSansCasse(SansBlancsFin(f->szNomLogique, 8), want)) continue;
      if (callerNumber) *callerNumber = f->wNumAppelant;
      if (slot) *slot = static_cast<std::int16_t>(i);
      return static_cast<std::int16_t>(i);
    }
    // The return value for "none" is the number of slots, one past the last valid index, while
    // `slot` stays at -1.
    return QFF_NB_FICHIERS;
  });
}
