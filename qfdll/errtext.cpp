// Error texts of the engine (WSIPERR, WSIPGRAVE) and its error log in the
// user's KV.INI, section [DURAREDAZ].
#include "qfdll/errtext.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "kv/export.h"
#include "qfdll/exports.h"
#include "qfdll/etat.h"
#include "qfdll/noms.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/profile.h"
#include "win/session.h"
#include "win/task.h"

namespace kv::qf {

namespace {

#if KV_WIN32
// Used only when the library-name table gives no name for the runtime.
constexpr const char* kRuntime = "KVEXE432.DLL";
#else
constexpr const char* kRuntime = "KVEXE416.DLL";
#endif
// Shown in place of a message whenever the runtime has no text for a code, so an error report
// never has an empty description.
constexpr const char* kIntrouvable = "DUVUZ4id.DLL: resource not found";
constexpr const char* kSection = "DURAREDAZ";
constexpr const char* kJournal = "KV.INI";

// Built-in copies of the six templates, used when the runtime returns none. The accents are code
// page 1252 bytes, and the literal is split after \xE9 because the following "e" would otherwise
// be read as another hex digit of the escape.
const char* const kModeles[6] = {
    "Le programme ne peut pas bloquer le fichier %s\ncar il est ouvert par un autre "
    "programme.\nTapez Entr\xE9" "e pour r\xE9-essayer",
    "\nErreur: %d, %s\nFichier:%s pour %s",
    "\nErreur: %d, %s\nFichier:%s, Enregistrement:%ld",
    "\nErreur: %d, %s\nFichier:%s, Cl\xE9:%s",
    "\nErreur: %d, %s\nFichier:%s",
    "\nErreur: %d, %s",
};

// Template of the public codes 0 to 49.
constexpr std::uint8_t kModeleDuCode[50] = {
    6, 6, 6, 2, 6, 5, 6, 3, 3, 6,   // 0-9
    5, 4, 4, 6, 5, 5, 5, 5, 5, 4,   // 10-19
    5, 5, 5, 6, 2, 6, 5, 5, 5, 5,   // 20-29
    5, 6, 6, 6, 6, 6, 2, 5, 6, 6,   // 30-39
    6, 2, 2, 6, 6, 5, 5, 5, 5, 5};  // 40-49

// Codes for which WSIPGRAVE clears the caller's flag.
constexpr std::uint16_t kGraves[] = {4, 5, 6, 10, 11, 12, 13, 14, 15, 18,
                                     19, 20, 23, 25, 26, 31, 33, 38, 45};

// Runtime message of a public code; 0 when the code has none.
std::uint16_t MessageDuCode(std::uint16_t code) {
  // Codes 0 to 44 sit in one consecutive block, 2522 to 2566; code 7 gives 2529. The later codes
  // have scattered numbers and need the switch.
  if (code <= 44) return static_cast<std::uint16_t>(2522 + code);
  switch (code) {
    case 45: return 3879;
    case 46: return 3941;
    case 47: return 4300;
    case 48: return 4301;
    case 49: return 4302;
    case 50: return 4326;
    case 999: return 3955;
    default: return 0;
  }
}

// The runtime's file name: its slot of the library-name table, as the
// client's version table names it.
std::string NomRuntime() {
#if KV_WIN32
  constexpr std::int16_t kSlot = 7;
#else
  constexpr std::int16_t kSlot = 0;
#endif
  // The name lookup itself may be absent, so it is tested before the call; a null or empty name
  // falls back to kRuntime.
  const char* nom = kv::pszINS_NomDll ? kv::pszINS_NomDll(kSlot) : nullptr;
  return nom && nom[0] ? nom : kRuntime;
}

// Template n, from 1 to 6, is runtime message 2566 + n, so 2567 to 2572, just after the block of
// code messages. A runtime template replaces the built-in one and must take the same arguments in
// the same order.
std::string Modele(int n) {
  std::string t = sQFF_TexteRuntime(static_cast<std::uint16_t>(2566 + n));
  return t.empty() ? kModeles[n - 1] : t;
}

std::string TexteDuCode(std::uint16_t code) {
  std::uint16_t id = MessageDuCode(code);
  std::string t = id ? sQFF_TexteRuntime(id) : std::string();
  return t.empty() ? kIntrouvable : t;
}

// GetAttributes answers 0 on success; a directory of that name does not count as the file.
bool Existe(const std::string& path) {
  win::WORD attrib = 0;
  return win::dos::GetAttributes(path.c_str(), &attrib) == 0 && !(attrib & win::dos::ATTR_DIRECTORY);
}

// The lookup file of the log's texts: KVQF.ERR, or KVQF.USA when the
// language is not French and that file exists; in REPEXE, else in the
// Windows folder.
std::string FichierAide() {
  char langue[32], rep[261];
  win::GetProfileString("KORVAN", "LANGUAGE", "FRENCH", langue, sizeof langue);
  win::GetProfileString("KORVAN", "REPEXE", "C:\\", rep, sizeof rep);
  std::string dossier = rep;
  if (dossier.empty() || dossier.back() != '\\') dossier += '\\';
  char haut[32];
  std::strcpy(haut, langue);
  win::AnsiUpper(haut);
  const char* noms[2] = {"KVQF.ERR", "KVQF.USA"};
  bool anglais = std::strcmp(haut, "FRENCH") != 0;
  std::string windows = win::session::WindowsDirDos();
  if (windows.empty() || windows.back() != '\\') windows += '\\';
  // The folder takes priority over the language: with a language other than French, KVQF.ERR in
  // REPEXE is chosen before KVQF.USA in the Windows folder. An empty result means neither folder
  // has a lookup file.
  for (const std::string& d : {dossier, windows}) {
    if (anglais && Existe(d + noms[1])) return d + noms[1];
    if (Existe(d + noms[0])) return d + noms[0];
  }
  return {};
}

std::string Date() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  static const char* const jours[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const mois[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The names come from the fixed tables above, so the text stays English whatever the locale. The
  // day is padded with a space, not a zero.
  char out[32];
  std::snprintf(out, sizeof out, "%s %s %2d %02d:%02d:%02d %04d", jours[local.tm_wday],
                mois[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return out;
}

}  // namespace

// Asks the runtime library for message `id`; empty when the library can't be loaded, lacks
// KVRECUPDIRECT or has no such text.
std::string sQFF_TexteRuntime(std::uint16_t id) {
  std::string nom = NomRuntime();
  win::HINSTANCE h = win::GetModuleHandle(nom.c_str());
  bool charge = false;
  if (!h) {
    h = win::LoadLibrary(nom.c_str());
    // LoadLibrary answers an error code below 32 on failure, not a handle.
    if (h < 32) return {};
    charge = true;
  }
  std::string texte;
  using Recup = const char* (*)(std::uint16_t);
  if (auto f = reinterpret_cast<Recup>(win::GetProcAddress(h, "KVRECUPDIRECT"))) {
    // The text is copied, up to WSPRINTF_MAX characters, before the library is released, since the
    // pointer may lead into its memory.
    if (const char* p = f(id)) texte.assign(p, strnlen(p, win::WSPRINTF_MAX));
  }
  // Only a library loaded here is released; one that was already present keeps its reference
  // count.
  if (charge) win::FreeLibrary(h);
  return texte;
}

// Code 7 takes template 3 and message 2529, and adds the record number from the engine state.
// Codes above 49 share the QF_STATUT_HORS_TABLE text but still show their own number, except 150,
// whose template 1 takes only the file name.
int nQFF_TexteErreur(std::uint16_t code, const char* file, const char* extra, char* out,
                     std::size_t size) {
  if (!out || size == 0) return 0;
  int modele = code <= 49 ? kModeleDuCode[code] : (code == 150 ? 1 : 6);
  std::string texte = TexteDuCode(code <= 49 ? code : QF_STATUT_HORS_TABLE);
  std::string forme = Modele(modele);
  const char* nom = file ? file : "";
  const QFF_Etat& s = Etat();
  int shown = code;
  switch (modele) {
    case 1: return win::wsprintf(out, size, forme.c_str(), {nom});
    case 2: return win::wsprintf(out, size, forme.c_str(), {shown, texte, nom, s.szCheminCourant});
    case 3: return win::wsprintf(out, size, forme.c_str(), {shown, texte, nom, s.lEnregistrement});
    case 4: return win::wsprintf(out, size, forme.c_str(), {shown, texte, nom, extra ? extra : ""});
    case 5: return win::wsprintf(out, size, forme.c_str(), {shown, texte, nom});
    default: return win::wsprintf(out, size, forme.c_str(), {shown, texte});
  }
}

void vQFF_Trace(int trace, int line, const char* module, const char* detailFormat,
                std::initializer_list<win::FmtArg> args) {
  char detail[win::WSPRINTF_MAX];
  win::wvsprintf(detail, sizeof detail, detailFormat ? detailFormat : "", args.begin(), args.size());
  QFF_Etat& s = Etat();
  // Only the first error is logged; later ones are dropped until vQFF_EffaceJournal clears the
  // mark, so the root cause isn't overwritten by its consequences.
  if (s.bErreurNotee) return;
  s.bErreurNotee = 1;
  std::string aide = FichierAide();
  std::string source = module ? module : "";
  std::size_t cut = source.find_last_of("\\/");
  if (cut != std::string::npos) source.erase(0, cut + 1);
  win::AnsiUpper(source.data());

  // A null key deletes the whole section. Without this, PARAM or HELP lines of an earlier error
  // would remain beside the new one.
  win::WritePrivateProfileString(kSection, nullptr, nullptr, kJournal);
  std::string numero = std::to_string(trace);
  win::WritePrivateProfileString(kSection, "ERROR", numero.c_str(), kJournal);
  win::WritePrivateProfileString(kSection, "DATE", Date().c_str(), kJournal);
  win::WritePrivateProfileString(kSection, "MODULE",
                                 win::FormatW("%s,%d", {source, line}).c_str(), kJournal);
  if (detail[0]) win::WritePrivateProfileString(kSection, "PARAM", detail, kJournal);
  char valeur[512];
  // A default that differs from an empty value, so the loop below can tell a missing HELP key from
  // a blank line.
  constexpr const char* kAbsent = "\x01";
  valeur[0] = 0;
  if (!aide.empty())
    win::GetPrivateProfileString(numero.c_str(), "MESSAGE", "?", valeur, sizeof valeur, aide.c_str());
  win::WritePrivateProfileString(kSection, "MESSAGE", valeur[0] ? valeur : "?", kJournal);
  for (int n = 1; n <= 99 && !aide.empty(); ++n) {
    std::string cle = "HELP" + std::to_string(n);
    win::GetPrivateProfileString(numero.c_str(), cle.c_str(), kAbsent, valeur, sizeof valeur,
                                 aide.c_str());
    // Numbering must be continuous from HELP1: the first missing key ends the copy, even if higher
    // numbers exist.
    if (std::strcmp(valeur, kAbsent) == 0) break;
    win::WritePrivateProfileString(kSection, cle.c_str(), valeur, kJournal);
  }
}

// Bytes in hex without zero padding, each followed by a space: 0A FF gives "a ff ". Output stops
// at a whole byte before passing 511 characters; a null key gives an empty string.
std::string sQFF_CleHexa(const std::uint8_t* key, std::size_t length) {
  std::string out;
  char byte[4];
  for (std::size_t i = 0; key && i < length; ++i) {
    int n = std::snprintf(byte, sizeof byte, "%x ", key[i]);
    if (out.size() + static_cast<std::size_t>(n) > 511) break;
    out.append(byte, static_cast<std::size_t>(n));
  }
  return out;
}

// Erases the log only if an error was noted, and lets vQFF_Trace log again.
void vQFF_EffaceJournal() {
  QFF_Etat& s = Etat();
  if (!s.bErreurNotee) return;
  s.bErreurNotee = 0;
  vQFF_EffaceSectionJournal();
}

// Erases the section unconditionally but leaves bErreurNotee alone, so a noted error still blocks
// new traces.
void vQFF_EffaceSectionJournal() {
  win::WritePrivateProfileString(kSection, nullptr, nullptr, kJournal);
}

}  // namespace kv::qf

using namespace kv::qf;

// The caller's text buffer holds QF_TAILLE_TEXTE_ERREUR bytes.
KV_EXPORT std::int16_t WSIPERR(std::uint16_t code, const char* file, const char* extra, char* out) {
  bQFF_Demarre();
  return static_cast<std::int16_t>(nQFF_TexteErreur(code, file, extra, out, QF_TAILLE_TEXTE_ERREUR));
}

// Only ever clears the flag, for a code in kGraves; other codes leave it untouched, so the caller
// must set it beforehand.
KV_EXPORT void WSIPGRAVE(std::uint16_t code, std::int16_t* flag) {
  if (!flag) return;
  for (std::uint16_t g : kGraves)
    if (g == code) *flag = 0;
}
