#!/usr/bin/env bash
# Makes the Debian package of this build with the project's own packaging
# (debian/): the build installs as dh_auto_install would, then the steps that
# dpkg-buildpackage runs after the install make the .deb. Checks that the
# changelog gives the project's version, that only runtime packages are among
# the dependencies, that the files are in place, and that lintian --pedantic
# finds no error or warning. The whole dpkg-buildpackage, which compiles and
# tests everything once more, is the packagers' (README).
#   check_deb.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
src="$1"
build="$2"
version="$3"
for tool in dh dpkg-parsechangelog lintian; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed (scripts/setup test installs it); not checked"
    exit 77
  }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
changelog_version="$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)"
if [ "$changelog_version" != "$version" ]; then
  echo "debian/changelog gives $changelog_version, the project $version" >&2
  exit 1
fi
tree="$work/varlo-player-$version"
mkdir -p "$tree"
cp -r "$src/debian" "$tree/"
DESTDIR="$tree/debian/varlo-player" cmake --install "$build" --prefix /usr >"$work/install.log"
cd "$tree"
# The steps dh runs for the binary package once the files are installed.
mapfile -t steps < <(dh binary --no-act | sed 's/^ *//' | sed '1,/^dh_auto_install/d')
[ ${#steps[@]} -gt 0 ] || { echo "dh lists no steps after the install" >&2; exit 1; }
for step in "${steps[@]}"; do
  eval "$step" >>"$work/dh.log" 2>&1 || { cat "$work/dh.log" >&2; echo "failed: $step" >&2; exit 1; }
done
deb="$(ls "$work"/varlo-player_"$version"_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
# Development packages, test tools and build tools have no place there.
if grep -Eq -- '-dev\b|googletest|libgtest|libbenchmark|cmake|ninja|clang|lame|xvfb' <<<"$depends"; then
  echo "a build or test package among the dependencies" >&2
  exit 1
fi
grep -q libqt6widgets6 <<<"$depends"
dpkg-deb -f "$deb" Recommends | grep -q qt6-wayland
# Qt's own Hebrew for the standard buttons and dialogs.
dpkg-deb -f "$deb" Recommends | grep -q qt6-translations-l10n
contents="$(dpkg-deb -c "$deb")"
for f in usr/bin/varlo-player usr/bin/varlo-tag usr/lib/varlo-player/varlo-player \
  usr/lib/varlo-player/varlo-web-fetch usr/share/applications/org.varloplayer.VarloPlayer.desktop \
  usr/share/metainfo/org.varloplayer.VarloPlayer.metainfo.xml usr/share/man/man1/varlo-player.1.gz \
  usr/share/doc/varlo-player/copyright usr/share/doc/varlo-player/changelog.gz \
  usr/share/doc/varlo-player/readme.html usr/share/varlo-player/translations/varlo-player_he.qm; do
  grep -q " \./$f\$" <<<"$contents" || { echo "missing from the package: $f" >&2; exit 1; }
done
# lintian dislikes running as root but works. The compiler's flags are this
# build's, not the package build's, so only errors and warnings fail here.
report="$(lintian --pedantic --display-info --tag-display-limit 0 "$deb" 2>&1 |
  grep -v 'root privileges' || true)"
echo "$report"
! grep -q '^[EW]:' <<<"$report"
