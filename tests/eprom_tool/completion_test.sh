#!/usr/bin/env bash
# eprom-tool's bash completion, as bash-completion loads it: the commands, each command's
# options, the values of --model, --port and --baud, and the files of each kind.
#   completion_test.sh COMPLETION_FILE [EPROM_TOOL]
# With EPROM_TOOL, every command its --help lists is completed as well.
set -uo pipefail
completion=$(realpath "$1")
tool=${2:+$(realpath "$2")}
if [[ ! -f /usr/share/bash-completion/bash_completion ]]; then
  echo "completion_test: bash-completion is missing: apt-get install bash-completion" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch part.bin OLD.DAT RADIO.70S RADIO.GL4 MARINE.40s chans.csv CHANS.CSV notes.txt
mkdir arc

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$completion"

# The completions of a command line whose last word is being typed, sorted, on one line.
complete_line() {
  local line=$1
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _eprom_tool 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
expect() {
  local line=$1 want=$2 got
  got=$(complete_line "$line")
  if [[ $got != "$want" ]]; then
    echo "FAILED: '$line': got '$got', want '$want'"
    failures=$((failures + 1))
  fi
}
expect_has() {
  local line=$1 got word
  got=" $(complete_line "$line") "
  shift
  for word in "$@"; do
    if [[ $got != *" $word "* ]]; then
      echo "FAILED: '$line': '$word' missing from '$got'"
      failures=$((failures + 1))
    fi
  done
}

expect 'eprom-tool ' '--help --version archive channels compare copy diff export help import info probe program read sheet'
expect 'eprom-tool p' 'probe program'
expect 'eprom-tool info ' 'OLD.DAT arc part.bin'
expect 'eprom-tool compare ' 'OLD.DAT arc part.bin'
expect 'eprom-tool diff part.bin ' 'MARINE.40s OLD.DAT RADIO.70S arc part.bin'
expect 'eprom-tool program ' 'MARINE.40s OLD.DAT RADIO.70S arc part.bin'
expect 'eprom-tool sheet ' 'MARINE.40s OLD.DAT RADIO.70S arc part.bin'
expect 'eprom-tool channels R' 'RADIO.70S'
expect 'eprom-tool import ' 'CHANS.CSV arc chans.csv'
expect 'eprom-tool import chans.csv --config ' 'MARINE.40s OLD.DAT RADIO.70S arc part.bin'
expect 'eprom-tool archive ' 'arc'
expect 'eprom-tool read --model ' '7340 7340B 7340S 7370 7370S'
expect 'eprom-tool read --model=7370' '7370 7370S'
expect 'eprom-tool probe --baud ' '19200 2400 4800 9600'
expect_has 'eprom-tool compare --port ' COM1 COM2
expect 'eprom-tool read -o ' 'OLD.DAT arc part.bin'
expect 'eprom-tool sheet part.bin --order ' ''
expect 'eprom-tool info --' '--blocks --help --json --model'
expect 'eprom-tool import x.csv --' '--config --default-config --help --model --option-h'
expect 'eprom-tool program --' '--baud --dry-run --global --help --json --no-verify --order --port --quiet --serial --trace --yes'
expect 'eprom-tool copy -' '--baud --help --port --quiet --trace --type -q'
expect 'eprom-tool sheet -' '--help --order --print --serial -o'
expect_has 'eprom-tool probe -' --trace --quiet -q --json
expect_has 'eprom-tool read -' --trace --quiet -q --model -o
expect_has 'eprom-tool compare -' --trace --quiet -q --model --json
expect_has 'eprom-tool read --trace ' notes.txt part.bin

if [[ -n $tool ]]; then
  listed=$("$tool" --help | awk '/^  [a-z]+ / { print $1 }' | sort -u)
  [[ -n $listed ]] || { echo "FAILED: $tool --help lists no command"; failures=$((failures + 1)); }
  # shellcheck disable=SC2086
  expect_has 'eprom-tool ' $listed
fi

if [[ $failures -ne 0 ]]; then
  echo "completion_test: $failures failed"
  exit 1
fi
echo "completion_test: every completion as expected"
