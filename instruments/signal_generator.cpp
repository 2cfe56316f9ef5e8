/*
 * Implements the model-independent part of a signal generator: connecting, reading the option
 * string, and the plain SCPI setters, with numbers formatted by FormatG. Connect checks the model
 * through the derived KnowsModel, then stores the options reply that HasOption and the derived
 * UpdateFrequencyRange read. A sequence is built in three steps: BeginSequence starts the command
 * text, the derived AddSequenceEntry appends to it, and PlaySequence sends it. The firmware
 * revision from "*IDN?" decides which data command DataCommandPrefix returns.
 */
#include "signal_generator.h"

#include <algorithm>
#include <cctype>

#include "scpi_format.h"

namespace orvane {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

bool SignalGenerator::Connect(const IOConfig& config, DriverSession::Sharing sharing) {
    if (!session_.Connect(config, [this](const std::string& m) { return KnowsModel(m); }, "generator", model_,
                          sharing))
        return false;
    // A failed options query closes the session again, so Connect never leaves it open with an
    // empty option string.
    if (!Ask("DIAG:CPU:INFO:OPT?", options_)) {
        Disconnect();
        return false;
    }
    // This runs after the options are stored, because the range is derived from them.
    UpdateFrequencyRange();
    return true;
}

void SignalGenerator::Disconnect() {
    session_.Disconnect();
    // Clearing the options keeps Options() empty until the next Connect.
    options_.clear();
}

bool SignalGenerator::HasOption(const std::string& code) const {
    // This is a plain substring search, so a code matches anywhere in the options reply.
    return session_.IsOpen() && options_.find(code) != std::string::npos;
}

bool SignalGenerator::SelectWaveform(const std::string& name) {
    // After the file is selected, the ARB is switched on, and that call waits for the switch to
    // complete.
    return Send(":SOURce:RADio:ARB:WAVeform \"ARBI:" + name + "\"") && SetArb(true);
}

bool SignalGenerator::SetFrequency(double hz) { return Send(":SOURce:FREQuency:FIXed " + FormatG(hz)); }
bool SignalGenerator::SetPower(double dbm) { return Send(":SOURce:POWer:LEVel:IMMediate:AMPLitude " + FormatG(dbm)); }
bool SignalGenerator::SetSampleRate(double hz) { return Send(":SOURce:RADio:ARB:CLOCk:SRATe " + FormatG(hz)); }
bool SignalGenerator::SetOutput(bool on) { return Send(std::string(":OUTPut:STATe ") + OnOff(on)); }

bool SignalGenerator::SetArb(bool on) {
    // The reply to *OPC? only says the generator has finished; its text is not used.
    std::string reply;
    return Ask(std::string(":SOURce:RADio:ARB:STATe ") + OnOff(on) + ";*OPC?", reply);
}

bool SignalGenerator::SetAlc(bool on) {
    // Switching ALC off also stops the ALC search; switching it on sends a single command.
    return Send(std::string(":POWer:ALC:STATe ") + OnOff(on)) && (on || Send(":POWer:ALC:SEARch OFF"));
}

bool SignalGenerator::AlcSearch() {
    return Send(":POWer:ALC:SEARch:REFerence MODulated") && Send(":POWer:ALC:SEARch ONCE");
}

void SignalGenerator::BeginSequence(const std::string& name) {
    sequence_ = ":SOURce:RADio:ARB:SEQuence \"" + name + "\"";
}

bool SignalGenerator::PlaySequence(const std::string& name) {
    std::string reply;
    // The stored definition goes out first, then the sequence is selected with "*OPC?", so the ARB
    // is switched on only after the selection completes.
    return Send(sequence_) && Ask(":SOURce:RADio:ARB:WAVeform \"SEQ:" + name + "\";*OPC?", reply) && SetArb(true);
}

std::string SignalGenerator::FirmwareRevision() {
    std::string reply;
    (void)Ask("*IDN?", reply);  // no reply reads as an old firmware
    size_t at = std::string::npos;
    // Finds the third comma; a reply with fewer than three commas yields the fixed default
    // revision. For example, "A,VG300C,123, C.03.30" gives "C.03.30".
    for (int comma = 0, from = 0; comma < 3; ++comma) {
        at = reply.find(',', static_cast<size_t>(from));
        if (at == std::string::npos) return "C.03.20";
        from = static_cast<int>(at) + 1;
    }
    // Behind the third comma, less the blank that follows it.
    return at + 2 <= reply.size() ? reply.substr(at + 2) : "";
}

bool SignalGenerator::SupportsUnprotectedData() {
    std::string found;
    // Each listed model is looked for as a substring of a fresh "*IDN?" reply, and the first one
    // found is kept.
    for (const char* model : {"VG200C", "VG300C", "VG300D"}) {
        std::string reply;
        (void)Ask("*IDN?", reply);  // no reply: no unprotected command
        if (reply.find(model) != std::string::npos) {
            found = model;
            break;
        }
    }
    if (found.empty()) return false;
    const std::string minimum = MinimumUnprotectedRevision(found);
    // Revisions are compared as uppercase strings, character by character, so "C.03.30" passes a
    // minimum of "C.03.10". A model with no minimum never passes.
    return !minimum.empty() && Upper(FirmwareRevision()) >= Upper(minimum);
}

std::string SignalGenerator::DataCommandPrefix() {
    return SupportsUnprotectedData() ? ":MEMory:DATa:UNProtected " : ":MMEMory:DATa ";
}

}  // namespace orvane
