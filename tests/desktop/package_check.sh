#!/usr/bin/env bash
# Builds the .deb from a build folder, unpacks it and checks its files, its control data and
# that the unpacked program answers --version. Usage: package_check.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/zelvan usr/share/applications/zelvan.desktop \
            usr/share/icons/hicolor/16x16/apps/zelvan.png usr/share/icons/hicolor/128x128/apps/zelvan.png; do
  [[ -e "$work/root/$file" ]] || { echo "missing in the package: $file"; exit 1; }
done
control=$(dpkg-deb -f "$deb")
grep -q "^Package: zelvan$" <<<"$control" || { echo "$control"; exit 1; }
grep -q "^Version: $version$" <<<"$control" || { echo "$control"; exit 1; }
grep -q "^Depends: .*libqt6widgets6" <<<"$control" || { echo "no Qt dependency found: $control"; exit 1; }
grep -q "^Recommends: fonts-liberation$" <<<"$control" || { echo "$control"; exit 1; }
grep -q "^Exec=zelvan$" "$work/root/usr/share/applications/zelvan.desktop"
"$work/root/usr/bin/zelvan" --version | grep -q "^Zelvan $version$"
echo "package ok: $(basename "$deb")"
