/*
 * Turns an evidence value into Chinese text: a number rounded for reading plus a sentence. The
 * sentence denies evidence beyond luck when the value is at most 1. For an infinite value, it says
 * such evidence is next to impossible. Otherwise it bounds that chance by one over the same
 * number. NaN counts as 1 and a negative value as 0.
 */
#include "stats/evidence_words.hpp"

#include <cmath>
#include <cstdio>

namespace qivra {
namespace {

constexpr const char* kLabel = "证据值 ";
constexpr const char* kHuge = "极大";
constexpr const char* kNoEvidence = "：没有超出运气的证据";
constexpr const char* kBoundBefore = "：若只是运气，出现这样的证据的可能不超过 1/";
constexpr const char* kHugeBound = "：若只是运气，几乎不可能出现这样的证据";

// Above this the number is written with an exponent.
constexpr double kPlainLimit = 1e5;

std::string Format(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

double Sanitised(double e) {
    if (std::isnan(e)) return 1;
    return e < 0 ? 0 : e;
}

}  // namespace

std::string EvidenceNumberText(double evidence) {
    const double e = Sanitised(evidence);
    if (std::isinf(e)) return kHuge;
    // Example: 0.37 gives "0.4".
    if (e <= 1) return Format("%.1g", e);
    if (e < 10) return Format("%.1f", e);
    // Two significant figures, written out in full while that stays short.
    const double step = std::pow(10.0, std::floor(std::log10(e)) - 1);
    const double rounded = std::round(e / step) * step;
    if (rounded < kPlainLimit) return Format("%.0f", rounded);
    return Format("%.1e", e);
}

std::string EvidenceText(double evidence) {
    const double e = Sanitised(evidence);
    const std::string number = EvidenceNumberText(e);
    if (e <= 1) return kLabel + number + kNoEvidence;
    if (std::isinf(e)) return kLabel + number + kHugeBound;
    // The same rounded number is shown as the evidence and as the bound's denominator.
    return kLabel + number + kBoundBefore + number;
}

}  // namespace qivra
