// The bench as a measurement: two equal tones through the cubic device, read with
// the analyzer's marker, against the closed form of the device.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>

#include "bench.h"
#include "sim_talk.h"

namespace orvane::sim::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCarrier = 1e9, kRate = 100e6;
constexpr int kSamples = 200;  // bins 500 kHz apart

std::string Fixed(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

class TwoTones : public ::testing::Test {
protected:
    void SetUp() override {
        DutConfig dut;
        dut.iip3Dbm = 10;
        dut.iip5Dbm = 80;  // no fifth-order part in the closed form below
        dut.amPmDegrees = 20;
        dut.gainDb = 3;
        bench.SetDut(dut);
        // Tones on bins +1 and -1: +-500 kHz.
        std::vector<int16_t> i(kSamples), q(kSamples);
        for (int n = 0; n < kSamples; ++n) {
            const std::complex<double> x =
                0.4 * (std::polar(1.0, 2 * kPi * n / kSamples) + std::polar(1.0, -2 * kPi * n / kSamples));
            i[n] = static_cast<int16_t>(std::lround(x.real() * 32767));
            q[n] = static_cast<int16_t>(std::lround(x.imag() * 32767));
        }
        SimGenerator& g = bench.Generator();
        Talk(g, ":MMEMory:DATa \"WFM1:TwoTone\", " + Block(IqBytes(i, q)) + "\n");
        Talk(g, ":SOURce:FREQuency:FIXed 1e+09\n");
        Talk(g, ":SOURce:RADio:ARB:CLOCk:SRATe 1e+08\n");
        Talk(g, ":SOURce:RADio:ARB:WAVeform \"ARBI:TwoTone\"\n");
        Talk(g, ":SOURce:RADio:ARB:STATe ON;*OPC?\n");
        Talk(g, ":OUTPut:STATe ON\n");
        SimAnalyzer& a = bench.Analyzer();
        Talk(a, ":SENSe:FREQuency:SPAN 10000.000000\n");
        Talk(a, ":SENSe:BANDwidth:RESolution 100.000000\n");
        Talk(a, ":INITiate:CONTinuous OFF\n");
    }
    void Power(double dbm) { Talk(bench.Generator(), ":SOURce:POWer:LEVel:IMMediate:AMPLitude " + Fixed("%g", dbm) + "\n"); }
    // Level in dBm at an offset from the carrier, with a normal marker.
    double Level(double offset) {
        SimAnalyzer& a = bench.Analyzer();
        const std::string f = Fixed("%f", kCarrier + offset);
        Talk(a, ":SENSe:FREQuency:CENTer " + f + "\n");
        EXPECT_EQ(Talk(a, "INITiate:IMMediate;*OPC?\n"), "1\n");
        Talk(a, "CALCulate:MARKer1:X " + f + "\n");
        return std::stod(Talk(a, "CALCulate:MARKer1:Y?\n"));
    }
    // Third-order product relative to a tone for two tones of p dBm each.
    static double ClosedFormDbc(double p) {
        const double p1 = std::pow(10.0, (p - 30) / 10), iip3 = std::pow(10.0, (10.0 - 30) / 10);
        const std::complex<double> c3 = std::polar(-1.0 / iip3, 20 * kPi / 180);
        return 20 * std::log10(std::abs(c3 * p1) / std::abs(1.0 + 3.0 * c3 * p1));
    }

    Bench bench;
};

TEST_F(TwoTones, ThirdOrderProductsFollowTheClosedForm) {
    for (double total : {-10.0, -8.0, -4.0}) {
        SCOPED_TRACE(total);
        Power(total);
        const double tone = Level(500e3), upper = Level(1.5e6), lower = Level(-1.5e6);
        const double expected = ClosedFormDbc(total - 3.0103);
        EXPECT_NEAR(upper - tone, expected, 0.3);
        EXPECT_NEAR(lower - tone, expected, 0.3);
        // The tone: half the power, the device's gain, and its small compression.
        EXPECT_NEAR(tone, total - 3.0103 + 3, 0.5);
    }
}

TEST_F(TwoTones, ProductsRiseTwoDecibelsPerDecibel) {
    Power(-12);
    const double low = Level(1.5e6) - Level(500e3);
    Power(-9);
    const double high = Level(1.5e6) - Level(500e3);
    EXPECT_NEAR(high - low, 6.0, 0.4);
}

TEST_F(TwoTones, DeltaMarkerReadsTheProductAgainstTheReferenceTone) {
    Power(-10);
    SimAnalyzer& a = bench.Analyzer();
    Level(500e3);  // reference sweep with the marker on the tone
    Talk(a, ":CALCulate:MARKer1:MODE DELTa\n");
    Talk(a, ":SENSe:FREQuency:CENTer " + Fixed("%f", kCarrier + 1.5e6) + "\n");
    Talk(a, "INITiate:IMMediate;*OPC?\n");
    Talk(a, "CALCulate:MARKer1:X " + Fixed("%f", 1e6) + "\n");  // relative to the reference
    const double delta = std::stod(Talk(a, "CALCulate:MARKer1:Y?\n"));
    EXPECT_NEAR(delta, ClosedFormDbc(-10 - 3.0103), 0.3);
    Talk(a, ":CALCulate:MARKer1:MODE POSition\n");
    EXPECT_EQ(a.GetSettings().markerX, kCarrier + 1.5e6);
}

TEST_F(TwoTones, EmptyBinsReadTheNoiseFloor) {
    Power(-10);
    // 100 Hz RBW, -155 dBm/Hz + 10 dB attenuation: -125 dBm, the device's noise below it.
    EXPECT_NEAR(Level(250e3), -125.0, 0.5);
    Talk(bench.Generator(), ":OUTPut:STATe OFF\n");
    EXPECT_NEAR(Level(500e3), -125.0, 0.5);
}

TEST_F(TwoTones, MeasurementsAreCachedUntilTheGeneratorChanges) {
    Power(-10);
    Level(500e3);
    const int runs = bench.DeviceRuns();
    Level(1.5e6);
    Level(-1.5e6);
    EXPECT_EQ(bench.DeviceRuns(), runs);
    Power(-11);
    Level(500e3);
    EXPECT_EQ(bench.DeviceRuns(), runs + 1);
}

}  // namespace
}  // namespace orvane::sim::testing
