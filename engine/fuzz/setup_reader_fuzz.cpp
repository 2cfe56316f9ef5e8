// libFuzzer target: any bytes as a setup file. A file the reader takes must also
// go into the engine without trouble.
#include <cstdint>
#include <sstream>
#include <string>

#include "engine.h"
#include "setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static orvane::Engine* engine = new orvane::Engine();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    orvane::SetupData setup;
    std::string error;
    if (orvane::SetupFile::Read(in, setup, error)) {
        orvane::SetupFile::Apply(setup, *engine);
        engine->Signal().CalculateCCDF(1);
    }
    return 0;
}
