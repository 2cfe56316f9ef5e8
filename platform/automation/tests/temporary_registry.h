/*
 * A gtest fixture that gives each test a registry file in a fresh temporary folder, named through
 * the ORVANE_AUTOMATION_REGISTRY environment variable. SetUp loads the test object's server
 * library and runs its DllRegisterServer, so every test starts with that class registered.
 * ServerEntry calls any entry point of that library that takes no arguments, and Create makes a
 * test object through CoCreateInstance. TearDown deletes the folder and unsets the variable.
 */
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "orvane_automation.h"
#include "test_object.h"

// A class registry in a temporary file for the length of a test, with the test
// object registered in it by its own DllRegisterServer.
class TemporaryRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/orvane-registry-XXXXXX";
        // mkdtemp replaces the X's in the buffer, so folder holds the created name afterwards.
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        path_ = folder_ + "/automation-registry";
        ::setenv("ORVANE_AUTOMATION_REGISTRY", path_.c_str(), 1);
        // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here rather than
        // at the first call.
        server_ = ::dlopen(TEST_OBJECT_LIBRARY, RTLD_NOW);
        ASSERT_NE(server_, nullptr) << ::dlerror();
        ASSERT_EQ(ServerEntry("DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        std::system(("rm -rf '" + folder_ + "'").c_str());
        ::unsetenv("ORVANE_AUTOMATION_REGISTRY");
    }

    HRESULT ServerEntry(const char* entry) {
        auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(server_, entry));
        // A missing entry point gives E_FAIL instead of a call through a null pointer.
        return fn ? fn() : E_FAIL;
    }
    ITestObject* Create() {
        ITestObject* object = nullptr;
        EXPECT_EQ(CoCreateInstance(&CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, &IID_ITestObject,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        // The caller owns the returned reference and must release it.
        return object;
    }

    std::string folder_;
    std::string path_;
    void* server_ = nullptr;
};
