#!/usr/bin/env bash
# Builds ZAMORAX and starts it on a fresh copy of the bundled sample folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
# An 8.3 name, so the path line shows it as it is rather than by an alias.
work=$(mktemp -d "${TMPDIR:-/tmp}/zamdemo.XXX")
python3 samples/make_samples.py "$work"
echo "Sample folder: $work" >&2
cd "$work"
exec "$OLDPWD/build/zamorax"
