#!/bin/bash
# The manual page names the same options and actions as the program's --help:
# one added to the program and not to the page (or the other way) fails here.
#   check-manual.sh PROGRAM MANUAL-PAGE (lumora.1, or lumora.1.gz as installed)
set -u
program=$1
page=$2
help=$("$program" --help) || { echo "FAIL: $program --help ended with status $?"; exit 1; }
if [[ $page == *.gz ]]; then roff=$(zcat "$page"); else roff=$(cat "$page"); fi

# The terms of a section of the page: the line after each .TP, escapes and
# font requests taken off.
terms() {
  printf '%s\n' "$roff" | awk -v section="$1" '
    /^\.SH / { inside = ($2 == section); next }
    inside && taken { print; taken = 0; next }
    inside && /^\.TP/ { taken = 1 }' | sed -E 's/\\-/-/g; s/^\.[A-Z]+ //; s/\\f[BIRP]//g'
}
help_options=$(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
page_options=$(terms OPTIONS | grep -oE -- '^--[a-z][a-z-]*' | sort -u)
help_actions=$(printf '%s\n' "$help" | sed -n '/^actions:/,/^$/p' | grep -E '^  [a-z]' | awk '{print $1}' | sort -u)
page_actions=$(terms ACTIONS | awk '{print $1}' | sort -u)

failed=0
compare() {  # compare WHAT FROM-HELP FROM-PAGE
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$2") <(printf '%s\n' "$3") | tr '\n' ' ')
  extra=$(comm -13 <(printf '%s\n' "$2") <(printf '%s\n' "$3") | tr '\n' ' ')
  [ -z "$missing" ] || { echo "FAIL: $page lacks the $1 $missing"; failed=1; }
  [ -z "$extra" ] || { echo "FAIL: $page has $1 that --help does not: $extra"; failed=1; }
  [ -n "$2" ] || { echo "FAIL: no $1 found in $program --help"; failed=1; }
}
compare options "$help_options" "$page_options"
compare actions "$help_actions" "$page_actions"
[ $failed = 0 ] && echo "$page names the $(wc -w <<<"$help_options") options and $(wc -w <<<"$help_actions") actions of $program --help"
exit $failed
