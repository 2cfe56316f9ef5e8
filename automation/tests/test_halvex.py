"""Halvex scripted from Python as a lab's test program would."""
import ctypes
import os
import shutil
import tempfile
import threading
import unittest

import orvane_automation as oa


class HalvexScripting(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="halvex-python-")
        os.environ["ORVANE_AUTOMATION_REGISTRY"] = os.path.join(cls.folder, "registry")
        os.environ["ORVISA_SIMULATION"] = "1"
        assert ctypes.CDLL(os.environ["HALVEX_LIBRARY"]).DllRegisterServer() == 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def setUp(self):
        self.server = oa.Dispatch("Halvex.HalvexServer")
        self.server.FileNew()

    def test_properties_members_and_refusals(self):
        s = self.server
        s.ToneCount = 16
        self.assertEqual(s.ToneCount, 16)
        self.assertEqual(s.ToneCountMax, 1024)
        s.SetTonePower(3, -10.0)
        self.assertEqual(s.TonePower(3), -10.0)
        s.CarrierHide = True
        self.assertEqual(s.CarrierHide, True)
        s.BandAdd(2e6, 3e6, -65)
        self.assertEqual(s.BandInfo(0), (2e6, 3e6, -65.0))
        self.assertEqual(s.SGGPIBPropertiesGet(), (0, 19, 0))
        with self.assertRaises(oa.AutomationError) as caught:
            s.ToneCount = 1025
        self.assertEqual(caught.exception.description,
                         "1025 is an invalid value for property ToneCount.\nValid range is from 2 through 1024.")
        self.assertEqual(caught.exception.source, "Halvex.HalvexServer.1")
        with self.assertRaises(oa.AutomationError) as caught:
            s.FrequencyOffset
        self.assertEqual(caught.exception.hresult & 0xFFFFFFFF, 0x80004001)
        self.assertEqual(s.ValidateSetup(True), 0)

    def test_one_object_for_every_client(self):
        self.server.ToneCount = 40
        other = oa.Dispatch("Halvex.HalvexServer.1")
        self.assertEqual(other.ToneCount, 40)

    def test_correct_with_events(self):
        class Progress:
            def __init__(self):
                self.events = []
                self.complete = threading.Event()

            def OnUpdateStep(self, step):
                self.events.append(("step", step))

            def OnUpdateProductLevel(self, frequency, level):
                self.events.append(("level", frequency, level))

            def OnUpdateIteration(self, iteration):
                self.events.append(("iteration", iteration))

            def OnComplete(self):
                self.events.append(("complete",))
                self.complete.set()

        s = oa.DispatchWithEvents("Halvex.HalvexServer", Progress)
        s.ToneCount = 4
        s.ToneSpacing = 1e6
        s.BandAddDefault(-70)
        self.assertEqual(s.Correct(True), 0)
        self.assertEqual(s.events[-1], ("complete",))
        kinds = {e[0] for e in s.events}
        self.assertTrue({"step", "level", "iteration"} <= kinds)
        start, stop, _ = s.BandInfo(0)
        for e in s.events:
            if e[0] == "level":
                self.assertTrue(start <= e[1] <= stop)

        # Asynchronous: returns at once; Cancel ends it with its Complete.
        s.events.clear()
        s.complete.clear()
        self.assertEqual(s.Correct(False), 0)
        s.Cancel()
        self.assertTrue(s.complete.wait(60))
        del s

    def test_help_lists_members(self):
        names = dir(self.server)
        for member in ("ToneCount", "TonePower", "SetTonePower", "BandInfo", "Correct", "SAGPIBPropertiesSet"):
            self.assertIn(member, names)
        self.assertIn("start", type(self.server).BandInfo.__doc__)


if __name__ == "__main__":
    unittest.main()
