// The journal of a data file and the hooks of every write.
#include "qfdll/qff_journal.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "kv/segment.h"
#include "qfdll/errtext.h"
#include "qfdll/qff_cache.h"
#include "qfdll/qff_es.h"
#include "qfdll/qff_trans.h"
#include "qfdll/qfio.h"
#include "win/dos.h"

namespace kv::qf {

namespace {

struct JNL_Etat {
  std::uint16_t wStation;                 // station number of the entries
  std::uint16_t awCle[QFF_FICHIERS];      // per slot: key of the record written last
};

win::PerClient<JNL_Etat> gJnl(KvSegment());

JNL_Entete Entete(const QFF_ContexteFichier* f) {
  JNL_Entete h{};
  h.wVersion = 400;
  h.wTaille = sizeof(JNL_Entete);
  bool pages = f->wJournal == 2 || f->wJournal == 18;
  std::uint32_t e = f->wTailleEnreg + 356u;
  if (pages && e < 1040) e = 1040;
  h.wTailleEntree = static_cast<std::uint16_t>((e + 15) / 16 * 16);
  h.bIndex = pages ? 1 : 0;
  h.bClair = f->wJournal > 2 ? 1 : 0;
  h.wGeneration = f->wGeneration;
  h.wTailleEnreg = f->wTailleEnreg;
  std::strncpy(h.szChemin, f->szChemin, sizeof h.szChemin - 1);
  return h;
}

// Opens the journal, creating it with its header when missing; checks the
// generation. -1 on failure (traced).
std::int16_t Ouvre(const QFF_ContexteFichier* f) {
  std::int16_t h = -1;
  if (io::bOuvre(f->szCheminJournal, io::MODE_ECRITURE_PARTAGEE, &h)) {
    JNL_Entete lu{};
    if (!es::bLitTout(h, 0, &lu, sizeof lu)) {
      io::vFerme(h);
      return -1;
    }
    if (lu.wGeneration != f->wGeneration) {
      QFF_TRACE(30, "file=%s read=%d expected=%d",
                {win::FmtArg(f->szCheminJournal), win::FmtArg(lu.wGeneration), win::FmtArg(f->wGeneration)});
      io::vFerme(h);
      return -1;
    }
    return h;
  }
  if (!io::bCree(f->szCheminJournal, &h)) return -1;
  JNL_Entete e = Entete(f);
  if (!es::bEcrit(h, 0, &e, sizeof e)) {
    io::vFerme(h);
    return -1;
  }
  return h;
}

void DateHeure(std::uint16_t* date, std::uint16_t* time) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *date = win::dos::PackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  *time = win::dos::PackTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace

void vJNL_Chemin(QFF_ContexteFichier* f, const char* dir) {
  std::string d;
  for (const char* p = dir; p && *p && *p != ' '; ++p) d.push_back(*p);
  std::string path = f->szChemin;
  std::size_t sep = path.find_last_of("\\:");
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  if (d.empty()) d = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
  if (!d.empty() && d.back() != '\\' && d.back() != ':') d.push_back('\\');
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  std::string j = d + name + ".JNL";
  std::strncpy(f->szCheminJournal, j.c_str(), sizeof f->szCheminJournal - 1);
  f->szCheminJournal[sizeof f->szCheminJournal - 1] = '\0';
}

bool bJNL_Actif(const QFF_ContexteFichier* f) {
  return f->wJournal != 0 && !f->bLectureSeule && !f->bJournalArrete && !Bascules().awOption[1] &&
         f->szCheminJournal[0];
}

std::uint16_t wJNL_Ajoute(QFF_ContexteFichier* f, std::uint16_t op, std::uint32_t offset,
                          std::uint16_t key, const void* bytes, std::uint16_t n, std::uint32_t* mark) {
  if (mark) *mark = 0;
  if (!bJNL_Actif(f)) return 0;
  std::int16_t h = Ouvre(f);
  if (h < 0) return 42;
  std::uint32_t fin = es::dwTaille(h);
  std::vector<std::uint8_t> e(sizeof(JNL_Entree) + n);
  JNL_Entree t{};
  t.wOperation = op;
  DateHeure(&t.wDate, &t.wHeure);
  t.wStation = gJnl->wStation;
  t.dwOffset = offset;
  t.wCle = key;
  t.wLongueur = n;
  std::memcpy(e.data(), &t, sizeof t);
  if (n) std::memcpy(e.data() + sizeof t, bytes, n);
  std::uint16_t r = 0;
  if (!es::bEcrit(h, fin, e.data(), std::uint32_t(e.size()))) {
    // Traces above 36 are this engine's own: the lookup file has no section for them.
    QFF_TRACE(41, "errno=%d", {win::FmtArg(es::nErreur())});
    bDOS_SetSize(h, fin);
    r = 43;
  }
  io::vFerme(h);
  if (mark) *mark = r ? 0 : fin;
  return r;
}

void vJNL_Retire(QFF_ContexteFichier* f, std::uint32_t mark) {
  if (!mark) return;
  std::int16_t h = -1;
  if (!io::bOuvre(f->szCheminJournal, io::MODE_ECRITURE_PARTAGEE, &h)) return;
  bDOS_SetSize(h, mark);
  io::vFerme(h);
}

std::uint16_t wJNL_Cree(QFF_ContexteFichier* f) {
  if (f->wJournal == 0 || !f->szCheminJournal[0]) return 41;
  bDOS_DeleteFile(f->szCheminJournal);
  std::int16_t h = -1;
  if (!io::bCree(f->szCheminJournal, &h)) return 41;
  JNL_Entete e = Entete(f);
  bool ok = es::bEcrit(h, 0, &e, sizeof e);
  io::vFerme(h);
  return ok ? 0 : 43;
}

void vJNL_NoteCle(int slot, std::uint16_t key) {
  if (slot >= 0 && slot < QFF_FICHIERS) gJnl->awCle[slot] = key;
}
std::uint16_t wJNL_DerniereCle(int slot) {
  return slot >= 0 && slot < QFF_FICHIERS ? gJnl->awCle[slot] : 0;
}
void vJNL_FixeStation(std::uint16_t station) { gJnl->wStation = station; }

std::uint16_t wQFF_AvantEcriture(QFF_ContexteFichier* f, std::uint16_t op, std::uint32_t offset,
                                 const void* bytes, std::uint32_t n, std::uint16_t key,
                                 std::uint32_t* mark) {
  *mark = 0;
  if (op == JNL_DONNEES || op == JNL_INDEX)
    if (std::uint16_t r = wTRS_AvantImage(f, op, offset, n)) return r;
  if (!bJNL_Actif(f)) return 0;
  if (op == JNL_INDEX && f->wJournal != 2 && f->wJournal != 18) return 0;
  std::vector<std::uint8_t> image(static_cast<const std::uint8_t*>(bytes),
                                  static_cast<const std::uint8_t*>(bytes) + n);
  std::uint16_t R = f->wTailleEnreg;
  if (op == JNL_DONNEES) {
    bool enreg = n == R && offset >= R && offset % R == 0;
    if (enreg) vJNL_NoteCle(nQFF_Slot(f), key);
    // Kinds above 2 keep records in the clear.
    if (enreg && f->wJournal > 2 && f->wMotDePasse) vQFF_Brouille(image.data() + 1, R - 1u, key, false);
  } else if (op == JNL_INDEX) {
    NDX_Descripteur* d = pCAC_Descripteur(static_cast<std::uint16_t>(nQFF_Slot(f) + 1));
    std::uint16_t word = d ? d->wBrouillage : 0;
    if (offset != 0) key = static_cast<std::uint16_t>(word + (offset & 0xFFFF));
    if (offset != 0 && word && f->wJournal == 18) vNDX_BrouillePage(image.data(), word, false);
  } else if (op == JNL_MEMO) {
    key = wJNL_DerniereCle(nQFF_Slot(f));
  }
  return wJNL_Ajoute(f, op, offset, key, image.data(), static_cast<std::uint16_t>(n), mark);
}

std::uint16_t wQFF_AvantEcritureIndex(std::uint16_t numero, std::uint32_t offset, const void* bytes,
                                      std::uint32_t n, std::uint32_t* mark) {
  *mark = 0;
  QFF_ContexteFichier* f = pQFF_Contexte(numero - 1);
  if (!f || f->hDonnees < 0) return 0;
  return wQFF_AvantEcriture(f, JNL_INDEX, offset, bytes, n, 0, mark);
}

void vQFF_EcritureManquee(QFF_ContexteFichier* f, std::uint32_t mark) { vJNL_Retire(f, mark); }

void vQFF_EcritureIndexManquee(std::uint16_t numero, std::uint32_t mark) {
  if (QFF_ContexteFichier* f = pQFF_Contexte(numero - 1)) vJNL_Retire(f, mark);
}

}  // namespace kv::qf
