/*
 * Implements EGrid, a read-only cell grid on QTableView whose cells live in a private table model.
 * Grid row 0 is the horizontal header, so the model stores rows × columns cells, reports rows − 1
 * data rows and answers header data from row 0. Every setter writes the cell and then has the
 * model signal the matching header or data range. Row and column counts never drop below 1, so the
 * header row always exists. Fonts are built lazily for each pair of height and bold and kept in a
 * cache.
 */
#include "ui/egrid.hpp"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <map>
#include <vector>

#include "ui/qt_support.hpp"

namespace qivra {

namespace {
struct Cell {
    QString text;
    QColor textColour;  // invalid: black
    QColor background;  // invalid: the view's base
    int fontHeight = 12;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
}  // namespace

// Owns the cells; grid row 0 is answered as horizontal header data, grid row r >= 1 as model
// row r - 1.
class EGrid::Model : public QAbstractTableModel {
public:
    Model(int rows, int columns, QObject* parent)
        : QAbstractTableModel(parent), rows_(std::max(rows, 1)), columns_(std::max(columns, 1)) {
        cells_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(columns_));
    }

    // A grid with only row 0 shows a header and no data rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_ - 1; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        // Model row r is grid row r + 1, since row 0 is the header.
        return CellData(index.row() + 1, index.column(), role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The vertical header is hidden and holds no data.
        if (orientation != Qt::Horizontal) return {};
        return CellData(0, section, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Cells are enabled but neither selectable nor editable, matching the view's NoSelection.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // Checks bounds in grid coordinates, including header row 0.
    bool Contains(int row, int column) const {
        return row >= 0 && row < rows_ && column >= 0 && column < columns_;
    }
    Cell& At(int row, int column) {
        // Cells are stored row-major: with 5 columns, cell (2, 3) is at index 13.
        return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
    }
    const Cell& At(int row, int column) const {
        return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
    }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

    void Changed(int row1, int column1, int row2, int column2) {
        // A range touching row 0 is split: with (0, 1)-(3, 2), the header reports columns 1..2,
        // and dataChanged covers model rows 0..2, columns 1..2.
        if (row1 == 0) {
            Q_EMIT headerDataChanged(Qt::Horizontal, column1, column2);
            if (row2 == 0) return;
            row1 = 1;
        }
        Q_EMIT dataChanged(index(row1 - 1, column1), index(row2 - 1, column2));
    }

    void SetRows(int rows) {
        // Counts are in grid rows, so model rows are one fewer: going from 3 to 5 grid rows
        // inserts model rows 2..3, and going from 5 to 2 removes model rows 1..3.
        rows = std::max(rows, 1);
        if (rows == rows_) return;
        if (rows > rows_) {
            beginInsertRows({}, rows_ - 1, rows - 2);
            // Adding or dropping whole rows at the end keeps the row stride, so a plain resize
            // leaves every kept cell at its index. The begin and end calls wrap the change as
            // QAbstractItemModel requires.
            cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns_));
            rows_ = rows;
            endInsertRows();
        } else {
            beginRemoveRows({}, rows - 1, rows_ - 2);
            cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns_));
            rows_ = rows;
            endRemoveRows();
        }
    }

    void SetColumns(int columns) {
        columns = std::max(columns, 1);
        if (columns == columns_) return;
        // A new column count changes the stride, so kept cells are copied to their new positions:
        // going from 2 to 3 columns moves cell (1, 1) from index 3 to index 4. New cells are
        // default, and cells past the new width are dropped.
        std::vector<Cell> next(static_cast<size_t>(rows_) * static_cast<size_t>(columns));
        const int keep = std::min(columns, columns_);
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < keep; ++c)
                next[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] =
                    std::move(At(r, c));
        if (columns > columns_) {
            beginInsertColumns({}, columns_, columns - 1);
            cells_ = std::move(next);
            columns_ = columns;
            endInsertColumns();
        } else {
            beginRemoveColumns({}, columns, columns_ - 1);
            cells_ = std::move(next);
            columns_ = columns;
            endRemoveColumns();
        }
    }

private:
    QVariant CellData(int row, int column, int role) const {
        // Cells outside the grid give an empty QVariant, so the view uses its defaults.
        if (!Contains(row, column)) return {};
        const Cell& cell = At(row, column);
        switch (role) {
            case Qt::DisplayRole:
                return cell.text;
            case Qt::ForegroundRole:
                // An invalid colour gives no data, so the view falls back to its palette.
                return cell.textColour.isValid() ? QVariant(cell.textColour) : QVariant();
            case Qt::BackgroundRole:
                return cell.background.isValid() ? QVariant(cell.background) : QVariant();
            case Qt::FontRole:
                return FontFor(cell.fontHeight, cell.bold);
            case Qt::TextAlignmentRole:
                return QVariant(static_cast<int>(cell.alignment));
            default:
                return {};
        }
    }

    const QFont& FontFor(int height, bool bold) const {
        // Packs the pair into one key: height 14 gives 28 plain and 29 bold, which are distinct
        // for non-negative heights.
        const int key = height * 2 + (bold ? 1 : 0);
        auto it = fonts_.find(key);
        // The cache is mutable because data() is const. The returned reference stays valid because
        // std::map nodes never move.
        if (it == fonts_.end()) it = fonts_.emplace(key, LayoutFont(height, bold)).first;
        return it->second;
    }

    int rows_;
    int columns_;
    std::vector<Cell> cells_;  // row-major, rows_ * columns_
    mutable std::map<int, QFont> fonts_;
};

EGrid::EGrid(QWidget* parent, int rows, int columns, int shownColumns)
    : QTableView(parent), model_(new Model(rows, columns, this)) {
    setModel(model_);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    // The arrows move through the cells; Tab leaves the grid for the next control.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);  // clip long texts as a plain cell grid does
    setCornerButtonEnabled(false);
    // The hidden vertical header still holds the data row heights used by SetRowHeight; Fixed
    // stops the user from resizing them.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = horizontalHeader();
    // A minimum of 0 allows very narrow columns, and Interactive lets the user drag widths.
    header->setMinimumSectionSize(0);
    header->setDefaultSectionSize(kDefaultColumnWidth);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // The header row starts as high as a data row; SetRowHeight(0) changes it.
    header->setFixedHeight(kDefaultRowHeight);
    // Columns from shownColumns on are hidden: with 10 columns and 6 shown, columns 6..9 are
    // hidden, and a negative count hides all of them.
    for (int c = std::max(shownColumns, 0); c < model_->Columns(); ++c) setColumnHidden(c, true);
}

EGrid::~EGrid() = default;

int EGrid::RowCount() const { return model_->Rows(); }
void EGrid::SetRowCount(int rows) { model_->SetRows(rows); }
int EGrid::ColumnCount() const { return model_->Columns(); }
void EGrid::SetColumnCount(int columns) { model_->SetColumns(columns); }
bool EGrid::Contains(int row, int column) const { return model_->Contains(row, column); }

void EGrid::SetCellText(int row, int column, const QString& text) {
    if (!Contains(row, column)) return;
    Cell& cell = model_->At(row, column);
    // An unchanged text raises no change signal.
    if (cell.text == text) return;
    cell.text = text;
    model_->Changed(row, column, row, column);
}

QString EGrid::CellText(int row, int column) const {
    return Contains(row, column) ? model_->At(row, column).text : QString();
}

void EGrid::SetCellTextColour(int row, int column, const QColor& colour) {
    SetRangeTextColour(row, column, row, column, colour);
}

QColor EGrid::CellTextColour(int row, int column) const {
    if (!Contains(row, column)) return {};
    const QColor& c = model_->At(row, column).textColour;
    // A stored invalid colour is reported as black.
    return c.isValid() ? c : QColor(0, 0, 0);
}

void EGrid::SetCellBackground(int row, int column, const QColor& colour) {
    SetRangeBackground(row, column, row, column, colour);
}

QColor EGrid::CellBackground(int row, int column) const {
    // The background is returned as stored, and invalid means the view's base colour.
    return Contains(row, column) ? model_->At(row, column).background : QColor();
}

bool EGrid::CellBold(int row, int column) const {
    return Contains(row, column) && model_->At(row, column).bold;
}

int EGrid::CellFontHeight(int row, int column) const {
    return Contains(row, column) ? model_->At(row, column).fontHeight : 0;
}

Qt::Alignment EGrid::CellAlignment(int row, int column) const {
    return Contains(row, column) ? model_->At(row, column).alignment : Qt::Alignment();
}

template <class F>
void EGrid::ForRange(int row1, int column1, int row2, int column2, F&& apply) {
    // The top-left corner must be inside the grid and the bounds must not be inverted. The
    // bottom-right corner is clamped, so on a 5 × 4 grid, (1, 1)-(9, 9) covers rows 1..4 and
    // columns 1..3.
    if (!Contains(row1, column1) || row2 < row1 || column2 < column1) return;
    row2 = std::min(row2, RowCount() - 1);
    column2 = std::min(column2, ColumnCount() - 1);
    for (int r = row1; r <= row2; ++r)
        for (int c = column1; c <= column2; ++c) apply(model_->At(r, c));
    // One change signal is sent for the whole range, not one per cell.
    model_->Changed(row1, column1, row2, column2);
}

void EGrid::SetRangeTextColour(int row1, int column1, int row2, int column2, const QColor& colour) {
    ForRange(row1, column1, row2, column2, [&](Cell& c) { c.textColour = colour; });
}

void EGrid::SetRangeBackground(int row1, int column1, int row2, int column2, const QColor& colour) {
    ForRange(row1, column1, row2, column2, [&](Cell& c) { c.background = colour; });
}

void EGrid::SetRangeBold(int row1, int column1, int row2, int column2, bool bold) {
    ForRange(row1, column1, row2, column2, [&](Cell& c) { c.bold = bold; });
}

void EGrid::SetRangeFontHeight(int row1, int column1, int row2, int column2, int pixels) {
    // Non-positive heights are ignored.
    if (pixels <= 0) return;
    ForRange(row1, column1, row2, column2, [&](Cell& c) { c.fontHeight = pixels; });
}

void EGrid::SetRangeAlignment(int row1, int column1, int row2, int column2, Qt::Alignment alignment) {
    ForRange(row1, column1, row2, column2, [&](Cell& c) { c.alignment = alignment; });
}

void EGrid::CentreRange(int row1, int column1, int row2, int column2) {
    SetRangeAlignment(row1, column1, row2, column2, Qt::AlignCenter);
}

void EGrid::SetRowHeight(int row, int height) {
    // Row 0 sets the header's fixed height; any other row sizes the vertical header section row -
    // 1.
    if (row < 0 || row >= RowCount() || height < 0) return;
    if (row == 0)
        horizontalHeader()->setFixedHeight(height);
    else
        verticalHeader()->resizeSection(row - 1, height);
}

int EGrid::RowHeight(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    return row == 0 ? horizontalHeader()->height() : verticalHeader()->sectionSize(row - 1);
}

void EGrid::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount() || width < 0) return;
    // Width 0 hides the column. Any other width unhides it first, so a hidden column becomes
    // visible again.
    if (width == 0) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    horizontalHeader()->resizeSection(column, width);
}

int EGrid::ColumnWidth(int column) const {
    // Hidden columns report 0, so a width of 0 reads back as it was set.
    if (column < 0 || column >= ColumnCount() || isColumnHidden(column)) return 0;
    return horizontalHeader()->sectionSize(column);
}

}  // namespace qivra
