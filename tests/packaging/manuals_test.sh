#!/usr/bin/env bash
# The manual pages: man formats them without a complaint (as lintian asks
# it to), and zoruka-sum's page names every option its --help names.
#   manuals_test.sh ZORUKA_SUM PACKAGING_DIR
set -u
sum="$1" dir="$2"
failed=0
fail() { echo "FAIL $*"; failed=1; }

for page in "$dir"/zoruka-sum.1 "$dir"/zoruka.1; do
  complaints="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  [ -z "$complaints" ] || fail "$(basename "$page"): man says: $complaints"
  grep -q '^\.SH "EXIT STATUS"' "$page" || fail "$(basename "$page") has no EXIT STATUS section"
done

# The tags of the OPTIONS section's entries (the line after each .TP), with
# the roff source's \- read as a hyphen.
tags="$(awk '/^\.SH/ { in_options = ($2 == "OPTIONS") } in_options && tag { print; tag = 0 } in_options && /^\.TP/ { tag = 1 }' \
  "$dir/zoruka-sum.1" | sed 's/\\-/-/g')"
while read -r option; do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$tags" ||
    fail "zoruka-sum.1 has no entry for $option, which --help names"
done < <("$sum" --help | grep -oE -- '(^|[][ ,])--?[a-z][a-z-]*' | sed 's/^[][ ,]//' | sort -u)

[ "$failed" -eq 0 ] && echo "the manual pages format cleanly and cover --help"
exit "$failed"
