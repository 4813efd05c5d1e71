#!/usr/bin/env bash
# Makes the Debian package from this build, unpacks it into a scratch root
# and starts the game from there: the launcher, the program, its assets
# beside it, the desktop entry, the icon and the declared dependencies.
#   deb_installs_and_starts.sh BUILD_DIR
set -euo pipefail
build="$1"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then echo "skipped: $tool is not installed"; exit 77; fi
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb="$(ls "$scratch"/out/brasswick_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libsdl2 libbullet fonts-dejavu-core fonts-droid-fallback fonts-symbola; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
[[ "$(dpkg-deb -f "$deb" Section)" == games ]] || fail "section"

root="$scratch/root"
dpkg -x "$deb" "$root"
for f in usr/games/brasswick usr/lib/brasswick/brasswick usr/share/brasswick/assets/scenes/Menu.json \
         usr/share/brasswick/assets/templates/catalogue.json usr/share/brasswick/assets/shaders \
         usr/share/applications/brasswick.desktop usr/share/icons/hicolor/scalable/apps/brasswick.svg; do
  [[ -e "$root/$f" ]] || fail "missing $f"
done
grep -q '^Exec=brasswick$' "$root/usr/share/applications/brasswick.desktop" || fail "desktop entry's Exec"

# Started as from the menu: from the home folder, with the user's folders unset.
home="$scratch/home"
mkdir -p "$home"
run() { (cd "$home" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$root/usr/games/brasswick" "$@"); }
run --headless --scene Menu --frames 5 >"$scratch/run.log" 2>&1 || { cat "$scratch/run.log"; fail "the game from the package"; }
grep -q '\[error\]' "$scratch/run.log" && { cat "$scratch/run.log"; fail "errors in the log"; }
[[ -d "$home/.local/share/brasswick" ]] || fail "no data folder in the user's home"

# The scenes come from the package, not from the tree it was built from.
rm "$root/usr/share/brasswick/assets/scenes/Menu.json"
if run --headless --scene Menu --frames 5 >"$scratch/run2.log" 2>&1; then
  cat "$scratch/run2.log"; fail "started Menu without the package's Menu scene"
fi
echo "ok: $(basename "$deb") installs and starts"
