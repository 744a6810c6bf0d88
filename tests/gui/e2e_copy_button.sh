#!/usr/bin/env bash
# End to end: starts the built program on a private X server, clicks the main bar's
# "電話(&T)" button with the mouse, and reads the X clipboard.
set -euo pipefail
exe=$1
for tool in Xvfb xdotool xclip; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display number of our own.
display=""
for n in $(seq 120 160); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=":$n"; break; fi
done
[[ -n $display ]] || { echo "no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cp "$exe" "$work/mizuka"
# 電話 and 03-1234-5678 in code page 932.
printf '[\x98\x41\x97\x8d]\r\nTelpo=03-1234-5678\r\n' >"$work/mizuka.INI"
(cd "$work" && exec ./mizuka) >"$work/mizuka.log" 2>&1 &
pids+=($!)

win=""
for _ in $(seq 100); do
    win=$(xdotool search --name '^Mizuka!' 2>/dev/null | head -1 || true)
    [[ -n $win ]] && break
    sleep 0.1
done
[[ -n $win ]] || { echo "main bar did not appear" >&2; cat "$work/mizuka.log" >&2; exit 1; }
sleep 0.3

# "電話(&T)": group "連絡先" at 380, button at 120,16 size 40x17 inside it.
xdotool mousemove --window "$win" 520 24 click 1
got=""
for _ in $(seq 50); do
    got=$(xclip -o -selection clipboard 2>/dev/null || true)
    [[ $got == "03-1234-5678" ]] && break
    sleep 0.1
done
if [[ $got != "03-1234-5678" ]]; then
    echo "clipboard holds '$got', expected 03-1234-5678" >&2
    exit 1
fi
echo "clipboard: $got"
