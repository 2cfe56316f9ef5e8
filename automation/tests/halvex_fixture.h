/*
 * Gives each test its own temporary folder, points ORVANE_AUTOMATION_REGISTRY into it and sets
 * ORVISA_SIMULATION to either the built-in simulation or a bench file written there. It then loads
 * the server library, calls its DllRegisterServer export, creates the server by ProgID and starts
 * a new setup. The environment is set before the library is loaded and registered, so registration
 * writes into the temporary folder that the registry test later reads. TearDown cancels and
 * releases the server and deletes the folder. Path builds names inside that folder, and ErrorText
 * collects the description left behind by a failed vtable call.
 */
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "halvex.h"
#include "test_values.h"
#include "text.h"

// The server registered in a temporary registry and created by its ProgID, on
// the simulated bench (or on a bench described by `BenchText()`), with a fresh
// setup.
class HalvexTest : public ::testing::Test {
protected:
    // An empty return selects the built-in simulation. A subclass that returns text gets that text
    // written to bench.txt, and the file's path is then placed in ORVISA_SIMULATION instead.
    virtual std::string BenchText() { return ""; }

    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so the template must be a writable
        // array, and folder_ is copied from it only after the call succeeds.
        char folder[] = "/tmp/halvex-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        ::setenv("ORVANE_AUTOMATION_REGISTRY", (folder_ + "/registry").c_str(), 1);
        const std::string bench = BenchText();
        if (bench.empty()) {
            ::setenv("ORVISA_SIMULATION", "1", 1);
        } else {
            std::ofstream(folder_ + "/bench.txt") << bench;
            ::setenv("ORVISA_SIMULATION", (folder_ + "/bench.txt").c_str(), 1);
        }
        library_ = ::dlopen(HALVEX_LIBRARY, RTLD_NOW);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        auto registerServer = reinterpret_cast<HRESULT (*)()>(::dlsym(library_, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
        server_ = Create();
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(server_->FileNew(), S_OK);
    }
    void TearDown() override {
        // server_ stays null when SetUp stopped at an earlier ASSERT, so Cancel and Release run
        // only on a server that was actually created.
        if (server_) {
            server_->Cancel();
            server_->Release();
        }
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    IHalvexServer* Create() {
        CLSID clsid{};
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot sit in a function that returns a
        // value. On failure the pointer comes back null, and every caller asserts on that.
        EXPECT_EQ(CLSIDFromProgID(orvane::automation::Utf16(HALVEX_PROGID).c_str(), &clsid), S_OK);
        IHalvexServer* server = nullptr;
        EXPECT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER, &IID_IHalvexServer,
                                   reinterpret_cast<void**>(&server)),
                  S_OK);
        return server;
    }

    // The calling thread's error description, taken.
    static std::string ErrorText() {
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) != S_OK || !info) return "";
        BSTR text = nullptr;
        info->GetDescription(&text);
        std::string description = orvane::automation::BstrText(text);
        SysFreeString(text);
        info->Release();
        return description;
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
    void* library_ = nullptr;
    IHalvexServer* server_ = nullptr;
};
