#!/usr/bin/env bash
# Builds the Debian package of this build with cpack and checks it: runtime
# packages only among its dependencies, and no lintian error.
#   check_deb.sh BUILD_DIR
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
deb="$(ls "$out"/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# Development packages, test tools and build tools have no place there.
if grep -Eq -- '-dev\b|googletest|libgtest|libbenchmark|cmake|ninja|clang|lame|xvfb' <<<"$depends"; then
  echo "a build or test package among the dependencies" >&2
  exit 1
fi
grep -q libqt6widgets6 <<<"$depends"
contents="$(dpkg-deb -c "$deb")"
for f in usr/bin/varlo-player usr/bin/varlo-tag usr/lib/varlo-player/varlo-player \
  usr/lib/varlo-player/varlo-web-fetch usr/share/applications/org.varloplayer.VarloPlayer.desktop \
  usr/share/metainfo/org.varloplayer.VarloPlayer.metainfo.xml usr/share/man/man1/varlo-player.1.gz; do
  grep -q " \./$f\$" <<<"$contents" || { echo "missing from the package: $f" >&2; exit 1; }
done
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (scripts/test installs it); not checked"
  exit 0
fi
# lintian dislikes running as root but works; its errors fail the test.
report="$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true)"
echo "$report"
! grep -q '^E:' <<<"$report"
