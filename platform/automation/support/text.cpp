/*
 * Converts text between UTF-8 narrow strings and UTF-16, wraps BSTR allocation and reading, and
 * compares names without regard to ASCII case. Utf16 decodes one code point per step and writes
 * one or two UTF-16 units. Utf8 does the reverse and pairs surrogates on the way. The OLECHAR and
 * BSTR overloads copy their input into a std::u16string and then go through Utf8. Malformed input
 * on either side turns into U+FFFD instead of being dropped.
 */
#include "text.h"

namespace orvane::automation {

std::u16string Utf16(const std::string& text) {
    std::u16string out;
    // The output never has more units than the input has bytes: one byte gives one unit, two or
    // three bytes give one, and four bytes give two.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // These defaults stay in place for bytes that cannot start a sequence, such as a stray
        // continuation byte 0x80–0xBF or a byte 0xF8–0xFF. Each such byte becomes one U+FFFD.
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1) {
            // A sequence cut off by the end of the text yields one U+FFFD for its lead byte only,
            // and decoding resumes at the next byte.
            if (i + length > text.size()) {
                length = 1;
            } else {
                // 0x7F >> length keeps just the payload bits of the lead byte: 0x1F for two bytes,
                // 0x0F for three, 0x07 for four. For "µ" (C2 B5) that gives 0x02, then (0x02 << 6)
                // | 0x35 = 0xB5.
                cp = c & (0x7F >> length);
                bool ok = true;
                for (size_t k = 1; k < length; ++k) {
                    const unsigned char d = static_cast<unsigned char>(text[i + k]);
                    // A bad byte does not stop the loop. The ok flag throws the assembled value
                    // away afterwards.
                    if ((d & 0xC0) != 0x80) ok = false;
                    cp = (cp << 6) | (d & 0x3F);
                }
                // Bad continuations, values above U+10FFFF and surrogate code points all become
                // U+FFFD. Only the lead byte is consumed, so the bytes after it are examined again
                // on their own.
                if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    cp = 0xFFFD;
                    length = 1;
                }
            }
        }
        // Astral code points become a surrogate pair. For U+1F600, cp - 0x10000 = 0xF600, which
        // gives high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    // The size is only a lower bound, because each UTF-16 unit may take up to three bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // Two units are joined only when a high surrogate is directly followed by a low one. This
        // reverses the split done in Utf16.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // The number of bytes follows the range of the code point: below 0x80 one byte, below
        // 0x800 two (0xB5 gives C2 B5), below 0x10000 three, and four otherwise.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Utf8(const OLECHAR* text) {
    // Reading stops at the first NUL unit.
    if (!text) return "";
    std::u16string s;
    while (*text) s.push_back(*text++);
    return Utf8(s);
}

// The bool only selects this overload. The length comes from the BSTR's prefix, so embedded NULs
// are kept.
std::string Utf8(BSTR text, bool) { return BstrText(text); }

// The length is passed explicitly, so embedded NUL units survive into the BSTR.
BSTR NewBstr(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }
BSTR NewBstr(const std::string& text) { return NewBstr(Utf16(text)); }

std::string BstrText(BSTR text) {
    if (!text) return "";
    // The BSTR is read by SysStringLen rather than up to a terminator.
    return Utf8(std::u16string(text, SysStringLen(text)));
}

// Only A–Z are folded, by adding 32. Every other unit, including non-ASCII letters, must match
// exactly, and strings of different lengths never match.
bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace orvane::automation
