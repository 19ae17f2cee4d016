// The message library: a container of kind 10 whose members hold an
// information block, a sorted index and the texts.
//
//   "_ERRMES_.INF"  126 bytes: 0 u16 number of index entries
//                              2 u16 length of the longest text
//                              4 122 bytes not read
//   "_ERRMES_.NDX"  entries of 8 bytes, by id ascending:
//                              0 u16 message id
//                              2 u32 offset of the text in "_ERRMES_.DAT"
//                              6 u16 length of the text (its zero included)
//   "_ERRMES_.DAT"  the texts, each with its severity digit first
#include <cstring>

#include "core/fic.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/msgint.h"
#include "core/mtf.h"

namespace kv {
namespace {

constexpr std::int16_t MTF_MESSAGES = 10;  // container kind of a message library
constexpr std::uint16_t TAILLE_INF = 126;

// What an opening took, given back on failure.
struct Ouverture {
  FIC_Handle conteneur = FIC_AUCUN;
  FIC_Handle membre = FIC_AUCUN;
  MSG_EntreeIndex* index = nullptr;
  ~Ouverture() {
    if (membre != FIC_AUCUN) bFIC_FermeFic(membre);
    if (conteneur != FIC_AUCUN) bMTF_Ferme(conteneur);
    if (index) bMEM_Libere(index);
  }
};

// Error handling of the file layer off for the opening.
struct SansErreurs {
  std::int16_t old = bFIC_FixeGestionErreurs(0);
  ~SansErreurs() { bFIC_FixeGestionErreurs(old); }
};

std::int16_t LitMembre(Ouverture& o, const char* name, void* out, std::uint16_t bytes, std::int16_t noOpen,
                       std::int16_t noRead) {
  if (!bFIC_OuvreFicLect(name, &o.membre, o.conteneur)) {
    o.membre = FIC_AUCUN;
    return noOpen;
  }
  bool ok = bytes == 0 || bFIC_LitBloc(o.membre, out, bytes);
  bFIC_FermeFic(o.membre);
  o.membre = FIC_AUCUN;
  return ok ? 0 : noRead;
}

}  // namespace

std::int16_t nMSG_OuvreFichierMessages(const char* fileName) {
  SansErreurs quiet;
  if (!bFIC_ExisteFic(fileName)) return 1;
  if (!bMTF_EstMetaFichier(fileName)) return 2;
  Ouverture o;
  if (!bMTF_OuvreExistant(fileName, &o.conteneur, -1)) {
    o.conteneur = FIC_AUCUN;
    return 3;
  }
  if (nMTF_Type(o.conteneur) != MTF_MESSAGES) return 4;
  vMSG_FermeFichierMessages();

  std::uint16_t inf[TAILLE_INF / 2];
  if (std::int16_t e = LitMembre(o, "|_ERRMES_.INF", inf, TAILLE_INF, 10, 11)) return e;
  std::uint16_t count = inf[0], longest = inf[1];
  std::uint32_t bytes = std::uint32_t{count} * sizeof(MSG_EntreeIndex);
  if (!bFIC_OuvreFicLect("|_ERRMES_.NDX", &o.membre, o.conteneur)) {
    o.membre = FIC_AUCUN;
    return 12;
  }
  if (bytes > MEM_TAILLE_MAX) return 13;
  o.index = static_cast<MSG_EntreeIndex*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(bytes ? bytes : 1)));
  if (!o.index) return 13;
  if (bytes && !bFIC_LitBloc(o.membre, o.index, static_cast<std::uint16_t>(bytes))) return 14;
  bFIC_FermeFic(o.membre);
  o.membre = FIC_AUCUN;
  if (!bFIC_OuvreFicLect("|_ERRMES_.DAT", &o.membre, o.conteneur)) {
    o.membre = FIC_AUCUN;
    return 15;
  }
  MsgGlobals& g = stMSG_Globals();
  if (longest > g.wCapaciteBrut && longest > MSG_BRUT_MAX) {
    if (longest > MEM_TAILLE_MAX - 3) return 16;
    void* grown = g.pszBrutGrand ? pMEM_RealloueSansErreur(g.pszBrutGrand, longest + 1)
                                 : pMEM_AlloueSansErreur(static_cast<std::uint16_t>(longest + 3));
    if (!grown) return 16;
    g.pszBrutGrand = static_cast<char*>(grown);
    g.wCapaciteBrut = longest;
  }
  g.hBibliotheque = o.conteneur;
  g.hDonnees = o.membre;
  g.pIndex = o.index;
  g.wNbEntrees = count;
  o.conteneur = o.membre = FIC_AUCUN;
  o.index = nullptr;
  return 0;
}

void vMSG_FermeFichierMessages() {
  MsgGlobals& g = stMSG_Globals();
  if (g.hBibliotheque == FIC_AUCUN) return;
  bFIC_FermeFic(g.hDonnees);
  bMTF_Ferme(g.hBibliotheque);
  if (g.pIndex) bMEM_Libere(g.pIndex);
  g.hBibliotheque = g.hDonnees = FIC_AUCUN;
  g.pIndex = nullptr;
  g.wNbEntrees = 0;
}

void vMSG_OublieBibliotheque() {
  MsgGlobals& g = stMSG_Globals();
  g.hBibliotheque = g.hDonnees = FIC_AUCUN;
  g.pIndex = nullptr;
  g.wNbEntrees = 0;
  g.pszBrutGrand = nullptr;
  g.wCapaciteBrut = 0;
}

void vMSG_LibereBrut() {
  MsgGlobals& g = stMSG_Globals();
  if (g.pszBrutGrand) bMEM_Libere(g.pszBrutGrand);
  g.pszBrutGrand = nullptr;
  g.wCapaciteBrut = 0;
}

const char* pszMSG_TexteBibliotheque(std::uint16_t id) {
  MsgGlobals& g = stMSG_Globals();
  if (g.hBibliotheque == FIC_AUCUN || g.wNbEntrees == 0) return nullptr;
  std::uint16_t low = 0, high = static_cast<std::uint16_t>(g.wNbEntrees - 1);
  while (low != high) {
    std::uint16_t middle = static_cast<std::uint16_t>((low + high) / 2);
    if (g.pIndex[middle].wId < id)
      low = static_cast<std::uint16_t>(middle + 1);
    else
      high = middle;
  }
  const MSG_EntreeIndex& e = g.pIndex[low];
  if (e.wId != id || e.wLongueur == 0) return nullptr;
  // The library's lengths are not trusted: the text is cut to the buffer
  // and always ends with a zero.
  char* out = g.pszBrutGrand ? g.pszBrutGrand : g.szBrut;
  std::uint16_t room = g.pszBrutGrand ? g.wCapaciteBrut : static_cast<std::uint16_t>(MSG_BRUT_MAX);
  std::uint16_t n = e.wLongueur < room ? e.wLongueur : room;
  if (std::int64_t{e.lOffset} + n > lFIC_TailleOuverte(g.hDonnees)) return nullptr;
  if (!bFIC_LitPosition(g.hDonnees, e.lOffset, out, n)) return nullptr;
  out[n] = 0;
  return out[0] ? out : nullptr;
}

}  // namespace kv
