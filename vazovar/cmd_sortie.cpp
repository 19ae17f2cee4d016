// The keys that end the screen's input for the host: "Sortie,ESC=A,TF9=V"
// names keys whose press ends ECRAN,SAISIE with the key's name as the
// answer, before any control sees it (the letter after each, A or V, is
// checked; both end the input as it stands); "souris,klick=KEY" and
// "souris,droit=KEY" name the key that a left or right click on a control
// of the window answers, once the control has taken the click. They belong
// to the window that was current when they were given: another window's
// input does not see them, and giving them for another window forgets the
// first one's.
#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "kv/segment.h"
#include "vazovar/cmd.h"
#include "vazovar/fen_forme.h"
#include "win/input.h"
#include "win/keyboard.h"

namespace kv {
namespace {

constexpr int NB_TOUCHES = 40;
constexpr std::size_t NOM = 4;  // an answer's three letters and a zero

struct SortieGlobals {
  win::HWND hFenetre;                 // the window they were given for
  std::int16_t nTouches;
  char szTouches[NB_TOUCHES][NOM];    // the exit keys' names
  char szClic[NOM], szDroit[NOM];       // the keys a left and a right click answer
};
win::PerClient<SortieGlobals> g(KvSegment());

// The keys that have a name, without Shift, Ctrl or Alt.
struct NomTouche {
  const char* nom;
  win::UINT vk;
};
constexpr NomTouche kNoms[] = {
    {"ESC", win::VK_ESCAPE}, {"RET", win::VK_RETURN}, {"TAB", win::VK_TAB},   {"BAC", win::VK_BACK},
    {"DEL", win::VK_DELETE}, {"INS", win::VK_INSERT}, {"HOM", win::VK_HOME},  {"END", win::VK_END},
    {"PGU", win::VK_PRIOR},  {"PGD", win::VK_NEXT},   {"FLH", win::VK_UP},    {"FLB", win::VK_DOWN},
    {"FLG", win::VK_LEFT},   {"FLD", win::VK_RIGHT},
};

// The virtual key of a name ("TF1" to "TF9" the function keys: an answer
// has three letters), 0 none.
win::UINT Virtuelle(const char* name) {
  for (const NomTouche& k : kNoms)
    if (!std::strcmp(name, k.nom)) return k.vk;
  if (name[0] == 'T' && name[1] == 'F' && name[2] >= '1' && name[2] <= '9' && !name[3])
    return win::VK_F1 + static_cast<win::UINT>(name[2] - '1');
  return 0;
}

// The name of a key pressed alone, "" none.
void Nom(win::UINT vk, char* out) {
  out[0] = 0;
  if (win::GetKeyState(win::VK_SHIFT) < 0 || win::GetKeyState(win::VK_CONTROL) < 0 || win::GetKeyState(win::VK_MENU) < 0)
    return;
  for (const NomTouche& k : kNoms)
    if (k.vk == vk) {
      std::memcpy(out, k.nom, 4);  // three letters and the zero
      return;
    }
  if (vk >= win::VK_F1 && vk < win::VK_F1 + 9) std::snprintf(out, NOM, "TF%u", static_cast<unsigned>(vk - win::VK_F1 + 1));
}

// The settings for the current window: another window's are forgotten.
SortieGlobals* Pour(bool make) {
  const FEN_Contexte* w = pstFEN_ContexteCourantValide();
  win::HWND h = w ? w->hFenetre : 0;
  SortieGlobals& s = *g;
  if (s.hFenetre != h || !h) {
    if (!make) return nullptr;
    s = SortieGlobals{};
    s.hFenetre = h;
  }
  return h ? &s : nullptr;
}

}  // namespace

void vCMD_InitSortie() { *g = SortieGlobals{}; }

void vCMD_OublieSortie(win::HWND window) {
  if (g->hFenetre == window) vCMD_InitSortie();
}

std::int16_t bCMD_FixeSortie(const char* list) {
  SortieGlobals* s = Pour(true);
  char read[NB_TOUCHES][NOM];
  std::int16_t n = 0;
  for (const char* p = list; *p;) {
    std::size_t len = std::strcspn(p, ",");
    const char* eq = static_cast<const char*>(std::memchr(p, '=', len));
    std::size_t name = eq ? static_cast<std::size_t>(eq - p) : len;
    char key[NOM] = {};
    if (name == 0 || name >= NOM || n >= NB_TOUCHES) return 0;
    std::memcpy(key, p, name);
    char mode = eq && eq + 1 < p + len ? eq[1] : 'V';
    if (!Virtuelle(key) || (mode != 'A' && mode != 'V') || (eq && eq + 2 != p + len)) return 0;
    std::memcpy(read[n++], key, NOM);
    p += len;
    if (*p) ++p;
  }
  if (!s) return 1;
  s->nTouches = n;
  std::memcpy(s->szTouches, read, NOM * static_cast<std::size_t>(n));
  return 1;
}

std::int16_t bCMD_FixeSouris(std::int16_t right, const char* key) {
  if (key[0] && (std::strlen(key) >= NOM || !Virtuelle(key))) return 0;
  if (SortieGlobals* s = Pour(true)) std::strncpy(right ? s->szDroit : s->szClic, key, NOM - 1);
  return 1;
}

std::int16_t bCMD_SortieHote(FEN_Contexte* w, const fen::MSG* msg) {
  SortieGlobals* s = Pour(false);
  if (!s || !w || w->hFenetre != s->hFenetre) return 0;
  if (msg->hwnd != w->hFenetre && !win::IsChild(w->hFenetre, msg->hwnd)) return 0;
  if (msg->message == win::WM_KEYDOWN) {
    char name[NOM];
    Nom(static_cast<win::UINT>(msg->wParam), name);
    for (std::int16_t i = 0; name[0] && i < s->nTouches; ++i) {
      if (std::strcmp(s->szTouches[i], name)) continue;
      vINS_ResultatTouche(name);
      return 1;
    }
    return 0;
  }
  const bool left = msg->message == win::WM_LBUTTONUP, right = msg->message == win::WM_RBUTTONUP;
  const char* key = left ? s->szClic : right ? s->szDroit : "";
  if (!key[0] || msg->hwnd == w->hFenetre) return 0;
  // The control takes its click (a list its row) before the input ends.
  char answer[NOM];
  std::memcpy(answer, key, NOM);
  fen::Distribue(msg);
  vINS_ResultatTouche(answer);
  return 1;
}

}  // namespace kv
