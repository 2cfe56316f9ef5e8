#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "feedback.h"
#include "engine_limits.h"
#include "io_config.h"
#include "scpi_sa.h"
#include "signal_manager.h"
#include "skarrow.h"

namespace orvane {

class OperationContext;

// The whole multitone engine: one setup, both instrument drivers and their
// connections, and the long operation that may be running on a worker thread.
class Engine {
public:
    enum class Operation { kPlay, kCorrect, kVerify };
    // Validation results before they become the flat status codes.
    enum Check : int {
        kValid = 0,
        kFrequencyOutOfRange = 3,
        kBandwidthExceeded = 4,
        kNoZeroPowerTone = 5,
        kGeneratorOffline = 6,
        kGeneratorNoArb = 7,
        kAnalyzerOffline = 8,
        kBusy = 9,
    };

    Engine();
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SignalManager& Signal() { return manager_; }
    const SignalManager& Signal() const { return manager_; }
    Limits& GetLimits() { return limits_; }
    SignalGenerator& Generator() { return *generator_; }
    SpectrumAnalyzer& Analyzer() { return *analyzer_; }

    void NewFile();

    // Connections of the generator and the analyzer; null until set.
    void SetGeneratorConfig(std::unique_ptr<IOConfig> c) { generatorConfig_ = std::move(c); }
    void SetAnalyzerConfig(std::unique_ptr<IOConfig> c) { analyzerConfig_ = std::move(c); }
    const IOConfig* GeneratorConfig() const { return generatorConfig_.get(); }
    const IOConfig* AnalyzerConfig() const { return analyzerConfig_.get(); }

    void SetOffsetFrequency(double hz) { offsetFrequency_ = hz; }
    double OffsetFrequency() const { return offsetFrequency_; }
    void SetOffsetPower(double db);
    double OffsetPower() const { return offsetPower_; }
    void SetReferenceToneOffset(double hz) { referenceToneOffset_ = hz; }
    double ReferenceToneOffset() const { return referenceToneOffset_; }

    bool CanCorrect() const { return manager_.Flatten() || !manager_.Bands().empty(); }

    // Starts a long operation: claims the busy flag, validates, and runs the
    // procedure on a new worker thread that reports through `sink` (the engine
    // owns it until the worker ends). Returns a flat status code; a refused start
    // has already reported Complete, a busy one reports nothing. With `wait`, the
    // call returns only when the worker has finished.
    int Start(Operation operation, std::unique_ptr<Feedback> sink, bool wait);
    // The validation on its own, as the flat function offers it (status code).
    int ValidateSetup(bool needAnalyzer);
    void Cancel() { cancel_.store(true); }
    bool Cancelled() const { return cancel_.load(); }
    bool Busy() const;
    // Maps a validation result to the flat status code.
    static int StatusCode(int check);

    // Generator set-up shared by Play and the correction procedure; false when
    // the run must stop.
    bool GeneratorSetUp(OperationContext& context);
    // The analyzer holds the user's state in its state file until the run ends.
    void MarkAnalyzerStateSaved() { analyzerStateSaved_ = true; }

private:
    int Validate(bool needAnalyzer);
    void RunWorker(Operation operation, std::unique_ptr<Feedback> sink);
    void Play(OperationContext& context);
    void RunCorrection(OperationContext& context, bool correct);
    void ReleaseInstruments();
    void ClearBusy();

    std::unique_ptr<Skarrow> generator_;
    std::unique_ptr<IOConfig> generatorConfig_;
    std::unique_ptr<ScpiSA> analyzer_;
    std::unique_ptr<IOConfig> analyzerConfig_;
    Limits limits_;
    SignalManager manager_;
    double referenceToneOffset_ = 0.0;
    double offsetFrequency_ = 0.0;
    double offsetPower_ = 0.0;
    std::atomic<bool> cancel_{false};
    mutable std::mutex busyLock_;
    bool busy_ = false;
    std::thread worker_;
    bool analyzerStateSaved_ = false;  // worker thread only
};

}  // namespace orvane
