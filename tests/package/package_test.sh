#!/usr/bin/env bash
# The Debian package built from this build: scripts/package packs it without
# rebuilding; its file list holds the programs, the man pages, the completion
# scripts, the desktop entry, the MIME types and the icon; its control file
# declares the run-time dependencies; unpacked into a scratch root with
# dpkg -x, kelvaro-cli runs from there (--version, and info on a real file).
#   package_test.sh <source dir> <build dir> <fixtures dir>
set -uo pipefail
src=$1
build=$(cd "$2" && pwd)
fixtures=${KELVARO_FIXTURES:-$3}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! deb=$(KELVARO_PACKAGE_NO_BUILD=1 KELVARO_BUILD_DIR="$build" "$src/scripts/package" "$work/out"); then
  echo "FAIL: scripts/package failed" >&2; exit 1
fi
[ -f "$deb" ] || { echo "FAIL: scripts/package gave no .deb ($deb)" >&2; exit 1; }
case $(basename "$deb") in kelvaro_*_*.deb) ;; *) fail "package file name $(basename "$deb")" ;; esac

list=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/kelvaro ./usr/bin/kelvaro-cli \
         ./usr/share/man/man1/kelvaro-cli.1.gz ./usr/share/man/man1/kelvaro.1.gz \
         ./usr/share/bash-completion/completions/kelvaro-cli ./usr/share/zsh/vendor-completions/_kelvaro-cli \
         ./usr/share/applications/kelvaro.desktop ./usr/share/mime/packages/kelvaro.xml \
         ./usr/share/icons/hicolor/scalable/apps/kelvaro.svg; do
  grep -qx -- "$f" <<<"$list" || fail "$f is not in the package"
done
# nothing of the build's own (tests, benchmarks, libraries, headers)
extra=$(grep -v -e '/$' <<<"$list" | grep -v -e '^\./usr/bin/kelvaro\(-cli\)\?$' -e '^\./usr/share/')
[ -z "$extra" ] || fail "unexpected files in the package: $extra"

control=$(dpkg-deb -f "$deb" Package Depends Recommends)
grep -qx 'Package: kelvaro' <<<"$control" || fail "package name: $control"
depends=$(grep '^Depends:' <<<"$control" | sed 's/^Depends://; s/([^)]*)//g' | tr ',' '\n' | tr -d ' ')
for d in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-odbc unixodbc qt6-qpa-plugins libstdc++6; do
  grep -qxF -- "$d" <<<"$depends" || fail "Depends lacks $d"
done
grep -q '^Recommends:.*tdsodbc' <<<"$control" || fail "FreeTDS (tdsodbc) is not recommended"

root=$work/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x failed" >&2; exit 1; }
# The desktop entry opens the MIME types the package declares, passing the file.
desktop=$root/usr/share/applications/kelvaro.desktop
grep -qx 'Exec=kelvaro %f' "$desktop" || fail "the desktop entry does not pass the file"
grep -qx 'Icon=kelvaro' "$desktop" || fail "the desktop entry names no icon kelvaro"
for t in $(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$root/usr/share/mime/packages/kelvaro.xml"); do
  grep -q "^MimeType=.*$t;" "$desktop" || fail "the desktop entry does not open $t"
done
for g in mdf ndf ldf; do
  grep -q "pattern=\"\*\.$g\"" "$root/usr/share/mime/packages/kelvaro.xml" || fail "no MIME glob for .$g"
done
if command -v xmllint >/dev/null; then
  xmllint --noout "$root/usr/share/mime/packages/kelvaro.xml" || fail "kelvaro.xml is not well-formed"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses kelvaro.desktop"
fi
gzip -t "$root/usr/share/man/man1/kelvaro-cli.1.gz" || fail "kelvaro-cli.1.gz is no gzip file"

# The installed command line runs from the scratch root.
cli=$root/usr/bin/kelvaro-cli
version=$("$cli" --version) || fail "kelvaro-cli --version failed"
grep -qE '^kelvaro-cli [0-9]+\.[0-9]+' <<<"$version" || fail "kelvaro-cli --version printed '$version'"
[ "$(dpkg-deb -f "$deb" Version)" = "${version#kelvaro-cli }" ] || fail "package version differs from '$version'"
file=$fixtures/catalog-2000/catalog_Data.MDF
if [ -f "$file" ]; then
  if out=$(KELVARO_TRACE_DIR=$work/trace "$cli" info "$file"); then
    grep -q '^version: SQL Server 2000' <<<"$out" || fail "info: no SQL Server 2000 version line: $out"
    grep -q '^total pages: [1-9]' <<<"$out" || fail "info: no page count: $out"
  else
    fail "kelvaro-cli info $file failed"
  fi
else
  echo "fixtures missing ($file): kelvaro-cli info from the package not run"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "package $(basename "$deb") checked"
