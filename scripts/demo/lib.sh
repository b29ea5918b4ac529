# Helpers of scripts/run (sourced). Expect: root, bin, build.
# Every process started here is recorded in DEMO_PIDS and stopped by demo_stop,
# by PID only. Every wait has a time-out.

DEMO_PIDS=()
DEMO_STEP=""

demo_say() { printf '[demo] %s\n' "$*"; }

demo_fail() {
  printf '[demo] FAILED at step "%s": %s\n' "$DEMO_STEP" "$*" >&2
  exit 1
}

demo_step() {
  DEMO_STEP="$1"
  demo_say "$1"
}

demo_stop() {
  local i pid
  for ((i = ${#DEMO_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${DEMO_PIDS[$i]}"
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${DEMO_PIDS[@]}"; do
    for _ in $(seq 1 30); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  DEMO_PIDS=()
}

demo_prepare_dir() {
  rm -rf "$1"
  mkdir -p "$1"
}

# demo_wait SECONDS CMD...: runs CMD every half second until it succeeds.
demo_wait() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.5
  done
}

demo_need() {
  local missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "$bin/$tool" ] || missing+=("$tool")
  done
  [ "${#missing[@]}" -eq 0 ] || demo_fail "missing: ${missing[*]} (scripts/setup-deps installs the packages; build the targets)"
}

# demo_start_xvfb WxHxD: starts a private X server; sets DEMO_DISPLAY.
demo_start_xvfb() {
  local fifo display=""
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset +extension RANDR +extension XTEST 3>"$fifo" >/dev/null 2>&1 &
  DEMO_PIDS+=($!)
  read -r -t 15 display <"$fifo" || true
  rm -f "$fifo"
  [ -n "$display" ] || demo_fail "Xvfb did not start"
  DEMO_DISPLAY=":$display"
  if command -v openbox >/dev/null 2>&1; then
    DISPLAY="$DEMO_DISPLAY" openbox >/dev/null 2>&1 &
    DEMO_PIDS+=($!)
    # A window mapped while the manager is still starting can stay unmanaged
    # and unseen: wait until it announces itself on the root window.
    demo_wait 30 demo_wm_ready "$DEMO_DISPLAY" || demo_fail "the window manager did not start on $DEMO_DISPLAY"
  fi
}

demo_wm_ready() {
  DISPLAY="$1" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# demo_start_server DIR: initialises and starts talvion-server on 127.0.0.1 (free
# port); writes the clients' configuration. Sets DEMO_URL, DEMO_CERT, DEMO_CONFIG,
# DEMO_SERVER_PID, DEMO_SERVER_LOG.
demo_start_server() {
  local dir="$1" port=""
  demo_need talvion-server
  "$bin/talvion-server" init --data-dir "$dir/server" >"$dir/server-init.txt" 2>&1 || demo_fail "talvion-server init: $(cat "$dir/server-init.txt")"
  DEMO_CERT="$dir/server/tls/cert.pem"
  [ -f "$DEMO_CERT" ] || demo_fail "no certificate at $DEMO_CERT"
  DEMO_SERVER_LOG="$dir/server.log"
  "$bin/talvion-server" serve --data-dir "$dir/server" --listen 127.0.0.1:0 >"$dir/server.out" 2>"$DEMO_SERVER_LOG" &
  DEMO_SERVER_PID=$!
  DEMO_PIDS+=($DEMO_SERVER_PID)
  demo_wait 30 grep -q '^listening on https://127.0.0.1:' "$dir/server.out" || demo_fail "the server did not listen (log $DEMO_SERVER_LOG)"
  port=$(sed -n 's|^listening on https://127.0.0.1:\([0-9]*\).*|\1|p' "$dir/server.out" | head -1)
  DEMO_URL="https://127.0.0.1:$port"
  DEMO_CONFIG="$dir/config.json"
  cat >"$DEMO_CONFIG" <<EOF
{
  "signalling_url": "$DEMO_URL/socket/websocket",
  "server_root": "$DEMO_URL",
  "site": "$DEMO_URL",
  "trusted_certificate": "$DEMO_CERT",
  "ice_local_addresses": ["127.0.0.1"]
}
EOF
}

# demo_app HOME DISPLAY LOG: one talvion-remote instance; HOME is its home
# folder too. Secrets go to the per-home file store (no session bus), the
# interface speaks English.
demo_app() {
  mkdir -p "$1"
  # A bus address that leads nowhere: no keyring prompt, no autolaunched bus.
  env -u QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS="unix:path=$1/no-bus" LANG=en_US.UTF-8 LANGUAGE=en \
    HOME="$1" TALVION_HOME="$1" TALVION_CONFIG="$DEMO_CONFIG" DISPLAY="$2" \
    "$bin/talvion-remote" >"$3" 2>&1 &
  DEMO_PIDS+=($!)
}

demo_grab() { # DISPLAY FILE [SCALE]
  DISPLAY="$1" QT_QPA_PLATFORM=xcb "$bin/talvion-e2e-desk" grab "$2" ${3:-} >/dev/null 2>&1
}

# demo_read_credentials DISPLAY DIR: reads the ID and password from the host's
# screen (OCR). Sets DEMO_ID and DEMO_PASSWORD.
demo_read_credentials() {
  local shot="$2/host-ocr.png" text psm
  demo_grab "$1" "$shot" || return 1
  # White digits on the orange card: OCR reads them from a copy where only
  # near-white text is kept, as dark on light. The ID is "ddd ddd ddd", the
  # password the next line of six digits.
  "$bin/talvion-e2e-desk" invert "$shot" "$2/host-ocr-inv.png" || return 1
  : >"$2/host-ocr.txt"
  for psm in 3 11 6; do
    text=$(tesseract "$2/host-ocr-inv.png" - --psm "$psm" 2>/dev/null) || continue
    printf '%s\n' "$text" >>"$2/host-ocr.txt"
    DEMO_ID=$(printf '%s\n' "$text" | awk '/^ *[0-9][0-9][0-9] [0-9][0-9][0-9] [0-9][0-9][0-9] *$/ {gsub(/[^0-9]/, ""); print; exit}')
    DEMO_PASSWORD=$(printf '%s\n' "$text" | awk 'f && /^ *[0-9][0-9][0-9][0-9][0-9][0-9] *$/ {gsub(/[^0-9]/, ""); print; exit} /^ *[0-9][0-9][0-9] [0-9][0-9][0-9] [0-9][0-9][0-9] *$/ {f=1}')
    [[ "$DEMO_ID" =~ ^[0-9]{9}$ ]] && [[ "$DEMO_PASSWORD" =~ ^[0-9]{6}$ ]] && return 0
  done
  return 1
}

# demo_stored_credentials HOME: the ID and password an instance keeps in its
# own secret file (0600, TALVION_HOME/data/secrets.json): "ID PASSWORD".
demo_stored_credentials() {
  "$bin/talvion-e2e-desk" credentials "$1/data/secrets.json" 2>/dev/null
}

# demo_find_words DISPLAY DIR "W1 W2 ..." [light]: where a run of words stands on
# the screen, by OCR: "x-centre y-centre left" of the first word. OCR misses
# words now and then: the screen is read at two sizes and two page layouts.
# "light": the words are white on an orange ground (chat bubbles, headers; read
# from a copy where only such text is kept, as black on white).
demo_find_words() {
  local shot="$2/find.png" scale psm found
  for scale in 1 2; do
    demo_grab "$1" "$shot" "$scale" || return 1
    if [ "${4:-}" = light ]; then
      "$bin/talvion-e2e-desk" lift "$shot" "$shot" ff5f15 || return 1
    fi
    for psm in 11 3; do
      found=$(tesseract "$shot" - --psm "$psm" tsv 2>/dev/null | awk -F'\t' -v words="$3" -v s="$scale" '
        BEGIN { n = split(words, w, " ") }
        $1 == 5 {
          line = $3 "." $4 "." $5
          if (line != last) { k = 0; last = line }
          if ($12 != w[k + 1]) k = 0
          if ($12 == w[k + 1]) {
            if (k == 0) { x = ($7 + $9 / 2) / s; y = ($8 + $10 / 2) / s; l = $7 / s }
            k++
            if (k == n) { printf "%d %d %d\n", x, y, l; exit }
          }
        }')
      if [ -n "$found" ]; then
        printf '%s\n' "$found"
        return 0
      fi
    done
  done
  return 1
}

# demo_color DISPLAY FILE RRGGBB: "x y count" of a colour on the screen.
demo_color() {
  demo_grab "$1" "$2" || return 1
  "$bin/talvion-e2e-desk" find "$2" "$3" 2>/dev/null
}

# True when the screen shows the desk's four blocks in their places.
demo_pattern_seen() { # DISPLAY FILE
  local r g b y
  r=($(demo_color "$1" "$2" ff0000)) || return 1
  g=($("$bin/talvion-e2e-desk" find "$2" 00ff00)) || return 1
  b=($("$bin/talvion-e2e-desk" find "$2" 0000ff)) || return 1
  y=($("$bin/talvion-e2e-desk" find "$2" ffff00)) || return 1
  DEMO_RED=("${r[@]}")
  [ "${r[2]}" -gt 2000 ] && [ "${g[2]}" -gt 2000 ] && [ "${b[2]}" -gt 2000 ] && [ "${y[2]}" -gt 2000 ] &&
    [ "${r[0]}" -lt "${g[0]}" ] && [ "${b[0]}" -lt "${y[0]}" ] && [ "${r[1]}" -lt "${b[1]}" ] && [ "${g[1]}" -lt "${y[1]}" ]
}

# demo_stop_one PID: stops one process started here before the end.
demo_stop_one() {
  local pid="$1" i
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for i in "${!DEMO_PIDS[@]}"; do
    [ "${DEMO_PIDS[$i]}" = "$pid" ] && unset 'DEMO_PIDS[i]'
  done
  DEMO_PIDS=("${DEMO_PIDS[@]}")
}

demo_report_has() { grep -qF -- "$2" "$1" 2>/dev/null; }

# demo_menu_entry VIEWER_DISPLAY SHOTS N: opens the viewer's side menu (the
# viewer is 1280 wide) and clicks its N-th entry (0: close). Entries are 32
# pixels apart under the tab.
demo_menu_entry() {
  local vd="$1" shots="$2" n="$3" tab=() column=() bands=()
  demo_grab "$vd" "$shots/menu.png" || return 1
  # Closed, only the tab shows at the right edge; open, the orange column of
  # entries runs down under it and the tab stands out to its left.
  column=($("$bin/talvion-e2e-desk" find "$shots/menu.png" ff5f15 1232 220 1280 400)) || true
  if [ "${column[2]:-0}" -gt 2000 ]; then
    tab=($("$bin/talvion-e2e-desk" find "$shots/menu.png" ff5f15 1180 40 1230 200)) || return 1
  else
    tab=($("$bin/talvion-e2e-desk" find "$shots/menu.png" ff5f15 1180 40 1280 200)) || return 1
    DISPLAY="$vd" xdotool mousemove "${tab[0]}" "${tab[1]}" click 1
  fi
  demo_wait 10 eval 'demo_grab "$vd" "$shots/menu.png" &&
    bands=($("$bin/talvion-e2e-desk" bands "$shots/menu.png" ffffff 1232 $((tab[1] + 18)) 1280 400)) &&
    [ "${#bands[@]}" -gt 2 ]' || return 1
  DISPLAY="$vd" xdotool mousemove 1255 $((bands[0] + 32 * n)) click 1
}

# demo_chat WORK VIEWER_DISPLAY HOST_DISPLAY SHOTS: a message from the viewer's
# chat (fifth menu entry) shows on the host's window, the host's answer on the
# viewer's chat.
demo_chat() {
  local work="$1" vd="$2" hd="$3" shots="$4" head=() pos="" ground=() wx wy cy cl
  demo_step "chat from the viewer"
  demo_menu_entry "$vd" "$shots" 4 || { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "the viewer's menu did not open"; }
  # The dialog: an orange header over the list, the field at its foot.
  demo_wait 10 eval 'demo_grab "$vd" "$shots/chat.png" &&
    head=($("$bin/talvion-e2e-desk" find "$shots/chat.png" ff5f15 60 80 1180 760)) && [ "${head[2]}" -gt 5000 ]' ||
    { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "the chat did not open on the viewer"; }
  DISPLAY="$vd" xdotool mousemove $((head[0] - 40)) $((head[1] + 391)) click 1
  sleep 0.5
  DISPLAY="$vd" xdotool type --delay 60 "hello host"
  DISPLAY="$vd" xdotool key Return
  demo_wait 20 eval 'demo_find_words "$vd" "$shots" "hello host" >/dev/null' ||
    { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "the viewer's chat does not show the message it sent"; }
  demo_step "chat on the host"
  # The person at the host brings Talvion Remote's window forward; the
  # viewer's message is a white-on-orange bubble of the connect screen's chat.
  DISPLAY="$hd" xdotool search --onlyvisible --name "^Talvion Remote" windowactivate >/dev/null 2>&1 || true
  demo_wait 30 eval 'demo_find_words "$hd" "$shots" "hello host" light >/dev/null' ||
    { demo_grab "$hd" "$shots/host-failed.png"; demo_fail "the host does not show the viewer's chat message (screen $shots/host-failed.png)"; }
  demo_step "chat answer from the host"
  # The field lies under the conversation, a fixed distance below the
  # dialog's "Chat" title.
  demo_wait 10 eval 'pos=$(demo_find_words "$hd" "$shots" "Chat" light); [ -n "$pos" ]' ||
    { demo_grab "$hd" "$shots/host-failed.png"; demo_fail "no chat dialog on the host's screen"; }
  read -r _ cy cl <<<"$pos"
  DISPLAY="$hd" xdotool mousemove $((cl + 60)) $((cy + 391)) click 1
  sleep 0.5
  DISPLAY="$hd" xdotool type --delay 60 "hello viewer"
  DISPLAY="$hd" xdotool key Return
  demo_wait 20 eval 'demo_find_words "$hd" "$shots" "hello viewer" >/dev/null' ||
    { demo_grab "$hd" "$shots/host-failed.png"; demo_fail "the host's chat does not show the answer it sent"; }
  demo_grab "$hd" "$shots/chat-host.png"
  demo_step "chat answer on the viewer"
  # The answer is an orange bubble of the viewer's own chat (the host's
  # picture shows it too, but black on white).
  demo_wait 30 eval 'pos=$(demo_find_words "$vd" "$shots" "hello viewer" light) && read -r wx wy _ <<<"$pos" &&
    demo_grab "$vd" "$shots/answer.png" &&
    ground=($("$bin/talvion-e2e-desk" find "$shots/answer.png" ff5f15 $((wx - 30)) $((wy - 12)) $((wx + 30)) $((wy + 12)))) &&
    [ "${ground[2]}" -gt 300 ]' ||
    { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "the viewer does not show the host's answer"; }
  demo_grab "$vd" "$shots/chat-viewer.png"
}

# demo_drop WORK VIEWER_DISPLAY HOST_DISPLAY SHOTS: a file manager on the host
# shows the folder Inbox of the host's home; on the viewer a file is dragged
# from a small window onto the picture, over that file manager. The file must
# arrive in Inbox with the same SHA-256. Host points map to the viewer's
# screen through the red and yellow blocks seen on both screenshots.
demo_drop() {
  local work="$1" vd="$2" hd="$3" shots="$4" inbox file want got="" fm_pid drag_pid
  local hr=() hy=() vr=() vy=() WINDOW X Y WIDTH HEIGHT SCREEN hx hyy tx ty sx sy i
  demo_step "file drop on the host's folder"
  inbox="$work/host-home/Inbox"
  mkdir -p "$inbox" "$work/drop"
  file="$work/drop/talvion-drop.bin"
  head -c 300000 /dev/urandom >"$file"
  want=$(sha256sum "$file" | cut -d' ' -f1)
  env -u QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS="unix:path=$work/host-home/no-bus" HOME="$work/host-home" \
    DISPLAY="$hd" pcmanfm --new-win "$inbox" >"$work/pcmanfm.log" 2>&1 &
  fm_pid=$!
  DEMO_PIDS+=($fm_pid)
  demo_wait 30 eval 'eval "$(DISPLAY="$hd" xdotool search --onlyvisible --name "^Inbox\$" getwindowgeometry --shell 2>/dev/null)" && [ -n "${WIDTH:-}" ]' ||
    { demo_grab "$hd" "$shots/host-failed.png"; demo_fail "no file manager window showing Inbox on the host (log $work/pcmanfm.log)"; }
  # Where the file manager's folder view lies on the viewer's screen.
  hr=($("$bin/talvion-e2e-desk" find "$shots/host.png" ff0000)) && hy=($("$bin/talvion-e2e-desk" find "$shots/host.png" ffff00)) &&
    vr=($("$bin/talvion-e2e-desk" find "$shots/viewer.png" ff0000)) && vy=($("$bin/talvion-e2e-desk" find "$shots/viewer.png" ffff00)) ||
    demo_fail "the blocks are not on both screenshots"
  hx=$((X + WIDTH * 2 / 3))
  hyy=$((Y + HEIGHT * 3 / 5))
  tx=$((vr[0] + (hx - hr[0]) * (vy[0] - vr[0]) / (hy[0] - hr[0])))
  ty=$((vr[1] + (hyy - hr[1]) * (vy[1] - vr[1]) / (hy[1] - hr[1])))
  demo_say "file manager at $X,$Y ${WIDTH}x$HEIGHT on the host; dropping at $tx,$ty on the viewer (host $hx,$hyy)"
  DISPLAY="$vd" QT_QPA_PLATFORM=xcb "$bin/talvion-e2e-desk" drag "$file" >"$work/drag.out" 2>&1 &
  drag_pid=$!
  DEMO_PIDS+=($drag_pid)
  demo_wait 20 grep -q "drag window ready" "$work/drag.out" || demo_fail "the drag window did not open"
  demo_wait 20 eval 'eval "$(DISPLAY="$vd" xdotool search --onlyvisible --name "^Talvion Drag Source\$" getwindowgeometry --shell 2>/dev/null)" && [ -n "${WIDTH:-}" ]' ||
    demo_fail "the drag window is not on the viewer's screen"
  sx=$((X + WIDTH / 2))
  sy=$((Y + HEIGHT / 2))
  # As a hand would: press, move in steps, rest over the place, release.
  DISPLAY="$vd" xdotool mousemove "$sx" "$sy"
  sleep 0.3
  DISPLAY="$vd" xdotool mousedown 1
  sleep 0.3
  for i in $(seq 1 20); do
    DISPLAY="$vd" xdotool mousemove $((sx + (tx - sx) * i / 20)) $((sy + (ty - sy) * i / 20))
    sleep 0.05
  done
  for i in 1 2 3; do
    DISPLAY="$vd" xdotool mousemove $((tx + i)) "$ty"
    sleep 0.3
  done
  DISPLAY="$vd" xdotool mouseup 1
  demo_wait 10 grep -q "drag ended" "$work/drag.out" ||
    { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "the drag did not end on the viewer (see $work/drag.out)"; }
  demo_say "viewer's drag: $(grep "drag ended" "$work/drag.out")"
  demo_wait 60 eval '[ -f "$inbox/talvion-drop.bin" ] && got=$(sha256sum "$inbox/talvion-drop.bin" | cut -d" " -f1) && [ "$got" = "$want" ]' ||
    { demo_grab "$hd" "$shots/host-failed.png"; demo_grab "$vd" "$shots/viewer-failed.png"
      demo_fail "the dropped file did not arrive in $inbox (found: $(ls -A "$inbox" | tr '\n' ' '))"; }
  demo_grab "$hd" "$shots/drop-host.png"
  demo_stop_one "$drag_pid"
  demo_stop_one "$fm_pid"
  DEMO_DROP_SHA="$got"
}

# demo_close_session WORK VIEWER_DISPLAY HOST_DISPLAY SHOTS: opens the
# viewer's side menu by its orange tab, presses its first entry (close) and
# "Disconnect" in the menu that follows; then the viewer is back on its
# connect screen and the host's own window is still shown.
demo_close_session() {
  local work="$1" vd="$2" hd="$3" shots="$4" item=""
  demo_step "close the session"
  demo_menu_entry "$vd" "$shots" 0 ||
    { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "the viewer's menu did not open"; }
  demo_wait 10 eval 'item=$(demo_find_words "$vd" "$shots" "Disconnect"); [ -n "$item" ]' ||
    { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "no Disconnect item after the close entry"; }
  read -r ix iy _ <<<"$item"
  DISPLAY="$vd" xdotool mousemove "$ix" "$iy" click 1
  demo_wait 60 eval 'demo_find_words "$vd" "$shots" "Control Remote Computer" >/dev/null' ||
    { demo_grab "$vd" "$shots/viewer-failed.png"; demo_fail "the viewer did not come back to its connect screen"; }
  demo_wait 30 eval 'DISPLAY="$hd" xdotool search --onlyvisible --name "^Talvion Remote" >/dev/null 2>&1' ||
    { demo_grab "$hd" "$shots/host-failed.png"; demo_fail "the host's window is not shown after the session"; }
  demo_grab "$vd" "$shots/viewer-closed.png"
}

# demo_run DIR: the whole demonstration.
demo_run() {
  local work="$1" headless=1 shots host_display viewer_display pos
  [ -n "${DISPLAY:-}" ] && [ -z "${TALVION_DEMO_HEADLESS:-}" ] && headless=""
  demo_need Xvfb xdotool xprop tesseract talvion-remote talvion-server talvion-e2e-desk
  [ -z "${TALVION_DEMO_DROP:-}" ] || demo_need pcmanfm
  demo_prepare_dir "$work"
  shots="$work/screens"
  mkdir -p "$shots"

  demo_step "control server"
  demo_start_server "$work"
  demo_say "server $DEMO_URL, log $DEMO_SERVER_LOG"

  demo_step "host instance"
  demo_start_xvfb 1280x720x24
  host_display="$DEMO_DISPLAY"
  demo_app "$work/host-home" "$host_display" "$work/host.log"
  # The host's screen shows its ID and password once it is logged in; the
  # instance also keeps them in its own secret file, which tells a misread.
  local stored=""
  demo_wait 120 eval 'stored=$(demo_stored_credentials "$work/host-home"); [ -n "$stored" ]' ||
    { demo_grab "$host_display" "$shots/host-failed.png"; demo_fail "the host did not log in (log $work/host.log, screen $shots/host-failed.png)"; }
  if demo_wait 60 demo_read_credentials "$host_display" "$shots"; then
    if [ "$DEMO_ID $DEMO_PASSWORD" = "$stored" ]; then
      DEMO_CREDENTIALS="read from its screen"
    else
      DEMO_CREDENTIALS="misread on its screen, taken from its secret file"
    fi
  else
    DEMO_CREDENTIALS="not readable on its screen (see $shots/host-ocr.txt), taken from its secret file"
  fi
  read -r DEMO_ID DEMO_PASSWORD <<<"$stored"
  demo_say "host ID $DEMO_ID (ID and password $DEMO_CREDENTIALS)"

  # The window the person shows comes up on top of the host's own window.
  demo_step "host desktop"
  DISPLAY="$host_display" QT_QPA_PLATFORM=xcb "$bin/talvion-e2e-desk" window --report "$work/host-desk.txt" >"$work/host-desk.out" 2>&1 &
  DEMO_PIDS+=($!)
  demo_wait 20 grep -q "desk window ready" "$work/host-desk.out" || demo_fail "the desk window did not open"
  demo_wait 20 demo_pattern_seen "$host_display" "$shots/host-probe.png" || demo_fail "the desk window is not on the host's screen"

  demo_step "viewer instance"
  if [ -n "$headless" ]; then
    demo_start_xvfb 1280x800x24
    viewer_display="$DEMO_DISPLAY"
  else
    viewer_display="$DISPLAY"
  fi
  demo_app "$work/viewer-home" "$viewer_display" "$work/viewer.log"
  if [ -z "$headless" ]; then
    echo
    echo "Connect to ID $DEMO_ID with password $DEMO_PASSWORD in the window that opened."
    echo "Host screen: $host_display. Ctrl-C stops everything."
    wait "${DEMO_PIDS[-1]}" || true
    return 0
  fi

  demo_step "viewer connect form"
  local pos=""
  demo_wait 120 eval 'pos=$(demo_find_words "$viewer_display" "$shots" "Control Remote Computer"); [ -n "$pos" ]' ||
    { demo_grab "$viewer_display" "$shots/viewer-failed.png"; demo_fail "the connect form did not appear on the viewer (log $work/viewer.log)"; }
  read -r _ ty tl <<<"$pos"
  # The Remote ID field stands right under the form's title (its grey
  # placeholder is too faint for OCR); Return moves on to the password, and
  # Return there connects, as the Connect button does.
  DISPLAY="$viewer_display" xdotool mousemove $((tl + 60)) $((ty + 30)) click 1
  sleep 0.5
  DISPLAY="$viewer_display" xdotool type --delay 60 "$DEMO_ID"
  DISPLAY="$viewer_display" xdotool key Return
  sleep 0.3
  DISPLAY="$viewer_display" xdotool type --delay 60 "$DEMO_PASSWORD"
  DISPLAY="$viewer_display" xdotool key Return
  local t0 t1
  t0=$(date +%s%N)

  demo_step "host picture on the viewer"
  demo_wait 90 demo_pattern_seen "$viewer_display" "$shots/viewer-probe.png" ||
    { demo_grab "$viewer_display" "$shots/viewer-failed.png"; demo_grab "$host_display" "$shots/host-failed.png"
      demo_fail "the viewer does not show the host's picture (see $shots/viewer-failed.png, logs $work/viewer.log $work/host.log)"; }
  t1=$(date +%s%N)
  DEMO_FIRST_PICTURE_MS=$(( (t1 - t0) / 1000000 ))
  demo_say "Connect to first picture: ${DEMO_FIRST_PICTURE_MS} ms (polled every 0.5 s)"

  demo_step "click and typing into the host's window"
  DISPLAY="$viewer_display" xdotool mousemove "${DEMO_RED[0]}" "${DEMO_RED[1]}" click 1
  demo_wait 20 demo_report_has "$work/host-desk.txt" "click #ff0000" ||
    { demo_grab "$viewer_display" "$shots/viewer-failed.png"; demo_fail "the click did not arrive in the host's window"; }
  DISPLAY="$viewer_display" xdotool type --delay 80 "hello talvion"
  demo_wait 20 demo_report_has "$work/host-desk.txt" "text hello talvion" ||
    { demo_grab "$host_display" "$shots/host-failed.png"; demo_fail "the typed text did not arrive in the host's window"; }

  demo_step "screenshots"
  sleep 1
  demo_grab "$viewer_display" "$shots/viewer.png" || demo_fail "viewer screenshot"
  demo_grab "$host_display" "$shots/host.png" || demo_fail "host screenshot"
  rm -f "$shots/host-probe.png" "$shots/viewer-probe.png" "$shots/find.png" "$shots/host-ocr.png"

  # The end-to-end test goes on: a file dropped, chat, the session closed from
  # the viewer's menu.
  if [ -n "${TALVION_DEMO_DROP:-}" ]; then
    demo_drop "$work" "$viewer_display" "$host_display" "$shots"
  fi
  if [ -n "${TALVION_DEMO_CHAT:-}" ]; then
    demo_chat "$work" "$viewer_display" "$host_display" "$shots"
  fi
  if [ -n "${TALVION_DEMO_FULL:-}" ]; then
    demo_close_session "$work" "$viewer_display" "$host_display" "$shots"
  fi
  echo "ID: $DEMO_ID"
  echo "viewer screenshot: $shots/viewer.png"
  echo "host screenshot: $shots/host.png"
  echo "logs: $work/host.log $work/viewer.log $DEMO_SERVER_LOG"
  [ -n "${TALVION_DEMO_DROP:-}" ] && echo "drop OK: the file dropped on the picture arrived in the host's Inbox (SHA-256 $DEMO_DROP_SHA)"
  [ -n "${TALVION_DEMO_CHAT:-}" ] && echo "chat OK: a message each way between the viewer's chat and the host's"
  [ -n "${TALVION_DEMO_FULL:-}" ] && echo "session closed: the viewer is back on its connect screen, the host's window is up"
  echo "demo OK: the viewer connected to $DEMO_ID, saw its desktop, clicked and typed into it"
}
