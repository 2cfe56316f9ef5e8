// The class registry file and creating objects from it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "errors.h"
#include "guid_text.h"
#include "registry.h"
#include "temporary_registry.h"
#include "text.h"

using namespace orvane::automation;

namespace {

// Opens the file in binary mode so the returned text holds exactly the bytes on disk, which the
// byte-for-byte comparisons below depend on.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncating before writing makes each case replace the whole previous file instead of appending
// to it.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The first GUID field is n, so each n gives a distinct CLSID and the ProgIDs "Other.Class<n>.1"
// and "Other.Class<n>". The library path does not exist, so creating this class fails unless a
// test sets another library.
ClassRegistration Other(uint32_t n) {
    ClassRegistration r;
    r.clsid = {n, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    r.description = "other class " + std::to_string(n);
    r.library = "/nonexistent/libother.so";
    r.threadingModel = "Apartment";
    r.progId = "Other.Class" + std::to_string(n) + ".1";
    r.versionIndependentProgId = "Other.Class" + std::to_string(n);
    r.classKeys = {{"Control", ""}, {"MiscStatus\\1", "131473"}};
    // Only the last hex digit varies, as n modulo 10. For example, n = 103 ends the id in
    // "...000000000003}", so the text stays a well-formed braced GUID for any n.
    r.typeLibraryId = "{9D1E6A00-0000-4000-8000-00000000000" + std::to_string(n % 10) + "}";
    return r;
}

// Converts the UTF-8 ProgID to UTF-16 for CLSIDFromProgID and returns its HRESULT unchanged.
HRESULT ClassOf(const std::string& progid, CLSID& clsid) { return CLSIDFromProgID(Utf16(progid).c_str(), &clsid); }

// Each test gets a fresh registry file at path_ with the test object already registered.
class RegistryTest : public TemporaryRegistry {};

TEST_F(RegistryTest, ProgIdsLeadToTheClassAndVersionIndependentOnesToTheCurrentVersion) {
    CLSID clsid{};
    ASSERT_EQ(ClassOf(TEST_OBJECT_PROGID, clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_TestObject);
    // Clearing clsid means the equality check after the next lookups shows that the
    // version-independent ProgID wrote the class itself, and not the earlier lookup.
    clsid = {};
    ASSERT_EQ(ClassOf("orvane.testobject", clsid), REGDB_E_CLASSNOTREG);  // ProgIDs are exact in the file
    ASSERT_EQ(ClassOf("Orvane.TestObject", clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_TestObject);
    // CLSIDFromString also accepts a ProgID and resolves it through the registry instead of
    // parsing it as a GUID.
    ASSERT_EQ(CLSIDFromString(Utf16(TEST_OBJECT_PROGID).c_str(), &clsid), S_OK);

    const std::string text = ReadAll(path_);
    // The file stores keys as bracketed backslash paths and the default value as "@=". The
    // version-independent ProgID points to the versioned one through a CurVer key.
    EXPECT_NE(text.find("[CLSID\\" + GuidText(CLSID_TestObject) + "\\InprocServer32]"), std::string::npos);
    EXPECT_NE(text.find("ThreadingModel=Both"), std::string::npos);
    EXPECT_NE(text.find("[Orvane.TestObject\\CurVer]\n@=Orvane.TestObject.1"), std::string::npos);
}

TEST_F(RegistryTest, UnknownAndMalformedClassesAreRefusedWithTheirCodes) {
    CLSID clsid{};
    std::string description, source;
    EXPECT_EQ(ClassOf("No.Such.Class", clsid), REGDB_E_CLASSNOTREG);
    ASSERT_TRUE(TakeError(description, source));
    // The error left on this thread names the registry file that was searched, so a missing class
    // can be traced to its file.
    EXPECT_NE(description.find(path_), std::string::npos);
    // The cases are an empty string, a leading digit, a space and an overlong name. Each must be
    // refused as malformed text rather than reported as unregistered.
    for (const char* bad : {"", "1Starts.With.Digit", "has space", "much.too.long.to.be.a.valid.prog.id.for.sure"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ClassOf(bad, clsid), CO_E_CLASSSTRING);
    }
    EXPECT_EQ(CLSIDFromString(Utf16("{not-a-guid}").c_str(), &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);

    const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // Starting from a non-null value shows that a failed creation clears the out pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(&unknown, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(&CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown, nullptr), E_POINTER);
    // Aggregation is not offered.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&object);
    // Any non-null outer unknown is enough to be refused with CLASS_E_NOAGGREGATION.
    EXPECT_EQ(CoCreateInstance(&CLSID_TestObject, outer, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    // Asking for an interface the test object does not answer yields E_NOINTERFACE, not a registry
    // error.
    EXPECT_EQ(CoCreateInstance(&CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, &IID_IPropertyBag, &object),
              E_NOINTERFACE);
}

TEST_F(RegistryTest, AMissingOrForeignLibraryIsNamedInTheError) {
    std::string why;
    ClassRegistration missing = Other(1);
    // Registering does not require the library file to exist; the failure appears only when an
    // object is created.
    ASSERT_EQ(RegisterClassObject(missing, why), S_OK) << why;
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(&missing.clsid, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object),
              CO_E_DLLNOTFOUND);
    std::string description, source;
    ASSERT_TRUE(TakeError(description, source));
    // The message quotes the library path, so the user sees which file could not be loaded.
    EXPECT_NE(description.find("/nonexistent/libother.so"), std::string::npos) << description;

    // A library that is no server: the platform library itself has no DllGetClassObject.
    ClassRegistration foreign = Other(2);
    // LibraryPathOf maps an address to the path of the loaded library that contains it, here the
    // one that provides SysAllocString.
    foreign.library = LibraryPathOf(reinterpret_cast<const void*>(&SysAllocString));
    ASSERT_EQ(RegisterClassObject(foreign, why), S_OK) << why;
    EXPECT_EQ(CoCreateInstance(&foreign.clsid, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object),
              CO_E_ERRORINDLL);
    ASSERT_TRUE(TakeError(description, source));
    // The error names the entry point that the library lacks.
    EXPECT_NE(description.find("DllGetClassObject"), std::string::npos) << description;
}

TEST_F(RegistryTest, RegisteringAndUnregisteringKeepsOtherClasses) {
    std::string why;
    const ClassRegistration other = Other(3);
    ASSERT_EQ(RegisterClassObject(other, why), S_OK) << why;
    ASSERT_EQ(RegisterClassObject(other, why), S_OK) << why;  // again: replaced, not doubled
    const std::string once = ReadAll(path_);
    // Equal first and last positions mean the section header occurs at most once. The next check
    // shows the class is present, so it occurs exactly once.
    EXPECT_EQ(once.find("[Other.Class3.1]"), once.rfind("[Other.Class3.1]"));
    // A nested class key such as "MiscStatus\1" becomes its own section under the CLSID, with its
    // value written as the default "@=".
    EXPECT_NE(once.find("[CLSID\\" + GuidText(other.clsid) + "\\MiscStatus\\1]\n@=131473"), std::string::npos);
    // Only the suffix is checked: some section key must end in "\linux64".
    EXPECT_NE(once.find("\\linux64]"), std::string::npos);

    // Unregistering the test object's server must remove its ProgIDs while leaving Other.Class3
    // resolvable.
    ASSERT_EQ(ServerEntry("DllUnregisterServer"), S_OK);
    CLSID clsid{};
    EXPECT_EQ(ClassOf(TEST_OBJECT_PROGID, clsid), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(ClassOf("Other.Class3", clsid), S_OK);
    EXPECT_TRUE(clsid == other.clsid);
    // Once both classes are gone, the file must still load and hold no keys at all, so
    // unregistering leaves no empty parent keys behind.
    ASSERT_EQ(UnregisterClassObject(other, why), S_OK) << why;
    std::vector<RegistryKey> keys;
    ASSERT_TRUE(Registry::Load(path_, keys, why)) << why;
    EXPECT_TRUE(keys.empty());
}

TEST_F(RegistryTest, ACorruptOrCutOffFileIsRefusedNamingTheFile) {
    // The file as registered; the cut-off case drops its last five bytes.
    const std::string good = ReadAll(path_);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut off in its last line", good.substr(0, good.size() - 5)},
        {"a value before any key", "x=1\n"},
        {"a malformed key", "[CLSID\\{abc}\n"},
        {"a line without a value", "[key]\nnothing here\n"},
        {"a binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10)},
    };
    // For each case: the file is overwritten, creation must fail with REGDB_E_READREGDB naming the
    // file, and a new registration must fail without rewriting the bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path_, c.text);
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(&CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown, &object),
                  REGDB_E_READREGDB);
        std::string description, source;
        ASSERT_TRUE(TakeError(description, source));
        EXPECT_NE(description.find(path_), std::string::npos) << description;
        // Registering over a corrupt file does not throw away what it cannot read.
        EXPECT_NE(ServerEntry("DllRegisterServer"), S_OK);
        // After the failed registration the file must be unchanged byte for byte.
        EXPECT_EQ(ReadAll(path_), c.text);
    }
    // An empty file is not corrupt. It loads as no keys, so lookups report an unregistered class
    // instead of a read error.
    WriteAll(path_, "");
    CLSID clsid{};
    EXPECT_EQ(ClassOf(TEST_OBJECT_PROGID, clsid), REGDB_E_CLASSNOTREG);  // empty: nothing registered
}

// Writers in several processes while this one reads: every read sees a whole
// file and no writer loses another's class.
TEST_F(RegistryTest, ConcurrentWritersNeverTearTheFileOrLoseClasses) {
    // 4 writers × 25 rounds gives 100 registrations. Writer w always rewrites the same class 100 +
    // w with a new description each round.
    constexpr int kWriters = 4, kRounds = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // The child runs only the registration loop and leaves through _exit, so it skips gtest's
        // teardown and exit handlers in the copied process. A status of 1 reports a failed
        // registration.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string why;
            for (int round = 0; round < kRounds; ++round) {
                ClassRegistration r = Other(static_cast<uint32_t>(100 + w));
                r.description = "round " + std::to_string(round);
                if (RegisterClassObject(r, why) != S_OK) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    int reads = 0;
    bool allDone = false;
    // The parent keeps loading the file while any child runs. Each load must parse, which a
    // half-written file would prevent.
    while (!allDone) {
        std::vector<RegistryKey> keys;
        std::string why;
        ASSERT_TRUE(Registry::Load(path_, keys, why)) << why;
        ++reads;
        allDone = true;
        for (pid_t& pid : children) {
            // A pid of 0 marks a child already reaped, so it is never waited on twice.
            if (pid == 0) continue;
            int status = 0;
            // WNOHANG polls without blocking, so reads keep happening between the children's
            // exits.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = 0;
            } else {
                allDone = false;
            }
        }
    }
    EXPECT_GT(reads, 0);
    CLSID clsid{};
    // After all writers exit, the test object and all four writer classes must still resolve, so
    // no write dropped a class written by another process.
    EXPECT_EQ(ClassOf(TEST_OBJECT_PROGID, clsid), S_OK);
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(ClassOf("Other.Class" + std::to_string(100 + w), clsid), S_OK);
}

}  // namespace
