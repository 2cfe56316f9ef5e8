/*
 * Creates the engine's two drivers, binds the limits to them and the signal manager to the limits,
 * and on destruction cancels and waits for the worker.
 */
#include "engine.h"

#include "io_manager.h"

namespace orvane {

Engine::Engine()
    : generator_(std::make_unique<Skarrow>()),
      analyzer_(std::make_unique<ScpiSA>()),
      limits_(*generator_, *analyzer_),
      manager_(limits_) {}

Engine::~Engine() {
    // A running operation ends at its next checkpoint; the engine waits for it.
    Cancel();
    if (worker_.joinable()) {
        // Joining its own thread would fail when the engine is destroyed from the worker, so that
        // thread is detached instead.
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else
            worker_.join();
    }
    IOManager::Instance().Shutdown();
}

void Engine::NewFile() {
    generatorConfig_ = std::make_unique<IOConfigGPIB>(0, 19, 0);
    analyzerConfig_ = std::make_unique<IOConfigGPIB>(0, 18, 0);
    offsetFrequency_ = 0.0;
    offsetPower_ = 0.0;
    manager_.NewFile();
}

void Engine::SetOffsetPower(double db) {
    offsetPower_ = db;
    manager_.SetOffsetPower(db);
}

}  // namespace orvane
