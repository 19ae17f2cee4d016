#!/usr/bin/env bash
# Runs the demonstration application in a fresh session and checks its
# invoice (facture.sh).
#   application.sh SESSION KVDEMO [--x11]
set -euo pipefail
session=$1
shift
rm -rf "$session"
KV_SESSION=$session "$@" --application
"$(dirname "$0")"/facture.sh "$session"
