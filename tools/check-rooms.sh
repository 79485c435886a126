#!/usr/bin/env bash
# The design's units (include/, src/) reach the additions only through their
# sockets: no file there names a feature, a feature's window or layer, its
# header or its menu items. Every type, header and menu identifier that
# features/ declares is looked for; each one found is printed, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

names=$(
  {
    # Definitions, not the forward declarations of the design's own types.
    grep -rhE '^(class|struct|enum class) [A-Z][A-Za-z0-9_]*[^;]*$' features --include='*.h' |
      sed -E 's/^(class|struct|enum class) ([A-Za-z0-9_]+).*/\2/'
    grep -rhoE '^extern const [a-z]+ [A-Za-z_][A-Za-z0-9_]*' features --include='*.h' | awk '{print $NF}'
    find features -name '*.h' -printf '%f\n' | sed 's/\.h$//'
  } | sort -u
)
if [ -z "$names" ]; then
  echo "rooms: nothing declared under features/" >&2
  exit 1
fi
pattern=$(echo "$names" | paste -sd'|')
if grep -rnwE "$pattern" include src; then
  echo "rooms: the lines above name what features/ declares; reach it through a socket (include/feature.h)" >&2
  exit 1
fi
echo "rooms: include/ and src/ name none of the $(echo "$names" | wc -l) names features/ declares"
