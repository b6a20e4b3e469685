# Shared by the benchmark scripts that run the whole program under a virtual X server (sourced):
# seeding a store, the large ledgers, and opening the panel, the main window and every window as a
# person does, with the pointer.
seed() { # $1: data dir, $2: state JSON, or @file with the state JSON
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sqlite3, sys, os
os.makedirs(sys.argv[1], exist_ok=True)
state = sys.argv[2]
if state.startswith("@"):
    with open(state[1:], encoding="utf-8") as f:
        state = f.read()
db = sqlite3.connect(os.path.join(sys.argv[1], "localstore.sqlite3"))
db.execute("pragma page_size=65536")  # as the program makes its store
db.execute("create table if not exists kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
db.execute("insert or replace into kv values(?,?)", ("chronar.state.v1", state))
db.commit()
PY
}

# A large ledger: 50 requests (every fifth one active) and $2 archived entries over 400 days.
large_state() { # $1: file to write, $2: archived entries
  /usr/bin/python3 - "$1" "$2" <<'PY'
import datetime, json, sys
today = datetime.date.today()
requests = [{"id": f"r{i}", "tno": f"T{200000 + i}", "project": f"Projekt {i % 12}", "desc": f"Požadavek číslo {i}",
             "held": 600 + 37 * i, "logged": 0, "days": [{"date": (today - datetime.timedelta(days=i % 5)).isoformat(), "weight": 1}],
             "status": "active" if i % 5 == 0 else "paused"} for i in range(50)]
history = [{"tno": f"T{100000 + i}", "project": f"Projekt {i % 40}", "desc": f"Hotový požadavek {i}", "logged": 900 + i % 3600,
            "completedDate": (today - datetime.timedelta(days=1 + i % 400)).isoformat()} for i in range(int(sys.argv[2]))]
state = {"requests": requests, "history": history, "paused": False, "snoozeUntil": None, "idleDays": {}, "idleLive": 0,
         "away": False, "awayDays": {}}
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(state, f, ensure_ascii=False)
PY
}

# One line per thread of process $1: "<thread id> <run time ns> <voluntary switches> <other switches>".
thread_counters() {
  local t
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(awk '{ print $1 }' "$t/schedstat" 2>/dev/null) $(awk '/^voluntary_ctxt_switches/ { v = $2 }
      /^nonvoluntary_ctxt_switches/ { n = $2 } END { print v + 0, n + 0 }' "$t/status" 2>/dev/null)"
  done 2>/dev/null | awk 'NF == 4'
}

# Watches process $1 for $2 seconds and prints "<run time ns> <switches> <wake-ups> <seconds>" over them:
# the sums over all its threads of the scheduler's run time, the context switches and the voluntary
# ones among them (a thread going to sleep, to be woken again; the others are preemptions). The
# threads are read once a second, so that one that ends meanwhile (a pool's idle thread) still counts
# with what it did until then; one that starts meanwhile counts from zero.
watch_threads() {
  local pid=$1 seconds=$2 file
  file=$(mktemp)
  local start; start=$(date +%s%N)
  thread_counters "$pid" | sed 's/^/0 /' > "$file"
  for i in $(seq "$seconds"); do
    sleep $(awk -v t="$(( start + i * 1000000000 - $(date +%s%N) ))" 'BEGIN { printf "%.3f", (t > 0 ? t / 1e9 : 0) }')
    thread_counters "$pid" | sed 's/^/1 /' >> "$file"
  done
  local end; end=$(date +%s%N)
  awk -v s="$(( end - start ))" '
    $1 == 0 { c0[$2] = $3; v0[$2] = $4; n0[$2] = $5; next }
    { c1[$2] = $3; v1[$2] = $4; n1[$2] = $5 }
    END {
      for (t in c1) { c += c1[t] - c0[t]; v += v1[t] - v0[t]; n += n1[t] - n0[t] }
      printf "%d %d %d %.3f\n", c, v + n, v, s / 1e9
    }' "$file"
  rm -f "$file"
}

# Sets `display` and `xauth` (the caller's locals) to the X session of process $1.
x_session_of() {
  display=$(tr '\0' '\n' < /proc/"$1"/environ | sed -n 's/^DISPLAY=//p')
  xauth=$(tr '\0' '\n' < /proc/"$1"/environ | sed -n 's/^XAUTHORITY=//p')
}

# Opens the panel of process $1: the pointer goes to the middle of the hotspot and stays there. The
# hotspot may still move to its place after it is first mapped (the ledger loads, the strip is placed),
# so a pointer that found no panel leaves and comes again to where the hotspot is then.
open_panel() {
  local display xauth geometry
  x_session_of "$1"
  for _ in 1 2 3; do
    for _ in $(seq 50); do
      geometry=$(DISPLAY=$display XAUTHORITY=$xauth xwininfo -name hotspot 2>/dev/null || true)
      grep -q IsViewable <<<"$geometry" && break
      sleep 0.2
    done
    local x y w h
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
    w=$(awk '/Width:/ {print $2}' <<<"$geometry")
    h=$(awk '/Height:/ {print $2}' <<<"$geometry")
    DISPLAY=$display XAUTHORITY=$xauth xdotool mousemove 960 1000
    sleep 0.2
    DISPLAY=$display XAUTHORITY=$xauth xdotool mousemove $((x + w / 2)) $((y + h / 2))
    for _ in $(seq 25); do
      DISPLAY=$display XAUTHORITY=$xauth xwininfo -name panel 2>/dev/null | grep -q IsViewable && return 0
      sleep 0.2
    done
  done
  echo "the panel did not open" >&2
  return 1
}

# Opens the main window of process $1 with the panel's "⤢" (bottom right of the card, which keeps 54 px
# of shadow room on the sides and 72 px below), then takes the pointer away.
open_main() {
  local display xauth geometry
  x_session_of "$1"
  sleep 3 # a large ledger takes a moment to load; the hotspot is placed after it
  open_panel "$1" || return 1
  sleep 1 # the panel settles at its size
  geometry=$(DISPLAY=$display XAUTHORITY=$xauth xwininfo -name panel)
  local x y w h
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  w=$(awk '/Width:/ {print $2}' <<<"$geometry")
  h=$(awk '/Height:/ {print $2}' <<<"$geometry")
  DISPLAY=$display XAUTHORITY=$xauth xdotool mousemove $((x + w - 54 - 14 - 17)) $((y + h - 72 - 13 - 17))
  sleep 0.3
  DISPLAY=$display XAUTHORITY=$xauth xdotool click 1
  sleep 0.3
  DISPLAY=$display XAUTHORITY=$xauth xdotool mousemove 960 1000
  for _ in $(seq 50); do
    DISPLAY=$display XAUTHORITY=$xauth xdotool search --onlyvisible --name '^Chronar [0-9]' >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "the main window did not open" >&2
  return 1
}

# Opens every window of process $1 once over the large ledger, by the pointer on the default 900 x 640
# main window (centred): the main window, the add window (closed with Escape), the main window's send
# and finish dialogs (closed with "Zrušit"), then "Nastavení" from the "⋮" menu, which stays open.
open_all() {
  local display xauth geometry
  x_session_of "$1"
  open_main "$1" || return 1
  sleep 1
  geometry=$(DISPLAY=$display XAUTHORITY=$xauth xwininfo -name "$(DISPLAY=$display XAUTHORITY=$xauth xdotool search --onlyvisible --name '^Chronar [0-9]' getwindowname)")
  local x y
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  click() { # a point of the main window, then a moment for what it opens
    DISPLAY=$display XAUTHORITY=$xauth xdotool mousemove $((x + $1)) $((y + $2))
    sleep 0.2
    DISPLAY=$display XAUTHORITY=$xauth xdotool click 1
    sleep 1
  }
  visible() { DISPLAY=$display XAUTHORITY=$xauth xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
  click 617 104 # "+ Přidat požadavek"
  visible '^Přidat požadavek$' || { echo "the add window did not open" >&2; return 1; }
  DISPLAY=$display XAUTHORITY=$xauth xdotool key Escape
  sleep 0.5
  click 822 104 # "Odeslat čas"
  click 433 571 # its "Zrušit"
  click 832 288 # "Hotovo" of the first active request
  click 268 466 # its "Zrušit"
  click 848 16  # "⋮"
  click 750 90  # "Nastavení"
  visible '^Nastavení$' || { echo "the settings window did not open" >&2; return 1; }
}
