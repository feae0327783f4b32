#!/usr/bin/env bash
# cmake --install under prefixes a family's computer may have (a plain one, one
# with blanks, quotes, $ and %): the menu entry's Exec line must name the
# installed executable exactly, once the desktop-entry escapes are read back
# the way a launcher reads them, and the installed game must find its assets
# from there and play.
#
#   install-prefix.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: install-prefix.sh BUILD_DIR}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavolin-prefix.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# The Exec value as a launcher sees it: the desktop-entry string escapes first
# (\s \n \t \r \\), then %% for a percent sign, then the quoting rules, which
# are those of a POSIX shell's double quotes.
exec_words() {
  local value=$1 out= i c
  for ((i = 0; i < ${#value}; i++)); do
    c=${value:i:1}
    if [[ $c == '\' ]]; then
      i=$((i + 1))
      case ${value:i:1} in s) out+=' ' ;; n) out+=$'\n' ;; t) out+=$'\t' ;; r) out+=$'\r' ;; *) out+=${value:i:1} ;; esac
    else
      out+=$c
    fi
  done
  out=${out//%%/%}
  eval "words=($out)" 2>/dev/null || words=("(not valid quoting: $out)")
}

cases=(
  "plain|$work/plain"
  "blanks, quotes, dollar, percent|$work/Tavolin's \"games\" \$HOME \`x\` 100%"
)
printf 'wait 2.5\nshot splash\n' >"$work/look.script"
for row in "${cases[@]}"; do
  case_name=${row%%|*}
  prefix=${row#*|}
  if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    fail "cmake --install failed: $(tail -3 "$work/install.log")"
    continue
  fi
  entry="$prefix/share/applications/com.elvora.tavolin.desktop"
  exe="$prefix/games/tavolin"
  line=$(grep '^Exec=' "$entry") || { fail "no Exec line in $entry"; continue; }
  words=()
  exec_words "${line#Exec=}"
  if ((${#words[@]} != 1)) || [[ ${words[0]} != "$exe" ]]; then
    fail "Exec= reads as ${#words[@]} word(s) [${words[*]}], not the one word [$exe]"
  fi
  [[ -x $exe ]] || fail "no executable at $exe"
  if out=$(desktop-file-validate "$entry" 2>&1) && [[ -z $out ]]; then :; else fail "desktop-file-validate: $out"; fi
  # Played without --assets from an unrelated folder: it must find PREFIX/share/tavolin/assets.
  if ! (cd "$work" && SDL_AUDIODRIVER=dummy "$exe" --headless --script "$work/look.script" \
          --data-dir "$work/data" --shots "$work/shots" 2>"$work/err"); then
    fail "the installed game failed: $(head -3 "$work/err")"
  fi
  [[ -s $work/err ]] && fail "the installed game printed: $(head -3 "$work/err")"
  [[ -s $work/shots/splash.png ]] || fail "the installed game wrote no shot"
  rm -rf "$work/shots" "$work/data"
done
((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "every prefix installs a menu entry that names its executable, and the game plays from there"
