// The frame of every database statement: the prologue that starts the
// engine and checks the untested states of the previous statement, the
// selection and opening of files, status handling, the lock retry with its
// policies and boxes, and the glue's own errors.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/msg.h"
#include "core/names.h"
#include "data/qf_glue.h"
#include "data/xb.h"
#include "qfdll/errtext.h"
#include "vazovar/fen_outils.h"
#include "win/codepage.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

// The error text: a message (without its digit), then the additional text
// upper-cased with accents folded.
void ComposeErreur(std::uint16_t id, const char* extra) {
  // The additional text may be a message too, in the table's one buffer.
  std::string t = extra ? extra : "";
  std::string s = pszQF_Message(id);
  if (!t.empty()) {
    for (char& c : t) {
      char one[2] = {c, 0};
      char f[2];
      // Folding goes one character at a time through a two-byte buffer. A character whose folded
      // form is empty is kept as it was, so the additional text keeps its length.
      nQF_Plie(one, f, 1);
      c = f[0] ? f[0] : c;
    }
    s += (s.empty() ? "" : " ") + t;
  }
  vQF_Copie(H().Commentaire, sizeof H().Commentaire, s.c_str());
}

// Two ways to start, chosen by whether the loaded engine has the ZO4RiziDavazuvi entry. With it, a
// zero answer or an instance of 9999 means failure and becomes error 23. Without it, the status of
// WDLLGUSI goes through vQF_TraiteEtat before WDLLINIT, so a throw there leaves WDLLINIT uncalled.
void DemarreMoteur() {
  QF_Glue& g = G();
  g.wInstance = 3;
  if (g.m.ZO4RiziDavazuvi) {
    std::int16_t ok = g.m.ZO4RiziDavazuvi(&g.wInstance, pstINS_TableVersionsDll());
    if (g.wInstance == 9999 || !ok) {
      H().Erreur = 23;
      vQF_TraiteEtat(23);
    }
  } else {
    std::uint16_t st = 0;
    g.m.WDLLGUSI(&g.wInstance, &st);
    vQF_TraiteEtat(st);
    g.m.WDLLINIT(g.wInstance);
  }
}

// The first untested state among lock, duplicate and integrity.
void ControleNonTeste(int which, std::int16_t& state, std::uint16_t status) {
  QF_Glue& g = G();
  // Pending needs three things: the check is on, the previous statement left the state set, and
  // the program has not tested it.
  bool pending = g.abControle[which] && state && !g.abTeste[which];
  // State and test mark are cleared before the report because vQF_TraiteEtat can throw; the next
  // statement then does not report the same state again.
  state = 0;
  g.abTeste[which] = 0;
  if (pending) vQF_TraiteEtat(status);
}

// Length of the countdown to the next lock box in mode 'N'. NbEssais of -1 means retry without end
// and cannot serve as a countdown, so 20 is used instead.
std::int16_t RetriesReload() {
  std::int16_t n = H().NbEssais;
  return n == -1 ? 20 : n;
}

}  // namespace

// Drops the leading character of the stored text. A missing or empty text gives an empty string
// and never null, so callers can use the result without testing it.
const char* pszQF_Message(std::uint16_t id) {
  const char* t = pszMSG_TexteBrut(id);
  return t && t[0] ? t + 1 : "";
}

// Copies at most size - 1 characters and always ends the text; a null source gives an empty one.
// The size must be at least 1, since size - 1 is unsigned and would wrap at 0.
void vQF_Copie(char* to, std::size_t size, const char* from) {
  std::size_t n = strnlen(from ? from : "", size - 1);
  std::memcpy(to, from ? from : "", n);
  to[n] = 0;
}

const char* pszQF_TexteErreur() { return H().Commentaire; }

void vQF_DebutOperation() {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  // vQF_ErreurGlue always throws, so nothing below runs without a linked engine. The text differs
  // by whether the xBase driver is loaded.
  if (!g.bLie) vQF_ErreurGlue(0, pszQF_Message(bXB_PiloteCharge() ? 2433 : 2432));
  h.Erreur = 0;
  g.nNumMoteur = -1;
  // nEssais is this statement's own countdown; bQF_DecideReessai uses it up and leaves the
  // program's NbEssais alone.
  g.nEssais = h.NbEssais;
  h.Niveau = 1;
  // First statement since the start or since the engine was ended. It needs the request mark that
  // vQF_HInit sets, else error 6; when that error is ignored the call returns and callers must
  // test Erreur.
  if (g.wInit != QF_MARQUE_INIT) {
    if (g.wDemande != QF_MARQUE_DEMANDE) {
      h.Erreur = 6;
      vQF_TraiteEtat(6);
      return;
    }
    DemarreMoteur();
    std::uint16_t st = 0;
    if (g.m.WSIPSETKVD) g.m.WSIPSETKVD(g.wInstance, &Ctx()->stReference, &st);
    st = 0;
    g.m.WSIPINIT(g.wInstance, 2, &st);
    h.ModeBlocage = 'A';
    h.Erreur = static_cast<std::int16_t>(st);
    vQF_TraiteEtat(st);
    // Marked only once the start has gone through: a throw above leaves wInit unset, and the next
    // statement runs the whole start again.
    g.wInit = QF_MARQUE_INIT;
    h.ErrPasse = 0;
    // Both names are kept as full-width blanks, 8 and 10 characters with their end, until a file
    // and a key are selected.
    std::memcpy(g.szFichierOp, "        ", 9);
    std::memcpy(g.szCleOp, "          ", 11);
  }
  // A refused password was reported by its HOuvre already.
  h.ErrPasse = 0;
  // Checked in a fixed order, each with its own status. If one throws, the states after it stay
  // set and are checked by the next statement.
  ControleNonTeste(CTRL_BLOCAGE, h.Bloque, 5);
  ControleNonTeste(CTRL_DOUBLON, h.Doublon, 10);
  ControleNonTeste(CTRL_INTEGRITE, h.Integrite, 15);
  // An untested state whose error is ignored returns here with Erreur at 5, 10 or 15. It is
  // cleared so that callers testing Erreur go on with the new statement.
  h.Erreur = 0;
}

// The request mark is set first because vQF_DebutOperation refuses to start the engine without it.
// The three checks are switched on and their test marks cleared before that call reads them.
void vQF_HInit() {
  QF_Glue& g = G();
  g.wDemande = QF_MARQUE_DEMANDE;
  vQF_InitVariablesH();
  for (int i = 0; i < 3; ++i) g.abControle[i] = 1, g.abTeste[i] = 0;
  vQF_DebutOperation();
}

// Finds the file in the engine or opens it from its description, then takes the lock asked for.
// The outcome is in Erreur and in wNumFichier; callers must test both, since ignored errors and
// locks return normally.
void vQF_SelectionneFichier(const char* name, int kind, int lockKind) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_DebutOperation();
  // Mode 'N' waits without end: nEssais of -1 is never counted down, and nCompteBoite decides when
  // the user is asked. This must follow vQF_DebutOperation, which has just loaded nEssais from
  // NbEssais.
  if (h.ModeBlocage == 'N' && lockKind == 1) {
    g.nEssais = -1;
    g.nCompteBoite = RetriesReload();
    g.nRecharges = 0;
  }
  if (h.Erreur) return;
  g.nGenreBlocage = static_cast<std::int16_t>(lockKind);
  g.m.WSIPTSTF(g.wInstance, name, g.szFichierOp, &g.wNumFichier, &g.nNumMoteur);
  if (!g.wNumFichier) {
    // Kind 2 only looks: a file that is not open is no error, and the caller sees wNumFichier at
    // 0.
    if (kind == 2) return;
    vQF_Echange(7);
    QF_Contexte* c = Ctx();
    if (!c->pCourant || !bQF_MemeNom(c->pCourant->szNom, g.szFichierOp, 8)) {
      h.Erreur = 18;
      vQF_TraiteEtat(18);
      return;
    }
    // The file is not open yet: its number, password and journal folder come from the description,
    // and WSIPPASSE hands them over before WSIPOPEN.
    QF_Fichier* f = c->pCourant;
    g.wNumFichier = f->wNumero;
    g.m.WSIPPASSE(g.wInstance, f->szMotDePasse, c->szAnalyse, static_cast<std::uint16_t>(h.Jnl), f->szRepJournal,
                  static_cast<std::uint16_t>(h.Memo), f->szModeleCles, 0);
    // Not a protection: a stable value from public numbers, so that every
    // opening of the file scrambles its records the same way.
    auto seed = static_cast<std::uint16_t>((f->wNumero * 31u + f->wTailleEnreg * 7u + f->wGeneration) & 0x7FFF);
    std::uint16_t st;
    do {
      st = 0;
      g.m.WSIPOPEN(g.wInstance, f->wNumero, f->pEnreg, g.szFichierOp, h.Rep, h.Ext, h.Desc, h.Cre,
                   static_cast<std::uint16_t>(h.Lenr), static_cast<std::uint16_t>(h.Typ),
                   static_cast<std::uint16_t>(h.Gen), static_cast<std::uint16_t>(h.Echange),
                   static_cast<std::uint16_t>(kind), seed, &g.nNumMoteur, &st);
      // bQF_DecideReessai reads the status from Erreur, not from st, so it must be stored before
      // the loop condition runs.
      h.Erreur = static_cast<std::int16_t>(st);
    } while (st == 100 && bQF_DecideReessai(0));
    f->lEnregMemo = 0;
    if (st == 22) {
      // A refused password is the opening's own error.
      h.ErrPasse = 1;
      // With no engine number, vQF_Deverrouille will not try to unlock a file that was never
      // opened.
      g.nNumMoteur = -1;
      vQF_TraiteEtat(22);
      return;
    }
    // Under policy 'A' this throws. Otherwise vQF_TraiteEtat sets the lock flags for status 100
    // and returns, and the test after it ends the selection.
    if (st == 100) vQF_OuvertureBloquee();
    vQF_TraiteEtat(st);
    if (st) return;
  }
  // Reached for a file already open as well as for one just opened. The description is made
  // current first, then the lock is tried; a failure is reported with Niveau 2 to tell it from one
  // in the statement's own start.
  if (!h.Erreur && g.wNumFichier) {
    bQF_FichierParNumero(g.wNumFichier);
    vQF_BoucleBlocage(0);
    if (h.Erreur) {
      h.Niveau = 2;
      vQF_TraiteEtat(static_cast<std::uint16_t>(h.Erreur));
    }
  }
}

// Asks the engine first, then searches the key names in Ind, which lie in slots of 11 bytes. Key
// numbers count from 1, as 0 means not found: a match at k = 2 is read at offset 22 and gives key
// 3.
void vQF_SelectionneCle(const char* key) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  h.Trouve = 0;
  h.EnDehors = 0;
  g.wNumCle = 0;
  g.m.WSIPTSTC(g.wInstance, key, g.szCleOp, &g.wNumCle, g.nNumMoteur);
  if (g.wNumCle) return;
  vQF_Echange(6);
  for (int k = 0; k < qf::ANA_MAX_CLES; ++k) {
    // A blank or empty slot is passed over even when the names compare equal.
    if (!bQF_MemeNom(h.Ind + k * 11, key, 10) || h.Ind[k * 11] == ' ' || !h.Ind[k * 11]) continue;
    g.wNumCle = static_cast<std::uint16_t>(k + 1);
    g.m.WSIPMEMC(g.wInstance, g.szCleOp, g.wNumCle, g.nNumMoteur);
    return;
  }
  h.Erreur = 12;
  vQF_TraiteEtat(12);
}

// The one place where an engine status becomes an outcome. Values 0 to 2 pass and leave Erreur
// alone; 99 and 100 only set flags, which the next statement checks if the program did not. Other
// values throw unless WSIPGRAVE leaves ErrIgnore set, so code after a call must still test Erreur.
void vQF_TraiteEtat(std::uint16_t status) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  if (status <= 2) return;
  h.Erreur = static_cast<std::int16_t>(status);
  if (status == 99) {
    h.Doublon = 1;
    return;
  }
  if (status == 100) {
    h.Trouve = 0;
    h.EnDehors = 1;
    if (Ctx() && Ctx()->pCourant) Ctx()->pCourant->bEnDehors = 1;
    h.Bloque = 1;
    return;
  }
  // Without a linked engine WSIPERR cannot be called for the text, so a fixed message is used and
  // the exit is unconditional.
  if (!g.bLie) {
    vQF_Copie(h.Commentaire, sizeof h.Commentaire, pszQF_Message(2434));
    throw QF_Sortie{2};
  }
  char texte[qf::QF_TAILLE_TEXTE_ERREUR] = {};
  g.m.WSIPERR(status, g.szFichierOp, g.szCleOp, texte);
  vQF_Copie(h.Commentaire, sizeof h.Commentaire, texte);
  g.m.WSIPGRAVE(status, &h.ErrIgnore);
  if (!h.ErrIgnore) throw QF_Sortie{2};
}

// Folds the five modes into three policies: 'A' abandons the program, 'P' hands the lock back to
// the program, 'S' asks the user. Mode 'N' ends as 'P' once its own waiting is over.
char cQF_PolitiqueBlocage() {
  switch (H().ModeBlocage) {
    case 'A': case 'C': return 'A';
    case 'N': case 'P': return 'P';
    case 'S': return 'S';
    default: return '?';
  }
}

void vQF_Cede() {
  // No message can be waiting until the window engine brings a queue; the
  // pause keeps a waiting program from spinning on the other's lock.
  if (G().bCede) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Decides after a refused lock whether to try again: true means repeat the call, with Erreur and
// Bloque cleared. False leaves Erreur at 100 for the caller, and an abandon leaves by a throw.
bool bQF_DecideReessai(int afterCall) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  // The attempt just made counts. With NbEssais at 3 the count goes 2, 1, 0 and the third refusal
  // ends the retries; a negative count is left as it is.
  if (g.nEssais > 0) --g.nEssais;
  if (h.ModeBlocage == 'N' && --g.nCompteBoite <= 0) {
    if (h.NbEssaisMessage != -1) {
      // The box can abandon: a lock that is never released (a program that
      // died holding it) must not hang this one.
      int r = win::MessageBox(0, "Op\xE9ration de lecture bloqu\xE9" "e. Cliquez sur OK pour tenter \xE0 nouveau la lecture.",
                              "Erreur de blocage", win::MB_OKCANCEL | win::MB_ICONEXCLAMATION);
      if (r == win::IDCANCEL) {
        h.AFaire = 'R';
        vQF_Abandon();
      }
    } else {
      // Without a box the wait is bounded: the program then meets the lock.
      vQF_Cede();
      // With a countdown of 20 this allows 1000 rounds, so 20000 refused attempts, before nEssais
      // is forced to 0 and the retries stop.
      if (++g.nRecharges >= 1000) g.nEssais = 0;
    }
    g.nCompteBoite = RetriesReload();
  }
  // The difference is the number of attempts used. With NbEssais 5 and NbEssaisMessage 2, the
  // second refusal leaves nEssais at 3 and sets 'M', which turns into 'F' when the retries run
  // out.
  if (h.NbEssais - g.nEssais == h.NbEssaisMessage) h.AFaire = 'M';
  if (h.Erreur == 100) {
    if (g.nEssais != 0) {
      h.Erreur = 0;
      h.Bloque = 0;
      vQF_Cede();
      return true;
    }
    if (h.AFaire == 'M') h.AFaire = 'F';
    // AFaire must be 'R' before the dialogue: it selects the question there and the message in
    // vQF_Abandon. A yes restarts with the full count of attempts, a no throws.
    if (cQF_PolitiqueBlocage() == 'S') {
      h.AFaire = 'R';
      vQF_DialogueBlocage();
      if (h.Action == 'R') {
        g.nEssais = h.NbEssais;
        h.Erreur = 0;
        h.Bloque = 0;
        vQF_Cede();
        return true;
      }
      vQF_Abandon();
    }
    return false;
  }
  if (!afterCall && h.AFaire == 'M') h.AFaire = 'F';
  return false;
}

// Takes the lock of kind nGenreBlocage on file nNumMoteur, both set beforehand by the selection.
// The result is left in Erreur and not reported, so the caller has to pass it on.
void vQF_BoucleBlocage(int afterCall) {
  QF_Glue& g = G();
  std::uint16_t st;
  do {
    st = 0;
    g.m.WSIPLOCK2(g.wInstance, g.nNumMoteur, g.nGenreBlocage, &st);
    H().Erreur = static_cast<std::int16_t>(st);
  } while (st == 100 && bQF_DecideReessai(afterCall));
}

// For a statement whose engine call came back with 100. True only means that Erreur is no longer
// 100: it may hold another error, which the caller must test before repeating its call.
bool bQF_ReessaieBlocage() {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  if (h.Erreur != 100) return false;
  if (g.nEssais != 0) {
    // The file is unlocked for the length of the pause, then vQF_BoucleBlocage locks it again and
    // leaves its status in Erreur.
    g.m.WSIPUNLOCK(g.wInstance, g.nNumMoteur);
    vQF_Cede();
    if (g.nEssais > 0) --g.nEssais;
    h.Erreur = 0;
    vQF_BoucleBlocage(1);
  } else {
    bool s = cQF_PolitiqueBlocage() == 'S';
    if (s) g.m.WSIPUNLOCK(g.wInstance, g.nNumMoteur);
    h.Erreur = 100;
    // With no attempts left, only policy 'S' can answer true here, when the user chooses to go on.
    // The file was unlocked before the question, hence the new lock below.
    if (!bQF_DecideReessai(1)) return false;
    if (s) vQF_BoucleBlocage(1);
  }
  return h.Erreur != 100;
}

void vQF_OuvertureBloquee() {
  QF_VariablesH& h = H();
  h.Niveau = 2;
  h.Bloque = -1;
  if (cQF_PolitiqueBlocage() == 'A') {
    h.AFaire = 'B';
    vQF_DialogueBlocage();
    vQF_Abandon();
  }
}

// Speaks according to AFaire: 'R' asks and writes the answer to Action, 'B' only informs. With
// other values no box appears and Action keeps its old value.
void vQF_DialogueBlocage() {
  QF_VariablesH& h = H();
  QF_Contexte* c = Ctx();
  XB_Fichier* x = pstXB_Courant();
  const char* name = c && c->pCourant ? c->pCourant->szNom : x ? x->szNom : "???";
  char texte[600];
  if (h.AFaire == 'R') {
    std::snprintf(texte, sizeof texte, pszQF_Message(2403), name);
    h.Action = bFEN_OuiNon(texte, 0) ? 'R' : 'A';
  } else if (h.AFaire == 'B') {
    std::snprintf(texte, sizeof texte, pszQF_Message(2404), G().szFichierOp);
    win::MessageBox(0, texte, "", win::MB_OK | win::MB_ICONEXCLAMATION);
  }
}

// Never returns. AFaire has to be set before, as it picks the message left in Commentaire.
void vQF_Abandon() {
  QF_VariablesH& h = H();
  std::uint16_t id = h.AFaire == 'R' ? 2406 : h.AFaire == 'B' ? 2407 : 2405;
  vQF_Copie(h.Commentaire, sizeof h.Commentaire, pszQF_Message(id));
  throw QF_Sortie{3};
}

// Maps a glue code to its message and to the Erreur the program sees, then always throws. Code 5
// gives message 2417 and Erreur 1005; code 101 gives message 2782 and Erreur 501. Codes outside
// the ranges share message 2412.
void vQF_ErreurGlue(int code, const char* text) {
  std::uint16_t id = code >= 1 && code <= 18 ? static_cast<std::uint16_t>(2412 + code)
                     : code == 20            ? 3773
                     : code == 21            ? 4069
                     : code == 22            ? 4070
                     : code == 23            ? 4303
                     : code == 24            ? 4304
                     : code >= 101 && code <= 106 ? static_cast<std::uint16_t>(2681 + code)
                     : code == 107           ? 2781
                                             : 2412;
  ComposeErreur(id, text);
  QF_VariablesH& h = H();
  h.Erreur = static_cast<std::int16_t>(code < 100 ? code + 1000 : code + 400);
  throw QF_Sortie{h.ErrIgnore ? 1 : 2};
}

// Clears the error and the three states and marks them as tested, so the next statement has
// nothing to report.
void vQF_RazIndicateurs() {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  if (!h.Erreur && !h.Bloque && !h.Doublon && !h.Integrite) return;
  for (int i = 0; i < 3; ++i) g.abTeste[i] = 1;
  h.Erreur = h.Bloque = h.Doublon = h.Integrite = 0;
}

void vQF_FixeModeBlocage(int mode) {
  QF_Glue& g = G();
  if (g.bLie) {
    vQF_DebutOperation();
    std::uint16_t st = 0;
    // The engine knows four modes only: 4 is masked to 0, so mode 'N' is 'P' to the engine and its
    // long wait is done entirely by this glue.
    g.m.WSIPOPTION(g.wInstance, 4, static_cast<std::int16_t>(mode & 3), &st);
    vQF_TraiteEtat(st);
  }
  static const char kModes[] = {'P', 'S', 'A', 'C', 'N'};
  // Set after vQF_DebutOperation, which writes 'A' when it starts the engine. A mode outside 0 to
  // 4 leaves the letter unchanged.
  if (mode >= 0 && mode <= 4) H().ModeBlocage = kModes[mode];
}

void vQF_Deverrouille() {
  QF_Glue& g = G();
  if (g.nNumMoteur >= 0) g.m.WSIPUNLOCK(g.wInstance, g.nNumMoteur);
}

}  // namespace kv
