#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs the Debian package from the Linux build (scripts/test.sh builds it) and has lintian check it:
# any error fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TACTIKO_BUILD_DIR:-build}
scripts/deps.sh
rm -f "$dir"/tactiko_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/tactiko_*.deb)
dpkg-deb -c "$deb" | grep '/usr/share/doc/tactiko/copyright$' >/dev/null || { echo "$deb lacks its copyright file" >&2; exit 1; }
# lintian warns against running as root; the check itself is the same.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if grep -q '^E:' <<<"$report"; then echo "lintian reports errors on $deb" >&2; exit 1; fi
echo "package check: $deb"
