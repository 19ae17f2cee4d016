// The engine's file primitives: the core's primitives, started per instance.
#include "qfdll/qfio.h"

#include "core/dosprim.h"
#include "qfdll/qff_es.h"

namespace kv::qf::io {

bool bDebut(std::uint16_t handles) { return bDOS_InitModule(handles) != 0; }
void vFin() { vDOS_FinModule(); }

bool bOuvre(const char* path, std::uint16_t mode, std::int16_t* handle) {
  return path && bDOS_OpenFile(path, mode, handle) != 0;
}

bool bCree(const char* path, std::int16_t* handle) {
  return path && bDOS_CreateFile(path, MODE_CREATION, handle) != 0;
}

void vFerme(std::int16_t handle) {
  if (handle < 0) return;
  es::vOublieCarte(handle);  // the handle's number may soon name another file
  bDOS_CloseFile(handle);
}

bool bLitA(std::int16_t handle, std::uint32_t offset, void* buffer, std::uint32_t count) {
  std::uint32_t pos = 0;
  if (!bDOS_SeekFile(handle, static_cast<std::int32_t>(offset), 0, &pos) || pos != offset) return false;
  return count == 0 || bDOS_ReadFile(handle, buffer, count, nullptr) != 0;
}

bool bEcritA(std::int16_t handle, std::uint32_t offset, const void* buffer, std::uint32_t count) {
  std::uint32_t pos = 0;
  if (!bDOS_SeekFile(handle, static_cast<std::int32_t>(offset), 0, &pos) || pos != offset) return false;
  return bDOS_WriteFile(handle, buffer, count) != 0;
}

std::uint32_t dwTaille(std::int16_t handle) {
  std::uint32_t here = 0, end = 0;
  if (!bDOS_SeekFile(handle, 0, 1, &here) || !bDOS_SeekFile(handle, 0, 2, &end)) return 0;
  bDOS_SeekFile(handle, static_cast<std::int32_t>(here), 0, &here);
  return end;
}

bool bDateHeure(std::int16_t handle, std::uint16_t* date, std::uint16_t* time) {
  DOS_DateHeure dh{};
  if (!bDOS_GetTime(handle, &dh)) return false;
  *date = win::dos::PackDate(dh.wAnnee, dh.wMois, dh.wJour);
  *time = win::dos::PackTime(dh.wHeure, dh.wMinute, dh.wSeconde);
  return true;
}

bool bCreeRepertoire(const char* path) { return bDOS_CreateDir(path) != 0; }

char cLecteurCourant() { return cDOS_GetDrive(); }

int nTypeLecteur(char letter) {
  std::uint16_t flags = 0;
  return nDOS_DriveType(letter, &flags);
}

bool bExiste(const char* path) { return path && bDOS_IsFileExist(path) != 0; }

bool bNomsLongs() { return bDOS_Windows95() && bDOS_Service32(); }

std::string sCheminCourt(const char* path) {
  std::string linux, dos;
  if (!path || win::dos::LinuxPath(path, &linux) != 0 || win::dos::DosPathOf(linux, &dos) != 0)
    return {};
  return dos;
}

std::uint16_t wDerniereErreur() { return static_cast<std::uint16_t>(lDOS_GetLastError()); }

}  // namespace kv::qf::io
