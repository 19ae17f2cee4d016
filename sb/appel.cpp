// The call of a built-in function (opcode 41): arguments laid out in the
// scratch area as the families expect them, the family's dispatcher, the
// written-back arguments, the result and the call status.
#include <cstdlib>
#include <cstring>

#include "core/mem.h"
#include "sb/lib.h"
#include "sb/ops.h"

namespace kv {
namespace {

constexpr std::uint16_t LOC_APPEL = 2601;

// Takes n bytes (at least 16) of the scratch area; returns their offset.
std::uint16_t Prend(WR_Etat& e, std::uint32_t n) {
  if (n < 16) n = 16;
  std::uint32_t need = e.wArgHaut + n;
  // The area grows by what is missing plus 1024 bytes, so that several small arguments share one
  // reallocation. The block may move then, which is why callers keep offsets while they are still
  // taking space.
  if (need > e.wArgTaille) {
    std::uint32_t size = need + 1024;
    if (size > MEM_TAILLE_MAX - 2) Echec(2700, 0, LOC_APPEL);
    void* p = pMEM_RealloueSansErreur(e.pArg, static_cast<std::uint16_t>(size));
    if (!p) Echec(2700, 0, LOC_APPEL);
    e.pArg = static_cast<std::uint8_t*>(p);
    e.wArgTaille = static_cast<std::uint16_t>(size);
  }
  auto off = e.wArgHaut;
  e.wArgHaut = static_cast<std::uint16_t>(need);
  std::memset(e.pArg + off, 0, n);
  return off;
}

}  // namespace

// The returned address may go stale once a later request enlarges the area; the offset remains
// right, counted from the area's current start.
void* pWrAlloueArgument(std::uint16_t bytes, std::uint16_t* offset) {
  WR_Etat& e = E();
  std::uint16_t off = Prend(e, bytes);
  if (offset) *offset = off;
  return e.pArg + off;
}

void vWrEnregistreFamille(std::uint8_t family, LIB_Famille dispatcher) {
  if (family < 8) E().familles[family] = dispatcher;
}

std::uint16_t nWrAppelFonctionStandard(WR_Etat& e, std::uint16_t number, std::uint8_t count) {
  vWrEcritNatifs(e);  // a built-in may walk the frames or read the local data
  // Slot 0 of the call is the result and the arguments count from 1, so 50 arguments fill the 51
  // entries of off.
  if (count > 50) Echec(2714, 0, LOC_APPEL);
  if (e.r.pSP - e.r.pPile < count) Echec(2705);
  if (TypeCode(e.resultat.t) == TYP_DYN) vWrLibereTemporaire(e.resultat.v.w);
  e.resultat.t = {};
  // The scratch area starts again at 0 for this call, so argument space from an earlier call is
  // overwritten.
  e.wArgHaut = 0;
  LIB_Appel call{};
  std::uint16_t off[51] = {};
  call.nNbParam = count;
  WR_EntreePile* args = e.r.pSP - count;
  for (int i = 1; i <= count; ++i) {
    WR_EntreePile& a = args[i - 1];
    if (NbDims(a.t)) Echec(2707);
    std::uint8_t code = TypeCode(a.t);
    // An argument passed by address is read from the variable itself; otherwise the value lies in
    // the stack entry.
    const void* data = (a.t.cType & TYP_ADR) ? Adr(a.v.dw, 1) : static_cast<const void*>(&a.v);
    if (code == TYP_REFOBJET) Echec(2720, 0, LOC_APPEL);  // window objects: the window engine
    if (code >= TYP_DYN && code <= TYP_CHZ) {
      WR_Type t = a.t;
      t.cType = code;
      // n leaves out the terminator, so one byte more is taken and announced: a text of 5
      // characters has size 6.
      std::uint16_t n = wWrCvtLng(reinterpret_cast<const WR_Valeur*>(data), &t);
      off[i] = Prend(e, n + 1u);
      WrCvtCh(e.pArg + off[i], TYP_CHZ, static_cast<std::uint16_t>(n + 1), data, code, a.t.wLng);
      call.cType[i] = TYP_CHZ;
      call.wTaille[i] = static_cast<std::uint16_t>(n + 1);
    } else if (code == TYP_NUMTEXTE || code == TYP_CAR) {
      off[i] = Prend(e, 16);
      // Prend zeroes what it hands out, so the byte after the single character already ends the
      // text; hence size 2.
      if (code == TYP_CAR) {
        e.pArg[off[i]] = *static_cast<const std::uint8_t*>(data);
        call.cType[i] = TYP_CHZ;
        call.wTaille[i] = 2;
      } else {
        WR_Valeur v{};
        WR_Type t = a.t;
        t.cType = TYP_NUMTEXTE;
        char buf[100];
        // The high byte of wLng is the number of characters: 0x0A02 means 10. It is cut to 99 to
        // leave room for the terminator in buf, and the text reaches the family as an 8-byte real.
        std::uint16_t w = static_cast<std::uint16_t>(t.wLng >> 8);
        if (w > 99) w = 99;
        std::memcpy(buf, data, w);
        buf[w] = 0;
        v.r8 = std::strtod(buf, nullptr);
        std::memcpy(e.pArg + off[i], &v.r8, 8);
        call.cType[i] = TYP_REEL8;
        call.wTaille[i] = 8;
      }
    } else {
      WR_Type t = a.t;
      t.cType = code;
      std::uint32_t n = wWrTailleValeur(&t, true);
      off[i] = Prend(e, n);
      std::memcpy(e.pArg + off[i], data, n);
      call.cType[i] = code;
      call.wTaille[i] = static_cast<std::uint16_t>(n);
    }
  }
  // Far addresses are made after the last argument is laid out, because an earlier growth could
  // have moved the block under them.
  win::FARPTR fpArg = win::FarFromPtr(e.pArg);
  for (int i = 1; i <= count; ++i) call.pValeur[i] = fpArg + off[i];
  e.pResBuf[0] = 0;
  call.pValeur[0] = win::FarFromPtr(e.pResBuf);
  call.wTaille[0] = 1000;
  // Nothing is written back by default: the code below acts only on slots that the family has
  // marked 'O'.
  std::memset(call.cFlag, 'N', sizeof call.cFlag);
  std::uint16_t status = 0;
  call.pwEtat = &status;
  // The low byte is the function within the family, the high byte the family: 0x0203 is function 3
  // of family 2.
  call.nIndex = static_cast<std::uint8_t>(number & 0xFF);
  std::uint8_t family = static_cast<std::uint8_t>(number >> 8);
  LIB_Famille f = family < 8 ? e.familles[family] : nullptr;
  if (!f) Echec(1, 2610, LOC_APPEL);
  std::int16_t refus = f(&call);
  vWrValideAppels(e);  // a built-in may have loaded or unloaded procedures
  if (refus) {
    if (family == 1) nWrErreurTexte(1, "", pszMSG_TexteBrut(LOC_APPEL) + 1);
    Echec(1, 2609, family == 4 ? 2629 : LOC_APPEL);
  }
  // With bit 8 set the arguments stay on the stack and an integer entry holding minus their count
  // goes on top: three arguments end up under -3. Nothing is popped or written back on this path.
  if (status & 8) {
    WR_EntreePile* p = NouvelleEntree(e);
    p->t = {TYP_ENTIER, 0, 0, {}};
    p->v.n = static_cast<std::int16_t>(-count);
    // The released first argument must not stay readable on the stack.
    if (count && TypeCode(args[0].t) == TYP_DYN && !(args[0].t.cType & TYP_ADR) && bWrChaineTemporaire(args[0].v.w)) {
      vWrLibereChaine(args[0].v.w);
      args[0].v.w = 0;
    }
    // The bit is cleared so that it does not count as an error status at the end.
    status = static_cast<std::uint16_t>(status & ~8);
  } else {
    // The last argument is on top of the stack, so popping runs from count down to 1 to keep a and
    // slot i in step.
    for (int i = count; i >= 1; --i) {
      WR_EntreePile* a = Depile(e);
      if (call.cFlag[i] == 'O' && (a->t.cType & TYP_ADR)) {
        std::uint8_t code = TypeCode(a->t);
        void* dst = Adr(a->v.dw, 1);
        if (code >= TYP_DYN && code <= TYP_CHZ) {
          // A built-in may have pointed the argument at a place of its own,
          // whose bytes (a key image may hold zeros) are its size less one.
          const char* own = static_cast<const char*>(win::PtrFromFar(call.pValeur[i], call.wTaille[i]));
          bool moved = own && call.pValeur[i] != fpArg + off[i];
          const char* txt = own ? own : reinterpret_cast<const char*>(e.pArg + off[i]);
          std::uint16_t n = moved && call.wTaille[i] ? static_cast<std::uint16_t>(call.wTaille[i] - 1u)
                                                     : static_cast<std::uint16_t>(strnlen(txt, call.wTaille[i] - 1u));
          WrCvtCh(dst, code, a->t.wLng, txt, TYP_CHF, n);
        } else {
          std::memcpy(Adr(a->v.dw, call.wTaille[i]), e.pArg + off[i], call.wTaille[i]);
        }
      }
      vWrJette(a);
    }
  }
  // The old result's type was cleared before the call, and the buffer is taken as the new result
  // only if the family marked slot 0.
  if (call.cFlag[0] == 'O') vWrFixeResultat(call.cType[0], call.wTaille[0], e.pResBuf);
  vLIB_RetablitResultat();
  // A status left over goes to the caller's status word when there is one, and the call returns 6
  // instead of 0.
  if (status) {
    if (e.pStatut) *e.pStatut = status;
    return 6;
  }
  return 0;
}

}  // namespace kv
