"""A setup corrected and saved by one process verifies as corrected when another
process loads it: the canceling tones travel in the file."""
import ctypes
import json
import os
import subprocess
import sys
import tempfile
import unittest

import orvane_automation as oa

VERIFY_IN_ANOTHER_PROCESS = r"""
import json, sys
import orvane_automation as oa

class Levels:
    def __init__(self):
        self.levels = {}
    def OnUpdateProductLevel(self, frequency, level):
        self.levels[frequency] = level

s = oa.DispatchWithEvents("Halvex.HalvexServer", Levels)
if sys.argv[1] != "-":
    s.FileOpen(sys.argv[1])
else:
    s.FileNew()
    s.ToneCount = 4
    s.ToneSpacing = 1e6
    s.BandAddDefault(-70)
status = s.Verify(True)
print(json.dumps({"status": status, "worst": max(s.levels.values()), "count": len(s.levels),
                  "required": s.BandInfo(0)[2]}))
"""


class CorrectionsAcrossProcesses(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="halvex-processes-")
        os.environ["ORVANE_AUTOMATION_REGISTRY"] = os.path.join(self.folder.name, "registry")
        os.environ["ORVISA_SIMULATION"] = "1"
        assert ctypes.CDLL(os.environ["HALVEX_LIBRARY"]).DllRegisterServer() == 0

    def tearDown(self):
        self.folder.cleanup()

    def verify_elsewhere(self, path):
        out = subprocess.run([sys.executable, "-c", VERIFY_IN_ANOTHER_PROCESS, path], check=True,
                             capture_output=True, text=True, timeout=300).stdout
        return json.loads(out.strip().splitlines()[-1])

    def test_a_loaded_correction_verifies(self):
        s = oa.Dispatch("Halvex.HalvexServer")
        s.FileNew()
        s.ToneCount = 4
        s.ToneSpacing = 1e6
        s.BandAddDefault(-70)
        self.assertEqual(s.Correct(True), 0)
        path = os.path.join(self.folder.name, "corrected.zef")
        s.FileSave(path)

        uncorrected = self.verify_elsewhere("-")
        loaded = self.verify_elsewhere(path)
        self.assertEqual(loaded["status"], 0)
        self.assertGreater(loaded["count"], 0)
        # Without its corrections the same setup has products above their level ...
        self.assertGreater(uncorrected["worst"], uncorrected["required"])
        # ... loaded in another process, every product meets it.
        self.assertLessEqual(loaded["worst"], loaded["required"])


if __name__ == "__main__":
    unittest.main()
