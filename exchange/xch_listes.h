// The instance list and the message queue inside the shared segment.
// Every routine taking the segment runs under its lock (XCH_Verrou).
#pragma once

#include <cstdint>
#include <string>

#include "xch_segment.h"

namespace kv::xch {

// Oldest live record with the handle, or with the name; 0 when none.
std::uint32_t nXCH_ParHandle(std::byte* seg, std::uint16_t handle);
std::uint32_t nXCH_ParNom(std::byte* seg, const char* nom);
// True when the record belongs to the calling task of this process.
bool bXCH_AMoi(const XCH_Instance& inst);
// Drops the records whose task or process has ended.
void vXCH_Balaye(std::byte* seg);
// Drops a record: the messages queued for it go, those it sent stay. With
// `variables` (the owner's TERM) its result variables' blocks are freed and
// the variables set to null.
void vXCH_Retire(std::byte* seg, std::uint32_t inst, bool variables);
// Queues a message from `de` to the record `vers`; XCH_OK or XCH_MEMOIRE
// (nothing queued).
std::int16_t nXCH_Empile(std::byte* seg, const XCH_Instance& de, const XCH_Instance& vers,
                         const std::string& sujet, const std::string& donnees);
// Unlinks and frees a queued message.
void vXCH_Depile(std::byte* seg, std::uint32_t msg);

// Result variables (blocks of the calling process, global blocks as the
// runtime's own): a new block holding the text (at least 16 bytes) replaces
// the variable's block, freed when `libere`. False when there is no memory
// (the variable is unchanged).
bool bXCH_Variable(char** variable, const std::string& texte, bool libere);
void vXCH_LibereBloc(char* bloc);

}  // namespace kv::xch
