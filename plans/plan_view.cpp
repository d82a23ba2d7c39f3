/*
 * Derives a plan's forecasts from the draw history and writes them into a grid through a CellSink.
 * In PlanForecasts, forecast 0 is the coming period and forecast k is judged against draw k.
 * WritePlanView puts the coming period in row 1 and judged periods in rows 2 onward. ClearPlanRows
 * blanks rows that are no longer filled. ChangedCellsFilter sits in front of another sink and
 * forwards a text or colour only when it differs from what that cell last received.
 */
#include "plans/plan_view.hpp"

#include <algorithm>
#include <cstdint>

#include "core/text.hpp"

namespace qivra {

std::vector<PlanForecast> PlanForecasts(const DrawHistory& history, const PlanDefinition& plan,
                                        PredictionKind kind, int n) {
    std::vector<PlanForecast> forecasts;
    if (history.size() < kMinimumPlanHistory) return forecasts;
    // Each forecast needs its base draw and the three before it.
    const int64_t last = std::min<int64_t>(int64_t{n} + 1, history.size() - 3);
    if (last < 1) return forecasts;
    forecasts.reserve(static_cast<size_t>(last));
    FormulaPositions positions{};
    for (int i = 1; i <= last; ++i) {
        LoadFormulaPositions(history, i, 4, positions);
        // Forecast i is derived from positions loaded at base draw i and is labelled with draw i's
        // period.
        forecasts.push_back(DeriveForecast(PlanValue(plan, positions), kind, history.at(i).period));
    }
    return forecasts;
}

std::string FirstCharacters(std::string_view text, int count) {
    size_t end = 0;
    // count is in characters, not bytes: "12:34:56" with 5 gives "12:34".
    for (int c = 0; c < count && end < text.size(); ++c) {
        ++end;
        // Step over UTF-8 continuation bytes so a character is never cut.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(0, end));
}

std::array<std::string, 4> ComingPeriodTexts(const DrawHistory& history, const PlanForecast& coming) {
    // The next period is the newest period's number plus one, computed in 64 bits.
    const int64_t next = history.empty() ? 1 : int64_t{IntegerValue(history.newest().period)} + 1;
    return {std::to_string(next), "00:00", "  ?", coming.sumText};
}

void WriteComingPeriodCells(CellSink& grid, const DrawHistory& history, const PlanForecast& coming,
                            int columns) {
    if (history.empty()) return;
    const std::array<std::string, 4> texts = ComingPeriodTexts(history, coming);
    // Clamped to 0..4, the number of coming-period texts.
    const int count = std::clamp(columns, 0, static_cast<int>(texts.size()));
    for (int c = 0; c < count; ++c) grid.SetCellText(1, c, texts[static_cast<size_t>(c)]);
}

int WritePlanView(CellSink& grid, const DrawHistory& history, const std::vector<PlanForecast>& forecasts,
                  PredictionKind kind, int m) {
    if (forecasts.empty() || history.empty()) return 0;
    // Only period, time and the "  ?" placeholder are written here; the forecast cells of row 1
    // come from RenderForecastCells.
    WriteComingPeriodCells(grid, history, forecasts.front(), 3);
    RenderForecastCells(grid, 1, kind, forecasts.front());
    // The same bound as in CountHits, so the grid shows exactly the counted periods. Row k + 1
    // holds draw k because row 1 is the coming period.
    const int64_t rows =
        std::min<int64_t>({int64_t{m}, static_cast<int64_t>(forecasts.size()) - 1, history.size()});
    for (int k = 1; k <= rows; ++k) {
        const DrawRecord& d = history.at(k);
        const PlanForecast& f = forecasts[static_cast<size_t>(k)];
        const int row = k + 1;
        grid.SetCellText(row, 0, d.period);
        grid.SetCellText(row, 1, FirstCharacters(d.time, 5));
        grid.SetCellText(row, 2, d.content);
        RenderForecastCells(grid, row, kind, f);
        grid.SetCellText(row, 6, JudgeRow(grid, row, kind, f, d.sum, d.period));
    }
    return static_cast<int>(std::max<int64_t>(rows, 0));
}

void ClearPlanRows(CellSink& grid, const DrawHistory& history, int firstRow, int lastRow) {
    for (int row = std::max(firstRow, 2); row <= lastRow; ++row) {
        // Row r shows draw r - 1, so draw columns 0-2 are blanked only past the history. Forecast
        // columns 3-6 are always blanked and reset to black.
        if (row - 1 > history.size())
            for (int c = 0; c <= 2; ++c) grid.SetCellText(row, c, "");
        for (int c = 3; c <= 6; ++c) {
            grid.SetCellText(row, c, "");
            grid.SetCellTextColour(row, c, colours::kBlack);
        }
    }
}

ChangedCellsFilter::Cell* ChangedCellsFilter::Find(int row, int column) {
    // Rows and columns of a plan grid are small; anything else passes through uncached.
    if (row < 0 || column < 0 || row > 100000 || column > 64) return nullptr;
    const auto r = static_cast<size_t>(row);
    const auto c = static_cast<size_t>(column);
    if (cells_.size() <= r) cells_.resize(r + 1);
    if (cells_[r].size() <= c) cells_[r].resize(c + 1);
    return &cells_[r][c];
}

void ChangedCellsFilter::SetCellText(int row, int column, const std::string& text) {
    Cell* cell = Find(row, column);
    if (cell) {
        // A repeat of the text last forwarded to this cell is dropped; an uncached cell always
        // forwards.
        if (cell->hasText && cell->text == text) return;
        cell->hasText = true;
        cell->text = text;
    }
    target_.SetCellText(row, column, text);
}

void ChangedCellsFilter::SetCellTextColour(int row, int column, Rgb colour) {
    Cell* cell = Find(row, column);
    if (cell) {
        // The same rule applies to colours, tracked separately from text.
        if (cell->hasColour && cell->colour == colour) return;
        cell->hasColour = true;
        cell->colour = colour;
    }
    target_.SetCellTextColour(row, column, colour);
}

}  // namespace qivra
