#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

#include "resource_name.h"
#include "transport.h"
#include "visa.h"

namespace orvisa {

// One open instrument session: its transport, attributes and the buffer of the
// formatted read functions.
class Session {
public:
    Session(ResourceName name, std::unique_ptr<Transport> transport, ViSession rm)
        : name_(std::move(name)), transport_(std::move(transport)), rm_(rm) {}

    ViSession ResourceManager() const { return rm_; }
    const ResourceName& Name() const { return name_; }

    ViStatus Write(const uint8_t* data, size_t count, ViUInt32* written);
    ViStatus Read(uint8_t* buf, size_t count, ViUInt32* got);
    ViStatus Printf(const char* format, va_list args);
    ViStatus Scanf(const char* format, va_list args);
    ViStatus Flush(ViUInt16 mask);
    ViStatus Clear();
    ViStatus GoToLocal();
    ViStatus ReadStatusByte(ViUInt16* stb);
    ViStatus SetAttribute(ViAttr attribute, ViAttrState value);
    ViStatus GetAttribute(ViAttr attribute, void* value);

private:
    int TermChar() const { return termCharEnabled_ ? termChar_ : -1; }
    // Reads from the instrument into the formatted buffer until the message ends
    // or the buffer holds `want` bytes.
    ViStatus FillBuffer(size_t want);
    ViStatus ScanText(size_t size, char* out, size_t& copied);
    ViStatus TimedOut() const;

    std::mutex mutex_;  // one operation at a time per session
    ResourceName name_;
    std::unique_ptr<Transport> transport_;
    ViSession rm_;
    uint32_t timeoutMs_ = 2000;
    bool sendEnd_ = true;
    bool suppressEnd_ = false;
    uint8_t termChar_ = '\n';
    bool termCharEnabled_ = false;
    uint32_t baud_ = 9600;
    uint16_t dataBits_ = 8, parity_ = 0, stopBits_ = 10, flowControl_ = 0;

    std::string readBuffer_;   // formatted-read data not yet consumed
    bool bufferEnded_ = false;  // readBuffer_ holds the end of its message
    bool midMessage_ = false;   // the instrument still holds the rest of a message
};

}  // namespace orvisa
