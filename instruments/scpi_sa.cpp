#include "scpi_sa.h"

#include <cmath>
#include <cstdlib>

#include "scpi_format.h"

namespace orvane {
namespace {

struct ModelInfo {
    const char* model;
    double maxFrequency;
};
constexpr ModelInfo kModels[] = {
    {"QA7040", 26.5e9}, {"QA7043", 6.7e9}, {"QA7045", 13.2e9}, {"QA7046", 44e9}, {"QA7048", 50e9}};

const ModelInfo* FindModel(const std::string& model) {
    for (const ModelInfo& m : kModels)
        if (model == m.model) return &m;
    return nullptr;
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

bool ScpiSA::Connect(const IOConfig& config) {
    if (!session_.Connect(config, [](const std::string& m) { return FindModel(m) != nullptr; }, "analyzer", model_))
        return false;
    UpdateModelLimits();
    return true;
}

void ScpiSA::Disconnect() { session_.Disconnect(); }

void ScpiSA::UpdateModelLimits() {
    if (const ModelInfo* m = FindModel(model_)) maxFrequency_ = m->maxFrequency;
}

void ScpiSA::Reset(bool displayOff) {
    Send("*RST");
    std::string ignored;
    Ask("*IDN?", ignored);  // answers once the reset is done
    if (displayOff) Send(":DISPlay:ENABle OFF");
}

void ScpiSA::SetCenter(double hz) { Send(":SENSe:FREQuency:CENTer " + FormatF(hz)); }
void ScpiSA::SetSpan(double hz) { Send(":SENSe:FREQuency:SPAN " + FormatF(hz)); }
void ScpiSA::SetSweepTime(double seconds) { Send(":SENSe:SWEep:TIME " + FormatF(seconds)); }
void ScpiSA::SetRBW(double hz) { Send(":SENSe:BANDwidth:RESolution " + FormatF(hz)); }
void ScpiSA::SetVBW(double hz) { Send(":SENSe:BANDwidth:VIDeo " + FormatF(hz)); }
void ScpiSA::SetAttenuation(int16_t db) { Send(":SENSe:POWer:RF:ATTenuation " + std::to_string(db)); }
void ScpiSA::SetReferenceLevel(double dbm) { Send(":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel " + FormatF(dbm)); }

void ScpiSA::SetAverages(int count) {
    Send(std::string(":SENSe:AVERage:STATe ") + OnOff(count > 0));
    if (count > 0) Send(":SENSe:AVERage:COUNt " + std::to_string(count));
}

void ScpiSA::SetSingleSweep(bool single) { Send(std::string(":INITiate:CONTinuous ") + (single ? "OFF" : "ON")); }

void ScpiSA::SetDetector(int kind) {
    static const char* const kNames[] = {"NORMal", "AVERage", "SAMPle", "POSitive", "NEGative"};
    Send(std::string(":SENSe:DETector:FUNCtion ") + (kind >= 0 && kind <= 4 ? kNames[kind] : ""));
}

void ScpiSA::SetTrigger(int kind) {
    Send(std::string(":TRIGger:SOURce ") + (kind == 1 ? "EXT1" : kind == 2 ? "EXT2" : "IMMediate"));
}

void ScpiSA::SetSweepType(int kind) {
    switch (kind) {
        case kAuto: Send(":SENSe:SWEep:TYPE AUTO"); break;
        case kSwept: Send(":SENSe:SWEep:TYPE SWEep"); break;
        case kFft:
            Send(":SENSe:SWEep:TYPE FFT");
            Send(":SENSe:SWEep:FFT:SPAN:RATio 1");
            break;
        default: break;
    }
}

void ScpiSA::SweepAndWait() {
    std::string ignored;
    Ask("INITiate:IMMediate;*OPC?", ignored);
}

void ScpiSA::SetMarkerX(double hz) { Send("CALCulate:MARKer1:X " + FormatF(hz)); }

double ScpiSA::GetMarkerY() {
    std::string reply;
    if (!Ask("CALCulate:MARKer1:Y?", reply)) return 0.0;
    const double v = std::strtod(reply.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

void ScpiSA::SetMarkerEnabled(bool on) {
    Send(on ? ":CALCulate:MARKer1:MODE POSition" : "CALCulate:MARKer:AOFF");
}

void ScpiSA::SetMarkerDelta() { Send(":CALCulate:MARKer1:MODE DELTa"); }
void ScpiSA::SetMarkerNormal() { Send(":CALCulate:MARKer1:MODE POSition"); }
void ScpiSA::SetAutoAlign(bool on) { Send(std::string(":CALibration:AUTO ") + OnOff(on)); }
void ScpiSA::SetDisplay(bool on) { Send(std::string(":DISPlay:ENABle ") + OnOff(on)); }

void ScpiSA::SaveState() {
    std::string catalog;
    Ask(":MMEMory:CATalog? \"C:\\\"", catalog);
    if (catalog.find("QARNIX.STA") != std::string::npos) Send(":MMEMory:DELete \"C:\\QARNIX.STA\"");
    Send(":MMEMory:STORe:STATe 1,\"C:\\QARNIX.STA\"");
}

void ScpiSA::RestoreState() {
    Send(":DISPlay:ENABle ON");
    Send(":MMEMory:LOAD:STATe 1,\"C:\\QARNIX.STA\"");
    Send(":MMEMory:DELete \"C:\\QARNIX.STA\"");
}

}  // namespace orvane
