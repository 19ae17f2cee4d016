// The paged list browser: a list of texts shown a page at a time in the
// rows of a window's column "vision", moved by the keys, the indicators
// "haut" and "bas" showing what lies beyond the page and the elevator
// "ASC" where the page stands.
#include <algorithm>
#include <cstdio>

#include "tools/reindex/ndx.h"

namespace kv::ndx {
namespace {

// The thumb: a solid block in the elevator's OEM font.
constexpr char kPouce = static_cast<char>(219);
constexpr char kPoint = static_cast<char>(183);
constexpr std::size_t kMaxLignes = 600;

struct Page {
  Outil* o;
  std::vector<std::string>* items;
  Navigation* n;
  std::int32_t V = 0;  // visible rows
  std::int32_t N() const { return static_cast<std::int32_t>(items->size()); }

  std::string Item(std::int32_t i) const { return i >= 0 && i < N() ? (*items)[std::size_t(i)] : std::string(); }
  void Rangee(std::int32_t row) {
    o->Envoie("AFFICHE,Vision," + std::to_string(row) + "=" + Item(n->premier + row - 1));
  }
  void Remplit() {
    for (std::int32_t r = 1; r <= V; ++r) Rangee(r);
  }
  std::int32_t Dernier() const { return std::max<std::int32_t>(0, N() - V); }
  // The elevator's E rows stand for the first shown indexes 0 to Dernier():
  // its first row for the start, its last for the end, rounded between.
  std::int32_t Pouce(std::int32_t first, std::int32_t E) const {
    const std::int32_t d = Dernier();
    return d > 0 && E > 1 ? 1 + static_cast<std::int32_t>((std::int64_t(first) * (E - 1) + d / 2) / d) : 1;
  }
  std::int32_t PremierDe(std::int32_t row, std::int32_t E) const {
    return E > 1 ? static_cast<std::int32_t>((std::int64_t(std::clamp(row, 1, E) - 1) * Dernier() + (E - 1) / 2) / (E - 1)) : 0;
  }
  // The first shown index to `first`, the rows filled again.
  void Va(std::int32_t first) {
    first = std::clamp<std::int32_t>(first, 0, Dernier());
    if (first == n->premier) return;
    n->premier = first;
    Remplit();
  }
  // One row up or down of the contents, the row brought in filled.
  bool Defile(bool down) {
    if (down ? n->premier + V >= N() : n->premier <= 0) return false;
    n->premier += down ? 1 : -1;
    o->Envoie(down ? "SCROLLING,MONTE,vision,1" : "SCROLLING,DESCEND,vision,1");
    Rangee(down ? V : 1);
    return true;
  }
  // The current row one down (or up), the contents scrolled at the edges.
  void Bouge(bool down) {
    if (down && n->ligne < V && n->premier + n->ligne < N()) ++n->ligne;
    else if (!down && n->ligne > 1) --n->ligne;
    else if (!Defile(down)) o->Envoie("BEEP");
  }
};

}  // namespace

void vNDX_AjouteLigne(std::vector<std::string>* items, const std::string& line) {
  if (items->size() < kMaxLignes) items->push_back(line);
}

std::string sNDX_Navigue(Outil* o, std::vector<std::string>* items, Navigation* n, std::int32_t* chosen) {
  Page p{o, items, n};
  const bool indicateurs = o->Envoie("ECRAN,XVAR,haut").valeur != 0;
  const std::int32_t E = o->Envoie("ECRAN,XVAR,ASC").valeur;
  std::string cellule;
  if (E > 0) cellule = o->Envoie("Ecran,Recupere,ASC,1").texte;
  if (cellule == "-1") cellule.clear();  // the answer of a list without rows: its cells blank
  // The elevator's rows exist before the thumb is placed in one of them.
  for (std::int32_t r = 1; r <= E; ++r) o->Envoie("AFFICHE,ASC," + std::to_string(r) + "=" + cellule);
  p.V = std::max<std::int32_t>(1, o->Envoie("ECRAN,XVAR,vision").valeur);
  n->premier = std::clamp<std::int32_t>(n->premier, 0, p.Dernier());
  n->ligne = std::clamp<std::int32_t>(n->ligne, 1, p.V);
  std::string sortie = "ESC=A,TF9=V,RET=V,PGU=A,PGD=A,HOM=A,END=A,FLB=A,FLH=A";
  sortie += n->bMarque ? ",TF2=A" : n->touches;
  p.Remplit();
  o->Envoie("Affiche,Vision=" + std::to_string(n->ligne));
  o->Envoie("souris,klick=TF9");
  o->Envoie("souris,droit=TF9");
  o->Envoie("Sortie," + sortie);
  std::string haut, bas, vide;
  if (indicateurs) {
    haut = o->Envoie("ECRAN,RECUPERE,haut").texte;
    bas = o->Envoie("ECRAN,RECUPERE,bas").texte;
  }
  std::int32_t pouce = 0;
  for (;;) {
    if (indicateurs) {
      o->Envoie("AFFICHE,haut=" + (n->premier > 0 ? haut : std::string(haut.size(), kPoint)));
      o->Envoie("AFFICHE,bas=" + (n->premier + p.V < p.N() ? bas : std::string(bas.size(), kPoint)));
    }
    if (E > 0) {
      const std::int32_t place = p.Pouce(n->premier, E);
      if (pouce) o->Envoie("AFFICHE,ASC," + std::to_string(pouce) + "=" + cellule);
      o->Envoie("AFFICHE,ASC," + std::to_string(place) + "=" + std::string(1, kPouce));
      o->Envoie("AFFICHE,ASC=" + std::to_string(place));
      pouce = place;
    }
    o->Envoie("Affiche,Vision=" + std::to_string(n->ligne));
    o->Envoie("ECRAN,PREMIER,vision");
    const std::string cle = o->Envoie("ECRAN,SAISIE/CR").code;
    if (cle == "TF9" && E > 0) {
      if (o->Envoie("ECRAN,COURANT").champ == "ASC") {
        p.Va(p.PremierDe(o->Envoie("ECRAN,RECUPERE,ASC").valeur, E));
        continue;
      }
    }
    if (cle == "FLB" || cle == "FLH") p.Bouge(cle == "FLB");
    else if (cle == "PGD" || cle == "PGU") p.Va(n->premier + (cle == "PGD" ? p.V : -p.V));
    else if (cle == "DER" || cle == "*B*") p.Defile(true);
    else if (cle == "PRE" || cle == "*H*") p.Defile(false);
    else if (cle == "END") p.Va(p.Dernier()), n->ligne = std::clamp<std::int32_t>(p.N() - n->premier, 1, p.V);
    else if (cle == "HOM") p.Va(0), n->ligne = 1;
    else if (n->bMarque && cle == "TF2") {
      const std::int32_t i = n->premier + n->ligne - 1;
      if (i < p.N() && !(*items)[std::size_t(i)].empty()) {
        char& c = (*items)[std::size_t(i)][0];
        c = c == '*' ? ' ' : '*';
        p.Rangee(n->ligne);
      }
      p.Bouge(true);
    } else {
      const std::int32_t row = o->Envoie("ECRAN,RECUPERE,vision").valeur;
      if (row >= 1 && row <= p.V) n->ligne = row;
      const std::int32_t i = n->premier + n->ligne - 1;
      *chosen = i < p.N() ? i : -1;
      return cle;
    }
  }
}

}  // namespace kv::ndx
