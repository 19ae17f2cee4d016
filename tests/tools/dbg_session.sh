# Sourced by the debugger's tests: a session of its own in the current
# folder whose runtime, in test mode, starts the program DEBUGGER as
# C:\BIN\KVDBG416.EXE or KVDBG432.EXE; boxes said on the error output.
# dbg_session KVFIX DEBUGGER
dbg_session() {
  export KV_SESSION=$PWD/session
  export KV_MSGBOX_ECHO=1
  "$1" session "$KV_SESSION" "C=$PWD/c" >/dev/null || return 1
  mkdir -p c/app c/bin
  ln -s "$2" c/bin/KVDBG416.EXE
  ln -s "$2" c/bin/KVDBG432.EXE
  printf '[KORVAN]\r\nDllModeTest=OUI\r\nRepExe=C:\\BIN\\\r\n' >c/WINDOWS/WIN.INI
}
