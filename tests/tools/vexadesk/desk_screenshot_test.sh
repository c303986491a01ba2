#!/usr/bin/env bash
# desk_screenshot_test.sh VEXADESK_EXE [SAVE_DIR]: vexadesk under a virtual
# display, in English and in Chinese, after a scan of a folder holding the
# EICAR test file: the screen must show a drawn window (not one colour) whose
# findings list holds the row, read back from the picture. With SAVE_DIR the
# pictures are kept there (the README's screenshots).
set -uo pipefail
exe=$(readlink -f "$1")
save="${2:-}"
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../../scripts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scan/docs"
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$work/scan/docs/eicar.com"
echo "clean" >"$work/scan/readme.txt"
echo "clean too" >"$work/scan/docs/notes.txt"

# One language: a fresh prefix whose session begins on the display.
shoot() {  # shoot LOCALE PICTURE
  local locale="$1" picture="$2"
  xvfb-run -a -s "-screen 0 1024x720x24" "$scripts/with-wine-prefix" bash -c '
    set -u
    wine "$0" --lang "$1" -j 2 --show-as /home/user/Downloads "Z:${2//\//\\}" &
    desk=$!
    found=1
    for _ in $(seq 1 60); do
      sleep 1
      import -window root "$3.png" 2>/dev/null || continue
      convert "$3.png" -trim +repage -resize 300% -colorspace Gray "$3-big.png" 2>/dev/null
      if tesseract "$3-big.png" - --psm 6 2>/dev/null | grep -q "EICAR-Test-File"; then found=0; break; fi
    done
    # For the picture: the first row clicked, as a person would, so the
    # details pane shows its properties (the checks above are done).
    if [ $found -eq 0 ] && command -v xdotool >/dev/null; then
      xdotool mousemove 300 136 click 1 2>/dev/null && sleep 1 && import -window root "$3.png" 2>/dev/null
    fi
    wineserver -k
    wait $desk 2>/dev/null
    exit $found
  ' "$exe" "$locale" "$work/scan" "$work/$picture"
}

failures=0
for lang in en:en_US.UTF-8 zh:zh_CN.UTF-8; do
  name="vexadesk-${lang%%:*}"
  if ! shoot "${lang#*:}" "$name"; then
    echo "FAIL: $name: no findings row reading EICAR-Test-File on the screen"
    failures=$((failures + 1))
    continue
  fi
  # Drawn: the window's picture is far from one colour.
  deviation=$(convert "$work/$name.png" -trim +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)
  if ! awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }'; then
    echo "FAIL: $name: the picture is nearly blank (deviation $deviation)"
    failures=$((failures + 1))
  fi
  if [ -n "$save" ]; then
    mkdir -p "$save"
    convert "$work/$name.png" -trim +repage "$save/$name.png"
  fi
done
# The two languages draw different texts.
if [ -f "$work/vexadesk-en.png" ] && [ -f "$work/vexadesk-zh.png" ] &&
   [ "$(compare -metric AE "$work/vexadesk-en.png" "$work/vexadesk-zh.png" null: 2>&1)" = 0 ]; then
  echo "FAIL: the English and the Chinese window look the same"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "desk screenshots: passed"
[ "$failures" -eq 0 ]
