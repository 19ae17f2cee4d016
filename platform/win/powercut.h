// A test mode of the file layer: a power cut. While it is armed, every write
// and truncation of a file is recorded with the bytes it replaces, until the
// file is next synced (Commit). When the armed number of writes has been
// recorded, the cut happens before the next one: each file is put back as
// it was at its last sync and an arbitrary subset of its unsynced writes is
// applied again, some of them torn (only some of their 512-byte sectors),
// as a disk may leave them; then the process ends at once (status 0), as
// if the machine had stopped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::powercut {

// Arms the mode: the cut comes before write number `writes` + 1 (counted
// from now), with the subset drawn from `seed`.
void Arm(std::uint64_t writes, std::uint32_t seed);
bool Armed();

// Called by the file layer (and by anything that writes to a descriptor
// directly) before a write, a truncation, and after a sync of `fd`.
void BeforeWrite(int fd, std::uint64_t offset, const void* bytes, std::size_t count);
void BeforeTruncate(int fd, std::uint64_t size);
void Synced(int fd);

}  // namespace win::powercut
