#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "feedback.h"
#include "io_config.h"
#include "engine_limits.h"
#include "scpi_sa.h"
#include "signal_manager.h"
#include "skarrow.h"

namespace orvane {

// The whole multitone engine: one setup, both instrument drivers, and the state
// of the long operation that may be running.
class Engine {
public:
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
    double ReferenceToneOffset() const { return referenceToneOffset_; }

    bool CanCorrect() const { return manager_.Flatten() || !manager_.Bands().empty(); }

    void Cancel() { cancel_.store(true); }
    bool Cancelled() const { return cancel_.load(); }

private:
    std::unique_ptr<Skarrow> generator_;
    std::unique_ptr<IOConfig> generatorConfig_;
    std::unique_ptr<ScpiSA> analyzer_;
    std::unique_ptr<IOConfig> analyzerConfig_;
    Limits limits_;
    SignalManager manager_;
    double referenceToneOffset_ = 0.0;
    double offsetFrequency_ = 0.0;
    double offsetPower_ = 0.0;
    std::unique_ptr<Feedback> feedback_;
    std::atomic<bool> cancel_{false};
    std::mutex busyLock_;
    bool busy_ = false;
};

}  // namespace orvane
