/*
 * Forwards cell writes, reads and colouring to the bound EGrid through a QPointer. Each method
 * checks that pointer first, so once the grid is unbound or destroyed, writes do nothing and reads
 * give an empty string, 0 or zero rows. CellNumber and SetCellInteger work on the text that
 * CellText and SetCellText carry. The Rgb and red or green helpers convert to QColor and reuse the
 * QColor overloads.
 */
#include "ui/plan_grid_helper.hpp"

#include <charconv>
#include <cmath>

#include "ui/qt_support.hpp"

namespace qivra {

void PlanGridHelper::SetCellText(int row, int column, const QString& text) {
    if (grid_) grid_->SetCellText(row, column, text);
}

// The pure layers hand UTF-8; it is converted here so every grid write still goes through the
// QString path.
void PlanGridHelper::SetCellText(int row, int column, const std::string& utf8) {
    if (grid_) grid_->SetCellText(row, column, ToQString(utf8));
}

QString PlanGridHelper::CellText(int row, int column) const {
    return grid_ ? grid_->CellText(row, column) : QString();
}

// Works on the trimmed text, so "  +3e2 " parses as 300. from_chars reads the longest leading
// number, so "12.5%" gives 12.5. Text with no leading number gives 0, and so does a value out of
// double's range or one that parses as inf or nan.
double PlanGridHelper::CellNumber(int row, int column) const {
    const QByteArray text = CellText(row, column).trimmed().toUtf8();
    const char* first = text.constData();
    const char* last = first + text.size();
    // Only one plus is skipped, so "++5" fails the parse and yields 0.
    if (first != last && *first == '+') ++first;  // from_chars takes a minus only
    double value = 0;
    // Independent of the process locale, which QApplication sets from the environment.
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

void PlanGridHelper::SetCellInteger(int row, int column, int64_t value) {
    SetCellText(row, column, QString::number(value));
}

// Two rows are taken off, so a grid with 12 rows reports 10. A grid with 0 or 1 rows reports 0
// through the max.
int PlanGridHelper::DataRowCount() const { return grid_ ? std::max(grid_->RowCount() - 2, 0) : 0; }

void PlanGridHelper::SetColumnWidth(int column, int width) {
    if (grid_) grid_->SetColumnWidth(column, width);
}

// Extra columns keep their width, and extra widths are applied to whatever columns they name.
void PlanGridHelper::SetColumnWidths(const QList<int>& widths) {
    for (int i = 0; i < widths.size(); ++i) SetColumnWidth(i, widths[i]);
}

void PlanGridHelper::CentreRange(int row1, int column1, int row2, int column2) {
    if (grid_) grid_->CentreRange(row1, column1, row2, column2);
}

void PlanGridHelper::SetCellTextColour(int row, int column, const QColor& colour) {
    if (grid_) grid_->SetCellTextColour(row, column, colour);
}

void PlanGridHelper::SetCellTextColour(int row, int column, Rgb colour) {
    SetCellTextColour(row, column, ToQColor(colour));
}

void PlanGridHelper::SetCellBackground(int row, int column, const QColor& colour) {
    if (grid_) grid_->SetCellBackground(row, column, colour);
}

void PlanGridHelper::CellTextRed(int row, int column) { SetCellTextColour(row, column, colours::kRed); }

void PlanGridHelper::CellBackgroundRed(int row, int column) {
    SetCellBackground(row, column, ToQColor(colours::kRed));
}

void PlanGridHelper::CellTextGreen(int row, int column) { SetCellTextColour(row, column, colours::kGreen); }

void PlanGridHelper::SetRangeTextColour(int row1, int column1, int row2, int column2, const QColor& colour) {
    if (grid_) grid_->SetRangeTextColour(row1, column1, row2, column2, colour);
}

}  // namespace qivra
