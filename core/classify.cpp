/*
 * Maps a draw's sum, or its three numbers, to the outcome words that the rest of the program
 * compares. Size splits at 13, middle covers 10 to 17, and the extremes lie below 6 or above 21.
 * Pair kinds compare the three numbers. The combination helpers turn a size-and-parity word into
 * its opposite or into the kill text.
 */
#include "core/classify.hpp"

#include <cmath>

namespace qivra {

std::string SizeText(int32_t n) { return n > 13 ? "大" : "小"; }

std::string ParityText(int32_t n) {
    // The parity test is made on a floating remainder, with a small tolerance for zero.
    double r = std::fmod(static_cast<double>(n), 2.0);
    // fmod keeps the sign of n, so −3 gives −1 and counts as odd, while even numbers give exactly
    // 0.
    return std::fabs(r) <= 0.0000001 ? "双" : "单";
}

std::string CombinationText(int32_t n) { return SizeText(n) + ParityText(n); }

std::string MiddleEdgeText(int32_t n) { return (n >= 10 && n <= 17) ? "中" : "边"; }

int32_t Mod3(int32_t n) { return n % 3; }
int32_t Mod4(int32_t n) { return n % 4; }
int32_t Mod5(int32_t n) { return n % 5; }

std::string ExtremeText(int32_t n) {
    if (n < 6) return "极小";
    if (n > 21) return "极大";
    return {};
}

bool IsTriple(int32_t a, int32_t b, int32_t c) { return a == b && b == c; }
// Triples are excluded, so 5,5,5 is only a triple while 5,5,7 is a pair.
bool IsPair(int32_t a, int32_t b, int32_t c) { return !IsTriple(a, b, c) && (a == b || b == c || a == c); }

std::string PairKind(int32_t a, int32_t b, int32_t c) {
    if (IsTriple(a, b, c)) return "豹子";
    if (IsPair(a, b, c)) return "对子";
    return {};
}

// Flips both size and parity, so 大单 gives 小双; any other text gives empty.
std::string OppositeCombination(std::string_view t) {
    if (t == "大单") return "小双";
    if (t == "大双") return "小单";
    if (t == "小单") return "大双";
    if (t == "小双") return "大单";
    return {};
}

// Joins the opposite parity with the same parity of the other size: 大单 gives "双+小单", or "双 + 小单"
// when spaced; unknown text gives empty.
std::string KillCombinationText(std::string_view t, bool spaced) {
    const char* plus = spaced ? " + " : "+";
    if (t == "大单") return std::string("双") + plus + "小单";
    if (t == "小单") return std::string("双") + plus + "大单";
    if (t == "大双") return std::string("单") + plus + "小双";
    if (t == "小双") return std::string("单") + plus + "大双";
    return {};
}

int32_t LastDigit(int32_t n) {
    int64_t v = n;  // widen so INT32_MIN has a magnitude
    if (v < 0) v = -v;
    return static_cast<int32_t>(v % 10);
}

std::string TwoDigitText(int32_t n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

// For 1, 2, 3 the text is "1 + 2 + 3 = 06", and 6 is appended only when append is true and sums is
// non-null.
DrawContentText FormatDrawContent(int32_t a, int32_t b, int32_t c, std::vector<int32_t>* sums, bool append) {
    int32_t s = a + b + c;
    if (append && sums) sums->push_back(s);
    return std::to_string(a) + " + " + std::to_string(b) + " + " + std::to_string(c) + " = " +
           TwoDigitText(s);
}

}  // namespace qivra
