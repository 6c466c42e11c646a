#!/bin/sh
# Runs Qtractor's plug-in scanner (qtractor_plugin_scan, from Debian's qtractor package) on VST 2.4
# libraries, as Qtractor does when it lists plug-ins: the line "VST2:<library>" on its standard
# input. Arguments: pairs of the plug-in's name and its library. Each library must be listed on a
# line "VST|<name>|2:2|1:0|344:0|...|<library>|..." (2 inputs and 2 outputs, MIDI in, 344
# parameters) and the scanner must end with status 0. Exits 77 (a skip) when the scanner is not
# installed.
#
# FLUXGRID_SCAN_PRELOAD names a library loaded first into the scanner (the sanitizers' runtime, for
# libraries built with them); the scanner's own leaks are not looked for.
set -u

scanner=""
if command -v dpkg >/dev/null 2>&1; then
    scanner=$(dpkg -L qtractor 2>/dev/null | grep '/qtractor_plugin_scan$' | head -n 1)
fi
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
    echo "skipped: Qtractor's plug-in scanner is not installed (Debian package qtractor)"
    exit 77
fi

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_CONFIG_HOME="$data" QT_QPA_PLATFORM=offscreen
if [ -n "${FLUXGRID_SCAN_PRELOAD:-}" ]; then
    export LD_PRELOAD="$FLUXGRID_SCAN_PRELOAD"
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi

failed=0
while [ $# -ge 2 ]; do
    name=$1
    library=$2
    shift 2
    out=$(printf 'VST2:%s\n' "$library" | "$scanner")
    status=$?
    printf '%s\n' "$out"
    line=$(printf '%s\n' "$out" | grep -F "VST|$name|2:2|1:0|344:0|" | grep -F "|$library|")
    if [ $status -ne 0 ]; then
        echo "FAILED: the scanner ended with status $status on $library"
        failed=1
    elif [ -z "$line" ]; then
        echo "FAILED: $library is not listed as \"$name\" with 2 inputs, 2 outputs, MIDI in and 344 parameters"
        failed=1
    fi
done
exit $failed
