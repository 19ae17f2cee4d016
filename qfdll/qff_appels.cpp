// The exported calls of locks, memos, the journal, transactions, key
// search, browsing, filters and positions.
#include "qfdll/qff_appels.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kv/export.h"
#include "qfdll/etat.h"
#include "qfdll/qff_fichier.h"
#include "qfdll/qff_journal.h"
#include "qfdll/qff_memo.h"
#include "qfdll/qff_recherche.h"
#include "qfdll/qff_trans.h"
#include "qfdll/qff_verrou.h"

using namespace kv::qf;

namespace {

// The calls below check little themselves: each passes a lambda to a common wrapper, which
// resolves the file slot where one is needed, and forwards to the lock, journal, transaction, memo
// or search routines. The lambda's result goes to vQFF_Erreur when the call has a status word and
// is returned through QFF_AppelSansStatut when it has none. Two option words turn the journal and
// memo calls into successes that do nothing. WSIPMEMC and WSIPTSTC work as a pair through a name
// and a value kept in the file's context.
constexpr std::uint32_t MMO_TAILLE_COURTE = 0xFFFF;

// Runs `op` on the open file of slot `file` (14 when none).
template <class Op>
std::uint16_t Fichier(std::uint16_t instance, std::int16_t file, std::uint16_t* status, Op op) {
  return nQFF_AppelFichier(instance, status, [&] {
    // The slot number is recorded before the look-up, so it is set even when the call then fails
    // with 14.
    Etat().nFichier = file;
    QFF_ContexteFichier* f = pQFF_Ouvert(file);
    if (!f) {
      vQFF_Erreur(14);
      return;
    }
    vQFF_Touche(f);
    // The result of `op` is reported even when it is 0, so a lambda signals success by returning 0
    // and never calls vQFF_Erreur itself.
    vQFF_Erreur(op(f));
  });
}

// For calls that name no file: there is no slot look-up, hence no error 14 from here, and
// Etat().nFichier is not set.
template <class Op>
std::uint16_t Instance(std::uint16_t instance, std::uint16_t* status, Op op) {
  return nQFF_AppelFichier(instance, status, [&] { vQFF_Erreur(op()); });
}

// Tested inside the lambdas, after the slot look-up, so a closed file still gives 14 when the
// option is set.
bool SansJournal() { return Bascules().awOption[1] != 0; }
bool SansMemo() { return Bascules().awOption[6] != 0; }

}  // namespace

// Here mode comes before file, while WSIPLOCK2 takes file first. Both are 16-bit integers, so
// swapped arguments compile without a warning.
KV_EXPORT std::uint16_t WSIPBLKFIC(std::uint16_t instance, std::int16_t mode, std::int16_t file,
                                   std::uint16_t* status) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) { return wVER_Fichier(f, mode); });
}

KV_EXPORT std::uint16_t WSIPLOCK2(std::uint16_t instance, std::int16_t file, std::int16_t mode,
                                  std::uint16_t* status) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) {
    // Only mode 0 takes the lock; any other value, negative ones included, just runs the test.
    return mode == 0 ? wQFF_PrendVerrouEcriture(f) : wVER_TesteEcriture(f);
  });
}

KV_EXPORT std::uint16_t WSIPDBLKENR(std::uint16_t instance, std::int16_t file, std::int32_t rec) {
  return QFF_AppelSansStatut<std::uint16_t>(instance, QF_STATUT_INSTANCE, [&]() -> std::uint16_t {
    // With no status word to fill, a slot that is not open is skipped and the call still returns
    // 0.
    if (QFF_ContexteFichier* f = pQFF_Ouvert(file)) vVER_LibereEnreg(f, rec);
    return 0;
  });
}

KV_EXPORT std::uint16_t WSIPPOSTE(std::uint16_t instance, std::uint16_t word) {
  return QFF_AppelSansStatut<std::uint16_t>(instance, QF_STATUT_INSTANCE, [&]() -> std::uint16_t {
    // One word carries two settings. 30000 to 30010 set a pause of 0 to 10, so 30004 gives 4;
    // 29999 and 30011 go to vJNL_FixeStation unchanged. A station number inside that band
    // therefore cannot be set here.
    if (word >= 30000 && word <= 30010)
      vVER_FixePause(static_cast<std::uint16_t>(word - 30000));
    else
      vJNL_FixeStation(word);
    return 0;
  });
}

KV_EXPORT std::uint16_t WSIPJNLCRE(std::uint16_t instance, std::int16_t file, std::uint16_t* status) {
  return Fichier(instance, file, status,
                 [&](QFF_ContexteFichier* f) -> std::uint16_t { return SansJournal() ? 0 : wJNL_Cree(f); });
}

KV_EXPORT std::uint16_t WSIPJNLDEM(std::uint16_t instance, std::int16_t file, std::uint16_t* status) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) -> std::uint16_t {
    if (SansJournal()) return 0;
    // The option is tested first, so 42 for a file without a journal appears only while journals
    // are enabled.
    if (!f->wJournal) return 42;
    f->bJournalArrete = 0;
    return 0;
  });
}

KV_EXPORT std::uint16_t WSIPJNLSTP(std::uint16_t instance, std::int16_t file, std::uint16_t* status) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) -> std::uint16_t {
    if (SansJournal()) return 0;
    if (!f->wJournal) return 42;
    // Only the flag changes and wJournal stays set, so WSIPJNLDEM can resume later without
    // creating the journal again.
    f->bJournalArrete = 1;
    return 0;
  });
}

KV_EXPORT std::uint16_t WSIPJNLINF(std::uint16_t instance, std::int16_t file, const char* text,
                                   std::uint16_t* status) {
  // The return type must be spelled out: the literals are int and wJNL_Ajoute's result is
  // converted to 16 bits, and a lambda cannot deduce one type from differing returns.
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) -> std::uint16_t {
    if (SansJournal()) return 0;
    if (!f->wJournal) return 42;
    // Adding a text also resumes a stopped journal, and it stays resumed afterwards; a caller who
    // wants it stopped must call WSIPJNLSTP again.
    f->bJournalArrete = 0;
    // At most 80 bytes are looked at, so a 200-character text is cut to 80 and a text of 80 or
    // more needs no terminator. A null text is still passed on, with length 0.
    std::uint16_t n = static_cast<std::uint16_t>(text ? strnlen(text, 80) : 0);
    std::uint32_t mark = 0;
    return wJNL_Ajoute(f, JNL_TEXTE, 0, 0, text, n, &mark);
  });
}

KV_EXPORT std::uint16_t WSIPTRSCRE(std::uint16_t instance, const char* listFile, std::uint16_t* status) {
  return Instance(instance, status, [&] { return wTRS_Debut(listFile); });
}
KV_EXPORT std::uint16_t WSIPTRSFIN(std::uint16_t instance, std::uint16_t* status) {
  return Instance(instance, status, [&] { return wTRS_Fin(); });
}
KV_EXPORT std::uint16_t WSIPTRSANN(std::uint16_t instance, std::uint16_t* status) {
  return Instance(instance, status, [&] { return wTRS_Annule(); });
}
// The list file is named again by the caller, so recovery does not depend on anything kept in
// memory by WSIPTRSCRE.
KV_EXPORT std::uint16_t WSIPTRSREC(std::uint16_t instance, const char* listFile, std::uint16_t* status) {
  return Instance(instance, status, [&] { return wTRS_Recupere(listFile); });
}

KV_EXPORT std::uint16_t WSIPMMOSIZ(std::uint16_t instance, std::int16_t file, std::uint16_t* size,
                                   std::int32_t ref, std::uint16_t* status) {
  // Cleared before the wrapper runs, so the caller reads 0 rather than an old value when the slot
  // is closed or memos are disabled.
  if (size) *size = 0;
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) -> std::uint16_t {
    if (SansMemo()) return 0;
    // The length is held in 32 bits and capped before it is narrowed: 70,000 becomes 65,535, where
    // a bare cast would give 4,464.
    std::uint32_t n = 0;
    std::uint16_t r = wMMO_Taille(f, ref, &n);
    // A longer memo reports the most that WSIPMMOLIT copies.
    if (size) *size = static_cast<std::uint16_t>(std::min(n, MMO_TAILLE_COURTE));
    return r;
  });
}

KV_EXPORT std::uint16_t WSIPMMOLIT(std::uint16_t instance, std::int16_t file, std::int32_t ref, void* buffer,
                                   std::uint16_t* status) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) -> std::uint16_t {
    if (SansMemo()) return 0;
    std::uint32_t copied = 0;
    // The caller gives no buffer size, so the limit passed is always 65,535; the buffer must have
    // room for the memo up to that length. The count copied is not reported.
    return wMMO_Lit(f, ref, buffer, MMO_TAILLE_COURTE, &copied);
  });
}

KV_EXPORT std::uint16_t WSIPMMOLITL(std::uint16_t instance, std::int16_t file, std::int32_t ref, void* buffer,
                                    std::int32_t size, std::int32_t* length, std::uint16_t* status) {
  if (length) *length = 0;
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) -> std::uint16_t {
    if (SansMemo()) return 0;
    std::uint32_t copied = 0;
    // A zero or negative size becomes a limit of 0. Converted directly, -1 would turn into a limit
    // of 4,294,967,295 bytes.
    std::uint16_t r = wMMO_Lit(f, ref, buffer, size > 0 ? std::uint32_t(size) : 0, &copied);
    // Set whatever the result, so after an error it holds the count wMMO_Lit left in `copied`.
    if (length) *length = std::int32_t(copied);
    return r;
  });
}

KV_EXPORT std::uint16_t WSIPMMOMODL(std::uint16_t instance, std::int16_t file, std::int32_t rec,
                                    std::uint16_t factor, const void* text, std::int32_t length,
                                    std::int32_t* ref, std::uint16_t* status) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) -> std::uint16_t {
    if (SansMemo()) return 0;
    // A negative length must be stopped before the unsigned conversion below, which would make it
    // huge. With memos disabled the call has already returned 0, even for these arguments.
    if (length < 0 || !ref) return 16;
    return wMMO_Ecrit(f, rec, factor, text, std::uint32_t(length), ref);
  });
}

KV_EXPORT std::uint16_t WSIPMMOMOD(std::uint16_t instance, std::int16_t file, std::int32_t rec,
                                   std::uint16_t factor, const void* text, std::uint16_t length,
                                   std::int32_t* ref, std::uint16_t* status) {
  // The 16-bit length widens without a sign, so it can never be refused as negative; a null ref
  // still gives 16.
  return WSIPMMOMODL(instance, file, rec, factor, text, length, ref, status);
}

KV_EXPORT std::uint16_t WSIPCLE(std::uint16_t instance, std::int16_t size, void* buffer, std::int16_t file,
                                std::uint16_t* status) {
  // The wREC_ routines work on slot numbers, not contexts, so nQFF_Slot turns the checked context
  // back into one.
  return Fichier(instance, file, status,
                 [&](QFF_ContexteFichier* f) { return wREC_Cle(nQFF_Slot(f), size, static_cast<std::uint8_t*>(buffer)); });
}

KV_EXPORT std::uint16_t WSIPRECH(std::uint16_t instance, const void* value, std::uint16_t key, std::int16_t file,
                                 std::uint16_t* status, std::int32_t* rec, std::int16_t lockMode,
                                 std::int16_t read) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) {
    return wREC_Cherche(nQFF_Slot(f), static_cast<const std::uint8_t*>(value), key, rec, lockMode, read);
  });
}

KV_EXPORT std::uint16_t WSIPSUITE(std::uint16_t instance, std::uint16_t code, std::uint16_t key,
                                  std::int16_t file, std::uint16_t* status, std::int32_t* rec,
                                  std::int16_t lockMode, std::int16_t read) {
  return Fichier(instance, file, status,
                 [&](QFF_ContexteFichier* f) { return wREC_Suite(nQFF_Slot(f), code, key, rec, lockMode, read); });
}

KV_EXPORT std::uint16_t WSIPREPL(std::uint16_t instance, void* value, const void* search, std::uint16_t key,
                                 std::int16_t file, std::uint16_t* status, std::int32_t* rec) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) {
    return wREC_Replace(nQFF_Slot(f), static_cast<std::uint8_t*>(value), static_cast<const std::uint8_t*>(search),
                        key, rec);
  });
}

KV_EXPORT std::uint16_t WSIPFILTRE(std::uint16_t instance, std::int16_t file, std::int16_t key, const void* low,
                                   const void* high, std::uint16_t* status) {
  return Fichier(instance, file, status, [&](QFF_ContexteFichier* f) {
    return wREC_Filtre(nQFF_Slot(f), key, static_cast<const std::uint8_t*>(low),
                       static_cast<const std::uint8_t*>(high));
  });
}

KV_EXPORT std::uint16_t WSIPSAVEPOSITION(std::uint16_t instance, const char* name, const char* text,
                                         std::int16_t file, std::int16_t* handle, std::uint16_t* status) {
  // Starting at -1 gives the caller a handle of -1 when the slot is not open and wREC_Sauve never
  // runs. The local also lets `handle` be null.
  std::int16_t h = -1;
  std::uint16_t r = Fichier(instance, file, status,
                            [&](QFF_ContexteFichier* f) { return wREC_Sauve(nQFF_Slot(f), name, text, &h); });
  if (handle) *handle = h;
  return r;
}

KV_EXPORT std::uint16_t WSIPRESTOREPOSITION(std::uint16_t instance, std::int16_t handle, char* name,
                                            std::int16_t file, char* text, std::int32_t* rec,
                                            std::uint16_t* status) {
  // -1 stands for no given file: the slot look-up is skipped and -1 is passed on. Other negative
  // numbers go through the look-up like any slot.
  if (file == -1)
    return Instance(instance, status, [&] { return wREC_Restaure(handle, name, -1, text, rec); });
  return Fichier(instance, file, status,
                 [&](QFF_ContexteFichier* f) { return wREC_Restaure(handle, name, nQFF_Slot(f), text, rec); });
}

KV_EXPORT std::uint16_t WSIPMEMC(std::uint16_t instance, const char* name, std::uint16_t value, std::int16_t file) {
  return QFF_AppelSansStatut<std::uint16_t>(instance, value, [&]() -> std::uint16_t {
    if (QFF_ContexteFichier* f = pQFF_Contexte(file)) {
      // Clearing first leaves no tail of a longer earlier name. strncpy adds no terminator when
      // the name has 10 or more characters, so readers must stop at 10. A null name stores an
      // empty one.
      std::memset(f->szNomGarde, 0, sizeof f->szNomGarde);
      if (name) std::strncpy(f->szNomGarde, name, 10);
      f->wValeurGardee = value;
    }
    // The value comes back whether or not a context was found to keep it in.
    return value;
  });
}

KV_EXPORT std::int16_t WSIPTSTC(std::uint16_t instance, const char* name, char* outName, std::uint16_t* outValue,
                                std::int16_t file) {
  return QFF_AppelSansStatut<std::int16_t>(instance, 1, [&]() -> std::int16_t {
    QFF_ContexteFichier* f = pQFF_Contexte(file);
    if (!f || !outName) return 1;
    // The name as 10 upper-case characters, blank-padded.
    char n[11];
    std::size_t len = name ? std::strlen(name) : 0;
    // Exactly 10 characters still fit; a longer name is replaced by a filler instead of being cut,
    // so it cannot match a kept name that shares its first 10 characters.
    if (len > 10) {
      std::memcpy(n, "????????  ", 10);
    } else {
      for (std::size_t i = 0; i < 10; ++i)
        n[i] = i < len ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[i]))) : ' ';
    }
    n[10] = '\0';
    char garde[11];
    // The kept name may fill all 10 bytes without a terminator, hence the bounded length.
    std::size_t gl = strnlen(f->szNomGarde, 10);
    for (std::size_t i = 0; i < 10; ++i) garde[i] = i < gl ? f->szNomGarde[i] : ' ';
    garde[10] = '\0';
    // A null, empty or all-blank name asks for the kept one: it is copied over n, so the
    // comparison below succeeds and the value is returned.
    if (std::strspn(n, " ") == 10) std::memcpy(n, garde, sizeof n);
    // Done before the comparison, so outName is filled even when the result is 1. It needs 11
    // bytes, terminator included.
    std::memcpy(outName, n, sizeof n);
    if (std::memcmp(n, garde, 10) != 0) return 1;
    if (outValue) *outValue = f->wValeurGardee;
    return 0;
  });
}
