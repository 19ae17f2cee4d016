// OLE object fields: an image button whose description has the OLE flag
// shows an embedded object served by another program. One document per
// window that has OLE fields, sixteen object slots in it; the object files
// of the fields (ole_fichier.h). The 16-bit runtime reaches the objects
// through the OLE 1 client library it loads by name (OLECLI.DLL), the Win32
// runtime through the OLE 2 calls (win32/ole2_conteneur.cpp), with the same
// operations and object files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/message.h"
#include "win/olecli.h"
#if KV_WIN32
#include "win/ole2.h"
#endif
#include "win/types.h"

namespace kv {

constexpr std::int16_t OLE_NB_OBJETS = 16;
constexpr std::int16_t OLE_AUCUN = 17;  // "no slot"
constexpr win::UINT OLE_WM_NOTIFICATION = 0x465;  // WM_USER + 101, to the field

struct OLE_Objet;
struct FEN_Objet;

// The stream record handed to the library: its procedures read and write
// the file whose handle follows them (-1 none).
struct OLE_Flux {
  win::OLESTREAM stFlux;   // first: what the library is given
  std::int16_t hFichier;   // file layer handle, -1 none
};

#if !KV_WIN32

struct OLE_Document {
  win::OLECLIENT* pstClient;    // the callback table's record, shared by the objects
  OLE_Flux* pstFlux;            // the stream record
  win::HINSTANCE hInstance;     // instance under which the callbacks were made
  win::LHCLIENTDOC lhDocument;  // what OleRegisterClientDoc gave
  win::HWND hFenetre;           // the window that owns the document (clipboard owner)
  std::uint8_t nEnAttente;      // asynchronous operations not yet released
  OLE_Objet* pstObjets[OLE_NB_OBJETS];  // null = free
  std::uint16_t nObjets;        // objects in the slots
  char* pszClient;              // "Korvan"
  char* pszDocument;            // "Ole"
  win::SEL wSegment;            // the client's data, made current by the callbacks
};

struct OLE_Objet {
  win::OLECLIENT stClient;      // first: the library hands this record back to the callback
  win::LPOLEOBJECT pstObjet;    // the library's object, null before creation or loading
  char szClasse[129];           // class of the object
  char szNom[129];              // the field's name as the program wrote it (upper case)
  char szFichier[81];           // the file it was made from, empty otherwise
  OLE_Document* pstDocument;    // its document
  std::int16_t bLibere;         // set by the release notification
  std::int16_t bOuvert;         // open in its server; cleared by the closed notification
  win::HWND hChamp;             // the field's window
};

#else

// One interface of an object record: the document's method table and the
// way back to the record.
struct OLE_Interface {
  const void* lpVtbl;
  OLE_Objet* pstObjet;
};

struct OLE_Document {
  const win::IOleClientSiteVtbl* pSite;    // the client site's method table
  OLE_Flux* pstFlux;                       // the stream record
  const win::IAdviseSinkVtbl* pSink;       // the advise sink's table
  const win::IDataObjectVtbl* pDonnees;    // the data object's table
  win::HINSTANCE hInstance;                // the runtime's instance (needed non-zero)
  win::HWND hFenetre;                      // the window that owns the document
  std::uint8_t nDrapeau;                   // 0
  OLE_Objet* pstObjets[OLE_NB_OBJETS];     // null = free
  std::uint16_t nObjets;                   // objects in the slots
  char* pszClient;                         // "Korvan"
  char* pszDocument;                       // "Ole"
  win::SEL wSegment;                       // the client's data, made current by the interfaces
};

struct OLE_Objet {
  std::uint32_t dwReferences;   // the interfaces' AddRef and Release; freed at 0
  OLE_Interface stSite;         // IOleClientSite
  OLE_Interface stSink;         // IAdviseSink
  OLE_Interface stDonnees;      // IDataObject
  win::IStorage* pstStockage;   // a temporary compound file of the object
  win::IOleObject* pstObjet;    // the object, null before creation or loading
  char szClasse[129];           // ProgID of the object's class
  char szNom[129];              // the field's name as the program wrote it
  char szFichier[261];          // the file it was made from, empty otherwise
  OLE_Document* pstDocument;    // its document, null once its slot let it go
  std::int16_t bOuvert;         // open in its server
  std::uint32_t dwAspect;       // aspect of the object descriptor
  win::HWND hChamp;             // the field's window
};

#endif

// ---- document and objects ----

std::int16_t bOLE_Init();
OLE_Document* pstOLE_CreeDocument(win::HWND window, win::HINSTANCE instance, const char* client, const char* document);
void vOLE_LibereDocument(OLE_Document* document);
std::int16_t nOLE_NouvelObjet(win::HWND field, OLE_Document* document, const char* className, const char* objectName,
                              const char* fileName);
std::int16_t nOLE_ChercheObjet(const OLE_Document* document, win::HWND field, std::int16_t* freeSlot);
std::int16_t bOLE_DetruitObjet(OLE_Document* document, std::int16_t slot);
std::int16_t nOLE_TraiteStatut(win::OLESTATUS status, OLE_Document* document, OLE_Objet* object, std::int16_t wait);
std::int16_t bOLE_Attend(std::int16_t flag, OLE_Objet* object);
std::int16_t bOLE_Active(win::HWND field, win::UINT verb, OLE_Objet* object);
std::int16_t bOLE_Dessine(win::HDC dc, const win::RECT* rect, OLE_Objet* object);
std::int16_t nOLE_ChargeObjet(win::HWND field, OLE_Document* document, const char* fileName);
std::int16_t bOLE_ChampLibre(win::HWND field);
// The field's object, null when it has none.
OLE_Objet* pstOLE_ObjetDuChamp(win::HWND field);
std::int16_t bOLE_CreeObjet(OLE_Objet* object, const char* fileName);
// A class, object or file name that fits its field of the object record
// (a longer one is refused, never cut to another name).
bool bOLE_NomsAdmis(const char* className, const char* objectName, const char* fileName);
void vOLE_CopieNom(char* to, const char* from, std::size_t room);

// The host names (and, in the Win32 form, the notifications) asked of a new
// object; a field's object read from an object file (FALSE: the record
// keeps no object).
std::int16_t nOLE_FixeNomsHote(OLE_Objet* object);
std::int16_t bOLE_LitFichier(OLE_Objet* object, const char* fileName);
#if KV_WIN32
// The object's update when it is out of date.
std::int16_t nOLE_MetAJour(OLE_Objet* object);
#endif

// ---- what both forms share (output/ole_champ.cpp) ----
void vOLE_Redessine(win::HWND hwnd);
// The slot for a field's new object (its old object destroyed); OLE_AUCUN,
// after message 3880 when none is free, or for a name too long.
std::int16_t nOLE_PrendPlace(OLE_Document* document, win::HWND field, const char* className,
                             const char* objectName, const char* fileName);
// Puts a new record in its slot: names, field, the field's description, and
// the field subclassed with `proc` (the first field's procedure kept in
// `saved`).
void vOLE_Place(OLE_Document* document, std::int16_t slot, OLE_Objet* object, win::HWND field, const char* className,
                const char* objectName, const char* fileName, win::WNDPROC proc, win::WNDPROC* saved);
// Takes a record out of its slot and of its field's description.
void vOLE_Retire(OLE_Document* document, std::int16_t slot);
// The window engine's side of the fields: a window or field of the handle
// map (its client's data selected); the document of the field's window; the
// field named in the current window (message 2085 when unknown) and that
// window's document; the picture file name a loaded object is kept under.
bool bOLE_FenetreConnue(win::HWND hwnd);
OLE_Document* pstOLE_DocumentDuChamp(win::HWND field);
win::HWND hOLE_ChampNomme(const char* name, OLE_Document** document);
void vOLE_FixeFichierChamp(win::HWND field, const char* fileName);
// An image button whose description carries the OLE flag, and its object.
std::int16_t bOLE_EstChampOle(const FEN_Objet* control);
OLE_Objet* pstOLE_ObjetDeChamp(const FEN_Objet* control);
// The stream record's read procedure, on its file.
win::DWORD lOLE_LitFlux(win::OLESTREAM* stream, void* buffer, win::DWORD size);
// Opens an object file and takes its header's names into the record; FALSE
// (nothing left open) for a file that cannot be read or a damaged header.
std::int16_t bOLE_OuvreFichier(OLE_Objet* object, const char* fileName, std::int16_t* handle);

// ---- what the Sarbo functions do, on a field of a document ----
std::int16_t bOLE_SauveFichier(OLE_Objet* object, const char* fileName);
std::int16_t bOLE_Copie(OLE_Document* document, OLE_Objet* object);
std::int16_t bOLE_Colle(OLE_Document* document, win::HWND field);
std::int16_t bOLE_Execute(OLE_Objet* object, const char* command);
// The text of the registered servers (a block of the memory layer, freed by
// the caller; null when there is nothing) and of a class's verbs.
char* pszOLE_Serveurs(std::int16_t* count);
char* pszOLE_Verbes(const char* className, std::int16_t* count);
// The class registered for a file's extension, empty when none.
void vOLE_Extension(const char* fileName, char* className129);

}  // namespace kv

#if !KV_WIN32
extern "C" win::LRESULT OLEWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
#endif
