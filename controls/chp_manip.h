// Field operations: every change or reading of a control that does not
// come from the user goes through one operation record, CHP_Operation,
// handed to nCHP_Manip, which calls the handler of the control's type.
// Results go to the running Sarbo built-in (a typed value, through the
// result target set by lCHP_FixeResultat) or, with the host flag, to the
// host command's result block.
//
// Operation codes: 1 assign, 2 read (typed result), 3 read as text into the
// buffer, 4 raw text, 5 modify, 6 add, 7 insert, 8 delete, 9 delete all,
// 10 position, 11 display state, 20 to 24 selections, 30 column, 31 search,
// 32 count, 33 to 36 tables, 37 reformat, 38 validate, 39 and 40 reload,
// 50 caption, 60 hidden value, 70 to 72 clipboard, 80 reset, 81 fill at
// opening, 82 table sum, 84 table mode.
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "win/types.h"

namespace kv {

struct FEN_Objet;

#pragma pack(push, 1)
struct CHP_Operation {
  std::int16_t nCode;          // operation code
  std::int16_t nIndice;        // element, option, row or box, 0-based; negative: the current one
  std::int16_t nDebut;         // search start (operation 31)
  win::FARPTR lpValeur;        // value text, buffer of a read, or an index list
  std::uint16_t wOptions;      // option bits; operation 11: new state (low byte), old state (high)
  std::uint16_t wControle;     // operation 11: 0x01 windows follow, 0x02 store, 0x04 hide, 0x08 inactive
                               // stays enabled; 0x0100 refused
};
#pragma pack(pop)

enum : std::int16_t {
  CHP_AFFECTE = 1, CHP_LIT = 2, CHP_TEXTE = 3, CHP_BRUT = 4, CHP_MODIFIE = 5, CHP_AJOUTE = 6, CHP_INSERE = 7,
  CHP_SUPPRIME = 8, CHP_VIDE = 9, CHP_POSITION = 10, CHP_ETAT = 11, CHP_SELECTION = 20, CHP_CHERCHE = 31,
  CHP_COMPTE = 32, CHP_REAFFICHE = 35, CHP_REFORMATE = 37, CHP_VALIDE = 38, CHP_LIBELLE = 50, CHP_CACHE = 60,
  CHP_RAZ = 80, CHP_REMPLIT = 81,
};
constexpr std::uint16_t CHP_REFUSE = 0x0100;
constexpr std::uint16_t CHP_OPT_RAZ = 0x01;
constexpr std::uint16_t CHP_OPT_PREFIXE = 0x02;
constexpr std::uint16_t CHP_OPT_LISTE = 0x04;
constexpr std::uint16_t CHP_OPT_VALEUR = 0x10;
constexpr std::uint16_t CHP_OPT_PROPRIETE = 0x20;

// Fills an operation for a control (the index made 0-based); the control
// to run on (for repeated input fields, the addressed element).
FEN_Objet* pstCHP_PrepareManip(std::int16_t code, std::int16_t index, FEN_Objet* object, CHP_Operation* op);
// 3 done (2 from the tables' handlers when they prepared a step); with
// `host` the results go to the host's result block.
std::int16_t nCHP_Manip(FEN_Objet* object, CHP_Operation* op, std::int16_t host);
// Operation 81 (option 0x01) on every control of a window, in tab order.
void vFEN_OperationTousChamps(FEN_Objet* head);
// The option bits host commands OR into every operation they build.
std::int16_t nCHP_FixeModeManip(std::int16_t flags);
std::int16_t nCHP_ModeManip();
// Where a built-in's result goes: its type byte, its value and the string
// space of the running call (zeros clear it).
void lCHP_FixeResultat(std::uint8_t* type, void* value, std::uint16_t space);
std::int16_t nCHP_ResultatTexte(const char* text, std::uint16_t length);
std::int16_t nCHP_ResultatEntier(std::int16_t value);
std::int16_t nCHP_ResultatLong(std::int32_t value);
// The no-trailing-blank mode of field values; returns the previous mode.
std::int16_t nCHP_FixeSansEspace(std::int16_t mode);
std::int16_t nCHP_SansEspace();
// An assignment by value: a list or combo bound to a text item or
// variable (its link resolved) selects the element whose text equals the
// value, rather than reading it as an element number.
bool bCHP_AffectationParValeur(const FEN_Objet* object, const CHP_Operation* op);
// Operation 11 with the focus moved on (a next-field event) when the
// focused current control of its window becomes unusable.
std::int16_t nCHP_ChangeEtat(FEN_Objet* object, std::uint8_t old, std::uint8_t bits, std::int16_t index,
                             std::uint16_t control);

// What the handlers of the kinds in files of their own share: the value
// text (`size` bytes of it readable), a read's result (to the buffer, the
// host or the built-in), and the common handler.
char* pszCHP_ValeurOperation(const CHP_Operation* op, std::uint32_t size = 1);
std::int16_t nCHP_ResultatOperation(const CHP_Operation* op, const char* text, std::int16_t host);
std::int16_t nCHP_ManipCommune(FEN_Objet* object, CHP_Operation* op, std::int16_t host);
// Combo boxes (controls/chp_manip_combo.cpp).
std::int16_t nCHP_ManipCombo(FEN_Objet* object, CHP_Operation* op, std::int16_t host);

// The far value an operation takes for a text held anywhere: the text's
// own far address when it lies in a global block, else the address of a
// copy in a block of its own, kept while this lives (a text on the stack
// or in a string has no far address: it would read as empty). `lp` is 0
// for a null text or when no copy could be made.
class CHP_Valeur {
 public:
  explicit CHP_Valeur(const char* text);
  ~CHP_Valeur();
  CHP_Valeur(const CHP_Valeur&) = delete;
  CHP_Valeur& operator=(const CHP_Valeur&) = delete;
  win::FARPTR lp() const { return lp_; }

 private:
  win::HGLOBAL copy_ = 0;
  win::FARPTR lp_ = 0;
};

// Helpers built on operations: the text of a control into `out` (`size`
// bytes), and a text shown in it.
std::int16_t bCHP_LitTexte(FEN_Objet* object, char* out, std::uint16_t size);
std::int16_t bCHP_FixeTexte(FEN_Objet* object, const char* text);

}  // namespace kv
