/*
 * Decides whether a SCPI header fits a pattern in short/long-form notation. HeaderMatches first
 * requires both or neither to end in '?', and compares common commands such as "*RST" as whole
 * strings. For any other header it turns the pattern into nodes with ParsePattern and the header
 * into upper-case nodes with SplitHeader. Match then pairs the two lists in order, trying each
 * optional node both present and absent.
 */
#include "scpi_header.h"

#include <cctype>
#include <vector>

namespace orvane::sim {
namespace {

// For "MARKer1" the node holds shortForm MARK, longForm MARKER and suffix 1.
struct PatternNode {
    std::string shortForm, longForm, suffix;
    bool optional = false;
};

std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Splits "ABCdef12" into letters and digits.
void SplitSuffix(const std::string& node, std::string& letters, std::string& digits) {
    size_t end = node.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(node[end - 1]))) --end;
    letters = node.substr(0, end);
    digits = node.substr(end);
}

std::vector<PatternNode> ParsePattern(const std::string& pattern) {
    std::vector<PatternNode> nodes;
    size_t i = 0;
    while (i < pattern.size()) {
        bool optional = false;
        // A '[' makes only the node right after it optional.
        if (pattern[i] == '[') {
            optional = true;
            ++i;
        }
        if (i < pattern.size() && pattern[i] == ':') ++i;
        size_t end = i;
        while (end < pattern.size() && pattern[end] != ':' && pattern[end] != ']' && pattern[end] != '[') ++end;
        PatternNode n;
        std::string letters;
        SplitSuffix(pattern.substr(i, end - i), letters, n.suffix);
        for (char c : letters)
            if (std::isupper(static_cast<unsigned char>(c)) || c == '*' || c == '?') n.shortForm += c;
        n.longForm = Upper(letters);
        n.optional = optional;
        if (!letters.empty()) nodes.push_back(n);
        i = end;
        if (i < pattern.size() && pattern[i] == ']') ++i;
    }
    return nodes;
}

std::vector<std::string> SplitHeader(const std::string& header) {
    std::vector<std::string> nodes;
    std::string current;
    for (char c : header) {
        if (c == ':') {
            // Empty nodes are dropped, so a leading colon or a "::" changes nothing.
            if (!current.empty()) nodes.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!current.empty()) nodes.push_back(current);
    return nodes;
}

bool NodeMatches(const PatternNode& p, const std::string& h) {
    std::string letters, digits;
    SplitSuffix(h, letters, digits);
    // Only the exact short or long form matches, so "FREQU" fails against FREQuency.
    if (letters != p.shortForm && letters != p.longForm) return false;
    const std::string want = p.suffix.empty() ? "" : p.suffix;
    // A header node without digits counts as suffix 1, and a pattern node without a suffix accepts
    // only 1: MARK fits MARKer1, MARK1 fits MARKer, and MARK2 fits neither.
    const std::string have = digits.empty() && !want.empty() ? "1" : digits;
    return have == want || (want.empty() && digits == "1");
}

bool Match(const std::vector<PatternNode>& p, size_t pi, const std::vector<std::string>& h, size_t hi) {
    if (pi == p.size()) return hi == h.size();
    if (hi < h.size() && NodeMatches(p[pi], h[hi]) && Match(p, pi + 1, h, hi + 1)) return true;
    // An optional node is retried as absent, so ":FREQ:FIX" fits "[:SOURce]:FREQuency:FIXed";
    // header nodes left over once the pattern ends make the match fail.
    return p[pi].optional && Match(p, pi + 1, h, hi);
}

}  // namespace

bool HeaderMatches(const std::string& pattern, const std::string& header) {
    const bool patternQuery = !pattern.empty() && pattern.back() == '?';
    const bool headerQuery = !header.empty() && header.back() == '?';
    if (patternQuery != headerQuery) return false;
    const std::string p = patternQuery ? pattern.substr(0, pattern.size() - 1) : pattern;
    const std::string h = headerQuery ? header.substr(0, header.size() - 1) : header;
    if (!p.empty() && p[0] == '*') return Upper(p) == Upper(h);
    return Match(ParsePattern(p), 0, SplitHeader(h), 0);
}

}  // namespace orvane::sim
