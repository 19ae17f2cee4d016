// The print functions of the general library (family 1): argument checks
// and conversions, then the print module. Lengths are millimetres;
// thicknesses of lines and frames are points (millimetres in the zone
// functions); font sizes are points. While the job is cancelled every
// function answers at once without drawing: 1 for the drawing functions, 0
// for font creation and the measures, an empty text for the functions that
// build print records.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/imp.h"
#include "output/imp_point.h"
#include "sb/lib_etat.h"
#include "win/commdlg.h"

namespace kv {
namespace {

std::int16_t N() { return nLIB_NbParam(); }
bool Donne(std::int16_t i) { return N() >= i; }
double Reel(std::int16_t i, double dflt) { return Donne(i) ? rLIB_Reel(i) : dflt; }
std::int16_t Entier(std::int16_t i, std::int16_t dflt) { return Donne(i) ? nLIB_Entier(i) : dflt; }
std::uint32_t Couleur(std::int16_t i) { return Donne(i) ? static_cast<std::uint32_t>(lLIB_Long(i)) : 0; }

// A text argument (a number given is written as its text).
std::string Texte(std::int16_t i, const char* dflt = "") {
  if (!Donne(i)) return dflt;
  char buf[80];
  return pszLIB_ParamTexte(i, buf);
}

std::string Majuscules(std::string t) {
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

// Pen styles: a number, or a name.
std::int16_t Plume(std::int16_t i) {
  if (!Donne(i)) return 1;
  if (!bLIB_TypeTexte(cLIB_Type(i))) return nLIB_Entier(i);
  const std::string t = Majuscules(Texte(i));
  if (t.size() == 1) return t == "M" ? 4 : t == "P" ? 3 : t == "T" ? 2 : 1;
  static const struct {
    const char* nom;
    std::int16_t style;
  } kNoms[] = {{"TIRET", 2}, {"POINTILLE", 3}, {"MIXTE", 4}, {"MIXTEBIS", 5}, {"NULL", 6}, {"INSIDEFRM", 7}};
  for (const auto& n : kNoms)
    if (t == n.nom) return n.style;
  return 1;
}

// Brush styles: a number, or a name; `dflt` when not given.
std::int16_t Brosse(std::int16_t i, std::int16_t dflt) {
  if (!Donne(i)) return dflt;
  if (!bLIB_TypeTexte(cLIB_Type(i))) return nLIB_Entier(i);
  const std::string t = Majuscules(Texte(i));
  static const struct {
    const char* nom;
    std::int16_t style;
  } kNoms[] = {{"BRS_HORIZ", 2}, {"BRS_VERTI", 3}, {"BRS_CROIX", 4}, {"BRS_CROIXD", 5}, {"BRS_DIAGD", 6}, {"BRS_DIAGM", 7}};
  for (const auto& n : kNoms)
    if (t == n.nom) return n.style;
  return 1;
}

std::int16_t Dessin(std::int16_t r) { return nLIB_ResultatEntier(bIMP_Abandon() ? 1 : r); }

// One point in millimetres: what a thickness of points becomes.
double Points(double pt) { return pt * dIMP_TaillePoint(0); }

// The rectangle of a zone function: top, left, bottom, right.
struct Zone {
  double haut, gauche, bas, droite;
};
Zone Rectangle(std::int16_t min, std::int16_t max) {
  vLIB_VerifNbParamEntre(min, max);
  vLIB_ParamsNumeriques(1, 4, TYP_REEL8);
  return {rLIB_Reel(1), rLIB_Reel(2), rLIB_Reel(3), rLIB_Reel(4)};
}

// The sides of a frame, in the order top, bottom, left, right; horizontal
// ones grow downwards, vertical ones to the right.
void Cotes(const Zone& z, const std::string& sides, std::int16_t style, double thickness, std::uint32_t colour) {
  const std::string s = Majuscules(sides);
  if (s.find('H') != std::string::npos) bIMP_Trait(z.gauche, z.haut, z.droite, z.haut, style, thickness, colour, 0);
  if (s.find('B') != std::string::npos) bIMP_Trait(z.gauche, z.bas, z.droite, z.bas, style, thickness, colour, 0);
  if (s.find('G') != std::string::npos) bIMP_Trait(z.gauche, z.haut, z.gauche, z.bas, style, thickness, colour, 1);
  if (s.find('D') != std::string::npos) bIMP_Trait(z.droite, z.haut, z.droite, z.bas, style, thickness, colour, 1);
}

// A font argument's colour and selection, for the zone functions.
void PoliceDeZone(std::int16_t font, std::int16_t colour) {
  if (!Donne(font)) return;
  const std::int16_t n = nLIB_Entier(font);
  if (Donne(colour)) nIMP_CouleurPolice(n, Couleur(colour));
  bIMP_SelectPolice(n);
}

std::int16_t Enregistrement(const char* name, const std::string& value) {
  char buf[300] = "";
  nIMP_EnregistrementInterne(buf, IMP_ENREG_PRINT, name, value.c_str());
  return nLIB_ResultatTexte(buf, static_cast<std::uint16_t>(std::strlen(buf)));
}

// ---- the functions ----

std::int16_t iFinImprime() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatEntier(nIMP_FinImpression());
}

std::int16_t iCreePolice() {
  vLIB_VerifNbParamEntre(3, 6);
  const std::int16_t number = nLIB_Entier(1);
  const double size = rLIB_Reel(2);
  const std::int32_t attributes = lLIB_Long(3);
  std::string face;
  std::uint8_t pitch = 0;
  if (Donne(4)) {
    if (bLIB_TypeTexte(cLIB_Type(4))) {
      face = pszLIB_Texte(4);
    } else {
      pitch = static_cast<std::uint8_t>(nLIB_Entier(4));
      if (pitch == 16) face = "Times New Roman";
    }
  }
  const std::uint32_t colour = Couleur(5);
  const std::int16_t escapement = Entier(6, 0);
  if (bIMP_Abandon()) return nLIB_ResultatEntier(0);
  return nLIB_ResultatEntier(bIMP_CreePolice(number, size, attributes, pitch, face.c_str(), 1, colour, escapement));
}

std::int16_t iPolice() {
  vLIB_VerifNbParam(1);
  const std::int16_t n = nLIB_Entier(1);
  if (bIMP_Abandon() || !bIMP_SelectPolice(n)) return nLIB_ResultatTexte("");
  return Enregistrement(IMP_NOM_POLICE, std::to_string(n));
}

std::int16_t iImprimeMot() {
  vLIB_VerifNbParamEntre(1, 2);
  const std::string text = Texte(1);
  const std::int16_t zone = Entier(2, 0);
  if (bIMP_Abandon()) return nLIB_ResultatEntier(0);
  return nLIB_ResultatEntier(bIMP_ImprimeMotEnregistrements(text.c_str(), zone) ? 1 : 0);
}

std::int16_t iImprime() {
  vLIB_VerifNbParamEntre(0, 2);
  const std::string text = Texte(1);
  const std::int16_t zone = Entier(2, 0);
  if (bIMP_Abandon()) return Dessin(1);
  return Dessin(bIMP_ImprimeLigneEnregistrements(text.c_str(), zone));
}

std::int16_t iSauteLigne() {
  vLIB_VerifNbParamEntre(0, 1);
  const std::int16_t count = Entier(1, 1);
  std::int16_t ok = 1;
  for (std::int16_t i = 0; i < count && !bIMP_Abandon(); ++i)
    ok = bIMP_ImprimeLigneSuite("", -1, bIMP_ZonesExistent()) && ok;
  return Dessin(ok);
}

std::int16_t iSautePage() {
  vLIB_VerifNbParam(0);
  if (bIMP_Abandon()) return Dessin(1);
  return Dessin(bIMP_SautePage(0));
}

std::int16_t iNumPage() {
  vLIB_VerifNbParamEntre(0, 1);
  return nLIB_ResultatEntier(nIMP_NumeroPage(Entier(1, -1)));
}

std::int16_t Position(double (*position)(double), const char* record) {
  vLIB_VerifNbParamEntre(0, 1);
  if (!Donne(1)) return nLIB_ResultatReel(bIMP_Abandon() ? 0 : position(-1));
  const double v = rLIB_Reel(1);
  if (bIMP_Abandon()) return nLIB_ResultatTexte("");
  position(v);
  return Enregistrement(record, std::to_string(std::lround(v * 10000)));
}
std::int16_t iPosH() { return Position(dIMP_PositionH, IMP_NOM_POSH); }
std::int16_t iPosV() { return Position(dIMP_PositionV, IMP_NOM_POSV); }

std::int16_t Page(double (*size)(std::int16_t)) {
  vLIB_VerifNbParamEntre(0, 1);
  const std::int16_t font = Entier(1, -1);
  return nLIB_ResultatReel(bIMP_Abandon() ? 0 : size(font));
}
std::int16_t iLargeurPage() { return Page(dIMP_LargeurPage); }
std::int16_t iHauteurPage() { return Page(dIMP_HauteurPage); }

std::int16_t MesureTexte(std::int16_t width) {
  vLIB_VerifNbParam(1);
  const std::string text = Texte(1);
  return nLIB_ResultatReel(bIMP_Abandon() ? 0 : dIMP_MesureTexteEnregistrements(text.c_str(), width));
}
std::int16_t iLargeurTexte() { return MesureTexte(1); }
std::int16_t iHauteurTexte() { return MesureTexte(0); }

std::int16_t TraitDroit(bool horizontal) {
  vLIB_VerifNbParamEntre(2, 6);
  const double a = rLIB_Reel(1), b = rLIB_Reel(2), thickness = Points(Reel(3, 1));
  const std::uint32_t colour = Couleur(4);
  const std::int16_t style = Plume(5);
  if (bIMP_Abandon()) return Dessin(1);
  return Dessin(horizontal ? bIMP_Trait(a, -1, b, -1, style, thickness, colour, 0)
                           : bIMP_Trait(-1, a, -1, b, style, thickness, colour, 1));
}
std::int16_t iTraitH() { return TraitDroit(true); }
std::int16_t iTraitV() { return TraitDroit(false); }

std::int16_t iTrait() {
  const Zone z = Rectangle(4, 8);
  const double thickness = Points(Reel(5, 1));
  const std::uint32_t colour = Couleur(6);
  const std::int16_t style = Plume(7);
  if (bIMP_Abandon()) return Dessin(1);
  return Dessin(bIMP_Trait(z.gauche, z.haut, z.droite, z.bas, style, thickness, colour, 0));
}

std::int16_t iCadre() {
  const Zone z = Rectangle(4, 9);
  const double thickness = Points(Reel(5, 1));
  const std::int16_t density = Entier(6, 0);
  const std::uint32_t colour = Couleur(7);
  const std::int16_t style = Plume(8), brush = Brosse(9, 1);
  if (bIMP_Abandon()) return Dessin(1);
  return Dessin(bIMP_Cadre(z.gauche, z.haut, z.droite, z.bas, style, thickness, density, colour, brush));
}

// A missing or unreadable picture is a failure (0).
std::int16_t iImprimeImage() {
  vLIB_VerifNbParamEntre(3, 7);
  const std::string name = Texte(1);
  vLIB_ParamsNumeriques(2, N() >= 5 ? 5 : 3, TYP_REEL8);
  const double top = rLIB_Reel(2), left = rLIB_Reel(3);
  if (bIMP_Abandon()) return Dessin(1);
  if (N() <= 4) return Dessin(bIMP_ImprimeImage(name.c_str(), left, top, left, top, Entier(4, 100)));
  return Dessin(bIMP_ImprimeImage(name.c_str(), left, top, rLIB_Reel(5), rLIB_Reel(4), Entier(6, 100)));
}

std::int16_t TailleImage(std::int16_t axis) {
  vLIB_VerifNbParam(1);
  const std::string name = Texte(1);
  return nLIB_ResultatReel(bIMP_Abandon() ? 0 : dIMP_TailleImage(name.c_str(), axis, 1));
}
std::int16_t iLargeurImage() { return TailleImage(1); }
std::int16_t iHauteurImage() { return TailleImage(0); }

std::int16_t iParametre() {
  vLIB_VerifNbParamEntre(0, 1);
  if (!Donne(1)) return nLIB_ResultatEntier(bIMP_DialogueImpression(dwIMP_FlagsDialogue()));
  std::int16_t request = 0;
  if (bLIB_TypeTexte(cLIB_Type(1))) {
    const std::string t = Majuscules(Texte(1));
    request = t == "PORTRAIT" ? 1 : t == "PAYSAGE" ? 2 : 0;
  } else {
    const std::int16_t n = nLIB_Entier(1);
    request = n == 1 ? 1 : n == 0 ? 2 : 0;
  }
  return nLIB_ResultatEntier(bIMP_Orientation(request));
}

std::int16_t iConfigure() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatEntier(bIMP_DialogueImpression(dwIMP_FlagsDialogue() | win::PD_PRINTSETUP));
}

std::int16_t iMarge() {
  vLIB_VerifNbParamEntre(4, 6);
  vLIB_ParamsNumeriques(1, N(), TYP_REEL8);
  const double top = rLIB_Reel(1), bottom = rLIB_Reel(2), left = rLIB_Reel(3), right = rLIB_Reel(4);
  const double bindLeft = Reel(5, -1), bindTop = Reel(6, -1);
  if (bIMP_Abandon()) return Dessin(1);
  return Dessin(bIMP_Marges(top, bottom, bindTop, left, right, bindLeft));
}

std::int16_t iApercu() {
  vLIB_VerifNbParamEntre(0, 3);
  const std::int16_t mode = Entier(1, 1);
  const std::string name = Texte(2);
  const std::int16_t zoom = Entier(3, 100);
  return nLIB_ResultatEntier(bIMP_Destination(mode, name.empty() ? nullptr : name.c_str(), zoom));
}

std::int16_t iZoneCadre() {
  const Zone z = Rectangle(4, 11);
  const std::string sides = Texte(5, "HBGD");
  const std::int16_t style = Plume(6);
  const double thickness = Reel(7, Points(1));
  const std::uint32_t colour = Couleur(8);
  const std::int16_t brush = Brosse(9, -1);
  const std::uint32_t fill = Couleur(10);
  if (bIMP_Abandon()) return Dessin(1);
  if (brush != -1) bIMP_Cadre(z.gauche, z.haut, z.droite, z.bas, 1, 0, 100, fill, brush);
  Cotes(z, sides, style, thickness, colour);
  return Dessin(1);
}

std::int16_t iZoneTexte() {
  const Zone z = Rectangle(5, 9);
  std::string text = Texte(5);
  if (bIMP_Abandon()) return Dessin(1);
  PoliceDeZone(6, 7);
  double x = z.gauche, y = z.haut;
  const double h = dIMP_HauteurPolice(-1);
  const std::string va = Majuscules(Texte(8)), ha = Majuscules(Texte(9));
  if (va == "B") y = z.bas - h;
  else if (va == "C") y = z.haut + (z.bas - z.haut - h) / 2;
  if (Donne(9)) {
    text = text.substr(0, text.find_first_of("\r\n"));
    const double room = z.droite - z.gauche;
    while (!text.empty() && dIMP_LargeurTexte(text.c_str(), -1) > room) text.erase(ha == "D" ? 0 : text.size() - 1, 1);
    const double w = dIMP_LargeurTexte(text.c_str(), -1);
    if (ha == "C") x = z.gauche + (room - w) / 2;
    // Half a device unit inside, so that rounding never takes the text's
    // last character past the edge.
    else if (ha == "D") x = z.droite - w - dIMP_EnUnites(1, 1, 1) / 2;
  }
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
  if (text.empty()) return Dessin(1);
  dIMP_PositionH(x);
  dIMP_PositionV(y);
  return Dessin(bIMP_ImprimeLigneEnregistrements(text.c_str(), 0));
}

std::int16_t iZoneTrait() {
  const Zone z = Rectangle(5, 8);
  const std::string direction = Majuscules(Texte(5));
  const std::int16_t style = Plume(6);
  const double thickness = Reel(7, Points(1));
  const std::uint32_t colour = Couleur(8);
  if (bIMP_Abandon()) return Dessin(1);
  if (direction == "V") {
    const double x = (z.gauche + z.droite - thickness) / 2;
    return Dessin(bIMP_Trait(x, z.haut, x, z.bas, style, thickness, colour, 1));
  }
  const double y = (z.haut + z.bas - thickness) / 2;
  return Dessin(bIMP_Trait(z.gauche, y, z.droite, y, style, thickness, colour, 0));
}

std::int16_t iZoneImage() {
  const Zone z = Rectangle(5, 11);
  const std::string first = Texte(5), second = Texte(6);
  const std::int16_t mode = Entier(7, 100);
  const std::string sides = Texte(8, "HBGD");
  const std::int16_t style = Plume(9);
  const double thickness = Reel(10, Points(1));
  const std::uint32_t colour = Couleur(11);
  if (bIMP_Abandon()) return Dessin(1);
  const std::string& name = bIMP_ImageConnue(first.c_str()) || second.empty() ? first : second;
  const std::int16_t ok = bIMP_ImageConnue(name.c_str()) && bIMP_ImprimeImage(name.c_str(), z.gauche, z.haut, z.droite, z.bas, mode);
  Cotes(z, sides, style, thickness, colour);
  return Dessin(ok);
}

std::int16_t iZoneMemo() {
  Zone z = Rectangle(5, 17);
  const std::string text = Texte(5);
  if (bIMP_Abandon()) return Dessin(1);
  PoliceDeZone(6, 7);
  const std::string va = Majuscules(Texte(8)), ha = Majuscules(Texte(9));
  double limit = Reel(10, 0);
  const std::int16_t fit = Entier(11, 0);
  const std::string sides = Majuscules(Texte(12, "HBGD"));
  const std::int16_t style = Plume(13);
  const double thickness = Reel(14, Points(1));
  const std::uint32_t colour = Couleur(15);
  const std::int16_t brush = Brosse(16, -1);
  const std::uint32_t fill = Couleur(17);
  const auto has = [&](char c) { return sides.find(c) != std::string::npos ? thickness : 0.0; };
  const Zone inner{z.haut + has('H'), z.gauche + has('G'), z.bas - has('B'), z.droite - has('D')};
  limit -= has('B');
  const double h = dIMP_HauteurPolice(-1);
  double top = inner.haut;
  if (va == "B") top = inner.bas - h;
  else if (va == "C") top = inner.haut + (inner.bas - inner.haut - h) / 2;
  const std::uint32_t align = ha == "C" ? 4 : ha == "D" ? 8 : ha == "G" ? 2 : 1;
  const std::uint32_t flags = 0x204 | align << 16;
  const double zoneBottom = std::max(inner.bas, limit);
  const bool print = limit > inner.bas || fit || inner.bas - inner.haut >= h;
  double frameBottom = z.bas;
  if (print) {
    const double end = dIMP_FinTexteZone(text.c_str(), flags, inner.gauche, top, inner.droite, zoneBottom);
    if (fit ? (limit > inner.bas || end < inner.bas) : (limit > inner.bas && end > inner.bas))
      frameBottom = end + has('B');
  }
  if (brush != -1) bIMP_Cadre(z.gauche, z.haut, z.droite, frameBottom, 1, 0, 100, fill, brush);
  if (print && bIMP_AjouteZone(1, flags, inner.gauche, top, inner.droite, zoneBottom)) {
    dIMP_PositionH(inner.gauche);
    dIMP_PositionV(top);
    bIMP_ImprimeLigneEnregistrements(text.c_str(), 1);
  }
  z.bas = frameBottom;
  Cotes(z, sides, style, thickness, colour);
  vIMP_LibereZones();
  dIMP_PositionV(frameBottom);
  return Dessin(1);
}

std::int16_t iEnCours() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatEntier(nIMP_EtatImpression());
}

std::int16_t iFenetreAbandon() {
  vLIB_VerifNbParamEntre(1, 3);
  const std::int16_t on = nLIB_Entier(1);
  const std::string title = Texte(2), message = Texte(3);
  return nLIB_ResultatEntier(
      bIMP_FenetreAttente(on, Donne(2) ? title.c_str() : nullptr, Donne(3) ? message.c_str() : nullptr));
}

std::int16_t iRAZ() {
  vLIB_VerifNbParam(0);
  nIMP_Fin();
  bIMP_Init();
  return nLIB_ResultatEntier(1);
}

constexpr LIB_Entree kEntrees[] = {
    {0x134, iFinImprime},   {0x135, iCreePolice},   {0x136, iPolice},       {0x137, iImprimeMot},
    {0x138, iImprime},      {0x139, iSauteLigne},   {0x13A, iSautePage},    {0x13B, iNumPage},
    {0x13C, iPosH},         {0x13D, iPosV},         {0x13E, iLargeurPage},  {0x13F, iHauteurPage},
    {0x140, iLargeurTexte}, {0x141, iTraitH},       {0x142, iTraitV},       {0x143, iCadre},
    {0x145, iImprimeImage}, {0x146, iParametre},    {0x147, iConfigure},    {0x148, iMarge},
    {0x149, iHauteurTexte}, {0x14B, iLargeurImage}, {0x14C, iHauteurImage}, {0x150, iApercu},
    {0x15D, iApercu},       {0x195, iZoneCadre},    {0x196, iZoneTexte},    {0x197, iZoneTrait},
    {0x198, iZoneImage},    {0x19F, iZoneMemo},     {0x1A2, iEnCours},      {0x1B7, iTrait},
    {0x1D2, iFenetreAbandon}, {0x1D3, iRAZ},
};

}  // namespace

const LIB_Groupe kLIB_Imprime{kEntrees, std::size(kEntrees)};

}  // namespace kv
