// The host command language: a client program's command strings such as
// OUVRE,LISTE.KVW or ECRAN,SAISIE/CR, parsed on the client's parse copy
// (the raw copy upper-cased, core/cmd.h) and run by the verbs
// (vazovar/cmd_verbes.cpp).
//
// A verb is found by its first four letters in the verb table, a
// sub-keyword by its first three in one of ten sub-keyword tables; both
// take their words from the message table at client start (2112, 2116 to
// 2125), so that a message library may rename them. The readers walk the
// parse copy with a cursor {position, current separator}; the same
// position in the raw copy gives the text as written. Every syntax error is
// message 1057 with the command, answered 4 (under /CR the key "*E*").
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"

namespace kv {

struct CHP_Operation;

// The reading position and the separator last reached (',', '=' or 0 at
// the end of the command).
struct CMD_Curseur {
  std::int16_t nPos;
  char cSep;
};

// A verb's or sub-keyword's handler: 3 done, 4 error reported, 2 a step
// was prepared, or another step result.
using CMD_Traitement = std::int16_t (*)(CMD_Curseur* c);

// The sub-keyword tables, in the order of their messages (2116 to 2125).
enum CMD_Table : std::int16_t {
  CMD_T_CHAMP, CMD_T_ECRAN, CMD_T_MENU, CMD_T_TOUCHES, CMD_T_TITRES, CMD_T_BIBL, CMD_T_MODE, CMD_T_OPTIONS,
  CMD_T_SOURIS, CMD_T_DEFIL, CMD_NB_TABLES
};
constexpr int CMD_NB_VERBES = 50;
constexpr std::size_t CMD_ARGUMENT = 256;  // every argument text fits 255 characters

// The handlers, fixed per row (vazovar/cmd_verbes.cpp), and the verbs'
// client state (cleared at client start).
void vCMD_InitVerbes();
CMD_Traitement pfnCMD_Verbe(int row);
CMD_Traitement pfnCMD_SousVerbe(CMD_Table table, int row);
std::int16_t nCMD_NbLignes(CMD_Table table);

// Client start: the option rows and the eleven keyword tables.
void vCMD_InitMotsCles();
// Copies a keyword message into `rows` rows of `width` characters, each
// row a zero-ended keyword (`stride` bytes a row).
void vCMD_ChargeTable(char* rows, std::uint16_t id, std::int16_t count, std::int16_t width, std::int16_t stride);
void vCMD_RazArguments();
// The keyword of a row (tests).
const char* pszCMD_Verbe(int row);
const char* pszCMD_SousVerbe(CMD_Table table, int row);

// Parses the raw copy and runs its verb.
std::int16_t nCMD_ExecuteCommande();
std::int16_t nCMD_SousCommande(CMD_Table table, CMD_Curseur* c);
// The syntax error of the command: message 1057, 4.
std::int16_t nCMD_ErreurSyntaxe();

// --- readers ---
char cCMD_Separateur(std::int16_t* pos);
// At a '/': TRUE when an option was recognised and set.
std::int16_t nCMD_LitOption(std::int16_t* pos);
// A word (`out` 256 bytes) after the expected separator; an absent one is
// an empty word when optional, else the error (FALSE).
std::int16_t bCMD_LitMot(CMD_Curseur* c, char expected, std::int16_t optional, std::int16_t upper,
                         std::int16_t slash, char* out);
std::int16_t bCMD_LitReste(CMD_Curseur* c, char expected, std::int16_t upper, char* out);
// 0 read, 1 none and optional, 2 error reported.
std::int16_t nCMD_LitNombre(CMD_Curseur* c, char expected, std::int16_t optional, std::int16_t* out);
// One of `allowed` (0 in *out when optional and absent).
std::int16_t bCMD_LitChoix(CMD_Curseur* c, const char* allowed, char expected, std::int16_t optional, char* out);
std::int16_t bCMD_FinCommande(char separator);
std::int16_t nCMD_LitIndice(const char* text);
// The window of a leading /F:name, else the current window; null when the
// named one is not open.
FEN_Contexte* pstCMD_FenetreCible(CMD_Curseur* c);

// Field references [/F:window,] name [,index] [=value].
constexpr std::uint16_t CMD_NOM_OPTIONNEL = 0x01, CMD_INDICE_OPTIONNEL = 0x02, CMD_RIEN_APRES = 0x04,
                        CMD_INDICE = 0x08, CMD_AFFECTE = 0x10, CMD_VALEUR = 0x20, CMD_MUET = 0x40,
                        CMD_GARDE_TAMPON = 0x80, CMD_NOM_BLANCS = 0x100;
// The control, with `op` prepared for it (assign under CMD_AFFECTE, read
// otherwise); `absent` (may be null) is set when the name, well read,
// designates no control.
FEN_Objet* pstCMD_LitChamp(CMD_Curseur* c, std::uint16_t flags, CHP_Operation* op, std::int16_t* absent);

// A Sarbo variable reference NAME[,i1[,i2[,i3]]][=value].
struct CMD_Variable {
  char szNom[21];
  std::uint16_t wIndices[3];   // 1-based; 0xFFFF not given
  const char* pszValeur;       // after '=', null without one
};
std::int16_t bCMD_LitVariable(const char* text, CMD_Variable* out);

// --- the host's exit keys (vazovar/cmd_sortie.cpp) ---
void vCMD_InitSortie();
// A window closing takes its exit keys with it (its handle may come again).
void vCMD_OublieSortie(win::HWND window);
// The exit keys of the current window, "NAME=A,NAME=V,..." (upper case;
// "" none); FALSE for a name or letter that is not one.
std::int16_t bCMD_FixeSortie(const char* list);
// The key a left (or right) click on a control answers ("" none); FALSE
// for a name that is not a key's.
std::int16_t bCMD_FixeSouris(std::int16_t right, const char* key);
// While the host waits in the screen's input of `window`: TRUE when the
// message ends it (the key pressed, or the click once dispatched, is the
// answer); the message is then not to be dispatched.
std::int16_t bCMD_SortieHote(FEN_Contexte* window, const fen::MSG* msg);

}  // namespace kv
