"""The test object scripted from Python through orvane_automation."""
import ctypes
import os
import shutil
import tempfile
import threading
import unittest

import orvane_automation as oa


class ScriptingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="orvane-python-")
        os.environ["ORVANE_AUTOMATION_REGISTRY"] = os.path.join(cls.folder, "automation-registry")
        cls.server = ctypes.CDLL(os.environ["ORVANE_TEST_OBJECT_LIBRARY"])
        assert cls.server.DllRegisterServer() == 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_properties_are_attributes(self):
        o = oa.Dispatch("Orvane.TestObject")
        self.assertEqual(o.Name, "test")
        o.Name = "bench \u00b5 1"
        self.assertEqual(o.Name, "bench \u00b5 1")
        o.Level = -12.5
        self.assertEqual(o.Level, -12.5)
        o.Level = "7"  # converted by the object
        self.assertEqual(o.Level, 7.0)
        self.assertIs(o.Enabled, True)
        o.Enabled = False
        self.assertIs(o.Enabled, False)

    def test_parameterised_properties_are_calls_and_set_calls(self):
        o = oa.Dispatch("Orvane.TestObject.1")
        o.SetItem(3, 2.25)
        self.assertEqual(o.Item(3), 2.25)
        self.assertEqual(o.Item(index=3), 2.25)
        self.assertEqual(o.Item(0), 0.0)

    def test_out_parameters_are_returned(self):
        o = oa.Dispatch("Orvane.TestObject")
        self.assertEqual(o.Divide(17, 5), (3, 2))
        self.assertEqual(o.Divide(divisor=4, dividend=-9), (-2, -1))
        self.assertEqual(o.Describe(1.5), "5:1.5")
        self.assertEqual(o.Describe("x"), "8:x")
        with self.assertRaises(TypeError):
            o.Divide(1)
        with self.assertRaises(TypeError):
            o.Divide(1, 2, 3)

    def test_refusals_raise_automation_error_with_the_description(self):
        o = oa.Dispatch("Orvane.TestObject")
        with self.assertRaises(oa.AutomationError) as caught:
            o.Level = 1000
        self.assertEqual(caught.exception.description, "Level must lie between -100 and 100")
        self.assertEqual(caught.exception.source, "Orvane.TestObject")
        self.assertEqual(caught.exception.hresult & 0xFFFFFFFF, 0x80004005)
        with self.assertRaises(oa.AutomationError) as caught:
            o.Divide(1, 0)
        self.assertIn("divide by zero", str(caught.exception))
        with self.assertRaises(oa.AutomationError) as caught:
            o.Item(8)
        self.assertIn("no item 8", caught.exception.description)
        with self.assertRaises(oa.AutomationError) as caught:
            o.Level = "loud"
        self.assertEqual(caught.exception.hresult & 0xFFFFFFFF, 0x80020005)
        self.assertIn("value", caught.exception.description)  # names the argument
        with self.assertRaises(AttributeError):
            o.NoSuchMember

    def test_unknown_classes_are_refused(self):
        with self.assertRaises(oa.AutomationError) as caught:
            oa.Dispatch("No.Such.Class")
        self.assertEqual(caught.exception.hresult & 0xFFFFFFFF, 0x80040154)
        with self.assertRaises(oa.AutomationError) as caught:
            oa.Dispatch("{not a guid}")
        self.assertEqual(caught.exception.hresult & 0xFFFFFFFF, 0x800401F3)

    def test_dir_and_help_list_the_members(self):
        o = oa.Dispatch("Orvane.TestObject")
        names = dir(o)
        for member in ("Name", "Level", "Item", "SetItem", "Divide", "Fire"):
            self.assertIn(member, names)
        self.assertIn("quotient", type(o).Divide.__doc__)
        self.assertIn("Integer division", type(o).Divide.__doc__)
        self.assertIn("read/write", type(o).Level.__doc__)

    def test_events_reach_the_handler_on_the_firing_thread(self):
        class Handler:
            def __init__(self):
                self.ticks = []

            def OnTicked(self, number, text):
                self.ticks.append((number, text, threading.get_ident()))

        o = oa.DispatchWithEvents("Orvane.TestObject", Handler)
        self.assertIsInstance(o, Handler)
        o.Fire(2)
        self.assertEqual([t[:2] for t in o.ticks], [(1, "tick 1"), (2, "tick 2")])
        self.assertEqual(o.ticks[0][2], threading.get_ident())
        o.FireFromThread(1)
        self.assertEqual(o.ticks[2][:2], (1, "tick 1"))
        self.assertNotEqual(o.ticks[2][2], threading.get_ident())
        o.Level = 5  # still the object
        self.assertEqual(o.Level, 5.0)

    def test_a_failing_handler_does_not_stop_the_object(self):
        class Handler:
            def OnTicked(self, number, text):
                raise RuntimeError("handler trouble")

        o = oa.DispatchWithEvents("Orvane.TestObject", Handler)
        import contextlib
        import io
        with contextlib.redirect_stderr(io.StringIO()):
            o.Fire(1)  # the traceback goes to stderr; the call still succeeds
        self.assertEqual(o.Name, "test")


if __name__ == "__main__":
    unittest.main()
