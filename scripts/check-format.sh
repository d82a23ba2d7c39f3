#!/usr/bin/env bash
# The tree's C++ sources as the project's .clang-format writes them: any difference fails, and
# the files that differ are named. Run `clang-format -i` on them to mend it.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(find . \( -path ./build -o -path ./fuzz/corpus -o -path ./.git \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.hpp' \) -print | sort)
[ ${#files[@]} -gt 0 ] || { echo "no sources found"; exit 1; }
status=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" > /dev/null 2>&1; then
    echo "not formatted: $f"
    status=1
  fi
done
[ $status -eq 0 ] && echo "format OK: ${#files[@]} files"
exit $status
