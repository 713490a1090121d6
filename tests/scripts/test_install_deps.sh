#!/usr/bin/env bash
# scripts/install-deps as a user without root, on a PATH that holds only the
# few tools it needs and stand-ins for dpkg-query (one package missing),
# apt-get (records its arguments, writes apt's status lines) and, in some
# cases, sudo. Nothing is installed, whoever runs it: run as root, the script
# runs as nobody.
#   test_install_deps.sh SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -m 755 "$work/tools"
mkdir -m 1777 "$work/tmp"
cp "$script" "$work/install-deps"
chmod 755 "$work/install-deps"
for tool in bash grep mktemp rm id; do
    ln -s "$(command -v "$tool")" "$work/tools/$tool"
done

stub() { # stub NAME BODY
    printf '#!/bin/bash\n%s\n' "$2" >"$work/tools/$1"
    chmod 755 "$work/tools/$1"
}
stub dpkg-query '[ "${!#}" = xdotool ] && exit 1; printf "install ok installed"'
stub apt-get "echo \"\$*\" >>$work/tmp/apt-get.calls
echo 'Reading package lists...'
[ \"\$1\" = install ] || exit 0
for i in \$(seq 0 5 100); do echo \"dlstatus:\$((i / 5)):\$i.0000:Retrieving file \$((i / 5)) of 20\"; done
echo 'Selecting previously unselected package xdotool.'
for i in \$(seq 0 2 58); do echo \"pmstatus:xdotool:\$i.0000:Unpacking xdotool (amd64)\"; done
# A package set up for longer than the script's quiet interval, where asked.
[ -e $work/tmp/slow ] && sleep 20
for i in \$(seq 60 2 100); do echo \"pmstatus:libxdo3:amd64:\$i:Setting up libxdo3:amd64\"; done"
ln -s "$(command -v seq)" "$work/tools/seq"
ln -s "$(command -v sleep)" "$work/tools/sleep"

sudo_runs='exec "$@"'
sudo_refuses='echo "$(id -un) is not in the sudoers file." >&2; exit 1'

failures=0
# check CASE SUDO WANT_STATUS PATTERN... : runs the script with the given sudo
# stand-in (none when empty); every pattern must match its terminal output,
# a pattern starting with ! must not.
check() {
    local name=$1 sudo=$2 want=$3 status=0 pattern
    shift 3
    rm -f "$work/tools/sudo" "$work/tmp/apt-get.calls" "$work/tmp"/resistor-install-deps.*
    [ -z "$sudo" ] || stub sudo "$sudo"
    local run=(env -i PATH="$work/tools" TMPDIR="$work/tmp" "$work/install-deps" test)
    [ "$(id -u)" -ne 0 ] || run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
    "${run[@]}" >"$work/out" 2>&1 || status=$?
    local ok=1
    [ "$status" -eq "$want" ] || { echo "$name: exit code $status, wanted $want"; ok=0; }
    for pattern in "$@"; do
        if [[ $pattern == !* ]]; then
            ! grep -q -E -- "${pattern#!}" "$work/out" || { echo "$name: says /${pattern#!}/"; ok=0; }
        else
            grep -q -E -- "$pattern" "$work/out" || { echo "$name: does not say /$pattern/"; ok=0; }
        fi
    done
    if [ "$ok" -eq 0 ]; then
        echo "--- what $name showed:"
        cat "$work/out"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

# No sudo: what is missing and the two ways on, before apt-get is run at all.
check "without sudo" "" 1 \
    'missing: xdotool' "su -c '.*install-deps test'" 'apt-get install -y sudo' '!Updating'
[ ! -e "$work/tmp/apt-get.calls" ] || { echo "without sudo: apt-get ran"; failures=$((failures + 1)); }

# sudo that will not let this user in: its reason and the way on.
check "sudo refuses" "$sudo_refuses" 1 \
    'failed: sudo apt-get update' 'not in the sudoers file' 'run it as root' 'the full log is'

# sudo that lets it in: a line at each tenth of the download and of the
# install, apt's own output only in the log, which goes once it is done.
check "sudo runs" "$sudo_runs" 0 \
    'Installing 1 package: xdotool' 'downloading +0%  Retrieving file 0 of 20' \
    'downloading +50%  Retrieving file 10 of 20' 'downloading +100%' \
    'installing +0%  Unpacking xdotool' 'installing +60%  Setting up libxdo3:amd64' 'installing +100%' \
    '!installing +2%' '!Selecting previously' '!dlstatus'
[ "$(grep -c -E '^  (downloading|installing)' "$work/out")" -eq 22 ] \
    || { echo "sudo runs: not one line at each tenth"; failures=$((failures + 1)); }
grep -q -- '-o APT::Status-Fd=1 xdotool' "$work/tmp/apt-get.calls" \
    || { echo "sudo runs: apt-get was not asked for its status"; failures=$((failures + 1)); }
! compgen -G "$work/tmp/resistor-install-deps.*" >/dev/null \
    || { echo "sudo runs: the log was left behind"; failures=$((failures + 1)); }

# A tenth that takes longer than 15 s: a line while it lasts, of where the
# install is.
touch "$work/tmp/slow"
check "a slow tenth" "$sudo_runs" 0 \
    'still installing +58%  Unpacking xdotool \(amd64\)' 'installing +100%'
rm -f "$work/tmp/slow"

exit $((failures > 0))
