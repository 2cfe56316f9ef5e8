#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "synthesizer.h"
#include "tone.h"

namespace orvane {

// The lines of one switch segment: each glides in amplitude and phase from a
// tone's state at the end of one phase set's segment to the state it must have
// at the start of the next's, over T samples, on the frequency of its bin.
//
// Line l at sample i, with c = Fade()[i] falling from almost 1 to almost 0:
//   A_l(c) exp(j((1 - c) w_l + c a_l)) exp(j 2 pi m_l i / N),  A_l(c) = (1 - c) B_l + c A_l
// Rendered either directly (lines x samples sines) or, for many lines and long
// segments, exactly by a Chebyshev series in u = 2c - 1: the slowly varying
// factor of each line is a short series whose coefficients, bin by bin, make
// one spectrum per degree; one inverse FFT of N per degree and Clenshaw's
// recurrence per sample then cost (degree + 1) FFTs plus degree x T steps,
// whatever the number of lines.
class SwitchLines {
public:
    using Method = SwitchMethod;
    // The series' degree is the lowest that keeps the lines' summed remainder
    // below this fraction of the lines' RMS amplitude (the segment's peak is at
    // least about that), and at most kMaxDegree.
    static constexpr double kTolerance = 1e-11;
    static constexpr int kMaxDegree = 30;

    SwitchLines(const SegmentGeometry& geometry, uint32_t length);

    // Adds the transition from tone a to tone b (effective power and phase).
    void Add(const Tone& a, const Tone& b);
    // Adds every line to w's samples (w holds T samples).
    void Render(Waveform& w, Method method = Method::kAuto) const;

    struct Line {
        double ampFrom, ampTo;  // amplitude at the start (c = 1) and the end (c = 0)
        double phaseFrom;       // radians, the phase the line starts from
        double phaseTo;         // radians, unwrapped to within pi of phaseFrom
        int64_t bin;            // the line's FFT bin m, 0 .. N-1
        double step;            // radians per sample: 2 pi m / N
    };
    const std::vector<Line>& Lines() const { return lines_; }
    // The cross-fade weight of each sample: falls from almost 1 to almost 0.
    const std::vector<double>& Fade() const { return fade_; }
    // The method kAuto picks for these lines, and the series degree it would use.
    Method Chosen() const;
    int Degree() const;

private:
    void RenderDirect(Waveform& w) const;
    void RenderChebyshev(Waveform& w) const;
    // Chebyshev coefficients of line l's slowly varying factor, degree 0 .. kMaxDegree.
    std::vector<std::complex<double>> Coefficients(const Line& line) const;

    SegmentGeometry g_;
    uint32_t length_;
    std::shared_ptr<const std::vector<double>> fadeTable_;
    const std::vector<double>& fade_;
    std::vector<Line> lines_;
};

}  // namespace orvane
