# Sourced by the tests under Wine that play the device with the Linux
# vortaboot-sim. Needs sim, com, tmp and fail set, and a function
# name_port TERMINAL that makes COM$com of the prefix stand for the
# simulator's pseudo-terminal.
sim_pid=
stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}

# Starts the simulator with the options given and names its terminal COM$com.
start_sim() {
  VORTABOOT_PORTS="$tmp/ports" "$sim" --com "$com" --settings "$tmp/settings.bin" \
    --program "$tmp/program.bin" "$@" >"$tmp/sim.out" 2>"$tmp/sim.err" &
  sim_pid=$!
  local terminal= i
  for i in $(seq 50); do
    terminal=$(sed -n "s/^vortaboot-sim: COM$com -> //p" "$tmp/sim.out")
    [ -n "$terminal" ] && break
    sleep 0.1
  done
  [ -n "$terminal" ] || { fail "the simulator did not start: $(cat "$tmp/sim.err")"; return 1; }
  name_port "$terminal"
}
