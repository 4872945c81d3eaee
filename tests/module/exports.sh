#!/usr/bin/env bash
# The module exports exactly its functions and nothing else of its own.
set -euo pipefail
expected="CambiarAltura CambiarTamano CambiarTamanoW ZVeExportarDocumentoPdfW ZVeExportarListaCsvW ZVeExportarListaXlsxW ZVeExportarReportePdfW ZVeLoadDll ZVeLoadDllW ZVeUnLoadDll getServerGuidNet getServerGuidNetW getServerNameNet getServerNameNetW getServerPublicT getServerPublicTW"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
