#!/usr/bin/env bash
# Builds the Windows .zip from a build folder and checks what it holds: zelvan.exe without
# symbols or debugging data, and a README.txt that tells where the history lives, how to start
# Zelvan at login and what `zelvan --show` does. Usage: zip_check.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
zip="$work/out/zelvan-$version-windows.zip"
[[ -f "$zip" ]] || { echo "no $zip"; ls "$work/out"; exit 1; }
python3 -m zipfile -e "$zip" "$work/root"
names=$(cd "$work/root" && find . -type f | sort | tr '\n' ' ')
[[ "$names" == "./README.txt ./zelvan.exe " ]] || { echo "the zip holds: $names"; exit 1; }
sections=$(x86_64-w64-mingw32-objdump -h "$work/root/zelvan.exe")
if grep -q '\.debug' <<<"$sections"; then echo "zelvan.exe holds debugging data"; exit 1; fi
symbols=$(x86_64-w64-mingw32-nm "$work/root/zelvan.exe" 2>&1 || true)
grep -q 'no symbols' <<<"$symbols" || { echo "zelvan.exe holds symbols"; exit 1; }
readme="$work/root/README.txt"
for text in '%LOCALAPPDATA%\Zelvan\history' 'beside zelvan.exe' 'shell:startup' 'zelvan --show'; do
  grep -qF "$text" "$readme" || { echo "README.txt does not say: $text"; exit 1; }
done
echo "zip ok: $(basename "$zip")"
