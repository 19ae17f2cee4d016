// Writing records with their memos and keys, and managing files: opening,
// creating, assigning and closing them, file and record locks, the
// journal, transactions, engine options, filters and information calls.
#include <cstring>
#include <string>

#include "data/qf_glue.h"
#include "sb/sb.h"

namespace kv {
namespace {

// wPosition counts from 1, so position 1 is offset 0 of the record. The four-byte reference there
// is read and written with memcpy, because nothing in the record layout promises alignment.
std::uint8_t* RefMemo(QF_Fichier* f, const QF_Rubrique& r) {
  return static_cast<std::uint8_t*>(f->pEnreg) + r.wPosition - 1;
}

// Each memo item of the current file through WSIPMMOMOD: `text` says what
// to write (null text: remove). A lock stops at once (answered 100); any
// other error is remembered and answered at the end.
template <class Text>
std::uint16_t Memos(std::int32_t rec, Text text) {
  QF_Glue& g = G();
  QF_Fichier* f = pstQF_Courant();
  // No current file, or one without memos, answers 0, which callers take as success.
  if (!f || !f->bMemo) return 0;
  std::uint16_t last = 0;
  for (int i = 0; i < f->wNbRubriques; ++i) {
    QF_Rubrique& r = f->pRubriques[i];
    if (r.bTypeValeur != TYP_DYN) continue;
    std::int32_t ref = 0;
    std::memcpy(&ref, RefMemo(f, r), 4);
    const char* t = nullptr;
    std::uint16_t n = 0;
    // When `text` answers false, the reference in the buffer stays exactly as it was.
    if (!text(r, ref, &t, &n)) continue;
    std::uint16_t st = 0;
    // A null text with a zero reference has nothing to remove, so the engine is not called and
    // zero is stored back.
    if (t || ref) g.m.WSIPMMOMOD(g.wInstance, g.nNumMoteur, rec, static_cast<std::uint16_t>(f->bMemo), t, n, &ref, &st);
    // Returning before the copy back leaves this item's reference untouched; items handled earlier
    // in the loop already have their new ones.
    if (st == 100) return 100;
    // The failed item gets a zero reference, so the record points to no memo for it. The loop goes
    // on, and a later error replaces this one in the answer.
    if (st) last = st, ref = 0;
    std::memcpy(RefMemo(f, r), &ref, 4);
  }
  return last;
}

// Writes the memos as new ones: each reference is zeroed first, so whatever the buffer held is
// neither reused nor removed, and record -1 stands in for a number. With memos switched off or no
// text, the item just ends with a zero reference.
std::uint16_t EcritMemos() {
  bool off = G().bMemoNon;
  return Memos(-1, [&](QF_Rubrique& r, std::int32_t& ref, const char** t, std::uint16_t* n) {
    ref = 0;
    if (off || !r.hChaine) return true;
    *t = pWrTexteChaine(r.hChaine);
    *n = wWrLongueurChaine(r.hChaine);
    return true;
  });
}

// Rewrites memos through the references already in the buffer, for record h.NumEnr, which must
// therefore be set before the call.
std::uint16_t ModifieMemos() {
  bool off = G().bMemoNon;
  std::uint16_t st = Memos(H().NumEnr, [&](QF_Rubrique& r, std::int32_t&, const char** t, std::uint16_t* n) {
    // With memos switched off the references are kept, so writing the record does not lose its
    // stored memos.
    if (off) return false;
    // An item without text passes an empty text, not a null one, which would mean removal. It is
    // static because Memos uses the pointer after this lambda has returned.
    static const char kVide[1] = {0};
    *t = r.hChaine ? pWrTexteChaine(r.hChaine) : kVide;
    *n = r.hChaine ? wWrLongueurChaine(r.hChaine) : 0;
    return true;
  });
  // lEnregMemo names the record whose memo references the buffer holds; Ecrit compares it with its
  // target. It is set here whatever the memo status.
  if (QF_Fichier* f = pstQF_Courant()) f->lEnregMemo = H().NumEnr;
  return st;
}

// Removes the memos the record refers to; the items' texts go too, except
// after a failed insert, whose texts stay the program's.
std::uint16_t SupprimeMemos(std::int32_t rec, bool texts = true) {
  std::uint16_t st = Memos(rec, [&](QF_Rubrique& r, std::int32_t&, const char**, std::uint16_t*) {
    if (texts && r.hChaine) vWrLibereChaine(r.hChaine);
    if (texts) r.hChaine = 0;
    return true;
  });
  // Zero ties the buffer to no record, so a later Ecrit to any record number looks up the stored
  // references first.
  if (QF_Fichier* f = pstQF_Courant()) f->lEnregMemo = 0;
  return st;
}

// Writing over another record than the one read: that record's stored memo
// references are taken into the buffer, so that its memos are rewritten in
// place (and freed when empty) instead of being left behind.
void PrendMemosStockes(std::int32_t n) {
  QF_Glue& g = G();
  QF_Fichier* f = pstQF_Courant();
  // The engine reads into the same buffer that holds the program's new record, so that content is
  // set aside before the read.
  std::string copie(static_cast<const char*>(f->pEnreg), f->wTailleEnreg);
  std::int16_t sup = 0, actif = 0;
  std::uint16_t st = 0;
  g.m.WSIPGET(g.wInstance, &sup, &actif, g.nNumMoteur, &st, n, -1);
  std::string stocke(static_cast<const char*>(f->pEnreg), f->wTailleEnreg);
  // The program's record is put back before the status is looked at, so a failed read does not
  // lose it.
  std::memcpy(f->pEnreg, copie.data(), copie.size());
  // lEnregMemo stays unchanged here, and that is how Ecrit learns that no references were taken.
  if (st || !actif) return;
  for (int i = 0; i < f->wNbRubriques; ++i) {
    const QF_Rubrique& r = f->pRubriques[i];
    if (r.bTypeValeur == TYP_DYN) std::memcpy(RefMemo(f, r), stocke.data() + r.wPosition - 1, 4);
  }
  f->lEnregMemo = n;
}

// A memo error noted before a successful write becomes the status again.
void Termine(std::uint16_t memo) {
  QF_VariablesH& h = H();
  if (!h.Erreur && memo) h.Erreur = static_cast<std::int16_t>(memo);
  vQF_Echange(2);
  vQF_TraiteEtat(static_cast<std::uint16_t>(h.Erreur));
}

// Adds the record buffer (mode 0) or re-activates a crossed-out record
// (mode 1). The memos are written once, before the retries of the insert,
// and removed again when the insert fails.
void Insere(int mode) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_Echange(3);
  std::uint16_t memo = 0;
  if (mode == 0) {
    memo = EcritMemos();
    if (memo == 100) {
      h.Erreur = 100;
      vQF_Echange(2);
      vQF_TraiteEtat(100);
      return;
    }
  }
  vQF_AvecReessai([&](std::uint16_t* st) {
    g.m.WSIPINS(g.wInstance, g.abCles, g.nNumMoteur, st, &h.NumEnr, static_cast<std::uint16_t>(mode));
  });
  // Kept before Termine, which may put a memo error into h.Erreur; the last line must depend on
  // the insert alone.
  std::uint16_t st = static_cast<std::uint16_t>(h.Erreur);
  if (mode == 0 && st) SupprimeMemos(-1, false);
  Termine(memo);
  // After a good insert the buffer's references belong to the new record, so a following Ecrit to
  // it rewrites those memos in place.
  if (mode == 0 && !h.Doublon && !st) pstQF_Courant()->lEnregMemo = h.NumEnr;
}

void Ecrit(std::int32_t n) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  // Set before the memo step, since ModifieMemos takes its record number from h.NumEnr.
  h.NumEnr = n;
  vQF_Echange(3);
  std::uint16_t memo = 0;
  if (n) {
    QF_Fichier* f = pstQF_Courant();
    if (f->bMemo && f->lEnregMemo != n) PrendMemosStockes(n);
    // The test is repeated because PrendMemosStockes may have changed lEnregMemo. With n = 7 and
    // lEnregMemo = 3, a good read makes it 7 and the memos are modified in place; a failed read
    // leaves 3 and they are written as new.
    memo = f->bMemo && f->lEnregMemo != n ? EcritMemos() : ModifieMemos();
    if (memo == 100) {
      h.Erreur = 100;
      // A locked memo ends the statement before WSIPPUT, so the record itself is not written.
      Termine(0);
      return;
    }
  }
  vQF_AvecReessai([&](std::uint16_t* st) { g.m.WSIPPUT(g.wInstance, g.nNumMoteur, st, n); });
  Termine(memo);
}

void Modifie() {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  h.Actif = 1;
  vQF_Echange(5);
  if (!h.NumEnr) {
    h.Erreur = 8;
    vQF_TraiteEtat(8);
    return;
  }
  // A crossed-out record is re-activated instead of modified; mode 1 skips the memo steps.
  if (!h.Actif) return Insere(1);
  vQF_Echange(7);
  std::uint16_t length = 0;
  g.m.WSIPLGCLE(h.Cre, &length);
  // The keys are copied before exchange 3, so that WSIPMODIF receives this earlier image beside
  // abCles. The length comes from the file's description and is capped at QF_TAILLE_CLES.
  std::memcpy(g.abImage, g.abCles, std::min<std::size_t>(length, QF_TAILLE_CLES));
  vQF_Echange(3);
  std::uint16_t memo = ModifieMemos();
  if (memo == 100) {
    h.Erreur = 100;
    Termine(0);
    return;
  }
  std::int32_t n = h.NumEnr;
  vQF_AvecReessai([&](std::uint16_t* st) { g.m.WSIPMODIF(g.wInstance, g.abImage, g.abCles, g.nNumMoteur, st, n); });
  Termine(memo);
}

// Crosses out (mode 0) or deletes (mode 1) the current record; a deleted
// record's memos go only once the record is gone.
void Supprime(int mode) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_Echange(5);
  if (!h.NumEnr) {
    h.Erreur = 8;
    vQF_TraiteEtat(8);
    return;
  }
  std::int32_t n = h.NumEnr;
  vQF_AvecReessai([&](std::uint16_t* st) {
    g.m.WSIPSUP(g.wInstance, static_cast<std::uint16_t>(mode), g.abCles, g.nNumMoteur, st, n);
  });
  std::uint16_t memo = 0;
  // Crossing out keeps the memos, so re-activating the record later finds its references still in
  // place.
  if (!h.Erreur && mode == 1) memo = SupprimeMemos(n);
  // Status 100 from the memo removal is not reported, as the record itself has already been
  // deleted by then.
  if (!h.Erreur && memo && memo != 100) h.Erreur = static_cast<std::int16_t>(memo);
  vQF_TraiteEtat(static_cast<std::uint16_t>(h.Erreur));
}

void Replace(const char* key, std::int32_t n) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_SelectionneCle(key);
  if (h.Erreur) return;
  h.NumEnr = n;
  QF_Contexte* c = Ctx();
  // An empty first search value is passed as null; statement 111 empties it on purpose before
  // calling Replace.
  const std::uint8_t* search = c->stRecherche1.wTaille ? c->stRecherche1.ab : nullptr;
  std::uint16_t st = 0;
  g.m.WSIPREPL(g.wInstance, c->stRecherche2.ab, search, g.wNumCle, g.nNumMoteur, &st, &h.NumEnr);
  h.EnDehors = st == 2;
  if (pstQF_Courant()) pstQF_Courant()->bEnDehors = st == 2;
  h.Erreur = static_cast<std::int16_t>(st);
  vQF_TraiteEtat(st);
}

void Ferme(const char* file) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  if (!file || !file[0]) {
    if (!g.bLie) return;
    vQF_DebutOperation();
    char p = cQF_PolitiqueBlocage();
    // Policy P gives 0 and S gives 1; any other policy gives 2 when ModeBlocage is A, else 3.
    std::uint16_t n = p == 'P' ? 0 : p == 'S' ? 1 : h.ModeBlocage == 'A' ? 2 : 3;
    std::uint16_t st = 0;
    g.m.WSIPINIT(g.wInstance, n, &st);
    h.Erreur = static_cast<std::int16_t>(st);
    vQF_TraiteEtat(st);
    return;
  }
  vQF_SelectionneFichier(file, 2, 0);
  if (h.Erreur || !g.wNumFichier) return;
  std::uint16_t st = 0;
  g.m.WSIPCLOSE(g.wInstance, g.nNumMoteur, &st);
  if (bQF_FichierParNumero(g.wNumFichier)) {
    // The key and memo record remembered for the file are dropped whatever the close answered.
    pstQF_Courant()->szCleCourante[0] = 0;
    pstQF_Courant()->lEnregMemo = 0;
  }
  h.Erreur = static_cast<std::int16_t>(st);
  vQF_TraiteEtat(st);
}

// Closes the file of that logical name when the engine holds it open, and
// leaves its 8-character name in the operation's name.
void FermeSiOuvert(const char* file) {
  QF_Glue& g = G();
  std::uint16_t number = 0;
  std::int16_t slot = -1;
  g.m.WSIPTSTF(g.wInstance, file, g.szFichierOp, &number, &slot);
  if (number) {
    std::uint16_t st = 0;
    g.m.WSIPCLOSE(g.wInstance, slot, &st);
  }
}

void Creation(const char* file, std::uint16_t ifAbsent) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_DebutOperation();
  FermeSiOuvert(file);
  vQF_Echange(7);
  QF_Contexte* c = Ctx();
  QF_Fichier* f = c->pCourant;
  // Exchange 7 must have left the file just named as the current one; otherwise status 18 stops
  // the creation before the engine is asked.
  if (!f || !bQF_MemeNom(f->szNom, g.szFichierOp, 8)) {
    h.Erreur = 18;
    vQF_TraiteEtat(18);
    return;
  }
  g.wNumFichier = f->wNumero;
  g.m.WSIPPASSE(g.wInstance, f->szMotDePasse, c->szAnalyse, static_cast<std::uint16_t>(h.Jnl), f->szRepJournal,
                static_cast<std::uint16_t>(h.Memo), f->szModeleCles, ifAbsent);
  std::uint16_t st;
  // Only status 100 is tried again, and only while bQF_DecideReessai agrees. A 100 left after the
  // loop means the retry was refused.
  do {
    st = 0;
    g.m.WSIPCREE(g.wInstance, f->wNumero, f->pEnreg, g.szFichierOp, h.Rep, h.Ext, h.Desc, h.Cre,
                 static_cast<std::uint16_t>(h.Lenr), static_cast<std::uint16_t>(h.Typ),
                 static_cast<std::uint16_t>(h.Gen), static_cast<std::uint16_t>(h.Echange), 0, &g.nNumMoteur, &st);
    h.Erreur = static_cast<std::int16_t>(st);
  } while (st == 100 && bQF_DecideReessai(0));
  if (st == 100) vQF_OuvertureBloquee();
  vQF_TraiteEtat(st);
}

void Assigne(const char* file, const char* dir) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_DebutOperation();
  FermeSiOuvert(file);
  if (!bQF_Fichier(g.szFichierOp)) {
    h.Erreur = 18;
    vQF_TraiteEtat(18);
    return;
  }
  g.wNumFichier = Ctx()->pCourant->wNumero;
  // A longer directory is cut to fit h.Rep with its closing zero.
  std::size_t n = strnlen(dir, sizeof h.Rep - 1);
  std::memcpy(h.Rep, dir, n);
  h.Rep[n] = 0;
  vQF_Echange(10);
}

void Fonction(std::uint16_t code, std::int32_t* out) {
  QF_Glue& g = G();
  std::uint16_t st = 0;
  g.m.WSIPFONC(g.wInstance, code, g.nNumMoteur, &st, out);
  H().Erreur = static_cast<std::int16_t>(st);
  vQF_TraiteEtat(st);
}

// `op` is a plain function pointer, so it fits lambdas without captures only; statements that
// carry a record number or a key select the file themselves.
void SurFichier(const char* file, int lockKind, void (*op)()) {
  vQF_SelectionneFichier(file, 0, lockKind);
  if (H().Erreur) return;
  vQF_AvecDeverrouillage(op);
}

void Statut(std::uint16_t st) {
  H().Erreur = static_cast<std::int16_t>(st);
  vQF_TraiteEtat(st);
}

// An option after the prologue, with its status handled; the memo,
// duplicate and lock-period switches reach the engine only when it is bound.
void Option(std::uint16_t option, std::int16_t value, bool needsEngine) {
  QF_Glue& g = G();
  // `needsEngine` false means the option is silently skipped while no engine is bound; true goes
  // through the prologue in either case.
  if (!needsEngine && !g.bLie) return;
  vQF_DebutOperation();
  std::uint16_t st = 0;
  g.m.WSIPOPTION(g.wInstance, option, value, &st);
  Statut(st);
}

void Filtre(const char* file, const char* key, int index) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  vQF_SelectionneFichier(file, 0, 0);
  if (h.Erreur) return;
  vQF_AvecDeverrouillage([&] {
    std::uint16_t st = 0;
    if (index == 105) {
      vQF_SelectionneCle(key);
      if (h.Erreur) return;
      nQF_Plie(key, pstQF_Courant()->szCleCourante, 10);
      const std::uint8_t *low = nullptr, *high = nullptr;
      // The two bounds get separate work buffers, so building the upper one cannot overwrite the
      // lower.
      if (!bQF_ValeurCle(Ctx()->stRecherche1, &low, g.abImage) ||
          !bQF_ValeurCle(Ctx()->stRecherche2, &high, g.abCles)) {
        Statut(11);
        return;
      }
      vQF_AvecReessai([&](std::uint16_t* s) {
        g.m.WSIPFILTRE(g.wInstance, g.nNumMoteur, static_cast<std::int16_t>(g.wNumCle), low, high, s);
      });
      st = static_cast<std::uint16_t>(h.Erreur);
    } else {
      // Statement 106 passes -1 and 107 passes 0, both without bounds.
      g.m.WSIPFILTRE(g.wInstance, g.nNumMoteur, index == 106 ? -1 : 0, nullptr, nullptr, &st);
    }
    Statut(st);
  });
}

}  // namespace

// Runs the statement whose number is `index`; an unknown number does nothing. The first text is a
// file name for most statements, but transactions, substitutions and the like use it otherwise.
void vQF_Ecriture(int index, QF_Args& a) {
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  const char* file = a.t[0];
  switch (index) {
    case 1: return SurFichier(file, 0, [] { Insere(0); });
    case 4: {
      vQF_SelectionneFichier(file, 0, 0);
      if (h.Erreur) return;
      std::int32_t n = a.numero;
      return vQF_AvecDeverrouillage([n] { Ecrit(n); });
    }
    case 22: return SurFichier(file, 0, [] { Modifie(); });
    case 25: return SurFichier(file, 0, [] { Supprime(0); });
    case 30: return SurFichier(file, 0, [] { Supprime(1); });
    case 26: {
      vQF_SelectionneFichier(file, 0, 0);
      if (h.Erreur) return;
      const char* key = a.t[1];
      std::int32_t n = a.numero;
      return vQF_AvecDeverrouillage([key, n] { Replace(key, n); });
    }
    case 111: {
      vQF_SelectionneFichier(file, 0, 1);
      if (h.Erreur) return;
      // Builds the search value from the current record's own key, then lets Replace find the
      // place again with it.
      return vQF_AvecDeverrouillage([&] {
        vQF_SelectionneCle(a.t[1]);
        if (h.Erreur) return;
        QF_Fichier* f = pstQF_Courant();
        nQF_Plie(a.t[1], f->szCleCourante, 10);
        vQF_Echange(5);
        if (!h.NumEnr || !h.Actif) return Statut(11);
        int length = 0;
        // wNumCle counts from 1, while the key's place is asked for with an index from 0.
        int at = nQF_PlaceCle(f, g.wNumCle - 1, &length);
        if (at < 0 || length > QF_TAILLE_RECHERCHE - 1) return Statut(11);
        QF_Valeur& v = Ctx()->stRecherche2;
        std::memcpy(v.ab, f->pTamponCles + at, static_cast<std::size_t>(length));
        v.ab[length] = 0;
        // The size counts the added zero: a 4-byte key gives 5. The length test above keeps that
        // last byte inside the value.
        v.wTaille = static_cast<std::uint16_t>(length + 1);
        Ctx()->stRecherche1.wTaille = 0;
        vQF_Deverrouille();
        Replace(a.t[1], h.NumEnr);
      });
    }
    case 23: case 24:
      vQF_SelectionneFichier(file, 0, index == 24 ? 1 : 0);
      vQF_Deverrouille();
      return;
    case 5: case 50: case 52: case 55: return Ferme(file);
    case 3: return Creation(file, 0);
    case 93: return Creation(file, 1);
    case 2: return Assigne(file, a.t[1]);
    case 9:
      return SurFichier(file, 0, [] {
        QF_VariablesH& v = H();
        vQF_Echange(7);
        // NumEnr serves as the output of each call, so each count must be used before the next
        // call overwrites it. With 20 from function 18 and 120 from function 19, NbSup is 20 and
        // NbEnr is 100.
        Fonction(18, &v.NumEnr);
        v.NbSup = v.NumEnr;
        Fonction(19, &v.NumEnr);
        v.NbEnr = v.NumEnr - v.NbSup;
        vQF_Echange(6);
        Fonction(2, &v.NumEnr);
      });
    case 21: return SurFichier(file, 0, [] { Fonction(9, &H().NumEnr); });
    case 94: return SurFichier(file, 1, [] { Fonction(5, &H().NumEnr); });
    case 27: {
      vQF_DebutOperation();
      // Only the security levels: a program value must not select any
      // other engine function.
      if (a.entier < 0 || a.entier > 3) vQF_ErreurGlue(9, "HSecurite");
      std::uint16_t st = 0;
      // Levels 0 to 3 become functions 29 to 32; level 2 asks for 31.
      g.m.WSIPFONC(g.wInstance, static_cast<std::uint16_t>(29 + a.entier), 0, &st, &h.NumEnr);
      return Statut(st);
    }
    case 28: case 29: {
      vQF_DebutOperation();
      if (index == 28) g.m.WSIPSUBSTR(g.wInstance, a.t[0], a.t[1]);
      else g.m.WSIPSUBSTN(g.wInstance, a.t[0], a.t[1]);
      return;
    }
    case 64:
      vQF_DebutOperation();
      g.m.WSIPPOSTE(g.wInstance, static_cast<std::uint16_t>(a.entier));
      return;
    case 49: case 51: case 54: {
      vQF_SelectionneFichier(file, 0, 0);
      if (h.Erreur) return;
      // Statement 54 asks for level 1, 49 for level 2 and 51 for level 3.
      std::int16_t level = index == 54 ? 1 : index == 49 ? 2 : 3;
      vQF_AvecReessai([&](std::uint16_t* st) { g.m.WSIPBLKFIC(g.wInstance, level, g.nNumMoteur, st); });
      return Statut(static_cast<std::uint16_t>(h.Erreur));
    }
    case 53:
      vQF_SelectionneFichier(file, 0, 0);
      if (h.Erreur) return;
      g.m.WSIPDBLKENR(g.wInstance, g.nNumMoteur, a.numero);
      return;
    case 60: case 61: case 62: {
      vQF_SelectionneFichier(file, 0, 0);
      if (h.Erreur) return;
      std::uint16_t st = 0;
      auto op = index == 60 ? g.m.WSIPJNLCRE : index == 61 ? g.m.WSIPJNLDEM : g.m.WSIPJNLSTP;
      op(g.wInstance, g.nNumMoteur, &st);
      return Statut(st);
    }
    case 63: {
      vQF_SelectionneFichier(file, 0, 0);
      if (h.Erreur) return;
      std::uint16_t st = 0;
      g.m.WSIPJNLINF(g.wInstance, g.nNumMoteur, a.t[1], &st);
      return Statut(st);
    }
    case 65: case 66: case 67: {
      vQF_DebutOperation();
      std::uint16_t st = 0;
      if (index == 65) g.m.WSIPTRSCRE(g.wInstance, a.t[0], &st);
      else if (index == 66) g.m.WSIPTRSFIN(g.wInstance, &st);
      else g.m.WSIPTRSANN(g.wInstance, &st);
      return Statut(st);
    }
    // From 68 to 73 the even statement passes 0 and the odd one passes 1.
    case 68: case 69: return Option(1, index == 68 ? 0 : 1, true);
    case 70: case 71: return Option(2, index == 70 ? 0 : 1, true);
    case 72: case 73: return Option(3, index == 72 ? 0 : 1, true);
    case 84: case 85:
      // Set before Option, which may return early when no engine is bound; EcritMemos and
      // ModifieMemos follow this flag in any case.
      g.bMemoNon = index == 85;
      return Option(6, index == 84 ? 0 : 1, false);
    case 91: return Option(7, 1, false);
    case 92:
      // While bIntegrite is set by statement 108, option 7 cannot be switched off here. Statement
      // 109 only clears the flag, so a later 92 is what passes 0 to the engine.
      if (Ctx()->bIntegrite) return;
      return Option(7, 0, false);
    case 76: case 77:
      g.bPeriode = index == 76;
      Option(5, index == 76 ? 1 : 0, false);
      // An empty name takes the branch of Ferme that initialises the engine again, if one is
      // bound.
      if (index == 77) Ferme("");
      return;
    case 108:
      if (g.bLie) vQF_DebutOperation();
      Ctx()->bIntegrite = 1;
      return Option(7, 1, false);
    case 109: Ctx()->bIntegrite = 0; return;
    case 105: case 106: case 107: return Filtre(file, a.t[1], index);
    default: return;
  }
}

}  // namespace kv
