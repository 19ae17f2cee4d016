// The print state of a client (`IMP_Impression`, one per client in its
// copy of the runtime's data) and the procedures the print module's files
// share. Lists and copies are global blocks of the allocation layer; the
// record is reset without freeing when a new client's data is made from
// another's (bIMP_Init), so no two clients ever free the same block.
//
// Device units are the printer's dots. A job that goes to the preview only
// draws in preview pixels: its lengths are converted with the preview's
// scale factors and shifted by the printing offset (the preview shows the
// whole sheet).
#pragma once

#include <cstdint>

#include "core/fic.h"
#include "output/imp.h"
#include "win/commdlg.h"
#include "win/font.h"
#include "win/printer.h"

namespace kv {

constexpr int IMP_STARTDOC = 10, IMP_NEWFRAME = 1, IMP_ENDDOC = 11, IMP_ABORTDOC = 2;

#pragma pack(push, 1)
// What a device context says of its page, from GetDeviceCaps and the
// GETPHYSPAGESIZE and GETPRINTINGOFFSET escapes.
struct IMP_InfosPeripherique {
  win::HDC hdc;
  std::uint32_t dwLargeurPhysique;  // page width (0 when the driver lacks the escape)
  std::uint32_t dwHorzRes;          // printable width
  std::uint32_t dwDecalageX;        // printable area's left offset
  std::uint32_t dwLogPixelsX;
  std::uint32_t dwHauteurPhysique;
  std::uint32_t dwVertRes;
  std::uint32_t dwDecalageY;
  std::uint32_t dwLogPixelsY;
  std::uint32_t dwAspectX, dwAspectY, dwAspectXY;
};

// An item of a preview page: a metafile segment, or an image drawn
// between two segments.
struct IMP_Element {
  std::uint16_t nType;     // 1 metafile, 0 image
  win::HMETAFILE hMeta;    // 0 for an image
  win::FARPTR lpNom;       // the image's name (a private copy)
  double dRect[4];         // the image's rectangle in millimetres: left, top, right, bottom
  std::uint16_t nMode;     // its sizing mode
};
#pragma pack(pop)
static_assert(sizeof(IMP_InfosPeripherique) == 46 && sizeof(IMP_Element) == 42);

struct IMP_Page {
  IMP_Element* pElements;  // items in drawing order
  std::uint32_t nCapacite;
  std::uint32_t nElements;
};

struct IMP_ListePages {
  IMP_Page* pPages;
  std::uint32_t nCapacite;
  std::int16_t nAffichee;           // the page shown (1-based)
  std::int16_t nPages;
  std::uint8_t bNouvellePage;       // the next item starts a page
  std::uint8_t bRejoue;             // a page is being played: nothing is recorded
  std::uint8_t bDerniereComplete;   // the job's last page is done
};

struct IMP_Police {
  std::int16_t nNumero;       // the program's number, or -2, -3, ... automatic
  win::HFONT hPolice;
  win::LOGFONT lf;            // what it was made from
  std::uint32_t dwCouleur;    // its colour (RGB)
  double dTaille;             // its size as asked (points, or device units)
  std::int16_t largeurs[256]; // its characters' widths on the measuring context
  std::uint8_t bLargeurs;     // measured
  std::int32_t lAttributs;    // its attribute bits
  std::uint8_t bPoints;       // the size is in points
  IMP_Police* pSuivant;       // older fonts
};

struct IMP_Couleur {
  std::int16_t nNumero;
  std::uint32_t dwCouleur;
  IMP_Couleur* pSuivant;
};

// One line of a wrapped piece: [debut, fin) of its text.
struct IMP_Saut {
  std::uint16_t debut, fin;
};

// A piece of the pending line: a text in one font.
struct IMP_Morceau {
  char* pszTexte;          // private copy, "\n" for line ends
  std::int16_t nPolice;
  win::HFONT hPolice;
  std::uint8_t bPlusHaut;  // this piece raised the line's height
  std::uint8_t bZone;      // laid out in the current zone
  std::int32_t xFixe;      // start set by the program, -1 none
  std::int32_t yFixe;      // y set by the program, -1 none
  std::int32_t lHauteur;   // text height of its font
  std::int32_t lDescente;
  std::uint16_t nLongueur;
  std::int16_t* pLargeurs;  // widths of its characters, when it must be wrapped
  IMP_Saut* pLignes;        // its lines once wrapped
  std::uint16_t nLignes, nCapLignes;
  std::int32_t xDebut;      // where it starts (wrap pass)
  std::int32_t lLargeurMax; // its widest line
  std::int32_t gauche, haut, droite, bas;  // its box
  std::uint32_t dwCouleur;
  IMP_Morceau* pSuivant;
};

struct IMP_Zone {
  std::int16_t nNumero;
  std::uint32_t dwFlags;    // low word 0x204 (wrap, drop lines below), high word alignment 1, 2, 4, 8
  std::uint16_t w100;
  std::int32_t gauche, haut, droite, bas;  // output units
  IMP_Zone* pSuivant;
};

constexpr std::uint32_t IMP_ZONE_COUPE = 0x0004;       // wrap at blanks
constexpr std::uint32_t IMP_ZONE_TRONQUE = 0x0200;     // lines below the bottom are dropped
constexpr std::uint16_t IMP_ALIGNE_AUCUN = 1, IMP_ALIGNE_GAUCHE = 2, IMP_ALIGNE_CENTRE = 4, IMP_ALIGNE_DROITE = 8;

// The drawing layer's selections, so that selecting the same object again
// costs nothing.
struct IMP_Caches {
  win::HGDIOBJ hPlume, hPlumeAvant;
  win::HGDIOBJ hBrosse, hBrosseAvant;
  win::HGDIOBJ hFonte, hFonteAvant;
  std::uint32_t dwTexte, dwTexteAvant;
  std::int16_t nFond, nFondAvant;
  std::uint8_t bTexte, bFond;  // a text colour and a mode were set
};

struct IMP_Impression {
  // ---- settings ----
  std::uint8_t bPret;             // the settings are made
  std::uint8_t bDemarrage;        // a job is being started
  win::PRINTDLG pd;               // the print dialog's record, kept between jobs
  std::uint32_t dwFlagsDialogue;  // the print dialog's flags
  char szDevice[33], szPilote[13], szPort[51];
  std::uint8_t* pDevMode;         // private copy of the chosen DEVMODE
  std::uint16_t wTailleDevMode;
  std::int16_t nOrientation;      // 0 none, 1 portrait, 2 landscape
  char szClasse[20];              // "KV-EDITION-%04X"
  win::ATOM atomClasse;
  win::HINSTANCE hInstance;       // of the print windows
  std::uint8_t bOptionAttente;    // the wait window is shown for printer jobs
  char* pszTitreAttente;
  char* pszMessageAttente;
  char* pszDocument;              // document name (the text file's name for text output)
  std::uint8_t bDestTexte, bDestApercu;
  std::int16_t nModeApercu, nZoom;
  double dPixelsParPoint, dPixelsParMmX, dPixelsParMmY, dMmParPixelX, dMmParPixelY;
  std::int16_t nPage;

  // ---- the job ----
  std::uint8_t bImprimante, bApercu, bTexte;  // the outputs on
  std::uint8_t bDemarre;           // STARTDOC succeeded
  std::uint8_t bAbandon;           // cancelled (user, program or a failed start)
  std::uint8_t bDCPropre;          // the printer context is the job's own
  std::uint8_t bPageVide;          // nothing drawn on the page yet
  std::uint8_t bAttenteMontree;    // the wait window was shown
  std::uint8_t bFinEchouee;        // the last end of a job failed
  std::uint8_t bSablier;
  win::HDC hdcSortie;              // the current output
  win::HDC hdcImprimante;          // the printer's
  win::HDC hdcMemoire;             // the preview's page bitmap
  win::HDC hdcMeta;                // the preview page's metafile being recorded
  win::HWND hAttente;              // the wait window
  win::HCURSOR hCurseurAvant;
  IMP_InfosPeripherique infosImprimante, infosEcran;
  char* pGrille;                   // text output: rows x (columns + 1) bytes
  std::int16_t nLignesGrille, nColonnesGrille, nHauteurLigne, nLargeurCar;
  FIC_Handle hTexte;               // the text file being written (-1 none)
  char szFichierTexte[261], szFichierTemp[261];
  IMP_ListePages pages;
  std::int16_t nRespire;
  std::uint8_t bApercuSale;        // drawn on the preview page since it was last shown
  std::uint32_t dwDessine;         // when the preview's page was last shown (tick)

  // ---- page geometry ----
  std::int32_t margeHaut, margeBas, margeGauche, margeDroite, reliureHaut, reliureGauche;
  std::int32_t decalageHautMin;
  std::int32_t x, y, xAvant, yAvant;
  std::uint8_t bXFixe, bYFixe, bPremiereLigne;
  IMP_Caches caches;
  std::uint8_t bDessinTexte;

  // ---- fonts, colours, text, zones ----
  IMP_Police* polices;
  std::int16_t nPoliceCourante;
  win::HFONT hPoliceCourante;
  std::int16_t nProchaineAuto;
  std::uint8_t bPolicesPretes, bCouleursPretes, bPoliceChoisie;
  IMP_Couleur* couleurs;
  std::int16_t nCouleurCourante;
  IMP_Morceau* morceaux;
  std::int32_t lHauteurMax, lDescenteMax;
  IMP_Zone* zones;
  std::int16_t nZoneCourante;
  std::uint8_t bLigneZone, bZones;

  // ---- the preview ----
  win::HWND hApercu, hPrecedent, hSuivant;
  std::uint8_t bFenetrePrete, bCreation;
  std::uint8_t bAttente;           // the producer waits at the end of the page shown
  std::uint8_t bEnAttente;         // the producer is waiting now
  std::uint8_t bHorsVue;           // another page is shown than the one being made
  double dEchelleX, dEchelleY;     // preview pixels per printer unit
  win::HBITMAP hbmPage;
  win::HGDIOBJ hbmAvant;
  std::int32_t lLargeurBitmap, lHauteurBitmap, lVisibleX, lVisibleY, lExtraX, lExtraY;
  std::int32_t lDefilX, lDefilY;   // the bitmap's pixel at the window's top left
  std::int32_t lUniteX, lUniteY;
  std::int16_t nPosX, nPosY, nMaxX, nMaxY;
  std::int16_t nActionX, nActionY; // pending scroll: units to move, or 0x7FFF and the thumb's place
  std::int16_t nPouceX, nPouceY;
  win::HRGN hrgnClient, hrgnPage;
};

IMP_Impression& I();

// Frees a list of blocks linked by `pSuivant` with `free`, and empties it.
template <class T, class F>
void vIMP_LibereChaine(T** head, F free) {
  for (T* p = *head; p;) {
    T* next = p->pSuivant;
    free(p);
    p = next;
  }
  *head = nullptr;
}

// ---- settings and job control (imp_reglages.cpp) ----
std::int16_t bIMP_PrepareParametres(std::int16_t ask);
void vIMP_RemiseAZeroTravail();
std::int16_t bIMP_TermineOuAnnule(std::int16_t end, std::int16_t goOn);
win::HWND hIMP_FenetreProprietaire();
void vIMP_InfosPeripherique(win::HDC hdc, IMP_InfosPeripherique* rec, bool printer);
bool bIMP_ApercuSeul();  // the job goes to the preview only
// Frees a text copied into a global block and clears the pointer.
void vIMP_LibereTexte(char** text);
char* pszIMP_CopieTexte(const char* text, std::uint16_t spare = 0);

// ---- outputs (imp_sortie.cpp, the printer's escapes in imp_imprimante*.cpp) ----
std::int16_t bIMP_DebutSortie(std::int16_t kind);
std::int16_t bIMP_FinTravail();
std::int16_t nIMP_Escape(win::HDC hdc, std::int16_t code, std::int16_t inSize, const void* in, void* out,
                         std::int16_t final);
// The printer output's part of an escape (the form of the runtime's build).
std::int16_t nIMP_EscapeImprimante(win::HDC hdc, std::int16_t code, const char* name, std::int16_t final);
win::HDC hIMP_CreeDCImprimante();
// Before a printer context is made: a tractor or a bin of the driver's own
// prints from the paper's top. Answers a copy of the job's settings with
// the orientation asked for, for this context only (null when none is
// asked); the caller frees it.
std::uint8_t* pIMP_PrepareDevMode();
// The job's device mode at `size` bytes, its former bytes kept.
std::int16_t bIMP_TailleDevMode(std::uint16_t size);
void vIMP_Respire();
void vIMP_Sablier();
void vIMP_FinSablier();
void vIMP_MontreAttente();
std::int16_t bIMP_CreeAttente();
void vIMP_DessineAttente(win::HDC hdc);
void vIMP_RafraichitAttente();
void vIMP_FermePageApercu();
// The text page grid.
std::int16_t bIMP_CreeGrille();
std::int16_t nIMP_EcritPageTexte();
void vIMP_EffacePageTexte();
void vIMP_TexteDansGrille(std::int32_t x, std::int32_t y, const char* text, std::int32_t length);

// ---- page list (imp_pages.cpp) ----
std::int16_t bIMP_ListePagesInit(IMP_ListePages* list);
std::int16_t bIMP_ListePagesLibere(IMP_ListePages* list);
std::int16_t bIMP_NouvellePage(IMP_ListePages* list);
// An image item brings the copy of its name (a global block), which the
// list keeps; FALSE when it could not take the item (the caller keeps it).
std::int16_t bIMP_AjouteElement(IMP_ListePages* list, const IMP_Element* item);
// Plays page n on a context; `printer`: the context maps the preview's
// pixels onto the printer's dots, and images are drawn in its own units.
std::int16_t bIMP_JouePage(IMP_ListePages* list, std::int16_t n, win::HDC hdc, bool printer);
std::int16_t bIMP_DernierePageAffichee(const IMP_ListePages* list);

// ---- drawing layer and geometry (imp_dessin.cpp, imp_geometrie.cpp) ----
void vIMP_OublieSelections();
// Selects the remembered objects into a new page metafile.
void vIMP_RetablitSelections(win::HDC meta);
void vIMP_PageMarquee();
void vIMP_DeplaceVers(std::int32_t x, std::int32_t y);
void vIMP_LigneVers(std::int32_t x, std::int32_t y);
void vIMP_Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
void vIMP_RemplitRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, win::HBRUSH brush);
win::HGDIOBJ hIMP_SelectPlume(win::HGDIOBJ pen);
win::HGDIOBJ hIMP_SelectBrosse(win::HGDIOBJ brush);
win::HGDIOBJ hIMP_SelectFonte(win::HGDIOBJ font);
void vIMP_CouleurTexte(std::uint32_t colour);
void vIMP_ModeFond(std::int16_t mode);
std::int16_t bIMP_EcritTexte(std::int32_t x, std::int32_t y, const char* text, std::int32_t length);
std::int16_t bIMP_DessineTexte(const char* text, std::int32_t length, const win::RECT* rect, std::uint16_t flags);
bool bIMP_EchapLigne(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// Edges of the printable area in output coordinates.
std::int32_t nIMP_Haut(std::int16_t preview);
std::int32_t nIMP_Bas(std::int16_t preview);
std::int32_t nIMP_Gauche(std::int16_t preview);
std::int32_t nIMP_Droite(std::int16_t preview);
std::int32_t nIMP_VersZoneImprimable(std::int32_t value, std::int16_t axis, std::int16_t preview);
// The image drawn in a rectangle of millimetres on one context (no
// recording); FALSE when it cannot be read.
std::int16_t bIMP_DessineImage(win::HDC hdc, const char* name, const double rect[4], std::int16_t mode);

// ---- fonts, colours and lines (imp_polices.cpp, imp_ligne.cpp) ----
std::int16_t bIMP_Demarre();
std::int16_t bIMP_PolicesInitiales();
std::int16_t bIMP_CouleursInitiales();
IMP_Police* pstIMP_Police(std::int16_t number);
void vIMP_LiberePolices();
void vIMP_LibereCouleurs();
win::HDC hIMP_DCMesure();
std::int16_t bIMP_ImprimeLigne(const char* text, std::int16_t font, std::int16_t zone);
std::int16_t bIMP_AjouteMot(const char* text, std::int16_t font, std::int16_t zone);
std::int16_t bIMP_SautPage(std::int32_t y, std::int32_t height, std::int16_t zone, std::int16_t setFirst);
void vIMP_PositionDebutLigne(std::int32_t y, std::int16_t zone, std::int16_t transparent);
void vIMP_LibereMorceaux();
void vIMP_ImprimeReste();
void vIMP_LibereListes();
const IMP_Zone* pstIMP_ZoneCourante();

// ---- the print windows (imp_apercu.cpp) ----
std::int16_t bIMP_ClasseImpression();
void vIMP_SupprimeClasse();
std::int16_t bIMP_FenetreApercu(const char* title);
void vIMP_DetruitApercu();
void vIMP_DetruitFenetre(win::HWND* hwnd);
void vIMP_EtatBoutons(IMP_ListePages* list);
void vIMP_AllerPage(IMP_ListePages* list, std::int16_t n);
// Repaints what changed on the preview's page; `now` false: not more than
// a few times a second.
void vIMP_RedessineApercu(bool now);
// Remakes the print fonts for the printer after a replay of the preview.
void vIMP_PolicesPourImprimante();
// The height and width of a font's LOGFONT for its size and attributes on
// the measuring context as it is now.
void vIMP_TaillePolice(win::LOGFONT* lf, double size, std::int32_t attributes, std::int16_t points);

}  // namespace kv
