#!/usr/bin/env bash
# Installs the IBus engine's part of the build into a scratch prefix and
# checks where the files land: the program in libexec, the component file
# in share/ibus/component naming that program and the model installed
# under the same prefix, and that the installed program runs (with the
# engine library of the build, which this part does not install).
#   install_check.sh IBUS_BUILD_DIR LIBRARY_DIR
set -euo pipefail
build=$1 library_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
engine="$prefix/libexec/ibus-engine-ferrolune"
component="$prefix/share/ibus/component/ferrolune.xml"
test -x "$engine" || { echo "missing $engine" >&2; exit 1; }
test -s "$component" || { echo "missing $component" >&2; exit 1; }
grep -qF "<exec>$engine --ibus --model $prefix/share/tovu/ferrolune/ZezAri.db</exec>" "$component" \
  || { echo "unexpected exec line in $component:" >&2; grep exec "$component" >&2; exit 1; }
grep -qF "<setup>$engine --setup</setup>" "$component" || { echo "no setup line in $component" >&2; exit 1; }
grep -qF "<name>ferrolune</name>" "$component" || { echo "no engine named ferrolune" >&2; exit 1; }
LD_LIBRARY_PATH="$library_dir" "$engine" --version
echo "installed $engine and $component"
