/*
 * Declares the QA704x analyzer driver, which carries out every SpectrumAnalyzer operation through
 * its DriverSession member. IsConnected and LastError pass on that session's open state and last
 * error. The frequency range runs from a fixed 1 kHz up to maxFrequency_, which Connect updates
 * from the model once the instrument is identified.
 */
#pragma once

#include "driver_session.h"
#include "spectrum_analyzer.h"

namespace orvane {

// Driver for the QA704x analyzer family.
class ScpiSA : public SpectrumAnalyzer {
public:
    // The same path is written out literally in SaveState and RestoreState.
    static constexpr const char* kStateFile = "C:\\QARNIX.STA";

    bool Reset(bool displayOff) override;
    bool SetCenter(double hz) override;
    bool SetSpan(double hz) override;
    bool SetSweepTime(double seconds) override;
    bool SetRBW(double hz) override;
    bool SetVBW(double hz) override;
    bool SetAttenuation(int16_t db) override;
    bool SetReferenceLevel(double dbm) override;
    bool SetAverages(int count) override;
    bool SetSingleSweep(bool single) override;
    bool SetDetector(int kind) override;
    bool SetTrigger(int kind) override;
    bool SetSweepType(int kind) override;
    bool SweepAndWait() override;
    bool SetMarkerX(double hz) override;
    bool GetMarkerY(double& level) override;
    bool SetMarkerEnabled(bool on) override;
    bool SetMarkerDelta() override;
    bool SetMarkerNormal() override;
    bool SetAutoAlign(bool on) override;
    bool SaveState() override;
    bool RestoreState() override;
    bool SetDisplay(bool on) override;
    void UpdateModelLimits() override;
    double GetMaxFrequency() const override { return maxFrequency_; }
    double GetMinFrequency() const override { return 1000.0; }

    bool Connect(const IOConfig& config, DriverSession::Sharing sharing = DriverSession::Sharing::kShared) override;
    void Disconnect() override;
    bool IsConnected() const override { return session_.IsOpen(); }
    const std::string& LastError() const override { return session_.LastError(); }

private:
    // Both wrappers return the session's result, which callers chain with && so that a failed step
    // skips the rest.
    [[nodiscard]] bool Send(const std::string& command) { return session_.Send(command); }
    [[nodiscard]] bool Ask(const std::string& command, std::string& reply) { return session_.Ask(command, reply); }

    DriverSession session_;
    // Upper frequency limit in Hz; it stays at 50 GHz until UpdateModelLimits finds the connected
    // model.
    double maxFrequency_ = 50e9;
};

}  // namespace orvane
