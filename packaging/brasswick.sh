#!/bin/sh
# Starts the installed game in the player's data folder, so that saves
# (Assets/SavePc/ below the working folder) land there; preferences go to the
# config folder on their own. File options keep naming files as seen from
# where the game was started.
set -eu
exe="$(dirname "$0")/../lib/brasswick/brasswick"
caller="$PWD"
data="${XDG_DATA_HOME:-$HOME/.local/share}/brasswick"
mkdir -p "$data"

expect_path=0
for a in "$@"; do
  shift
  if [ "$expect_path" = 1 ]; then
    case "$a" in /*) ;; *) a="$caller/$a" ;; esac
  fi
  expect_path=0
  case "$a" in --script|--log|--prefs|--screenshot|--assets|--frame-stats) expect_path=1 ;; esac
  set -- "$@" "$a"
done

cd "$data"
exec "$exe" "$@"
