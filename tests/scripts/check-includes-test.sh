#!/usr/bin/env bash
# The include check on a small tree of its own: a clean tree passes; an
# include across a forbidden edge, a banned library header, a folder missing
# from the table and a cycle in the table each fail with file and line.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

write_rules() {
  cat >"$tree/ARCHITECTURE.md" <<RULES
## Folders
| folder | owns | may include |
|---|---|---|
| \`engine/core\` | basics | - |
| \`engine/widgets\` | widgets | \`engine/core\` |
| \`game/play\` | cards | \`engine/*\` $1 |
## Libraries
| layer | must not include |
|---|---|
| \`game\` | \`SDL*\` \`SDL2/*\` |
RULES
}
expect() {  # expect WANT_RC PATTERN...
  local want=$1 out rc=0
  shift
  out=$("$check" --root "$tree" 2>&1) || rc=$?
  if [ "$rc" -ne "$want" ]; then echo "exit $rc, wanted $want:"; echo "$out"; exit 1; fi
  for p in "$@"; do
    grep -qF -- "$p" <<<"$out" || { echo "missing \"$p\" in:"; echo "$out"; exit 1; }
  done
}

mkdir -p "$tree/engine/core" "$tree/engine/widgets" "$tree/game/play"
printf '#include <vector>\n#include "Near.h"\n' >"$tree/engine/core/Log.cpp"
printf '#include "engine/core/Log.h"\n' >"$tree/engine/widgets/Button.cpp"
printf '#include "engine/widgets/Button.h"\n#include "engine/core/Log.h"\n' >"$tree/game/play/Card.cpp"
write_rules ""
expect 0

printf '#include "engine/widgets/Button.h"\n' >>"$tree/engine/core/Log.cpp"
printf '\n#include <SDL2/SDL.h>\n' >>"$tree/game/play/Card.cpp"
mkdir -p "$tree/engine/secret" && touch "$tree/engine/secret/X.h"
expect 1 "engine/core/Log.cpp:3: engine/core may not include engine/widgets/Button.h" \
  "game/play/Card.cpp:4: game must not include <SDL2/SDL.h>" \
  "engine/secret/X.h: folder engine/secret is not in ARCHITECTURE.md's folder table"
[ "$("$check" --root "$tree" 2>/dev/null | grep -c 'SDL2/SDL.h')" -eq 1 ] || { echo "one fault reported twice"; exit 1; }

rm -rf "$tree/engine/secret"
sed -i '$d' "$tree/engine/core/Log.cpp"
sed -i '$d' "$tree/game/play/Card.cpp"
sed -i 's/| `engine\/core` | basics | - |/| `engine\/core` | basics | `game\/play` |/' "$tree/ARCHITECTURE.md"
expect 1 "the allowed includes form a cycle"
echo "check-includes: all cases behave"
