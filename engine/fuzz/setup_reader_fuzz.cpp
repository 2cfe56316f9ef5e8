// libFuzzer target: any bytes as a setup file. A file the reader takes must also
// go into the engine (or be refused by it) without trouble, and what the engine
// then holds must synthesise.
#include <cstdint>
#include <sstream>
#include <string>

#include "engine.h"
#include "setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static orvane::Engine* engine = new orvane::Engine();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    orvane::SetupFileData setup;
    std::string error;
    if (orvane::SetupFile::Read(in, setup, error)) {
        if (engine->Load(std::move(setup.state), std::move(setup.generator), std::move(setup.analyzer),
                         setup.offsetFrequency, error))
            engine->CalculateCCDF(1);
    }
    return 0;
}
