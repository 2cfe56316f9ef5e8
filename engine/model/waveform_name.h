#pragma once

#include <string>

namespace orvane {

// The waveform name's rule: at most 14 characters, each a letter (as isalpha
// decides in the "C" locale, whatever the process's locale) or one of _ # + -.
constexpr size_t kMaxWaveformName = 14;

inline bool IsWaveformNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#' || c == '+' || c == '-';
}

inline bool IsValidWaveformName(const std::string& name) {
    if (name.empty() || name.size() > kMaxWaveformName) return false;
    for (char c : name)
        if (!IsWaveformNameCharacter(c)) return false;
    return true;
}

// A name made valid: cut to 14 characters, every other character replaced by '_'.
inline std::string CleanWaveformName(const std::string& name) {
    std::string clean = name.substr(0, kMaxWaveformName);
    for (char& c : clean)
        if (!IsWaveformNameCharacter(c)) c = '_';
    return clean;
}

}  // namespace orvane
