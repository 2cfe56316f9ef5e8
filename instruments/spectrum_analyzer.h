#pragma once

#include <cstdint>
#include <string>

namespace orvane {

class IOConfig;

// A swept spectrum analyzer for product measurements. Frequencies in Hz, levels
// in dBm (or dB in delta marker mode), attenuation in dB.
class SpectrumAnalyzer {
public:
    enum SweepType { kAuto = 0, kSwept = 1, kFft = 2 };

    virtual ~SpectrumAnalyzer() = default;
    virtual void Reset(bool displayOff) = 0;
    virtual void SetCenter(double hz) = 0;
    virtual void SetSpan(double hz) = 0;
    virtual void SetSweepTime(double seconds) = 0;
    virtual void SetRBW(double hz) = 0;
    virtual void SetVBW(double hz) = 0;
    virtual void SetAttenuation(int16_t db) = 0;
    virtual void SetReferenceLevel(double dbm) = 0;
    virtual void SetAverages(int count) = 0;  // 0 turns averaging off
    virtual void SetSingleSweep(bool single) = 0;
    virtual void SetDetector(int kind) = 0;   // 0 normal, 1 average, 2 sample, 3 pos., 4 neg. peak
    virtual void SetTrigger(int kind) = 0;    // 1 external 1, 2 external 2, else immediate
    virtual void SetSweepType(int kind) = 0;
    // Starts one sweep; returns when it completed or the session timed out.
    virtual void SweepAndWait() = 0;
    virtual void SetMarkerX(double hz) = 0;
    // Marker level; in delta mode relative to the reference marker. 0 when the
    // reply is missing or not a number.
    virtual double GetMarkerY() = 0;
    virtual void SetMarkerEnabled(bool on) = 0;
    virtual void SetMarkerDelta() = 0;
    virtual void SetMarkerNormal() = 0;
    virtual void SetAutoAlign(bool on) = 0;
    // Keeps the user's instrument state in a state file, and puts it back.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void SetDisplay(bool on) = 0;
    virtual void UpdateModelLimits() = 0;
    virtual double GetMaxFrequency() const = 0;
    virtual double GetMinFrequency() const = 0;

    // Opens the session and identifies the analyzer; false when no session opens
    // or the model is unknown (the cause is in IOManager's last-error text).
    virtual bool Connect(const IOConfig& config) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;

    const std::string& Model() const { return model_; }

protected:
    std::string model_;
};

}  // namespace orvane
