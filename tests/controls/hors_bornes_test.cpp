// What lies beyond a control's bounds. An element, option, box or pane
// that a control does not hold: a change is refused and the host's
// command answered as an error, never as done (a read answers -1), while
// the same command on one that exists is done; a refused command changes
// nothing. A text
// longer than the field of the control record it goes into is cut to it,
// the fields behind it left whole.
#include <string>

#include "controls/bul.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "vazovar/fen.h"
#include "vz.h"

namespace {

const char kFenetre[] = R"(window FICHE
size 330 300
list L 10 10 120 -1 "" rows 3
combo CO 10 80 120 -1 "" items "Lyon,Paris"
selector SE 150 10 -1 -1 "Choix" options "Oui|Non"
checkboxes CA 150 80 -1 -1 "Cases" options "Une|Deux"
tabs ONG 10 150 300 120 panes "UN;A;;;&Un;Le premier|DEUX;A;;;&Deux;Le second"
)";

TEST(HorsBornes, AnIndexOrPaneOutOfRangeIsAnErrorForEveryKind) {
  vz::Application(kFenetre);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  struct Cas {
    const char* command;
    int code;
    const char* text;  // the answer's text; null: not looked at
  };
  const Cas kCas[] = {
      {"LISTE,AJOUTE,L=Brest", 3, nullptr},
      {"LISTE,SELECT,+,L,2", 4, nullptr},
      {"LISTE,SELECT,+,L,1", 3, nullptr},
      {"LISTE,SUPPRIME,L,4", 4, nullptr},
      {"LISTE,OCCURRENCE,L", 3, "1"},
      {"LISTE,SELECT,?,L", 3, "1"},
      {"LISTE,SELECT,+,CO,3", 4, nullptr},
      {"LISTE,SUPPRIME,CO,5", 4, nullptr},
      {"AFFICHE,CO=3", 4, nullptr},
      {"AFFICHE,CO=2", 3, nullptr},
      {"LISTE,OCCURRENCE,CO", 3, "2"},
      {"LISTE,SELECT,?,CO", 3, "2"},
      {"AFFICHE,SE=3", 4, nullptr},
      {"AFFICHE,SE=2", 3, nullptr},
      {"RECUPERE,SE", 3, "2"},
      {"AFFICHE,CA,3=O", 4, nullptr},
      {"RECUPERE,CA,3", 3, "-1"},  // a read answers none
      {"AFFICHE,CA,2=O", 3, nullptr},
      {"RECUPERE,CA,2", 3, "1"},
      {"AFFICHE,ONG=3", 4, nullptr},
      {"AFFICHE,ONG=0", 4, nullptr},
      {"AFFICHE,ONG=2", 3, nullptr},
      {"RECUPERE,ONG", 3, "2"},
  };
  for (const Cas& c : kCas) {
    kvhost::Reponse r = client.Send(c.command);
    EXPECT_EQ(r.code, c.code) << c.command << ": " << r.text;
    if (c.text) {
      EXPECT_EQ(r.text, c.text) << c.command;
    }
  }
  client.Send("FERME");
}

TEST(HorsBornes, TextsLongerThanTheirFieldsAreCut) {
  vz::Application(kFenetre);
  vz::Client client;
  ASSERT_EQ(client.Send("OUVRE/CR,FICHE.KVW").code, 3);
  win::HWND list = vz::Handle(client.Key(), "FICHE.L"), tab = vz::Handle(client.Key(), "FICHE.ONG");
  ASSERT_TRUE(list && tab);
  const std::string wide(300, 'w');
  vz::DansClient(list, [&](void* record) {
    auto* o = static_cast<kv::FEN_Objet*>(record);
    const std::uint16_t bound = o->stEntete.wTypeLie;
    const std::int16_t pane = o->stEntete.nPage;
    std::string text = wide;
    kv::nBUL_ParametreBulle(kv::pstBUL_Bulle(), o, text.data(), 0, 0, 2);
    char back[400] = {};
    EXPECT_EQ(kv::nBUL_ParametreBulle(kv::pstBUL_Bulle(), o, back, sizeof back - 1, 0, 0), kv::BUL_TEXTE);
    EXPECT_EQ(std::string(back), wide.substr(0, kv::BUL_TEXTE));
    EXPECT_EQ(o->stEntete.wTypeLie, bound);
    EXPECT_EQ(o->stEntete.nPage, pane);
    return 0;
  });
  vz::DansClient(tab, [&](void* record) {
    auto* o = static_cast<kv::FEN_Objet*>(record);
    EXPECT_EQ(kv::nONG_FixeTextePage(o, 0, wide.c_str()), 1);
    const kv::ONG_Page* pages = kv::pstONG_Pages(o);
    EXPECT_EQ(std::string(pages[0].szLegende), wide.substr(0, sizeof pages[0].szLegende - 1));
    EXPECT_EQ(std::string(pages[1].szLegende), "&Deux") << "the next pane is whole";
    return 0;
  });
  client.Send("FERME");
}

}  // namespace
