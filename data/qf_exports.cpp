// Record and description exports for programs outside Sarbo: a file's or
// item's description, reading, writing and deleting records, a file's
// counts, describing and creating a file, and sharing a caller's record
// buffer. Each statement runs under the entry's error capture; nothing is
// shown, every answer is in the caller's block.
//
// Caller block of the record exports (offsets): 3688 u16 record size, 3690
// far record, 3698 i32 h.NbEnr, 3706 i16 h.EnDehors, 3712 i32 h.NumEnr,
// 3716 i16 h.Erreur, 3722 i16 h.Doublon, 3728 i16 h.Actif, 3730 key name
// (17), 3747 i16 h.Bloque, 3777 mode letter, 3782 far file buffer.
// Information block: 0 file name (9), 9 item index; mode 0 answers 11 item
// count, 15 record size, 27 exchange size, 33 current key (11); mode 1
// answers 17 element size, 19 text length, 21 value type, 25 element count,
// 29 key kind, 31 component flag, 33 name (11).
// Description block: 0 file name (9), 9 text (3), 12 name (11), 23 key
// components (254), 277 kind letter, 278 u16 length, 280 u16 key kind, 282
// i16 status answered, 284 error text answered (512, a zero at 796).
#include <cstdio>
#include <cstring>
#include <string>

#include "data/qf_exports.h"
#include "data/qf_glue.h"
#include "kv/segment.h"
#include "win/memory.h"

namespace kv {
namespace {

// The runtime's own data, as the system loaded it.
struct EntreeHome {
  win::SegmentGuard guard{KvSegment()};
  EntreeHome() { KvSegment().Select(KvSegment().Home()); }
};

template <class T>
void Pose(std::uint8_t* b, std::size_t at, T v) {
  std::memcpy(b + at, &v, sizeof v);
}
template <class T>
T Prend(const std::uint8_t* b, std::size_t at) {
  T v;
  std::memcpy(&v, b + at, sizeof v);
  return v;
}

// A text field of a caller's block, bounded by its width.
std::string Champ(const std::uint8_t* b, std::size_t at, std::size_t width) {
  const char* p = reinterpret_cast<const char*>(b + at);
  return std::string(p, strnlen(p, width));
}

void Copie(std::uint8_t* b, std::size_t at, std::size_t width, const char* s) {
  std::size_t n = strnlen(s, width - 1);
  std::memcpy(b + at, s, n);
  b[at + n] = 0;
}

std::int16_t Statut() { return H().Erreur; }

}  // namespace

std::int16_t nQF_PartageBuffer(const std::uint16_t w[11]) {
  // Far pointers take two words, the offset first.
  auto far = [&](int i) { return static_cast<win::FARPTR>(w[i] | (std::uint32_t{w[i + 1]} << 16)); };
  if (void* e = win::PtrFromFar(far(9), 2)) std::memset(e, 0, 2);
  auto* an = static_cast<const char*>(win::PtrFromFar(far(0), 1));
  auto* fn = static_cast<const char*>(win::PtrFromFar(far(3), 1));
  auto texte = [](const char* p) { return p ? std::string(p, strnlen(p, 9)) : std::string(); };
  std::string analyse = texte(an), fichier = texte(fn);
  QF_Contexte* c = Ctx();
  if (!c) return 2;
  if (analyse.empty() || analyse.size() > 8 || fichier.empty() || fichier.size() > 8) return 1;
  if (!bQF_MemeNom(c->szAnalyse, analyse.c_str(), 8)) return 3;
  // Only this client's own engine instance: a caller may not take over an
  // instance it was handed or guessed.
  if (w[2] != G().wInstance) return 4;
  if (!bQF_Fichier(fichier.c_str())) return 5;
  QF_Fichier* f = c->pCourant;
  if ((w[8] != 0) != (f->wEchange != 0) || (!w[8] && w[7] != f->wGeneration)) return 6;
  // The caller's buffer must hold a whole record.
  void* buffer = win::PtrFromFar(far(5), f->wTailleEnreg);
  if (!buffer) return 6;
  // The engine holds the buffer of an open file: it is closed, and opened
  // again with the new buffer by the next statement.
  QF_Glue& g = G();
  if (g.wInit == QF_MARQUE_INIT) {
    std::uint16_t number = 0, st = 0;
    std::int16_t slot = -1;
    char op[9];
    g.m.WSIPTSTF(g.wInstance, f->szNom, op, &number, &slot);
    if (number) g.m.WSIPCLOSE(g.wInstance, slot, &st);
    f->lEnregMemo = 0;
  }
  vQF_DelieFichier(f);
  if (!f->bTamponExterne && f->pEnreg) win::GlobalFree(win::SelectorOf(f->pEnreg));
  f->pEnreg = buffer;
  f->bTamponExterne = 1;
  return 0;
}

}  // namespace kv

using namespace kv;

KV_EXPORT std::int16_t WGETINFOSKVD(std::int16_t mode, std::uint8_t* block) {
  EntreeHome entree;
  if (mode != 0 && mode != 1) return 999;
  if (!block || !Ctx()) return 4;
  std::string name = Champ(block, 0, 9);
  if (!bQF_Fichier(name.c_str())) return 4;
  QF_Fichier* f = Ctx()->pCourant;
  if (mode == 0) {
    Pose<std::uint16_t>(block, 11, f->wNbRubriques);
    Pose<std::uint16_t>(block, 15, f->wTailleEnreg);
    Pose<std::uint16_t>(block, 27, f->wEchange);
    Copie(block, 33, 11, f->szCleCourante);
    return 0;
  }
  int index = Prend<std::int16_t>(block, 9);
  if (index < 0 || index >= f->wNbRubriques) return 5;
  for (int i = 0; i <= index; ++i)
    if (f->pRubriques[i].wCle == 3 || f->pRubriques[i].wCle == 4) return 5;
  const QF_Rubrique& r = f->pRubriques[index];
  std::uint16_t type = r.wTypeAnalyse == 10 || r.wTypeAnalyse == 14 ? 98 : r.wTypeAnalyse == 11 ? 99 : r.bTypeValeur;
  Pose<std::uint16_t>(block, 17, r.wTaille);
  Pose<std::uint16_t>(block, 19, r.wLongueurTexte);
  Pose<std::uint16_t>(block, 21, type);
  Pose<std::uint16_t>(block, 25, r.wNbElements);
  Pose<std::uint16_t>(block, 29, static_cast<std::uint16_t>(r.wCle == 1 || r.wCle == 3 ? 1 : r.wCle ? 2 : 0));
  Pose<std::uint16_t>(block, 31, static_cast<std::uint16_t>(r.wCle >= 3));
  Copie(block, 33, 11, r.szNom);
  return 0;
}

KV_EXPORT void WLIREENREG(const char* file, std::int32_t rec, std::uint8_t* block) {
  EntreeHome entree;
  if (!block) return;
  std::string name = file ? std::string(file, strnlen(file, 9)) : std::string();
  std::string key = Champ(block, 3730, 17);
  char mode = static_cast<char>(block[3777]);
  if (Ctx()) {
    if (mode == 'L') nQF_AppelInterne(10, {ArgTexte(name.c_str()), {TYP_LONG, &rec, 4}});
    else if (mode == 'P' || mode == 'S')
      nQF_AppelInterne(mode == 'P' ? 15 : 19, {ArgTexte(name.c_str()), ArgTexte(key.c_str())});
    if ((mode == 'L' || mode == 'P' || mode == 'S') && bQF_Fichier(name.c_str())) {
      QF_Fichier* f = Ctx()->pCourant;
      Pose<win::FARPTR>(block, 3690, win::FarFromPtr(f->pEnreg));
      Pose<std::uint16_t>(block, 3688, f->wTailleEnreg);
    }
  }
  QF_VariablesH& h = H();
  Pose<std::int16_t>(block, 3716, Statut());
  Pose<std::int16_t>(block, 3706, h.EnDehors);
  Pose<std::int16_t>(block, 3747, h.Bloque);
  Pose<std::int16_t>(block, 3728, h.Actif);
  Pose<std::int32_t>(block, 3712, h.NumEnr);
  vQF_RazIndicateurs();
}

KV_EXPORT void WECRIREENREG(const char* file, std::int32_t rec, std::uint8_t* block) {
  EntreeHome entree;
  if (!block) return;
  std::string name = file ? std::string(file, strnlen(file, 9)) : std::string();
  if (Ctx() && bQF_Fichier(name.c_str())) {
    QF_Fichier* f = Ctx()->pCourant;
    if (!Prend<win::FARPTR>(block, 3782) && rec != -1) Pose<win::FARPTR>(block, 3782, win::FarFromPtr(f->pEnreg));
    bool copied = true;
    if (rec != -1) {
      // The caller's record must hold a whole record.
      const void* src = win::PtrFromFar(Prend<win::FARPTR>(block, 3690), f->wTailleEnreg);
      copied = src != nullptr;
      if (src) std::memcpy(f->pEnreg, src, f->wTailleEnreg);
    }
    if (!copied) H().Erreur = 998;
    else if (rec == 0) nQF_AppelInterne(1, {ArgTexte(name.c_str())});
    else if (rec == -1) nQF_AppelInterne(30, {ArgTexte(name.c_str())});
    else nQF_AppelInterne(4, {ArgTexte(name.c_str()), {TYP_LONG, &rec, 4}});
  }
  QF_VariablesH& h = H();
  Pose<std::int16_t>(block, 3716, Statut());
  Pose<std::int16_t>(block, 3722, h.Doublon);
  Pose<std::int16_t>(block, 3747, h.Bloque);
  vQF_RazIndicateurs();
}

KV_EXPORT std::int16_t WINFOGENE(const char* file, std::uint8_t* block) {
  EntreeHome entree;
  if (!block) return 0;
  std::string name = file ? std::string(file, strnlen(file, 9)) : std::string();
  std::uint16_t status = 0;
  std::int16_t kind = Ctx() ? nQF_AppelInterne(9, {ArgTexte(name.c_str())}, &status) : 3;
  bool thrown = kind || status;
  QF_VariablesH& h = H();
  Pose<std::int16_t>(block, 3716, Statut());
  Pose<std::int16_t>(block, 3747, h.Bloque);
  Pose<std::int32_t>(block, 3698, thrown ? 0 : h.NbEnr);
  return thrown ? h.Erreur : 0;
}

KV_EXPORT void WDECRITFICHIER(std::int16_t type, std::uint8_t* block) {
  EntreeHome entree;
  QF_VariablesH& h = H();
  if (!block) {
    h.Erreur = 998;
    return;
  }
  std::string file = Champ(block, 0, 9);
  h.Commentaire[0] = 0;
  if (!Ctx()) {
    h.Erreur = 3;
  } else if (type == 0) {
    std::string prefix = Champ(block, 9, 3);
    nQF_AppelInterne(97, {ArgTexte(file.c_str()), ArgTexte(prefix.c_str()), ArgTexte("")});
  } else if (type == 1) {
    char desc[64];
    char letter = static_cast<char>(block[277]);
    std::uint16_t length = Prend<std::uint16_t>(block, 278);
    std::snprintf(desc, sizeof desc, "%s,%c", Champ(block, 12, 11).c_str(), letter ? letter : '?');
    if ((letter == 'T' || letter == 't') && length)
      std::snprintf(desc + std::strlen(desc), sizeof desc - std::strlen(desc), ",%u", length);
    std::int16_t one = 1;
    nQF_AppelInterne(98, {ArgTexte(file.c_str()), ArgTexte(desc), {TYP_ENTIER, &one, 2}});
  } else if (type == 2) {
    std::string key = Champ(block, 12, 11), parts = Champ(block, 23, 254);
    std::int16_t dup = Prend<std::uint16_t>(block, 280) == 2 ? 1 : 0;
    nQF_AppelInterne(99, {ArgTexte(file.c_str()), ArgTexte(key.c_str()), ArgTexte(parts.c_str()), {TYP_ENTIER, &dup, 2}});
  } else if (type == 3) {
    nQF_AppelInterne(3, {ArgTexte(file.c_str())});
  } else {
    h.Erreur = 999;
  }
  Pose<std::int16_t>(block, 282, h.Erreur);
  std::string text = h.Erreur ? h.Commentaire : "";
  if (h.Erreur && text.empty()) {
    char t[600];
    std::snprintf(t, sizeof t, pszQF_Message(2572), h.Erreur, file.c_str());
    text = t;
  }
  Copie(block, 284, 512, text.c_str());
  block[796] = 0;
  vQF_RazIndicateurs();
}
