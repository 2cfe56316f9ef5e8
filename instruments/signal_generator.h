#pragma once

#include <cstdint>
#include <string>

#include "driver_session.h"

namespace orvane {

class HardwareIO;
class IOConfig;
class Waveform;

// A vector signal generator with an ARB. Owned by the engine for its whole life;
// holds a session from Connect to Disconnect. Commands are sent as they are; only
// Connect reports failure (the cause is in IOManager's last-error text).
class SignalGenerator {
public:
    virtual ~SignalGenerator() = default;

    virtual bool HasArb() const = 0;
    // Whether w fits the ARB memory, counting a file of the same name as free.
    virtual bool WaveformFits(const Waveform& w) = 0;
    // The I/Q block and the marker block of w.
    virtual void DownloadWaveform(const Waveform& w) = 0;
    virtual void SetBasebandFilter(double bandwidthHz) = 0;
    virtual void SetRmsScaling(double percent) = 0;
    // These do nothing while disconnected.
    virtual void SelectWaveform(const std::string& name);
    virtual void SetFrequency(double hz);
    virtual void SetPower(double dbm);
    virtual void SetSampleRate(double hz);
    virtual void SetOutput(bool on);
    // Returns when the generator has finished switching.
    virtual void SetArb(bool on);
    virtual void SetAlc(bool on);
    virtual void AlcSearch();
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
    virtual void AddSequenceEntry(const std::string& name, int repetitions, bool marker1, bool marker2) = 0;

    // Opens the session and identifies the instrument; false when no session
    // opens or the model is not one this driver knows.
    bool Connect(const IOConfig& config);
    void Disconnect();
    bool IsConnected() const { return session_.IsOpen(); }
    bool HasOption(const std::string& code) const;
    void BeginSequence(const std::string& name);
    void PlaySequence(const std::string& name);
    std::string FirmwareRevision();
    bool SupportsUnprotectedData();
    std::string DataCommandPrefix();

    const std::string& Model() const { return model_; }
    const std::string& Options() const { return options_; }
    const std::string& SequenceText() const { return sequence_; }

protected:
    virtual bool KnowsModel(const std::string& model) const = 0;
    // The lowest firmware revision with the unprotected data command; "" if none.
    virtual std::string MinimumUnprotectedRevision(const std::string& model) const = 0;
    void Send(const std::string& command) { session_.Send(command); }
    bool Ask(const std::string& command, std::string& reply) { return session_.Ask(command, reply); }

    std::string model_;
    std::string options_;
    DriverSession session_;
    std::string sequence_;
};

}  // namespace orvane
