#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvisa {

// XDR (RFC 4506): every integer 4 bytes big-endian; opaque data and strings as a
// 4-byte length, the bytes, and zero padding to a multiple of 4.
class XdrWriter {
public:
    void U32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Opaque(const uint8_t* data, size_t n) {
        U32(static_cast<uint32_t>(n));
        bytes_.insert(bytes_.end(), data, data + n);
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    void String(const std::string& s) { Opaque(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    // The length of opaque data that the caller sends itself after these bytes
    // (followed by Padding(n)), so that large data is not copied in here.
    void OpaqueLength(size_t n) { U32(static_cast<uint32_t>(n)); }
    static size_t Padding(size_t n) { return (4 - n % 4) % 4; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads XDR from a buffer; any read past the end, or opaque data longer than the
// caller allows, marks the reader failed and yields zeros.
class XdrReader {
public:
    XdrReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit XdrReader(const std::vector<uint8_t>& v) : XdrReader(v.data(), v.size()) {}

    uint32_t U32() {
        if (!ok_ || size_ - pos_ < 4) {
            ok_ = false;
            return 0;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += 4;
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // Opaque data of at most maxLength bytes, where it lies in the buffer (valid
    // as long as the buffer); false (and nothing) when it does not fit.
    bool OpaqueView(size_t maxLength, const uint8_t*& data, size_t& n) {
        const uint32_t length = U32();
        const size_t padded = (size_t{length} + 3) & ~size_t{3};
        data = nullptr;
        n = 0;
        if (!ok_ || length > maxLength || size_ - pos_ < padded) return ok_ = false;
        data = data_ + pos_;
        n = length;
        pos_ += padded;
        return true;
    }
    std::vector<uint8_t> Opaque(size_t maxLength) {
        const uint8_t* p = nullptr;
        size_t n = 0;
        return OpaqueView(maxLength, p, n) ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{};
    }
    std::string String(size_t maxLength) {
        const uint8_t* p = nullptr;
        size_t n = 0;
        return OpaqueView(maxLength, p, n) ? std::string(reinterpret_cast<const char*>(p), n) : std::string{};
    }
    bool Skip(size_t n) {
        if (!ok_ || size_ - pos_ < n) return ok_ = false;
        pos_ += n;
        return true;
    }
    bool Ok() const { return ok_; }
    size_t Remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace orvisa
