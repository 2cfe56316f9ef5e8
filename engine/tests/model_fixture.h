#pragma once

#include <gtest/gtest.h>

#include "signal_manager.h"
#include "synthesizer.h"

namespace orvane::testing {

// A signal manager with the limits of instruments not identified yet, holding a
// new setup, with the synthesis layer's crest factor for its analyzer settings.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.SetCrestFactorSource(&LargestCrestFactorDb);
        manager.NewFile();
    }

    // Adds a band without placing products; the test puts canceling tones itself.
    Band& AddBareBand(double start, double stop, double level) {
        manager.Bands().emplace_back(start, stop, level);
        return manager.Bands().back();
    }
    // One canceling tone per phase set at `index`, base line at `db` and `degrees`.
    void AddProduct(Band& band, int32_t index, double db, double degrees) {
        auto& tones = band.Products()[index];
        for (uint16_t s = 0; s < manager.SetCount(); ++s) {
            CancelingTone t(index, band.Level());
            t.SetBase(db, degrees);
            tones.push_back(t);
        }
    }
    std::unique_ptr<Waveform> Signal(size_t set, bool withCanceling) const {
        return Synthesizer(manager).SynthesizeSignal(set, withCanceling);
    }
    std::unique_ptr<Waveform> Switch(size_t set, bool withCanceling) const {
        return Synthesizer(manager).SynthesizeSwitch(set, withCanceling);
    }

    SignalManager manager;
};

}  // namespace orvane::testing
