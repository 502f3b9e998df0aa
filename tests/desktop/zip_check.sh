#!/usr/bin/env bash
# Builds the Windows .zip from a build folder and checks what it holds: one folder, Zelvan, so
# that "Extract all" does not scatter the files; in it zelvan.exe without symbols or debugging
# data, whose icon holds a 256-pixel PNG image (Explorer's large views), and a README.txt with
# CR LF line ends (older Notepad shows LF-only text as one line) that tells where the history
# lives, how to start Zelvan at login and what `zelvan --show` does. Every fault is told.
# Usage: zip_check.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
zip="$work/out/zelvan-$version-windows.zip"
[[ -f "$zip" ]] || { echo "no $zip"; ls "$work/out"; exit 1; }
faults=0
fault() { echo "$1"; faults=$((faults + 1)); }

entries=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[[ "$entries" == "Zelvan/ Zelvan/README.txt Zelvan/zelvan.exe" ]] ||
  [[ "$entries" == "Zelvan/README.txt Zelvan/zelvan.exe" ]] ||
  fault "the zip holds, not all in one folder Zelvan: $entries"
python3 -m zipfile -e "$zip" "$work/root"
root=$work/root/Zelvan
[[ -d "$root" ]] || root=$work/root
exe=$root/zelvan.exe
readme=$root/README.txt
[[ -f "$exe" && -f "$readme" ]] || { fault "no zelvan.exe and README.txt in the zip"; exit 1; }

sections=$(x86_64-w64-mingw32-objdump -h "$exe")
if grep -q '\.debug' <<<"$sections"; then fault "zelvan.exe holds debugging data"; fi
symbols=$(x86_64-w64-mingw32-nm "$exe" 2>&1 || true)
grep -q 'no symbols' <<<"$symbols" || fault "zelvan.exe holds symbols"
icons=$(python3 "$here/pe_icons.py" "$exe")
grep -qx '256x256 png' <<<"$icons" || fault "the icon has no 256-pixel PNG image: $(tr '\n' ' ' <<<"$icons")"

python3 -c '
import sys
text = open(sys.argv[1], "rb").read()
crlf = text.count(b"\r\n")
sys.exit(0 if crlf and text.count(b"\n") == crlf == text.count(b"\r") and text.endswith(b"\r\n")
         else 1)' "$readme" || fault "README.txt has line ends other than CR LF"
for text in '%LOCALAPPDATA%\Zelvan\history' 'beside zelvan.exe' 'shell:startup' 'zelvan --show' \
  'history.lock'; do
  grep -qF "$text" "$readme" || fault "README.txt does not say: $text"
done
((faults == 0)) || exit 1
echo "zip ok: $(basename "$zip")"
