// The analysis queries (statements 31 to 46 of family 4) and the runtime's
// side of the SQL library KVSQL416: its binding, the analysis it works on,
// and its requests.
//
// The library learns the analysis of a connection by a query of its own,
// "SELECT qf_analyse('path', base, 'password')" (texts quoted as SQL
// literals), sent whenever the context's analysis is not the one it holds.
#include "data/sql_analyse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dosprim.h"
#include "core/fic.h"
#include "core/mtf.h"
#include "core/names.h"
#include "data/qf_glue.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "win/dos.h"
#include "sb/etat.h"
#include "win/format.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

using ExecReq_t = std::int16_t (*)(const char*, std::uint8_t*, std::int32_t*);
using FetchNext_t = std::int16_t (*)(std::int32_t);
using ValLine_t = std::int16_t (*)(std::int32_t, std::int16_t, char*);
using Erreur_t = std::int16_t (*)(std::int32_t, char*, char*);
using FinRequete_t = std::int16_t (*)(std::int32_t);
using Demarre_t = std::int16_t (*)(std::int16_t, std::int16_t, void*);
using FinInstance_t = std::int16_t (*)(std::int16_t, std::int16_t);

// The block ExecReq fills: bSQL_ExecuteQF reads a 16-bit column count at offset 2 and the titles
// from offset 8. It forces the last byte to zero, which leaves at most 1023 characters of titles.
constexpr std::size_t TAILLE_REPONSE = 1032;
constexpr std::size_t TAILLE_LIGNE = 32768;

// The function pointers may be called only while hLib is set, which Charge does last. An empty
// szChemin means the library is not known to hold an analysis, so the next DonneAnalyse sends one.
// The password is kept apart from it, because it is needed again at each such sending.
struct SQLA_Etat {
  win::HINSTANCE hLib;
  bool bAbsent;  // missing, reported once
  ExecReq_t ExecReq;
  FetchNext_t FetchNext;
  ValLine_t ValLine;
  Erreur_t Erreur;
  FinRequete_t FinRequete;
  FinInstance_t FinInstance;
  char szChemin[81];  // the analysis the library holds
  std::uint32_t dwBase;
  char szPasse[21];   // the password of the connection's analysis
};

win::PerClient<SQLA_Etat> g(KvSegment());

// Loads the library once per client; its absence (or an entry's) is
// message 3918 naming "KVSQL4xx.DLL", reported once.
bool Charge() {
  SQLA_Etat& s = *g;
  if (s.hLib) return true;
  if (s.bAbsent) return false;
  win::HINSTANCE h = win::LoadLibrary(pszINS_NomDll(DLL_SQL));
  Demarre_t demarre = nullptr;
  // The chain stops at the first missing entry, so the start routine runs only once the whole set
  // is bound. A LoadLibrary result below 32 is an error code, not a handle, and must not be freed.
  bool ok = h >= 32 && bQF_Lie(h, s.ExecReq, "QFSQLExecReq") && bQF_Lie(h, s.FetchNext, "QFSQLFetchNext") &&
            bQF_Lie(h, s.ValLine, "QFSQLValLine") && bQF_Lie(h, s.Erreur, "QFSQLErreur") &&
            bQF_Lie(h, s.FinRequete, "QFSQLFinRequete") && bQF_Lie(h, demarre, "ZO4RiziDavazuvi") &&
            bQF_Lie(h, s.FinInstance, "KVSQLFinInstance") && demarre(0, 0, pstINS_TableVersionsDll());
  if (!ok) {
    if (h >= 32) win::FreeLibrary(h);
    // Clears the pointers bound before the failure, and the stored password with them. bAbsent is
    // set after the reset, which would otherwise erase it; it then silences later calls until
    // vSQL_LibereBibliotheque.
    s = SQLA_Etat{};
    s.bAbsent = true;
    nWrErreurTexte(1, win::FormatW(pszQF_Message(3918), {"KVSQL4xx.DLL"}).c_str(), pszQF_Message(2629));
    return false;
  }
  s.hLib = h;
  return true;
}

// Doubles each quote so that it cannot end the literal early: l'an becomes 'l''an'.
std::string Litteral(const std::string& s) {
  std::string out = "'";
  for (char c : s) (c == '\'' ? out += "''" : out += c);
  return out + "'";
}

// Callable only after Charge has succeeded, since it goes through the bound pointer. The buffers
// start zeroed, so both texts come out empty if the library writes nothing. Callers here pass
// handle 0, as a request that failed has left them none.
void ErreurBibliotheque(std::int32_t h, std::string* etat, std::string* message) {
  char e[6] = {}, m[512] = {};
  g->Erreur(h, e, m);
  *etat = e;
  *message = m;
}

// Hands the context's analysis to the library when it holds another.
bool DonneAnalyse(std::string* etat, std::string* message) {
  SQLA_Etat& s = *g;
  QF_Contexte* c = Ctx();
  // An empty path or one starting with '?' counts as no analysis, and gives state 08003 without
  // calling the library.
  if (!c || c->stReference.szChemin[0] == '?' || !c->stReference.szChemin[0]) {
    *etat = "08003";
    *message = pszQF_Message(2602);
    return false;
  }
  // Path and base are compared together: members of one library file share its path and differ
  // only by their offset, so the path alone would take one member for another.
  if (std::strcmp(s.szChemin, c->stReference.szChemin) == 0 && s.dwBase == c->stReference.dwBase) return true;
  std::string q = "SELECT qf_analyse(" + Litteral(c->stReference.szChemin) + ", " +
                  std::to_string(c->stReference.dwBase) + ", " + Litteral(s.szPasse) + ")";
  std::uint8_t reponse[TAILLE_REPONSE] = {};
  std::int32_t h = 0;
  bool ok = s.ExecReq(q.c_str(), reponse, &h) == 1;
  // The query text holds the password in clear, so it is overwritten before the string is
  // released, on success and failure alike.
  std::fill(q.begin(), q.end(), '\0');
  if (!ok) {
    ErreurBibliotheque(0, etat, message);
    // After a refusal it is unknown which analysis the library holds; emptying the path makes the
    // next call send it again.
    s.szChemin[0] = 0;
    return false;
  }
  // Only the effect of this query matters, so its request is closed at once and its answer block
  // is not read.
  s.FinRequete(h);
  std::snprintf(s.szChemin, sizeof s.szChemin, "%s", c->stReference.szChemin);
  s.dwBase = c->stReference.dwBase;
  return true;
}

// ---- the analysis readers ----

// The engine bound for a statement that finds no context, released after.
struct Moteur {
  // Three cases: an engine already bound is used and left alone; with neither engine nor context,
  // one is loaded here and released by the destructor, even if loading failed; a context without a
  // bound engine leaves bOk false. Copying is deleted because a second copy would release the
  // engine twice. The object must outlive every call made through G().m.
  bool bTemporaire = false, bOk = false;
  Moteur() {
    if (G().bLie) {
      bOk = true;
    } else if (!Ctx()) {
      bTemporaire = true;
      bOk = nQF_ChargeMoteur(0) == 0;
    }
  }
  ~Moteur() {
    if (bTemporaire) vQF_LibereMoteur();
  }
  Moteur(const Moteur&) = delete;
  Moteur& operator=(const Moteur&) = delete;
};

// The analysis an argument names ("?:name" a member of the default library,
// "X:name" X:\QSF\name.KVD, a name alone the same on the current drive),
// or the context's for an empty argument. False when it names none.
bool Reference(const std::string& arg, qf::ANA_Reference* r) {
  *r = qf::ANA_Reference{};
  r->hFichier = -1;
  std::string a = arg;
  while (!a.empty() && a.back() == ' ') a.pop_back();
  if (a.empty()) {
    if (!Ctx() || Ctx()->stReference.szChemin[0] == '?') return false;
    *r = Ctx()->stReference;
    return true;
  }
  // Ten characters cover a two-character prefix and an eight-character DOS name, as in "C:VENTES".
  if (a.size() > 10) return false;
  char chemin[300];
  if (a.size() > 2 && a[0] == '?' && a[1] == ':') {
    std::uint32_t offset = 0;
    std::string membre = a.substr(2) + ".KVD";
    // The strict comparison keeps room for the final zero that strcpy adds.
    if (!bMTF_PositionMembre(membre.c_str(), chemin, &offset) || std::strlen(chemin) >= sizeof r->szChemin)
      return false;
    std::strcpy(r->szChemin, chemin);
    // The member is read inside the library file, so the path is the library's and the base is the
    // member's offset in it.
    r->dwBase = offset;
    return true;
  }
  char drive = static_cast<char>('A' + win::dos::GetCurrentDrive());
  std::string nom = a;
  if (a.size() > 2 && a[1] == ':') {
    // Clearing bit 0x20 puts a letter in upper case: 'c' (0x63) becomes 'C' (0x43), so "c:VENTES"
    // gives C:\QSF\VENTES.KVD.
    drive = static_cast<char>(a[0] & ~0x20);
    nom = a.substr(2);
  }
  std::snprintf(chemin, sizeof chemin, "%c:\\QSF\\%s.KVD", drive, nom.c_str());
  if (std::strlen(chemin) >= sizeof r->szChemin) return false;
  std::strcpy(r->szChemin, chemin);
  return true;
}

// The separator goes between entries and not after the last: "A" and "B" give "A\r\nB", and an
// empty list gives an empty text.
std::string Lignes(const std::vector<std::string>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) (i ? s += "\r\n" : s) += v[i];
  return s;
}

// Needs a bound engine. A file whose details cannot be read, or whose name starts with '?', is
// skipped and the walk goes on. The table form keeps the column layout but leaves the fields after
// the prefix empty.
std::vector<std::string> Fichiers(qf::ANA_Reference& r, bool detail, bool pourTables) {
  std::vector<std::string> out;
  const QF_Moteur& m = G().m;
  std::int16_t older = 0, count = 0, version = 0;
  if (!m.BQFKVDNOMBREFICHIER(&r, &older, &count, &version)) return out;
  for (std::int16_t i = 0; i < count; ++i) {
    char prefixe[3], nom[9], libelle[31], rep[261];
    if (!m.BQFKVDINFOFICHIER(&r, i, prefixe, nom, libelle, rep) || nom[0] == '?') continue;
    if (pourTables) out.push_back(detail ? std::string(prefixe) + "\t\t\t" : prefixe);
    else out.push_back(detail ? std::string(prefixe) + "\t" + nom + "\t" + libelle + "\t" + rep + "\t" : prefixe);
  }
  return out;
}

// The ODBC type code of an item by its value type (and type code).
int CodeOdbc(const qf::ANA_InfoRubrique& i) {
  // The results are ODBC type codes, with 1000 for a value type that has none. Value types 12 to
  // 15 need the analysis type as well: 10 and 14 give a date (9), 11 a time (10), anything else a
  // variable text (12).
  switch (i.wTypeValeur) {
    case 0: case 16: return -2;
    case 1: case 10: return 1;
    case 2: return -6;
    case 3: case 4: return 4;
    case 5: case 6: return -5;
    case 7: return 7;
    case 8: return 6;
    case 9: return 8;
    case 11: return 2;
    case 12: case 13: case 14: case 15:
      return i.wTypeAnalyse == 10 || i.wTypeAnalyse == 14 ? 9 : i.wTypeAnalyse == 11 ? 10 : 12;
    default: return 1000;
  }
}

// 'N' for the codes 2 to 8 and -7 to -2, 'T' for the rest: an integer (4) gives 'N', while a
// character (1) or a date (9) gives 'T'.
char Lettre(int odbc) { return (odbc >= 2 && odbc <= 8) || (odbc >= -7 && odbc <= -2) ? 'N' : 'T'; }

// Only analysis type 15 is split. Value type 10 is tested first, so such an item is 17 even when
// its size is 64.
int TypeListe(const qf::ANA_InfoRubrique& i) {
  if (i.wTypeAnalyse != 15) return i.wTypeAnalyse;
  return i.wTypeValeur == 10 ? 17 : i.wTaille == 64 ? 16 : 15;
}

// Expects the result of TypeListe, not the raw analysis type: 16 and 17 are produced there. An
// item of type 15 and size 64 thus becomes 16, then 4 here.
int NumeroColonne(int type) {
  switch (type) {
    case 3: return 13;
    case 4: return 2;
    case 5: case 8: case 9: return 12;
    case 6: return 14;
    case 7: case 13: case 17: return 15;
    case 10: case 14: return 17;
    case 11: return 18;
    case 15: return 7;
    case 16: return 4;
    default: return 9;
  }
}

// The item walk: 0 short, 1 long (the item listing), 2 the column form.
std::vector<std::string> Rubriques(qf::ANA_Reference& r, const std::string& fichier, int forme) {
  std::vector<std::string> out;
  const QF_Moteur& m = G().m;
  std::int16_t n = 0;
  if (!m.BQFKVDNOMBRERUBRIQUE(&r, fichier.c_str(), &n)) return out;
  for (std::int16_t i = 0; i < n; ++i) {
    qf::ANA_InfoRubrique info{};
    // Composite items are left out, so a position in this list can be lower than the engine's
    // index i.
    if (!m.BQFKVDINFORUBRIQUE(&r, fichier.c_str(), i, &info) || info.bComposite) continue;
    std::string nom = info.szNom;
    while (!nom.empty() && nom.back() == ' ') nom.pop_back();
    char lettre = info.wTypeValeur <= 16 && CodeOdbc(info) != 1000 ? Lettre(CodeOdbc(info)) : 'T';
    int type = TypeListe(info);
    if (forme == 0) out.push_back(nom);
    else if (forme == 1)
      out.push_back(nom + "\t" + lettre + "\t" + std::to_string(type) + "\t" + std::to_string(info.wTaille) + "\t" +
                    std::to_string(info.wNbElements) + "\t" + info.szLibelle);
    else
      out.push_back(nom + "\t" + lettre + "\t" + std::to_string(NumeroColonne(type)) + "\t" +
                    std::to_string(info.wTaille) + "\t");
  }
  return out;
}

// A key that cannot be read is skipped without ending the list. The short form gives the name
// alone, with its trailing spaces removed.
std::vector<std::string> Cles(qf::ANA_Reference& r, const std::string& fichier, bool detail) {
  std::vector<std::string> out;
  const QF_Moteur& m = G().m;
  std::int16_t n = 0;
  if (!m.BQFKVDNOMBRECLE(&r, fichier.c_str(), &n)) return out;
  for (std::int16_t i = 0; i < n; ++i) {
    char nom[11], genre[2], unique[2], libelle[31], cle[11];
    std::uint16_t taille = 0;
    if (!m.BQFKVDINFOCLE(&r, fichier.c_str(), i, nom, genre, &taille, unique, libelle, cle)) continue;
    std::string s = nom;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out.push_back(detail ? s + "\t" + genre + "\t" + std::to_string(taille) + "\t" + cle + "\t" + unique + "\t" + libelle
                         : s);
  }
  return out;
}

std::vector<std::string> Analyses() {
  std::vector<std::string> out;
  Moteur moteur;
  if (!moteur.bOk) return out;
  // The former setting is kept and put back after the scan; a return added between the two calls
  // would leave it changed for the rest of the program.
  std::int16_t gestion = bFIC_FixeGestionErreurs(0);
  char courant = static_cast<char>('A' + win::dos::GetCurrentDrive());
  // The current drive comes first, then C to Z without it: from D the order is D, C, E, F and so
  // on. A or B is scanned only when it is the current drive.
  std::string ordre(1, courant);
  for (char l = 'C'; l <= 'Z'; ++l)
    if (l != courant) ordre += l;
  for (char l : ordre) {
    if (!bFIC_LecteurAccessible(l)) continue;
    char motif[16];
    std::snprintf(motif, sizeof motif, "%c:\\QSF\\*.KVD", l);
    win::dos::FindBuffer fb{};
    for (win::WORD e = win::dos::FindFirst(motif, 0, &fb); e == 0; e = win::dos::FindNext(&fb)) {
      std::string nom = fb.name;
      nom = nom.substr(0, nom.find('.'));
      qf::ANA_Reference r{};
      r.hFichier = -1;
      std::snprintf(r.szChemin, sizeof r.szChemin, "%c:\\QSF\\%s", l, fb.name);
      std::int16_t older = 0, count = 0, version = 0;
      std::string texte = std::string(1, l) + ":" + nom;
      // A .KVD file is listed only if the engine can read it and its version is above 2. The text
      // has the form "C:VENTES", which Reference accepts as an argument.
      if (G().m.BQFKVDNOMBREFICHIER(&r, &older, &count, &version) && version > 2 &&
          std::find(out.begin(), out.end(), texte) == out.end())
        out.push_back(texte);
    }
  }
  bFIC_FixeGestionErreurs(gestion);
  return out;
}

// ---- the items of the current record as texts ----

// The item `numero` (from 1) of a file's record, composite keys left out.
bool Rubrique(const std::string& fichier, std::int32_t numero, WR_RefVariable* ref) {
  // The item functions return 0 on success and move ref in place, so item 3 is the first one
  // followed by two steps. On false, ref may already have moved and must not be used.
  if (numero < 1 || nQF_PremiereRubrique(fichier.c_str(), ref)) return false;
  for (std::int32_t i = 1; i < numero; ++i)
    if (nQF_RubriqueSuivante(ref)) return false;
  return true;
}

// Elements count from 0. A dynamic string is a 16-bit handle, 0 being the empty string, and e is
// ignored for it. An address that cannot be resolved, or a type not handled here, gives an empty
// text.
std::string Element(const WR_RefVariable& r, int e) {
  if (r.bType == TYP_DYN) {
    auto* h = static_cast<const std::uint16_t*>(win::PtrFromFar(r.pAdresse, 2));
    return h && *h ? std::string(pWrTexteChaine(*h), wWrLongueurChaine(*h)) : std::string();
  }
  const auto* p = static_cast<const char*>(win::PtrFromFar(r.pAdresse + static_cast<win::FARPTR>(e * r.wLongueur),
                                                           r.wLongueur ? r.wLongueur : 1));
  if (!p) return {};
  if (r.bType == TYP_CHF) return std::string(p, r.wLongueur);
  // The first byte is the length, capped by the room after it: with a size of 11, a length byte of
  // 200 still reads 10 characters.
  if (r.bType == TYP_CHL) return std::string(p + 1, std::min<std::size_t>(static_cast<std::uint8_t>(p[0]), r.wLongueur - 1u));
  if (r.bType == TYP_CHZ) return std::string(p, strnlen(p, r.wLongueur));
  if (r.bType == TYP_CAR) return std::string(p[0] ? 1 : 0, p[0]);
  if (r.bType < 2 || r.bType > 10) return {};
  WR_Valeur v{};
  std::memcpy(&v, p, std::min<std::size_t>(r.wLongueur, sizeof v));
  char buf[80] = {};
  vWrTexteNombre(&v, r.bType, buf);
  return buf;
}

void FixeElement(const WR_RefVariable& r, int e, const std::string& t) {
  if (r.bType == TYP_DYN) {
    auto* h = static_cast<std::uint16_t*>(win::PtrFromFar(r.pAdresse, 2));
    if (!h) return;
    // The variable owns its string, so the old one is released before its handle is overwritten.
    // An empty text is stored as handle 0, with nothing allocated.
    if (*h) vWrLibereChaine(*h);
    *h = t.empty() ? 0 : hWrNouvelleChaine(t.data(), static_cast<std::uint16_t>(std::min<std::size_t>(t.size(), 65519)), 2629);
    if (*h) vWrAdopteChaine(*h);
    return;
  }
  void* p = win::PtrFromFar(r.pAdresse + static_cast<win::FARPTR>(e * r.wLongueur), r.wLongueur ? r.wLongueur : 1);
  if (!p) return;
  if (r.bType >= TYP_CHF || r.bType == TYP_CAR) {
    WrCvtCh(p, r.bType, r.wLongueur, t.data(), TYP_CHF, static_cast<std::uint16_t>(std::min<std::size_t>(t.size(), 0xFFFF)));
    return;
  }
  if (r.bType < 2 || r.bType > 10) return;
  WR_Valeur x{};
  // Numbers pass through a double, then are converted in place to the item's type. A text that
  // does not start with a number gives 0, so an empty piece sets the element to zero.
  x.r8 = std::strtod(t.c_str(), nullptr);
  WR_Type type{TYP_REEL8, 0, 0, {}};
  bWrTransformeType(&x, &type, r.bType);
  std::memcpy(p, &x, r.wLongueur);
}

// Joins the elements of an array with tabs, the form VersRubrique splits again: 1, 2, 3 give
// "1\t2\t3". A count of 0 is treated as one element.
std::string Tout(const WR_RefVariable& r) {
  std::string s;
  int n = r.bType == TYP_DYN ? 1 : std::max<int>(1, r.wNombre);
  for (int e = 0; e < n; ++e) (e ? s += '\t' : s) += Element(r, e);
  return s;
}

// ---- statements ----

void OuvreAnalyse(const SQL_Arguments& a) {
  a.bornes(1, 2);
  std::string nom = a.texte(1), passe = a.nombre() == 2 ? a.texte(2) : "";
  // The same 20-character limit as nSQL_ConnecteAnalyse; a longer password answers 1 without
  // trying to open.
  if (passe.size() > 20) return a.resultat(1);
  a.resultat(nQF_OuvreAnalyse(nom.c_str(), passe.c_str()));
}

// The lists of files (genre 0), items (1) and keys (2): the file first for
// the last two, then an optional analysis (argument `i` when it is a text)
// and the detail flag.
void Liste(const SQL_Arguments& a, int genre) {
  int i = genre == 0 ? 1 : 2;
  a.bornes(i - 1, i + 1);
  std::string fichier = genre == 0 ? "" : a.texte(1);
  std::string analyse = a.nombre() >= i && a.estTexte(i) ? a.texte(i) : "";
  // A number where the analysis could stand is taken as the flag itself. For items, ("CLIENT", 0)
  // has i = 2 and d = 2, giving the short form; ("CLIENT", "C:VENTES") has d = 3, beyond the
  // arguments, so detail defaults to true.
  int d = a.nombre() >= i && !a.estTexte(i) ? i : i + 1;
  bool detail = a.nombre() >= d ? a.entier(d) != 0 : true;
  Moteur moteur;
  qf::ANA_Reference r{};
  if (!moteur.bOk || !Reference(analyse, &r)) return a.resultatTexte("");
  a.resultatTexte(Lignes(genre == 0   ? Fichiers(r, detail, false)
                         : genre == 1 ? Rubriques(r, fichier, detail ? 1 : 0)
                                      : Cles(r, fichier, detail)));
}

// With tout, the items are joined by the same tab that separates array elements inside Tout, so an
// array of three takes three places in the text. A file without a first item, or an item number
// out of range, gives an empty text rather than an error.
void Recupere(const SQL_Arguments& a, bool tout) {
  a.bornes(tout ? 1 : 2, tout ? 1 : 2);
  std::string fichier = a.texte(1);
  WR_RefVariable r{};
  if (tout) {
    std::string s;
    if (!nQF_PremiereRubrique(fichier.c_str(), &r))
      for (bool first = true;; first = false) {
        (first ? s : s += '\t') += Tout(r);
        if (nQF_RubriqueSuivante(&r)) break;
      }
    return a.resultatTexte(s);
  }
  a.resultatTexte(Rubrique(fichier, a.entier(2), &r) ? Tout(r) : "");
}

void VersRubrique(const SQL_Arguments& a) {
  a.bornes(3, 3);
  std::string fichier = a.texte(1), t = a.texte(3);
  WR_RefVariable r{};
  if (!Rubrique(fichier, a.entier(2), &r)) return a.resultat(0);
  int n = r.bType == TYP_DYN ? 1 : std::max<int>(1, r.wNombre);
  std::size_t at = 0;
  for (int e = 0; e < n; ++e) {
    std::string piece;
    // Once the text is used up, at stays npos and the remaining elements receive empty pieces:
    // three elements and "a\tb" give "a", "b" and "". Surplus pieces are ignored. A single element
    // takes the whole text, tabs included.
    if (at != std::string::npos) {
      std::size_t tab = n > 1 ? t.find('\t', at) : std::string::npos;
      piece = t.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
      at = tab == std::string::npos ? std::string::npos : tab + 1;
    }
    FixeElement(r, e, piece);
  }
  a.resultat(1);
}

// The statements kept for programs of an older form: a beep and a fixed answer.
void Bip(std::uint8_t index, const SQL_Arguments& a) {
  win::MessageBeep(0);
  switch (index) {
    case 33: return a.resultat(1);
    case 34: case 40: return a.resultat(0);
    case 36: return a.resultatTexte(a.etat());
    case 37: return a.resultatTexte(a.message());
    default: return a.resultatTexte("");
  }
}

}  // namespace

// False means only that the index is not one of 31 to 46. True says the statement was handled, not
// that it succeeded; that is told by the result it posted.
bool bSQL_Analyse(std::uint8_t index, const SQL_Arguments& a) {
  switch (index) {
    case 31: OuvreAnalyse(a); break;
    case 38:
      a.bornes(0, 0);
      vQF_Termine();
      // The library's copy is now out of date, so the next request must send the analysis again.
      // Unlike vSQL_DeconnecteAnalyse, this keeps the password.
      g->szChemin[0] = 0;
      a.resultat(1);
      break;
    case 41: a.bornes(0, 0); a.resultatTexte(Lignes(Analyses())); break;
    case 42: Liste(a, 0); break;
    case 43: Liste(a, 1); break;
    case 44: Liste(a, 2); break;
    case 35: Recupere(a, false); break;
    case 39: Recupere(a, true); break;
    case 45: VersRubrique(a); break;
    case 32: case 33: case 34: case 36: case 37: case 40: case 46: Bip(index, a); break;
    default: return false;
  }
  return true;
}

// A colon marks an analysis: "C:VENTES" and "?:VENTES" do, a plain "VENTES" does not.
bool bSQL_EstAnalyse(const std::string& source) { return source.find(':') != std::string::npos; }

std::int16_t nSQL_ConnecteAnalyse(const std::string& source, const std::string& passe, std::string* etat,
                                  std::string* message) {
  std::string nom = source.size() > 2 && source[0] == '?' && source[1] == ':' ? source.substr(2) : source;
  if (passe.size() > 20) {
    *etat = "28000";
    *message = pszQF_Message(2071);
    return 1;
  }
  std::int16_t r = nQF_OuvreAnalyse(nom.c_str(), passe.c_str());
  if (r) {
    // Indexed by the opening's return code: 5 gives message 3893 with 5 filled in. Codes from 8 up
    // use 3892, and 4 uses its message without a number.
    static const std::uint16_t kMessages[8] = {0, 2070, 2070, 2070, 2071, 3893, 2072, 2073};
    *etat = "08001";
    *message = r == 4 ? pszQF_Message(2071) : win::FormatW(pszQF_Message(r < 8 ? kMessages[r] : 3892), {static_cast<int>(r)});
    return r;
  }
  // Stored only once the opening has accepted it, and before DonneAnalyse, which puts it in its
  // query.
  std::snprintf(g->szPasse, sizeof g->szPasse, "%s", passe.c_str());
  if (!Charge()) {
    *etat = "IM003";
    *message = win::FormatW(pszQF_Message(3918), {"KVSQL4xx.DLL"});
    return 8;
  }
  // Forces a sending even when path and base are unchanged, so that the library also gets the
  // password of this connection.
  g->szChemin[0] = 0;
  if (!DonneAnalyse(etat, message)) return 3;
  return 0;
}

// The library stays loaded for a later connection; only the analysis and its password are
// forgotten.
void vSQL_DeconnecteAnalyse() {
  vQF_Termine();
  g->szChemin[0] = 0;
  std::memset(g->szPasse, 0, sizeof g->szPasse);
}

bool bSQL_ExecuteQF(const std::string& query, std::int32_t* handle, std::vector<std::string>* titres,
                    std::string* etat, std::string* message) {
  *handle = 0;
  if (!Charge()) {
    *etat = "IM003";
    *message = win::FormatW(pszQF_Message(3918), {"KVSQL4xx.DLL"});
    return false;
  }
  // Checked before each request, because the context's analysis may have changed since the last
  // one; when it has not, this costs only a comparison.
  if (!DonneAnalyse(etat, message)) return false;
  std::uint8_t reponse[TAILLE_REPONSE] = {};
  // A return of 1 with a null handle is a failure too. After success the caller holds the handle
  // and must end it with vSQL_FinQF.
  if (g->ExecReq(query.c_str(), reponse, handle) != 1 || !*handle) {
    ErreurBibliotheque(0, etat, message);
    return false;
  }
  std::uint16_t nb = 0;
  std::memcpy(&nb, reponse + 2, 2);
  reponse[TAILLE_REPONSE - 1] = 0;
  std::string t(reinterpret_cast<const char*>(reponse + 8));
  titres->clear();
  std::size_t at = 0;
  // One line per column, the title being what precedes its first tab. The loop stops at the count
  // or at the end of the text, whichever comes first.
  while (titres->size() < nb && at <= t.size()) {
    std::size_t fin = t.find("\r\n", at);
    std::string l = t.substr(at, fin == std::string::npos ? std::string::npos : fin - at);
    titres->push_back(l.substr(0, l.find('\t')));
    if (fin == std::string::npos) break;
    at = fin + 2;
  }
  // Pads with empty titles when the text held fewer lines than the count, so callers can index
  // every column up to nb.
  titres->resize(nb);
  etat->clear();
  message->clear();
  return true;
}

// False covers the end of the rows and a failed read alike. On true, cols holds exactly nbCol
// texts.
bool bSQL_LigneQF(std::int32_t handle, std::uint16_t nbCol, std::vector<std::string>* cols) {
  if (!g->hLib || g->FetchNext(handle) != 0) return false;
  std::vector<char> buf(TAILLE_LIGNE);
  if (g->ValLine(handle, '\t', buf.data()) != 0) return false;
  std::string l(buf.data());
  cols->clear();
  std::size_t at = 0;
  for (std::uint16_t c = 0; c < nbCol; ++c) {
    // The last column takes all that remains, tabs included: with three columns, "a\tb\tc\td"
    // gives "a", "b" and "c\td". Columns missing from the line come out empty.
    std::size_t tab = c + 1 < nbCol ? l.find('\t', at) : std::string::npos;
    cols->push_back(at == std::string::npos ? std::string()
                                            : l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    at = tab == std::string::npos ? std::string::npos : tab + 1;
  }
  return true;
}

void vSQL_FinQF(std::int32_t handle) {
  if (g->hLib) g->FinRequete(handle);
}

void vSQL_LibereBibliotheque() {
  SQLA_Etat& s = *g;
  if (s.hLib) {
    // Must come before FreeLibrary, since the routine lies in the library being unloaded.
    s.FinInstance(0, 0);
    win::FreeLibrary(s.hLib);
  }
  // Also clears bAbsent, so a later Charge tries to load the library again.
  s = SQLA_Etat{};
}

std::string sSQL_TablesAnalyse(bool detail) {
  qf::ANA_Reference r{};
  // Uses only an engine already bound and the context's own analysis; unlike Liste, it loads no
  // temporary engine and returns an empty text instead.
  if (!G().bLie || !Reference("", &r)) return {};
  return Lignes(Fichiers(r, detail, true));
}

std::string sSQL_ColonnesAnalyse(const std::string& fichier, bool detail) {
  qf::ANA_Reference r{};
  if (!G().bLie || !Reference("", &r)) return {};
  return Lignes(Rubriques(r, fichier, detail ? 2 : 0));
}

// Usable before any connection, as Analyses then binds an engine for the time of the scan.
std::string sSQL_ListeAnalyses() { return Lignes(Analyses()); }

}  // namespace kv
