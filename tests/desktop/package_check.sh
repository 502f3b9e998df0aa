#!/usr/bin/env bash
# Builds the .deb from a build folder, unpacks it and checks its files, its control data and
# that the unpacked program answers --version; then has Debian's lintian judge it, which must
# find no error and no warning, but for the maintainer's address left at its default.
# Usage: package_check.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/zelvan usr/share/applications/zelvan.desktop \
            usr/share/zelvan/zelvan-autostart.desktop \
            usr/share/doc/zelvan/copyright usr/share/doc/zelvan/changelog.gz \
            usr/share/man/man1/zelvan.1.gz \
            usr/share/icons/hicolor/16x16/apps/zelvan.png usr/share/icons/hicolor/128x128/apps/zelvan.png; do
  [[ -e "$work/root/$file" ]] || { echo "missing in the package: $file"; exit 1; }
done
control=$(dpkg-deb -f "$deb")
grep -q "^Package: zelvan$" <<<"$control" || { echo "$control"; exit 1; }
grep -q "^Version: $version$" <<<"$control" || { echo "$control"; exit 1; }
grep -q "^Depends: .*libqt6widgets6" <<<"$control" || { echo "no Qt dependency found: $control"; exit 1; }
grep -q "^Recommends: fonts-liberation$" <<<"$control" || { echo "$control"; exit 1; }
# The menu shows Zelvan; the session's start, from the second entry, keeps it hidden.
grep -q "^Exec=zelvan --show$" "$work/root/usr/share/applications/zelvan.desktop"
grep -q "^Exec=zelvan$" "$work/root/usr/share/zelvan/zelvan-autostart.desktop"
"$work/root/usr/bin/zelvan" --version | grep -q "^Zelvan $version$"

suppressed=()
if [[ $(dpkg-deb -f "$deb" Maintainer) == *"<zelvan@localhost>" ]]; then
  # The default, for the packager to set: it stands in the control data and the changelog.
  suppressed=(--suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog)
fi
lintian --fail-on error,warning "${suppressed[@]}" "$deb" >"$work/lintian.log" 2>&1 ||
  { echo "lintian:"; cat "$work/lintian.log"; exit 1; }
echo "lintian: $(grep -v "root privileges" "$work/lintian.log" || true)"
echo "package ok: $(basename "$deb")"
