#!/usr/bin/env python3
"""Sets up a 64-tone signal with a suppression band, corrects it with progress
printed as the events arrive, prints the product levels and saves the setup.

    python3 correct_signal.py --simulate                # on the simulated bench
    python3 correct_signal.py --generator 192.0.2.10 --analyzer 192.0.2.11

The automation server must be registered once (orvane-regsvr libhalvex.so).
"""
import argparse
import os
import sys
import time

import orvane_automation as oa

STATUS = {0: "Success", 8: "FrequencyOutOfRange", 9: "BandwidthExceeded", 10: "NoZeroPowerTone",
          16: "SGOffline", 17: "SGNoARB", 18: "SAOffline", 19: "Busy"}


class Progress:
    """Receives the server's events (on the engine's worker thread)."""

    def __init__(self):
        self.levels = {}  # product frequency (Hz from the carrier) -> last measured level (dBc)
        self.started = time.monotonic()

    def OnUpdateStep(self, step):
        print("%6.1f s  %s" % (time.monotonic() - self.started, step), flush=True)

    def OnUpdateIteration(self, iteration):
        print("         iteration %d" % iteration, flush=True)

    def OnUpdateFlatness(self, flatness):
        print("         tones level within %.2f dB" % flatness, flush=True)

    def OnUpdateProductLevel(self, frequency, level):
        self.levels[frequency] = level

    def OnComplete(self):
        print("%6.1f s  complete" % (time.monotonic() - self.started), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--simulate", action="store_true", help="use the simulated bench")
    parser.add_argument("--generator", help="LAN address of the signal generator")
    parser.add_argument("--analyzer", help="LAN address of the spectrum analyzer")
    parser.add_argument("--save", default="corrected.zef", help="where to save the setup (default %(default)s)")
    args = parser.parse_args()
    if args.simulate:
        os.environ["ORVISA_SIMULATION"] = "1"

    server = oa.DispatchWithEvents("Halvex.HalvexServer", Progress)
    server.FileNew()
    if args.generator:
        server.SGTCPIPPropertiesSet(args.generator)
    if args.analyzer:
        server.SATCPIPPropertiesSet(args.analyzer)

    server.ToneCount = 64
    server.ToneSpacing = 100e3
    server.Frequency = 1e9
    server.Power = -10
    server.PhaseDistribution = 3  # Parabolic
    # The band just above the tones, where the upper third-order products fall.
    top = server.ToneFrequency(server.ToneCount - 1)
    server.BandAdd(top + 100e3, top + 1.5e6, -70)
    start, stop, level = server.BandInfo(0)
    print("%d tones, %g Hz apart; band %.3f to %.3f MHz at %g dBc" %
          (server.ToneCount, server.ToneSpacing, start / 1e6, stop / 1e6, level))

    status = server.ValidateSetup(True)
    if status != 0:
        sys.exit("the setup cannot be corrected: %s" % STATUS.get(status, status))
    try:
        status = server.Correct(True)  # returns when the correction has ended
    except oa.AutomationError as error:
        sys.exit("Correct refused: %s" % error.description)
    if status != 0:
        sys.exit("Correct did not start: %s" % STATUS.get(status, status))

    print("\n  product (MHz)   level (dBc)   required")
    worst = -200.0
    for frequency in sorted(server.levels):
        measured = server.levels[frequency]
        worst = max(worst, measured)
        mark = "" if measured <= level else "  above"
        print("  %12.3f   %10.1f   %8.1f%s" % (frequency / 1e6, measured, level, mark))
    print("worst product %.1f dBc against %g dBc required" % (worst, level))

    server.FileSave(os.path.abspath(args.save))
    print("saved the corrected setup to %s" % args.save)


if __name__ == "__main__":
    main()
