// The list and table members: most turn their arguments into one field
// operation that the controls run; the others check for a table that
// browses a data file, sort a table or set its columns.
//
// Memory tables are sorted and their columns set here; a table that
// browses a data file is one whose window opening made it so.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/chp_liste.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "data/qf.h"
#include "vazovar/fen_bib.h"
#include "vazovar/fen_bib_membres.h"
#include "win/types.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_PAS_TABLE = 2105, MSG_PAS_TABLE_FICHIER = 3872;
constexpr std::uint16_t TEXTE = 32767;
enum : std::int16_t { OP_SELECTION_PLUS = 21, OP_SELECTION_MOINS = 23, OP_COLONNE = 30, OP_ENREGISTRE = 33,
                      OP_AFFICHE_LIGNE = 34, OP_AFFICHE_TABLE = 36, OP_RECHARGE = 40, OP_SOMME = 82,
                      OP_MODE = 84 };
// The search accepts an element that begins with the text.
constexpr std::uint16_t OPT_GENERIQUE = 0x02;

bool TableFichier(const FEN_Objet* o) { return bTAB_EstFichier(o); }

// TableAjuste's settings: one line per column, up to four fields
// separated by TAB (title, width, alignment letter, maximum length); the
// fields a line leaves out keep their defaults.
void LitAjustement(char* text, TAB_Ajustement* entries, std::int16_t count) {
  for (std::int16_t i = 0; i < count; ++i) entries[i] = {nullptr, -1, -1, 0};
  char* p = text;
  for (std::int16_t i = 0; i < count && *p; ++i) {
    char* line = p;
    char* end = line + std::strcspn(line, "\n");
    p = *end ? end + 1 : end;
    *end = 0;
    char* fields[4] = {};
    std::int16_t n = 0;
    for (char* f = line; n < 4; ++n) {
      fields[n] = f;
      std::size_t k = std::strcspn(f, "\t\r");
      if (!f[k]) {
        ++n;
        break;
      }
      f[k] = 0;
      f += k + 1;
    }
    if (n > 0 && fields[0][0]) entries[i].pszTitre = fields[0];
    if (n > 1 && fields[1][0]) entries[i].nLargeur = static_cast<std::int16_t>(std::atoi(fields[1]));
    if (n > 2) {
      char c = fields[2][0];
      entries[i].nAlignement = c == 'C' || c == 'c' ? 8 : c == 'D' || c == 'd' ? 32 : 0;
    }
    if (n > 3) entries[i].nLongueur = static_cast<std::int16_t>(std::atoi(fields[3]));
  }
}

// The browse mode of TableMode's word, on its first three letters: 99 for
// none.
std::int16_t ModeTable(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  static const struct {
    const char* mot;
    std::int16_t mode;
  } kMots[] = {{"FIX", 0}, {"NBE", 1}, {"TOU", 2}, {"ALL", 2}, {"AUT", 3}, {"POS", 4}};
  for (const auto& m : kMots)
    if (!std::strncmp(text, m.mot, 3)) return m.mode;
  return 99;
}

// Argument 1 as a field; null after the unknown-field report (its answer
// in *status).
FEN_Objet* Champ(std::int16_t* status) {
  char name[FEN_NOM];
  FEN_Contexte* window = nullptr;
  FEN_Objet* o = pstFEN_ResoudNom(pszFEN_Argument(1, name, FEN_NOM - 1), &window);
  *status = o ? 0 : nFEN_ChampInconnu(name);
  if (FEN_Objet* column = pstFEN_AppliqueIndices(o)) return column;
  return o;
}

std::int16_t Index(std::int16_t n, bool zeroKept) {
  if (n > 0) return static_cast<std::int16_t>(n - 1);
  return n == 0 && !zeroKept ? static_cast<std::int16_t>(-2) : n;
}
std::int16_t Index(const char* text, bool zeroKept) {
  return *text ? Index(static_cast<std::int16_t>(std::atoi(text)), zeroKept) : std::int16_t{-1};
}

// The common body: one field operation from the arguments; 0, 2 when the
// operation prepared a step, 32 when it was refused.
std::int16_t ManipListeTableau(std::int16_t code, bool list) {
  std::int16_t status;
  FEN_Objet* o = Champ(&status);
  if (!o) return status;
  char* value = pszFEN_Travail();
  value[0] = 0;
  CHP_Operation op{};
  op.nIndice = -1;
  op.wOptions = list ? CHP_OPT_LISTE : 0;
  if (nFEN_NbArguments() >= 2) pszFEN_Argument(2, value, TEXTE);
  op.lpValeur = win::FarFromPtr(value);
  std::int16_t count = nFEN_NbArguments();
  switch (code) {
    case CHP_MODIFIE:
    case CHP_INSERE:
      if (count >= 3) {
        std::int16_t n = nFEN_ArgumentEntier(3, 0);
        op.nIndice = n > 0 ? static_cast<std::int16_t>(n - 1) : n;
      }
      break;
    case CHP_SUPPRIME:
      if (value[0] == '*') code = CHP_VIDE;
      else op.nIndice = static_cast<std::int16_t>(std::atoi(value) - 1);
      break;
    case CHP_POSITION:
    case OP_ENREGISTRE: op.nIndice = static_cast<std::int16_t>(std::atoi(value) - 1); break;
    case CHP_SELECTION: op.nIndice = Index(value, true); break;
    case OP_SELECTION_PLUS:
    case OP_SELECTION_MOINS: {
      // The first index from the value text, the others from the further
      // arguments; the work buffer, read, then holds their list.
      std::int16_t first = value[0] ? static_cast<std::int16_t>(std::atoi(value)) : -1;
      first = TableFichier(o) ? static_cast<std::int16_t>(first - 1) : Index(value, false);
      vCHP_DebutListeIndices(&op, value);
      constexpr std::int16_t room = TEXTE / 2;
      lCHP_AjouteIndice(&op, first, room);
      for (std::int16_t k = 3; k <= count; ++k)
        lCHP_AjouteIndice(&op, Index(static_cast<std::int16_t>(nFEN_ArgumentEntier(k, 0)), false), room);
      break;
    }
    case CHP_CHERCHE:
      op.nDebut = 0;
      // A third argument 0 accepts an element the text begins, any other
      // asks for the whole text.
      if (count >= 3) {
        if (nFEN_ArgumentEntier(3, 1) == 0) op.wOptions |= OPT_GENERIQUE;
        else op.wOptions = static_cast<std::uint16_t>(op.wOptions & ~OPT_GENERIQUE);
      }
      if (count >= 4) {
        std::int16_t start = static_cast<std::int16_t>(nFEN_ArgumentEntier(4, 1) - 1);
        op.nDebut = start < 0 ? 0 : start;
      }
      break;
    case OP_AFFICHE_LIGNE: {
      std::int16_t whole = TableFichier(o) ? std::int16_t{OP_AFFICHE_TABLE} : std::int16_t{CHP_REAFFICHE};
      char c = value[0];
      if (count < 2 || !c || c == '*' || c == 'T' || c == 't') code = whole;
      else if (c == 'P' || c == 'p') code = CHP_REAFFICHE;
      else if (c == 'I' || c == 'i') code = OP_RECHARGE;
      else op.nIndice = Index(value, true);
      break;
    }
    case OP_MODE: {
      std::int16_t mode = ModeTable(value);
      if (mode == 99) return 0;
      op.wOptions = static_cast<std::uint16_t>(mode);
      if (mode == 1 || mode == 2 || mode == 4) {
        value[0] = 0;
        if (count >= 3) pszFEN_Argument(3, value, TEXTE);
      }
      break;
    }
    default: break;
  }
  op.nCode = code;
  std::int16_t answer = nCHP_Manip(o, &op, 0);
  return answer == 4 ? FEN_ETAT_ERREUR : answer == 2 ? FEN_ETAT_ETAPE : 0;
}

// A table that browses a data file named by argument 1: 2, else the
// answer of the report made.
std::int16_t VerifieTableFichier(FEN_Objet** out) {
  std::int16_t status;
  FEN_Objet* o = Champ(&status);
  *out = o;
  if (!o) return status;
  if (o->nType != O_TABLEAU) return nFEN_Signale(MSG_PAS_TABLE, pszCHP_Nom(o));
  if (!TableFichier(o)) return nFEN_Signale(MSG_PAS_TABLE_FICHIER, pszCHP_Nom(o));
  return 2;
}

}  // namespace

std::int16_t nBIB_ListeAjoute() { return ManipListeTableau(CHP_AJOUTE, true); }
std::int16_t nBIB_ListeModifie() { return ManipListeTableau(CHP_MODIFIE, true); }
std::int16_t nBIB_ListeSupprime() { return ManipListeTableau(CHP_SUPPRIME, true); }
std::int16_t nBIB_ListeSelect() { return ManipListeTableau(CHP_SELECTION, true); }
std::int16_t nBIB_ListeSelectPlus() { return ManipListeTableau(OP_SELECTION_PLUS, true); }
std::int16_t nBIB_ListeSelectMoins() { return ManipListeTableau(OP_SELECTION_MOINS, true); }
std::int16_t nBIB_ListeInsere() { return ManipListeTableau(CHP_INSERE, true); }
std::int16_t nBIB_ListePosition() { return ManipListeTableau(CHP_POSITION, true); }
std::int16_t nBIB_ListeColonne() { return ManipListeTableau(OP_COLONNE, true); }
std::int16_t nBIB_ListeCherche() { return ManipListeTableau(CHP_CHERCHE, true); }
std::int16_t nBIB_ListeOccurrence() { return ManipListeTableau(CHP_COMPTE, true); }
std::int16_t nBIB_ListeSupprimeTout() { return ManipListeTableau(CHP_VIDE, true); }
std::int16_t nBIB_TableAjoute() { return ManipListeTableau(CHP_AJOUTE, false); }
std::int16_t nBIB_TableModifie() { return ManipListeTableau(CHP_MODIFIE, false); }
std::int16_t nBIB_TableSupprime() { return ManipListeTableau(CHP_SUPPRIME, false); }
std::int16_t nBIB_TableSelect() { return ManipListeTableau(CHP_SELECTION, false); }
std::int16_t nBIB_TableSelectPlus() { return ManipListeTableau(OP_SELECTION_PLUS, false); }
std::int16_t nBIB_TableSelectMoins() { return ManipListeTableau(OP_SELECTION_MOINS, false); }
std::int16_t nBIB_TableInsere() { return ManipListeTableau(CHP_INSERE, false); }
std::int16_t nBIB_TablePosition() { return ManipListeTableau(CHP_POSITION, false); }
std::int16_t nBIB_TableColonne() { return ManipListeTableau(OP_COLONNE, false); }
std::int16_t nBIB_TableCherche() { return ManipListeTableau(CHP_CHERCHE, false); }
std::int16_t nBIB_TableOccurrence() { return ManipListeTableau(CHP_COMPTE, false); }
std::int16_t nBIB_TableSupprimeTout() { return ManipListeTableau(CHP_VIDE, false); }
std::int16_t nBIB_TableAffiche() { return ManipListeTableau(OP_AFFICHE_LIGNE, false); }
std::int16_t nBIB_TableSomme() { return ManipListeTableau(OP_SOMME, false); }

std::int16_t nBIB_TableEnregistre() {
  FEN_Objet* o;
  std::int16_t r = VerifieTableFichier(&o);
  return r == 2 ? ManipListeTableau(OP_ENREGISTRE, false) : r;
}

std::int16_t nBIB_TableMode() {
  nFEN_ResultatLong(0);
  std::int16_t status;
  FEN_Objet* o = Champ(&status);
  if (!o) return status;
  if (!TableFichier(o)) return 0;
  return ManipListeTableau(OP_MODE, false);
}

std::int16_t nBIB_TableNumEnr() {
  nFEN_ResultatLong(-1);
  if (!bFEN_ArgumentTexte(1)) return 0;
  FEN_Objet* o;
  std::int16_t r = VerifieTableFichier(&o);
  if (r != 2) return r;
  nFEN_ResultatLong(lQF_NumEnrCourant(pstTAB_Parcours(o)->szFichier));
  return 0;
}

namespace {

// TableFin and TableRefuse: the end-of-record or the refusal indicator of
// the table's browse.
std::int16_t Indicateur(bool end) {
  if (!bFEN_ArgumentTexte(1)) return 0;
  FEN_Objet* o;
  std::int16_t r = VerifieTableFichier(&o);
  if (r != 2) return r;
  TAB_Parcours* p = pstTAB_Parcours(o);
  if (end) vTAB_MarqueFichierParcours(p);
  else p->bRefus = 1;
  return 0;
}

}  // namespace

std::int16_t nBIB_TableFin() { return Indicateur(true); }
std::int16_t nBIB_TableRefuse() { return Indicateur(false); }

std::int16_t nBIB_TableAjuste() {
  std::int16_t status;
  FEN_Objet* o = Champ(&status);
  if (!o) return status;
  if (o->nType != O_TABLEAU) {
    nFEN_Signale(MSG_PAS_TABLE, pszCHP_Nom(o));
    return FEN_ETAT_ERREUR;
  }
  if (nFEN_NbArguments() < 2) {
    nTAB_AjusteColonnes(o, nullptr, 0, 0, false);
    return 0;
  }
  char* text = pszFEN_Travail();
  pszFEN_Argument(2, text, TEXTE);
  std::int16_t count = pstTAB_Description(o)->nColonnes;
  std::vector<TAB_Ajustement> entries(static_cast<std::size_t>(count > 0 ? count : 0));
  LitAjustement(text, entries.data(), count);
  nTAB_AjusteColonnes(o, entries.data(), count, 0, false);
  return 0;
}

// Names separated by TAB, each with an optional "+" or "-": a table first
// (all its columns in display order), or columns of one table as keys.
std::int16_t nBIB_TableTri() {
  char* list = pszFEN_Travail();
  pszFEN_Argument(1, list, TEXTE);
  FEN_Objet* table = nullptr;
  bool named = false;  // the table itself was named first
  std::int16_t tableAscending = 1;
  FEN_Objet* keys[TAB_NB_CLES];
  std::int16_t directions[TAB_NB_CLES];
  std::int16_t n = 0;
  for (char* name = list; name && *name;) {
    char* tab = std::strchr(name, '\t');
    if (tab) *tab = 0;
    std::int16_t ascending = *name != '-';
    if (*name == '+' || *name == '-') ++name;
    FEN_Contexte* window = nullptr;
    FEN_Objet* o = pstFEN_ResoudNom(name, &window);
    if (!o) return nFEN_ChampInconnu(name);
    FEN_Objet* owner = pstTAB_TableDe(o);
    if (o->nType == O_TABLEAU) {
      if (table) return nFEN_ChampInconnu(name);
      table = o;
      named = true;
      tableAscending = ascending;
    } else if (!owner || named || (table && owner != table)) {
      return nFEN_ChampInconnu(name);
    } else {
      table = owner;
      if (n < TAB_NB_CLES) {
        keys[n] = o;
        directions[n++] = ascending;
      }
    }
    name = tab ? tab + 1 : nullptr;
  }
  if (nFEN_NbArguments() >= 2) {
    if (bFEN_ArgumentTexte(2)) return nFEN_ResultatEntier(0);
    std::int16_t mode = nFEN_ArgumentEntier(2, 0);
    // Listed columns are sorted on whatever the mode.
    if (!n && table && mode == 0) {
      nTAB_RazClesTri(&pstTAB_Description(table)->stTri, true);
      return nFEN_ResultatEntier(1);
    }
  }
  if (!table) return 0;
  TAB_Tableau* t = pstTAB_Description(table);
  nTAB_RazClesTri(&t->stTri, true);
  if (n) {
    for (std::int16_t i = 0; i < n && bTAB_AjouteCleColonne(table, keys[i], directions[i]); ++i) {}
  } else {
    TAB_Colonne* head = pTAB_Colonne(t, t->nColonnes);
    for (TAB_Colonne* c = head ? head->pSuivant.get() : nullptr; c && c != head; c = c->pSuivant.get())
      if (!bTAB_AjouteCleColonne(table, c->pObjet.get(), tableAscending)) break;
  }
  nFEN_ResultatEntier(bTAB_Trie(table));
  return 0;
}

}  // namespace kv
