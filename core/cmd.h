// Host command entry and the result block written back to the client.
#pragma once

#include <cstdint>

#include "kv/export.h"

namespace kv {

// CMD_CompteRendu: the result block, written from the first byte of the
// client's command buffer (which holds at least 253 bytes).
//   0    u8        kind: 0x80 key, 0x40 field, 0x10 text + its kind in the
//                  low four bits (0 plain, 1 int16, 2 int32, 3 real4,
//                  4 real8, 5 long text, 8 number and contents)
//   1    u8        not written
//   2    3 bytes   key, upper-cased, zero-filled
//   5   10 bytes   field name, zero-filled (no terminator at 10 characters)
//   5    u16       (long text) offset of the far pointer to the whole text
//   7    u16       (long text) its segment
//   9    u16       (long text) length of the whole text
//   15   i16       field index, -1 none
//   17  30 bytes   not written
//   47   u8        text length
//   48  205 bytes  text (no terminator unless said)
#pragma pack(push, 1)
struct CMD_CompteRendu {
  std::uint8_t cType;          // kind bits
  std::uint8_t cLibre;         // not written
  char szTouche[3];            // key
  char szChamp[10];            // field name, or the long text's pointer and length
  std::int16_t nIndice;        // field index
  std::uint8_t cReserve[30];   // not written
  std::uint8_t cLongueur;      // text length
  char szTexte[205];           // text
};
#pragma pack(pop)
static_assert(sizeof(CMD_CompteRendu) == 253);

constexpr std::uint8_t CMD_TOUCHE = 0x80;
constexpr std::uint8_t CMD_CHAMP = 0x40;
constexpr std::uint8_t CMD_TEXTE = 0x10;
constexpr std::uint16_t CMD_TEXTE_MAX = 205;

// The eight option flags of a command, in the order of the option table.
enum CMD_Option { OPT_CR, OPT_NO, OPT_CO, OPT_CY, OPT_CH, OPT_BA, OPT_RE, OPT_PA, OPT_NB };
std::int16_t* pnCMD_Option(CMD_Option option);

// Host state at client start.
void vINS_InitHote();
void vINS_RazCommande();
// The raw copy of the command (at most 255 characters) and the parse copy
// that the verb dispatcher makes (256 bytes each).
char* pszINS_CommandeBrute();
char* pszINS_CommandeAnalyse();
// The far pointer kept for the verb that shows a long text.
const char* pszINS_TexteLong();

std::int16_t nINS_ExecuteCommande(char* command);
std::int16_t nINS_ExecuteEtTrace();
std::int16_t nINS_AfficheTexteLong(const char* field, const char* text, std::uint16_t word,
                                   std::uint16_t key, std::int16_t prefixed);

// Result writers (into the current result target).
void vINS_RazResultat();
void vINS_ResultatTouche(const char* key);
void vINS_ResultatChamp(const char* field, std::int16_t index);
void vINS_ResultatTexte(const char* text, std::uint16_t width);
void vINS_ResultatTexteLargeur(const char* text, std::uint16_t width);
void vINS_ResultatTexteLong(const char* text, std::uint16_t width);
void vINS_ResultatType(std::int16_t kind, const char* text);
void vINS_ResultatEntier(std::int16_t value);
void vINS_ResultatNombre(std::int16_t value);
void vINS_ResultatNumeroContenu(const char* number, const char* contents);
CMD_CompteRendu* pstINS_Resultat();

std::int16_t bINS_FixeTraceCommandes(std::int16_t value);
std::int16_t bINS_FixeCompletionBlancs(std::int16_t value);
std::int16_t bINS_CompletionBlancs();
std::int16_t nINS_TraceCommande(const char* caption, const char* text);

}  // namespace kv

KV_EXPORT std::int16_t KVCALLC(char* command);
KV_EXPORT std::int16_t KVCALLP(char* command);
KV_EXPORT std::int16_t KVCALLVB(char* command);
KV_EXPORT std::int16_t AFFTEXTELONGC(const char* field, const char* text, std::uint16_t word,
                                     void* clientData);
KV_EXPORT std::int16_t AFFTEXTELONGP(const char* field, const char* text, std::uint16_t word,
                                     void* clientData);
KV_EXPORT std::int16_t WSIPPARTAGE(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3,
                                   std::uint16_t w4, std::uint16_t w5, std::uint16_t w6,
                                   std::uint16_t w7, std::uint16_t w8, std::uint16_t w9,
                                   std::uint16_t w10, std::uint16_t w11, std::uint16_t key,
                                   std::uint16_t unused);
KV_EXPORT std::int16_t BEXE_GETKORVANNAME(std::uint16_t key, std::uint16_t hwnd, char* out,
                                          std::int16_t length);
KV_EXPORT std::int16_t BEXE_GETKORVANNAME2(std::uint16_t hwnd, char* out, std::int16_t length);
KV_EXPORT std::uint16_t HEXE_GETHANDLEFROMKORVANNAME(std::uint16_t key, const char* name);
KV_EXPORT std::int16_t ERREURGENERALE(std::uint16_t interrupt);
