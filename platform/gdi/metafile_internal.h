// Metafile objects and the metafile DC, shared by the recorder and the player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/gdi_dc.h"
#include "win/metafile.h"

namespace win::gdi {

// What a metafile handle holds: the bytes (read whole from a disk
// metafile) and, for a disk metafile, its Linux file.
struct MetaFile {
  std::vector<std::uint8_t> bytes;
  std::string file;
};

HMETAFILE NewMetaFile(std::vector<std::uint8_t> bytes, std::string file);
MetaFile* MetaFileOf(HMETAFILE mf);

// A new metafile DC; its recording, finished, with the DC freed (the
// file, if any, is the caller's to write).
DC* NewMetaDC(const std::string& file);
bool FinishMetaDC(DC& dc, std::vector<std::uint8_t>* bytes, std::string* file);

}  // namespace win::gdi
