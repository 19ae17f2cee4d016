// The executor: start and end, contexts, runs, procedure entry and return,
// the interpreter loop, unwinding and the error gate.
//
// The error trap is a C++ exception (WR_Trap) thrown by the gate and caught
// by the loop and by every entry point of this file; none leaves them.
#include <cstring>
#include <new>

#include "core/ins.h"
#include "core/loc.h"
#include "core/mem.h"
#include "sb/classes.h"
#include "sb/dbg_lien.h"
#include "sb/decimal.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "sb/opcodes.h"
#include "sb/ops.h"
#include "win/msgbox.h"

namespace kv {

struct WR_ContexteInterp {
  WR_Registres r;  // saved registers of the context
};

namespace {

// The frames of a context are whole on its exe stack while it is not the
// current one.
void Sauve(WR_Etat& e) {
  vWrEcritNatifs(e);
  std::memset(e.chaines, ID_CHAINE, sizeof e.chaines);
  if (e.pCtx) e.pCtx->r = e.r;
}

constexpr std::uintptr_t kPage = 4096;

template <class T>
T* Bloc(std::uint32_t n) {
  return static_cast<T*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(n * sizeof(T))));
}

}  // namespace

// ---- start and end ----

std::int16_t bWrDemarre() {
  WR_Etat& e = E();
  e.r = {};
  e.pCtx = nullptr;
  e.pCtxEchec = nullptr;
  e.nNatifDe = WR_AUCUN_NATIF;
  e.mSansNoms = 0;
  e.cPropriete = 0;
  e.wDerniereErreur = 0;
  e.bFermeture = false;
  e.nBip = 0;
  e.bPremier = true;
  e.nBoucles = 0;
  e.pStatut = nullptr;
  // A new client's data is a copy of another's: its blocks are not ours.
  e.pDecl = nullptr;
  e.wDeclNb = e.wDeclCap = 0;
  OublieResolutions(e);
  e.resultat = {};
  vWrEffaceLocalisation();
  vLOC_CrochetDebut();
  bDBG_Reinitialise();
  if (!bWrOuvreChaines()) return false;
  e.pArg = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(1024));
  e.wArgTaille = 1024;
  e.pResBuf = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(1000));
  if (!e.pArg || !e.pResBuf) return false;
  vWrDecimalDepuisLong(e.decZero.dec, 0);
  vWrDecimalDepuisLong(e.decUn.dec, 1);
  if (!bWrInitClasses()) return false;
  if (!bLIB_Demarre()) return false;
  e.bDemarre = true;
  return true;
}

std::int16_t nWrArrete() {
  WR_Etat& e = E();
  if (!e.bDemarre) return 0;
  std::int16_t code = 0;
  try {
    vWrFinClasses();
  } catch (const WR_Trap& t) {
    code = static_cast<std::int16_t>(t.code);
  }
  nLIB_Arrete();
  vWrFermeChaines();
  if (e.pArg) bMEM_Libere(e.pArg);
  if (e.pResBuf) bMEM_Libere(e.pResBuf);
  e.pArg = e.pResBuf = nullptr;
  vWrOublieModules();
  vLOC_CrochetFin();
  e.bDemarre = false;
  return code;
}

// ---- contexts ----

WR_ContexteInterp* pstWrContexteCourant() { return E().pCtx; }

WR_ContexteInterp* pstWrCreeContexte(WR_ContexteInterp* owner, bool copy) {
  WR_Etat& e = E();
  auto* c = static_cast<WR_ContexteInterp*>(pMEM_AlloueSansErreur(sizeof(WR_ContexteInterp)));
  auto* local = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(1024));
  // The value stack starts in the first half of a page, so that its first
  // hundred entries lie inside that page, and a quarter of a page away from
  // the first kilobyte of the local data in addresses modulo a page: an
  // entry written across a page boundary, or at the same place of another
  // page as a variable read next, costs a loop many times an aligned one.
  auto* bloc = Bloc<std::uint8_t>((WR_PILE_ENTREES + 1u + WR_PILE_RESERVE) * sizeof(WR_EntreePile) + kPage);
  WR_EntreePile* pile = nullptr;
  if (bloc && local) {
    std::uintptr_t b = reinterpret_cast<std::uintptr_t>(bloc);
    std::uintptr_t voulu = (reinterpret_cast<std::uintptr_t>(local) + kPage / 4) & (kPage / 2 - 1);
    pile = reinterpret_cast<WR_EntreePile*>(b + ((voulu - b) & (kPage - 1)));
  }
  auto* ex = Bloc<std::uint16_t>(WR_EXE_MOTS + 1u + WR_EXE_RESERVE);
  auto* mods = Bloc<std::uint16_t>(WR_MODULES_MAX);
  auto* pub = Bloc<WR_Identificateur>(1);
  if (!c || !pile || !ex || !mods || !local || !pub) {
    for (void* p : {static_cast<void*>(c), static_cast<void*>(bloc), static_cast<void*>(ex),
                    static_cast<void*>(mods), static_cast<void*>(local), static_cast<void*>(pub)})
      if (p) bMEM_Libere(p);
    try {
      EchecTexte(2700, pszMSG_TexteBrut(2587) + 1, 2588);
    } catch (const WR_Trap&) {
    }
    return nullptr;
  }
  Sauve(e);
  WR_ContexteInterp* previous = e.pCtx;
  std::memset(c, 0, sizeof *c);
  WR_Registres& r = c->r;
  r.pProprio = owner;
  r.pPile = r.pSP = pile;
  r.pPileBloc = bloc;
  r.pGarde = pile + WR_PILE_ENTREES;
  r.pGarde->v.w = WR_GARDE;
  r.fpPile = win::FarFromPtr(pile);
  r.pEx = r.pExSP = ex;
  r.pExMax = ex + WR_EXE_MOTS;
  *r.pExMax = WR_GARDE;
  r.pModules = mods;
  r.pLocal = local;
  std::memset(local, 0, 1024);
  r.fpLocal = win::FarFromPtr(local);
  r.wLocalTaille = 1024;
  r.wLocalHaut = 4;  // the first frame header: 0 and the public count
  r.pPublics = pub;
  r.wPubCap = 1;
  e.r = r;
  e.pCtx = c;
  if (owner && previous) {
    try {
      vWrTransfereParametres(previous, copy);
    } catch (const WR_Trap&) {
      return nullptr;
    }
  }
  return c;
}

void vWrActiveContexte(WR_ContexteInterp* ctx) {
  WR_Etat& e = E();
  if (ctx == e.pCtx) return;
  Sauve(e);
  e.pCtx = ctx;
  if (ctx) e.r = ctx->r;
}

void vWrLibereContexte() {
  WR_Etat& e = E();
  if (!e.pCtx) return;
  // Strings still held by entries of the stack are consumed with it.
  while (e.r.pSP > e.r.pPile) vWrJette(--e.r.pSP);
  for (void* p : {static_cast<void*>(e.r.pModules), static_cast<void*>(e.r.pLocal),
                  static_cast<void*>(e.r.pPublics), static_cast<void*>(e.r.pEx), e.r.pPileBloc,
                  static_cast<void*>(e.pCtx)})
    bMEM_Libere(p);
  if (e.pCtxEchec == e.pCtx) e.pCtxEchec = nullptr;
  e.pCtx = nullptr;
  e.nNatifDe = WR_AUCUN_NATIF;
  e.mSansNoms = 0;
  e.r = {};
}

void vWrTransfereParametres(WR_ContexteInterp* source, bool copy) {
  WR_Etat& e = E();
  if (!source || source == e.pCtx) return;
  WR_Registres& s = source->r;
  WR_VERIFIE(s.pSP > s.pPile);
  WR_EntreePile* top = s.pSP - 1;
  std::int16_t k = top->v.n;
  std::uint16_t n = static_cast<std::uint16_t>(k >= 0 ? k : -(k + 1));
  std::uint16_t extra = k >= 0 ? 0 : 1;
  WR_VERIFIE(top - s.pPile >= n + extra);
  WR_EntreePile* first = top - n;
  for (std::uint16_t i = 0; i < n; ++i) {
    WR_EntreePile v = first[i];
    std::uint8_t code = TypeCode(v.t);
    if (copy && (v.t.cType & TYP_ADR) && !NbDims(v.t)) {
      WR_Type t = v.t;
      t.cType &= static_cast<std::uint8_t>(~TYP_ADR);
      vWrEmpileContenu(v.v.dw, &t);
      continue;
    }
    WR_EntreePile* d = NouvelleEntree(e);
    *d = v;
    if (code == TYP_DYN && !(v.t.cType & TYP_ADR)) {
      if (bWrChaineTemporaire(v.v.w)) first[i].v.w = 0;  // moved: the source no longer holds it
      else if (copy) d->v.w = hWrDupliqueChaine(v.v.w, 0);
    }
  }
  WR_EntreePile* cnt = NouvelleEntree(e);
  cnt->t = {TYP_ENTIER, 0, 0, {}};
  cnt->v.n = static_cast<std::int16_t>(n);
  for (WR_EntreePile* p = s.pSP; p-- > first - extra;) vWrJette(p);
  s.pSP = first - extra;
}

void vWrImporteParametres(WR_ContexteInterp* source) { vWrTransfereParametres(source, true); }

// ---- procedure entry ----

namespace {

// The registers of declared module n, known to be declared.
[[gnu::always_inline]] inline void ChargeDeclare(WR_Etat& e, std::uint16_t n) {
  const WR_ModuleDeclare* d = &e.pDecl[n - 1];
  e.r.nModule = n;
  e.r.pModule = d->p;
  e.r.ids = d->ids;
  e.r.pCode = d->pCode;
  e.r.pFinCode = e.r.pCode + d->info.nCode;
  e.r.pConst = d->pConst;
  e.r.nConst = d->info.nConst;
}

[[gnu::always_inline]] inline void Charge(WR_Etat& e, std::uint16_t n) {
  WR_VERIFIE(n && n <= e.wDeclNb && e.pDecl[n - 1].p);
  ChargeDeclare(e, n);
}

// The same when declared module n may already be the current one (a
// procedure calling itself, the return from it): its registers then hold
// what ChargeDeclare would write.
[[gnu::always_inline]] inline void ChargeSiAutre(WR_Etat& e, std::uint16_t n) {
  if (n != e.r.nModule || e.r.pModule != e.pDecl[n - 1].p) ChargeDeclare(e, n);
}

// A call frame on the exe stack, in push order (the words of ExPush and
// ExPush32):
//   0 entries to drop   1 caller's result flag   2 ExceptAdr   3 frame mode
//   4 EndAdr   5-6 code base (module)   7-8 instruction offset   9-10 module
//   11-12 constants (module)   13-14 identifier table (module)   15-16 row
//   counts   17-18 this   19 marker 0xCCCC
// followed by the caller's frame index (vWrDebutCadre). Written and read
// back in five 64-bit pieces.
constexpr std::uint16_t kMotsCadre = WR_MOTS_CADRE;

// The frame of a call made now, in its quick form.
[[gnu::always_inline]] inline void NoteCadre(const WR_Etat& e, std::uint16_t drop, std::uint16_t* pos,
                                             WR_CadreNatif& k) {
  std::memcpy(k.appelant, &e.r.pThis, WR_APPELANT);
  k.ip = static_cast<std::uint32_t>(e.r.ip - e.r.pCode);
  k.nModule = e.r.nModule;
  k.drop = drop;
  k.nNb = e.r.ids.nNb;
  k.nNb2 = e.r.ids.nNb2;
  k.wCadre = e.r.wCadre;
  k.pos = pos;
  k.gen = e.dwGenResolutions;
}

// Its twenty words at w.
void EcritMots(const WR_CadreNatif& k, std::uint16_t* w) {
  std::uint32_t self;
  std::uint16_t res, mode, end, except;
  std::memcpy(&self, k.appelant, 4);
  std::memcpy(&res, k.appelant + 4, 2);
  std::memcpy(&mode, k.appelant + 6, 2);
  std::memcpy(&end, k.appelant + 8, 2);
  std::memcpy(&except, k.appelant + 10, 2);
  std::uint64_t mod = k.nModule;
  std::uint64_t q = k.drop | std::uint64_t{res} << 16 | std::uint64_t{except} << 32 | std::uint64_t{mode} << 48;
  std::memcpy(w, &q, 8);
  q = end | mod << 16 | std::uint64_t{k.ip & 0xFFFF} << 48;
  std::memcpy(w + 4, &q, 8);
  q = (k.ip >> 16) | mod << 16 | mod << 48;
  std::memcpy(w + 8, &q, 8);
  q = mod << 16 | std::uint64_t{k.nNb} << 48;
  std::memcpy(w + 12, &q, 8);
  q = k.nNb2 | std::uint64_t{self} << 16 | std::uint64_t{WR_MARQUE_CADRE} << 48;
  std::memcpy(w + 16, &q, 8);
}

// And read back (the module's row counts are its own again).
void LitMots(const std::uint16_t* w, WR_CadreNatif& k) {
  std::uint64_t q0, q1, q2, q4;
  std::memcpy(&q0, w, 8);
  std::memcpy(&q1, w + 4, 8);
  std::memcpy(&q2, w + 8, 8);
  std::memcpy(&q4, w + 16, 8);
  auto self = static_cast<std::uint32_t>(q4 >> 16);
  auto res = static_cast<std::uint16_t>(q0 >> 16), except = static_cast<std::uint16_t>(q0 >> 32),
       mode = static_cast<std::uint16_t>(q0 >> 48), end = static_cast<std::uint16_t>(q1);
  std::memcpy(k.appelant, &self, 4);
  std::memcpy(k.appelant + 4, &res, 2);
  std::memcpy(k.appelant + 6, &mode, 2);
  std::memcpy(k.appelant + 8, &end, 2);
  std::memcpy(k.appelant + 10, &except, 2);
  k.nModule = static_cast<std::uint16_t>(q2 >> 16);
  k.ip = static_cast<std::uint32_t>(q1 >> 48 | (q2 & 0xFFFF) << 16);
  k.drop = static_cast<std::uint16_t>(q0);
}

// The frame, and when it fits with it the caller's frame index (the
// value-stack frame then starts); false when the index is still to push.
bool PoseCadre(WR_Etat& e, std::uint16_t drop) {
  WR_CadreNatif k;
  NoteCadre(e, drop, nullptr, k);
  if (e.r.pExMax - e.r.pExSP > kMotsCadre) {
    EcritMots(k, e.r.pExSP);
    e.r.pExSP[kMotsCadre] = e.r.wCadre;
    e.r.pExSP += kMotsCadre + 1;
    e.r.wCadre = static_cast<std::uint16_t>(e.r.pSP - e.r.pPile);
    return true;
  }
  std::uint16_t w[kMotsCadre];
  EcritMots(k, w);
  for (std::uint16_t x : w) ExPush(e, x);  // fails at the word that no longer fits
  return false;
}

// The caller's registers back from its frame; answers the entries to drop.
[[gnu::always_inline]] inline std::uint16_t RendCadre(WR_Etat& e, const WR_CadreNatif& k) {
  std::memcpy(&e.r.pThis, k.appelant, WR_APPELANT);
  if (std::uint16_t mod = k.nModule) {
    WR_VERIFIE(mod <= e.wDeclNb && e.pDecl[mod - 1].p);
    ChargeSiAutre(e, mod);
    e.r.ip = e.r.pCode + k.ip;
  } else {
    e.r.nModule = 0;
    e.r.pModule = nullptr;
    e.r.ids = {};
    e.r.pCode = e.r.pFinCode = e.r.pConst = nullptr;
    e.r.ip = nullptr;
  }
  return k.drop;
}

// Removes the call frame words pushed by PoseCadre and restores the caller;
// `entier`: the caller has seen the frame whole on top of the exe stack.
std::uint16_t OteCadre(WR_Etat& e, bool entier) {
  std::uint16_t copie[kMotsCadre];
  const std::uint16_t* w = copie;
  if (entier || (e.r.pExSP - e.r.pEx >= kMotsCadre && e.r.pExSP[-1] == WR_MARQUE_CADRE)) {
    e.r.pExSP -= kMotsCadre;
    w = e.r.pExSP;
  } else {
    for (int i = kMotsCadre; i-- > 0;) {
      copie[i] = ExPop(e);
      if (i == kMotsCadre - 1) WR_VERIFIE(copie[i] == WR_MARQUE_CADRE);
    }
  }
  WR_CadreNatif k;
  LitMots(w, k);
  return RendCadre(e, k);
}

}  // namespace

void EcritNomsCopies(WR_Etat& e) {
  // Level n's local frame is the n-th from the first: walked down from the
  // current one by their headers.
  std::uint16_t cadre = e.r.wLocalCadre;
  for (std::uint16_t n = e.r.gwLngPmo; n-- > 0; cadre = MotLocal(e, cadre)) {
    if (!(e.mSansNoms >> n & 1)) continue;
    const WR_ModuleDeclare* d = pWrModuleDeclare(e.r.pModules[n]);
    if (!d || !d->p) continue;
    std::uint8_t* copie = e.r.pLocal + cadre + WR_ENTETE_LOCAL;
    for (std::uint16_t i = 0, k = MotLocal(e, cadre + 4); i < k && i < d->ids.nNb; ++i)
      std::memcpy(copie + i * sizeof(WR_Identificateur), &d->ids.pId[i], WR_NOM_COPIE);
  }
  e.mSansNoms = 0;
}

void EcritCadresNatifs(WR_Etat& e) {
  for (std::uint16_t n = e.nNatifDe; n < e.r.gwLngPmo; ++n) {
    const WR_CadreNatif& k = e.cadres[n];
    EcritMots(k, k.pos);
    k.pos[kMotsCadre] = k.wCadre;
  }
  e.nNatifDe = WR_AUCUN_NATIF;
}

namespace {

void OteMarqueAppel(WR_Etat& e) {
  std::uint16_t m = ExPop(e);
  WR_VERIFIE(m == WR_MARQUE_APPEL);
  e.r.wResultat = static_cast<std::uint16_t>(ExPop32(e));
}

// A re-entered module keeps the bindings of its running frame in the new
// local frame, and gets them back at return.
// The bindings are saved field by field, in the pieces in which the entry
// has just written them: a copy in wider pieces would wait for those
// writes to reach memory. Every byte of the copies is written, so their
// room is not cleared first.
[[gnu::always_inline]] inline void CopieLiaisons(WR_Identificateur* d, const WR_Identificateur* x, std::uint16_t n) {
  for (std::uint16_t i = 0; i < n; ++i) {
    std::memcpy(d[i].szNom, x[i].szNom, sizeof x[i].szNom);
    d[i].stTyp = x[i].stTyp;
    d[i].pStock = x[i].pStock;
    d[i].bFlags = x[i].bFlags;
  }
}

[[gnu::always_inline]] inline void SauveLiaisons(WR_Etat& e) {
  std::uint16_t n = e.r.ids.nNb;
  std::uint32_t taille = n * std::uint32_t{sizeof(WR_Identificateur)};
  auto bytes = static_cast<std::uint16_t>(taille);
  std::uint16_t haut = e.r.wLocalHaut;
  ReserveLocal(e, std::uint32_t{haut} + bytes);
  e.r.wLocalHaut = static_cast<std::uint16_t>(haut + bytes);
  WR_Identificateur* d;
  if (taille == bytes) {
    d = reinterpret_cast<WR_Identificateur*>(e.r.pLocal + haut);
  } else {
    // Room of more than 64 KiB was cut short: the address check refuses it.
    std::memset(e.r.pLocal + haut, 0, bytes);
    d = static_cast<WR_Identificateur*>(Adr(e, e.r.fpLocal + haut, taille));
  }
  CopieLiaisons(d, e.r.ids.pId, n);
  FixeMotLocal(e, e.r.wLocalCadre + 4, n);
}

// The same without the names (mSansNoms), when the copies fit 64 KiB;
// false when they do not.
constexpr std::uint16_t kQueue = sizeof(WR_Identificateur) - WR_NOM_COPIE;
[[gnu::always_inline]] inline bool SauveSansNoms(WR_Etat& e) {
  std::uint16_t n = e.r.ids.nNb;
  std::uint32_t taille = n * std::uint32_t{sizeof(WR_Identificateur)};
  std::uint16_t haut = e.r.wLocalHaut;
  // The local data never exceeds 64 KiB: room there is room in 64 KiB.
  if (haut + taille > e.r.wLocalTaille) {
    if (haut + taille > 0xFFFF) return false;
    vWrGranditLocal(e, haut + taille);
  }
  e.r.wLocalHaut = static_cast<std::uint16_t>(haut + taille);
  e.mSansNoms |= std::uint64_t{1} << (e.r.gwLngPmo - 1);
  std::uint8_t* compte = e.r.pLocal + e.r.wLocalCadre + 4;
  std::uint8_t* d = e.r.pLocal + haut + WR_NOM_COPIE;
  const auto* x = reinterpret_cast<const std::uint8_t*>(e.r.ids.pId) + WR_NOM_COPIE;
  for (std::uint32_t o = 0; o < taille; o += sizeof(WR_Identificateur)) std::memcpy(d + o, x + o, kQueue);
  std::memcpy(compte, &n, 2);
  return true;
}

// The rows back from copies kept without their names.
[[gnu::always_inline]] inline void RendSansNoms(WR_Etat& e, const std::uint8_t* cadre, std::uint16_t n) {
  const std::uint8_t* s = cadre + WR_ENTETE_LOCAL + WR_NOM_COPIE;
  auto* x = reinterpret_cast<std::uint8_t*>(e.r.ids.pId) + WR_NOM_COPIE;
  std::uint32_t taille = n * std::uint32_t{sizeof(WR_Identificateur)};
  for (std::uint32_t o = 0; o < taille; o += sizeof(WR_Identificateur)) std::memcpy(x + o, s + o, kQueue);
}

void RendLiaisons(WR_Etat& e, std::uint16_t n) {
  const std::uint8_t* s = e.r.pLocal + e.r.wLocalCadre + WR_ENTETE_LOCAL;
  WR_Identificateur* ids = e.r.ids.pId;
  for (std::uint16_t i = 0; i < n; ++i) std::memcpy(&ids[i], s + i * sizeof(WR_Identificateur), sizeof(WR_Identificateur));
}

[[noreturn]] void EchecEntree(WR_Etat& e, std::uint16_t id) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s", pszWrNomModule(e.r.pModule));
  // Entry failed after its frame was built: remove it again unless it is
  // the outermost frame of the run (a failed run keeps its frames).
  if (e.r.gwLngPmo > 1) {
    e.r.EndAdr = 0;
    for (std::uint16_t i = 0; i < e.r.ids.nNb; ++i) {
      WR_Identificateur& x = e.r.ids.pId[i];
      if (TypeCode(x.stTyp) == TYP_DYN && !(x.bFlags & (ID_EXTERNE | ID_PARAM))) x.pStock = 0;
    }
    nWrRetourProcedure(true);
  }
  EchecTexte(id, buf, 2592);
}

// An external that names something (types 18 and 21 need nothing).
void LieExterne(WR_Etat& e, WR_Identificateur& id) {
  if (TypeCode(id.stTyp) == TYP_CLASSE) {
    if (!id.stTyp.wLng) id.stTyp.wLng = hWrClasseParNom(id.szNom);
    if (!id.stTyp.wLng) {
      std::uint16_t off = static_cast<std::uint16_t>(id.pStock);
      if (off == 0xFFFF || !e.r.pConst || off >= e.r.nConst) EchecTexte(4207, id.szNom, 0);
      id.stTyp.wLng = hWrChargeImageClasse(e.r.pConst + off, e.r.nConst - off);
    }
    return;
  }
  if (WR_Identificateur* pub = pstWrCherchePublic(id.szNom)) {
    if (e.mSansNoms) EcritNomsCopies(e);  // the row's name changes with it
    std::uint8_t flags = id.bFlags;
    id = *pub;
    id.bFlags = flags;
    return;
  }
  // A window object an earlier run resolved held its reference in that
  // run's locals: it is resolved again at its first use.
  if (TypeCode(id.stTyp) == TYP_REFOBJET) {
    id.pStock = 0;
    return;
  }
  // Data variables and window objects belong to data access and the window
  // engine; names of the form "x.y..." stay unbound for them.
  const char* point = std::strchr(id.szNom, '.');
  if (point && point > id.szNom && point[1]) return;
  nWrErreurLigne(2710, id.szNom, id.stTyp.wLng);
  throw WR_Trap{5};
}

void LieLocale(WR_Etat& e, WR_Identificateur& x) {
  std::uint8_t code = TypeCode(x.stTyp);
  if (code == TYP_OBJET && static_cast<std::uint16_t>(x.pStock) == 0xFFFF && x.stTyp.wLng < e.r.ids.nNb)
    x.stTyp.wLng = e.r.ids.pId[x.stTyp.wLng].stTyp.wLng;
  std::uint32_t size = code == TYP_COMPOSE ? 0 : wWrTailleValeur(&x.stTyp, false);
  if (size > MEM_TAILLE_MAX) EchecTexte(2704, pszMSG_TexteBrut(2591) + 1, 2592);
  x.pStock = pWrAlloueLocal(e, static_cast<std::uint16_t>(size));
  x.bFlags &= static_cast<std::uint8_t>(~ID_CHAINE);
  if (x.bFlags & ID_PUBLIC) vWrAjoutePublic(&x);
}

// A parameter bound to its argument.
[[gnu::always_inline]] inline void LieParametre(WR_Etat& e, WR_Identificateur& x, WR_EntreePile& a) {
  std::uint8_t code = TypeCode(a.t);
  x.bFlags &= static_cast<std::uint8_t>(~ID_CHAINE);
  if ((a.t.cType & TYP_ADR) || code == TYP_OBJET) {
    x.pStock = a.v.dw;
  } else if (code == TYP_DYN && !a.t.bPtr) {
    if (bWrChaineTemporaire(a.v.w)) {
      vWrAdopteChaine(a.v.w);
      x.pStock = FarEntree(e.r, &a);
    } else {
      std::uint16_t h = hWrDupliqueChaine(a.v.w, 2592);
      x.pStock = pWrAlloueLocal(e, 2);
      std::memcpy(Adr(x.pStock, 2), &h, 2);
    }
    x.bFlags |= ID_CHAINE;
  } else {
    x.pStock = FarEntree(e.r, &a);
  }
  x.stTyp = a.t;
  x.stTyp.cType &= static_cast<std::uint8_t>(~TYP_ADR);
}

}  // namespace

WR_Identificateur* pstWrCherchePublic(const char* name) {
  WR_Etat& e = E();
  if (WR_Identificateur* p = pstWrChercheIdentificateur(name, e.r.pPublics, e.r.wPubNb)) return p;
  for (WR_ContexteInterp* c = e.r.pProprio; c; c = c->r.pProprio)
    if (WR_Identificateur* p = pstWrChercheIdentificateur(name, c->r.pPublics, c->r.wPubNb)) return p;
  return nullptr;
}

namespace {

// The rest of an entry, once the module is current and its local frame
// open: the running flag, the bindings of a re-entered module kept, the
// identifiers bound (parameters from argument `counter` of `nBind`).
[[gnu::always_inline]] inline void Lie(WR_Etat& e, WR_EntreePile* args, std::uint16_t nBind, std::uint16_t counter,
                                       bool publish) {
  // Saving the rows changes no module register.
  WR_Identificateur* debut = e.r.ids.pId;
  WR_Identificateur* fin = debut + e.r.ids.nNb;
  std::uint16_t old = 0;
  if (std::uint8_t* f = e.pDecl[e.r.nModule - 1].pFlags) {
    std::memcpy(&old, f, 2);
    auto now = static_cast<std::uint16_t>(old | MOD_EN_COURS);
    std::memcpy(f, &now, 2);
  }
  if (old & MOD_EN_COURS) {
    if (!SauveSansNoms(e)) SauveLiaisons(e);
    if (e.nBip) win::MessageBeep(0);
  }
  // Whether the rows may own strings at return, known once they are bound
  // (a return while unwinding, after an entry that failed, walks them all).
  std::uint8_t chaines = 0;
  // Nor does binding: the rows are walked by pointer.
  for (WR_Identificateur* p = debut; p < fin; ++p) {
    WR_Identificateur& x = *p;
    if (x.bFlags & ID_EXTERNE) {
      chaines |= x.bFlags;
      std::uint8_t code = TypeCode(x.stTyp);
      if (code != TYP_RIEN && code != TYP_RIEN2) LieExterne(e, x);
    } else if (!(x.bFlags & ID_PARAM)) {
      if (TypeCode(x.stTyp) == TYP_DYN) chaines = ID_CHAINE;
      LieLocale(e, x);
    } else if (counter <= nBind) {
      LieParametre(e, x, args[counter - 1]);
      chaines |= x.bFlags;
      ++counter;
      if (publish) vWrAjoutePublic(&x);
    } else if (x.bFlags & ID_OPTION) {
      chaines |= x.bFlags;
      if (nWrVersionModule(e.r.pModule) == 0)
        Probleme("Recompilez les pcodes o\xF9 vous utilisez des param\xE8tres facultatifs", "SBEXE", __LINE__);
      x.pStock = 0;
      if (publish) x.bFlags |= ID_PUBLIC;
    } else {
      EchecEntree(e, 2715);
    }
  }
  if (counter <= nBind) EchecEntree(e, 2714);
  e.chaines[e.r.gwLngPmo - 1] = chaines;
}

}  // namespace

std::int16_t nWrEntreeProcedure(std::uint16_t module, WR_Identificateur* id, std::int16_t mode, std::int16_t count,
                                bool publish, bool method) {
  return EntreeProcedure(E(), module, id, mode, count, publish, method);
}

std::int16_t EntreeProcedure(WR_Etat& e, std::uint16_t module, WR_Identificateur* id, std::int16_t mode,
                             std::int16_t count, bool publish, bool method) {
  // Frames in their quick form stay the topmost ones.
  vWrEcritCadres(e);
  if (!module && id) {
    WR_Appel& a = e.appels[WR_AppelDe(id)];
    if (a.id == id) {
      module = a.nModule;
    } else if ((module = nWrNumeroModule(pWrChercheModule(id->szNom))) != 0) {
      a = {id, module};
    }
  }
  if (!module) {
    OteMarqueAppel(e);
    EchecTexte(2701, id ? id->szNom : "", 2592);
  }
  if (e.r.gwLngPmo >= WR_MODULES_MAX) {
    OteMarqueAppel(e);
    Echec(2596, 0, 2592);
  }
  std::uint16_t nBind = static_cast<std::uint16_t>(count >= 0 ? count : -(count + 1));
  std::uint16_t drop = static_cast<std::uint16_t>(count >= 0 ? count : nBind + 1);
  WR_VERIFIE(e.r.pSP - e.r.pPile >= drop);
  bool cadre = PoseCadre(e, drop);
  e.r.bResultat = 0;
  e.r.ExceptAdr = 0;
  e.r.EndAdr = 0;
  e.r.nMode = mode;
  WR_EntreePile* args = e.r.pSP - nBind;
  std::uint16_t counter = 1;
  if (method) {
    WR_VERIFIE(nBind >= 1);
    e.r.pThis = args[0].v.dw;
    counter = 2;
  } else {
    e.r.pThis = 0;
  }
  if (!cadre) vWrDebutCadre(e);
  Charge(e, module);
  e.r.ip = e.r.pCode;
  e.r.pModules[e.r.gwLngPmo++] = module;
  vWrOuvreBlocLocal(e);
  if (*e.r.pExMax != WR_GARDE) Echec(2703, 0, 2592);
  Lie(e, args, nBind, counter, publish);
  return 0;
}

namespace {

// The entry of a procedure called from Sarbo code (a method: its object is
// the first argument), with its module known and room everywhere, before
// the bindings: what EntreeProcedure does, in the same state at its end,
// none of whose checks can fail here; false when one could.
[[gnu::always_inline]] inline bool EntreeRapide(WR_Etat& e, std::uint16_t module, std::uint8_t count, bool method) {
  WR_Registres& r = e.r;
  std::uint16_t* ex = r.pExSP;
  WR_EntreePile* sp = r.pSP;
  std::uint16_t haut = r.wLocalHaut;
  // A resolved call site names a declared module: any module declared or
  // removed since forgets the call sites. A method's module comes from the
  // exe stack and is checked.
  if ((method && (!module || count < 1 || module > e.wDeclNb || !e.pDecl[module - 1].p)) ||
      r.gwLngPmo >= WR_MODULES_MAX || r.pExMax - ex <= kMotsCadre || sp < r.pPile + count ||
      *r.pExMax != WR_GARDE || haut + std::uint32_t{WR_ENTETE_LOCAL} > r.wLocalTaille)
    return false;
  // The local header: previous frame base, public count, no rows saved.
  std::uint32_t entete = r.wLocalCadre | std::uint32_t{r.wPubNb} << 16;
  std::uint8_t* local = r.pLocal;
  std::uint16_t* modules = r.pModules;
  std::uint16_t niveau = r.gwLngPmo;
  NoteCadre(e, count, ex, e.cadres[niveau]);
  if (e.nNatifDe == WR_AUCUN_NATIF) e.nNatifDe = niveau;
  std::memcpy(local + haut, &entete, 4);
  std::memset(local + haut + 4, 0, 2);
  modules[niveau] = module;
  r.pExSP = ex + kMotsCadre + 1;
  r.wCadre = static_cast<std::uint16_t>(sp - r.pPile);
  r.bResultat = 0;
  r.ExceptAdr = 0;
  r.EndAdr = 0;
  r.nMode = 0;
  r.pThis = method ? sp[-count].v.dw : 0;
  ChargeSiAutre(e, module);
  r.ip = r.pCode;
  r.gwLngPmo = static_cast<std::uint16_t>(niveau + 1);
  r.wLocalCadre = haut;
  r.wLocalHaut = static_cast<std::uint16_t>(haut + WR_ENTETE_LOCAL);
  Lie(e, sp - count, count, method ? 2 : 1, false);
  return true;
}

}  // namespace

std::int16_t AppelMethode(WR_Etat& e, std::uint16_t module, std::uint8_t count) {
  if (!EntreeRapide(e, module, count, true)) return EntreeProcedure(e, module, nullptr, 0, count, false, true);
  return 0;
}

// ---- procedure return ----

namespace {

// The running flag of the current module cleared.
void RetireEnCours(WR_Etat& e) {
  std::uint16_t n = e.r.nModule;
  if (std::uint8_t* f = n && n <= e.wDeclNb ? e.pDecl[n - 1].pFlags : nullptr) {
    std::uint16_t w;
    std::memcpy(&w, f, 2);
    w = static_cast<std::uint16_t>(w & ~MOD_EN_COURS);
    std::memcpy(f, &w, 2);
  }
}

}  // namespace

std::int16_t nWrRetourProcedure(bool unwinding) { return RetourProcedure(E(), unwinding); }

namespace {

// The return, expanded in the loop and out of line for the others.
[[gnu::always_inline]] inline std::int16_t Retour(WR_Etat& e, bool unwinding) {
  WR_VERIFIE(e.r.gwLngPmo != 0);
  if (!unwinding && !e.r.bResultat && e.r.wResultat != WR_PLACE_AUCUNE && e.r.wResultat != WR_PLACE_RESULTAT &&
      e.r.nMode != 2)
    Echec(2717, 0, 0);
  if (!unwinding && e.bDebug) vDBG_RetourProcedure();
  std::uint16_t saved = MotLocal(e, e.r.wLocalCadre + 4);
  if (!saved) RetireEnCours(e);
  if (e.r.EndAdr) {
    // The end block runs to its own return; its entry instruction is
    // skipped so that the block's return ends the nested loop.
    e.r.ip = e.r.pCode + e.r.EndAdr;
    if (e.r.ip < e.r.pFinCode && *e.r.ip == 104) ++e.r.ip;
    vWrBouclePrincipale(true);
    e.r.EndAdr = 0;
  }
  // The entries above the frame go first, while every handle is live: a
  // frame left mid-expression may hold a local's string there as an
  // operand. Only their own strings go; an entry a parameter is bound to
  // keeps its handle for the rows' freeing below.
  WR_EntreePile* base = e.r.pPile + e.r.wCadre;
  WR_EntreePile* sp = e.r.pSP;
  while (sp > base) {
    --sp;
    if (TypeCode(sp->t) == TYP_DYN && !(sp->t.cType & (TYP_ADR | TYP_DIMS)) && !sp->t.bPtr)
      vWrLibereTemporaire(sp->v.w);
  }
  e.r.pSP = sp;
  // The rows are walked by pointer: freeing strings changes no module
  // register.
  WR_Identificateur* fin = e.r.ids.pId;
  if (unwinding || (e.chaines[e.r.gwLngPmo - 1] & ID_CHAINE)) fin += e.r.ids.nNb;
  for (WR_Identificateur* x = e.r.ids.pId; x < fin; ++x) {
    if (TypeCode(x->stTyp) != TYP_DYN) continue;
    bool local = !(x->bFlags & (ID_EXTERNE | ID_PARAM));
    if (local || (x->bFlags & ID_CHAINE)) {
      x->bFlags &= static_cast<std::uint8_t>(~ID_CHAINE);
      vWrLibereChaines(x->pStock, &x->stTyp);
    }
  }
  // A frame in its quick form, with the run marker whole below it, is
  // read from there; otherwise the frame index, the call frame and the run
  // marker in one piece when they are whole: the words ExPop would check
  // one by one.
  std::uint16_t* ex = e.r.pExSP;
  std::uint16_t niveau = static_cast<std::uint16_t>(e.r.gwLngPmo - 1);
  const WR_CadreNatif* natif = nullptr;
  if (niveau >= e.nNatifDe) {
    const WR_CadreNatif& k = e.cadres[niveau];
    const std::uint16_t* dessous = niveau > e.nNatifDe ? e.cadres[niveau - 1].pos + kMotsCadre + 1 : e.r.pEx;
    if (ex == k.pos + kMotsCadre + 1 && k.pos - dessous >= 3 && k.pos[-1] == WR_MARQUE_APPEL) natif = &k;
    else EcritCadresNatifs(e);
  }
  bool entier = !natif && ex - e.r.pEx >= kMotsCadre + 4 && ex[-2] == WR_MARQUE_CADRE &&
                ex[-kMotsCadre - 2] == WR_MARQUE_APPEL;
  if (natif) {
    e.r.wCadre = natif->wCadre;
  } else if (entier) {
    e.r.wCadre = ex[-1];
    e.r.pExSP = ex - 1;
  } else {
    e.r.wCadre = ExPop(e);
  }
  // The local frame closed (vWrFermeBlocLocal), its header read before the
  // rows are written back.
  std::uint16_t c = e.r.wLocalCadre;
  const std::uint8_t* cadre = e.r.pLocal + c;
  std::uint16_t precedent, publics;
  std::memcpy(&precedent, cadre, 2);
  std::memcpy(&publics, cadre + 2, 2);
  if (saved) {
    std::uint64_t bit = std::uint64_t{1} << niveau;
    if (e.mSansNoms & bit) {
      e.mSansNoms &= ~bit;
      RendSansNoms(e, cadre, saved);
    } else {
      RendLiaisons(e, saved);
    }
  }
  e.r.wLocalHaut = c;
  e.r.wPubNb = publics;
  e.r.wLocalCadre = precedent;
  --e.r.gwLngPmo;
  vLOC_CrochetRetour();
  if (e.r.ExceptAdr) --e.r.ExceptLevel;
  std::int16_t mode = e.r.nMode;
  if (mode == 2) {
    WR_EntreePile* place = PlaceResultat(e, e.r.wResultat);
    if (place && place != &e.resultat) *place = e.resultat;
  }
  std::uint16_t drop;
  if (natif) {
    if (niveau == e.nNatifDe) e.nNatifDe = WR_AUCUN_NATIF;
    // A procedure returning into its own module, none declared or removed
    // since the call: the module's registers are the caller's already.
    if (natif->nModule == e.r.nModule && natif->gen == e.dwGenResolutions) {
      std::memcpy(&e.r.pThis, natif->appelant, WR_APPELANT);
      e.r.ip = e.r.pCode + natif->ip;
      drop = natif->drop;
    } else {
      drop = RendCadre(e, *natif);
    }
    e.r.wResultat = natif->pos[-3];
    e.r.pExSP = natif->pos - 3;
  } else {
    drop = OteCadre(e, entier);
    if (entier) {
      e.r.wResultat = e.r.pExSP[-3];
      e.r.pExSP -= 3;
    } else {
      OteMarqueAppel(e);
    }
  }
  WR_EntreePile* top = e.r.pSP;
  for (std::uint16_t i = 0; i < drop; ++i) vWrJette(--top);
  e.r.pSP = top;
  return mode;
}

}  // namespace

std::int16_t RetourProcedure(WR_Etat& e, bool unwinding) { return Retour(e, unwinding); }

// ---- unwinding ----

bool bWrRemonteException() {
  WR_Etat& e = E();
  while (!e.r.ExceptAdr) {
    if (!e.r.gwLngPmo) return false;
    std::int16_t mode = nWrRetourProcedure(true);
    if (mode != 0 && mode != -1) return false;
  }
  e.r.ip = e.r.pCode + e.r.ExceptAdr;
  e.r.ExceptAdr = 0;
  --e.r.ExceptLevel;
  return true;
}

bool bWrLeveErreur(std::uint16_t id) {
  WR_Etat& e = E();
  if (id) {
    if (e.pStatut && (*e.pStatut & ST_ERREUR)) return false;
    if (e.r.ExceptLevel) {
      e.wErreurAttrapee = id;
      if (bWrRemonteException()) throw WR_Trap{4};
    }
    return true;
  }
  if (e.pStatut) *e.pStatut |= ST_ERREUR;
  throw WR_Trap{5};
}

// ---- the loop ----

namespace {

// Threaded dispatch: each expanded opcode ends with its own jump to the
// next one, which the processor predicts apart from the others; the other
// opcodes go through the table.
std::uint16_t Boucle(WR_Etat& e, bool nested) {
  static void* const kCibles[WR_NB_OPCODES] = {
      &&op0, &&op1, &&general, &&op3, &&op4, &&op5, &&op6, &&general,
      &&general, &&op9, &&general, &&op11, &&op12, &&general, &&general, &&op15,
      &&op16, &&op17, &&op18, &&op19, &&op20, &&general, &&general, &&general,
      &&general, &&general, &&general, &&general, &&general, &&general, &&general, &&general,
      &&general, &&general, &&op34, &&op35, &&op36, &&op37, &&general, &&op39,
      &&op40, &&general, &&general, &&general, &&general, &&general, &&op46, &&op47,
      &&op48, &&general, &&op50, &&op51, &&general, &&op53, &&op54, &&op55,
      &&op56, &&op57, &&op58, &&general, &&general, &&general, &&general, &&general,
      &&general, &&general, &&op66, &&op67, &&op68, &&general, &&op70, &&op71,
      &&op72, &&general, &&general, &&general, &&general, &&general, &&general, &&op79,
      &&op80, &&general, &&general, &&general, &&general, &&op85, &&op86, &&op87,
      &&general, &&general, &&general, &&general, &&general, &&general, &&general, &&op95,
      &&op96, &&op97, &&general, &&general, &&general, &&general, &&general, &&op103,
      &&general, &&general, &&general, &&general, &&general, &&general, &&general, &&general,
      &&general, &&general, &&general, &&general, &&general, &&general,
  };
  // The instruction pointer and the stack top live in the cursor while
  // the loop runs, and in the state whenever a general path runs.
  WR_Curseur c{e, e.r.ip, e.r.pSP, e.r.pFinCode, e.r.pGarde};
  std::uint8_t op;
  std::uint16_t stop;
#define WR_SUIVANT                                                  \
  do {                                                              \
    if (c.ip >= c.fin) {                                            \
      Pose(c);                                                      \
      Probleme("gpCod<gpFinCode", "SBEXE", __LINE__);               \
    }                                                               \
    op = *c.ip++;                                                   \
    goto* kCibles[op];                                              \
  } while (0)
#define WR_EXECUTE(handler)    \
  do {                         \
    stop = handler;            \
    if (stop <= 1) WR_SUIVANT; \
    goto arret;                \
  } while (0)
// An opcode that is mostly followed by the same one or two (a comparison by
// its conditional jump, a loaded variable by a literal, ...) goes there
// directly, having checked what the dispatch would.
#define WR_PUIS(handler, a, b)    \
  do {                            \
    stop = handler;               \
    if (stop > 1) goto arret;     \
    if (c.ip < c.fin) {           \
      op = *c.ip;                 \
      if (op == a) {              \
        ++c.ip;                   \
        goto op##a;               \
      }                           \
      if (op == b) {              \
        ++c.ip;                   \
        goto op##b;               \
      }                           \
    }                             \
    WR_SUIVANT;                   \
  } while (0)
  WR_SUIVANT;
op0:
  // What OpRet does, with the return expanded.
  if (e.r.EndAdr) {
    stop = 2;
    goto arret;
  }
  Pose(c);
  {
    std::int16_t mode = Retour(e, false);
    Reprend(c);
    if (mode == 0) {
      WR_VERIFIE(e.r.ip != nullptr);
      WR_SUIVANT;
    }
    stop = 2;
    if (mode != -1) {
      if (e.pStatut) *e.pStatut |= ST_FINI;
      stop = 3;
    }
  }
  goto arret;
op1:
  WR_PUIS(OpAffecteRapide(c), 3, 4);
op36:
  WR_PUIS(OpMarqueNouvRapide(c), 48, 48);
op37:
  WR_PUIS(OpMarqueHautRapide(c), 96, 96);
op39: {
  // The quick entry expanded here: the loop's registers stay as they are.
  WR_Identificateur* id = Identificateur(c, LitMot(c));
  std::uint8_t count = LitOctet(c);
  Pose(c);
  const WR_Appel& a = e.appels[WR_AppelDe(id)];
  if (a.id != id || !EntreeRapide(e, a.nModule, count, false)) EntreeProcedure(e, 0, id, 0, count, false, false);
  Reprend(c);
  WR_SUIVANT;
}
op40:
  WR_PUIS(OpFixeResRapide(c), 0, 0);
op3:
  if (bWrFusionRefInc(c)) WR_SUIVANT;
  WR_PUIS(OpEmpileRef(c), 79, 6);
op4:
  if (bWrFusionValL(c)) WR_SUIVANT;
  WR_PUIS(OpEmpileVal(c), 6, 6);
op5:
  WR_PUIS(OpEmpileI16(c), 54, 51);
op6:
  WR_PUIS(OpEmpileI32(c), 16, 85);
op9:
  WR_PUIS(OpEmpileR8(c), 72, 70);
op11:
  WR_PUIS(OpAddRapide(c), 40, 40);
op12:
  WR_EXECUTE(OpSubRapide(c));
op15:
  WR_PUIS(OpCmpRapide(c, WR_Cmp::Ne, OpNe), 34, 34);
op16:
  WR_PUIS(OpCmpRapide(c, WR_Cmp::Lt, OpLt), 34, 34);
op17:
  WR_PUIS(OpCmpRapide(c, WR_Cmp::Le, OpLe), 34, 34);
op18:
  WR_PUIS(OpCmpRapide(c, WR_Cmp::Eq, OpEq), 34, 34);
op19:
  WR_PUIS(OpCmpRapide(c, WR_Cmp::Ge, OpGe), 34, 34);
op20:
  WR_PUIS(OpCmpRapide(c, WR_Cmp::Gt, OpGt), 34, 34);
op34:
  WR_PUIS(OpSautFaux(c), 48, 3);
op35:
  WR_EXECUTE(OpSaut(c));
op46:
  WR_EXECUTE(OpAffecteI(c));
op47:
  WR_EXECUTE(OpEmpileRefI(c));
op48:
  if (bWrFusionValI(c)) WR_SUIVANT;
  WR_PUIS(OpEmpileValI(c), 5, 5);
op50:
  WR_EXECUTE(OpAddI(c));
op51:
  WR_PUIS(OpSubI(c), 39, 39);
op53:
  WR_PUIS(OpNeI(c), 34, 34);
op54:
  WR_PUIS(OpLtI(c), 34, 34);
op55:
  WR_PUIS(OpLeI(c), 34, 34);
op56:
  WR_PUIS(OpEqI(c), 34, 34);
op57:
  WR_PUIS(OpGeI(c), 34, 34);
op58:
  WR_PUIS(OpGtI(c), 34, 34);
op66:
  WR_PUIS(OpAffecteR(c), 3, 3);
op67:
  WR_PUIS(OpEmpileRefR(c), 68, 68);
op68:
  WR_PUIS(OpEmpileValR(c), 9, 9);
op70:
  WR_PUIS(OpAddR(c), 66, 66);
op71:
  WR_EXECUTE(OpSubR(c));
op72:
  WR_PUIS(OpMulR(c), 9, 9);
op79:
  WR_PUIS(OpIncRapide(c), 35, 35);
op80:
  WR_EXECUTE(OpIncI(c));
op85:
  WR_PUIS(OpAjouteRapide(c), 3, 3);
op86:
  WR_EXECUTE(OpAjouteI(c));
op87:
  WR_EXECUTE(OpAjouteR(c));
op95:
  WR_EXECUTE(OpMembreRapide(c));
op96:
  WR_EXECUTE(OpPrepMethodeRapide(c));
op97:
  // The method prepared: its module from the exe stack.
  if (e.r.pExSP - ExLibre(e) >= 2) {
    std::uint8_t count = LitOctet(c);
    std::uint16_t n = e.r.pExSP[-2];
    e.r.pExSP -= 2;
    Pose(c);
    if (!EntreeRapide(e, n, count, true)) EntreeProcedure(e, n, nullptr, 0, count, false, true);
    Reprend(c);
    WR_SUIVANT;
  }
  WR_EXECUTE(General(c, OpAppelMethode));
op103:
  WR_PUIS(OpEmpileThisRapide(c), 95, 95);
general:
  WR_EXECUTE(General(c, gWrOpcodes[op].pfn));
arret:
#undef WR_PUIS
#undef WR_EXECUTE
#undef WR_SUIVANT
  Pose(c);
  if (stop == 6 && nested) {
    win::MessageBox(0,
                    "Probl\xE8me: Utilisation d'une fonctionnalit\xE9 non permise dans un "
                    "constructeur/destructeur",
                    "Sarbo", win::MB_OK);
    Echec(2627);
  }
  return stop;
}

// The loop in debug mode: each instruction through its general handler,
// the debugger's hook first; back to the quick loop when the mode goes.
std::uint16_t BoucleDebug(WR_Etat& e, bool nested) {
  while (e.bDebug) {
    if (!e.r.ip || e.r.ip >= e.r.pFinCode) Probleme("gpCod<gpFinCode", "SBEXE", __LINE__);
    vDBG_PointArret(e.r.ip);
    std::uint8_t op = *e.r.ip++;
    std::uint16_t stop = gWrOpcodes[op].pfn(e);
    if (stop > 1) return stop;
  }
  return Boucle(e, nested);
}

}  // namespace

std::uint16_t vWrBouclePrincipale(bool nested) {
  WR_Etat& e = E();
  ++e.nBoucles;
  std::uint16_t stop;
  for (;;) {
    try {
      stop = e.bDebug ? BoucleDebug(e, nested) : Boucle(e, nested);
      break;
    } catch (const WR_Trap& t) {
      if (t.code == 4) continue;  // resume at the handler
      stop = t.code;
      break;
    } catch (const std::bad_alloc&) {
      // The class layer's lists ran out of memory: a run-time error too.
      try {
        Echec(2604);
      } catch (const WR_Trap& t) {
        if (t.code == 4) continue;
        stop = t.code;
        break;
      }
    }
  }
  --e.nBoucles;
  vWrEcritNatifs(e);
  if (nested && stop == 5) throw WR_Trap{5};
  e.nStop = 0;
  return stop;
}

// ---- runs ----

// The status word a run reports to lives in its caller's frame, which is
// gone once the call returns: then the run it interrupted reports to its
// own again, and an outermost run leaves a copy of its last status (a
// failed run's later errors stay silent until the next run).
class StatutDeLAppel {
 public:
  StatutDeLAppel(WR_Etat& e, std::uint16_t* status) : e_(e), appel_(status), avant_(e.pStatut) { e.pStatut = status; }
  ~StatutDeLAppel() {
    if (avant_ == appel_ || (avant_ && avant_ != &e_.wStatutFini)) {
      e_.pStatut = avant_;
      return;
    }
    e_.wStatutFini = *appel_;
    e_.pStatut = &e_.wStatutFini;
  }
  StatutDeLAppel(const StatutDeLAppel&) = delete;
  StatutDeLAppel& operator=(const StatutDeLAppel&) = delete;

 private:
  WR_Etat& e_;
  std::uint16_t* appel_;
  std::uint16_t* avant_;
};

namespace {

// A failed run's frames stay until its caller has read where it failed
// (bWrAbandonneEchec ends it): noted here with the level it started at.
std::uint16_t NoteEchec(WR_Etat& e, std::uint16_t base, std::uint16_t error) {
  e.pCtxEchec = e.pCtx;
  e.nBaseEchec = base;
  return error;
}

}  // namespace

std::uint16_t nWrExecuteTraitement(void* module, std::int16_t mode, std::uint16_t flags, bool publish,
                                   std::uint16_t* status) {
  WR_Etat& e = E();
  StatutDeLAppel appel(e, status);
  *status = 0;
  e.wDerniereErreur = 0;
  vWrValideAppels(e);
  const std::uint16_t base = e.r.gwLngPmo;
  try {
    if (e.bPremier) {
      e.bPremier = false;
      vWrChargeClasses();
      if (bINS_ModeTest()) e.bDebug = true;
    }
    std::uint16_t n = nWrNumeroModule(module);
    if (!n) EchecTexte(2701, module ? pszWrNomModule(module) : "", 2592);
    ExPush32(e, e.r.wResultat);
    ExPush(e, WR_MARQUE_APPEL);
    std::int16_t count = 0;
    if (flags & 1) count = Depile(e)->v.n;
    if (flags == 1 || mode == 3) {
      e.r.wResultat = WR_PLACE_RESULTAT;
      e.resultat.t.cType = 0;
    } else {
      e.r.wResultat = WR_PLACE_AUCUNE;
    }
    nWrEntreeProcedure(n, nullptr, mode, count, publish, false);
  } catch (const WR_Trap&) {
    *status |= ST_ERREUR;
    return NoteEchec(e, base, e.wDerniereErreur);
  }
  vWrBouclePrincipale(false);
  std::uint16_t error = (*status & ST_ARRET_DEMANDE) ? nWrDepileTraitements(status) : e.wDerniereErreur;
  return (*status & ST_ERREUR) ? NoteEchec(e, base, error) : error;
}

bool bWrEnExecution() { return E().nBoucles > 0; }

std::uint16_t nWrRepriseTraitement(std::uint16_t* status) {
  WR_Etat& e = E();
  StatutDeLAppel appel(e, status);
  *status = 0;
  e.wDerniereErreur = 0;
  vWrValideAppels(e);
  vWrBouclePrincipale(false);
  std::uint16_t error = (*status & ST_ARRET_DEMANDE) ? nWrDepileTraitements(status) : e.wDerniereErreur;
  // The level a resumed run started at is not kept: its outermost frame,
  // the first of a run's mode, bounds its end.
  return (*status & ST_ERREUR) ? NoteEchec(e, 0, error) : error;
}

std::uint16_t nWrDepileTraitements(std::uint16_t* status) {
  WR_Etat& e = E();
  StatutDeLAppel appel(e, status);
  if (*status & ST_EXCEPTION) {
    try {
      if (bWrRemonteException()) *status = ST_REPRIS;
    } catch (const WR_Trap&) {
    }
    return 0;
  }
  if (e.wDerniereErreur) {
    *status = ST_ERREUR;
    return e.wDerniereErreur;
  }
  try {
    while (e.r.gwLngPmo) {
      std::int16_t mode = nWrRetourProcedure(true);
      if (mode != 0 && mode != -1) break;
    }
    *status = ST_FINI;
  } catch (const WR_Trap&) {
    *status = ST_ERREUR;
    return e.wDerniereErreur;
  }
  return 0;
}

bool bWrAbandonneEchec() {
  WR_Etat& e = E();
  if (!e.pCtx || e.pCtxEchec != e.pCtx) return false;
  e.pCtxEchec = nullptr;
  // Its end blocks do not run: the run is over, and code run now would
  // run with its errors silenced.
  try {
    while (e.r.gwLngPmo > e.nBaseEchec) {
      e.r.EndAdr = 0;
      std::int16_t mode = nWrRetourProcedure(true);
      if (mode != 0 && mode != -1) break;
    }
  } catch (const WR_Trap&) {
  }
  return true;
}

void vWrQuitteTraitements() {
  WR_Etat& e = E();
  try {
    while (e.r.gwLngPmo && (e.r.nMode == 0 || e.r.nMode == -1)) nWrRetourProcedure(true);
  } catch (const WR_Trap&) {
  }
}

// ---- small services ----

std::int16_t nWrVersionPcode() { return WR_VERSION_PCODE; }

std::int32_t lWrPositionCode() {
  WR_Etat& e = E();
  return e.r.pCode ? static_cast<std::int32_t>(e.r.ip - e.r.pCode) : 0;
}

void vWrPileAppels(char* buffer, std::uint16_t size) {
  WR_Etat& e = E();
  std::uint16_t used = 0;
  buffer[0] = 0;
  for (std::uint16_t i = e.r.gwLngPmo; i-- > 0;) {
    WR_ModuleDeclare* d = pWrModuleDeclare(e.r.pModules[i]);
    if (!d || !d->p) continue;
    const char* n = pszWrNomAffiche(d->p);
    std::size_t len = std::strlen(n);
    if (used + len + 3 > size) break;
    std::memcpy(buffer + used, n, len);
    std::memcpy(buffer + used + len, "\r\n", 3);
    used = static_cast<std::uint16_t>(used + len + 2);
  }
  if (used >= 2) buffer[used - 2] = 0;
}

const char* pszWrNomModuleEnCours() {
  WR_Etat& e = E();
  return e.r.pModule ? pszWrNomAffiche(e.r.pModule) : "";
}

std::int16_t bWrFixeFermeture(std::int16_t on) {
  WR_Etat& e = E();
  bool old = e.bFermeture;
  e.bFermeture = on != 0;
  return old ? 1 : 0;
}

bool bWrFixeModeDebug(bool on) {
  WR_Etat& e = E();
  bool old = e.bDebug;
  e.bDebug = on;
  return old;
}

bool bWrModeDebug() { return E().bDebug; }

std::int16_t nWrDelieIdentificateur(const char* name, std::int16_t dflt) {
  WR_Etat& e = E();
  if ((e.pStatut && (*e.pStatut & ST_ERREUR)) || e.bFermeture) return dflt;
  for (std::uint16_t i = e.r.gwLngPmo; i-- > 0;) {
    WR_ModuleDeclare* d = pWrModuleDeclare(e.r.pModules[i]);
    if (!d || !d->p) continue;
    WR_TableIds t;
    vWrTableIdentificateurs(d->p, &t);
    if (WR_Identificateur* x = pstWrChercheIdentificateur(name, t.pId, t.nNb)) x->pStock = 0;
  }
  return 0;
}

bool bWrChercheVariable(const char* name, WR_Identificateur* out) {
  WR_Etat& e = E();
  WR_Identificateur* x = pstWrChercheIdentificateur(name, e.r.ids.pId, e.r.ids.nNb);
  if (!x) x = pstWrCherchePublic(name);
  if (!x || !x->pStock || TypeCode(x->stTyp) == TYP_REFOBJET) return false;
  *out = *x;
  return true;
}

win::FARPTR lWrAdresseElement(const WR_Identificateur* id, std::uint16_t i1, std::uint16_t i2, std::uint16_t i3) {
  std::uint16_t idx[3] = {i1, i2, i3};
  int dims = NbDims(id->stTyp);
  std::uint32_t off = 0;
  for (int d = 0; d < 3; ++d) {
    bool given = idx[d] != 0xFFFF;
    if (given != (d < dims)) return 0;
    if (!given) continue;
    if (idx[d] < 1 || idx[d] > id->stTyp.wDim[d]) return 0;
    off = off * id->stTyp.wDim[d] + (idx[d] - 1u);
  }
  return id->pStock + off * wWrTailleValeur(&id->stTyp, true);
}

win::FARPTR lWrAdresseMembre(const char* name, const char* member, WR_Type* type) {
  WR_Etat& e = E();
  win::FARPTR obj = e.r.pThis;
  if (name && *name) {
    WR_Identificateur id;
    if (!bWrChercheVariable(name, &id) || TypeCode(id.stTyp) != TYP_OBJET) return 0;
    obj = id.pStock;
  }
  if (!obj) return 0;
  try {
    std::uint16_t cls;
    std::memcpy(&cls, Adr(e, obj, 2), 2);
    if (!cls) return 0;
    const WR_Type* t = nullptr;
    std::int16_t reason;
    std::int32_t off = nWrMembreClasse(cls, member, true, &t, &reason);
    if (off < 0) return 0;
    *type = *t;
    return obj + static_cast<std::uint32_t>(off);
  } catch (const WR_Trap&) {
    return 0;
  }
}

bool bWrClasseCourante(std::uint16_t* cls, const char** name) {
  WR_Etat& e = E();
  if (!e.r.pThis) return false;
  std::memcpy(cls, Adr(e, e.r.pThis, 2), 2);
  if (!*cls) return false;
  *name = pszWrNomClasse(*cls);
  return true;
}

bool bWrEcritElement(const WR_Identificateur* id, std::uint16_t i1, std::uint16_t i2, std::uint16_t i3,
                     const char* text) {
  if (TypeCode(id->stTyp) >= TYP_COMPOSE) return false;
  win::FARPTR fp = lWrAdresseElement(id, i1, i2, i3);
  if (!fp) return false;
  try {
    WR_Etat& e = E();
    WR_Type t = id->stTyp;
    t.cType &= TYP_CODE;
    vWrEmpileAdresse(fp, &t);
    WR_EntreePile* s = NouvelleEntree(e);
    s->t = {TYP_DYN, 0, 0, {}};
    s->v.w = hWrNouvelleChaine(text, static_cast<std::uint16_t>(std::strlen(text)), 2612);
    WR_EntreePile* r = Depile(e);
    WR_EntreePile* l = Depile(e);
    vWrAffecte(l, r);
  } catch (const WR_Trap&) {
    return false;
  }
  return true;
}

}  // namespace kv
