#!/usr/bin/env bash
# SPDX-FileCopyrightText: the Tenseki developers
# SPDX-License-Identifier: Apache-2.0
#
# Every option `tenseki-cli COMMAND --help` names appears in the manual page,
# under that command's section.
#   man_options.sh TENSEKI-CLI MAN-PAGE
set -euo pipefail
cli="$1" page="$2"
failures=0
commands="$("$cli" --help | sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p')"
[ -n "$commands" ] || { echo "FAIL: no commands in tenseki-cli --help" >&2; exit 1; }
for command in $commands; do
  # The command's section: from ".SS command" to the next section; roff writes
  # each hyphen of an option as "\-".
  section="$(awk -v c="$command" '$0 == ".SS " c {on = 1; next} /^\.S[SH] / {on = 0} on' "$page" |
             sed 's/\\-/-/g')"
  [ -n "$section" ] || { echo "FAIL: $page has no section for $command" >&2; failures=$((failures + 1)); continue; }
  for option in $("$cli" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [ "$option" = --help ] && continue
    grep -q -- "$option\\b" <<<"$section" ||
      { echo "FAIL: $page: $command lacks $option" >&2; failures=$((failures + 1)); }
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "every option of tenseki-cli's --help is in $page"
