#pragma once

#include <cstdint>
#include <string>

#include "visa.h"

namespace orvane {

// A VISA session handle; counts as a user of the process-wide VISA library. Each
// session keeps the text of its own last failure.
class VISAImpl {
public:
    VISAImpl();
    virtual ~VISAImpl();
    VISAImpl(const VISAImpl&) = delete;
    VISAImpl& operator=(const VISAImpl&) = delete;

    // "IO Success" until something failed on this session.
    const std::string& LastError() const { return lastError_; }

protected:
    // Opens `resource` on the default resource manager.
    bool OpenResource(const std::string& resource);
    bool CloseResource();
    // True for VI_SUCCESS; otherwise the status description becomes the last error.
    bool Check(ViStatus status);
    bool Fail(std::string text) {
        lastError_ = std::move(text);
        return false;
    }

    ViSession session_ = VI_NULL;
    std::string lastError_ = "IO Success";
};

// One instrument session, created and deleted only by IOManager. Used by one
// thread at a time. Failures return false and leave the reason in LastError().
class HardwareIO : public VISAImpl {
public:
    explicit HardwareIO(std::string key) : key_(std::move(key)) {}

    const std::string& SessionKey() const { return key_; }

    virtual bool Open() = 0;
    virtual bool Close();
    virtual void GoToLocal() {}
    virtual void SetParameter(int /*kind*/, int32_t /*value*/) {}
    [[nodiscard]] virtual bool WriteText(const std::string& text);
    // Binary data without END: the caller ends the message with WriteLine("").
    [[nodiscard]] virtual bool WriteBytes(const uint8_t* data, size_t count);
    // One whole response (up to END), less one trailing newline.
    [[nodiscard]] virtual bool ReadText(std::string& text);
    // Discards any unread response before the next query.
    [[nodiscard]] virtual bool PrepareQuery();

    [[nodiscard]] bool WriteLine(const std::string& text) { return WriteText(text + "\n"); }
    [[nodiscard]] bool Query(const std::string& command, std::string& reply);

    // The longest response ReadText accepts.
    static constexpr size_t kMaxResponse = 64u << 20;

protected:
    std::string key_;
};

class GpibIO : public HardwareIO {
public:
    GpibIO(int32_t board, int32_t primary, int32_t secondary);
    bool Open() override;
    bool Close() override;
    void GoToLocal() override;
    std::string Resource() const;

private:
    int32_t board_, primary_, secondary_;
};

class TCPIPIO : public HardwareIO {
public:
    TCPIPIO(int32_t board, std::string host);
    bool Open() override;
    std::string Resource() const;

private:
    int32_t board_;
    std::string host_;
};

class RS232IO : public HardwareIO {
public:
    explicit RS232IO(int32_t port);
    bool Open() override;
    // 0 baud rate, 1 handshake, 2 time-out in ms.
    void SetParameter(int kind, int32_t value) override;
    [[nodiscard]] bool WriteBytes(const uint8_t* data, size_t count) override;
    std::string Resource() const;
    // Bytes per serial write at a baud rate.
    static size_t ChunkSize(int32_t baudRate);

private:
    int32_t port_;
    int32_t baudRate_ = 9600;
    int32_t handshake_ = 0;
    int32_t timeoutMs_ = 2000;
};

}  // namespace orvane
