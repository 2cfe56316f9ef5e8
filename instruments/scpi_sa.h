#pragma once

#include "driver_session.h"
#include "spectrum_analyzer.h"

namespace orvane {

// Driver for the QA704x analyzer family.
class ScpiSA : public SpectrumAnalyzer {
public:
    static constexpr const char* kStateFile = "C:\\QARNIX.STA";

    void Reset(bool displayOff) override;
    void SetCenter(double hz) override;
    void SetSpan(double hz) override;
    void SetSweepTime(double seconds) override;
    void SetRBW(double hz) override;
    void SetVBW(double hz) override;
    void SetAttenuation(int16_t db) override;
    void SetReferenceLevel(double dbm) override;
    void SetAverages(int count) override;
    void SetSingleSweep(bool single) override;
    void SetDetector(int kind) override;
    void SetTrigger(int kind) override;
    void SetSweepType(int kind) override;
    void SweepAndWait() override;
    void SetMarkerX(double hz) override;
    double GetMarkerY() override;
    void SetMarkerEnabled(bool on) override;
    void SetMarkerDelta() override;
    void SetMarkerNormal() override;
    void SetAutoAlign(bool on) override;
    void SaveState() override;
    void RestoreState() override;
    void SetDisplay(bool on) override;
    void UpdateModelLimits() override;
    double GetMaxFrequency() const override { return maxFrequency_; }
    double GetMinFrequency() const override { return 1000.0; }

    bool Connect(const IOConfig& config) override;
    void Disconnect() override;
    bool IsConnected() const override { return session_.IsOpen(); }

private:
    void Send(const std::string& command) { session_.Send(command); }
    bool Ask(const std::string& command, std::string& reply) { return session_.Ask(command, reply); }

    DriverSession session_;
    double maxFrequency_ = 50e9;
};

}  // namespace orvane
