// Window titles, message bars and the command line.
#include "vazovar/fen_titres.h"

#include <cstring>

#include "core/ins.h"
#include "win/profile.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr char TITRE_FORMATE = 4, ECHAPPEMENT = 27;
const char kSansLigne[] = "###NON###";

}  // namespace

std::int16_t nFEN_FixeTitre(FEN_Contexte* w, const char* text) {
  if (!w || !w->hFenetre || !text) return 0;
  if (text[0] == TITRE_FORMATE || text[0] == ECHAPPEMENT) return 0;
  win::SetWindowText(w->hFenetre, text);
  return 1;
}

// Message bars are made with their own issue: no window has one yet.
std::int16_t nFEN_TexteBarreMessage(FEN_Contexte*, std::int16_t, std::int16_t, const char*) { return 0; }

std::int16_t nFEN_LigneCommande(char* buffer, std::int16_t n) {
  buffer[0] = 0;
  if (!bINS_ModeTest() || n <= 0) return 0;
  char line[261];
  win::GetProfileString("Korvan", "LigneDeCommande", kSansLigne, line, sizeof line);
  if (!std::strcmp(line, kSansLigne)) return 0;
  std::size_t len = strnlen(line, static_cast<std::size_t>(n));
  std::memcpy(buffer, line, len);
  buffer[len] = 0;
  return static_cast<std::int16_t>(len);
}

}  // namespace kv
