#!/usr/bin/env bash
# Checks the invoice the demonstration application printed in SESSION: three
# pages (one for each order of customer 14 when it was printed, the one the
# session added among them), the customer's name and town as the session
# changed them, the sender, the order lines, the added order's lines (its
# first line's quantity raised by the spin button) and total as its window
# computed them.
#   facture.sh SESSION
set -euo pipefail
pdf=$(ls "$1"/kvdemo-app/spool/*.pdf | head -n 1)
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[[ $pages == 3 ]] || { echo "the invoice has $pages pages, not 3"; exit 1; }
text=$(pdftotext -layout "$pdf" -)
for want in "FACTURE" "Korvan Fournitures" "Client n° 14" "54000 Nancy" "Commande n° 1 " "Commande n° 1001 " "Commande n° 1501 du 15/01/2027" "Stylo A5" "Gomme noir" "317,94" "154,95" "472,89" "Total" "Page 3"; do
  grep -qF -- "$want" <<<"$text" || { echo "the invoice lacks \"$want\":"; echo "$text"; exit 1; }
done
echo "invoice $pdf: $pages pages, every expected text found"
