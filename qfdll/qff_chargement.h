// The bulk load of the trees of an index being rebuilt (a data file opened
// with kind 3, which holds its write lock throughout): the entries of a key
// whose tree was empty when its first entry came are kept aside rather than
// inserted one by one, then sorted (in memory, or in sorted runs merged
// when they outgrow the memory budget) and written as a tree at once, leaf
// pages in key order and each upper level once. The tree is the one the
// inserts would have given in content and order: entries by stored key,
// and among equal stored keys the one inserted last first.
//
// The trees are built before anything else reads or changes them: at the
// close of the file, or at the first search, move, removal or duplicate
// check. The budget (WIN.INI [KORVAN] QFMEMTRI, in KiB, 65,536 by default)
// bounds the entries held in memory; beyond it a key's entries go to a
// sorted run in a temporary file.
#pragma once

#include <cstdint>

#include "qfdll/qff_cache.h"

namespace kv::qf {

struct NDX_Charge;

// The load of an index whose data file is being rebuilt (made at the first
// call); null otherwise.
NDX_Charge* pNDX_Charge(NDX_Descripteur* d);
// Whether key k's entries go to the load: decided at the key's first entry
// (its tree empty then), and true until its tree is built.
bool bNDX_EnCharge(NDX_Charge* c, NDX_Descripteur* d, int k);
// Adds an entry of key k (the stored key then the record number).
void vNDX_Charge(NDX_Charge* c, int k, const std::uint8_t* entry);
// Takes back the last entry added to key k (its record's other keys failed).
void vNDX_RetireDernier(NDX_Charge* c, int k);
// After a record's entries: writes keys' entries as sorted runs while the
// memory holds more than the budget. 0, or 6 when a run cannot be written:
// the load has then failed, and every later call gives its status.
std::uint16_t wNDX_Limite(NDX_Charge* c);
// Builds the trees of the keys loaded so far; from then on their entries go
// into the trees one by one. 0, or the status of the failed build (given
// again by every later call, so that the close reports it).
std::uint16_t wNDX_Acheve(NDX_Descripteur* d);
// Drops the load of an index (closed, or the cache freed).
void vNDX_Abandonne(const NDX_Descripteur* d);

}  // namespace kv::qf
