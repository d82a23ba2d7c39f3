/*
 * Turns a predicted sum into a kind's forecast, writes that forecast into a grid row and judges it
 * against the drawn sum. DeriveForecast fills the first and second items for each kind, and
 * RenderForecastCells lays them into columns 3 to 5. JudgeRow and IsHit both run the same per-kind
 * KindRule. JudgeRow adds the sum-match rule and the cell colours, while IsHit reduces the rule's
 * word to right or wrong. HitStats::Field maps a metric list position to its counter.
 */
#include "plans/prediction.hpp"

#include <array>

#include "core/classify.hpp"
#include "core/text.hpp"

namespace qivra {

namespace {

using K = PredictionKind;

bool IsEven(int32_t n) { return n % 2 == 0; }

const char kRight[] = "组合对";
// IsHit treats only this word and kKillWrong as misses, so any other word a rule returns counts as
// a hit.
const char kWrongWord[] = "没有对";
const char kKillWrong[] = "杀组错";

// The outcome of a kind's own rule: its word and the final colours of columns 4..6
// (nullopt leaves a cell's colour as it is).
struct Verdict {
    ResultWord word = kWrongWord;
    std::optional<Rgb> c4, c5, c6;
};

// In every verdict red marks a hit and green a miss, given for columns 4, 5 and 6 in that order.
Verdict AllWrong() { return {kWrongWord, colours::kGreen, colours::kGreen, colours::kGreen}; }
Verdict AllRight(const char* word) { return {word, colours::kRed, colours::kRed, colours::kRed}; }

Verdict KindRule(K kind, const PlanForecast& f, int32_t s, std::string_view drawnPeriod) {
    const Rgb red = colours::kRed;
    const Rgb green = colours::kGreen;
    switch (kind) {
        case K::Combination: {
            // first is the size text and second the parity text, as DeriveForecast set them. With
            // only parity right, column 4 (size) turns green and column 5 (parity) red, giving
            // 单双对.
            const bool parity = ParityText(s) == f.second;
            const bool size = SizeText(s) == f.first;
            if (parity && size) return AllRight(kRight);
            if (parity) return {"单双对", green, red, red};
            if (size) return {"大小对", red, green, red};
            return AllWrong();
        }
        case K::Size:
            if (SizeText(s) == f.first) return {"大小对", green, red, red};
            return AllWrong();
        case K::Parity:
            if (ParityText(s) == f.second) return {"单双对", green, red, red};
            return AllWrong();
        case K::KillCombination:
            // A hit here means the drawn sum's CombinationText differs from the forecast's first
            // and second joined together.
            if (CombinationText(s) != f.first + f.second) return AllRight("杀组对");
            return AllWrong();
        case K::Kill3N:
            // first holds the predicted sum's Mod3 as text, so any drawn sum whose Mod3 text
            // differs from it is a hit.
            if (std::to_string(Mod3(s)) != f.first) return AllRight("杀三余");
            return AllWrong();
        case K::Kill4N:
            if (std::to_string(Mod4(s)) != f.first) return AllRight("杀四余");
            return AllWrong();
        case K::DoubleCombination: {
            const std::string c = CombinationText(s);
            // first is the predicted combination and second its opposite. A match with either
            // gives 组合对, with red on the column holding the item that matched.
            if (c == f.first) return {kRight, red, green, red};
            if (c == f.second) return {kRight, green, red, red};
            return AllWrong();
        }
        case K::AlternateItem: {
            // Judged on the drawn period itself: an even period is judged on size, an odd one on
            // parity. This agrees with DeriveForecast, which tests the base period (the one
            // before) the other way round.
            const int32_t p = IntegerValue(drawnPeriod);
            const std::string asserted = IsEven(p) ? SizeText(s) : ParityText(s);
            // Column 4 is empty for this kind; colouring it anyway clears a colour left there by
            // an earlier kind in the same grid.
            if (asserted == f.first) return AllRight("双项对");
            return AllWrong();
        }
        // Columns 4 and 5 each go red when the drawn combination avoids that killed item and green
        // when it meets it. Meeting either one turns column 6 green and the word to 杀组错, which
        // IsHit counts as a miss.
        case K::KillDoubleCombination: {
            const std::string c = CombinationText(s);
            Verdict v;
            if (c != f.first) {
                v.c4 = red;
                v.c6 = red;
                v.word = "杀组对";
            } else {
                v.c4 = green;
            }
            if (c != f.second) {
                v.c5 = red;
                v.c6 = red;
                v.word = "杀组对";
            } else {
                v.c5 = green;
            }
            if (c == f.first || c == f.second) {
                v.c6 = green;
                v.word = kKillWrong;
            }
            return v;
        }
    }
    // Every case above returns, so this line is reached only for a value that is none of the
    // enumerators.
    return AllWrong();
}

}  // namespace

// sumText is always the two-digit text of the predicted sum; the kinds that set only first leave
// second empty.
PlanForecast DeriveForecast(int32_t predictedSum, PredictionKind kind, std::string_view basePeriod) {
    const int32_t v = predictedSum;
    PlanForecast f;
    f.sumText = TwoDigitText(v);
    switch (kind) {
        case K::Combination:
        case K::Size:
        case K::Parity:
        case K::KillCombination:
            f.first = SizeText(v);
            f.second = ParityText(v);
            break;
        case K::Kill3N:
            f.first = std::to_string(Mod3(v));
            break;
        case K::Kill4N:
            f.first = std::to_string(Mod4(v));
            break;
        case K::DoubleCombination:
        case K::KillDoubleCombination:
            f.first = CombinationText(v);
            f.second = OppositeCombination(f.first);
            break;
        case K::AlternateItem:
            // The target is the period after the base one: an odd target asks for parity.
            f.first = IsEven(IntegerValue(basePeriod)) ? ParityText(v) : SizeText(v);
            break;
    }
    return f;
}

// Every kind writes all three columns, with an empty string where it has nothing, so re-rendering
// a row under another kind removes the earlier kind's text.
void RenderForecastCells(CellSink& grid, int row, PredictionKind kind, const PlanForecast& f) {
    std::string c4;
    std::string c5;
    switch (kind) {
        case K::Combination:
        case K::DoubleCombination:
            c4 = f.first;
            c5 = f.second;
            break;
        case K::Size:
        case K::AlternateItem:
            c5 = f.first;
            break;
        case K::Parity:
            c5 = f.second;
            break;
        case K::KillCombination:
            c4 = "杀" + f.first + f.second;
            c5 = KillCombinationText(f.first + f.second, true);
            break;
        case K::Kill3N:
            c5 = "杀3N" + f.first;
            break;
        case K::Kill4N:
            c5 = "杀4N" + f.first;
            break;
        case K::KillDoubleCombination:
            c4 = "杀" + f.first;
            c5 = "杀" + f.second;
            break;
    }
    grid.SetCellText(row, 3, f.sumText);
    grid.SetCellText(row, 4, c4);
    grid.SetCellText(row, 5, c5);
}

ResultWord JudgeRow(CellSink& grid, int row, PredictionKind kind, const PlanForecast& forecast,
                    int32_t drawnSum, std::string_view drawnPeriod) {
    Verdict v = KindRule(kind, forecast, drawnSum, drawnPeriod);
    // The sum rule overrides the kind's word and column 6 even when the kind missed, so a 特码对 row
    // can still show green in columns 4 and 5. Column 3 turns red on a sum match and blue
    // otherwise.
    const bool sumCame = TwoDigitText(drawnSum) == forecast.sumText;
    if (sumCame) {
        v.word = "特码对";
        v.c6 = colours::kRed;
    }
    grid.SetCellTextColour(row, 3, sumCame ? colours::kRed : colours::kBlue);
    if (v.c4) grid.SetCellTextColour(row, 4, *v.c4);
    if (v.c5) grid.SetCellTextColour(row, 5, *v.c5);
    if (v.c6) grid.SetCellTextColour(row, 6, *v.c6);
    return v.word;
}

bool IsHit(PredictionKind kind, const PlanForecast& forecast, int32_t drawnSum,
           std::string_view drawnPeriod) {
    // The sum rule is left out here, so a row shown as 特码对 can still count as a miss in the
    // statistics.
    const std::string word = KindRule(kind, forecast, drawnSum, drawnPeriod).word;
    return word != kWrongWord && word != kKillWrong;
}

// The cases follow the order of the metric lists; any other index yields 0.
int32_t HitStats::Field(int index) const {
    switch (index) {
        case 0:
            return right;
        case 1:
            return wrong;
        case 2:
            return accuracy;
        case 3:
            return hitRun;
        case 4:
            return missRun;
        default:
            return 0;
    }
}

}  // namespace qivra
