#pragma once

#include <cstdint>
#include <string>

#include "driver_session.h"

namespace orvane {

class HardwareIO;
class IOConfig;
class Waveform;

// A vector signal generator with an ARB. Owned by its user for its whole life;
// holds a session from Connect to Disconnect. Every exchange reports whether it
// went through; after a false result LastError() says why.
class SignalGenerator {
public:
    virtual ~SignalGenerator() = default;

    virtual bool HasArb() const = 0;
    // Whether w fits the ARB memory, counting a file of the same name as free.
    [[nodiscard]] virtual bool WaveformFits(const Waveform& w) = 0;
    // The I/Q block and the marker block of w.
    [[nodiscard]] virtual bool DownloadWaveform(const Waveform& w) = 0;
    [[nodiscard]] virtual bool SetBasebandFilter(double bandwidthHz) = 0;
    [[nodiscard]] virtual bool SetRmsScaling(double percent) = 0;
    // These fail while disconnected.
    [[nodiscard]] virtual bool SelectWaveform(const std::string& name);
    [[nodiscard]] virtual bool SetFrequency(double hz);
    [[nodiscard]] virtual bool SetPower(double dbm);
    [[nodiscard]] virtual bool SetSampleRate(double hz);
    [[nodiscard]] virtual bool SetOutput(bool on);
    // Returns when the generator has finished switching.
    [[nodiscard]] virtual bool SetArb(bool on);
    [[nodiscard]] virtual bool SetAlc(bool on);
    [[nodiscard]] virtual bool AlcSearch();
    virtual void UpdateFrequencyRange() = 0;
    virtual double GetMaxFrequency() const = 0;      // Hz
    virtual double GetMinFrequency() const = 0;      // Hz
    virtual double GetMaxBandwidth() const = 0;      // Hz, modulation bandwidth
    virtual double GetMaxPower() const = 0;          // dBm
    virtual double GetMinPower() const = 0;          // dBm
    virtual double GetMaxSampleRate() const = 0;     // Hz
    virtual double GetSpareLimit() const = 0;
    virtual uint32_t GetMaxSwitchSamples() const = 0;
    virtual uint32_t GetMinWaveformLength() const = 0;  // samples
    virtual uint32_t GetMaxRepetitions() const = 0;
    virtual uint32_t GetMinRepetitions() const = 0;
    // Appends to the sequence definition being built (no I/O).
    virtual void AddSequenceEntry(const std::string& name, int repetitions, bool marker1, bool marker2) = 0;

    // Opens the session and identifies the instrument; false when no session
    // opens or the model is not one this driver knows (LastError() says which).
    // A private session is never shared with another holder of the resource.
    bool Connect(const IOConfig& config, DriverSession::Sharing sharing = DriverSession::Sharing::kShared);
    void Disconnect();
    bool IsConnected() const { return session_.IsOpen(); }
    bool HasOption(const std::string& code) const;
    void BeginSequence(const std::string& name);
    [[nodiscard]] bool PlaySequence(const std::string& name);
    std::string FirmwareRevision();
    bool SupportsUnprotectedData();
    std::string DataCommandPrefix();

    const std::string& Model() const { return model_; }
    const std::string& Options() const { return options_; }
    const std::string& SequenceText() const { return sequence_; }
    const std::string& LastError() const { return session_.LastError(); }

protected:
    virtual bool KnowsModel(const std::string& model) const = 0;
    // The lowest firmware revision with the unprotected data command; "" if none.
    virtual std::string MinimumUnprotectedRevision(const std::string& model) const = 0;
    [[nodiscard]] bool Send(const std::string& command) { return session_.Send(command); }
    [[nodiscard]] bool Ask(const std::string& command, std::string& reply) { return session_.Ask(command, reply); }

    std::string model_;
    std::string options_;
    DriverSession session_;
    std::string sequence_;
};

}  // namespace orvane
