#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace orvane {

// How an instrument is connected. Kind codes: 1 serial, 2 GPIB, 3 LAN.
class IOConfig {
public:
    enum : int32_t { kSerial = 1, kGpib = 2, kLan = 3 };

    virtual int32_t Kind() const = 0;
    virtual ~IOConfig() = default;
    // Text form of the setup file: the values on their lines, in order.
    virtual void WriteTo(std::ostream&) const {}
    // False when the text does not hold valid values; the object is then unchanged.
    virtual bool ReadFrom(std::istream&) { return true; }
    virtual std::unique_ptr<IOConfig> Clone() const = 0;
};

// Reads one whitespace-separated word of at most maxLength characters; false at
// the end of the text or for a longer word (nothing beyond maxLength + 1
// characters is read, so a file of one endless word cannot exhaust memory).
bool ReadWord(std::istream& in, std::string& word, size_t maxLength);

class IOConfigGPIB : public IOConfig {
public:
    IOConfigGPIB(int32_t board = 0, int32_t primary = 19, int32_t secondary = 0)
        : board(board), primary(primary), secondary(secondary) {}
    int32_t Kind() const override { return kGpib; }
    void WriteTo(std::ostream& out) const override;
    bool ReadFrom(std::istream& in) override;
    std::unique_ptr<IOConfig> Clone() const override { return std::make_unique<IOConfigGPIB>(*this); }

    int32_t board, primary, secondary;
};

class IOConfigTCPIP : public IOConfig {
public:
    static constexpr size_t kMaxHost = 1023;  // characters of a host name or address

    // A host name or address as setup files and VISA resource names can carry
    // it: 1 to kMaxHost printable characters without blanks.
    static bool ValidHost(const std::string& host);

    IOConfigTCPIP(int32_t board = 0, std::string host = "") : board(board), host(std::move(host)) {}
    int32_t Kind() const override { return kLan; }
    void WriteTo(std::ostream& out) const override;
    bool ReadFrom(std::istream& in) override;
    std::unique_ptr<IOConfig> Clone() const override { return std::make_unique<IOConfigTCPIP>(*this); }

    int32_t board;
    std::string host;
};

class IOConfigRS232 : public IOConfig {
public:
    IOConfigRS232(int32_t port = 1, int32_t baudRate = 9600, int32_t handshake = 0)
        : port(port), baudRate(baudRate), handshake(handshake) {}
    int32_t Kind() const override { return kSerial; }
    std::unique_ptr<IOConfig> Clone() const override { return std::make_unique<IOConfigRS232>(*this); }

    int32_t port, baudRate, handshake;
};

}  // namespace orvane
