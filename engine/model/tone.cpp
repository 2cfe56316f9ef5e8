/*
 * Stores tone phases, and gives each canceling tone's synthesised line as the phasor sum of a
 * committed base and a pending adjustment; Commit folds that sum into the base.
 */
#include "tone.h"

#include <cmath>
#include <complex>

#include "phase.h"

namespace orvane {

void Tone::SetPhase(double degrees) { phase_ = NormalizePhase(degrees); }

void CancelingTone::Effective(double& db, double& degrees) const {
    // Amplitude is 10^(dB/20). For example, a 0 dB base at 0 degrees plus an adjustment at
    // kNoPower (amplitude 1e-50) gives 0 dB at 0 degrees.
    const std::complex<double> base =
        std::polar(std::pow(10.0, basePower_ * 0.05), DegreesToRadians(basePhase_));
    const std::complex<double> adjustment =
        std::polar(std::pow(10.0, power_ * 0.05), DegreesToRadians(phase_));
    const std::complex<double> v = base + adjustment;
    db = 10.0 * std::log10(std::norm(v));
    degrees = std::atan2(v.imag(), v.real()) * 180.0 / kPi;
    // atan2 yields -180..180, so the phase is shifted into 0..360.
    if (degrees < 0) degrees += 360.0;
}

double CancelingTone::GetPower() const {
    double db, degrees;
    Effective(db, degrees);
    return db;
}

double CancelingTone::GetPhase() const {
    double db, degrees;
    Effective(db, degrees);
    return degrees;
}

void CancelingTone::Commit() {
    Effective(basePower_, basePhase_);
    // The reset adjustment adds almost nothing, so the effective line is unchanged.
    power_ = kNoPower;
    phase_ = 0.0;
}

bool CancelingTone::NearTarget() const {
    return std::isnan(measuredLevel_) || measuredLevel_ > requiredLevel_ - 10.0;
}

bool CancelingTone::AtTarget() const {
    return std::isnan(measuredLevel_) || measuredLevel_ > requiredLevel_ - 1.0;
}

}  // namespace orvane
