#pragma once

#include <gtest/gtest.h>

#include "engine_limits.h"
#include "scpi_sa.h"
#include "signal_manager.h"
#include "skarrow.h"

namespace orvane::testing {

// A signal manager bound to unidentified drivers, holding a new setup.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { manager.NewFile(); }

    // Adds a band without placing products; the test puts canceling tones itself.
    Band& AddBareBand(double start, double stop, double level) {
        manager.Bands().push_back(std::make_unique<Band>(start, stop, level));
        return *manager.Bands().back();
    }
    // One canceling tone per phase set at `index`, base line at `db` and `degrees`.
    void AddProduct(Band& band, int32_t index, double db, double degrees) {
        auto& tones = band.Products()[index];
        for (uint16_t s = 0; s < manager.SetCount(); ++s) {
            auto t = std::make_unique<CancelingTone>(index, band.Level());
            t->SetBase(db, degrees);
            tones.push_back(std::move(t));
        }
    }

    Skarrow generator;
    ScpiSA analyzer;
    Limits limits{generator, analyzer};
    SignalManager manager{limits};
};

}  // namespace orvane::testing
