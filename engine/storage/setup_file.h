#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "engine_setup.h"
#include "io_config.h"
#include "signal_manager.h"

namespace orvane {

class Engine;

// What a .zef file holds: the setup state, both connections and the offset
// frequency (the offset power travels in the state).
struct SetupFileData {
    SetupState state;
    std::unique_ptr<IOConfig> generator, analyzer;
    double offsetFrequency = 0;
};

// A whole setup as a .zef file holds it: plain text, one value per line, in a
// fixed order without keys, headed by the word "Qarnix" and format version 1.
//
// Reading checks everything while it reads; the engine is changed only when the
// whole file was good and the model accepts it. Nothing is allocated beyond what
// the file's own contents hold, every word is bounded, and counts are bounded by
// what the engine can hold.
class SetupFile {
public:
    static constexpr const char* kMagic = "Qarnix";
    static constexpr int kVersion = 1;

    // Writes items 1 to 36.
    static void Write(const EngineSetup& setup, std::ostream& out);
    // Reads a whole setup; false with `error` saying what was wrong.
    static bool Read(std::istream& in, SetupFileData& data, std::string& error);

    // A save goes to a temporary file beside the target (through symbolic links
    // to the file they name) that replaces it only when it was written whole, with
    // the target's permissions; a failed save leaves the old file and no
    // temporary behind. False with `error` on failure.
    static bool Save(const Engine& engine, const std::string& path, std::string* error = nullptr);
    // Reads and applies a setup; false (engine unchanged) with `error` on failure.
    static bool Load(Engine& engine, const std::string& path, std::string* error = nullptr);
};

}  // namespace orvane
