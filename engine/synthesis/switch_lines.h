#pragma once

#include <cstdint>
#include <vector>

#include "synthesizer.h"
#include "tone.h"

namespace orvane {

// The lines of one switch segment: each glides in amplitude and phase from a
// tone's state at the end of one phase set's segment to the state it must have
// at the start of the next's, over T samples, on the frequency of its bin.
class SwitchLines {
public:
    SwitchLines(const SegmentGeometry& geometry, uint32_t length);

    // Adds the transition from tone a to tone b (effective power and phase).
    void Add(const Tone& a, const Tone& b);
    // Adds every line to w's samples (w holds T samples).
    void Render(Waveform& w) const;

    struct Line {
        double ampFrom, ampTo;  // amplitude at the start (c = 1) and the end (c = 0)
        double phaseFrom;       // radians, the phase the line starts from
        double phaseTo;         // radians, unwrapped to within pi of phaseFrom
        double step;            // radians per sample: 2 pi g / sample rate
    };
    const std::vector<Line>& Lines() const { return lines_; }
    // The cross-fade weight of each sample: falls from almost 1 to almost 0.
    const std::vector<double>& Fade() const { return fade_; }

private:
    SegmentGeometry g_;
    uint32_t length_;
    std::vector<double> fade_;
    std::vector<Line> lines_;
};

}  // namespace orvane
