/*
 * Checks how bands pick their canceling-tone products on the comb and keep them in step with the
 * setup. Product indices count half-spacings, since index k lies at k × spacing / 2, so at 1 MHz
 * spacing a band from 4 to 6 MHz spans indices 8 to 12. Candidates step by half a spacing or a
 * whole one, depending on the tone count and the forced carrier. Indices held by enabled tones are
 * skipped, and an overlap goes to the lower level. Editing, removing a band or changing the
 * spacing drops corrections. Each product holds one tone per phase set.
 */
#include <vector>

#include "model_fixture.h"

namespace orvane::testing {
namespace {

using Bands = ModelTest;

// Lists a band's product indices in the iteration order of its Products map, which the expected
// vectors give in ascending order.
std::vector<int32_t> Products(const SignalManager& m, size_t band) {
    std::vector<int32_t> out;
    for (const auto& [index, tones] : m.Bands()[band].Products()) out.push_back(index);
    return out;
}

TEST_F(Bands, CandidateStepFollowsTheComb) {
    struct Case {
        const char* name;
        uint32_t tones;
        bool hideCarrier;
        double start, stop;  // in spacings
        std::vector<int32_t> products;
    } cases[] = {
        {"8 tones, no carrier tone: half-spacing step", 8, false, 4, 6, {8, 9, 10, 11, 12}},
        {"9 tones: one-spacing step, index 8 is a tone", 9, false, 4, 6, {10, 12}},
        {"8 tones with the carrier forced: one-spacing step", 8, true, 4, 6, {10, 12}},
        {"8 tones, band 3..4: index 7 is a tone", 8, false, 3, 4, {6, 8}},
        {"band below the carrier", 8, false, -6, -4, {-12, -11, -10, -9, -8}},
        {"band starting between candidates", 9, false, 4.3, 6.7, {10, 12}},
        {"empty band", 9, false, 4.3, 4.7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NewFile clears the previous case's band, so band 0 is always the one just added.
        manager.NewFile();
        manager.SetHideCarrier(c.hideCarrier);
        manager.SetToneCount(c.tones);
        manager.AddBand(c.start * 1e6, c.stop * 1e6, -60);
        EXPECT_EQ(Products(manager, 0), c.products);
        for (const auto& [index, tones] : manager.Bands()[0].Products()) {
            // Each product index holds one canceling tone per phase set.
            ASSERT_EQ(tones.size(), manager.SetCount());
            EXPECT_EQ(tones[0].RequiredLevel(), -60);
            // A new product's tone has the power of a default CancelingTone(0, 0).
            EXPECT_EQ(tones[0].GetPower(), CancelingTone(0, 0).GetPower());
        }
    }
}

TEST_F(Bands, DisabledToneBecomesAProductPosition) {
    manager.SetHideCarrier(false);
    manager.AddBand(3e6, 4e6, -60);
    EXPECT_EQ(Products(manager, 0), (std::vector<int32_t>{6, 8}));
    manager.SetToneEnable(7, 7, false);  // index 7
    // Once the tone at index 7 is disabled, its position becomes a product between 6 and 8.
    EXPECT_EQ(Products(manager, 0), (std::vector<int32_t>{6, 7, 8}));
}

TEST_F(Bands, OverlapBelongsToTheStrictestBandAndComesBack) {
    manager.AddBand(5e6, 8e6, -60);
    Band& a = manager.Bands()[0];
    for (auto& [index, tones] : a.Products()) tones[0].SetBase(-40, 10);  // a correction
    manager.AddBand(7e6, 10e6, -70);
    EXPECT_EQ(Products(manager, 0), (std::vector<int32_t>{10, 12}));  // 14 and 16 went to the -70 band
    EXPECT_EQ(Products(manager, 1), (std::vector<int32_t>{14, 16, 18, 20}));
    // The correction on index 10 survives because that product stayed in the -60 band.
    EXPECT_EQ(manager.Bands()[0].Products().at(10)[0].BasePower(), -40);  // kept where it stayed

    manager.RemoveBand(1);
    EXPECT_EQ(Products(manager, 0), (std::vector<int32_t>{10, 12, 14, 16}));
    // Indices 14 and 16 return to the -60 band as fresh tones with no power, without the -40
    // correction they had earlier.
    EXPECT_EQ(manager.Bands()[0].Products().at(14)[0].BasePower(), CancelingTone::kNoPower);  // fresh
    EXPECT_EQ(manager.Bands()[0].Products().at(10)[0].BasePower(), -40);
}

TEST_F(Bands, EqualLevelsShareTheOverlap) {
    manager.AddBand(5e6, 8e6, -60);
    manager.AddBand(7e6, 10e6, -60);
    EXPECT_EQ(Products(manager, 0), (std::vector<int32_t>{10, 12, 14, 16}));
    EXPECT_EQ(Products(manager, 1), (std::vector<int32_t>{14, 16, 18, 20}));
    // Both bands keep the shared indices 14 and 16, so set 0 collects 4 + 4 = 8 tones.
    EXPECT_EQ(manager.CollectCancelingTones(0).size(), 8u);
}

TEST_F(Bands, EditMovesTheBandToTheEndWithoutItsCorrections) {
    manager.AddBand(5e6, 6e6, -60);
    manager.AddBand(-6e6, -5e6, -65);
    manager.Bands()[0].Products().at(10)[0].SetBase(-40, 0);
    ASSERT_TRUE(manager.EditBand(0, 5e6, 7e6, -62));
    // The edited band moved to the end, so the -65 band is now first.
    EXPECT_EQ(manager.Bands()[0].Level(), -65);
    EXPECT_EQ(manager.Bands()[1].Level(), -62);
    EXPECT_EQ(manager.Bands()[1].Products().at(10)[0].BasePower(), CancelingTone::kNoPower);
    // An edit or removal with an index past the last band returns false and changes nothing.
    EXPECT_FALSE(manager.EditBand(2, 0, 1, -60));
    EXPECT_FALSE(manager.RemoveBand(7));
    EXPECT_EQ(manager.Bands().size(), 2u);
}

TEST_F(Bands, SpacingChangeDiscardsEveryCorrection) {
    manager.AddBand(10e6, 14e6, -60);
    for (auto& [index, tones] : manager.Bands()[0].Products()) tones[0].SetBase(-40, 10);
    manager.SetToneSpacing(2e6);
    // At 2 MHz the tones reach 8 MHz; 10, 12 and 14 MHz are indices 10, 12, 14.
    EXPECT_EQ(Products(manager, 0), (std::vector<int32_t>{10, 12, 14}));
    for (const auto& [index, tones] : manager.Bands()[0].Products())
        EXPECT_EQ(tones[0].BasePower(), CancelingTone::kNoPower);
}

TEST_F(Bands, ProductIndicesAreThirtyTwoBit) {
    // 1 kHz spacing, a band at 20 MHz: index 40000 does not fit 16 bits.
    manager.SetToneSpacing(1000);
    manager.AddBand(20e6, 20.002e6, -60);
    // 20 MHz at 1 kHz spacing is index 2 × 20e6 / 1000 = 40000, and 20.002 MHz is 40004.
    EXPECT_EQ(Products(manager, 0), (std::vector<int32_t>{40000, 40002, 40004}));
    auto w = Signal(0, true);  // and it synthesises, in range
    EXPECT_EQ(w->Length(), 200000u);
}

TEST_F(Bands, AbsurdBandsDoNotExhaustMemory) {
    manager.SetToneSpacing(1000);
    // About 4e9 candidate positions; the band is expected to come out empty rather than enumerate
    // them.
    manager.AddBand(-1e12, 1e12, -60);  // far more positions than any band may scan
    EXPECT_TRUE(manager.Bands()[0].Products().empty());
    manager.AddBand(5e6, 4e6, -60);  // start above stop
    EXPECT_TRUE(manager.Bands()[1].Products().empty());
}

TEST_F(Bands, MorePhaseSetsGiveEveryProductATonePerSet) {
    manager.AddBand(5e6, 6e6, -60);
    manager.SetSetCount(3);
    for (const auto& [index, tones] : manager.Bands()[0].Products()) EXPECT_EQ(tones.size(), 3u);
    EXPECT_EQ(manager.CollectCancelingTones(2).size(), 2u);
    // Sets 0 to 2 each give one tone per product, and set 3, past the set count, gives none.
    EXPECT_TRUE(manager.CollectCancelingTones(3).empty());
}

}  // namespace
}  // namespace orvane::testing
