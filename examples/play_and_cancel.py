#!/usr/bin/env python3
"""Starts Play without waiting, watches its steps, cancels it, and waits for
the Complete event.

    python3 play_and_cancel.py --simulate
"""
import argparse
import os
import threading
import time

import orvane_automation as oa


class Watcher:
    def __init__(self):
        self.done = threading.Event()
        self.steps = []

    def OnUpdateStep(self, step):
        self.steps.append(step)
        print("step:", step, flush=True)

    def OnComplete(self):
        print("complete", flush=True)
        self.done.set()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--simulate", action="store_true", help="use the simulated bench")
    parser.add_argument("--generator", help="LAN address of the signal generator")
    args = parser.parse_args()
    if args.simulate:
        os.environ["ORVISA_SIMULATION"] = "1"

    server = oa.DispatchWithEvents("Halvex.HalvexServer", Watcher)
    server.FileNew()
    if args.generator:
        server.SGTCPIPPropertiesSet(args.generator)
    server.ToneCount = 256
    server.ToneSpacing = 10e3

    status = server.Play(False)  # returns at once; the events say how it goes
    print("playing in the background", flush=True)
    if status != 0:
        raise SystemExit("Play did not start (status %d)" % status)
    server.Cancel()
    if not server.done.wait(60):
        raise SystemExit("no Complete event within a minute")
    # The engine frees itself just after Complete: a start at that moment may
    # still be refused as busy, so try again briefly.
    for _ in range(100):
        try:
            status = server.Play(True)
            break
        except oa.AutomationError as error:
            if "another operation is currently running" not in error.description:
                raise
            time.sleep(0.05)
    else:
        raise SystemExit("the engine stayed busy after Complete")
    print("second Play:", "accepted" if status == 0 else "refused (status %d)" % status)


if __name__ == "__main__":
    main()
