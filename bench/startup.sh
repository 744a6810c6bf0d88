#!/usr/bin/env bash
# Whole-program benchmark: starts the text floor (the bar's captions painted in its two
# faces, no widgets), the widget floor (the bar's 40 widgets from its own layout, nothing
# else), mizuka with a 100-site and mizuka with a 100 000-site password file in turn in a
# private Xvfb, each run in a fresh folder holding a copy of the binary, a
# profile and a password file; measures launch -> first frame (X DAMAGE) and launch ->
# window mapped, and the peak resident memory after one second idle; prints the medians
# and the ratios against the floors and Mizuka's own 100-site start with their goals.
# The widget floor and both mizuka starts run again on one core.
#
# Then the memory each site costs in every kind of password file (ASCII names, code page
# 932, UTF-8 without a mark, UTF-16) at 100, 100 000 and 1 000 000 sites (or as many as
# fit under the reader's 64 MiB), the peak memory that 20 Get!s add at 100 000 sites
# (GET_MEMORY), and the site box at 100 000 sites (GUI_BENCH: drop-down, paste, lookup)
# on the same display.
#
#   startup.sh [--runs N] MIZUKA FLOOR WIDGET_FLOOR PROBE SAMPLE GUI_BENCH GET_MEMORY
#
# Every program measured runs pinned to the same three cores (BENCH_CPUS, default 1-3),
# the X server to one core of its own (BENCH_X_CPU, default 0), so that the scheduler
# moving a program between busy and idle cores does not fall on one program more than
# another.
# The one-core runs are pinned to BENCH_ONE_CPU (default 0, with the X server). Each
# kind and size of file is started BENCH_KIND_RUNS times (default 3).
set -euo pipefail

cpus=${BENCH_CPUS:-1-3}
xcpu=${BENCH_X_CPU:-0}
onecpu=${BENCH_ONE_CPU:-0}
kindruns=${BENCH_KIND_RUNS:-3}

runs=20
if [[ ${1:-} == --runs ]]; then
  runs=$2
  shift 2
fi
if (($# != 7)); then
  echo "usage: startup.sh [--runs N] MIZUKA FLOOR WIDGET_FLOOR PROBE SAMPLE GUI_BENCH GET_MEMORY" >&2
  exit 2
fi
mizuka=$1 floor=$2 widgetfloor=$3 probe=$4 sample=$5 guibench=$6 getmemory=$7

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
taskset -c "$xcpu" Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24 -displayfd 3 3>"$work/display" \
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

# One run: a fresh folder with the binary copied into it; prints "frame_ms map_ms hwm_kb",
# and the number of sites after them when KIND names a kind of file.
pin=$cpus kind=
run_once() { # BINARY NAME TITLE SITES [ARGS...]
  local dir out written= bin=$1 name=$2 title=$3 sites=$4
  shift 4
  dir=$(mktemp -d "$work/run-XXXXXX")
  cp "$bin" "$dir/$name"
  if [[ -n $kind ]]; then
    written=$("$sample" "$dir" "$sites" "$kind")
  else
    "$sample" "$dir" "$sites"
  fi
  out=$(cd "$dir" && taskset -c "$pin" "$probe" --name "$title" --idle-ms 1000 -- "$dir/$name" "$@")
  if [[ $name == mizuka && $out != *"width=830 height=61"* ]]; then
    echo "startup.sh: unexpected main bar geometry: $out" >&2
  fi
  echo "$(sed -E 's/.*map_ms=([0-9.]+) frame_ms=([0-9.]+) hwm_kb=([0-9]+).*/\2 \1 \3/' <<<"$out") $written"
  rm -rf "$dir"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

floor_run() { run_once "$floor" mizuka_floor "Mizuka floor" 100 --text-floor; }
widget_run() { run_once "$widgetfloor" mizuka_widget_floor "Mizuka widget floor" 100; }
mizuka_run() { run_once "$mizuka" mizuka "Mizuka!" "$1"; }

# One warm-up run of each (page cache, font cache), not counted.
floor_run >/dev/null
widget_run >/dev/null
mizuka_run 100 >/dev/null
mizuka_run 100000 >/dev/null

: >"$work/floor.txt"
: >"$work/widget.txt"
: >"$work/m100.txt"
: >"$work/m100000.txt"
: >"$work/widget1.txt"
: >"$work/m100_1.txt"
: >"$work/m100000_1.txt"
# Alternating, so that a slower spell of the machine falls on every program alike, and
# each round starting with the next program, so that none always follows the same one.
one_run() {
  case $1 in
    0) floor_run >>"$work/floor.txt" ;;
    1) widget_run >>"$work/widget.txt" ;;
    2) mizuka_run 100 >>"$work/m100.txt" ;;
    3) mizuka_run 100000 >>"$work/m100000.txt" ;;
    4) pin=$onecpu widget_run >>"$work/widget1.txt" ;;
    5) pin=$onecpu mizuka_run 100 >>"$work/m100_1.txt" ;;
    6) pin=$onecpu mizuka_run 100000 >>"$work/m100000_1.txt" ;;
  esac
}
for ((i = 0; i < runs; i++)); do
  for ((k = 0; k < 7; k++)); do
    one_run $(((i + k) % 7))
  done
done

col() { cut -d' ' -f"$2" "$work/$1.txt" | median; }

# The spread of the ratio: its quartiles over the rounds, each round's runs paired.
spread() { # COLUMN SERIES BASE
  paste -d' ' <(cut -d' ' -f"$1" "$work/$2.txt") <(cut -d' ' -f"$1" "$work/$3.txt") |
    awk '{ print $1 / $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f-%.2f", v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }'
}

# name, column, unit, series, base series, goal (0: information)
row() {
  local m f s
  m=$(col "$4" "$2")
  f=$(col "$5" "$2")
  s=$(spread "$2" "$4" "$5")
  awk -v n="$1" -v u="$3" -v m="$m" -v f="$f" -v s="$s" -v t="$6" 'BEGIN {
    r = m / f
    tgt = (t > 0) ? sprintf("<= %.2f  %s", t, (r <= t ? "met" : "MISSED")) : "(information)"
    printf "%-40s %9.1f %-2s %9.1f %-2s %6.2f %-11s  %s\n", n, m, u, f, u, r, s, tgt
  }'
}

printf "\nWhole program: medians of %d runs each, ratio = first / second;\n" "$runs"
printf "spread: the quartiles of the ratio, round by round\n"
printf "%-40s %12s %12s %6s %-11s  %s\n" "measure" "program" "floor" "ratio" "spread" "goal"
row "first frame, 100 sites / widget floor" 1 ms m100 widget 1.05
row "first frame, 100 000 / 100 sites" 1 ms m100000 m100 1.10
row "one core: 100 sites / widget floor" 1 ms m100_1 widget1 1.10
row "one core: 100 000 / 100 sites" 1 ms m100000_1 m100_1 1.10
row "peak memory, 100 sites / text floor" 3 kB m100 floor 1.15
row "first frame, 100 sites / text floor" 1 ms m100 floor 0
row "first frame, 100 000 sites / text floor" 1 ms m100000 floor 0
row "peak memory, 100 000 sites / text floor" 3 kB m100000 floor 0
row "window mapped, 100 sites / text floor" 2 ms m100 floor 0
row "window mapped, 100 000 sites / text floor" 2 ms m100000 floor 0
row "widget floor / text floor, first frame" 1 ms widget floor 0
row "widget floor / text floor, peak memory" 3 kB widget floor 0
row "one core / three, widget floor frame" 1 ms widget1 widget 0
awk -v a="$(col m100 3)" -v b="$(col m100000 3)" 'BEGIN {
  g = (b - a) * 1024 / (100000 - 100)
  printf "%-40s %9.1f %-2s %12s %6s %-11s  <= 30  %s\n", "peak memory growth, 100 -> 100 000 sites",
    g, "B", "per site", "", "", (g <= 30 ? "met" : "MISSED")
}'
# The fastest run of each: what a start costs with the least of the machine's other work
# in it, since that only ever adds time.
fastest() { cut -d' ' -f1 "$work/$1.txt" | sort -g | head -n1; }
printf "%-40s %s\n" "fastest first frame (information)" \
  "$(printf "text floor %.1f ms, widget floor %.1f ms, 100 sites %.1f ms, 100 000 sites %.1f ms" \
    "$(fastest floor)" "$(fastest widget)" "$(fastest m100)" "$(fastest m100000)")"
echo "(text floor: the bar's captions painted with QPainter in its two faces, no widgets;"
echo " widget floor: the bar's 40 widgets from its layout, no data and no settings window)"

# The memory of every kind of password file, from Mizuka's own 100-site start of that
# kind. The files hold short records, so that a million sites stay under the bound.
kinds="ascii cp932 utf8 utf16"
sizes="100 100000 1000000"
for ((i = 0; i < kindruns; i++)); do
  for k in $kinds; do
    for n in $sizes; do
      kind=$k mizuka_run "$n" >>"$work/kind-$k-$n.txt"
    done
  done
done
printf "\nPeak memory by kind of password file: medians of %d runs, from the 100-site start\n" "$kindruns"
printf "%-40s %12s %12s %10s  %s\n" "file" "sites" "peak" "per site" "goal"
for k in $kinds; do
  base=$(col "kind-$k-100" 3)
  for n in 100000 1000000; do
    got=$(col "kind-$k-$n" 3)
    sites=$(cut -d' ' -f4 "$work/kind-$k-$n.txt" | head -n1)
    awk -v k="$k" -v n="$sites" -v a="$base" -v b="$got" 'BEGIN {
      g = (b - a) * 1024 / (n - 100)
      printf "%-40s %12d %8.1f MiB %7.1f B  <= 30  %s\n", "peak memory growth, " k, n, b / 1024, g,
        (g <= 30 ? "met" : "MISSED")
    }'
  done
done
awk -v a="$(col kind-ascii-100 3)" -v b="$(col kind-ascii-100000 3)" 'BEGIN {
  printf "%-40s %12d %8.1f MiB  (information: %.1f MiB at 100 sites)\n", "peak memory, ASCII names", 100000,
    b / 1024, a / 1024
}'

# 20 Get!s at 100 000 sites of each kind, in the main bar made as the program makes it.
printf "\nPeak memory that 20 Get!s add at 100 000 sites (the last site, in an address)\n"
for k in $kinds; do
  dir=$(mktemp -d "$work/get-XXXXXX")
  "$sample" "$dir" 100000 "$k" >/dev/null
  out=$(cd "$dir" && taskset -c "$cpus" "$getmemory" "$dir")
  awk -v k="$k" -v out="$out" 'BEGIN {
    split(out, f, /[ =]/)
    for (i = 1; i < length(f); i += 2) v[f[i]] = f[i + 1]
    g = v["growth_kb"]
    printf "%-40s %9d kB after %8.1f MiB  <= 2048 kB  %s%s\n", "20 Get!s, " k, g, v["hwm_kb"] / 1024,
      (g <= 2048 ? "met" : "MISSED"), (v["found"] == 1 ? "" : " (the site was not found)")
    printf "%-40s %9d kB  (information: the edit lays the long line out)\n", "  then 20 on 32 767 characters",
      v["pasted_growth_kb"]
  }'
  rm -rf "$dir"
done

(cd "$work" && taskset -c "$cpus" "$guibench" 5)
