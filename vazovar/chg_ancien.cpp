// Window files of the older layout converted at loading.
#include "vazovar/chg_ancien.h"

#include <cstring>

#include "core/prj.h"
#include "vazovar/chg_format.h"

namespace kv {
namespace {

constexpr std::uint16_t CONVERTIES = 651;   // i16 run: the entries were converted
constexpr std::uint16_t PREPAREES = 1744;   // u8 run: the entries were prepared
constexpr std::uint16_t COMMUN_PRET = 234;  // u8 run: the common record was prepared
constexpr std::uint16_t ANCIENNE = 41;      // an older entry's size
constexpr std::uint16_t ANCIEN_NOM = 11, CHAMPS = 30;

struct Objet {
  std::uint8_t* p = nullptr;
  std::uint16_t n = 0;
};

Objet Lit(dyn::Espace e, DYN_HandleObjet h) {
  if (!e || !h || !bCHG_HandleValide(e, h)) return {};
  return {static_cast<std::uint8_t*>(dyn::pDynObjet(e, h)), dyn::nDynTaille(e, h)};
}

std::uint16_t Mot(const Objet& o, std::uint16_t at) { return chg::LitChamp<std::uint16_t>(o.p, o.n, at); }

// Each entry's handle in turn; the list is found again for each, since
// widening an entry may move the space's objects.
template <class F>
void ChaqueEntree(dyn::Espace champ, DYN_HandleObjet root, F f) {
  const Objet top = Lit(champ, root);
  const DYN_HandleObjet list = Mot(top, 2);
  std::uint16_t count = Mot(top, 4);
  if (const std::uint16_t n = Lit(champ, list).n; count > n / 2) count = static_cast<std::uint16_t>(n / 2);
  for (std::uint16_t i = 0; i < count; ++i) f(Mot(Lit(champ, list), static_cast<std::uint16_t>(2 * i)));
}

// A text of at most `width` bytes at `from` moved to `to` (as much as
// fits in `room` bytes with its end), both within the record.
void Deplace(const Objet& o, std::uint16_t from, std::size_t width, std::uint16_t to, std::size_t room) {
  if (!o.p || from >= o.n || to >= o.n) return;
  if (room > static_cast<std::size_t>(o.n - to)) room = o.n - to;
  std::size_t max = static_cast<std::size_t>(o.n - from) < width ? static_cast<std::size_t>(o.n - from) : width;
  std::size_t len = strnlen(reinterpret_cast<const char*>(o.p + from), max);
  std::size_t n = len < room - 1 ? len : room - 1;
  char text[262];
  std::memcpy(text, o.p + from, n);
  text[n] = 0;
  std::memset(o.p + from, 0, len < max ? len + 1 : len);
  std::memcpy(o.p + to, text, n + 1);
}

}  // namespace

bool bCHG_DescriptionAncienne(const std::uint8_t* description, std::uint16_t size) {
  return description && size > chg::fen::NOM && description[chg::fen::NOM] == 0;
}

void vCHG_ConvertitEntrees(std::uint8_t* description, dyn::Espace champ, DYN_HandleObjet root) {
  std::int16_t done = 0;
  std::memcpy(&done, description + CONVERTIES, 2);
  if (done) return;
  ChaqueEntree(champ, root, [&](DYN_HandleObjet h) {
    if (!bCHG_HandleValide(champ, h)) return;
    if (dyn::nDynTaille(champ, h) < chg::entree::TAILLE) {
      if (dyn::nDynTaille(champ, h) < ANCIENNE) return;
      dyn::vDynRedimensionne(champ, h, chg::entree::TAILLE);
      if (dyn::bDynEchec()) return;
    }
    auto* p = static_cast<std::uint8_t*>(dyn::pDynObjet(champ, h));
    std::uint8_t fields[CHAMPS];
    std::memcpy(fields, p + ANCIEN_NOM, CHAMPS);
    std::memset(p + ANCIEN_NOM, 0, chg::entree::TAILLE - ANCIEN_NOM);
    std::memcpy(p + chg::entree::TYPE, fields, CHAMPS);
    const std::int32_t none = -1;
    std::memcpy(p + chg::entree::OBJET, &none, sizeof none);
  });
  done = 1;
  std::memcpy(description + CONVERTIES, &done, 2);
}

void vCHG_PrepareEntrees(std::uint8_t* description, dyn::Espace champ, DYN_HandleObjet root) {
  if (description[PREPAREES]) return;
  ChaqueEntree(champ, root, [&](DYN_HandleObjet h) {
    Objet e = Lit(champ, h);
    if (e.n < chg::entree::TAILLE) return;
    Objet commun = Lit(champ, Mot(e, chg::entree::COMMUN));
    if (commun.p && commun.n > COMMUN_PRET && !commun.p[COMMUN_PRET]) {
      commun.p[COMMUN_PRET] = 1;
      Deplace(commun, 10, 17, chg::commun::LIE, 21);
      Deplace(commun, 27, 11, chg::commun::TEXTE192, 21);
      Deplace(commun, 38, 11, chg::commun::TEXTE213, 21);
    }
    Objet type = Lit(champ, Mot(e, chg::entree::TYPAGE));
    switch (static_cast<std::int16_t>(Mot(e, chg::entree::TYPE))) {
      case chg::E_BOUTON: case chg::E_BOUTON2: case chg::E_ONGLET:
        Deplace(type, 16, chg::bouton::IMAGES - 16, chg::bouton::FICHIER, 261);
        break;
      case chg::E_IMAGE: case chg::E_GRAPHIQUE: case chg::E_OLE: case chg::E_VBX:
        Deplace(type, 8, chg::image::LIGNES - 8, chg::image::FICHIER, 261);
        break;
      default:
        break;
    }
  });
  description[PREPAREES] = 1;
}

}  // namespace kv
