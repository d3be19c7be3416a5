#!/bin/bash
# Runs a command inside a private D-Bus session whose Secret Service is
# gnome-keyring, with an unlocked login keyring in a throwaway HOME, and marks
# the run with BRISVANE_TEST_SECRET_SERVICE=1. Nothing of the machine's own
# session, keyring or HOME is touched; the daemon ends with the session.
set -u
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" \
  XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" BRISVANE_TEST_SECRET_SERVICE=1
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- bash -c \
  'printf %s pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "$@"' bash "$@"
