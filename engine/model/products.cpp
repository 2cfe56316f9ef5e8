// Suppression bands and the product positions they hold.
#include <algorithm>
#include <cmath>

#include "signal_manager.h"

namespace orvane {
namespace {

// Candidate positions one band may scan: a band wider than this many half
// spacings gets no products rather than exhausting memory.
constexpr int64_t kMaxCandidates = 1 << 20;
constexpr size_t kMaxBands = 65535;  // band indices are 16-bit

}  // namespace

void SignalManager::RecomputeProducts() {
    for (Band& band : bands_) band.Products().clear();
    UpdateProducts();
}

bool SignalManager::AddBand(double start, double stop, double level) {
    if (!std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(level)) return false;
    if (bands_.size() >= kMaxBands) return false;
    bands_.emplace_back(start, stop, level);
    MarkScaleStale();
    UpdateProducts();
    ApplyAutoAnalyzerSettings();
    return true;
}

bool SignalManager::RemoveBand(size_t i) {
    if (i >= bands_.size()) return false;
    bands_.erase(bands_.begin() + static_cast<std::ptrdiff_t>(i));
    MarkScaleStale();
    UpdateProducts();
    ApplyAutoAnalyzerSettings();
    return true;
}

bool SignalManager::EditBand(size_t i, double start, double stop, double level) {
    if (i >= bands_.size() || !std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(level))
        return false;
    return RemoveBand(i) && AddBand(start, stop, level);
}

size_t SignalManager::CancelingToneCount() const {
    size_t n = 0;
    for (const Band& band : bands_) n += band.Products().size() * setCount_;
    return n;
}

void SignalManager::UpdateProducts() {
    ++productRevision_;
    const double sp = toneSpacing_;
    if (!(sp > 0.0) || !std::isfinite(sp)) return;
    // Candidates lie every half spacing when the comb has no carrier tone (even
    // count, carrier not forced), else every spacing; always from a whole multiple
    // of the spacing. Counted in half spacings, so no rounding creeps in.
    const int64_t step = (toneCount_ % 2 == 0 && !hideCarrier_) ? 1 : 2;
    const Signal* first = PhaseSet(0);
    size_t total = CancelingToneCount();
    for (Band& band : bands_) {
        const double lo = std::ceil(band.Start() / sp), hi = std::floor(band.Stop() / sp);
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) continue;
        // Product indices are 32-bit; a band beyond that reach has no positions.
        const double reach = double{INT32_MAX} / 2 - 1;
        if (lo < -reach || hi > reach) continue;
        const int64_t from = 2 * static_cast<int64_t>(lo), to = 2 * static_cast<int64_t>(hi);
        const int64_t candidates = (to - from) / step + 1;
        if (candidates > kMaxCandidates) continue;
        // A band whose tones would take the bands past their budget gets none.
        if (total + static_cast<size_t>(candidates) * setCount_ > kMaxCancelingTones) continue;
        for (int64_t k64 = from; k64 <= to; k64 += step) {
            const int32_t k = static_cast<int32_t>(k64);
            const SignalTone* tone = first ? first->Find(k) : nullptr;
            if (tone && tone->Enabled()) continue;  // a disabled tone's place is a product position
            const double x = k * sp / 2.0;
            const bool stricter = std::any_of(bands_.begin(), bands_.end(), [&](const Band& other) {
                return other.Start() <= x && x <= other.Stop() && other.Level() < band.Level();
            });
            auto& products = band.Products();
            const auto it = products.find(k);
            const bool has = it != products.end();
            if (has && stricter) {
                products.erase(it);
                total -= setCount_;
            } else if (!has && !stricter) {
                products.emplace(k, Band::Tones(setCount_, CancelingTone(k, band.Level())));
                total += setCount_;
            }
        }
    }
}

std::vector<CancelingTone*> SignalManager::CollectCancelingTones(size_t s) {
    std::vector<CancelingTone*> tones;
    for (Band& band : bands_)
        for (auto& [index, perSet] : band.Products())
            if (s < perSet.size()) tones.push_back(&perSet[s]);
    return tones;
}

std::vector<const CancelingTone*> SignalManager::CollectCancelingTones(size_t s) const {
    std::vector<const CancelingTone*> tones;
    for (const Band& band : bands_)
        for (const auto& [index, perSet] : band.Products())
            if (s < perSet.size()) tones.push_back(&perSet[s]);
    return tones;
}

}  // namespace orvane
