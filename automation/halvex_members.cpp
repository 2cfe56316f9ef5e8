// The member tables of IHalvexServer and _IHalvexServerEvents: names, DispIDs,
// kinds, parameters and help, in slot order.
#include "halvex_server.h"

namespace orvane::halvex {

using automation::Bind;
using automation::Event;
using automation::In;
using automation::kGet;
using automation::kMethod;
using automation::kPut;
using automation::Out;
using automation::Retval;

// Describes IHalvexServer for the dispatch machinery as one table. The entries are in slot order,
// which need not follow DispID order: ToneEnable (99) comes right after PhaseDistribution (9), and
// MarkerStart (28) after MarkerSampleTime (107). A property's getter and setter are two entries
// sharing a name and a DispID and differing only in kind. Read-only values such as ToneCountMax or
// BandwidthMax have a kGet entry alone. Each Bind names its member through the template argument,
// so a renamed or removed method fails to compile here.
const MemberTable& CHalvexServer::Members() {
    using S = CHalvexServer;
    // As a function-local static, the table is built on the first call only. C++ runs that
    // initialization once even when several threads make the first call together, as the
    // free-threaded registration allows. Parameter lists must agree with the C++ signatures in
    // count, order and type. Index arguments come before the Retval or the new value; TonePhase,
    // for example, takes iTone VT_I4, then iSet VT_I2, then the value. VT_I2 pairs with SHORT,
    // VT_I4 with LONG and VT_BOOL with VARIANT_BOOL. Out entries such as BandInfo's start, stop
    // and level are its pointer parameters.
    static const MemberTable table = {
        Bind<&S::get_ToneCount>("ToneCount", 1, kGet, {Retval(VT_I4)}, "Number of tones, 2 to 1024."),
        Bind<&S::put_ToneCount>("ToneCount", 1, kPut, {In(VT_I4, "value")}, "Number of tones, 2 to 1024."),
        Bind<&S::get_ToneCountMax>("ToneCountMax", 2, kGet, {Retval(VT_I4)}, "Largest number of tones (1024)."),
        Bind<&S::get_ToneSpacing>("ToneSpacing", 3, kGet, {Retval(VT_R8)}, "Spacing between adjacent tones, Hz."),
        Bind<&S::put_ToneSpacing>("ToneSpacing", 3, kPut, {In(VT_R8, "value")}, "Spacing between adjacent tones, Hz."),
        Bind<&S::get_ToneSpacingMax>("ToneSpacingMax", 4, kGet, {Retval(VT_R8)}, "Largest tone spacing the generator allows, Hz."),
        Bind<&S::get_ToneSpacingMin>("ToneSpacingMin", 5, kGet, {Retval(VT_R8)}, "Smallest tone spacing (1000 Hz)."),
        Bind<&S::get_CarrierHide>("CarrierHide", 6, kGet, {Retval(VT_BOOL)}, "True: no tone sits on the carrier."),
        Bind<&S::put_CarrierHide>("CarrierHide", 6, kPut, {In(VT_BOOL, "value")}, "True: no tone sits on the carrier."),
        Bind<&S::get_PhaseValue>("PhaseValue", 7, kGet, {Retval(VT_R8)}, "Phase of every tone for Constant phases, degrees."),
        Bind<&S::put_PhaseValue>("PhaseValue", 7, kPut, {In(VT_R8, "value")}, "Phase of every tone for Constant phases, degrees."),
        Bind<&S::get_PhaseSeed>("PhaseSeed", 8, kGet, {Retval(VT_I4)}, "Seed of Random phases (0 or more)."),
        Bind<&S::put_PhaseSeed>("PhaseSeed", 8, kPut, {In(VT_I4, "value")}, "Seed of Random phases (0 or more)."),
        Bind<&S::get_PhaseDistribution>("PhaseDistribution", 9, kGet, {Retval(VT_I4)}, "How tone phases are chosen: Constant (1), Random (2) or Parabolic (3)."),
        Bind<&S::put_PhaseDistribution>("PhaseDistribution", 9, kPut, {In(VT_I4, "value")}, "How tone phases are chosen: Constant (1), Random (2) or Parabolic (3)."),
        Bind<&S::get_ToneEnable>("ToneEnable", 99, kGet, {In(VT_I4, "iTone"), Retval(VT_BOOL)}, "Whether tone iTone (0-based) is on."),
        Bind<&S::put_ToneEnable>("ToneEnable", 99, kPut, {In(VT_I4, "iTone"), In(VT_BOOL, "value")}, "Whether tone iTone (0-based) is on."),
        Bind<&S::get_ToneFrequency>("ToneFrequency", 108, kGet, {In(VT_I4, "iTone"), Retval(VT_R8)}, "Frequency of tone iTone relative to the carrier, Hz."),
        Bind<&S::get_TonePower>("TonePower", 100, kGet, {In(VT_I4, "iTone"), Retval(VT_R8)}, "Power of tone iTone relative to the reference tone, -50 to 0 dB."),
        Bind<&S::put_TonePower>("TonePower", 100, kPut, {In(VT_I4, "iTone"), In(VT_R8, "value")}, "Power of tone iTone relative to the reference tone, -50 to 0 dB."),
        Bind<&S::get_TonePhase>("TonePhase", 101, kGet, {In(VT_I4, "iTone"), In(VT_I2, "iSet"), Retval(VT_R8)}, "Phase of tone iTone in phase set iSet (0 only), degrees."),
        Bind<&S::put_TonePhase>("TonePhase", 101, kPut, {In(VT_I4, "iTone"), In(VT_I2, "iSet"), In(VT_R8, "value")}, "Phase of tone iTone in phase set iSet (0 only), degrees."),
        Bind<&S::BandEdit>("BandEdit", 102, kMethod, {In(VT_I2, "iBand"), In(VT_R8, "start"), In(VT_R8, "stop"), In(VT_R8, "level")}, "Replaces band iBand with the band from start to stop (Hz from the carrier) at level dBc."),
        Bind<&S::BandInfo>("BandInfo", 103, kMethod, {In(VT_I2, "iBand"), Out(VT_R8, "start"), Out(VT_R8, "stop"), Out(VT_R8, "level")}, "Start, stop (Hz from the carrier) and level (dBc) of band iBand."),
        Bind<&S::get_MarkerLength>("MarkerLength", 106, kGet, {Retval(VT_I4)}, "Length of the marker pulse, samples."),
        Bind<&S::put_MarkerLength>("MarkerLength", 106, kPut, {In(VT_I4, "value")}, "Length of the marker pulse, samples."),
        Bind<&S::get_MarkerSampleTime>("MarkerSampleTime", 107, kGet, {Retval(VT_R8)}, "Duration of one sample, seconds."),
        Bind<&S::get_MarkerStart>("MarkerStart", 28, kGet, {Retval(VT_I4)}, "First sample of the marker pulse."),
        Bind<&S::put_MarkerStart>("MarkerStart", 28, kPut, {In(VT_I4, "value")}, "First sample of the marker pulse."),
        Bind<&S::get_MarkerMax>("MarkerMax", 29, kGet, {Retval(VT_I4)}, "Number of samples of the segment (the marker limit)."),
        Bind<&S::get_SAAutoMode>("SAAutoMode", 30, kGet, {Retval(VT_BOOL)}, "True: span, RBW and VBW follow the signal."),
        Bind<&S::put_SAAutoMode>("SAAutoMode", 30, kPut, {In(VT_BOOL, "value")}, "True: span, RBW and VBW follow the signal."),
        Bind<&S::get_SASpan>("SASpan", 31, kGet, {Retval(VT_R8)}, "Analyzer span, Hz."),
        Bind<&S::put_SASpan>("SASpan", 31, kPut, {In(VT_R8, "value")}, "Analyzer span, Hz."),
        Bind<&S::get_SASpanMax>("SASpanMax", 32, kGet, {Retval(VT_R8)}, "Largest analyzer span, Hz."),
        Bind<&S::get_SASpanMin>("SASpanMin", 33, kGet, {Retval(VT_R8)}, "Smallest analyzer span (100 Hz)."),
        Bind<&S::get_SARBW>("SARBW", 34, kGet, {Retval(VT_R8)}, "Analyzer resolution bandwidth, Hz."),
        Bind<&S::put_SARBW>("SARBW", 34, kPut, {In(VT_R8, "value")}, "Analyzer resolution bandwidth, Hz."),
        Bind<&S::get_SARBWMax>("SARBWMax", 35, kGet, {Retval(VT_R8)}, "Largest resolution bandwidth, Hz."),
        Bind<&S::get_SARBWMin>("SARBWMin", 36, kGet, {Retval(VT_R8)}, "Smallest resolution bandwidth (100 Hz)."),
        Bind<&S::get_SAVBW>("SAVBW", 37, kGet, {Retval(VT_R8)}, "Analyzer video bandwidth, Hz."),
        Bind<&S::put_SAVBW>("SAVBW", 37, kPut, {In(VT_R8, "value")}, "Analyzer video bandwidth, Hz."),
        Bind<&S::get_SAVBWMax>("SAVBWMax", 38, kGet, {Retval(VT_R8)}, "Largest video bandwidth, Hz."),
        Bind<&S::get_SATrigger>("SATrigger", 47, kGet, {Retval(VT_I4)}, "Analyzer trigger: FreeRun (1), ExternalFront (2) or ExternalRear (3)."),
        Bind<&S::put_SATrigger>("SATrigger", 47, kPut, {In(VT_I4, "value")}, "Analyzer trigger: FreeRun (1), ExternalFront (2) or ExternalRear (3)."),
        Bind<&S::get_Frequency>("Frequency", 48, kGet, {Retval(VT_R8)}, "Carrier frequency, Hz."),
        Bind<&S::put_Frequency>("Frequency", 48, kPut, {In(VT_R8, "value")}, "Carrier frequency, Hz."),
        Bind<&S::get_FrequencyMax>("FrequencyMax", 49, kGet, {Retval(VT_R8)}, "Highest carrier frequency of the instruments, Hz."),
        Bind<&S::get_FrequencyMin>("FrequencyMin", 50, kGet, {Retval(VT_R8)}, "Lowest carrier frequency of the instruments, Hz."),
        Bind<&S::get_BandwidthMax>("BandwidthMax", 51, kGet, {Retval(VT_R8)}, "Modulation bandwidth of the generator, Hz."),
        Bind<&S::get_Power>("Power", 52, kGet, {Retval(VT_R8)}, "Generator output power, dBm."),
        Bind<&S::put_Power>("Power", 52, kPut, {In(VT_R8, "value")}, "Generator output power, dBm."),
        Bind<&S::get_PowerMax>("PowerMax", 53, kGet, {Retval(VT_R8)}, "Highest generator power, dBm."),
        Bind<&S::get_PowerMin>("PowerMin", 54, kGet, {Retval(VT_R8)}, "Lowest generator power, dBm."),
        Bind<&S::get_WaveformName>("WaveformName", 55, kGet, {Retval(VT_BSTR)}, "Base name of the segments on the generator (at most 14 characters)."),
        Bind<&S::put_WaveformName>("WaveformName", 55, kPut, {In(VT_BSTR, "value")}, "Base name of the segments on the generator (at most 14 characters)."),
        Bind<&S::BandAdd>("BandAdd", 56, kMethod, {In(VT_R8, "start"), In(VT_R8, "stop"), In(VT_R8, "level")}, "Adds a suppression band from start to stop (Hz from the carrier) at level dBc (-90 to -50)."),
        Bind<&S::BandAddDefault>("BandAddDefault", 109, kMethod, {In(VT_R8, "level")}, "Adds the band of the third-order products of the tones at level dBc."),
        Bind<&S::get_FrequencyOffset>("FrequencyOffset", 110, kGet, {Retval(VT_R8)}, "Not implemented."),
        Bind<&S::put_FrequencyOffset>("FrequencyOffset", 110, kPut, {In(VT_R8, "value")}, "Not implemented."),
        Bind<&S::get_PowerOffset>("PowerOffset", 111, kGet, {Retval(VT_R8)}, "Not implemented."),
        Bind<&S::put_PowerOffset>("PowerOffset", 111, kPut, {In(VT_R8, "value")}, "Not implemented."),
        Bind<&S::BandRemove>("BandRemove", 57, kMethod, {In(VT_I2, "iBand")}, "Removes band iBand."),
        Bind<&S::get_BandCount>("BandCount", 58, kGet, {Retval(VT_I2)}, "Number of suppression bands."),
        Bind<&S::get_Flatten>("Flatten", 60, kGet, {Retval(VT_BOOL)}, "True: Correct and Verify first level the tones."),
        Bind<&S::put_Flatten>("Flatten", 60, kPut, {In(VT_BOOL, "value")}, "True: Correct and Verify first level the tones."),
        Bind<&S::Cancel>("Cancel", 64, kMethod, {}, "Asks the running operation to stop."),
        Bind<&S::ValidateSetup>("ValidateSetup", 65, kMethod, {In(VT_BOOL, "checkSA"), Out(VT_I4, "status")}, "Checks the setup and the instruments (the analyzer too with checkSA); the status says what is wrong."),
        Bind<&S::FileNew>("FileNew", 66, kMethod, {}, "Starts a new setup."),
        Bind<&S::FileSave>("FileSave", 67, kMethod, {In(VT_BSTR, "filename")}, "Saves the setup to a .zef file."),
        Bind<&S::FileOpen>("FileOpen", 68, kMethod, {In(VT_BSTR, "filename")}, "Loads a setup from a .zef file."),
        Bind<&S::CCDFCalculate>("CCDFCalculate", 69, kMethod, {In(VT_I2, "iSet")}, "Computes the CCDF over all phase sets (iSet = -1)."),
        Bind<&S::get_CCDFLength>("CCDFLength", 70, kGet, {Retval(VT_I4)}, "Number of CCDF points."),
        Bind<&S::get_CCDFIncrement>("CCDFIncrement", 71, kGet, {Retval(VT_R8)}, "Step between CCDF points, dB."),
        Bind<&S::get_CCDFData>("CCDFData", 72, kGet, {In(VT_I4, "i"), Retval(VT_R8)}, "CCDF point i: probability of a peak more than i x 0.1 dB above the mean power."),
        Bind<&S::Play>("Play", 73, kMethod, {In(VT_BOOL, "synchronous"), Out(VT_I4, "status")}, "Plays the signal on the generator; with synchronous true, returns when it has ended."),
        Bind<&S::Correct>("Correct", 74, kMethod, {In(VT_BOOL, "synchronous"), Out(VT_I4, "status")}, "Corrects the products in the bands; with synchronous true, returns when it has ended."),
        Bind<&S::get_SGModel>("SGModel", 75, kGet, {Retval(VT_BSTR)}, "Model of the signal generator."),
        Bind<&S::get_SAModel>("SAModel", 76, kGet, {Retval(VT_BSTR)}, "Model of the spectrum analyzer."),
        Bind<&S::SAGPIBPropertiesGet>("SAGPIBPropertiesGet", 77, kMethod, {Out(VT_I2, "board"), Out(VT_I2, "primary"), Out(VT_I2, "secondary")}, "GPIB board, primary and secondary address of the analyzer (S_FALSE when it is on LAN)."),
        Bind<&S::SAGPIBPropertiesSet>("SAGPIBPropertiesSet", 78, kMethod, {In(VT_I2, "board"), In(VT_I2, "primary"), In(VT_I2, "secondary")}, "Connects the analyzer over GPIB."),
        Bind<&S::SGGPIBPropertiesGet>("SGGPIBPropertiesGet", 79, kMethod, {Out(VT_I2, "board"), Out(VT_I2, "primary"), Out(VT_I2, "secondary")}, "GPIB board, primary and secondary address of the generator (S_FALSE when it is on LAN)."),
        Bind<&S::SGGPIBPropertiesSet>("SGGPIBPropertiesSet", 80, kMethod, {In(VT_I2, "board"), In(VT_I2, "primary"), In(VT_I2, "secondary")}, "Connects the generator over GPIB."),
        Bind<&S::SATCPIPPropertiesGet>("SATCPIPPropertiesGet", 81, kMethod, {Out(VT_BSTR, "address")}, "LAN address of the analyzer (S_FALSE when it is on GPIB)."),
        Bind<&S::SATCPIPPropertiesSet>("SATCPIPPropertiesSet", 82, kMethod, {In(VT_BSTR, "address")}, "Connects the analyzer over LAN."),
        Bind<&S::SGTCPIPPropertiesGet>("SGTCPIPPropertiesGet", 83, kMethod, {Out(VT_BSTR, "address")}, "LAN address of the generator (S_FALSE when it is on GPIB)."),
        Bind<&S::SGTCPIPPropertiesSet>("SGTCPIPPropertiesSet", 84, kMethod, {In(VT_BSTR, "address")}, "Connects the generator over LAN."),
        Bind<&S::get_SAInterfaceType>("SAInterfaceType", 104, kGet, {Retval(VT_I4)}, "How the analyzer is connected: GPIBInterface (1) or TCPIPInterface (2)."),
        Bind<&S::get_SGInterfaceType>("SGInterfaceType", 105, kGet, {Retval(VT_I4)}, "How the generator is connected: GPIBInterface (1) or TCPIPInterface (2)."),
        Bind<&S::Verify>("Verify", 87, kMethod, {In(VT_BOOL, "synchronous"), Out(VT_I4, "status")}, "Measures the products in the bands without correcting; with synchronous true, returns when it has ended."),
        Bind<&S::SATCPIPDetect>("SATCPIPDetect", 88, kMethod, {In(VT_BSTR, "address"), Out(VT_BOOL, "found")}, "Whether an analyzer answers at a LAN address; the connection in use stays."),
        Bind<&S::SAGPIBDetect>("SAGPIBDetect", 89, kMethod, {In(VT_I2, "board"), In(VT_I2, "primary"), In(VT_I2, "secondary"), Out(VT_BOOL, "found")}, "Whether an analyzer answers at a GPIB address; the connection in use stays."),
        Bind<&S::SGTCPIPDetect>("SGTCPIPDetect", 90, kMethod, {In(VT_BSTR, "address"), Out(VT_BOOL, "found")}, "Whether a generator answers at a LAN address; the connection in use stays."),
        Bind<&S::SGGPIBDetect>("SGGPIBDetect", 91, kMethod, {In(VT_I2, "board"), In(VT_I2, "primary"), In(VT_I2, "secondary"), Out(VT_BOOL, "found")}, "Whether a generator answers at a GPIB address; the connection in use stays."),
        Bind<&S::get_CanPlay>("CanPlay", 92, kGet, {Retval(VT_BOOL)}, "Always true."),
        Bind<&S::get_CanCorrect>("CanCorrect", 93, kGet, {Retval(VT_BOOL)}, "Whether there are products to correct."),
        Bind<&S::get_CanVerify>("CanVerify", 94, kGet, {Retval(VT_BOOL)}, "Whether there are products to verify."),
        Bind<&S::get_SAVBWMin>("SAVBWMin", 39, kGet, {Retval(VT_R8)}, "Smallest video bandwidth (100 Hz)."),
        Bind<&S::get_SAAtten>("SAAtten", 40, kGet, {Retval(VT_I2)}, "Analyzer input attenuation, dB."),
        Bind<&S::put_SAAtten>("SAAtten", 40, kPut, {In(VT_I2, "value")}, "Analyzer input attenuation, dB."),
        Bind<&S::get_SAAttenMax>("SAAttenMax", 41, kGet, {Retval(VT_I2)}, "Largest attenuation (70 dB)."),
        Bind<&S::get_SAAttenMin>("SAAttenMin", 42, kGet, {Retval(VT_I2)}, "Smallest attenuation of the analyzer, dB."),
        Bind<&S::get_SAAverages>("SAAverages", 43, kGet, {Retval(VT_I2)}, "Number of analyzer averages, 0 to 16."),
        Bind<&S::put_SAAverages>("SAAverages", 43, kPut, {In(VT_I2, "value")}, "Number of analyzer averages, 0 to 16."),
        Bind<&S::get_SAAveragesMax>("SAAveragesMax", 44, kGet, {Retval(VT_I2)}, "Largest number of averages (16)."),
        Bind<&S::get_SAAveragesMin>("SAAveragesMin", 45, kGet, {Retval(VT_I2)}, "Smallest number of averages (0)."),
        Bind<&S::get_SADetector>("SADetector", 46, kGet, {Retval(VT_I4)}, "Analyzer detector: Normal (1), Average (2), Sample (3), PositivePeak (4), NegativePeak (5)."),
        Bind<&S::put_SADetector>("SADetector", 46, kPut, {In(VT_I4, "value")}, "Analyzer detector: Normal (1), Average (2), Sample (3), PositivePeak (4), NegativePeak (5)."),    };
    // The help texts repeat limits enforced elsewhere and must change with them. The BandAdd range
    // -90 to -50 is kLowestLevel and kHighestLevel. The CCDFData text relies on the 0.1 dB step
    // get_CCDFIncrement returns. CanPlay's text matches get_CanPlay. The S_FALSE notes match
    // GetGpib and GetTcpip, which return S_FALSE when the other interface, or none, is in use.
    return table;
}

// Describes _IHalvexServerEvents, the events COMFeedback fires through CHalvexServer::FireEvent.
// Each entry's DispID is the HalvexEvent constant COMFeedback passes. Its parameter list must
// match, in number, order and type, the VARIANTs COMFeedback builds. MeasureTone and
// UpdateProductLevel take two VT_R8, the first being the Hz offset computed from the tone index.
// UpdateIteration takes a VT_I2 cast from the uint16_t iteration, UpdateStep a VT_BSTR, and
// Complete nothing. No entry exists for the phase set, because COMFeedback ignores that report.
const MemberTable& CHalvexServer::Events() {
    // Parameter names are what a client's handler sees; the values are converted by COMFeedback.
    // For MeasureTone with 2000 Hz tone spacing, index 4 arrives as Frequency 4 × 2000 × 0.5 =
    // 4000 Hz, and requiredDbc passes through unchanged as levelRequired. A null step text from
    // the engine is sent as an empty string.
    static const MemberTable table = {
        Event("UpdateFlatness", HalvexEventUpdateFlatness, {In(VT_R8, "flatness")},
              "Result of the amplitude adjustment of the tones, dB."),
        Event("MeasureTone", HalvexEventMeasureTone, {In(VT_R8, "Frequency"), In(VT_R8, "levelRequired")},
              "A product in a band is about to be measured: its frequency from the carrier (Hz) and the level "
              "required there (dBc)."),
        Event("UpdateProductLevel", HalvexEventUpdateProductLevel, {In(VT_R8, "Frequency"), In(VT_R8, "levelMeasured")},
              "A product's frequency from the carrier (Hz) and its measured level (dBc)."),
        Event("UpdateIteration", HalvexEventUpdateIteration, {In(VT_I2, "iteration")},
              "The current correction iteration."),
        Event("Complete", HalvexEventComplete, {}, "Play, Correct or Verify has ended."),
        Event("UpdateStep", HalvexEventUpdateStep, {In(VT_BSTR, "step")}, "The current step."),
    };
    // Like Members, the table is built once, and the reference stays valid for the life of the
    // process.
    return table;
}

}  // namespace orvane::halvex
