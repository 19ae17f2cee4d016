// Listings of a file for a list window: its description in the analysis,
// each of its data files and index files as their headers show them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tools/reindex/ndx.h"
#include "win/dos.h"

namespace kv::ndx {
namespace {

// Indexed by the analysis's language byte less one, so 3 gives "Turbo C" and 15 "Cobol". The last
// slot is null and must stay out of reach: bNDX_ListeAnalyse takes a name for 1 to 15 and falls
// back on its own text otherwise.
const char* const kLangages[16] = {"Turbo Basic",   "Microsoft C",     "Turbo C",     "Quick Basic 123",
                                   "Quick Basic 4", "Microsoft Pascal", "Turbo Pascal", "Dbase III",
                                   "Clipper",       "Foxbase",         "Dbase IV",    "Power Basic",
                                   "Visual Basic",  "Fortran",         "Cobol",       nullptr};

// Up to `n` bytes of a file from `offset`; fewer when it is shorter.
std::string Octets(const std::string& path, std::uint32_t offset, std::uint32_t n) {
  win::HFILE h = 0;
  // Sharing denies nothing, so a file another program is using can still be listed. A refused
  // opening gives an empty string, which callers notice by its size.
  if (win::dos::Open(path.c_str(), win::dos::OPEN_ACCESS_READONLY | win::dos::OPEN_SHARE_DENYNONE, &h)) return {};
  std::string b(n, '\0');
  win::DWORD pos = 0, lu = 0;
  // A failed seek or read counts as zero bytes read, so the string comes back empty instead of
  // full of the NULs it was made with.
  if (win::dos::Seek(h, static_cast<win::LONG>(offset), 0, &pos) || win::dos::Read(h, b.data(), n, &lu)) lu = 0;
  win::dos::Close(h);
  b.resize(lu);
  return b;
}

// The size is the position a seek to the end reports; -1 when the file cannot be opened.
std::int64_t Taille(const std::string& path) {
  win::HFILE h = 0;
  if (win::dos::Open(path.c_str(), win::dos::OPEN_ACCESS_READONLY | win::dos::OPEN_SHARE_DENYNONE, &h)) return -1;
  win::DWORD end = 0;
  win::dos::Seek(h, 0, 2, &end);
  win::dos::Close(h);
  return end;
}

// Asks for the attributes and does not open the file, so a file held by another program still
// counts as present and is reported as locked further on, not as missing.
bool Existe(const std::string& path) {
  win::WORD a = 0;
  return !win::dos::GetAttributes(path.c_str(), &a);
}

// A 16-bit word, low byte first: bytes 34 12 (hex) give 0x1234. When both bytes are not within the
// string the answer is 0, so a short read gives zeros, not an access past its end.
std::uint32_t Mot(const std::string& b, std::size_t at) {
  return at + 2 <= b.size() ? std::uint8_t(b[at]) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 : 0;
}
// The low word comes first. Each half is checked apart, so a string ending after the first word
// still gives that word.
std::uint32_t Long(const std::string& b, std::size_t at) { return Mot(b, at) | Mot(b, at + 2) << 16; }

// Strips blanks and NULs from the end alone. Callers reading the analysis pass c_str(), which
// first cuts the field at its first NUL, so names padded either way compare equal.
std::string SansBlancsFin(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.erase(s.size() - 1);
  return s;
}

// The format is often a translated text: its French and English versions must take the same
// conversions in the same order, since nothing checks them against the arguments.
template <class... A>
std::string Format(const std::string& format, A... args) {
  // A longer result is cut at 399 characters, the last place being kept for the terminating NUL.
  char t[400];
  std::snprintf(t, sizeof t, format.c_str(), args...);
  return t;
}

// What the listing needs of the analysis beyond the file's description:
// header bytes, the file's label and abbreviation, its flags and its
// extra settings block (versions 3 to 5, read as the layout gives them).
struct Analyse {
  std::string entete;  // the 86 header bytes
  int version = 0;
  std::string libelle, abreviation;
  // Bit 0 tells DOS/OEM accents from Windows/ANSI ones, bit 1 an automatic identifier.
  std::uint32_t drapeaux = 0;
  std::string extra;  // the extra settings, empty when the file has none
};

// The version is byte 13 of the header. A header shorter than 86 bytes gives version 0, which
// bNDX_PlaceFichier refuses along with everything outside 3 to 5.
std::string Entete(const Fichier& f, int* version) {
  std::string h = Octets(f.analyse, 0, 86);
  *version = h.size() < 86 ? 0 : std::uint8_t(h[13]);
  return h;
}

bool LitAnalyse(const Fichier& f, Analyse* a) {
  std::uint32_t entree = 0, debut = 0;
  if (!bNDX_PlaceFichier(f, &a->version, &entree, &debut)) return false;
  a->entete = Entete(f, &a->version);
  const bool v5 = a->version == 5;
  // The entry holds the name at 0, the label at 9 and the abbreviation at 40. bNDX_PlaceFichier
  // accepted it with its 43 bytes present; substr would throw if the string ended before 9 or 40.
  std::string e = Octets(f.analyse, entree, 43);
  a->libelle = SansBlancsFin(e.substr(9, 30).c_str());
  a->abreviation = SansBlancsFin(e.substr(40, 2).c_str());
  // Version 5 has a longer fixed part: flags at 590 and a 32-bit offset of the extra settings at
  // 600, against 97 and a 16-bit offset at 103 in versions 3 and 4.
  std::string d = Octets(f.analyse, debut, v5 ? 606 : 107);
  a->drapeaux = Mot(d, v5 ? 590 : 97);
  std::uint32_t extra = v5 ? Long(d, 600) : Mot(d, 103);
  // The offset counts from the description's start, not the file's, and 0 means no settings.
  // Version 3 reads 7 bytes, enough for the codes but without the log path that starts at byte 7.
  if (extra) a->extra = Octets(f.analyse, debut + extra, a->version == 3 ? 7 : 268);
  return true;
}

// The French text or the English one, in the runtime's code page.
std::string Txt(const Listage* l, const char* french, const char* english) {
  return l->o->T(french, english);
}

}  // namespace

// Walks the analysis's index, whose numbers each lead to a name entry, until one bears the file's
// logical name. Both offsets are set on success alone, but the version is set even when the answer
// is false.
bool bNDX_PlaceFichier(const Fichier& f, int* version, std::uint32_t* entry, std::uint32_t* description) {
  const std::string h = Entete(f, version);
  if (*version < 3 || *version > 5) return false;
  const bool v5 = *version == 5;
  const std::uint32_t table = Long(h, 56), index = Long(h, 60), noms = Long(h, 64);
  std::string ix = Octets(f.analyse, index, v5 ? 1000 : 200);
  for (std::size_t i = 0;; ++i) {
    // Numbers start at 2: w = 4 means the third entry, at noms + 86, with its description offset
    // at table + 8 in version 5 or table + 4 before. Version 5 stores words, the others bytes.
    std::uint32_t w = v5 ? Mot(ix, 2 * i) : (i < ix.size() ? std::uint8_t(ix[i]) : 0);
    // A number below 2 closes the index. Reading past the bytes obtained gives 0 too, so the loop
    // ends even when no closing number is found.
    if (w < 2) return false;
    std::string e = Octets(f.analyse, noms + (w - 2) * 43, 43);
    if (e.size() < 43 || SansBlancsFin(e.substr(0, 8).c_str()) != f.logique) continue;
    std::string off = Octets(f.analyse, table + (w - 2) * (v5 ? 4 : 2), v5 ? 4 : 2);
    *entry = noms + (w - 2) * 43;
    *description = v5 ? Long(off, 0) : Mot(off, 0);
    return true;
  }
}

void Listage::Ajoute(const std::string& line) {
  // Stops five short of the limit: with a limit of 100, the 95th line is the last one kept. Later
  // lines are dropped without a sign to the caller, from the window as well as from the kept list.
  if (lignes.size() + 5 >= limite) return;
  lignes.push_back(line);
  // Outil::Envoie cuts a command at 255 characters. The prefix takes 20, so at most 235 characters
  // of the line reach the window, while the kept copy stays whole.
  if (bEnvoie) o->Envoie("Liste,Ajoute,Liste1," + line);
}

std::string sNDX_Separateur() { return std::string(120, '-'); }

// Adds nothing and answers false when the file cannot be located in the analysis;
// vNDX_ListeFichier then lists no data or index file either.
bool bNDX_ListeAnalyse(Listage* l, const Fichier& f) {
  Analyse a;
  if (!LitAnalyse(f, &a)) return false;
  const std::string& h = a.entete;
  auto T = [&](const char* fr, const char* en) { return Txt(l, fr, en); };
  l->Ajoute(sNDX_Separateur());
  l->Ajoute(Format(T("Informations contenues dans le descripteur %s (V%d)", "Informations from description file %s (V%d)"),
                   f.analyse.c_str(), a.version));
  l->Ajoute(sNDX_Separateur());
  l->Ajoute(Format(T("Fichier                    : %s", "File                       : %s"), f.logique.c_str()));
  l->Ajoute(Format(T("Identifiant d'analyse      : %02i %02i %02i %2i ", "Description string         : %02i %02i %02i %2i "),
                   int(std::uint8_t(h[9])), int(std::uint8_t(h[10])), int(std::uint8_t(h[11])), int(std::uint8_t(h[12]))));
  l->Ajoute(Format(T("Taille                     : %i octets par enregistrement", "Record size                : %i bytes per record"),
                   int(f.wTaille)));
  // Without extra settings the code is 0, which falls through to the text for no encryption.
  const int chiffrement = a.extra.size() > 2 ? std::uint8_t(a.extra[2]) : 0;
  l->Ajoute(T("Cryptage                   : ", "Encryption                 : ") +
            (chiffrement == 1   ? T("des données", "of data only")
             : chiffrement == 2 ? T("des données et de l'index", "of data and index")
             : chiffrement == 3 ? T("mot de passe de modifications", "password only")
                                : T("Aucun", "None")));
  const int langue = std::uint8_t(h[8]);
  std::string nom = langue >= 1 && langue <= 15 ? kLangages[langue - 1] : T("Aucun langage", "No language");
  l->Ajoute(Format(T("Langage                    : %s", "Language                   : %s"), nom.c_str()));
  if (std::uint8_t(h[53]) == 15) l->Ajoute(T("Analyse Compatible 1.5     : OUI", "Analysis Compatible 1.5    : YES"));
  l->Ajoute(Format(T("Libellé                    : %s", "Description                : %s"), a.libelle.c_str()));
  l->Ajoute(Format(T("Abréviation                : %s", "Abbreviation               : %s"), a.abreviation.c_str()));
  l->Ajoute(Format(T("Répertoire                 : %s", "Directory                  : %s"), f.repertoireAnalyse.c_str()));
  l->Ajoute(Format(T("Extension                  : %s", "Extension                  : %s"), f.extension.c_str()));
  l->Ajoute(Format(T("Génération                 : %i", "Generation                 : %i"), int(f.wGeneration)));
  l->Ajoute(f.wType ? T("Type                       : Indexé", "Type                       : Indexed")
                    : T("Type                       : Direct", "Type                       : Direct"));
  // The flag lines at the end of this block come from the description, yet they too are left out
  // when the file has no extra settings.
  if (!a.extra.empty()) {
    const int journal = std::uint8_t(a.extra[0]), code = std::uint8_t(a.extra[1]);
    // The French text decides whether a journal is shown: it is null for a code outside 1, 2, 17
    // and 18. The English chain has no null and ends in the text for 18, so it must be used behind
    // the test on jfr.
    const char* jfr = journal == 1    ? "Journal                    : Fichier de données"
                      : journal == 2  ? "Journal                    : Fichier de données et index"
                      : journal == 17 ? "Journal                    : Fichier de données, décrypté"
                      : journal == 18 ? "Journal                    : Fichier de données et index, décrypté"
                                      : nullptr;
    const char* jen = journal == 1    ? "Journaling                 : Data only"
                      : journal == 2  ? "Journaling                 : Data and index"
                      : journal == 17 ? "Journaling                 : Data only without encryption"
                                      : "Journaling                 : Data and index without encryption";
    if (jfr) {
      l->Ajoute(T(jfr, jen));
      // Codes 1 and 2 name a drive, 4 a path held in the settings, 0 and 3 the data file's
      // directory. Another code adds no directory line.
      if (code == 1 || code == 2) {
        std::string d = code == 1 ? "A:\\" : "B:\\";
        l->Ajoute(T("Répertoire du journal      : dans ", "Log directory              : on ") + d);
      } else if (code == 4) {
        std::string chemin = a.extra.size() > 7 ? SansBlancsFin(a.extra.substr(7, 260).c_str()) : "";
        l->Ajoute(Format(T("Répertoire du journal      : %s", "Log directory              : %s"), chemin.c_str()));
      } else if (code == 0 || code == 3) {
        l->Ajoute(T("Répertoire du journal      : dans le répertoire du fichier de données",
                    "Log directory              : in the directory of the data file"));
      }
    } else {
      l->Ajoute(T("Journal                    : Non", "Journaling                 : None"));
    }
    l->Ajoute(Mot(a.extra, 3) ? T("Fichier au format          : échange", "File format                : exchange ")
                              : T("Fichier au format          : langage", "File format                : language"));
    l->Ajoute(a.drapeaux & 1 ? T("Accents                    : Au format DOS/OEM.", "Lowercases                 : DOS/OEM.")
                             : T("Accents                    : Au format Windows/ANSI.", "Lowercases                 : Windows/ANSI."));
    l->Ajoute(a.drapeaux & 2 ? T("Identifiant automatique    : Oui.", "Auto identifier            : Yes.")
                             : T("Identifiant automatique    : Non.", "Auto identifier            : None"));
  }
  if (!sNDX_CheminRegistre(f.analyse).empty()) {
    l->Ajoute(sNDX_Separateur());
    l->Ajoute(Format(T("Informations relatives au fichier %s ", "Information from file %s "), f.logique.c_str()));
    l->Ajoute(sNDX_Separateur());
  }
  return true;
}

// Answers at least one assignment, the file's own, placed first; the registry's rows for the same
// logical name follow in their order.
std::vector<Affectation> vNDX_Affectations(const Fichier& f) {
  constexpr std::size_t kLigne = 119;
  // The file's own entry, in the registry's layout.
  std::string propre(kLigne, ' ');
  // Each replacement puts in as many characters as it takes out, so the row keeps its 119
  // characters and the later columns stay in place. The logical name also serves as the physical
  // one at 11.
  propre.replace(2, std::min<std::size_t>(f.logique.size(), 8), f.logique.substr(0, 8));
  propre.replace(11, std::min<std::size_t>(f.logique.size(), 8), f.logique.substr(0, 8));
  propre.replace(51, std::min<std::size_t>(f.repertoireAnalyse.size(), 64), f.repertoireAnalyse.substr(0, 64));
  std::vector<std::string> vus{propre};
  std::string reg = sNDX_Registre(f.analyse);
  // Rows have a fixed length and no separator is looked for; an incomplete row at the end is
  // ignored. A registry of 300 bytes gives two rows, at 0 and 119.
  for (std::size_t at = 0; at + kLigne <= reg.size(); at += kLigne) {
    std::string l = reg.substr(at, kLigne);
    if (l[0] == ';' || SansBlancsFin(l.substr(2, 8)) != f.logique) continue;
    // Whole rows are compared, so a registry row identical to the file's own entry is not listed
    // twice, while one differing in any column is kept.
    if (std::find(vus.begin(), vus.end(), l) == vus.end()) vus.push_back(l);
  }
  std::vector<Affectation> out;
  for (const std::string& l : vus) {
    Affectation a{SansBlancsFin(l.substr(11, 8)), SansBlancsFin(l.substr(20, 30)), SansBlancsFin(l.substr(51, 64))};
    // Callers append the file name directly. An empty directory stays empty and "C:" keeps its
    // form, both meaning a current directory; a backslash added there would turn them into a root.
    if (!a.repertoire.empty() && a.repertoire.back() != ':' && a.repertoire.back() != '\\') a.repertoire += '\\';
    out.push_back(a);
  }
  return out;
}

void vNDX_ListeDonnees(Listage* l, const Fichier& f, const Affectation& a) {
  auto T = [&](const char* fr, const char* en) { return Txt(l, fr, en); };
  const std::string chemin = a.repertoire + a.physique + "." + f.extension;
  l->Ajoute(Format(T("Détails sur le fichier de données %s", "Information from data file %s"), chemin.c_str()));
  if (!Existe(chemin)) {
    l->Ajoute(T("-------- Fichier inexistant --------", "-------- File not found --------"));
    return;
  }
  std::string b = Octets(chemin, 0, 19);
  // The size is tested first so that the marks can be read. A file that exists but could not be
  // opened gives an empty string and ends here too, hence a message covering both cases.
  if (b.size() < 19 || b[0] != '*' || b[4] != '!') {
    l->Ajoute(T("------- Fichier endommagé ou bloqué -------", "------- Damaged or locked file -------"));
    return;
  }
  // The first two numbers come from the analysis and the last two from the data file. Each byte is
  // shown less 100, so 112 appears as 12.
  std::string h = Octets(f.analyse, 0, 11);
  l->Ajoute(Format(T("    Identifiant d'analyse : %02i %02i %02i %2i ", "    Description string    : %02i %02i %02i %2i "),
                   std::uint8_t(h.size() > 10 ? h[9] : 0) - 100, std::uint8_t(h.size() > 10 ? h[10] : 0) - 100,
                   std::uint8_t(b[13]) - 100, std::uint8_t(b[14]) - 100));
  // The kind letter of the description string stands at byte 6: 'M' a
  // password for modifications, 'ç' data and index, 'c' data only.
  const char c5 = b[5], c6 = b[6];
  // The order matters: 'M' or a lone first letter is settled before the rest. The high bit
  // recognises 'ç' in both code pages, 0x87 in DOS and 0xE7 in Windows, where comparing with one
  // value would miss the other.
  l->Ajoute(T("    Cryptage              : ", "    Encryption            : ") +
            ((c5 != ' ' && c6 == ' ') || c6 == 'M'   ? T("Mot de passe pour modifications", "Password only")
             : (std::uint8_t(c6) & 0x80)             ? T("Des données et de l'index", "Data and index")
             : c5 == ' ' && c6 == ' '                ? T("Aucun", "None")
                                                     : T("Des données", "Data only")));
  // The size is printed from the four characters in the data file's own header, not from the
  // analysis's wTaille, so a difference between the two can be seen.
  l->Ajoute(Format(T("    Taille                : %.4s  octets par enregistrement", "    Record size           : %.4s  bytes per record"),
                   b.substr(7, 4).c_str()));
  l->Ajoute(Format(T("    Génération            : %c%c", "    Generation            : %c%c"), b[2], b[3]));
  // The header takes the place of one record, hence the less one: 12800 bytes at 128 per record
  // give 100 - 1 = 99. A record size of 0 would divide by zero.
  const std::int64_t n = f.wTaille ? Taille(chemin) / f.wTaille - 1 : 0;
  l->Ajoute(Format(T("    Nb enreg.             : %ld", "    Records count         : %ld"), static_cast<long>(n)));
  l->Ajoute(Format(T("    Dernier identifiant   : %ld", "    Last identifier       : %ld"),
                   static_cast<long>(static_cast<std::int32_t>(Long(b, 15)))));
  l->Ajoute(Existe(a.repertoire + a.physique + ".MMO") ? T("    Fichier mémo          : Oui", "    Memo file             : Yes")
                                                        : T("    Fichier mémo          : Non", "    Memo file             : No"));
}

namespace {

// The header of an index of the older layout (up to 10 keys, 324 bytes)
// moved to the current layout's places, '$' at 261 when the older layout's
// mark is there and a blank otherwise: the fields the listing shows.
std::string EnteteQF3(const std::string& a) {
  // Too short a header gives NULs throughout. Its byte 261 is then neither '@' nor '$', which
  // vNDX_ListeIndex reports as old or damaged.
  std::string b(474, '\0');
  if (a.size() < 324) return b;
  // Takes the source place, the target place and the length. Equal lengths go out and in, so the
  // string stays at 474 bytes. The key count, for one, moves from 158 to 262, where the listing
  // reads it for either layout.
  auto copie = [&](std::size_t from, std::size_t to, std::size_t n) { b.replace(to, n, a, from, n); };
  copie(0, 0, 20);      // depths
  copie(20, 46, 40);    // roots
  copie(60, 138, 20);   // key lengths
  copie(80, 184, 12);   // free pages and the end of the file
  copie(92, 196, 65);   // path
  copie(158, 262, 22);  // key count to the count of free record numbers
  copie(180, 284, 2);   // generation
  copie(182, 302, 4);   // modification counter, bytes of the inline list
  copie(186, 306, 120); // inline list
  copie(306, 466, 8);   // last number handed out, use counter
  b[261] = a[157] == '@' ? '$' : ' ';
  return b;
}

}  // namespace

// A file of direct type has no index, so nothing is added for it, not even a missing-file line.
void vNDX_ListeIndex(Listage* l, const Fichier& f, const Affectation& a) {
  if (!f.wType) return;
  auto T = [&](const char* fr, const char* en) { return Txt(l, fr, en); };
  const std::string chemin = a.repertoire + a.physique + ".NDX";
  l->Ajoute(Format(T("Détails sur l'index %s", "Informations from index file %s"), chemin.c_str()));
  if (!Existe(chemin)) {
    l->Ajoute(T("------- Fichier inexistant -------", "------- File not found -------"));
    return;
  }
  std::string b = Octets(chemin, 0, 474);
  // The current layout is tried first; a short header or one without '@' at 261 is read again as
  // the older layout. Whatever this gives has 474 bytes, so the reads below stay within it.
  if (b.size() < 474 || b[261] != '@') b = EnteteQF3(Octets(chemin, 0, 324));
  if (b[261] != '@' && b[261] != '$') {
    l->Ajoute(T("------- Fichier ancien ou endommagé -------", "------- Old or damaged file -------"));
    return;
  }
  l->Ajoute(b[261] == '@' ? T("    Format NDX : QF4", "    NDX Format : QF4") : T("    Format NDX : QF3", "    NDX Format : QF3"));
  l->Ajoute(Format(T("    Génération : %i", "    Generation : %i"), static_cast<int>(Mot(b, 284))));
  l->Ajoute(T("    Taille     : 1024 octets par bloc", "    Block size : 1024 bytes per block"));
  l->Ajoute(Format(T("    Blocs      : %ld", "    Blocks     : %ld"), static_cast<long>(Taille(chemin) / 1024)));
  l->Ajoute(T("    Cryptage   : ", "    Encryption : ") + (Mot(b, 270) ? T("Oui", "Yes") : T("Non", "None")));
  const int cles = static_cast<int>(Mot(b, 262));
  l->Ajoute(Format(T("    Clés       : %i", "    Keys       : %i"), cles));
  // The stored number is one above the count shown: 501 is listed as 500 records.
  l->Ajoute(Format(T("    Nbre enreg.: %ld", "    Records    : %ld"), static_cast<long>(Long(b, 266)) - 1));
  l->Ajoute(Format(T("    Nbre suppr.: %ld", "    Deleted    : %ld"), static_cast<long>(Long(b, 280))));
  // The lengths run from 138 to 184, where the free page fields begin, leaving room for 23 words.
  // A larger key count would read those fields as lengths.
  for (int k = 0; k < cles && k < 23; ++k) {
    // The sign carries the type and the absolute value the size: 0xFFFC is -4, a numerical key of
    // 4 bytes.
    const auto lg = static_cast<std::int16_t>(Mot(b, 138 + 2 * std::size_t(k)));
    l->Ajoute(Format("%4i    Type  : ", k + 1) + (lg > 0 ? T("Alphabétique ", "Alphabetical ") : T("Numérique    ", "Numerical    ")) +
              T(", taille    : ", ", size      : ") + std::to_string(lg < 0 ? -lg : lg));
  }
}

void vNDX_ListeFichier(Listage* l, const Fichier& f) {
  if (!bNDX_ListeAnalyse(l, f)) return;
  for (const Affectation& a : vNDX_Affectations(f)) {
    vNDX_ListeDonnees(l, f, a);
    vNDX_ListeIndex(l, f, a);
  }
}

}  // namespace kv::ndx

namespace kv::ndx {

bool bNDX_Decrire(Outil* o, const std::string& command) {
  std::string s = command;
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string sortie;
  // The path ends at the next blank or at the end of the line, so it cannot hold a blank. In "A=X
  // G=Y /D=C:\L.TXT" the option is at 8 and the path starts at 11.
  if (std::size_t at = s.find("/D="); at != std::string::npos) sortie = s.substr(at + 3, s.find(' ', at) - at - 3);
  Commande c = stNDX_LitCommande(command);
  // Every assignment is listed: none is asked for.
  c.bPhysique = true;
  Fichier f;
  if (!bNDX_Choisit(o, c, &f)) return false;
  Listage l;
  l.o = o;
  if (!sortie.empty()) {
    // The lines are gathered without being sent, as no list window is open on this branch.
    l.bEnvoie = false;
    vNDX_ListeFichier(&l, f);
    std::string text;
    for (const std::string& line : l.lignes) text += line + "\r\n";
    win::HFILE h = 0;
    if (win::dos::Create(sortie.c_str(), 0, &h)) return false;
    win::DWORD n = 0;
    // A DOS write can succeed with fewer bytes than asked when the disk is full, so the count is
    // compared as well.
    bool ok = !win::dos::Write(h, text.data(), static_cast<win::DWORD>(text.size()), &n) && n == text.size();
    // Close stands first so that it runs even after a failed write; with ok in front, the short
    // circuit would leave the handle open.
    return !win::dos::Close(h) && ok;
  }
  std::string titre = o->T("Description du fichier ", "Description of file ") + f.logique;
  o->Envoie("WINDOWS,TITRE," + titre);
  // The window has to be open before vNDX_ListeFichier runs, since each line is sent to its list
  // at once.
  o->Envoie("OUVRE,DESCRIP.KVW");
  o->Envoie("windows,tcourant," + titre);
  vNDX_ListeFichier(&l, f);
  o->Envoie("Ecran,Saisie");
  o->Envoie("FERME");
  return true;
}

}  // namespace kv::ndx
