/*
 * Drives an analyzer of the QA704x family over a DriverSession by sending SCPI text commands, with
 * numbers formatted by FormatF in the "C" locale. Connect accepts only the models in the local
 * table, and UpdateModelLimits then takes the upper frequency from that same table. Each setter
 * sends one or two commands and reports whether they went through. Queries go through Ask and
 * parse the reply. SaveState and RestoreState share one state file on the analyzer's C: drive, and
 * RestoreState deletes the file that SaveState wrote.
 */
#include "scpi_sa.h"

#include <cmath>

#include "scpi_format.h"

namespace orvane {
namespace {

struct ModelInfo {
    const char* model;
    double maxFrequency;
};
// Upper frequency limit in Hz per model, matched against the whole model string, e.g. "QA7045"
// gives 13.2 GHz.
constexpr ModelInfo kModels[] = {
    {"QA7040", 26.5e9}, {"QA7043", 6.7e9}, {"QA7045", 13.2e9}, {"QA7046", 44e9}, {"QA7048", 50e9}};

const ModelInfo* FindModel(const std::string& model) {
    for (const ModelInfo& m : kModels)
        if (model == m.model) return &m;
    return nullptr;
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

bool ScpiSA::Connect(const IOConfig& config, DriverSession::Sharing sharing) {
    if (!session_.Connect(config, [](const std::string& m) { return FindModel(m) != nullptr; }, "analyzer", model_,
                          sharing))
        return false;
    UpdateModelLimits();
    return true;
}

void ScpiSA::Disconnect() { session_.Disconnect(); }

void ScpiSA::UpdateModelLimits() {
    // An unknown model keeps the previous limit, which is 50 GHz if none was set.
    if (const ModelInfo* m = FindModel(model_)) maxFrequency_ = m->maxFrequency;
}

bool ScpiSA::Reset(bool displayOff) {
    std::string ignored;
    // "*IDN?" answers once the reset is done.
    return Send("*RST") && Ask("*IDN?", ignored) && (!displayOff || Send(":DISPlay:ENABle OFF"));
}

bool ScpiSA::SetCenter(double hz) { return Send(":SENSe:FREQuency:CENTer " + FormatF(hz)); }
bool ScpiSA::SetSpan(double hz) { return Send(":SENSe:FREQuency:SPAN " + FormatF(hz)); }
bool ScpiSA::SetSweepTime(double seconds) { return Send(":SENSe:SWEep:TIME " + FormatF(seconds)); }
bool ScpiSA::SetRBW(double hz) { return Send(":SENSe:BANDwidth:RESolution " + FormatF(hz)); }
bool ScpiSA::SetVBW(double hz) { return Send(":SENSe:BANDwidth:VIDeo " + FormatF(hz)); }
bool ScpiSA::SetAttenuation(int16_t db) { return Send(":SENSe:POWer:RF:ATTenuation " + std::to_string(db)); }
bool ScpiSA::SetReferenceLevel(double dbm) { return Send(":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel " + FormatF(dbm)); }

bool ScpiSA::SetAverages(int count) {
    // A count of zero or less only switches averaging off; a positive count such as 10 sends "ON"
    // and then ":SENSe:AVERage:COUNt 10".
    return Send(std::string(":SENSe:AVERage:STATe ") + OnOff(count > 0)) &&
           (count <= 0 || Send(":SENSe:AVERage:COUNt " + std::to_string(count)));
}

bool ScpiSA::SetSingleSweep(bool single) {
    return Send(std::string(":INITiate:CONTinuous ") + (single ? "OFF" : "ON"));
}

bool ScpiSA::SetDetector(int kind) {
    static const char* const kNames[] = {"NORMal", "AVERage", "SAMPle", "POSitive", "NEGative"};
    return Send(std::string(":SENSe:DETector:FUNCtion ") + (kind >= 0 && kind <= 4 ? kNames[kind] : ""));
}

bool ScpiSA::SetTrigger(int kind) {
    // Kinds 1 and 2 pick the external inputs; every other value, 0 included, selects immediate
    // triggering.
    return Send(std::string(":TRIGger:SOURce ") + (kind == 1 ? "EXT1" : kind == 2 ? "EXT2" : "IMMediate"));
}

bool ScpiSA::SetSweepType(int kind) {
    switch (kind) {
        case kAuto: return Send(":SENSe:SWEep:TYPE AUTO");
        case kSwept: return Send(":SENSe:SWEep:TYPE SWEep");
        // FFT sweeps also set the FFT span ratio to 1; a kind other than these three sends nothing
        // and still reports success.
        case kFft: return Send(":SENSe:SWEep:TYPE FFT") && Send(":SENSe:SWEep:FFT:SPAN:RATio 1");
        default: return true;
    }
}

bool ScpiSA::SweepAndWait() {
    std::string ignored;
    // The "*OPC?" after the sweep start holds the reply back until the operation completes, so
    // this returns only after the sweep.
    return Ask("INITiate:IMMediate;*OPC?", ignored);
}

bool ScpiSA::SetMarkerX(double hz) { return Send("CALCulate:MARKer1:X " + FormatF(hz)); }

bool ScpiSA::GetMarkerY(double& level) {
    std::string reply;
    if (!Ask("CALCulate:MARKer1:Y?", reply)) return false;
    // At most 64 characters of the unreadable reply go into the error text, and Fail's result is
    // returned.
    if (!ParseScpiNumber(reply, level))
        return session_.Fail("the analyzer's marker reply \"" + reply.substr(0, 64) + "\" is not a number");
    return true;
}

bool ScpiSA::SetMarkerEnabled(bool on) {
    return Send(on ? ":CALCulate:MARKer1:MODE POSition" : "CALCulate:MARKer:AOFF");
}

bool ScpiSA::SetMarkerDelta() { return Send(":CALCulate:MARKer1:MODE DELTa"); }
bool ScpiSA::SetMarkerNormal() { return Send(":CALCulate:MARKer1:MODE POSition"); }
bool ScpiSA::SetAutoAlign(bool on) { return Send(std::string(":CALibration:AUTO ") + OnOff(on)); }
bool ScpiSA::SetDisplay(bool on) { return Send(std::string(":DISPlay:ENABle ") + OnOff(on)); }

bool ScpiSA::SaveState() {
    std::string catalog;
    // The catalog of the C: drive is searched as plain text for the state file's name.
    if (!Ask(":MMEMory:CATalog? \"C:\\\"", catalog)) return false;
    // An existing state file is deleted before the store, and a failed delete ends the save
    // without storing.
    if (catalog.find("QARNIX.STA") != std::string::npos && !Send(":MMEMory:DELete \"C:\\QARNIX.STA\""))
        return false;
    return Send(":MMEMory:STORe:STATe 1,\"C:\\QARNIX.STA\"");
}

bool ScpiSA::RestoreState() {
    // The display is switched back on before the load, and the file is deleted only after a
    // successful load, so each SaveState serves one RestoreState.
    return Send(":DISPlay:ENABle ON") && Send(":MMEMory:LOAD:STATe 1,\"C:\\QARNIX.STA\"") &&
           Send(":MMEMory:DELete \"C:\\QARNIX.STA\"");
}

}  // namespace orvane
