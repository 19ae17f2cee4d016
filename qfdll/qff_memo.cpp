// Memo files: chains of blocks in the "MM2" and "MMO" layouts.
#include "qfdll/qff_memo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "qfdll/errtext.h"
#include "qfdll/qff_es.h"
#include "qfdll/qff_journal.h"
#include "qfdll/qff_verrou.h"
#include "qfdll/qfio.h"

namespace kv::qf {

namespace {

constexpr std::uint16_t MMO_NOUVEAU = 2;  // f->wBlocMemo of an "MM2" file
constexpr std::uint16_t MMO_ANCIEN = 1;   // of an "MMO" file
constexpr std::uint32_t RUN = 4096;
constexpr std::uint32_t RUN_ANCIEN = 8192;

// A memo file as one write sees it: its header's free lists and its size.
struct Memo {
  QFF_ContexteFichier* f;
  bool ancien;
  std::uint32_t tete[7];
  bool modifie;
  std::uint32_t taille;

  std::uint32_t Unite() const { return ancien ? 512 : 1; }
  std::uint32_t Debut() const { return ancien ? 512 : 128; }
  std::uint32_t Off(std::uint32_t ref) const { return ref * Unite(); }
  std::uint32_t Ref(std::uint32_t off) const { return off / Unite(); }
  int Classes() const { return ancien ? 2 : 7; }
  std::uint32_t TailleClasse(int c) const { return ancien ? (c ? 8192u : 512u) : 128u << c; }
  int Classe(std::uint32_t size) const {
    for (int c = 0; c < Classes(); ++c)
      if (TailleClasse(c) == size) return c;
    return -1;
  }
  int ClasseFacteur(std::uint16_t factor) const {
    if (ancien) return factor == 4 ? 0 : 1;
    int k = 0;
    while (k < 6 && (2u << k) <= factor) ++k;
    return k;
  }
};

// A failed read (ope 1) or write (ope 2) of the memo file.
void Trace(int ope, std::uint32_t off, std::uint32_t n) {
  QFF_TRACE(ope == 1 ? 33 : 34, "ope=%d offset=%ld size=%d errno=%d",
            {win::FmtArg(ope), win::FmtArg(std::int32_t(off)), win::FmtArg(int(n)), win::FmtArg(es::nErreur())});
}

bool LitEntete(Memo* m) {
  m->ancien = m->f->wBlocMemo == MMO_ANCIEN;
  m->modifie = false;
  std::fill(std::begin(m->tete), std::end(m->tete), 0u);
  m->taille = es::dwTaille(m->f->hMemo);
  std::uint8_t b[32];
  if (!es::bLitTout(m->f->hMemo, 0, b, sizeof b)) {
    QFF_TRACE(26, "handle=%d errno=%d", {win::FmtArg(m->f->hMemo), win::FmtArg(es::nErreur())});
    return false;
  }
  std::memcpy(m->tete, b + 4, 4u * std::size_t(m->Classes()));
  return true;
}

// Every write of the memo file: journalled, then written.
std::uint16_t Ecrit(Memo* m, std::uint32_t off, const void* p, std::uint32_t n, bool header = false) {
  std::uint32_t mark = 0;
  if (std::uint16_t r = wQFF_AvantEcriture(m->f, JNL_MEMO, off, p, n, 0, &mark)) return r;
  if (!es::bEcrit(m->f->hMemo, off, p, n)) {
    vQFF_EcritureManquee(m->f, mark);
    if (header)
      QFF_TRACE(27, "handle=%d errno=%d", {win::FmtArg(m->f->hMemo), win::FmtArg(es::nErreur())});
    else
      Trace(2, off, n);
    return 6;
  }
  if (off + n > m->taille) m->taille = off + n;
  return 0;
}

std::uint16_t EcritEntete(Memo* m) {
  if (!m->modifie) return 0;
  std::uint8_t b[32] = {};
  std::memcpy(b, m->ancien ? "MMO" : "MM2", 4);
  std::memcpy(b + 4, m->tete, 4u * std::size_t(m->Classes()));
  std::uint32_t n = 4 + 4u * std::uint32_t(m->Classes());
  if (std::uint16_t r = Ecrit(m, 0, b, n, true)) return r;
  m->modifie = false;
  return 0;
}

// A block header, checked against the file: inside it, of a known size, no
// more data than its capacity.
bool LitBloc(const Memo& m, std::uint32_t off, MMO_Bloc* b) {
  if (off < m.Debut() || off + sizeof *b > m.taille) return false;
  if (!es::bLitTout(m.f->hMemo, off, b, sizeof *b)) {
    Trace(1, off, sizeof *b);
    return false;
  }
  return m.Classe(b->wCapacite + 12u) >= 0 && b->wUtilises <= b->wCapacite &&
         off + 12u + b->wCapacite <= m.taille;
}

// The blocks of the chain at `ref`, at most one per block of the file.
bool Chaine(const Memo& m, std::uint32_t ref, std::vector<std::uint32_t>* offs, std::vector<MMO_Bloc>* blocs) {
  std::uint32_t borne = m.taille / 128 + 1;
  while (ref) {
    if (offs->size() >= borne) return false;  // a loop
    MMO_Bloc b;
    std::uint32_t off = m.Off(ref);
    if (!LitBloc(m, off, &b)) return false;
    offs->push_back(off);
    blocs->push_back(b);
    ref = b.dwSuivant;
  }
  return true;
}

// Adds a run of blocks of class c at the end of the file; the first is
// taken, the others become the class's free list.
std::uint16_t Agrandit(Memo* m, int c, std::uint32_t* off) {
  std::uint32_t size = m->TailleClasse(c);
  std::uint32_t p, run;
  if (m->ancien) {
    p = (std::max(m->taille, m->Debut()) + RUN_ANCIEN - 1) / RUN_ANCIEN * RUN_ANCIEN;
    run = RUN_ANCIEN;
  } else {
    std::uint32_t apres = m->taille > m->Debut() ? m->taille - m->Debut() : 0;
    p = m->Debut() + (apres + RUN - 1) / RUN * RUN;
    run = size <= RUN ? RUN : size;
  }
  std::vector<std::uint8_t> b(run, 0);
  std::uint32_t nb = run / size;
  for (std::uint32_t i = 0; i < nb; ++i) {
    MMO_Bloc h{i + 1 < nb ? m->Ref(p + (i + 1) * size) : 0, static_cast<std::uint16_t>(size - 12), 0, 0};
    std::memcpy(b.data() + i * size, &h, sizeof h);
  }
  if (std::uint16_t r = Ecrit(m, p, b.data(), run)) {
    QFF_TRACE(34, "errno=%d", {win::FmtArg(es::nErreur())});
    return r == 6 ? 5 : r;
  }
  m->tete[c] = nb > 1 ? m->Ref(p + size) : 0;
  m->modifie = true;
  *off = p;
  return 0;
}

// A free block of class c. A list head that cannot be a block of the class
// empties that list.
std::uint16_t Prend(Memo* m, int c, std::uint32_t* off) {
  std::uint32_t size = m->TailleClasse(c);
  if (m->tete[c]) {
    std::uint32_t o = m->Off(m->tete[c]);
    MMO_Bloc b;
    bool place = m->ancien || (o >= m->Debut() && (o - m->Debut()) % std::min(size, RUN) == 0);
    if (place && LitBloc(*m, o, &b) && b.wCapacite + 12u == size) {
      m->tete[c] = b.dwSuivant;
      m->modifie = true;
      *off = o;
      return 0;
    }
    m->tete[c] = 0;
    m->modifie = true;
  }
  return Agrandit(m, c, off);
}

// Returns a block to the free list of its class.
std::uint16_t Rend(Memo* m, std::uint32_t off, const MMO_Bloc& b) {
  int c = m->Classe(b.wCapacite + 12u);
  MMO_Bloc h{m->tete[c], b.wCapacite, 0, 0};
  if (std::uint16_t r = Ecrit(m, off, &h, sizeof h)) return r;
  m->tete[c] = m->Ref(off);
  m->modifie = true;
  return 0;
}

// Returns the blocks of a chain from `from` on: still linked in their
// order, they go whole to the head of their class's free list, the last one
// linked to the former head. A chain that mixes classes (the block factor
// changed between writes) goes back block by block.
std::uint16_t RendChaine(Memo* m, const std::vector<std::uint32_t>& offs,
                         const std::vector<MMO_Bloc>& blocs, std::size_t from) {
  if (from >= offs.size()) return 0;
  int c = m->Classe(blocs[from].wCapacite + 12u);
  bool uneClasse = std::all_of(blocs.begin() + std::ptrdiff_t(from), blocs.end(),
                               [&](const MMO_Bloc& b) { return m->Classe(b.wCapacite + 12u) == c; });
  if (!uneClasse) {
    for (std::size_t i = from; i < offs.size(); ++i)
      if (std::uint16_t r = Rend(m, offs[i], blocs[i])) return r;
    return 0;
  }
  MMO_Bloc dernier = blocs.back();
  dernier.dwSuivant = m->tete[c];
  if (std::uint16_t r = Ecrit(m, offs.back(), &dernier, sizeof dernier)) return r;
  m->tete[c] = m->Ref(offs[from]);
  m->modifie = true;
  return 0;
}

std::uint16_t Pret(QFF_ContexteFichier* f) {
  if (f->hMemo < 0) return 36;
  return 0;
}

}  // namespace

void vMMO_Chemin(const char* dataPath, char* out, std::size_t size) {
  std::string p = dataPath;
  std::size_t dot = p.find_last_of('.');
  std::size_t sep = p.find_last_of("\\:");
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) p.resize(dot);
  p += ".MMO";
  std::strncpy(out, p.c_str(), size - 1);
  out[size - 1] = '\0';
}

std::uint16_t wMMO_Cree(const char* dataPath, std::uint16_t factor) {
  if (!factor || Bascules().awOption[6]) return 0;
  char path[261];
  vMMO_Chemin(dataPath, path, sizeof path);
  std::int16_t h = -1;
  if (!io::bCree(path, &h)) return 36;
  MMO_Entete2 e{};
  std::memcpy(e.acSignature, "MM2", 4);
  bool ok = es::bEcrit(h, 0, &e, sizeof e);
  io::vFerme(h);
  return ok ? 0 : 6;
}

std::uint16_t wMMO_Ouvre(QFF_ContexteFichier* f, std::uint16_t factor) {
  f->hMemo = -1;
  if (!factor || Bascules().awOption[6]) return 0;
  char path[261];
  vMMO_Chemin(f->szChemin, path, sizeof path);
  std::int16_t h = -1;
  if (!io::bOuvre(path, io::MODE_ECRITURE_PARTAGEE, &h) && !io::bOuvre(path, io::MODE_LECTURE_PARTAGEE, &h)) {
    QFF_TRACE(2, "file=%s errno=%d", {win::FmtArg(path), win::FmtArg(io::wDerniereErreur())});
    return 36;
  }
  char sig[4] = {};
  if (!es::bLitTout(h, 0, sig, 4)) {
    // A header that cannot be read (a file shorter than it, or a read
    // error) is trace 9; one of an unknown form trace 10.
    QFF_TRACE(9, "handle=%d errno=%d", {win::FmtArg(h), win::FmtArg(es::nErreur())});
    io::vFerme(h);
    return 36;
  }
  if (sig[3] == 0 && std::memcmp(sig, "MM2", 3) == 0) {
    f->wBlocMemo = MMO_NOUVEAU;
  } else if (sig[3] == 0 && std::memcmp(sig, "MMO", 3) == 0) {
    f->wBlocMemo = MMO_ANCIEN;
  } else {
    QFF_TRACE(10, "", {});
    io::vFerme(h);
    return 36;
  }
  f->hMemo = h;
  return 0;
}

void vMMO_Ferme(QFF_ContexteFichier* f) {
  if (f->hMemo >= 0) io::vFerme(f->hMemo);
  f->hMemo = -1;
}

std::uint16_t wMMO_Taille(QFF_ContexteFichier* f, std::int32_t ref, std::uint32_t* length) {
  *length = 0;
  if (std::uint16_t r = Pret(f)) return r;
  if (ref == 0) return 0;
  Memo m{f, false, {}, false, 0};
  if (!LitEntete(&m)) return 16;
  MMO_Bloc b;
  if (!LitBloc(m, m.Off(std::uint32_t(ref)), &b)) return 16;
  *length = b.dwTotal;
  return 0;
}

std::uint16_t wMMO_Lit(QFF_ContexteFichier* f, std::int32_t ref, void* buffer, std::uint32_t size,
                       std::uint32_t* copied) {
  *copied = 0;
  if (std::uint16_t r = Pret(f)) return r;
  if (ref == 0) return 0;
  Memo m{f, false, {}, false, 0};
  if (!LitEntete(&m)) return 16;
  std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t total = 0, lu = 0, borne = m.taille / 128 + 1;
  std::uint32_t cur = std::uint32_t(ref);
  for (std::uint32_t pas = 0; lu < total || pas == 0; ++pas) {
    MMO_Bloc b;
    std::uint32_t off = m.Off(cur);
    if (pas >= borne || cur == 0 || !LitBloc(m, off, &b)) {
      QFF_TRACE(29, "read=%ld total=%ld", {win::FmtArg(std::int32_t(lu)), win::FmtArg(std::int32_t(total))});
      return 16;
    }
    if (pas == 0) total = b.dwTotal;
    std::uint32_t n = std::min<std::uint32_t>(b.wUtilises, total - lu);
    std::uint32_t place = size > *copied ? size - *copied : 0;
    std::uint32_t k = std::min(n, place);
    if (k && !es::bLitTout(f->hMemo, off + 12, out + *copied, k)) {
      Trace(1, off + 12, k);
      return 16;
    }
    *copied += k;
    lu += n;
    if (lu < total && *copied >= size) return 0;  // the caller's buffer is full
    cur = b.dwSuivant;
    if (total == 0) break;
  }
  return 0;
}

std::uint16_t wMMO_Ecrit(QFF_ContexteFichier* f, std::int32_t rec, std::uint16_t factor,
                         const void* text, std::uint32_t length, std::int32_t* ref) {
  if (std::uint16_t r = Pret(f)) return r;
  if (f->bLectureSeule) return 37;
  if (rec == 0) return 0;
  if (std::uint16_t r = rec < 0 ? wVER_AvantInsertion(f) : wVER_AvantEcriture(f, rec)) return r;
  // The free lists are shared by every program: they change under the write lock.
  if (std::uint16_t r = wQFF_PrendVerrouEcriture(f)) return r;
  Memo m{f, false, {}, false, 0};
  if (!LitEntete(&m)) return 16;
  std::vector<std::uint32_t> offs;
  std::vector<MMO_Bloc> blocs;
  if (!Chaine(m, std::uint32_t(*ref), &offs, &blocs)) return 16;
  // The blocks that take the text: the old chain first, then new ones.
  std::vector<std::uint32_t> pris;
  std::vector<std::uint16_t> caps;
  std::uint32_t place = 0;
  std::size_t vieux = 0;
  while (place < length && vieux < offs.size()) {
    pris.push_back(offs[vieux]);
    caps.push_back(blocs[vieux].wCapacite);
    place += blocs[vieux++].wCapacite;
  }
  int c = m.ClasseFacteur(factor);
  while (place < length) {
    std::uint32_t o = 0;
    if (std::uint16_t r = Prend(&m, c, &o)) return r;
    pris.push_back(o);
    caps.push_back(static_cast<std::uint16_t>(m.TailleClasse(c) - 12));
    place += caps.back();
  }
  const std::uint8_t* src = static_cast<const std::uint8_t*>(text);
  std::uint32_t fait = 0;
  for (std::size_t i = 0; i < pris.size(); ++i) {
    std::uint16_t n = static_cast<std::uint16_t>(std::min<std::uint32_t>(caps[i], length - fait));
    MMO_Bloc h{i + 1 < pris.size() ? m.Ref(pris[i + 1]) : 0, caps[i], n, i == 0 ? length : 0};
    if (std::uint16_t r = Ecrit(&m, pris[i], &h, sizeof h)) return r;
    if (std::uint16_t r = Ecrit(&m, pris[i] + 12, src + fait, n)) return r;
    fait += n;
  }
  if (std::uint16_t r = RendChaine(&m, offs, blocs, vieux)) return r;
  if (std::uint16_t r = EcritEntete(&m)) return r;
  if (Bascules().wModeEcriture == 2) es::bCommit(f->hMemo);
  *ref = pris.empty() ? 0 : std::int32_t(m.Ref(pris[0]));
  return 0;
}

}  // namespace kv::qf
