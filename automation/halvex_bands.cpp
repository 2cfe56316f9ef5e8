// Suppression bands and the CCDF.
#include "dravix/zef.h"
#include "halvex_server.h"
#include "refusal.h"

namespace orvane::halvex {

namespace {

// Inclusive limits on a band's product level, shared by BandAdd, BandEdit and BandAddDefault.
constexpr double kLowestLevel = -90, kHighestLevel = -50;  // dBc

// Check 1 of the band checks: the edges in order (equal edges pass).
HRESULT EdgesInOrder(double start, double stop, const char* method) {
    if (start > stop) return Refuse(Text("Start frequency must be less than the stop frequency in %s.", method));
    return S_OK;
}

// Checks 2 to 4: both edges within half the generator's bandwidth round the
// carrier, then the level. BandEdit words its texts a little differently.
HRESULT EdgesAndLevel(double start, double stop, double level, bool edit) {
    // Edges are offsets from the carrier, so the valid span is symmetric: a maximum bandwidth of
    // 100e6 Hz allows edges from -5e7 through 5e7.
    const double half = ZefGetBandwidthMax() / 2;
    const char* method = edit ? "BandEdit" : "BandAdd";
    const char* edgeFormat = edit ? "%.0f is an invalid value for %s frequency in the method %s. \nValid range is from "
                                    "%.0f through %.0f."
                                  : "%f is an invalid value for %s frequency in the method %s.\nValid range is from "
                                    "%.0f through %.0f.";
    // The range tests are negated so that a NaN edge or level fails every comparison and is
    // refused.
    if (!(start >= -half && start <= half)) return Refuse(Text(edgeFormat, start, "start", method, -half, half));
    if (!(stop >= -half && stop <= half)) return Refuse(Text(edgeFormat, stop, "stop", method, -half, half));
    if (!(level >= kLowestLevel && level <= kHighestLevel))
        return Refuse(Text("%f is an invalid value for product level in the method %s. \nValid range is from -90 "
                           "through -50.",
                           level, method));
    return S_OK;
}

// Shared index check of BandEdit, BandInfo and BandRemove. An empty list gets the caller's own
// text instead of the range message. Otherwise the message quotes the live count: iBand 5 with 3
// bands is refused, naming 3 band(s).
HRESULT BandIndex(SHORT iBand, const char* method, const char* noBands) {
    const int count = ZefGetBandCount();
    if (count == 0) return Refuse(noBands);
    if (iBand >= 0 && iBand < count) return S_OK;
    return Refuse(Text("%d is an invalid value for band index in the method %s.\nValid range is from 0 through "
                       "(number of bands - 1). \nThere is/are currently %d band(s).",
                       iBand, method, count));
}

}  // namespace

HRESULT CHalvexServer::BandAdd(double start, double stop, double level) {
    if (const HRESULT hr = EdgesInOrder(start, stop, "BandAdd"); FAILED(hr)) return hr;
    if (const HRESULT hr = EdgesAndLevel(start, stop, level, false); FAILED(hr)) return hr;
    ZefAddBand(start, stop, level);
    return S_OK;
}

HRESULT CHalvexServer::BandEdit(SHORT iBand, double start, double stop, double level) {
    // The empty check runs first, so with no bands a reversed pair of edges still gets the
    // no-bands text. The edge order is checked before the index, so a bad index with reversed
    // edges reports the edges.
    if (ZefGetBandCount() == 0) return Refuse("There are no bands to edit");
    if (const HRESULT hr = EdgesInOrder(start, stop, "BandEdit"); FAILED(hr)) return hr;
    if (const HRESULT hr = BandIndex(iBand, "BandEdit", "There are no bands to edit"); FAILED(hr)) return hr;
    if (const HRESULT hr = EdgesAndLevel(start, stop, level, true); FAILED(hr)) return hr;
    // The index is known valid here, so narrowing it to uint16_t cannot wrap. The edit removes the
    // old band and adds the new one through ZefAddBand rather than changing it in place.
    ZefRemoveBand(static_cast<uint16_t>(iBand));
    ZefAddBand(start, stop, level);
    return S_OK;
}

HRESULT CHalvexServer::BandInfo(SHORT iBand, double* start, double* stop, double* level) {
    // All three out-pointers are checked before the index, so a null pointer yields E_POINTER even
    // when there are no bands.
    if (!start || !stop || !level) return E_POINTER;
    if (const HRESULT hr = BandIndex(iBand, "BandInfo", "There are no bands to edit"); FAILED(hr)) return hr;
    ZefGetBandInfo(static_cast<uint16_t>(iBand), start, stop, level);
    return S_OK;
}

HRESULT CHalvexServer::BandAddDefault(double level) {
    if (!(level >= kLowestLevel && level <= kHighestLevel))
        return Refuse(Text("%f is an invalid value for product level in the method BandAddDefault. \nValid range is "
                           "from -90 through -50.",
                           level));
    // The band of the third-order products of the outermost tones.
    const uint32_t count = ZefGetNTones();
    const double f0 = ZefGetToneFrequency(0);
    const double f1 = ZefGetToneFrequency(count > 0 ? count - 1 : 0);
    // The outermost tones f0 and f1 bound the third-order products at 2·f0−f1 and 2·f1−f0. Tones
    // at -5000 and +5000 Hz give a band from -15000 to +15000 Hz.
    ZefAddBand(2 * f0 - f1, 2 * f1 - f0, level);
    return S_OK;
}

HRESULT CHalvexServer::BandRemove(SHORT iBand) {
    if (const HRESULT hr = BandIndex(iBand, "BandRemove", "There are no bands to remove"); FAILED(hr)) return hr;
    ZefRemoveBand(static_cast<uint16_t>(iBand));
    return S_OK;
}

HRESULT CHalvexServer::get_BandCount(SHORT* value) {
    if (!value) return E_POINTER;
    *value = static_cast<SHORT>(ZefGetBandCount());
    return S_OK;
}

HRESULT CHalvexServer::CCDFCalculate(SHORT iSet) {
    if (iSet != -1)
        return Refuse(Text("%d is an invalid value for the method CCDFCalculate.\nValid value should be -1 to show "
                           "all sets",
                           iSet));
    ZefCalculateCCDF(-1);
    return S_OK;
}

HRESULT CHalvexServer::get_CCDFLength(LONG* value) {
    if (!value) return E_POINTER;
    *value = static_cast<LONG>(ZefGetCCDFLength());
    return S_OK;
}

// The step is fixed at 0.1 dB, so CCDFData point i lies i × 0.1 dB above the mean power; point 25
// is 2.5 dB.
HRESULT CHalvexServer::get_CCDFIncrement(double* value) {
    if (!value) return E_POINTER;
    *value = 0.1;
    return S_OK;
}

HRESULT CHalvexServer::get_CCDFData(LONG i, double* value) {
    if (!value) return E_POINTER;
    // The length is read on every call, so the index is checked against the current CCDF. With no
    // points, every index is refused and the message reads 0 through -1.
    const LONG length = static_cast<LONG>(ZefGetCCDFLength());
    if (i < 0 || i >= length)
        return Refuse(Text("%d is an invalid value for property CCDFData.\nValid range is from 0 through %d.", i,
                           length - 1));
    *value = ZefGetCCDFData(static_cast<uint32_t>(i));
    return S_OK;
}

}  // namespace orvane::halvex
