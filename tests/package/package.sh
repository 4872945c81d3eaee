#!/usr/bin/env bash
# The Debian package as IT staff get it: built with CPack from this build, its control data and
# contents, the menu entry, lintian (no errors; warnings are printed), and the programs run from
# the unpacked tree, finding their private libraries and the module there, not in the build.
#   package.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/zentra_*_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no zentra_*.deb"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

info=$(dpkg-deb --info "$deb") || fail "dpkg-deb --info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zentra ] || fail "Package: $(field Package)"
depends=$(field Depends)
for needed in fonts-liberation2 qt6-translations-l10n qt6-qpa-plugins libqt6widgets6 libqt6printsupport6 \
    libsqlite3-0 libpq5 libsodium23; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q postgresql-client <<<"$(field Recommends)" || fail "Recommends lacks postgresql-client"
grep -q "Description: " <<<"$info" || fail "no description"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}') || fail "dpkg-deb --contents"
expected=(./usr/bin/zentra ./usr/bin/zentra-admin ./usr/lib/zentra/CNmAntce.zmod
  ./usr/lib/zentra/libzentracore.so ./usr/lib/zentra/libzentradata.so ./usr/lib/zentra/libzentrawidgets.so
  ./usr/lib/zentra/libzentrareport.so ./usr/lib/zentra/libzentrareportui.so ./usr/lib/zentra/libzentraexport.so
  ./usr/share/applications/zentra.desktop
  ./usr/share/icons/hicolor/scalable/apps/zentra.svg ./usr/share/man/man1/zentra.1.gz
  ./usr/share/man/man1/zentra-admin.1.gz ./usr/share/doc/zentra/copyright ./usr/share/doc/zentra/changelog.Debian.gz
  ./usr/share/zentra/ayuda.md)
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
# Nothing of the build's own: no static libraries, tests or benchmarks.
grep -E '\.a$|/test_|_tests$|/bench_' <<<"$contents" && fail "build leftovers in the package"

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
desktop-file-validate "$root/usr/share/applications/zentra.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Office;Finance;' "$root/usr/share/applications/zentra.desktop" || fail "categories"
grep -qx 'Exec=zentra' "$root/usr/share/applications/zentra.desktop" || fail "Exec"
for file in usr/bin/zentra usr/bin/zentra-admin usr/lib/zentra/CNmAntce.zmod; do
  readelf -d "$root/$file" | grep -q 'RUNPATH.*\$ORIGIN' || fail "$file has no RUNPATH of its own"
done

lintian --allow-root --no-tag-display-limit "$deb" >"$work/lintian" 2>&1
cat "$work/lintian"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"

# The programs from the unpacked tree, with the system's libraries only.
export -n LD_LIBRARY_PATH
export QT_QPA_PLATFORM=offscreen
"$root/usr/bin/zentra" --help >"$work/help" 2>&1 || { cat "$work/help" >&2; fail "zentra --help"; }
grep -q -- '--database' "$work/help" || fail "zentra --help says nothing of --database"
"$root/usr/bin/zentra-admin" --help >"$work/help" 2>&1 || fail "zentra-admin --help"
grep -q 'backup' "$work/help" || fail "zentra-admin --help says nothing of backup"
secret="Demo-$(head -c 9 /dev/urandom | base64 | tr -d '/+=')"
ZENTRA_DEMO_PASSWORD=$secret "$root/usr/bin/zentra-admin" install-demo --sqlite "$work/demo.sqlite" >"$work/admin" 2>&1 \
  </dev/null || { cat "$work/admin" >&2; fail "zentra-admin install-demo"; }
"$root/usr/bin/zentra-admin" backup --sqlite "$work/demo.sqlite" --to "$work/" >"$work/admin" 2>&1 \
  || { cat "$work/admin" >&2; fail "zentra-admin backup"; }
title=$(ZENTRA_PASSWORD=$secret "$root/usr/bin/zentra" --database "$work/demo.sqlite" --user ADMIN --exit-after-load 2>&1) \
  || fail "zentra from the package: $title"
grep -qi 'anticipos' <<<"$title" || fail "the window's title: $title"
for program in zentra zentra-admin; do
  ldd "$root/usr/bin/$program" | grep 'libzentra' | grep -v "$root/" && fail "$program loads a library from outside the package"
done
exit 0
