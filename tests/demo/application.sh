#!/usr/bin/env bash
# Runs the demonstration application in a fresh session and checks its
# invoice: two pages (one for each order of customer 14), the customer's
# name and town as the session changed them, the sender, the order lines.
#   application.sh SESSION KVDEMO [--x11]
set -euo pipefail
session=$1
shift
rm -rf "$session"
KV_SESSION=$session "$@" --application
pdf=$(ls "$session"/kvdemo-app/spool/*.pdf | head -n 1)
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[[ $pages == 2 ]] || { echo "the invoice has $pages pages, not 2"; exit 1; }
text=$(pdftotext -layout "$pdf" -)
for want in "FACTURE" "Korvan Fournitures" "Client n° 14" "54000 Nancy" "Commande n° 1 " "Commande n° 1001 " "Total" "Page 2"; do
  grep -qF -- "$want" <<<"$text" || { echo "the invoice lacks \"$want\":"; echo "$text"; exit 1; }
done
echo "invoice $pdf: $pages pages, every expected text found"
