// xBase files in the database statements: the open files of the context
// with their fields, index files and keys, the pending description of a
// file to create, the driver library's binding and the glue between the
// statements and the driver.
#pragma once

#include <cstdint>
#include <string>

#include "data/qf_glue.h"

namespace kv {

constexpr std::uint16_t XB_BASE_NUMERO = 1000;  // file number = driver handle + 1000
constexpr int XB_TAILLE_CLE = 100;

// One field of the record.
struct XB_Champ {
  XB_Champ* pSuivant;
  char szNom[11];
  char cType;               // C, N, F, D, L, M
  std::uint16_t wLongueur;
  std::int16_t nDecimales;  // -1 for F
  std::uint8_t bTypeValeur; // 13 fixed text, 11 numeric text, 12 dynamic string
  std::uint16_t wPosition;  // in the record, the first field at 1
  std::uint16_t hChaine;    // a memo's text
  std::uint16_t wNumero;    // 1-based, as the driver counts fields
};

// Field rows live in global blocks: the program reaches a memo's text
// handle by its far address.
XB_Champ* pXB_NouveauChamp();
void vXB_LibereChamp(XB_Champ* c);

// One index file.
struct XB_Index {
  XB_Index* pSuivant;
  char szChemin[81];
  std::int16_t nGenre;      // 1 .NDX, 2 .MDX, 3 .IDX, 5 .NTX
  std::int32_t hIndex;      // the driver's handle
};

// One key of an index (one per one-key index, one per tag of the others).
struct XB_Cle {
  XB_Cle* pSuivant;
  char szNom[11];
  char cType;
  std::uint16_t wLongueur;
  std::uint16_t bUnique;   // the index refuses duplicates
  std::int32_t hTag;        // the handle moves go through
  XB_Index* pIndex;
  char szExpression[100];
  std::uint8_t abCle[XB_TAILLE_CLE + 1];  // the key of the current record
};

// One open (or pending) xBase file.
struct XB_Fichier {
  XB_Fichier* pSuivant;
  char szNom[9];
  char szPrefixe[3];
  std::uint16_t wNumero;
  std::uint16_t bOuvert;    // text fields and memos are converted OEM <-> ANSI
  std::uint16_t wBlocage;   // 1 records locked on reading; 2 file, 4 whole file, 8 no modification
  std::uint16_t bVerrouOp;  // the operation lock is held
  char szChemin[81];
  std::int16_t nVariante;
  std::int16_t hDonnees;
  char szCheminMemo[81];
  std::int16_t nGenreMemo;  // 1 .DBT, -1 none
  std::int16_t hMemo;
  std::uint16_t bMemo;      // the file has memo fields
  XB_Champ* pChamps;
  XB_Cle* pCles;
  XB_Index* pIndex;
  std::uint16_t wTailleEnreg;
  std::uint16_t wNbChamps;
  std::uint8_t* pEnreg;     // the driver's record buffer (a global block)
  char szCleCourante[11];
  std::int16_t bEnDehors;
  XB_Cle* pPositionne;      // the key the file is positioned on
  std::uint8_t abRecherche[XB_TAILLE_CLE + 1];
  std::uint16_t wLgRecherche;
  std::int16_t nEtat;       // 0 on an entry, 1 saved before a write, 2 after the end, 3 before the start
  std::uint8_t abDerniere[XB_TAILLE_CLE + 1];  // the last key read
  std::int32_t lDerniere;   // and its record number
  std::int32_t lNumEnreg;
  XB_Cle* pFiltre;
  std::uint16_t bFiltre;
  std::uint8_t abBas[XB_TAILLE_CLE + 1], abHaut[XB_TAILLE_CLE + 1];
  std::uint16_t wLgBas, wLgHaut;
  std::uint16_t bPosition;  // a position was saved
  struct Sauve {
    std::uint8_t ab[XB_TAILLE_CLE + 1];
    std::int32_t l;
  } aSauve[32];
  std::int32_t lSauveNumEnr;
};

// The xBase part of the current-file context.
struct XB_Contexte {
  XB_Fichier* pFichiers;
  XB_Fichier* pCourant;
  XB_Fichier* pDecrit;      // the pending description
  XB_Index* pIndexCourant;
  XB_Cle* pCleCourante;
  XB_Champ* pChampCourant;
  std::uint16_t bDernierXB; // the last statement was on an xBase file
  XB_Fichier* pEnum;        // the field enumeration: its file
  XB_Champ* pEnumChamp;     // and its next field
};

XB_Contexte* XbCtx();
inline XB_Fichier* pstXB_Courant() { return XbCtx() ? XbCtx()->pCourant : nullptr; }

// ---- binding (xb_pilote.cpp) ----
// 0 bound and started; 2 the library failed to load; 1 an entry is missing
// or the version is refused.
std::int16_t nXB_ChargePilote();
bool bXB_LiberePilote();
// A new client's data copied from another's: the other's driver binding
// forgotten, not released.
void vXB_OubliePilote();
bool bXB_PiloteCharge();
void vXB_ChargeKVDB();  // HChargeKVDB
// The unlock delay, tenths of a second.
void vXB_FixeDelai(std::int16_t tenths);

// ---- driver-level routines (xb_pilote.cpp) ----
struct XB_DescChamp {
  char szNom[12];
  char cType;
  std::uint16_t wLongueur;
  std::uint16_t wDecimales;
};
bool bXB_OuvreDonnees(const char* path, std::int16_t* handle, std::int16_t* variant, bool noLock);
bool bXB_RouvreDonnees(XB_Fichier* f, std::int16_t variant);
void vXB_FermeDonnees(std::int16_t handle);
bool bXB_InfoDonnees(std::int16_t handle, std::uint16_t* size, std::uint16_t* fields, std::uint8_t** buffer);
bool bXB_InfoChamp(std::int16_t handle, std::uint16_t n, XB_DescChamp* out);
bool bXB_OuvreMemo(const char* dataPath, char* memoPath, std::int16_t* handle, std::int16_t* kind);
void vXB_FermeMemo(std::int16_t handle, std::int16_t kind);
std::int16_t nXB_GenreIndex(const char* path);
bool bXB_OuvreIndex(const char* path, std::int32_t* handle, std::int16_t* kind);
void vXB_FermeIndex(std::int32_t handle, std::int16_t kind);
// Type letter and length of a one-key index; false when it fails.
bool bXB_InfoIndex(std::int32_t handle, std::int16_t kind, char* type, std::uint16_t* length, bool* unique);
// Tag n (1..50) of a several-key index: its name, type, length, handle.
bool bXB_InfoTag(std::int32_t handle, std::int16_t n, char* name, char* type, std::uint16_t* length,
                 bool* unique, std::int32_t* tag);
bool bXB_CreeDonnees(const char* path, const XB_DescChamp* fields, std::uint16_t count);
bool bXB_CreeMemo(const char* path);
// A path with its extension replaced ("C:\\A\\B.DBF", "DBT" -> "C:\\A\\B.DBT").
std::string AvecExtension(const char* path, const char* ext);
bool bXB_CreeIndex(const char* path, const char* expression, char type, std::uint16_t length, bool unique);

// ---- context (xb_contexte.cpp) ----
void vXB_InitContexte();
void vXB_LibereContexte();
// A new client's data copied from another's: the other's context and files
// forgotten, not freed.
void vXB_OublieContexte();
bool bXB_ChercheFichier(const char* name, int kind);
bool bXB_TrouveFichier(const char* name);
bool bXB_FichierParNumero(std::uint16_t number);
bool bXB_ChercheIndex(const char* path);
bool bXB_ChercheCle(const char* key);
bool bXB_ChercheChamp(const char* field);
// Name and prefix checks against the QF files (of the context and of the
// analysis) and the open xBase files; raises the glue error.
void vXB_VerifieNoms(const char* name, const char* prefix, const char* path);
void vXB_Ouvre(const char* name, const char* prefix, const char* path, bool noLock);
void vXB_Index(const char* name, const char* path, const char* key);
void vXB_FermeFichier();
void vXB_FermeTout();
void vXB_LibereFichier(XB_Fichier* f);
// The field's storage as a name of data designates it.
WR_RefVariable stXB_RefChamp(XB_Fichier* f, XB_Champ* c);
// "NAME", "NAME,L[,n[,d]]": the parts of a description text.
bool bXB_Texte(const char* text, std::size_t maxName, char* name, char* type, int* length, int* decimals);

// ---- files described at run time (xb_description.cpp) ----
void vXB_DecritFichier(const char* name, const char* prefix, const char* path);
void vXB_DecritChamp(const char* text);
void vXB_DecritIndex(const char* path, const char* key, const char* expression);
void vXB_Creation();

// ---- the statements (xb_glue.cpp) ----
// True when the statement's file is an xBase file and the glue ran it.
bool bXB_Instruction(int index, QF_Args& a);

}  // namespace kv
