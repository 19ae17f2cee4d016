/* The platform layer (libkvwin.so): what a client program of its own needs
 * of the emulated system to use the runtime and the engine.
 *
 * The libraries of the system run in a session (the emulated machine: its
 * drives, its Windows folder with WIN.INI): the folder named by the
 * environment variable KV_SESSION, ~/.korvan by default.
 */
#ifndef KORVAN_KVWIN_H
#define KORVAN_KVWIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The calling program's data segment (zero-filled at start; its size in
 * *size when size is not null): the block whose pointers register the
 * program with the runtime and carry its commands. */
void* KvProgramData(uint32_t* size);
/* The key of a pointer: the selector of the platform block it lies in, 0
 * for an address outside every block. */
uint16_t KvSelectorOf(const void* pointer);

#ifdef __cplusplus
}
#endif

#endif
