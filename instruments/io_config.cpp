/*
 * Reads and writes connection settings as whitespace-separated text, one word at a time, with
 * every word length-bounded. Each ReadFrom parses all its values into locals first and assigns the
 * members only when every value is valid.
 */
#include "io_config.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>

namespace orvane {

bool ReadWord(std::istream& in, std::string& word, size_t maxLength) {
    word.clear();
    // The sentry skips leading whitespace and fails at the end of input. sgetc then peeks at each
    // character, so the whitespace that ends a word stays in the stream.
    std::istream::sentry skipBlanks(in);
    if (!skipBlanks) return false;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const auto c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (std::isspace(static_cast<unsigned char>(c))) break;
        // A word may be exactly maxLength long, and one more non-blank character fails the read;
        // with maxLength 16, a run of 17 digits is rejected.
        if (word.size() == maxLength) {
            in.setstate(std::ios::failbit);
            return false;
        }
        word.push_back(static_cast<char>(c));
        buffer->sbumpc();
    }
    return !word.empty();
}

namespace {

bool ReadInt(std::istream& in, int32_t& value) {
    std::string word;
    if (!ReadWord(in, word, 16)) return false;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be a decimal that fits int32_t, so "+5", "12x" and "99999999999" are all
    // rejected.
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

}  // namespace

void IOConfigGPIB::WriteTo(std::ostream& out) const {
    out << board << '\n' << primary << ' ' << secondary << '\n';
}

bool IOConfigGPIB::ReadFrom(std::istream& in) {
    int32_t b, p, s;
    if (!ReadInt(in, b) || !ReadInt(in, p) || !ReadInt(in, s)) return false;
    board = b;
    primary = p;
    secondary = s;
    return true;
}

void IOConfigTCPIP::WriteTo(std::ostream& out) const { out << board << '\n' << host << '\n'; }

bool IOConfigTCPIP::ValidHost(const std::string& host) {
    if (host.empty() || host.size() > kMaxHost) return false;
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F) return false;
    }
    return true;
}

bool IOConfigTCPIP::ReadFrom(std::istream& in) {
    int32_t b;
    std::string h;
    if (!ReadInt(in, b) || !ReadWord(in, h, kMaxHost) || !ValidHost(h)) return false;
    board = b;
    host = h;
    return true;
}

}  // namespace orvane
