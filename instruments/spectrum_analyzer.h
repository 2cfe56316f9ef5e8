#pragma once

#include <cstdint>
#include <string>

#include "driver_session.h"

namespace orvane {

class IOConfig;

// A swept spectrum analyzer for product measurements. Frequencies in Hz, levels
// in dBm (or dB in delta marker mode), attenuation in dB. Every exchange reports
// whether it went through; after a false result LastError() says why.
class SpectrumAnalyzer {
public:
    enum SweepType { kAuto = 0, kSwept = 1, kFft = 2 };

    virtual ~SpectrumAnalyzer() = default;
    [[nodiscard]] virtual bool Reset(bool displayOff) = 0;
    [[nodiscard]] virtual bool SetCenter(double hz) = 0;
    [[nodiscard]] virtual bool SetSpan(double hz) = 0;
    [[nodiscard]] virtual bool SetSweepTime(double seconds) = 0;
    [[nodiscard]] virtual bool SetRBW(double hz) = 0;
    [[nodiscard]] virtual bool SetVBW(double hz) = 0;
    [[nodiscard]] virtual bool SetAttenuation(int16_t db) = 0;
    [[nodiscard]] virtual bool SetReferenceLevel(double dbm) = 0;
    [[nodiscard]] virtual bool SetAverages(int count) = 0;  // 0 turns averaging off
    [[nodiscard]] virtual bool SetSingleSweep(bool single) = 0;
    [[nodiscard]] virtual bool SetDetector(int kind) = 0;  // 0 normal, 1 average, 2 sample, 3 pos., 4 neg. peak
    [[nodiscard]] virtual bool SetTrigger(int kind) = 0;   // 1 external 1, 2 external 2, else immediate
    [[nodiscard]] virtual bool SetSweepType(int kind) = 0;
    // Starts one sweep; returns when it completed (false when the analyzer did
    // not report completion).
    [[nodiscard]] virtual bool SweepAndWait() = 0;
    [[nodiscard]] virtual bool SetMarkerX(double hz) = 0;
    // Marker level; in delta mode relative to the reference marker. False when
    // the reply is missing or is not one number.
    [[nodiscard]] virtual bool GetMarkerY(double& level) = 0;
    [[nodiscard]] virtual bool SetMarkerEnabled(bool on) = 0;
    [[nodiscard]] virtual bool SetMarkerDelta() = 0;
    [[nodiscard]] virtual bool SetMarkerNormal() = 0;
    [[nodiscard]] virtual bool SetAutoAlign(bool on) = 0;
    // Keeps the user's instrument state in a state file, and puts it back.
    [[nodiscard]] virtual bool SaveState() = 0;
    [[nodiscard]] virtual bool RestoreState() = 0;
    [[nodiscard]] virtual bool SetDisplay(bool on) = 0;
    virtual void UpdateModelLimits() = 0;
    virtual double GetMaxFrequency() const = 0;
    virtual double GetMinFrequency() const = 0;

    // Opens the session and identifies the analyzer; false when no session opens
    // or the model is unknown (LastError() says which).
    virtual bool Connect(const IOConfig& config,
                         DriverSession::Sharing sharing = DriverSession::Sharing::kShared) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual const std::string& LastError() const = 0;

    const std::string& Model() const { return model_; }

protected:
    std::string model_;
};

}  // namespace orvane
