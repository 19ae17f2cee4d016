// The host command verbs and their sub-keywords: each reads its arguments
// with the readers of vazovar/cmd.h and calls the window engine, a field
// operation or a window service; the answer goes into the result block.
#include <cstdlib>
#include <cstring>

#include "controls/chp_lien.h"
#include "controls/chp_liste.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/prj.h"
#include "kv/segment.h"
#include "sb/dbg_variables.h"
#include "sb/sbtypes.h"
#include "vazovar/cmd.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_champs.h"
#include "vazovar/fen_code.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_hote.h"
#include "vazovar/fen_menus.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_titres.h"
#include "vazovar/gdi.h"
#include "vazovar/run_etape.h"
#include "vazovar/run_programme.h"
#include "vazovar/son.h"
#include "win/memory.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_CHAMP_INCONNU = 2085;
constexpr std::uint16_t OUVRE_HOTE = 35, UTILISE_HOTE = 163;
constexpr std::int16_t RAISON_SAISIE = 138;
constexpr std::uint16_t TEXTE_VARIABLE = 32767;
constexpr std::size_t TITRE_BOITE = 600;

struct VerbesGlobals {
  char szEchange[CMD_ARGUMENT];   // the host exchange text of HTOH
};
win::PerClient<VerbesGlobals> g(KvSegment());

using Curseur = CMD_Curseur;

std::int16_t Fin(Curseur* c) { return bCMD_FinCommande(c->cSep) ? 3 : 4; }
std::int16_t Rien(Curseur* c) { return Fin(c); }

// The rest of the command, as written, after a ','.
bool Reste(Curseur* c, char* out) { return bCMD_LitReste(c, ',', 0, out) != 0; }

char* Analyse() { return pszINS_CommandeAnalyse(); }

// --- opening ---

// Removes the control characters 1 to 4 of a word, each adding its
// opening flag.
std::uint16_t Controles(char* word) {
  static constexpr std::uint16_t kFlags[5] = {0, FEN_FLOTTANTE, FEN_PREMIER_PLAN, FEN_FILLE_MDI, FEN_VOLETS};
  std::uint16_t flags = 0;
  char* out = word;
  for (char* p = word; *p; ++p) {
    if (*p >= 1 && *p <= 4) flags = static_cast<std::uint16_t>(flags | kFlags[static_cast<int>(*p)]);
    else *out++ = *p;
  }
  *out = 0;
  return flags;
}

std::int16_t Ouvre(Curseur* c, std::uint16_t flags) {
  // A TAB ends the command: what follows it is for the opening code.
  char* tab = std::strchr(Analyse(), '\t');
  vFEN_FixeParametresHote(tab ? pszINS_CommandeBrute() + (tab - Analyse()) + 1 : "");
  if (tab) *tab = 0;
  char alias[CMD_ARGUMENT] = {}, file[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 0, 1, 1, file)) return 4;
  if (c->cSep == '=') {
    std::memcpy(alias, file, sizeof alias);
    if (!bCMD_LitMot(c, '=', 0, 1, 1, file)) return 4;
  }
  for (char* word : {alias, file}) {
    if (char* cr = std::strstr(word, "/CR")) {
      *cr = 0;
      *pnCMD_Option(OPT_CR) = 1;
    }
    flags = static_cast<std::uint16_t>(flags | Controles(word));
  }
  std::int16_t x = -1, y = -1;
  std::int16_t r = nCMD_LitNombre(c, ',', 1, &x);
  if (r == 2 || (r == 0 && nCMD_LitNombre(c, ',', 0, &y) != 0)) return 4;
  if (!bCMD_FinCommande(c->cSep)) return 4;
  if (!bRUN_PrepareProgramme()) return 3;
  if (flags & FEN_DIFFEREE) {
    if (pstFEN_PremiereFenetre()) {
      auto* request = static_cast<FEN_DemandeDifferee*>(pMEM_AlloueSansErreur(sizeof(FEN_DemandeDifferee)));
      if (!request) {
        vINS_ResultatTouche("*E*");
        return 4;
      }
      *request = FEN_DemandeDifferee{};
      std::memcpy(request->szFichier, file, strnlen(file, FEN_NOM - 1));
      std::memcpy(request->szAlias, alias, strnlen(alias, FEN_NOM - 1));
      request->nX = x;
      request->nY = y;
      request->wFlags = flags;
      return nRUN_PrepareOuvertureDifferee(request);
    }
    flags = static_cast<std::uint16_t>((flags & ~FEN_DIFFEREE) | FEN_MODALE | FEN_FILLE);
  }
  vFEN_AliasAutomatique(file, alias);
  r = nFEN_OuvreFenetre(file, alias, x, y, flags);
  return r == 2 || !*pnCMD_Option(OPT_CR) ? r : 3;
}

std::int16_t Ouvr(Curseur* c) { return Ouvre(c, OUVRE_HOTE); }
std::int16_t Util(Curseur* c) { return Ouvre(c, UTILISE_HOTE); }

std::int16_t Ferm(Curseur* c) {
  if (!pstFEN_ContexteCourantValide()) return 3;
  FEN_Contexte* w = pstCMD_FenetreCible(c);
  if (!w || !bCMD_FinCommande(c->cSep) || !w->hFenetre || !w->nLigneRegistre) return 3;
  w->wOuverture |= FEN_HOTE;
  w->dwFlags |= FEN_FERMETURE_HOTE;
  return nFEN_PrepareFermeture(w->nLigneRegistre, w->nLigneRegistre, 0, 1);
}

// --- values ---

// The value of a variable reference as the result block's kind.
std::int16_t ResultatVariable(const CMD_Variable& v) {
  char* buffer = pszINS_Tampon();
  if (!buffer) return 4;
  std::uint8_t type = nDBG_LitVariable(v.szNom, v.wIndices, buffer, TEXTE_VARIABLE, 0);
  switch (type) {
    case 0:
      nMSG_Signale(1, MSG_CHAMP_INCONNU, {v.szNom});
      return 4;
    case TYP_OCTET: case TYP_ENTIER: case TYP_ENTIERNS: vINS_ResultatType(3, buffer); return 3;
    case TYP_LONG: case TYP_MOT4: vINS_ResultatType(4, buffer); return 3;
    case TYP_REEL4: vINS_ResultatType(5, buffer); return 3;
    case TYP_REEL6: case TYP_REEL8: vINS_ResultatType(6, buffer); return 3;
    case TYP_DECIMAL: vINS_ResultatType(7, buffer); return 3;
    default:
      if (std::strlen(buffer) > CMD_TEXTE_MAX) vINS_ResultatTexteLong(buffer, 0);
      else vINS_ResultatTexte(buffer, 0);
      return 3;
  }
}

// A field operation for the host: refused (an element, option or pane
// that does not exist), it is answered as an error, never as done.
std::int16_t Manip(FEN_Objet* o, CHP_Operation* op) {
  std::int16_t r = nCHP_Manip(o, op, 1);
  return r == 3 && (op->wControle & CHP_REFUSE) ? std::int16_t{4} : r;
}

// A field reference read for AFFI or RECU: the control, or else whether the
// name, well read, designates none (then it may be a variable of the
// program, read from the command at `start`).
struct Reference {
  FEN_Objet* o;
  CHP_Operation op;
  std::int16_t absent;
  std::int16_t start;
};
Reference LitReference(Curseur* c, std::uint16_t flags) {
  Reference r{nullptr, {}, 0, c->nPos};
  r.o = pstCMD_LitChamp(c, flags, &r.op, &r.absent);
  return r;
}

std::int16_t Affi(Curseur* c) {
  Reference r = LitReference(c, 0x17E);
  if (r.o) {
    std::int16_t answer = Manip(r.o, &r.op);
    if (const FEN_Contexte* w = r.o->pFenetre.get()) bGDI_Invalide(w->hFenetre, nullptr, 1);
    return answer;
  }
  if (!r.absent) return 4;
  CMD_Variable v;
  if (bCMD_LitVariable(pszINS_CommandeBrute() + r.start, &v) && v.pszValeur &&
      bDBG_EcritVariable(v.szNom, v.wIndices, v.pszValeur))
    return 3;
  nMSG_Signale(1, MSG_CHAMP_INCONNU, {v.szNom});
  return 4;
}

std::int16_t Recu(Curseur* c) {
  Reference r = LitReference(c, 0x4E);
  if (r.o) return Manip(r.o, &r.op);
  if (!r.absent) return 3;
  CMD_Variable v;
  if (!bCMD_LitVariable(Analyse() + r.start, &v)) {
    nMSG_Signale(1, MSG_CHAMP_INCONNU, {Analyse() + r.start});
    return 4;
  }
  return ResultatVariable(v);
}

std::int16_t Poin(Curseur* c) {
  CHP_Operation op{};
  FEN_Objet* o = pstCMD_LitChamp(c, 0x1E, &op, nullptr);
  if (!o) return 4;
  const char* text = pszINS_TexteLong();
  op.lpValeur = text ? win::FarFromPtr(text) : 0;
  return Manip(o, &op);
}

// --- boxes and texts ---

std::int16_t Erre(Curseur* c) {
  char text[CMD_ARGUMENT];
  return Reste(c, text) ? nFEN_Erreur(text) : 4;
}

std::int16_t Info(Curseur* c) {
  char text[CMD_ARGUMENT];
  return Reste(c, text) ? nFEN_Info(text) : 4;
}

std::int16_t Ouin(Curseur* c) {
  char text[CMD_ARGUMENT];
  if (!Reste(c, text)) return 4;
  if (bFEN_OuiNon(text, 0)) vINS_ResultatNumeroContenu("1", "O");
  else vINS_ResultatNumeroContenu("0", "N");
  return 3;
}

std::int16_t Conf(Curseur* c) {
  char text[CMD_ARGUMENT];
  if (!Reste(c, text)) return 4;
  switch (nFEN_Confirmer(text, 1)) {
    case 1: vINS_ResultatNumeroContenu("1", "O"); break;
    case 0: vINS_ResultatNumeroContenu("0", "N"); break;
    default: vINS_ResultatNumeroContenu("2", "A"); break;
  }
  return 3;
}

std::int16_t Mess(Curseur* c) {
  char text[CMD_ARGUMENT];
  if (!Reste(c, text)) return 4;
  nFEN_TexteBarreMessage(pstFEN_ContexteCourantValide(), 0, 0, text);
  return 3;
}

std::int16_t Fusi(Curseur* c) {
  char name[CMD_ARGUMENT];
  if (!pstCMD_FenetreCible(c) || !bCMD_LitMot(c, ',', 0, 1, 0, name)) return 4;
  std::int16_t a = 0, b = 0;
  if (nCMD_LitNombre(c, ',', 1, &a) == 2 || nCMD_LitNombre(c, ',', 1, &b) == 2) return 4;
  return bCMD_FinCommande(c->cSep) ? nFEN_RienHote() : 4;
}

// --- fields and windows ---

std::int16_t Prem(Curseur* c) {
  CHP_Operation op{};
  FEN_Objet* o = pstCMD_LitChamp(c, 0x0F, &op, nullptr);
  if (!o) return 4;
  vFEN_PlaceChampCourant(o, 1);
  return 3;
}

std::int16_t Hand(Curseur* c) {
  bool named = c->cSep == ',' && std::strncmp(Analyse() + c->nPos, "/F:", 3) == 0;
  FEN_Contexte* w = pstCMD_FenetreCible(c);
  char name[CMD_ARGUMENT];
  std::int16_t index = 0;
  if (!w || !bCMD_LitMot(c, ',', 0, 1, 0, name) || nCMD_LitNombre(c, ',', 1, &index) == 2 ||
      !bCMD_FinCommande(c->cSep))
    return 4;
  if (!named && pstFEN_ChercheFenetre(name)) return nFEN_HandleTexte(name, nullptr, 0);
  return nFEN_HandleTexte(pszFEN_NomFenetre(w), name, index > 0 ? static_cast<std::int16_t>(index - 1) : 0);
}

std::int16_t Fene(Curseur* c) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  std::int16_t n = nFEN_NbFenetresAvecHandle();
  FEN_Contexte* last = pstFEN_DerniereFenetre();
  char number[8];
  std::snprintf(number, sizeof number, "%d", n);
  vINS_ResultatNumeroContenu(number, n && last ? pszFEN_NomFenetre(last) : "");
  return 3;
}

std::int16_t Fing(Curseur* c) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  if (bRUN_AnalyseOuverte()) vRUN_FermeAnalyse();
  return 3;
}

// --- the host's settings ---

std::int16_t Test(Curseur* c) {
  char ch;
  if (!bCMD_LitChoix(c, "ON", ',', 0, &ch) || !bCMD_FinCommande(c->cSep)) return 4;
  bINS_FixeTraceCommandes(ch == 'O');
  return 3;
}

std::int16_t Espa(Curseur* c) {
  char text[CMD_ARGUMENT];
  if (!bCMD_LitReste(c, ',', 1, text)) return 4;
  bINS_FixeCompletionBlancs(text[0] == 'O');
  return 3;
}

std::int16_t Beep(Curseur* c) { return bCMD_FinCommande(c->cSep) ? nFEN_Bip() : 4; }

std::int16_t Dfto(Curseur* c) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  vMSG_TraceErreur();
  return 3;
}

std::int16_t Prog(Curseur* c) {
  char name[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 1, 1, 1, name) || !bCMD_FinCommande(c->cSep)) return 4;
  return nRUN_OuvreProgramme(name, 1);
}

std::int16_t Soni(Curseur* c) {
  char file[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 1, 0, 1, file) || !bCMD_FinCommande(c->cSep)) return 4;
  vSON_Initialise(file, 0);
  return 3;
}

std::int16_t Sonj(Curseur* c) {
  char file[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 0, 0, 1, file) || !bCMD_FinCommande(c->cSep)) return 4;
  nSON_JoueFichier(file, 1);
  return 3;
}

std::int16_t Htoh(Curseur* c) {
  if (!c->cSep) {
    vINS_ResultatTexte(g->szEchange, 0);
    return 3;
  }
  char text[CMD_ARGUMENT];
  if (!Reste(c, text)) return 4;
  std::memcpy(g->szEchange, text, sizeof g->szEchange);
  return 3;
}

std::int16_t Appl(Curseur* c) {
  char name[CMD_ARGUMENT];
  if (!Reste(c, name)) return 4;
  if (!bRUN_AnalyseOuverte() && bRUN_OuvreAnalyse(name, 0)) vRUN_MarqueAnalyseHote();
  return 3;
}

std::int16_t Sabl(Curseur* c) {
  char text[CMD_ARGUMENT];
  if (!bCMD_LitReste(c, ',', 1, text)) return 4;
  if (text[0] == 'O') nFEN_Sablier();
  else nFEN_FinSablier();
  return 3;
}

std::int16_t Lcom(Curseur* c) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  char line[261];
  nFEN_LigneCommande(line, 260);
  vINS_ResultatTexte(line, 0);
  return 3;
}

std::int16_t Mult(Curseur* c) {
  bool negative = c->cSep == ',' && Analyse()[c->nPos] == '-';
  if (negative) ++c->nPos;
  std::int16_t n = 0;
  if (nCMD_LitNombre(c, ',', 0, &n) || !bCMD_FinCommande(c->cSep)) return 4;
  std::int32_t duration = negative ? -n : n;
  return nFEN_LanceAttente(duration, duration == -1 ? 1 : 0, 1);
}

std::int16_t Exec(Curseur* c) {
  char name[CMD_ARGUMENT], word[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 0, 1, 0, name) || !bCMD_LitMot(c, ',', 1, 1, 0, word) || !bCMD_FinCommande(c->cSep))
    return 4;
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = nullptr;
  std::uint16_t id = 0;
  win::FARPTR code = bEVE_AnalyseTraitement(name, &w, &o, &id);
  if (code) return nEVE_LanceCode(w, o, code, 1);
  if (id) nMSG_Signale(1, id, {name});
  return 3;
}

std::int16_t Styl(Curseur* c) {
  char name[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 0, 0, 1, name) || !bCMD_FinCommande(c->cSep)) return 4;
  bPRJ_ChargeStyle(name);
  return 3;
}

std::int16_t Nati(Curseur* c) {
  std::int16_t n = 0;
  if (nCMD_LitNombre(c, ',', 0, &n) || !bCMD_FinCommande(c->cSep)) return 4;
  vLOC_FixeLangue(n);
  return 3;
}

// The number after the first ',' is the far address of an environment
// block; it is read only inside the block its selector names.
std::int16_t Envi(Curseur*) {
  const char* comma = std::strchr(pszINS_CommandeBrute(), ',');
  if (!comma) return nCMD_ErreurSyntaxe();
  char* end = nullptr;
  unsigned long number = std::strtoul(comma + 1, &end, 10);
  if (end == comma + 1 || number > 0xFFFFFFFFul) return nCMD_ErreurSyntaxe();
  if (!number) return 3;
  win::FARPTR fp = static_cast<win::FARPTR>(number);
  void* base = nullptr;
  win::DWORD size = 0;
  const char* p = static_cast<const char*>(win::PtrFromFar(fp, 1));
  if (!p || !win::BlockOf(win::SELECTOROF(fp), &base, &size)) return nCMD_ErreurSyntaxe();
  std::size_t room = static_cast<std::size_t>(static_cast<const char*>(base) + size - p);
  // Strings each ended by a zero, the block by an empty one: all inside.
  for (std::size_t i = 0; i < room; ++i) {
    if (p[i] == 0 && (i == 0 || p[i - 1] == 0)) {
      vINS_FixeEnvironnement(p);
      return 3;
    }
  }
  return nCMD_ErreurSyntaxe();
}

// --- screen (ECRA) ---

std::int16_t EcraSai(Curseur* c) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (!w) return 3;
  if (bRUN_EtapeEnAttente(w)) {
    vRUN_MarqueEtapeEnAttente(w, 0);
    FEN_Contexte* f = pstFEN_FenetreDesFonctions();
    if (f && bFEN_ActiveContexte(f, RAISON_SAISIE) && bRUN_DepileEtape(f, pstRUN_EtapePreparee(), RAISON_SAISIE))
      return 2;
  }
  bool no = *pnCMD_Option(OPT_NO) != 0;
  vINS_ResultatTouche(no ? "*N*" : "");
  if (!w->hFenetre) return 3;
  std::uint16_t mode = FEN_BOUCLE_HOTE | FEN_BOUCLE_EVENEMENTS | (no ? FEN_BOUCLE_UNE_PASSE : 0);
  return nFEN_PrepareBoucle(mode, w->cBoucle);
}

// The current or next field of the current window: (name, index), or the
// number -1.
std::int16_t Champ(Curseur* c, std::int16_t next) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  char name[FEN_NOM_OBJET];
  std::int16_t index = next ? nFEN_IndiceSuivant(w, 1, name) : nFEN_IndiceCourant(w, 1, name);
  if (index < 0) vINS_ResultatNombre(-1);
  else vINS_ResultatChamp(name, index);
  return 3;
}
std::int16_t EcraCou(Curseur* c) { return Champ(c, 0); }
std::int16_t EcraSui(Curseur* c) { return Champ(c, 1); }

std::int16_t EcraCol(Curseur* c) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  char name[FEN_NOM_OBJET];
  vINS_ResultatNombre(nFEN_IndiceCourant(pstFEN_ContexteCourantValide(), 0, name));
  return 3;
}

std::int16_t EcraCoo(Curseur* c) {
  CHP_Operation op{};
  FEN_Objet* o = pstCMD_LitChamp(c, 0x0E, &op, nullptr);
  return o ? nFEN_PositionTexte(o) : 4;
}

// A list box message in the runtime's form.
win::LRESULT Lb(const FEN_Objet* list, win::UINT m) {
  return fen::Envoie(list->hControle, win::crack::ListMessage(m - win::WM_USER), 0, 0);
}

// The rows a list shows (its client height over its rows' height).
std::int16_t RangeesVisibles(const FEN_Objet* list) {
  win::RECT r{};
  win::GetClientRect(list->hControle, &r);
  auto row = static_cast<std::int32_t>(Lb(list, win::LB_GETITEMHEIGHT));
  return row > 0 ? static_cast<std::int16_t>((r.bottom - r.top) / row) : 1;
}

// 1 when the control exists, 0 when not; a list answers the rows it shows
// (a host pages its texts through them).
std::int16_t EcraXva(Curseur* c) {
  CHP_Operation op{};
  std::int16_t absent = 0;
  FEN_Objet* o = pstCMD_LitChamp(c, 0x4E, &op, &absent);
  if (!o && !absent) return 4;
  vINS_ResultatNombre(!o ? 0 : o->nType == O_LISTE && o->hControle ? RangeesVisibles(o) : 1);
  return 3;
}

std::int16_t EcraSel(Curseur* c) {
  char names[CMD_ARGUMENT], options[CMD_ARGUMENT];
  std::int16_t n = 0;
  if (!bCMD_LitMot(c, ',', 0, 1, 1, names) || !bCMD_LitMot(c, ',', 0, 1, 1, options) ||
      nCMD_LitNombre(c, ',', 1, &n) == 2 || !bCMD_FinCommande(c->cSep))
    return 4;
  return nFEN_EtatChampsTexte(pstFEN_ContexteCourantValide(), options, names);
}

std::int16_t Tete(std::int16_t (*f)(FEN_Objet*, std::int16_t), Curseur* c) {
  if (!bCMD_FinCommande(c->cSep)) return 4;
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  return w ? f(w->pTete.get(), 0) : 3;
}
std::int16_t EcraEcr(Curseur* c) { return Tete(nCHP_SauveLies, c); }
std::int16_t EcraFic(Curseur* c) { return Tete(nCHP_RafraichitLies, c); }

std::int16_t EcraRaz(Curseur* c) {
  char word[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 0, 1, 0, word) || !bCMD_FinCommande(c->cSep)) return 4;
  return nFEN_LanceRaz(pstFEN_ContexteCourantValide(), !std::strcmp(word, "1"));
}

// --- field operations (LIST, TABL) ---

// A field reference read with `flags`, run as operation `code`.
std::int16_t Operation(Curseur* c, std::uint16_t flags, std::int16_t code) {
  CHP_Operation op{};
  FEN_Objet* o = pstCMD_LitChamp(c, flags, &op, nullptr);
  if (!o) return 4;
  op.nCode = code;
  return Manip(o, &op);
}
std::int16_t ChAjo(Curseur* c) { return Operation(c, 0x26, CHP_AJOUTE); }
std::int16_t ChMod(Curseur* c) { return Operation(c, 0x2E, CHP_MODIFIE); }
std::int16_t ChRec(Curseur* c) { return Operation(c, 0x0E, CHP_LIT); }
std::int16_t ChPos(Curseur* c) { return Operation(c, 0x0E, CHP_POSITION); }
std::int16_t ChCol(Curseur* c) { return Operation(c, 0x06, 30); }
std::int16_t ChOcc(Curseur* c) { return Operation(c, 0x06, CHP_COMPTE); }
std::int16_t ChEnr(Curseur* c) { return Operation(c, 0x06, 33); }

// An element after the field: a number (from 1), '*' or nothing (-1), or
// one of the letters.
bool Element(Curseur* c, const char* letters, std::int16_t* index, char* letter) {
  *index = -1;
  *letter = 0;
  if (c->cSep == ',' && bCMD_LitChoix(c, letters, ',', 1, letter) && *letter) return bCMD_FinCommande(c->cSep);
  std::int16_t n = 0;
  std::int16_t r = nCMD_LitNombre(c, ',', 1, &n);
  if (r == 2) return false;
  if (r == 0) *index = static_cast<std::int16_t>(n - 1);
  return bCMD_FinCommande(c->cSep);
}

std::int16_t Element(Curseur* c, FEN_Objet** o, CHP_Operation* op, const char* letters, std::int16_t* index,
                     char* letter) {
  *o = pstCMD_LitChamp(c, 0, op, nullptr);
  return *o && Element(c, letters, index, letter);
}

std::int16_t ChSup(Curseur* c) {
  CHP_Operation op{};
  FEN_Objet* o;
  std::int16_t index;
  char star;
  if (!Element(c, &o, &op, "*", &index, &star)) return 4;
  op.nCode = index >= 0 ? CHP_SUPPRIME : CHP_VIDE;
  op.nIndice = index;
  return Manip(o, &op);
}

std::int16_t ChSel(Curseur* c) {
  char kind = 0;
  if (!bCMD_LitChoix(c, "?+-", ',', 1, &kind)) return 4;
  CHP_Operation op{};
  FEN_Objet* o;
  std::int16_t index;
  char star;
  if (!Element(c, &o, &op, "*", &index, &star)) return 4;
  if (!kind) return 3;
  op.nCode = kind == '?' ? 20 : kind == '+' ? (star ? 22 : 21) : (star ? 24 : 23);
  op.nIndice = index;
  return Manip(o, &op);
}

std::int16_t ChIns(Curseur* c) {
  char* parse = Analyse();
  char* raw = pszINS_CommandeBrute();
  std::size_t n = std::strlen(parse);
  if (!std::strchr(parse, '=') && n < CMD_ARGUMENT - 1) {
    parse[n] = raw[n] = '=';
    parse[n + 1] = raw[n + 1] = 0;
  }
  CHP_Operation op{};
  FEN_Objet* o = pstCMD_LitChamp(c, 0x2C, &op, nullptr);
  if (!o) return 4;
  op.nCode = CHP_INSERE;
  return Manip(o, &op);
}

std::int16_t ChAff(Curseur* c) {
  CHP_Operation op{};
  FEN_Objet* o;
  std::int16_t index;
  char letter;
  if (!Element(c, &o, &op, "T*P", &index, &letter)) return 4;
  op.nCode = letter == 'P' ? CHP_REAFFICHE : 34;
  op.nIndice = letter ? -1 : index;
  return Manip(o, &op);
}

std::int16_t ChChe(Curseur* c) {
  CHP_Operation op{};
  FEN_Objet* o = pstCMD_LitChamp(c, 0, &op, nullptr);
  char text[CMD_ARGUMENT];
  if (!o || !Reste(c, text)) return 4;
  op.nCode = CHP_CHERCHE;
  if (char* mark = std::strchr(text, 1)) {
    if (mark[1] == '0' || mark[1] == 'N') op.wOptions |= CHP_OPT_PREFIXE;
    else op.wOptions = static_cast<std::uint16_t>(op.wOptions & ~CHP_OPT_PREFIXE);
    *mark = 0;
  }
  char* buffer = pszINS_Tampon();
  if (!buffer) return 4;
  std::memcpy(buffer, text, std::strlen(text) + 1);
  op.lpValeur = win::FarFromPtr(buffer);
  return Manip(o, &op);
}

std::int16_t List(Curseur* c) {
  nCHP_FixeModeManip(CHP_OPT_LISTE);
  return nCMD_SousCommande(CMD_T_CHAMP, c);
}
std::int16_t Tabl(Curseur* c) {
  nCHP_FixeModeManip(0);
  return nCMD_SousCommande(CMD_T_CHAMP, c);
}

// --- menus (HSME) ---

std::int16_t MnuNom(Curseur* c) {
  char file[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 0, 1, 1, file) || !bCMD_FinCommande(c->cSep)) return 4;
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  return nFEN_MenuAutreFenetre(w ? pszFEN_NomFenetre(w) : "", file);
}

std::int16_t MnuSel(Curseur* c) {
  char letter = 0;
  if (!bCMD_LitChoix(c, "-+DMI", ',', 1, &letter)) return 4;
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  while (c->cSep) {
    char option[CMD_ARGUMENT];
    if (!bCMD_LitMot(c, ',', 0, 0, 0, option)) return 4;
    bFEN_EtatOptionMenu(w, letter, option);
  }
  return 3;
}

std::int16_t EtatOption(Curseur* c, std::int16_t mark) {
  char option[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 0, 0, 0, option) || !bCMD_FinCommande(c->cSep)) return 4;
  vINS_ResultatNombre(nFEN_LitEtatOptionMenu(pstFEN_ContexteCourantValide(), mark, option));
  return 3;
}
std::int16_t MnuMar(Curseur* c) { return EtatOption(c, 1); }
std::int16_t MnuEta(Curseur* c) { return EtatOption(c, 0); }

std::int16_t MnuLib(Curseur* c) {
  std::int16_t number = 0;
  char label[CMD_ARGUMENT], out[CMD_ARGUMENT];
  if (nCMD_LitNombre(c, ',', 0, &number) || !Reste(c, label)) return 4;
  nFEN_LibelleOptionMenu(pstFEN_ContexteCourantValide(), number, label, out, CMD_ARGUMENT - 1);
  return 3;
}

// --- window titles (WIND), libraries (BIBL), options (OPTI) ---

std::int16_t TitTitre(Curseur* c) {
  char text[CMD_ARGUMENT];
  if (!Reste(c, text)) return 4;
  text[TITRE_BOITE < CMD_ARGUMENT ? TITRE_BOITE : CMD_ARGUMENT - 1] = 0;
  vFEN_FixeTitreBoite(text);
  return 3;
}

std::int16_t TitCourant(Curseur* c) {
  char text[CMD_ARGUMENT];
  return Reste(c, text) ? nFEN_TitreCourant(text) : 4;
}

std::int16_t TitIco(Curseur* c) {
  char ch = 0;
  if (!bCMD_LitChoix(c, "ON", ',', 1, &ch) || !bCMD_FinCommande(c->cSep)) return 4;
  return nFEN_ReponseHote(ch == 'O');
}

std::int16_t BibDis(Curseur* c) {
  char name[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 1, 1, 1, name) || !bCMD_FinCommande(c->cSep)) return 4;
  return nFEN_ChargeBibliotheque(name, 1);
}

std::int16_t BibErr(Curseur* c) {
  char name[CMD_ARGUMENT];
  if (!bCMD_LitMot(c, ',', 1, 1, 1, name) || !bCMD_FinCommande(c->cSep)) return 4;
  return name[0] ? nFEN_ChargeBibliotheque(name, 0) : 3;
}

std::int16_t OptVer(Curseur* c) { return bCMD_FinCommande(c->cSep) ? nFEN_Version() : 4; }

// --- the host's exit keys (SORT, SOUR), scrolling (SCRO) ---

std::int16_t Sort(Curseur* c) {
  char list[CMD_ARGUMENT] = {};
  if (c->cSep && !bCMD_LitReste(c, ',', 1, list)) return 4;
  return bCMD_FixeSortie(list) ? 3 : nCMD_ErreurSyntaxe();
}

// "=KEY" after the sub-keyword: the key a click answers; none: no key.
std::int16_t Souris(Curseur* c, std::int16_t right) {
  char key[CMD_ARGUMENT] = {};
  if (c->cSep == '=' && !bCMD_LitMot(c, '=', 0, 1, 0, key)) return 4;
  if (!bCMD_FinCommande(c->cSep)) return 4;
  return bCMD_FixeSouris(right, key) ? 3 : nCMD_ErreurSyntaxe();
}
std::int16_t SourKli(Curseur* c) { return Souris(c, 0); }
std::int16_t SourDro(Curseur* c) { return Souris(c, 1); }

// [field [,n]]: a list's texts move up (or down) by n rows, the rows left
// behind emptied, so that the host fills them; other controls do nothing.
std::int16_t Defile(Curseur* c, bool up) {
  if (!c->cSep) return 3;
  CHP_Operation op{};
  FEN_Objet* o = pstCMD_LitChamp(c, 0, &op, nullptr);
  std::int16_t n = 1;
  if (!o || nCMD_LitNombre(c, ',', 1, &n) == 2 || !bCMD_FinCommande(c->cSep)) return 4;
  if (o->nType != O_LISTE || !o->hControle) return 3;
  auto count = static_cast<std::int16_t>(Lb(o, win::LB_GETCOUNT));
  for (std::int16_t i = 0; i < n && i < count; ++i) {
    CHP_Operation del{};
    del.nCode = CHP_SUPPRIME;
    del.nIndice = up ? 0 : static_cast<std::int16_t>(count - 1);
    nCHP_Manip(o, &del, 0);
    nCHP_InsereElement(o, "", 0, up ? 1 : 0);
  }
  return 3;
}
std::int16_t ScroMon(Curseur* c) { return Defile(c, true); }
std::int16_t ScroDes(Curseur* c) { return Defile(c, false); }

// A verb whose sub-keyword table answers every word with nothing.
std::int16_t Sous(CMD_Table t, Curseur* c) { return nCMD_SousCommande(t, c); }
std::int16_t Ecra(Curseur* c) { return Sous(CMD_T_ECRAN, c); }
std::int16_t Hsme(Curseur* c) { return Sous(CMD_T_MENU, c); }
std::int16_t Menu(Curseur* c) { return Sous(CMD_T_TOUCHES, c); }
std::int16_t Wind(Curseur* c) { return Sous(CMD_T_TITRES, c); }
std::int16_t Bibl(Curseur* c) { return Sous(CMD_T_BIBL, c); }
std::int16_t Mode(Curseur* c) { return Sous(CMD_T_MODE, c); }
std::int16_t Opti(Curseur* c) { return Sous(CMD_T_OPTIONS, c); }
std::int16_t Scro(Curseur* c) { return Sous(CMD_T_DEFIL, c); }
std::int16_t Sour(Curseur* c) { return c->cSep ? Sous(CMD_T_SOURIS, c) : 3; }

// The verb rows, in the order of message 2112.
constexpr CMD_Traitement kVerbes[CMD_NB_VERBES] = {
    Ouvr, Ferm, Affi, Ecra, Hsme, Menu, Sort, Util, Wind, Bibl,   // OUVR FERM AFFI ECRA HSME MENU SORT UTIL WIND BIBL
    Erre, Info, Ouin, Fusi, Mess, Mode, Opti, Sour, Rien, Rien,   // ERRE INFO OUIN FUSI MESS MODE OPTI SOUR RETO SAIS
    Rien, Scro, Rien, Recu, List, Tabl, Test, Prem, Beep, Hand,   // SAUV SCRO VISI RECU LIST TABL TEST PREM BEEP HAND
    Poin, Fene, Fing, Espa, Dfto, Prog, Prog, Soni, Sonj, Htoh,   // POIN FENE FING ESPA DFTO PROG PROJ SONI SONJ HTOH
    Appl, Sabl, Conf, Lcom, Mult, Exec, Ouvr, Styl, Nati, Envi,   // APPL SABL CONF LCOM MULT EXEC IIMP STYL NATI ENVI
};

constexpr CMD_Traitement kChamp[] = {ChAjo, ChMod, ChSup, ChRec, ChSel, ChIns, ChPos, ChCol, ChAff, ChChe, ChOcc, ChEnr};
constexpr CMD_Traitement kEcran[] = {EcraSai, Recu,    EcraCou, Prem,    Rien,    EcraCoo, Rien,
                                     EcraSel, EcraSui, EcraXva, EcraEcr, EcraFic, EcraCol, EcraRaz};
constexpr CMD_Traitement kMenus[] = {MnuNom, Rien, Rien, MnuSel, Rien, Rien, MnuLib, MnuMar, MnuEta};
constexpr CMD_Traitement kTouches[] = {Rien, Rien, Rien, Rien, Rien};
constexpr CMD_Traitement kTitres[] = {TitTitre, TitTitre, TitCourant, Rien, TitIco, Rien, Rien};
constexpr CMD_Traitement kBibl[] = {BibDis, Rien, BibErr};
constexpr CMD_Traitement kMode[] = {Rien};
constexpr CMD_Traitement kOptions[] = {Rien, Rien, Rien, Rien, Test, OptVer, Rien, Rien,
                                       Rien, Rien, Rien, Rien, Rien, Rien, Espa};
constexpr CMD_Traitement kSouris[] = {Rien, Rien, SourDro, SourKli, Rien, Rien};  // OUI NON DRO KLI COO CUR
constexpr CMD_Traitement kDefil[] = {ScroDes, ScroMon};

struct Table {
  const CMD_Traitement* rows;
  std::int16_t count;
};
template <std::size_t N>
constexpr Table T(const CMD_Traitement (&rows)[N]) {
  return {rows, static_cast<std::int16_t>(N)};
}
// In the order of messages 2116 to 2125.
constexpr Table kTables[CMD_NB_TABLES] = {T(kChamp),  T(kEcran), T(kMenus), T(kTouches), T(kTitres),
                                          T(kBibl),   T(kMode),  T(kOptions), T(kSouris), T(kDefil)};

}  // namespace

void vCMD_InitVerbes() {
  *g = VerbesGlobals{};
  vCMD_InitSortie();
}

CMD_Traitement pfnCMD_Verbe(int row) { return row >= 0 && row < CMD_NB_VERBES ? kVerbes[row] : nullptr; }

CMD_Traitement pfnCMD_SousVerbe(CMD_Table table, int row) {
  const Table& t = kTables[table];
  return row >= 0 && row < t.count ? t.rows[row] : nullptr;
}

std::int16_t nCMD_NbLignes(CMD_Table table) { return kTables[table].count; }

}  // namespace kv
