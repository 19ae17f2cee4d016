// Field operations on labels, input fields, buttons and scroll bars, one
// table of steps run in turn on a loaded window: values shown through
// date, time and numeric masks, a date typed in part completed from today
// and a number typed bare put in its mask's form when the field is
// reformatted, empty and reset values in the mask's picture, captions,
// hidden values, a label's caption reset to the window file's, a scroll
// bar's position kept in its range.
#include <cstdio>
#include <string>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/masque/msq.h"
#include "sb/sb.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/memory.h"
#include "win/window.h"

namespace {

constexpr int TEXTE_TAPE = -1;  // the step puts the text in the field as typed

struct Pas {
  const char* name;
  int code;
  const char* value;  // the value assigned (or typed); null: none
  const char* shown;  // the control's text afterwards; null: not looked at
  const char* read;   // what operation 3 (or 50 for a caption) reads; null: not read
};

// What a read gives: operation 3 into a buffer; a caption (50) as the
// running built-in's result, a dynamic string.
std::string Lit(kv::FEN_Objet* o, std::int16_t code) {
  kv::CHP_Valeur room(std::string(300, ' ').c_str());
  kv::CHP_Operation op{};
  kv::FEN_Objet* target = kv::pstCHP_PrepareManip(code, -1, o, &op);
  op.lpValeur = room.lp();
  std::uint8_t type = 0;
  std::uint16_t result = 0;
  kv::lCHP_FixeResultat(&type, &result, 0);
  kv::nCHP_Manip(target, &op, 0);
  kv::lCHP_FixeResultat(nullptr, nullptr, 0);
  if (code != kv::CHP_LIBELLE) return static_cast<const char*>(win::PtrFromFar(room.lp()));
  std::string text = result ? std::string(kv::pWrTexteChaine(result), kv::wWrLongueurChaine(result)) : "";
  if (result) kv::vWrLibereTemporaire(result);
  return text;
}

TEST(Operations, LabelsFieldsButtonsAndScrollBarsChangedAndRead) {
  vz::Application(R"(window FICHE
size 300 220
label LIB 10 10 120 16 "Initial"
field TXT 80 30 150 -1 "Texte :"
field DAT 80 60 150 -1 "Date :" kind date mask 2
field HEU 80 90 150 -1 "Heure :" kind time mask 2
field NUM 80 120 150 -1 "Montant :" kind numeric mask "+9.999,99" intl
button BOU 10 160 80 24 "&Bouton"
scrollbar ASC 10 195 130 -1 range 0 10 page 4 horizontal
)");
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  const kv::MSQ_Jour today = kv::stMSQ_Aujourdhui();
  char completed[32];
  std::snprintf(completed, sizeof completed, "12/%02d/%04d", today.nMois, today.nAnnee);
  const Pas kPas[] = {
      {"LIB", kv::CHP_AFFECTE, "Nouveau", "Nouveau", "Nouveau"},
      {"LIB", kv::CHP_LIBELLE, nullptr, nullptr, "Nouveau"},
      {"LIB", kv::CHP_RAZ, nullptr, "Initial", "Initial"},
      {"TXT", kv::CHP_AFFECTE, "Dupont", "Dupont", "Dupont"},
      {"TXT", kv::CHP_LIBELLE, nullptr, "Dupont", "Texte :"},
      {"TXT", kv::CHP_CACHE, nullptr, "**********", "**********"},
      {"TXT", kv::CHP_RAZ, nullptr, "", ""},
      // Dates: digits placed in the mask's positions whatever separates
      // them; a day alone completed from today; a two-digit year in a
      // four-digit mask takes the century; emptied, the picture shows.
      {"DAT", kv::CHP_AFFECTE, "31122026", "31/12/2026", "31/12/2026"},
      {"DAT", kv::CHP_MODIFIE, "01-02-2003", "01/02/2003", nullptr},
      {"DAT", TEXTE_TAPE, "12/__/____", nullptr, nullptr},
      {"DAT", kv::CHP_REFORMATE, nullptr, completed, completed},
      {"DAT", TEXTE_TAPE, "29/02/00__", nullptr, nullptr},
      {"DAT", kv::CHP_VALIDE, nullptr, "29/02/2000", nullptr},
      {"DAT", kv::CHP_VIDE, nullptr, "__/__/____", nullptr},
      {"DAT", TEXTE_TAPE, "", nullptr, nullptr},
      {"DAT", kv::CHP_REFORMATE, nullptr, "", nullptr},  // nothing typed stays empty
      {"HEU", kv::CHP_AFFECTE, "0930", "09:30:__", nullptr},
      {"HEU", kv::CHP_REFORMATE, nullptr, "09:30:00", "09:30:00"},
      // Numbers: the value's point read as the decimal separator, the
      // groups and decimals of the mask; reset shows zero in that form;
      // too wide for the mask, "+++"; typed bare, reformatted.
      {"NUM", kv::CHP_AFFECTE, "1234.5", "1.234,50", "1.234,50"},
      {"NUM", kv::CHP_AFFECTE, "-7", "-7,00", nullptr},
      {"NUM", kv::CHP_RAZ, nullptr, "0,00", nullptr},
      {"NUM", kv::CHP_AFFECTE, "123456", "+++", nullptr},
      {"NUM", TEXTE_TAPE, "-12,5", nullptr, nullptr},
      {"NUM", kv::CHP_REFORMATE, nullptr, "-12,50", "-12,50"},
      {"NUM", TEXTE_TAPE, "999999", nullptr, nullptr},
      {"NUM", kv::CHP_REFORMATE, nullptr, "999999", nullptr},  // too wide: kept as typed
      {"BOU", kv::CHP_AFFECTE, "Autre", "Autre", "Autre"},
      {"BOU", kv::CHP_LIBELLE, nullptr, nullptr, "Autre"},
      // A scroll bar's value is its position, kept in its range.
      {"ASC", kv::CHP_AFFECTE, "7", nullptr, "7"},
      {"ASC", kv::CHP_AFFECTE, "15", nullptr, "10"},
      {"ASC", kv::CHP_RAZ, nullptr, nullptr, "0"},
  };
  for (const Pas& p : kPas) {
    SCOPED_TRACE(std::string(p.name) + " " + std::to_string(p.code) + " " + (p.value ? p.value : ""));
    win::HWND h = vz::Handle(client.Key(), (std::string("FICHE.") + p.name).c_str());
    ASSERT_TRUE(h);
    vz::DansClient(h, [&](void* record) {
      auto* o = static_cast<kv::FEN_Objet*>(record);
      win::HWND control = o->hControle ? o->hControle : o->hObjet;
      if (p.code == TEXTE_TAPE) {
        win::SetWindowText(control, p.value);
        return 0;
      }
      kv::CHP_Valeur value(p.value ? p.value : "");
      kv::CHP_Operation op{};
      kv::FEN_Objet* target = kv::pstCHP_PrepareManip(static_cast<std::int16_t>(p.code), -1, o, &op);
      op.lpValeur = value.lp();
      EXPECT_EQ(kv::nCHP_Manip(target, &op, 0), 3);
      EXPECT_FALSE(op.wControle & kv::CHP_REFUSE);
      if (p.shown) {
        EXPECT_EQ(vz::Texte(control), p.shown);
      }
      if (p.read) {
        EXPECT_EQ(Lit(o, p.code == kv::CHP_LIBELLE ? kv::CHP_LIBELLE : kv::CHP_TEXTE), p.read);
      }
      return 0;
    });
  }
  client.Send("FERME");
}

}  // namespace
