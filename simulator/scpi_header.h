#pragma once

#include <string>

namespace orvane::sim {

// Whether a SCPI program header matches a pattern written in the usual notation:
// upper-case letters are the short form, the whole node the long form, "[...]"
// marks an optional node, a trailing number is a numeric suffix (a header node
// without one means 1), a trailing "?" makes a query. Case-insensitive.
//   HeaderMatches("[:SOURce]:FREQuency:FIXed", ":sour:freq:fix")  -> true
//   HeaderMatches("CALCulate:MARKer1:Y?", "CALC:MARK:Y?")          -> true
bool HeaderMatches(const std::string& pattern, const std::string& header);

}  // namespace orvane::sim
