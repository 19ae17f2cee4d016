// KVFICBAD: a 32-bit file service that lacks one of its 42 names
// (nWF_IsShare), for the binding's refusal.
#include <cstdint>

// C linkage keeps the name unmangled and default visibility exports it, so that a lookup by name
// finds it. The body only returns 0, since this library is there to be refused.
#define KV_WF_STUB(name) \
  extern "C" __attribute__((visibility("default"))) std::uint32_t name() { return 0; }

// Forty-one names. bWF_IsShare is present and differs from the absent nWF_IsShare in its first
// letter only, so adding the latter would make the library complete and defeat the refusal test.
KV_WF_STUB(lWF_GetLastError) KV_WF_STUB(bWF_GetAttrib) KV_WF_STUB(bWF_SetAttrib) KV_WF_STUB(bWF_GetTime)
KV_WF_STUB(bWF_SetTime) KV_WF_STUB(bWF_CreateFile) KV_WF_STUB(bWF_OpenFile) KV_WF_STUB(bWF_ReadFile)
KV_WF_STUB(bWF_WriteFile) KV_WF_STUB(bWF_SeekFile) KV_WF_STUB(bWF_CloseFile) KV_WF_STUB(bWF_DeleteFile)
KV_WF_STUB(bWF_IsFileExist) KV_WF_STUB(dwWF_FileSize) KV_WF_STUB(bWF_LockFile) KV_WF_STUB(bWF_UnlockFile)
KV_WF_STUB(bWF_SetSize) KV_WF_STUB(bWF_FlushFile) KV_WF_STUB(bWF_CommitFile) KV_WF_STUB(bWF_IsDirectory)
KV_WF_STUB(bWF_CreateDir) KV_WF_STUB(bWF_RemoveDir) KV_WF_STUB(bWF_SetCurDir) KV_WF_STUB(bWF_GetCurDir)
KV_WF_STUB(bWF_FindFirst) KV_WF_STUB(bWF_FindNext) KV_WF_STUB(WF_FindClose) KV_WF_STUB(bWF_ShareCompat)
KV_WF_STUB(cWF_GetDrive) KV_WF_STUB(bWF_IsShare) KV_WF_STUB(hWF_GetH32) KV_WF_STUB(bWF_InitModule)
KV_WF_STUB(WF_FinModule) KV_WF_STUB(bWF_RenameFile) KV_WF_STUB(wWF_DriveType) KV_WF_STUB(bWF_IsDriveReady)
KV_WF_STUB(bWF_CopyFile) KV_WF_STUB(bWF_FFGetTime) KV_WF_STUB(bWF_SetDrive) KV_WF_STUB(bWF_SelectFile)
KV_WF_STUB(lWF_DiskFree)
