#pragma once

#include <cstdint>

namespace orvane {

// One spectral line. The index counts half tone spacings from the carrier:
// offset frequency = index * spacing / 2.
class Tone {
public:
    explicit Tone(int32_t index, double power = 0.0, double phase = 0.0)
        : index_(index), power_(power), phase_(phase) {}
    virtual ~Tone() = default;
    Tone(const Tone&) = default;
    Tone& operator=(const Tone&) = default;

    int32_t Index() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }

    virtual void SetPower(double db) { power_ = db; }
    virtual double GetPower() const { return power_; }
    // Stored modulo 360 on the 0.1 degree grid.
    virtual void SetPhase(double degrees);
    virtual double GetPhase() const { return phase_; }

protected:
    int32_t index_;
    double power_;  // dB relative to the reference tone
    double phase_;  // degrees
};

// A tone of the signal: the user's nominal power (clamped to -100 .. 0 dB for
// display and files) beside the power that synthesis uses, and its enable.
class SignalTone : public Tone {
public:
    explicit SignalTone(int32_t index) : Tone(index) {}

    double NominalPower() const { return nominalPower_; }
    void SetNominalPower(double db) { nominalPower_ = db; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }

private:
    double nominalPower_ = 0.0;
    bool enabled_ = true;
};

// A low-level line that cancels one intermodulation product in one phase set.
// The line synthesised is the vector sum of a committed base and a pending
// adjustment; Tone's power and phase hold the adjustment.
class CancelingTone : public Tone {
public:
    static constexpr double kNoPower = -1000.0;  // dB: "no line"
    static constexpr double kNotMeasured = -200.0;

    CancelingTone(int32_t index, double requiredLevel)
        : Tone(index, kNoPower, 0.0), requiredLevel_(requiredLevel) {}

    // Effective line (base + adjustment).
    double GetPower() const override;
    double GetPhase() const override;

    double AdjustmentPower() const { return power_; }
    double AdjustmentPhase() const { return phase_; }
    // Sets the adjustment without the grid rounding (used when reading files).
    void SetAdjustment(double db, double degrees) {
        power_ = db;
        phase_ = degrees;
    }
    double BasePower() const { return basePower_; }
    double BasePhase() const { return basePhase_; }
    void SetBase(double db, double degrees) {
        basePower_ = db;
        basePhase_ = degrees;
    }
    double RequiredLevel() const { return requiredLevel_; }
    void SetRequiredLevel(double dbc) { requiredLevel_ = dbc; }
    double MeasuredLevel() const { return measuredLevel_; }
    void SetMeasuredLevel(double dbc) { measuredLevel_ = dbc; }

    // Folds the adjustment into the base and puts the adjustment at rest.
    void Commit();
    // The product still needs work: within 10 dB (NearTarget) or 1 dB (AtTarget)
    // of its required level, or not measured as a number.
    bool NearTarget() const;
    bool AtTarget() const;

private:
    void Effective(double& db, double& degrees) const;

    double requiredLevel_;
    double measuredLevel_ = kNotMeasured;
    double basePower_ = kNoPower;
    double basePhase_ = 0.0;
};

}  // namespace orvane
