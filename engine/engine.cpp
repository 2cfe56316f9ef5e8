#include "engine.h"

namespace orvane {

Engine::Engine()
    : generator_(std::make_unique<Skarrow>()),
      analyzer_(std::make_unique<ScpiSA>()),
      limits_(*generator_, *analyzer_),
      manager_(limits_) {}

Engine::~Engine() = default;

void Engine::NewFile() {
    offsetFrequency_ = 0.0;
    offsetPower_ = 0.0;
    manager_.NewFile();
}

void Engine::SetOffsetPower(double db) {
    offsetPower_ = db;
    manager_.SetOffsetPower(db);
}

}  // namespace orvane
