#!/usr/bin/env bash
# Writes the manual page of a program from what its --help prints, compressed as Debian wants it:
#   manpage.sh PROGRAM NAME SUMMARY OUT.1.gz
# The programs need no display to print their help.
set -euo pipefail
program=$1 name=$2 summary=$3 out=$4
help=$(QT_QPA_PLATFORM=offscreen "$program" --help)
version=$(QT_QPA_PLATFORM=offscreen "$program" --version | head -n 1 | awk '{print $NF}')
# Text as roff reads it: backslashes doubled, a line that starts with . or ' kept as text.
escape() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }
{
  printf '.TH %s 1 "" "%s %s" "Zentra"\n' "$(echo "$name" | tr a-z A-Z)" "$name" "$version"
  printf '.SH NOMBRE\n%s \\- %s\n' "$name" "$summary"
  printf '.SH DESCRIPCIÓN\nLo que escribe \\fB%s \\-\\-help\\fR:\n.PP\n.nf\n' "$name"
  printf '%s\n' "$help" | escape
  printf '.fi\n.SH VÉASE TAMBIÉN\n'
  if [ "$name" = zentra ]; then printf '\\fBzentra-admin\\fR(1)\n'; else printf '\\fBzentra\\fR(1)\n'; fi
} | gzip -9n > "$out"
