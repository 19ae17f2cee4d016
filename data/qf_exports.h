// The record and description exports of the runtime for programs outside
// Sarbo (block layouts in qf_exports.cpp).
#pragma once

#include <cstdint>

#include "kv/export.h"

extern "C" {
KV_EXPORT std::int16_t WGETINFOSKVD(std::int16_t mode, std::uint8_t* block);
KV_EXPORT void WLIREENREG(const char* file, std::int32_t rec, std::uint8_t* block);
KV_EXPORT void WECRIREENREG(const char* file, std::int32_t rec, std::uint8_t* block);
KV_EXPORT std::int16_t WINFOGENE(const char* file, std::uint8_t* block);
KV_EXPORT void WDECRITFICHIER(std::int16_t type, std::uint8_t* block);
}
