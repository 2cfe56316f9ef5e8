#pragma once

namespace orvane {

// Sine and cosine of any angle without a library call or a division, so that
// loops over samples vectorise. The angle is brought into [-pi, pi] with the
// round-to-nearest trick (exact for |x| / 2pi below 2^51), then Taylor series to
// x^27 and x^26 (in nested form, the factorials as reciprocal constants) give
// |error| < 1e-13 there.
inline void SinCos(double x, double& s, double& c) {
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    constexpr double kInvTwoPi = 0.15915494309189533576888376337251;
    constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52
    const double turns = (x * kInvTwoPi + kRound) - kRound;
    const double r = x - turns * kTwoPi;
    const double r2 = r * r;
    // sin r = r (1 - r2/3! (1 - r2/(4*5) (1 - ...)))
    double sp = 1.0 - r2 * (1.0 / (26.0 * 27.0));
    double cp = 1.0 - r2 * (1.0 / (25.0 * 26.0));
    sp = 1.0 - r2 * (1.0 / (24.0 * 25.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (23.0 * 24.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (22.0 * 23.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (21.0 * 22.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (20.0 * 21.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (19.0 * 20.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (18.0 * 19.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (17.0 * 18.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (16.0 * 17.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (15.0 * 16.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (14.0 * 15.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (13.0 * 14.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (12.0 * 13.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (11.0 * 12.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (10.0 * 11.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (9.0 * 10.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (8.0 * 9.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (7.0 * 8.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (6.0 * 7.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (5.0 * 6.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (4.0 * 5.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (3.0 * 4.0)) * cp;
    sp = 1.0 - r2 * (1.0 / (2.0 * 3.0)) * sp;
    cp = 1.0 - r2 * (1.0 / (1.0 * 2.0)) * cp;
    s = r * sp;
    c = cp;
}

}  // namespace orvane
