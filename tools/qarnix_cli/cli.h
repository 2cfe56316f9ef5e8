#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qarnix_cli {

// Exit statuses.
// kAbove: Correct or Verify ended with a product above its required level.
enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kAbove = 3 };

// A refused argument or command line: the message goes to stderr and the program
// exits with kUsage.
struct UsageError {
    std::string message;
};
// An operation that did not succeed (file, instrument, cancel): exit kFailed.
struct Failure {
    std::string message;
};

// The command line after the command word: positional words and --options.
struct Args {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;  // "--json" -> "", "--set" -> "2"

    bool Has(const std::string& option) const { return options.count(option) != 0; }
    std::string Option(const std::string& option, const std::string& fallback = "") const {
        auto it = options.find(option);
        return it == options.end() ? fallback : it->second;
    }
    // The n-th positional word, or a usage error naming what is missing.
    const std::string& Word(size_t n, const char* what) const {
        if (n >= words.size()) throw UsageError{std::string("missing ") + what};
        return words[n];
    }
};

// Opens the engine on a setup file and closes it at the end. "-" reads the setup
// from stdin or writes it to stdout.
class Session {
public:
    // Loads `path` (a missing or bad file is a Failure, with the engine's reason).
    explicit Session(const std::string& path);
    // A new setup with defaults.
    Session();
    ~Session();
    void Save(const std::string& path);
};

// Numbers from the command line, refused by name when they do not parse.
double ParseDouble(const std::string& text, const std::string& what);
long ParseLong(const std::string& text, const std::string& what);
bool ParseBool(const std::string& text, const std::string& what);
// A string as a JSON string literal.
std::string JsonString(const std::string& s);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A frequency in engineering units: "2.14 GHz", "-9.4 MHz".
std::string Hz(double hz);

// What a number on the command line measures. A bare number is in Hz, dB, dBm,
// dBc or degrees; "100kHz", "2.14 GHz", "-10dBm" carry their unit.
enum class Unit { kHz, kDb, kDbm, kDbc, kDegrees };
double ParseQuantity(const std::string& text, Unit unit, const std::string& what);
// "100 kHz", "-10 dBm".
std::string Quantity(double value, Unit unit);
// Usage errors in the CLI's words: "spacing 10 Hz is outside the valid range 1 kHz to 50 MHz".
void CheckRange(const std::string& what, double value, double low, double high, Unit unit);
void CheckCount(const std::string& what, long value, long low, long high);

// A confirmation of what a command changed: on stdout, or on stderr when stdout
// carries the setup itself ("-"); nothing with --quiet.
void Confirm(const Args& args, const std::string& line);

// Why the engine's last detection, validation or operation failed, with a hint
// where instruments are the cause ("" when the engine knows nothing).
std::string EngineCause();
std::string InstrumentHint();

// Peak-to-average power ratio of a phase set's signal segment (0-based), dB;
// 0 when the set has no samples.
double CrestFactorDb(uint16_t set);

// The names of the engine's choices, in the engine's order (value 0 first).
extern const std::vector<std::string> kDistributionNames;
extern const std::vector<std::string> kDetectorNames;
extern const std::vector<std::string> kTriggerNames;
// The name of choice v, or "?" for a value outside the list.
std::string ChoiceName(const std::vector<std::string>& names, int32_t v);

// Runs play, correct or verify to its end without progress output (a Failure when
// it is refused, fails or is cancelled).
void RunQuietly(const std::string& operation);

// Commands.
int CmdNew(const Args& args);
int CmdShow(const Args& args);
int CmdSet(const Args& args);
int CmdBand(const Args& args);
int CmdConnect(const Args& args);
int CmdDetect(const Args& args);
int CmdCcdf(const Args& args);
int CmdExport(const Args& args);
int CmdRun(const std::string& operation, const Args& args);
int CmdDemo(const Args& args);

}  // namespace qarnix_cli
