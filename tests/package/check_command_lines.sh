#!/usr/bin/env bash
# The built executables answer --help and --version on stdout with status 0 before starting
# anything (no display, no port), and refuse an unknown option on stderr with status 2.
# usage: check_command_lines.sh <qivra28 or ""> <qivra28-service> <version> [<qivra28-cli> <completion> <man page>]
set -uo pipefail
program="$1" service="$2" version="$3" cli="${4:-}" completion="${5:-}" manpage="${6:-}"
status=0
fail() { echo "FAIL: $*"; status=1; }

# expect <exe> <args> <status> <stdout> <stderr>: the outputs are extended regular expressions
# matched against the whole text (newlines included); "" means the output must be empty.
expect() {
  local exe="$1" args="$2" want="$3" out_re="$4" err_re="$5" name got out err
  name="$(basename "$exe") $args"
  local errfile; errfile="$(mktemp)"
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=none timeout 20 "$exe" $args 2>"$errfile")"
  got=$?
  err="$(cat "$errfile")"; rm -f "$errfile"
  [ "$got" -eq "$want" ] || fail "$name: status $got, expected $want"
  matches "$out" "$out_re" || fail "$name: stdout was '$out'"
  matches "$err" "$err_re" || fail "$name: stderr was '$err'"
}
matches() {
  if [ -z "$2" ]; then [ -z "$1" ]; else printf '%s' "$1" | grep -Ezq -- "^($2)$"; fi
}

v="${version//./\\.}"
expect "$service" --version 0 "qivra28-service \\(Qivra28\\) $v" ""
expect "$service" --help 0 'Usage: qivra28-service \[OPTION\]\.\.\..*--port=N.*--bind=ADDR.*--help.*--version.*' ""
expect "$service" --bogus 2 "" "qivra28-service: unrecognized option '--bogus'.Try 'qivra28-service --help' for more information\."
expect "$service" "--port 70000" 2 "" 'qivra28-service: not a port: 70000'
if [ -n "$program" ]; then
  expect "$program" --version 0 "qivra28 \\(Qivra28\\) $v" ""
  # Qt's own options are left alone; --help still answers before Qt starts.
  expect "$program" "-platform offscreen --help" 0 'Usage: qivra28 \[OPTION\]\.\.\..*--verbose.*--version.*' ""
  expect "$program" --bogus 2 "" "qivra28: unrecognized option '--bogus'.*"
fi
if [ -n "$cli" ]; then
  expect "$cli" --version 0 "qivra28-cli \\(Qivra28\\) $v" ""
  expect "$cli" --help 0 '.*Usage: qivra28-cli \[OPTIONS\] SUBCOMMAND.*archive.*collect.*search.*' ""
  expect "$cli" "archive export --help" 0 '.*Usage: qivra28-cli archive export.*--game.*' ""
  expect "$cli" --bogus 2 "" "qivra28-cli: .*"
  expect "$cli" "archive info --game 7" 2 "" "qivra28-cli: .*"
  for sub in backtest significance search collect "archive info"; do
    expect "$cli" "$sub --help" 0 ".*Usage: qivra28-cli $sub.*" ""
  done
  expect "$cli" "backtest --game 0" 2 "" "qivra28-cli: .*--plan.*"
  expect "$cli" "significance --game 0 --window 25" 2 "" "qivra28-cli: .*25.*"

  # The completion file is valid bash and offers every command and every option the executable's
  # own --help lists, so the two cannot drift apart.
  bash -n "$completion" || fail "completion: not valid bash"
  complete_words() {  # complete_words WORD... : what completing the last word offers, sorted
    bash -c 'source "$1"; shift; COMP_WORDS=(qivra28-cli "$@"); COMP_CWORD=$#; _qivra28_cli
      printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort -u' _ "$completion" "$@"
  }
  listed() {  # listed ARGS... : the long options and commands in the executable's --help
    "$cli" "$@" --help | awk '/^Subcommands:/ { s = 1; next } s && NF { print $1 }
      { while (match($0, /--[a-z][a-z-]*/)) { print substr($0, RSTART, RLENGTH); $0 = substr($0, RSTART + RLENGTH) } }' |
      LC_ALL=C sort -u
  }
  [ "$(complete_words arch)" = "archive" ] || fail "completion of 'arch' gave '$(complete_words arch)'"
  for sub in "" archive "archive info" "archive import" "archive export" "archive check" collect search backtest \
             significance; do
    # shellcheck disable=SC2086
    missing="$(LC_ALL=C comm -23 <(listed $sub) <({ complete_words $sub ""; complete_words $sub --; } | LC_ALL=C sort -u))"
    [ -z "$missing" ] || fail "completion of 'qivra28-cli $sub' lacks: $(echo $missing)"
  done
  [ "$(complete_words backtest --kind 杀)" = "$(printf '杀3N\n杀4N\n杀双组\n杀组')" ] ||
    fail "completion of 'backtest --kind 杀' gave '$(complete_words backtest --kind 杀)'"
  [ "$(complete_words significance --window "")" = "$(printf '%s\n' 100 20 30 40 50 60 70 80 90)" ] ||
    fail "completion of 'significance --window' gave '$(complete_words significance --window "")'"
  # The value of an option is not taken for a command.
  [ "$(complete_words --archive backtest sig)" = "significance" ] ||
    fail "completion after '--archive backtest' gave '$(complete_words --archive backtest sig)'"

  # The man page names every command and every option as the executable has them.
  if [ -n "$manpage" ]; then
    man_text="$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$manpage")"
    for sub in "" archive search backtest significance; do
      # shellcheck disable=SC2086
      for word in $(listed $sub); do
        case "$word" in
          --help) ;;
          --*) grep -qF -- "$word" <<<"$man_text" || fail "man page lacks '${sub:+$sub }$word'" ;;
          # A command has an entry of its own.
          *) grep -qE "^\.B ${sub:+$sub }$word( |$)" "$manpage" || fail "man page has no entry for '${sub:+$sub }$word'" ;;
        esac
      done
    done
  fi
fi
[ $status -eq 0 ] && echo "command lines OK"
exit $status
