#!/usr/bin/env bash
# Whole-program benchmark: starts mizuka and the toolkit's floor (an empty 830 x 61 Qt
# window) alternately in a private Xvfb, each run in a fresh folder holding a copy of the
# binary, a profile and a password file; measures launch -> window mapped and the peak
# resident memory after one second idle; prints the medians and the ratios mizuka / floor.
#
#   startup.sh [--runs N] MIZUKA FLOOR PROBE SAMPLE
set -euo pipefail

runs=20
if [[ ${1:-} == --runs ]]; then
  runs=$2
  shift 2
fi
if (($# != 4)); then
  echo "usage: startup.sh [--runs N] MIZUKA FLOOR PROBE SAMPLE" >&2
  exit 2
fi
mizuka=$1 floor=$2 probe=$3 sample=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/mizuka-startup-XXXXXX")
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A private X server; -displayfd picks a free display and reports it once it is ready.
Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24 -displayfd 3 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[[ -s $work/display ]] || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One run: a fresh folder with the binary copied into it; prints "map_ms hwm_kb".
run_once() { # BINARY NAME TITLE [ARGS...]
  local dir out bin=$1 name=$2 title=$3
  shift 3
  dir=$(mktemp -d "$work/run-XXXXXX")
  cp "$bin" "$dir/$name"
  "$sample" "$dir" 100
  out=$(cd "$dir" && "$probe" --name "$title" --idle-ms 1000 -- "$dir/$name" "$@")
  if [[ $name == mizuka && $out != *"width=830 height=61"* ]]; then
    echo "startup.sh: unexpected main bar geometry: $out" >&2
  fi
  sed -E 's/.*map_ms=([0-9.]+) hwm_kb=([0-9]+).*/\1 \2/' <<<"$out"
  rm -rf "$dir"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One warm-up run of each (page cache, font cache), not counted. The floor with one
# label of Japanese text is measured too, to tell the toolkit's font cost from Mizuka's.
run_once "$floor" mizuka_floor "Mizuka floor" >/dev/null
run_once "$floor" mizuka_floor "Mizuka floor" --text >/dev/null
run_once "$mizuka" mizuka "Mizuka!" >/dev/null

: >"$work/floor.txt"
: >"$work/text.txt"
: >"$work/mizuka.txt"
for ((i = 1; i <= runs; i++)); do
  run_once "$floor" mizuka_floor "Mizuka floor" >>"$work/floor.txt"
  run_once "$mizuka" mizuka "Mizuka!" >>"$work/mizuka.txt"
  run_once "$floor" mizuka_floor "Mizuka floor" --text >>"$work/text.txt"
done

f_ms=$(cut -d' ' -f1 "$work/floor.txt" | median)
m_ms=$(cut -d' ' -f1 "$work/mizuka.txt" | median)
t_ms=$(cut -d' ' -f1 "$work/text.txt" | median)
f_kb=$(cut -d' ' -f2 "$work/floor.txt" | median)
m_kb=$(cut -d' ' -f2 "$work/mizuka.txt" | median)
t_kb=$(cut -d' ' -f2 "$work/text.txt" | median)

awk -v runs="$runs" -v fms="$f_ms" -v mms="$m_ms" -v tms="$t_ms" \
  -v fkb="$f_kb" -v mkb="$m_kb" -v tkb="$t_kb" 'BEGIN {
  printf "\nWhole program: medians of %d runs each, ratio = mizuka / floor\n", runs
  printf "%-27s %10s %10s %7s  %-14s %10s %7s\n", "measure", "mizuka", "floor", "ratio", "target",
    "text floor", "ratio"
  r = mms / fms
  printf "%-27s %7.1f ms %7.1f ms %7.2f  <= 1.15 %-6s %7.1f ms %7.2f\n", "start-up to window mapped",
    mms, fms, r, (r <= 1.15 ? "met" : "MISSED"), tms, mms / tms
  r = mkb / fkb
  printf "%-27s %7.0f kB %7.0f kB %7.2f  <= 1.15 %-6s %7.0f kB %7.2f\n", "peak memory (VmHWM)",
    mkb, fkb, r, (r <= 1.15 ? "met" : "MISSED"), tkb, mkb / tkb
  print "(text floor: the floor window with one label of Japanese text; for information)"
}'
