/*
 * A small object for exercising the automation platform (not a product class):
 * ProgID "Orvane.TestObject.1" (version independent "Orvane.TestObject").
 * ITestObject, dual; its own slots follow IDispatch's seven:
 *   0 get_Name(BSTR*)            1 put_Name(BSTR)
 *   2 get_Level(double*)         3 put_Level(double)   refused outside -100..100
 *   4 get_Item(LONG, double*)    5 put_Item(LONG, double)   index 0..7
 *   6 Divide(LONG, LONG, LONG* quotient, LONG* remainder)   divisor 0 refused
 *   7 Fire(LONG count)           Ticked(1..count) on the calling thread
 *   8 FireFromThread(LONG count) the same, from another thread (joined)
 *   9 get_Enabled(VARIANT_BOOL*) 10 put_Enabled(VARIANT_BOOL)
 *  11 Describe(VARIANT value, BSTR* text)   the variant's type and text
 * Events (ITestObjectEvents, dispatch only): Ticked(LONG number, BSTR text) DispID 1.
 */
#ifndef ORVANE_TEST_OBJECT_H
#define ORVANE_TEST_OBJECT_H

#include "orvane_automation.h"

#define TEST_OBJECT_PROGID "Orvane.TestObject.1"

#ifdef __cplusplus
extern "C" {
#endif
static const CLSID CLSID_TestObject = {0x3C7E51A2, 0x9B0D, 0x4E6F, {0xA1, 0x5C, 0x72, 0x0E, 0x44, 0x9D, 0x1B, 0x38}};
static const IID IID_ITestObject = {0x3C7E51A3, 0x9B0D, 0x4E6F, {0xA1, 0x5C, 0x72, 0x0E, 0x44, 0x9D, 0x1B, 0x38}};
static const IID DIID_ITestObjectEvents = {0x3C7E51A4, 0x9B0D, 0x4E6F,
                                           {0xA1, 0x5C, 0x72, 0x0E, 0x44, 0x9D, 0x1B, 0x38}};
#ifdef __cplusplus
}

struct ITestObject : IDispatch {
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(BSTR value) = 0;
    virtual HRESULT get_Level(double* value) = 0;
    virtual HRESULT put_Level(double value) = 0;
    virtual HRESULT get_Item(LONG index, double* value) = 0;
    virtual HRESULT put_Item(LONG index, double value) = 0;
    virtual HRESULT Divide(LONG dividend, LONG divisor, LONG* quotient, LONG* remainder) = 0;
    virtual HRESULT Fire(LONG count) = 0;
    virtual HRESULT FireFromThread(LONG count) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL value) = 0;
    virtual HRESULT Describe(VARIANT value, BSTR* text) = 0;
};
#endif

#endif /* ORVANE_TEST_OBJECT_H */
