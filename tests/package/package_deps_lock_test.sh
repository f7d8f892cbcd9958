#!/usr/bin/env bash
# scripts/deps.sh while another package manager holds dpkg's lock: it says
# so and waits for it, then installs what is missing (here time, purged
# first), instead of failing at once with status 100. In a throwaway root
# (throwaway_root.sh), whose dpkg lock and packages are its own.
#   package_deps_lock_test.sh
# Exit 77 (skipped) when no throwaway root can be made here (not root).
set -u
here=$(dirname "$(realpath "$0")")
source=$(realpath "$here/../..")
[ -n "${THROWAWAY_ROOT:-}" ] || exec "$here/throwaway_root.sh" --keep "$source" "$(realpath "$0")"
DEBIAN_FRONTEND=noninteractive apt-get -y -qq purge time >/dev/null 2>&1
! dpkg -s time >/dev/null 2>&1 || { echo "FAIL: time could not be purged"; exit 1; }
# Another package manager: dpkg's frontend lock held (as apt holds it, an
# fcntl lock) for 5 s.
perl -MFcntl -e 'open(my $f, "+<", "/var/lib/dpkg/lock-frontend") or die "$!";
                 my $lock = pack("s s l l i", F_WRLCK, 0, 0, 0, 0);
                 fcntl($f, F_SETLK, $lock) or die "lock: $!";
                 print "held\n"; $| = 1; sleep 5' >/tmp/held &
holder=$!
for i in $(seq 50); do [ -s /tmp/held ] && break; sleep 0.1; done
start=$SECONDS
"$source/scripts/deps.sh" >/tmp/deps.out 2>&1
status=$?
took=$((SECONDS - start))
wait $holder
fail=0
[ $status = 0 ] || { echo "FAIL: deps.sh ended with status $status: $(cat /tmp/deps.out)"; fail=1; }
grep -q "holds the package manager's lock; waiting for it" /tmp/deps.out ||
    { echo "FAIL: deps.sh did not say it waits for the lock: $(cat /tmp/deps.out)"; fail=1; }
[ $took -ge 4 ] || { echo "FAIL: deps.sh did not wait for the lock (${took} s)"; fail=1; }
dpkg -s time >/dev/null 2>&1 || { echo "FAIL: deps.sh did not install time"; fail=1; }
[ $fail = 0 ] && echo "deps.sh waited ${took} s for the lock, then installed: passed"
exit $fail
