// Run-time errors: the gate, the composed report, its box, the error
// location, and the consistency-check report.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/msg.h"
#include "sb/etat.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace kv {
namespace {

// An empty text is returned as it is, since stepping over its terminator would leave the string.
const char* Texte(std::uint16_t id) {
  const char* t = pszMSG_TexteBrut(id);
  return *t ? t + 1 : t;  // past the severity digit
}

// Composes into the error buffer; `line2710` is the line of an unknown
// identifier (error 2710 reported at binding), 0 otherwise.
void Compose(std::uint16_t id, const char* detail, const char* location, std::uint16_t line2710) {
  // Writes the report into the state's buffer and records the error number, without showing
  // anything. A module fixed by vWrFixeLocalisation takes precedence over the running one, and
  // with neither the report has no heading.
  WR_Etat& e = E();
  const void* module = e.pLocModule ? e.pLocModule : e.r.pModule;
  e.wDerniereErreur = id;
  std::string s;
  if (module) {
    std::uint16_t line = e.wLocLigne;
    // The line of the unknown identifier replaces the current one, and the location text is
    // dropped.
    if (id == 2710 && line2710) {
      line = line2710;
      location = nullptr;
    }
    if (e.pLocModule) {
      // With a fixed module the heading names the procedure alone, even if a line was given.
      line = 0;
    } else if (!line && e.r.pCode) {
      auto off = static_cast<std::uint16_t>(e.r.ip - e.r.pCode);
      // The look-up uses the byte before ip; at offset 0 the subtraction would wrap to 65535.
      line = nWrLigneDeCode(module, off ? static_cast<std::uint16_t>(off - 1) : 0);
    }
    char buf[200];
    if (line) std::snprintf(buf, sizeof buf, "Erreur \xE0 la ligne n\xB0 %u de la proc\xE9" "dure '%s':", line,
                            pszWrNomAffiche(module));
    else std::snprintf(buf, sizeof buf, "Erreur dans la proc\xE9" "dure '%s':", pszWrNomAffiche(module));
    s = buf;
    s += "\n";
  }
  if (id != 1) s += Texte(id);
  if (detail && *detail) {
    // Error 1 has no text of its own: the detail is the whole message. For the others it follows
    // in parentheses.
    if (id == 1) s += detail;
    else (s += " (") += detail, s += ")";
  }
  if (location && *location) ((s += "\n") += Texte(2579)) += " ", s += location;
  std::snprintf(e.szErreur, sizeof e.szErreur, "%s", s.c_str());
}

std::int16_t Rapporte(std::uint16_t id, const char* detail, const char* location, std::uint16_t line2710) {
  // The texts may lie in the message layer's buffer, which the next look-up
  // overwrites.
  std::string d = detail ? detail : "", l = location ? location : "";
  // The gate comes first: when it refuses, the previous message and error number stay as they
  // were.
  if (!bWrLeveErreur(id)) return 0;
  vWrEcritNatifs(E());
  Compose(id, d.c_str(), location ? l.c_str() : nullptr, line2710);
  nWrAfficheErreur(E().szErreur);
  // The gate is called again with 0 after the box has closed. nWrErreurQF follows the same
  // sequence, so keep both calls around the box.
  bWrLeveErreur(0);
  return 0;
}

}  // namespace

// Here detail and location are message numbers, 0 meaning none. Each text is copied before the
// next look-up can overwrite it.
std::int16_t nWrErreur(std::uint16_t id, std::uint16_t detail, std::uint16_t location) {
  std::string d = detail ? Texte(detail) : "";
  std::string l = location ? Texte(location) : "";
  return Rapporte(id, d.c_str(), l.c_str(), 0);
}

std::int16_t nWrErreurTexte(std::uint16_t id, const char* detail, const char* location) {
  return Rapporte(id, detail, location, 0);
}

// The line counts for error 2710 alone; Compose ignores it for other numbers.
std::int16_t nWrErreurLigne(std::uint16_t id, const char* detail, std::uint16_t line) {
  return Rapporte(id, detail, nullptr, line);
}

// Reports, then leaves by the trap, so control does not come back to the caller. The trap is
// thrown even when the gate refused the report.
void Echec(std::uint16_t id, std::uint16_t detail, std::uint16_t location) {
  nWrErreur(id, detail, location);
  throw WR_Trap{5};
}

void EchecTexte(std::uint16_t id, const char* detail, std::uint16_t location) {
  // Copied before the location is looked up, because detail may point into the message layer's
  // buffer.
  std::string d = detail ? detail : "";
  std::string l = location ? Texte(location) : "";
  nWrErreurTexte(id, d.c_str(), location ? l.c_str() : nullptr);
  throw WR_Trap{5};
}

namespace {

// Appends the details the engine logged in KV.INI [DURAREDAZ], unless
// WIN.INI [KORVAN] QFERREUR begins with 'N' or nothing was logged. The
// report is bounded: what does not fit in 2,000 characters is cut.
void DetailsMoteur(std::string& s) {
  char v[256];
  win::GetProfileString("KORVAN", "QFERREUR", "?", v, sizeof v);
  if (v[0] == 'N' || v[0] == 'n') return;
  // Every reading reuses v, hence the returned copy. A missing key reads as "?".
  auto lit = [&](const char* key) {
    win::GetPrivateProfileString("DURAREDAZ", key, "?", v, sizeof v, "KV.INI");
    return std::string(v);
  };
  std::string err = lit("ERROR");
  if (err == "?") return;
  s += "\n" + std::string(Texte(4009)) + "\n";
  s += "\nNum\xE9ro interne=" + err + "\n";
  s += "Module=" + lit("MODULE") + "\n";
  s += "Param\xE8tres=" + lit("PARAM") + "\n";
  s += "Message=" + lit("MESSAGE") + "\n\n";
  // The help lines are numbered from HELP1, and the first gap ends the list.
  for (int i = 1; i <= 99; ++i) {
    std::string h = lit(("HELP" + std::to_string(i)).c_str());
    if (h == "?") break;
    s += h + "\n";
  }
}

}  // namespace

// Kinds 1 to 6 select a text from the table, so kind 3 shows 2602; other kinds show the engine's
// own text. The state's buffer receives just the heading composed for 2608, while the statement
// and the engine's details appear in the box alone.
std::int16_t nWrErreurQF(std::int16_t kind, const char* statement, const char* engineText) {
  if (!bWrLeveErreur(2608)) return 0;
  static const std::uint16_t kTextes[] = {2603, 2604, 2602, 2605, 2606, 2607};
  std::string main = kind >= 1 && kind <= 6 ? Texte(kTextes[kind - 1]) : (engineText ? engineText : "");
  Compose(2608, nullptr, nullptr, 0);
  std::string s = std::string(E().szErreur) + " " + (statement ? statement : "") + ":\n" + main;
  DetailsMoteur(s);
  if (s.size() > 2000) s.resize(2000);
  nWrAfficheErreur(s.c_str());
  bWrLeveErreur(0);
  return 0;
}

// For callers that want the message in the buffer without the gate or the box.
void vWrComposeErreur(std::uint16_t id, const char* detail, const char* location) {
  Compose(id, detail, location, 0);
}

// Shows the text and returns the button pressed. The extra question and the Yes/No buttons appear
// when a program is running in debug mode; otherwise there is just OK.
std::int16_t nWrAfficheErreur(const char* text) {
  WR_Etat& e = E();
  // The copy is taken before the title is looked up, and its limit applies before the debug
  // question is added, so a long report cannot cut the question off.
  std::string s(text, strnlen(text, 2000));
  std::string title = Texte(2580);
  if (e.r.pModule && e.bDebug) {
    ((((s += "\n\n") += Texte(4009)) += "\n\n") += Texte(4010));
    return static_cast<std::int16_t>(
        win::MessageBox(0, s.c_str(), title.c_str(), win::MB_YESNO | win::MB_ICONHAND | win::MB_TASKMODAL));
  }
  return static_cast<std::int16_t>(
      win::MessageBox(0, s.c_str(), title.c_str(), win::MB_OK | win::MB_ICONHAND | win::MB_TASKMODAL));
}

// The limit is lowered to leave room for the terminator, and a null text empties the buffer.
void vWrCopieMessageErreur(const char* text, std::size_t max) {
  char* d = E().szErreur;
  if (max > sizeof E().szErreur - 1) max = sizeof E().szErreur - 1;
  std::size_t n = strnlen(text ? text : "", max);
  std::memcpy(d, text ? text : "", n);
  d[n] = 0;
}

const char* pszWrMessageErreur() { return E().szErreur; }

// A null module or a zero line leaves the stored one in place, so the two can be set in separate
// calls.
void vWrFixeLocalisation(const void* module, std::uint16_t line) {
  WR_Etat& e = E();
  if (module) e.pLocModule = module;
  if (line) e.wLocLigne = line;
}

// The message goes too, but the last error number remains readable.
void vWrEffaceLocalisation() {
  WR_Etat& e = E();
  e.pLocModule = nullptr;
  e.wLocLigne = 0;
  e.szErreur[0] = 0;
}

// A fixed module answers 1 and no running module -1. A stored line comes before the one computed
// from the code position.
std::int16_t nWrLigneEnCours() {
  WR_Etat& e = E();
  if (e.pLocModule) return 1;
  if (!e.r.pModule) return -1;
  if (e.wLocLigne) return static_cast<std::int16_t>(e.wLocLigne);
  return static_cast<std::int16_t>(nWrLigneDeCode(e.r.pModule, static_cast<std::uint16_t>(lWrPositionCode())));
}

// Records error 2778 directly, with neither gate nor box, then leaves by the trap.
void vWrInterruptionUtilisateur() {
  WR_Etat& e = E();
  e.wDerniereErreur = 2778;
  vWrCopieMessageErreur(Texte(2778));
  // Stored before the throw, so nWrLigneEnCours can give this line without relying on the code
  // position later.
  if (e.r.pModule) e.wLocLigne = nWrLigneDeCode(e.r.pModule, static_cast<std::uint16_t>(lWrPositionCode()));
  if (e.pStatut) *e.pStatut |= ST_ERREUR;
  throw WR_Trap{5};
}

std::uint16_t wWrDerniereErreur() { return E().wDerniereErreur; }

std::int16_t nWrProbleme(const char* expression, const char* file, std::uint16_t line) {
  // Going on after a failed check would run on corrupt state: the box only
  // informs, and the run always ends with internal error 2627.
  char text[600];
  std::snprintf(text, sizeof text,
                "Veuillez noter le texte suivant et pr\xE9venir le fabricant:\n\n%s\nFichier %s, ligne %u\n\n"
                "L'ex\xE9" "cution s'arr\xEAte sur une erreur interne.",
                expression, file, line);
  win::MessageBox(0, text, "Probl\xE8me d\xE9tect\xE9 par le Sarbo", win::MB_OK | win::MB_ICONHAND | win::MB_SYSTEMMODAL);
  // After the box, the failure also goes through the ordinary report, which records 2627 as the
  // last error.
  nWrErreurTexte(2627, nullptr, nullptr);
  return win::IDYES;
}

// The throw keeps execution from returning to the code whose check failed.
void Probleme(const char* expression, const char* file, int line) {
  nWrProbleme(expression, file, static_cast<std::uint16_t>(line));
  throw WR_Trap{5};
}

}  // namespace kv
