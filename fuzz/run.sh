#!/usr/bin/env bash
# Runs every fuzz target of a build folder on its committed seeds:
#   fuzz/run.sh BUILD runs N      a fixed number of runs each (CI)
#   fuzz/run.sh BUILD seconds S   S seconds each (a campaign)
# New inputs go to BUILD/fuzz-corpus/TARGET (the committed seeds are only
# read), crashes to BUILD/fuzz-artifacts/. Prints executions and coverage per
# target; fails when a target found a crash, a leak or a hang.
set -uo pipefail
build=$1 mode=$2 amount=$3
here="$(cd "$(dirname "$0")" && pwd)"
jobs=${FUZZ_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
case $mode in
  runs) limit=(-runs="$amount") ;;
  seconds) limit=(-max_total_time="$amount") ;;
  *) echo "usage: $0 BUILD runs N | seconds S" >&2; exit 2 ;;
esac
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

run_one() {
  local bin=$1 name=${1##*/fuzz_}
  local corpus="$build/fuzz-corpus/$name" seeds="$here/corpus/$name" dict=()
  mkdir -p "$corpus"
  case $name in
    text_chapter|differential|host_commands) dict=(-dict="$here/dict/text.dict") ;;
    key_script) dict=(-dict="$here/dict/key_script.dict") ;;
    yaml_*) dict=(-dict="$here/dict/yaml.dict") ;;
    *) dict=(-dict="$here/dict/typed.dict") ;;
  esac
  "$bin" "${limit[@]}" "${dict[@]}" -timeout=20 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name-" \
    "$corpus" "$seeds" >"$build/fuzz-logs/$name.log" 2>&1
  local rc=$?
  [ $rc -eq 0 ] && echo ok >"$build/fuzz-logs/$name.status" || echo failed >"$build/fuzz-logs/$name.status"
  local execs cov
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$name.log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$build/fuzz-logs/$name.log" | tail -1)
  printf '%-22s %s  execs %-9s %s\n' "$name" "$([ $rc -eq 0 ] && echo ok || echo FAILED)" "${execs:-?}" "${cov:-}"
  [ $rc -eq 0 ] || { tail -25 "$build/fuzz-logs/$name.log" >&2; return 1; }
}

rm -f "$build"/fuzz-logs/*.status
failed=0
pids=()
for bin in "$build"/fuzz_*; do
  [ -x "$bin" ] || continue
  run_one "$bin" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
passed=$(grep -lx ok "$build"/fuzz-logs/*.status 2>/dev/null | wc -l)
broken=$(grep -Lx ok "$build"/fuzz-logs/*.status 2>/dev/null | wc -l)
echo "fuzz: $passed passed, $broken failed"
exit $failed
