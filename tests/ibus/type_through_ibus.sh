#!/usr/bin/env bash
# End to end through IBus: starts a private X server, D-Bus session and
# ibus-daemon that knows only Ferrolune's component (its exec line pointed
# at the engine in the build tree), opens a GTK 3 text view that uses the
# IBus input-method module, types the keys of a Smart Mandarin sentence
# with xdotool, waits for the converted sentence in the view's preedit,
# opens the candidate list and saves the screen as
# OUT/ibus-typing.png, then commits with Enter and checks the text view.
# With Caps Lock on, a letter commits a composed syllable and goes to the
# view. Last it types one more syllable and moves the focus to another view:
# losing the focus commits the composition to the view that had it.
# Back in the first view, Traditional Bopomofo chosen in the settings file
# takes effect at the next key. Then the engine's settings command opens
# the settings dialog.
#   type_through_ibus.sh ENGINE COMPONENT_XML MODEL TEXT_WINDOW OUT
# Exits 77 (skipped) only when ibus-daemon cannot start here; every wait
# has a time limit.
set -euo pipefail

keys='ji3ap7rup wu0 fm4ej/ m06'
expected='我們今天去公園'

if [ "${1:-}" != "--inside" ]; then
  exec timeout -k 10 240 xvfb-run -a -s "-screen 0 800x480x24" \
    dbus-run-session -- "$0" --inside "$@"
fi
shift
engine=$1 component=$2 model=$3 text_window=$4 out=$5

scratch=$(mktemp -d)
window_pid=""
daemon_pid=""
panel_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  [ -n "$panel_pid" ] && kill "$panel_pid" 2>/dev/null || true
  ibus exit >/dev/null 2>&1 || true
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND every 0.2 s until
# it succeeds; fails with DESCRIPTION when the time is up.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "timed out after ${seconds} s waiting for $what" >&2
      return 1
    fi
    sleep 0.2
  done
}

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
mkdir -p "$HOME" "$scratch/component"
sed "s|<exec>.*</exec>|<exec>$engine --ibus --model $model</exec>|" "$component" \
  >"$scratch/component/ferrolune.xml"
export IBUS_COMPONENT_PATH="$scratch/component"
export GTK_IM_MODULE=ibus NO_AT_BRIDGE=1
# IBus's panel draws the candidate list; it reads the engines to offer
# from GSettings, kept here in a key file inside the scratch HOME.
export GSETTINGS_BACKEND=keyfile
gsettings set org.freedesktop.ibus.general preload-engines "['ferrolune']"

ibus-daemon --xim --panel=disable --config=disable --cache=none >"$scratch/daemon.log" 2>&1 &
daemon_pid=$!
if ! wait_for 30 "ibus-daemon" ibus address; then
  cat "$scratch/daemon.log" >&2
  echo "SKIPPED: ibus-daemon cannot start on this machine" >&2
  exit 77
fi
wait_for 30 "the Ferrolune engine to be listed" sh -c 'ibus list-engine | grep -qw ferrolune'
/usr/libexec/ibus-ui-gtk3 >"$scratch/panel.log" 2>&1 &
panel_pid=$!

"$text_window" --text-file "$scratch/text" --preedit-file "$scratch/preedit" --screenshot "$out/ibus-typing.png" >"$scratch/window.log" 2>&1 &
window_pid=$!
wait_for 30 "the text window" grep -q '^window ' "$scratch/window.log"
wid=$(sed -n 's/^window //p' "$scratch/window.log" | head -n 1)
xdotool windowfocus --sync "$wid"
wait_for 15 "the text view's focus" grep -q '^focused' "$scratch/window.log"
wait_for 30 "IBus to switch to Ferrolune" sh -c 'ibus engine ferrolune && [ "$(ibus engine)" = ferrolune ]'
# The engine program may still be starting: a probe key that reaches the
# text view means it is not taking keys yet. Backspace removes the probe
# from the composition or from the view.
probe() {
  xdotool key j
  sleep 0.5
  local reached=0
  [ -s "$scratch/text" ] && reached=1
  xdotool key BackSpace
  sleep 0.3
  [ "$reached" -eq 0 ]
}
wait_for 30 "Ferrolune to take the keys" probe
wait_for 5 "the probe to be gone" test ! -s "$scratch/text"

rm -f "$out/ibus-typing.png"
xdotool type --delay 60 "$keys"
wait_for 15 "the sentence in the preedit" grep -qxF "$expected" "$scratch/preedit"
# Left and Down: the words over the last syllable, in the panel.
xdotool key --delay 200 Left Down
sleep 1
kill -USR1 "$window_pid"
wait_for 15 "the screenshot" grep -q '^saved' "$scratch/window.log"
if ! kill -0 "$panel_pid" 2>/dev/null; then
  cat "$scratch/panel.log" >&2
  echo "IBus's panel, which draws the candidates, has stopped" >&2
  exit 1
fi
xdotool key --delay 200 Escape Return
wait_for 20 "the committed text" grep -qF "$expected" "$scratch/text"
check_text() {
  local text
  text=$(cat "$scratch/text")
  if [ "$text" != "$1" ]; then
    echo "text view holds '$text', expected '$1'" >&2
    exit 1
  fi
}
check_text "$expected"
echo "committed $expected through IBus; screenshot $out/ibus-typing.png"

# Caps Lock: a letter commits the composition and reaches the view itself.
xdotool type --delay 60 'ji3'
wait_for 10 "the syllable in the preedit" grep -qxF '我' "$scratch/preedit"
xdotool key --delay 100 Caps_Lock a Caps_Lock
wait_for 10 "the letter after the composition" grep -qF "${expected}我A" "$scratch/text"
check_text "${expected}我A"
echo "Caps Lock committed 我 and passed A on"

xdotool type --delay 60 'ji3'
wait_for 10 "the syllable in the preedit" grep -qxF '我' "$scratch/preedit"
check_text "${expected}我A"
kill -USR2 "$window_pid"
wait_for 10 "the focus to move" grep -q '^moved' "$scratch/window.log"
wait_for 10 "the composition committed on focus out" grep -qF "${expected}我A我" "$scratch/text"
check_text "${expected}我A我"
echo "focus out committed 我"

# Back in the first view, with Traditional Bopomofo chosen in the
# settings: the next key restarts the session in that method, where a
# syllable opens a list and the selection key 1 commits its first entry.
kill -USR2 "$window_pid"
wait_for 10 "the focus to come back" sh -c "[ \$(grep -c '^moved' '$scratch/window.log') -ge 2 ]"
mkdir -p "$HOME/.tovu/config"
printf '{"method":"traditional"}\n' >"$HOME/.tovu/config/ferrolune.json"
xdotool type --delay 60 'ji3'
sleep 0.5
check_text "${expected}我A我"
xdotool key 1
wait_for 10 "Traditional Bopomofo's choice" grep -qF "${expected}我A我我" "$scratch/text"
check_text "${expected}我A我我"
echo "changed settings restarted the session in Traditional Bopomofo"

"$engine" --setup >"$scratch/setup.log" 2>&1 &
setup_pid=$!
wait_for 20 "the settings dialog" xdotool search --name '晴川音鍵設定'
kill "$setup_pid"
echo "the settings dialog opened"
