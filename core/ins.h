// Client registry and per-client data of the runtime.
//
// The runtime serves several client programs at once. A client is known by
// its key, the selector of the block that the pointer it passes lies in (its
// data segment). The first client is served by the library's home data
// segment; each further one by a copy of the home data as it stands, then
// its own initialisation. Every entry point that acts for a client selects
// that client's data and restores the caller's on return.
#pragma once

#include <cstdint>

#include "core/dynapi.h"
#include "kv/export.h"
#include "win/types.h"

namespace kv {

struct INS_TableVersions;

constexpr int INS_NB_CLIENTS = 20;

// One slot of the shared registry.
struct INS_Instance {
  std::uint16_t wCle;       // the client's key; 0 = free slot
  std::uint16_t wSegment;   // selector of the data that serves the client
  std::uint16_t hCopie;     // handle of the copy; 0 for the home data
  std::uint16_t hInstance;  // instance handle of the client's task
};

// Registration; TRUE on success.
std::int16_t bINS_Enregistre(void* clientData, INS_TableVersions* table);
std::int16_t bINS_InitInstance(win::HINSTANCE task);

// Selection.
std::int16_t nINS_ChercheCle(std::uint16_t key);
std::int16_t bINS_SelectionneClient(std::uint16_t key);
void vINS_ChangeDonnees(win::SEL segment);
std::uint16_t wINS_SegmentTache(win::HTASK task);
win::HINSTANCE hFEN_InstanceTache();
std::uint16_t wINS_CleCourante();
// A copy of the slot (all zero when the index is outside the registry).
INS_Instance stINS_Slot(int index);
// TRUE when the slot holds a client whose task still runs.
std::int16_t bINS_ClientVivant(int index);

// End.
std::int16_t bINS_FinInstance(std::uint16_t key, std::int16_t mode);
std::int16_t bINS_TermineTache(win::HINSTANCE task);
void vINS_Termine();
void vINS_ArreteInterpreteur();

// Environment text: lines NAME=value joined by CR LF.
void vINS_FixeEnvironnement(const char* block);
std::int16_t bINS_ChercheEnvironnement(char* name, char* out, std::uint16_t size);
const char* pszINS_Environnement();
void vINS_RazEnvironnement();
void vINS_LibereEnvironnement();

// Flags and counters.
void vINS_FixeArretDemande(std::int16_t flag);
std::int16_t bINS_ArretDemande();
std::int16_t bINS_ModeTest();
void vINS_FixeModeTest(std::int16_t on);
void vINS_EntreeImbrication();
void vINS_SortieImbrication();
std::int16_t nINS_NiveauImbrication();
std::int16_t bINS_LitFenetreOuverte();  // reads and clears the window-opened flag
void vINS_FixeTailleCreation(std::uint16_t first, std::uint16_t second);
std::int32_t lINS_TailleCreation();

// The two work buffers of the host command verbs (32,768 and 4,097 bytes).
char* pszINS_Tampon();
char* pszINS_TamponCourt();
// The host string space ("DFP1").
dyn::Espace pstINS_EspaceHote();

}  // namespace kv

KV_EXPORT std::int16_t ZO4RIZIDAVAZUVI(void* clientData, kv::INS_TableVersions* table);
KV_EXPORT std::int16_t KVINITINSTANCE(void* clientData);
KV_EXPORT std::int16_t INITINSTANCE(void* clientData);
KV_EXPORT std::int16_t KVINITKORVAN(void* clientData);
KV_EXPORT std::uint16_t RETDSINSTANCE(std::uint16_t key, std::uint16_t unused);
KV_EXPORT std::int16_t FININSTANCE(void* clientData);
KV_EXPORT std::int16_t BTERMINEINSTANCE(win::HINSTANCE task);
