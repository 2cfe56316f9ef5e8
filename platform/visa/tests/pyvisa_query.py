"""Queries *IDN? through pyvisa's ctypes backend with a VISA library loaded by path.

usage: pyvisa_query.py LIBRARY RESOURCE
"""
import sys

import pyvisa

library, resource = sys.argv[1], sys.argv[2]
rm = pyvisa.ResourceManager(library)
instrument = rm.open_resource(resource)
instrument.timeout = 2000
print(instrument.query("*IDN?").strip())
instrument.close()
rm.close()
