// DDEML conversations and the client's DDE service: DDEML bound by name
// (linked in the Win32 form) and started on first use, the service under
// the program's module name, the client transactions as steps, the
// advise values of DDEModifie, the event procedures and HDDECALLBACK.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/export.h"
#include "kv/segment.h"
#include "output/dde.h"
#include "output/dde_etat.h"
#include "sb/lib.h"
#include "sb/sb.h"
#include "sb/sbtypes.h"
#include "win/memory.h"
#include "win/task.h"
#include "win/timer.h"
#if KV_WIN32
#include "korvan/kvddeml.h"
#endif

namespace kv {
namespace {

// Runs both DDEML roles of a client: statements that act on other programs' conversations, and a
// service that answers them. Statements go through bDDE_DemarreDdeml, which binds the entries,
// opens the instance and registers the service on first use; nDDE_DeconnecteStatement and
// nDDE_ItemStatement do not start it. Transactions are packed by Prepare and run later by
// nDDE_EtapeTransaction, once the built-in call has returned. Incoming events reach HDDECALLBACK,
// then Repond, which runs the program's procedure or blocks the transaction until running code has
// ended. All of it shares D(), the client's state, so the callback and the timer must select the
// client before touching it.
constexpr win::UINT CF_TEXT = 1;
// Seconds used when a statement gives no time: 32767 * 1000 = 32,767,000 ms for each try, about
// nine hours.
constexpr std::int16_t SANS_LIMITE = 32767;
constexpr int ESSAIS = 10;  // tries of a transaction without time limit

// The event kinds, by slot, and the values of _DDE.EVENEMENT.
enum : int { EV_REQUETE = 0, EV_POKE, EV_EXECUTE, EV_LIEN, EV_AVIS };
// Each value is 1 << slot, the same bit that nDDE_EvenementStatement tests in its mask: EV_EXECUTE
// is slot 2, so its value is 4. The order must follow the enum.
constexpr std::int16_t kValeurEvenement[DDE_NB_EVENEMENTS] = {1, 2, 4, 8, 16};

// The entries can be called only after Lie has succeeded. Code here relies on a started instance
// (idInst other than 0) as the sign of that.
DDE_Ddeml& M() { return D().ddeml; }

// --- binding ---

bool Lie() {
  DDE_Etat& d = D();
#if KV_WIN32
  // Filled by position, so this list must keep the field order of DDE_Ddeml.
  d.ddeml = {DdeInitialize,       DdeUninitialize,      DdeConnect,         DdeDisconnect,    DdePostAdvise,
             DdeNameService,      DdeClientTransaction, DdeCreateDataHandle, DdeGetData,      DdeAccessData,
             DdeUnaccessData,     DdeFreeDataHandle,    DdeGetLastError,    DdeCreateStringHandle,
             DdeQueryString,      DdeFreeStringHandle,  DdeKeepStringHandle, DdeCmpStringHandles,
             DdeEnableCallback};
  return true;
#else
  // A library left loaded by an earlier start whose Initialize failed is used again; only the
  // binding is redone.
  if (!d.hDdeml) {
    win::HINSTANCE h = win::LoadLibrary("DDEML.DLL");
    // In 16-bit Windows LoadLibrary answers an error code below 32 instead of a handle, so a test
    // against 0 would not be enough.
    if (h < 32) return false;
    d.hDdeml = h;
    // Tells nDDE_FinDdeml that the library is this client's to free.
    d.bDdemlCharge = 1;
  }
  DDE_Ddeml& m = d.ddeml;
  const UTI_Liaison table[] = {
      {"DDEINITIALIZE", reinterpret_cast<void**>(&m.Initialize)},
      {"DDEUNINITIALIZE", reinterpret_cast<void**>(&m.Uninitialize)},
      {"DDECONNECT", reinterpret_cast<void**>(&m.Connect)},
      {"DDEDISCONNECT", reinterpret_cast<void**>(&m.Disconnect)},
      {"DDEPOSTADVISE", reinterpret_cast<void**>(&m.PostAdvise)},
      {"DDENAMESERVICE", reinterpret_cast<void**>(&m.NameService)},
      {"DDECLIENTTRANSACTION", reinterpret_cast<void**>(&m.ClientTransaction)},
      {"DDECREATEDATAHANDLE", reinterpret_cast<void**>(&m.CreateDataHandle)},
      {"DDEGETDATA", reinterpret_cast<void**>(&m.GetData)},
      {"DDEACCESSDATA", reinterpret_cast<void**>(&m.AccessData)},
      {"DDEUNACCESSDATA", reinterpret_cast<void**>(&m.UnaccessData)},
      {"DDEFREEDATAHANDLE", reinterpret_cast<void**>(&m.FreeDataHandle)},
      {"DDEGETLASTERROR", reinterpret_cast<void**>(&m.GetLastError)},
      {"DDECREATESTRINGHANDLE", reinterpret_cast<void**>(&m.CreateStringHandle)},
      {"DDEQUERYSTRING", reinterpret_cast<void**>(&m.QueryString)},
      {"DDEFREESTRINGHANDLE", reinterpret_cast<void**>(&m.FreeStringHandle)},
      {"DDEKEEPSTRINGHANDLE", reinterpret_cast<void**>(&m.KeepStringHandle)},
      {"DDECMPSTRINGHANDLES", reinterpret_cast<void**>(&m.CmpStringHandles)},
      {"DDEENABLECALLBACK", reinterpret_cast<void**>(&m.EnableCallback)},
  };
  if (bUTI_LieFonctions(d.hDdeml, table, static_cast<std::int16_t>(std::size(table)))) return true;
  // A binding that fails gives the library back and clears the handle, so the next statement tries
  // the load again from the start.
  win::FreeLibrary(d.hDdeml);
  d.hDdeml = 0;
  d.bDdemlCharge = 0;
  return false;
#endif
}

// The file name of the client's program, without folder or extension: the
// service it serves.
std::string NomService() {
  // With C:\APP\VENTE.EXE the erase leaves VENTE.EXE and the cut at the first dot leaves VENTE.
  // Without a separator find_last_of gives npos, npos + 1 wraps to 0 and nothing is erased;
  // without a dot the whole name is kept.
  char chemin[260] = {};
  win::GetModuleFileName(hFEN_InstanceTache(), chemin, sizeof chemin);
  std::string nom = chemin;
  nom.erase(0, nom.find_last_of("\\/:") + 1);
  return nom.substr(0, nom.find('.'));
}

// Answers 0 both for an empty text and when DDEML makes no handle, so a caller that must tell them
// apart also tests the text. The caller frees the handle with LibereChaine.
win::HSZ Chaine(const std::string& s) {
  return s.empty() ? 0 : M().CreateStringHandle(D().idInst, s.c_str(), win::CP_WINANSI);
}

void LibereChaine(win::HSZ h) {
  if (h) M().FreeStringHandle(D().idInst, h);
}

// The buffer holds 255 characters and the final zero; a longer topic or item comes back cut.
std::string Texte(win::HSZ h) {
  if (!h) return {};
  char buf[256] = {};
  M().QueryString(D().idInst, h, buf, sizeof buf, win::CP_WINANSI);
  return buf;
}

// The text of a data handle (up to its first zero).
std::string TexteDonnees(win::HDDEDATA h) {
  win::DWORD n = 0;
  const win::BYTE* p = h ? M().AccessData(h, &n) : nullptr;
  // The scan is bounded by n because the sender need not have ended its text with a zero. Six
  // bytes holding ABC, a zero and two more bytes give ABC.
  std::string s = p ? std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)) : "";
  if (p) M().UnaccessData(h);
  return s;
}

// --- the values of DDEModifie, by topic and item ---
// The block holds entries {u16 topic length, u16 item length, u32 value
// length, the three texts}, one per topic and item.

struct Valeur {
  std::string sujet, item, valeur;
};

// Unpacks the whole block into copies. With no block yet the lock gives null and the list is
// empty, which FixeValeur takes as a first value.
std::vector<Valeur> LitValeurs() {
  std::vector<Valeur> out;
  win::HGLOBAL h = D().hValeurs;
  auto* p = static_cast<const char*>(win::GlobalLock(h));
  win::DWORD n = win::GlobalSize(h);
  for (win::DWORD at = 0; p && at + 8 <= n;) {
    std::uint16_t ls, li;
    std::uint32_t lv;
    std::memcpy(&ls, p + at, 2);
    std::memcpy(&li, p + at + 2, 2);
    std::memcpy(&lv, p + at + 4, 4);
    // The sum is made in 64 bits because a large value length could wrap a 32-bit one and pass the
    // test. Topic AB, item X and value 123 take 8 + 2 + 1 + 3 = 14 bytes, so the next entry starts
    // 14 further on.
    if (std::uint64_t{at} + 8 + ls + li + lv > n) break;
    const char* t = p + at + 8;
    out.push_back({std::string(t, ls), std::string(t + ls, li), std::string(t + ls + li, lv)});
    at += 8 + ls + li + lv;
  }
  if (p) win::GlobalUnlock(h);
  return out;
}

// Replaces the whole block. The new one is allocated and filled before the old one is freed, so
// without memory the earlier values stay as they were.
bool EcritValeurs(const std::vector<Valeur>& all) {
  std::string bytes;
  for (const Valeur& v : all) {
    std::uint16_t ls = static_cast<std::uint16_t>(v.sujet.size()), li = static_cast<std::uint16_t>(v.item.size());
    std::uint32_t lv = static_cast<std::uint32_t>(v.valeur.size());
    bytes.append(reinterpret_cast<const char*>(&ls), 2).append(reinterpret_cast<const char*>(&li), 2);
    bytes.append(reinterpret_cast<const char*>(&lv), 4).append(v.sujet).append(v.item).append(v.valeur);
  }
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, static_cast<win::DWORD>(bytes.size()));
  if (!h) return false;
  std::memcpy(win::GlobalLock(h), bytes.data(), bytes.size());
  win::GlobalUnlock(h);
  if (D().hValeurs) win::GlobalFree(D().hValeurs);
  D().hValeurs = h;
  return true;
}

// One entry is kept for a topic and item, compared without case: a second value replaces the
// first, and the spelling first given remains. Texts over 65535 bytes are refused, since their
// lengths are stored in 16 bits.
bool FixeValeur(const std::string& sujet, const std::string& item, const std::string& valeur) {
  if (sujet.size() > 0xFFFF || item.size() > 0xFFFF) return false;
  std::vector<Valeur> all = LitValeurs();
  auto it = std::find_if(all.begin(), all.end(), [&](const Valeur& v) {
    return strcasecmp(v.sujet.c_str(), sujet.c_str()) == 0 && strcasecmp(v.item.c_str(), item.c_str()) == 0;
  });
  if (it != all.end()) it->valeur = valeur;
  else all.push_back({sujet, item, valeur});
  return EcritValeurs(all);
}

bool LitValeur(const std::string& sujet, const std::string& item, std::string* out) {
  for (const Valeur& v : LitValeurs())
    if (strcasecmp(v.sujet.c_str(), sujet.c_str()) == 0 && strcasecmp(v.item.c_str(), item.c_str()) == 0) {
      *out = v.valeur;
      return true;
    }
  return false;
}

// --- event procedures ---

// Runs the procedure of an event with its texts; TRUE when it accepted the
// event (left the status other than 0). For a request, `reponse` receives
// the text of _DDE.CHAINE afterwards.
bool LanceEvenement(int kind, const std::string& sujet, const std::string& item, const std::string& donnees,
                    std::string* reponse) {
  DDE_Etat& d = D();
  // A copy, so the procedure can change the event table with DDEEvenement without altering the row
  // in use here.
  DDE_Evenement ev = d.evenements[kind];
  if (!ev.code || !bFEN_ContexteValide(ev.pFenetre)) return false;
  // The event counts as accepted unless the procedure sets _DDE.CR to 0, so the status must be 1
  // before it starts.
  d.nCr = 1;
  d.nEvenement = kValeurEvenement[kind];
  // The texts go both to the result variables, which nDDE_ItemStatement reads, and to the _DDE
  // strings. The first one that finds no memory stops the chain, and the event is refused without
  // running the procedure.
  bool ok = bDDE_FixeResultat(DDE_SUJET, sujet.data(), sujet.size()) &&
            bDDE_FixeResultat(DDE_ITEM, item.data(), item.size()) &&
            bDDE_FixeResultat(DDE_DONNEES, donnees.data(), donnees.size()) &&
            bDDE_FixeChaine(&d.hSujet, sujet.data(), sujet.size()) &&
            bDDE_FixeChaine(&d.hItem, item.data(), item.size()) &&
            bDDE_FixeChaine(&d.hChaine, donnees.data(), donnees.size());
  // The procedure runs at once in its window, above the steps it has.
  if (ok) ok = nEVE_LanceCode(ev.pFenetre, ev.pControle, ev.code, 2) == 2 && bRUN_ExecuteEtape(ev.pFenetre, 2, 1) &&
               D().nCr != 0;
  if (ok && reponse) reponse->assign(pWrTexteChaine(D().hChaine), wWrLongueurChaine(D().hChaine));
  // Empties topic, item and data whether or not the procedure ran; the sender and name variables
  // come before DDE_SUJET and keep their texts.
  vDDE_VideResultats(DDE_SUJET);
  return ok;
}

// While the program's own code runs, an event waits: the transaction is
// held (CBR_BLOCK) and given back once the code has ended.
void RendTransactions(win::HWND, win::UINT, win::UINT, win::DWORD);

// Called for its effect as much as its answer: finding the task's record makes that client's data
// segment current, and D() depends on it. FALSE when the task has no row in the map.
bool SelectionneClient() { return pstFEN_RecordDeHandle(hFEN_InstanceTache()) != nullptr; }

void Retient() {
  DDE_Etat& d = D();
  d.bRetenu = 1;
  // One timer serves all the transactions held meanwhile. It belongs to no window, so its
  // procedure is called from message dispatch.
  if (!d.wMinuterie) d.wMinuterie = win::SetTimer(0, 0, 20, RendTransactions);
}

void RendTransactions(win::HWND, win::UINT, win::UINT, win::DWORD) {
  win::SegmentGuard guard{KvSegment()};
  // While code still runs the timer is left alive, so the same test is made again at the next
  // tick, 20 ms later.
  if (!SelectionneClient() || bWrEnExecution()) return;
  DDE_Etat& d = D();
  if (d.wMinuterie) win::KillTimer(0, d.wMinuterie);
  d.wMinuterie = 0;
  d.bRetenu = 0;
  // Conversation 0 means all of them. DDEML then presents the blocked transactions to HDDECALLBACK
  // again, and Repond handles them from the start.
  if (d.idInst) M().EnableCallback(d.idInst, 0, win::EC_ENABLEALL);
}

// Answers one DDEML callback; 0 refuses or means not processed. Links and advise requests that
// need no program code are settled first, events with a procedure come after.
win::HDDEDATA Repond(win::UINT type, win::UINT fmt, win::HSZ hsz1, win::HSZ hsz2, win::HDDEDATA data) {
  DDE_Etat& d = D();
  auto avec = [&](int kind) { return d.evenements[kind].code != 0; };
  switch (type) {
    // Any topic is accepted here; a topic is judged only when a transaction names it.
    case win::XTYP_CONNECT: return 1;
    case win::XTYP_ADVSTOP: return 1;
    // Answered even while program code runs, because PostAdvise in nDDE_ModifieStatement can bring
    // this request during the statement itself. It reads only the stored values and never blocks.
    case win::XTYP_ADVREQ: {
      // Made anew for each link from the value DDEModifie gave.
      std::string v;
      if (!LitValeur(Texte(hsz1), Texte(hsz2), &v)) return 0;
      // The size counts the final zero, so a receiver can read the data as a zero-ended text.
      return M().CreateDataHandle(d.idInst, v.c_str(), static_cast<win::DWORD>(v.size() + 1), 0, hsz2, CF_TEXT, 0);
    }
    default: break;
  }
  int kind = type == win::XTYP_REQUEST ? EV_REQUETE : type == win::XTYP_POKE ? EV_POKE
             : type == win::XTYP_EXECUTE ? EV_EXECUTE : type == win::XTYP_ADVSTART ? EV_LIEN
             : type == win::XTYP_ADVDATA ? EV_AVIS : -1;
  // Kinds without a procedure are refused before the test for running code, so nothing is held for
  // an event nobody would handle.
  if (kind < 0 || !avec(kind)) return 0;
  // An execute command has no clipboard format of its own, so it is exempt; the other kinds are
  // handled as text only.
  if (kind != EV_EXECUTE && fmt != CF_TEXT) return 0;
  // Advise data may come without a handle: a link made with XTYPF_NODATA only gives notice of a
  // change, and its procedure then sees an empty text.
  if ((kind == EV_POKE || kind == EV_EXECUTE) && !data) return 0;
  if (bWrEnExecution()) {
    Retient();
    // The data handle is left alone on this path, as the same transaction will come again with it.
    return win::CBR_BLOCK;
  }
  // The text is copied out before the handle is freed, and the procedure works on the copy.
  std::string donnees = TexteDonnees(data), reponse;
  if (data) M().FreeDataHandle(data);
  switch (kind) {
    case EV_REQUETE:
      if (!LanceEvenement(kind, Texte(hsz1), Texte(hsz2), "", &reponse)) return 0;
      return M().CreateDataHandle(d.idInst, reponse.c_str(), static_cast<win::DWORD>(reponse.size() + 1), 0, hsz2,
                                  CF_TEXT, 0);
    case EV_LIEN: return LanceEvenement(kind, Texte(hsz1), Texte(hsz2), "", nullptr) ? 1 : 0;
    case EV_EXECUTE: return LanceEvenement(kind, Texte(hsz1), "", donnees, nullptr) ? win::DDE_FACK : 0;
    default: return LanceEvenement(kind, Texte(hsz1), Texte(hsz2), donnees, nullptr) ? win::DDE_FACK : 0;
  }
}

// --- transactions ---

// A transaction step's parameters: the texts live in a block of their own,
// the item then the data, each zero-ended.
#pragma pack(push, 1)
struct Transaction {
  // Copied byte by byte in and out of the step's parameter area, which limits its size; that is
  // why the texts stay outside and only their address travels.
  win::HCONV conv;
  std::uint16_t type;
  win::FARPTR textes;
  std::int16_t secondes;
  std::int16_t bDonnees;  // the transaction carries the data text
};
#pragma pack(pop)
static_assert(sizeof(Transaction) <= RUN_PARAMETRES);

// Runs the transaction that Prepare packed and waits for its answer. It takes over the text block,
// copies both texts and frees the block at once, so the later failures have nothing of it to
// release.
std::int16_t nDDE_EtapeTransaction(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  DDE_Etat& d = D();
  Transaction t;
  std::memcpy(&t, step->parametres, sizeof t);
  auto* textes = static_cast<char*>(win::PtrFromFar(t.textes));
  // Item A1 and data 5 are stored as A1, zero, 5, zero: the data starts at offset 2 + 1 = 3.
  std::string item = textes ? textes : "", donnees = textes ? textes + item.size() + 1 : "";
  if (textes) bMEM_Libere(textes);
  // The status is kept apart until the end: an event procedure that runs
  // while the transaction waits (advise data coming first) sets its own.
  std::int16_t cr = 0;
  win::HSZ hsz = Chaine(item);
  // A handle of 0 is an error only for an item that has text; an execute command names no item and
  // rightly passes 0.
  if (!item.empty() && !hsz) cr = DDE_CR_MEMOIRE;
  win::DWORD ms = 1000u * static_cast<win::DWORD>(t.secondes < 0 ? SANS_LIMITE : t.secondes);
  win::HDDEDATA r = 0;
  // Each try has its data handle of its own: DDEML owns the one it was given.
  for (int essai = 0; cr == 0 && essai < ESSAIS; ++essai) {
    win::HDDEDATA h = 0;
    if (t.bDonnees) {
      h = M().CreateDataHandle(d.idInst, donnees.c_str(), static_cast<win::DWORD>(donnees.size() + 1), 0, hsz,
                               CF_TEXT, 0);
      if (!h) cr = DDE_CR_MEMOIRE;
    }
    if (cr) break;
    win::DWORD resultat = 0;
    // A length of 0xFFFFFFFF tells DDEML that the first argument is a data handle, not a pointer
    // to bytes.
    r = M().ClientTransaction(h ? reinterpret_cast<void*>(std::uintptr_t{h}) : nullptr, h ? 0xFFFFFFFF : 0, t.conv,
                              hsz, CF_TEXT, t.type, ms, &resultat);
    // Another try is made only when no time was given and the failure was a data timeout. With a
    // time, 0 included, the first answer stands.
    if (r || t.secondes >= 0 || M().GetLastError(d.idInst) != win::DMLERR_DATAACKTIMEOUT) break;
  }
  // Only a request answers with a data handle, to be read and freed here; for the other types a
  // result other than 0 just means success.
  if (!cr && r && t.type == win::XTYP_REQUEST) {
    win::DWORD n = 0;
    win::BYTE* p = M().AccessData(r, &n);
    if (!p) cr = DDE_CR_ACCES;
    else if (!bDDE_FixeResultat(DDE_DONNEES, reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)))
      cr = DDE_CR_MEMOIRE;
    if (p) M().UnaccessData(r);
    M().FreeDataHandle(r);
  }
  if (!cr && !r) cr = DDE_CR_TRANSACTION;
  LibereChaine(hsz);
  d.nCr = cr;
  // A code handed in by an earlier step is passed on as it is, and the statement's pending result
  // is not set.
  if (code) return code;
  vDDE_ResultatEtape();
  return 3;
}

// Prepares a transaction step; the statement's result comes when it has run.
std::int16_t Prepare(win::HCONV conv, win::UINT type, const std::string& item, const std::string& donnees,
                     bool avecDonnees, std::int16_t secondes) {
  DDE_Etat& d = D();
  if (!bDDE_DemarreDdeml()) return nLIB_ResultatEntier(0);
  std::size_t n = item.size() + donnees.size() + 2;
  // The size is tested before the cast to 16 bits, which would otherwise shorten it and leave a
  // block too small for the copies below.
  auto* textes = n < MEM_TAILLE_MAX ? static_cast<char*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(n))) : nullptr;
  if (!textes) {
    d.nCr = DDE_CR_MEMOIRE;
    return nLIB_ResultatEntier(0);
  }
  std::memcpy(textes, item.c_str(), item.size() + 1);
  std::memcpy(textes + item.size() + 1, donnees.c_str(), donnees.size() + 1);
  // From here the block belongs to the step, which frees it; the structure itself is copied by
  // nRUN_PrepareEtape and may end with this call.
  Transaction t{conv, static_cast<std::uint16_t>(type), win::FarFromPtr(textes), secondes, avecDonnees};
  *pwLIB_EtatAppel() = ST_ETAPE;
  nRUN_PrepareEtape(nDDE_EtapeTransaction, 0, &t, sizeof t);
  return 0;
}

// A statement of (conversation, item text, [data,] [time]).
std::int16_t SurItem(win::UINT type, bool avecDonnees) {
  // The number of required parameters; the optional time follows them. A poke has its data third
  // and its time fourth, the others have their time third. A time left out becomes -1, no limit.
  std::int16_t premier = avecDonnees ? 3 : 2;
  vLIB_VerifNbParamEntre(premier, static_cast<std::int16_t>(premier + 1));
  win::HCONV conv = static_cast<win::HCONV>(lLIB_Long(1));
  std::string item = pszLIB_Texte(2), donnees;
  if (avecDonnees) {
    char tampon[80];
    donnees = pszLIB_ParamTexte(3, tampon);
  }
  return Prepare(conv, type, item, donnees, avecDonnees, nLIB_ParamEntierOptionnel(static_cast<std::int16_t>(premier + 1), -1));
}

}  // namespace

// Can be called before each statement: once started, it only empties the result variables and
// leaves the status alone. On failure the status tells whether the binding (1) or the
// initialization (13) failed, and a later call tries again.
bool bDDE_DemarreDdeml() {
  DDE_Etat& d = D();
  if (d.idInst) {
    vDDE_VideResultats();
    return true;
  }
  if (!Lie()) {
    d.nCr = DDE_CR_DDEML;
    return false;
  }
  win::DWORD inst = 0;
  if (M().Initialize(&inst, HDDECALLBACK, 0, 0) != win::DMLERR_NO_ERROR) {
    d.nCr = DDE_CR_INIT;
    return false;
  }
  // Must be stored before Chaine, which makes the service name's handle in this instance. Until
  // then HDDECALLBACK answers 0 to whatever arrives.
  d.idInst = inst;
  win::HSZ service = Chaine(NomService());
  if (service) {
    M().NameService(inst, service, 0, win::DNS_REGISTER);
    LibereChaine(service);
  }
  vDDE_VideResultats();
  // A new instance starts with no procedure for any kind; the program must name them again after
  // an end and a restart.
  for (DDE_Evenement& e : d.evenements) e = {};
  return true;
}

// The order matters: waiting messages are dispatched while the instance still exists, the timer is
// stopped so it cannot fire afterwards, and Uninitialize is called before the library holding its
// code is freed. The cleared fields let a second call pass without effect on them.
std::int16_t nDDE_FinDdeml() {
  DDE_Etat& d = D();
  bRUN_BoucleMessages();
  if (d.wMinuterie) win::KillTimer(0, d.wMinuterie);
  d.wMinuterie = 0;
  if (d.idInst) M().Uninitialize(d.idInst);
  d.idInst = 0;
  if (d.bDdemlCharge && d.hDdeml) win::FreeLibrary(d.hDdeml);
  d.hDdeml = 0;
  d.bDdemlCharge = 0;
  if (d.hValeurs) win::GlobalFree(d.hValeurs);
  d.hValeurs = 0;
  vDDE_VideResultats();
  return 1;
}

// --- the statements ---

std::int16_t nDDE_ConnecteStatement() {
  vLIB_VerifNbParam(2);
  std::string service = pszLIB_Texte(1), sujet = pszLIB_Texte(2);
  if (!bDDE_DemarreDdeml()) return nLIB_ResultatLong(0);
  DDE_Etat& d = D();
  // An empty service or topic becomes handle 0, which DdeConnect takes as a wildcard matching any
  // service or topic.
  win::HSZ s = Chaine(service), t = Chaine(sujet);
  win::HCONV conv = M().Connect(d.idInst, s, t, nullptr);
  LibereChaine(s);
  LibereChaine(t);
  d.nCr = conv ? 0 : DDE_CR_CONNEXION;
  return nLIB_ResultatLong(static_cast<std::int32_t>(conv));
}

std::int16_t nDDE_DeconnecteStatement() {
  vLIB_VerifNbParam(1);
  win::HCONV conv = static_cast<win::HCONV>(lLIB_Long(1));
  // Does not start DDEML: without an instance there can be no conversation to end. The status word
  // is left as it was.
  if (!D().idInst || !conv) return nLIB_ResultatEntier(0);
  return nLIB_ResultatEntier(M().Disconnect(conv) ? 1 : 0);
}

// The command is the transaction's data; it names no item.
std::int16_t nDDE_ExecuteStatement() {
  vLIB_VerifNbParamEntre(2, 3);
  win::HCONV conv = static_cast<win::HCONV>(lLIB_Long(1));
  std::string commande = pszLIB_Texte(2);
  return Prepare(conv, win::XTYP_EXECUTE, "", commande, true, nLIB_ParamEntierOptionnel(3, -1));
}

std::int16_t nDDE_LienStatement() { return SurItem(win::XTYP_ADVSTART, false); }
// The partner only announces changes; the program fetches the value itself with a request.
std::int16_t nDDE_LienTiedeStatement() { return SurItem(win::XTYP_ADVSTART | win::XTYPF_NODATA, false); }
std::int16_t nDDE_FinLienStatement() { return SurItem(win::XTYP_ADVSTOP, false); }
std::int16_t nDDE_RecupereDdeml() { return SurItem(win::XTYP_REQUEST, false); }
std::int16_t nDDE_EnvoieDdeml() { return SurItem(win::XTYP_POKE, true); }

std::int16_t nDDE_ModifieStatement() {
  vLIB_VerifNbParam(3);
  std::string sujet = pszLIB_Texte(1), item = pszLIB_Texte(2);
  char tampon[80];
  std::string valeur = pszLIB_ParamTexte(3, tampon);
  DDE_Etat& d = D();
  if (!bDDE_DemarreDdeml()) return nLIB_ResultatEntier(0);
  // The value must be stored before PostAdvise, since the advise requests it sets off are answered
  // from the store. A refused length is reported with the same status as lack of memory.
  if (!FixeValeur(sujet, item, valeur)) {
    d.nCr = DDE_CR_MEMOIRE;
    return nLIB_ResultatEntier(0);
  }
  win::HSZ s = Chaine(sujet), i = Chaine(item);
  d.nCr = M().PostAdvise(d.idInst, s, i) ? 0 : DDE_CR_TRANSACTION;
  LibereChaine(s);
  LibereChaine(i);
  return nLIB_ResultatEntier(d.nCr == 0);
}

std::int16_t nDDE_ItemStatement() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatTexte(pszDDE_Resultat(DDE_ITEM));
}

// Sets or removes the procedure for the kinds in the mask. An empty reference leaves the entry all
// zero, which removes the procedure for those kinds.
std::int16_t nDDE_EvenementStatement() {
  vLIB_VerifNbParamEntre(1, 2);
  std::string reference = pszLIB_Texte(1);
  std::int16_t masque = nLIB_ParamEntierOptionnel(2, 0);
  // 31 is 1 + 2 + 4 + 8 + 16, so a mask left out or 0 means all five kinds.
  if (masque == 0) masque = 31;
  if (!bDDE_DemarreDdeml()) return nLIB_ResultatEntier(0);
  DDE_Evenement ev{};
  if (!reference.empty()) {
    std::uint16_t message = 0;
    ev.code = bEVE_AnalyseTraitement(reference.c_str(), &ev.pFenetre, &ev.pControle, &message);
    // A reference that names no window runs in the window current now, at registration, not the
    // one current when the event comes.
    if (!ev.pFenetre) ev.pFenetre = pstFEN_ContexteCourant();
    if (!ev.code || !ev.pFenetre) {
      if (message && nMSG_Signale(1, message, {reference.c_str()}) == 4) *pwLIB_EtatAppel() |= ST_ERREUR;
      return nLIB_ResultatEntier(0);
    }
  }
  // Mask 5 sets slots 0 and 2, requests and execute commands; the other rows keep their
  // procedures, and bits above the fifth have no effect.
  for (int k = 0; k < DDE_NB_EVENEMENTS; ++k)
    if (masque & (1 << k)) D().evenements[k] = ev;
  return nLIB_ResultatEntier(1);
}

}  // namespace kv

// The callback of every conversation of the client's DDEML instance: it
// runs in the client whose task is running.
extern "C" win::HDDEDATA HDDECALLBACK(win::UINT type, win::UINT fmt, win::HCONV, win::HSZ hsz1, win::HSZ hsz2,
                                     win::HDDEDATA data, win::DWORD, win::DWORD) {
  using namespace kv;
  // Set up before SelectionneClient, which changes the current client segment.
  win::SegmentGuard guard{KvSegment()};
  try {
    // The instance is tested after the client is selected, because D() is that client's state.
    if (!SelectionneClient() || !D().idInst) return 0;
    return Repond(type, fmt, hsz1, hsz2, data);
  } catch (...) {
    // A C++ exception must not pass through DDEML, which called this function; the transaction is
    // refused instead.
    return 0;
  }
}
