#!/usr/bin/env bash
# The generated manual against the program: every command and option of
# kelvaro-cli --help is in kelvaro-cli(1), the exit statuses and environment
# settings of the --help footer are in it, both pages format without a
# warning, and the bash and zsh completions offer the commands, the options,
# the values of fixed-choice options and file names.
#   manual_test.sh <build dir>
set -uo pipefail
build=$(cd "$1" && pwd)
cli=$build/kelvaro-cli
gen=$build/packaging/generated
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

page=$(gzip -dc "$gen/kelvaro-cli.1.gz" | sed 's/\\-/-/g; s/\\://g')
help=$("$cli" --help)
commands=$(printf '%s\n' "$help" | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "no commands in kelvaro-cli --help"

# the files of the build are what the program prints now
for args in "--help-man kelvaro-cli" "--help-man kelvaro"; do
  name=${args#--help-man }
  if ! cmp -s <("$cli" $args) <(gzip -dc "$gen/$name.1.gz"); then fail "$name.1.gz differs from $cli $args"; fi
done
cmp -s <("$cli" --completion bash) "$gen/kelvaro-cli.bash" || fail "kelvaro-cli.bash differs from --completion bash"
cmp -s <("$cli" --completion zsh) "$gen/_kelvaro-cli" || fail "_kelvaro-cli differs from --completion zsh"

# every command with every option of its --help
for c in $commands; do
  grep -qx ".SS $c" <<<"$page" || fail "command $c has no section in kelvaro-cli(1)"
  section=$(awk -v c=".SS $c" '$0 == c { on = 1; next } /^\.S[SH] / { on = 0 } on' <<<"$page")
  for o in $("$cli" "$c" --help | grep -oE '^ +(-[a-z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+'); do
    grep -qF -- "$o" <<<"$section" || fail "option $o of $c is missing from its section of kelvaro-cli(1)"
  done
done
for o in $(printf '%s\n' "$help" | sed -n '/^Options:/,/^$/p' | grep -oE -- '--[a-z][a-z-]*'); do
  sed -n '/^\.SH OPTIONS/,/^\.SH COMMANDS/p' <<<"$page" | grep -qF -- "$o" || fail "option $o missing from OPTIONS"
done
# the footer's exit statuses and settings
for s in $(printf '%s\n' "$help" | sed -n '/^Exit status:/,/^Environment:/p' | awk '$1 ~ /^[0-9]+$/ { print $1 }'); do
  sed -n '/^\.SH EXIT STATUS/,/^\.SH ENVIRONMENT/p' <<<"$page" | grep -qx ".B $s" || fail "exit status $s missing"
done
envs=$(printf '%s\n' "$help" | grep -oE '^  KELVARO_[A-Z_]+')
[ -n "$envs" ] || fail "no environment settings in the --help footer"
for e in $envs; do
  sed -n '/^\.SH ENVIRONMENT/,/^\.SH EXAMPLES/p' <<<"$page" | grep -qx ".B $e" || fail "setting $e missing from ENVIRONMENT"
done
grep -q '^\.SH EXAMPLES' <<<"$page" || fail "no EXAMPLES in kelvaro-cli(1)"
grep -q 'KELVARO_SHOW_LOG_VIEWER' <(gzip -dc "$gen/kelvaro.1.gz") || fail "kelvaro(1) lacks the window's settings"

# roff that formats cleanly
if command -v groff >/dev/null; then
  for p in kelvaro-cli kelvaro; do
    out=$(gzip -dc "$gen/$p.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$out" ] || fail "groff warns on $p.1: $out"
  done
else
  echo "groff missing: formatting of the man pages not checked"
fi

# bash: what completes after the words typed so far
complete_bash() {
  ( cd "$files" && bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kelvaro_cli; [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' \
      _ "$gen/kelvaro-cli.bash" "$@" | sort | tr '\n' ' ' )
}
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/shop.mdf" "$files/shop_2.ndf" "$files/other.txt"
expect() { local want=$1; shift; local got; got=$(complete_bash "$@"); [ "$got" = "$want" ] || fail "bash: [$*] gave '$got', not '$want'"; }
expect "rows " kelvaro-cli ro
expect "$(printf '%s\n' $commands | sort | tr '\n' ' ')" kelvaro-cli ""
expect "--verbose --version " kelvaro-cli --ver
expect "--format " kelvaro-cli rows --form
expect "csv tsv " kelvaro-cli rows --format ""
expect "2000 2005 2008 2008R2 " kelvaro-cli info --version 200
expect "shop.mdf shop_2.ndf " kelvaro-cli info sh
expect "shop.mdf shop_2.ndf " kelvaro-cli --verbose rows --table T sh
expect "" kelvaro-cli rows --limit ""
for c in $commands; do
  got=$(complete_bash kelvaro-cli "$c" --)
  for o in $("$cli" "$c" --help | grep -oE '^ +(-[a-z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+'); do
    grep -qw -- "$o" <<<"$got" || fail "bash: $c $o is not completed"
  done
done

# zsh: the script parses and names every command
if command -v zsh >/dev/null; then
  zsh -n "$gen/_kelvaro-cli" || fail "zsh cannot parse _kelvaro-cli"
  for c in $commands; do grep -q "^        $c)" "$gen/_kelvaro-cli" || fail "zsh: no arguments for $c"; done
  head -n 1 "$gen/_kelvaro-cli" | grep -qx '#compdef kelvaro-cli' || fail "zsh: no #compdef line"
else
  echo "zsh missing: the zsh completion not checked"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "manual and completions match kelvaro-cli"
