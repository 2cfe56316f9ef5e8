#pragma once

namespace orvane {

// What the validation finds, before the flat interface turns it into its status
// codes (ZefStatus): the setup's own checks (3 .. 5) and the instruments' (6 .. 9).
enum SetupCheck : int {
    kValid = 0,
    kFrequencyOutOfRange = 3,  // carrier outside both instruments' range
    kBandwidthExceeded = 4,    // tones and bands wider than the generator
    kNoZeroPowerTone = 5,      // phase set 1 has no enabled 0 dB tone
    kGeneratorOffline = 6,
    kGeneratorNoArb = 7,  // reserved: no check produces it
    kAnalyzerOffline = 8,
    kBusy = 9,
};

}  // namespace orvane
