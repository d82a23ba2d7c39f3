/*
 * Implements the plainer layout controls on Qt widgets: a framed box, a plain-text label that
 * turns presses and keys into click signals, a tab control, a status strip, a flat report list, a
 * colour button and the banner picture. The tab control stacks a fixed-height QTabBar over a
 * QStackedWidget and positions both by hand in PlaceParts rather than through a layout. The bar's
 * index is the only current index, and the page stack follows it. The report list and the label
 * turn keyboard input into the same signals that their mouse input raises.
 */
#include "ui/controls.hpp"

#include <QAccessible>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>

#include "ui/keyboard_access.hpp"
#include "ui/qt_support.hpp"

namespace qivra {

ShapeBox::ShapeBox(QWidget* parent) : QWidget(parent) {}

void ShapeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The rectangle is shrunk by one pixel because drawRect with a one-pixel pen reaches x +
    // width; for a 100 × 50 box the outline lands on pixels 0..99 and 0..49, inside the widget.
    p.setPen(QColor(128, 128, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Captions carry text from outside (the configuration's notice, feed fields): never markup.
ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    InstallClickableAccessibility();
}

void ClickLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    setText(caption);
    // QLabel announces a new text only when it has no name of its own; a named label's name
    // carries its caption too, so it changes with it.
    if (!accessibleName().isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void ClickLabel::SetClickable(bool clickable) {
    InstallClickableAccessibility();
    clickable_ = clickable;
    // Non-clickable labels take no focus, so Tab passes over them.
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
}

void ClickLabel::Click() {
    // The keyboard path and any direct caller come through here, so a disabled or non-clickable
    // label never emits; the mouse path below emits on its own test.
    if (clickable_ && isEnabled()) Q_EMIT leftReleased();
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (clickable_ && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // Held keys are still accepted, so repeats do not reach the parent, but only the first
        // press clicks.
        if (!event->isAutoRepeat()) Click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // Remembers that the press began on this label, so a release that started elsewhere is not a
    // click.
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        event->button() == Qt::LeftButton && pressed_ && rect().contains(event->position().toPoint());
    // The flag is cleared before QLabel handles the release, and the signal is emitted last.
    if (event->button() == Qt::LeftButton) pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) Q_EMIT leftReleased();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // Double clicks from other buttons keep QLabel's default handling.
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    // Taken here, so the window behind the label does not see the same double click again.
    event->accept();
    Q_EMIT doubleClicked();
}

namespace {
// Overrides only the height of each tab hint, so the bar is always exactly as high as the strip
// that PlaceParts reserves. The width still comes from the style and the caption.
class FixedHeightTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        QSize s = QTabBar::tabSizeHint(index);
        s.setHeight(TabBox::kHeaderHeight);
        return s;
    }
};
}  // namespace

TabBox::TabBox(QWidget* parent)
    : QWidget(parent), bar_(new FixedHeightTabBar(this)), pages_(new QStackedWidget(this)) {
    // The bar draws no base line and keeps tabs at their natural width. It gets scroll arrows when
    // the tabs overflow, and never shortens a caption.
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setElideMode(Qt::ElideNone);
    // The page stack follows the bar's index, and TabBox re-emits the change only after the page
    // has switched, so listeners see the new page already shown.
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        Q_EMIT currentChanged(index);
    });
}

QWidget* TabBox::AddPage(const QString& caption, const QString& fullName) {
    auto* page = new QWidget(pages_);
    // The page joins the stack before its tab exists: the first addTab makes index 0 current and
    // emits currentChanged, and the lambda then needs page 0 to be in the stack.
    pages_->addWidget(page);
    const int index = bar_->addTab(caption);
    if (!fullName.isEmpty()) bar_->setTabToolTip(index, fullName);
    return page;
}

// QStackedWidget answers nullptr for an index outside 0..count - 1.
QWidget* TabBox::Page(int index) const { return pages_->widget(index); }
int TabBox::PageCount() const { return pages_->count(); }
QString TabBox::PageCaption(int index) const { return bar_->tabText(index); }
int TabBox::CurrentIndex() const { return bar_->currentIndex(); }
void TabBox::SetCurrentIndex(int index) { bar_->setCurrentIndex(index); }

void TabBox::resizeEvent(QResizeEvent*) { PlaceParts(); }

void TabBox::SetHeaderWidth(int width) {
    headerWidth_ = width;
    PlaceParts();
}

void TabBox::PlaceParts() {
    // An unset width (-1) or 0 gives a full-width header; otherwise the width is clamped to the
    // widget's width, so 600 in an 800-wide box gives 600 and in a 500-wide box gives 500.
    const int header = headerWidth_ > 0 ? std::min(headerWidth_, width()) : width();
    bar_->setGeometry(0, 0, header, kHeaderHeight);
    // Pages start below the header; a 400-high box gives a 368-high page area at y 32, and a box
    // shorter than the header gives height 0 instead of a negative one.
    pages_->setGeometry(0, kHeaderHeight, width(), std::max(height() - kHeaderHeight, 0));
}

StatusStrip::StatusStrip(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // SetPartWidths later reaches this layout through layout() with a static_cast, so it must stay
    // a QHBoxLayout.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
}

void StatusStrip::SetPartWidths(const QList<int>& widths) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Deleting a part also drops it from the layout, so repeated calls do not pile up old parts.
    for (QLabel* part : parts_) delete part;
    parts_.clear();
    // One more part is built than there are widths: widths {100, 80} give parts of 100 and 80
    // pixels and a third expanding part that takes the rest.
    for (qsizetype i = 0; i <= widths.size(); ++i) {
        auto* part = new QLabel(this);
        part->setTextFormat(Qt::PlainText);  // the published version lands here
        part->setFrameShape(QFrame::Panel);
        part->setFrameShadow(QFrame::Sunken);
        if (i < widths.size())
            part->setFixedWidth(widths[i]);
        else
            part->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(part);
        parts_.append(part);
    }
}

void StatusStrip::SetPartText(int index, const QString& text) {
    // Part answers nullptr outside 0..PartCount() - 1, so such calls do nothing.
    if (QLabel* part = Part(index)) part->setText(text);
}

QString StatusStrip::PartText(int index) const {
    QLabel* part = Part(index);
    return part ? part->text() : QString();
}

QLabel* StatusStrip::Part(int index) const {
    return index >= 0 && index < parts_.size() ? parts_[index] : nullptr;
}

ReportListView::ReportListView(QWidget* parent) : QTreeWidget(parent) {
    // Configures the tree as a flat, read-only list of whole-row single selections; uniform row
    // heights let the view skip measuring each row.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // A cleared current item, as after DeleteAllRows, reports row -1.
        Q_EMIT currentRowChanged(current ? indexOfTopLevelItem(current) : -1);
    });
    // A row selected without moving the current row (assistive technology selects this way)
    // becomes the current row, as a click makes it.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = selectedItems();
        // Only a single selected row that is not already current is promoted; setCurrentItem then
        // raises currentRowChanged through the connection above.
        if (chosen.size() == 1 && chosen.front() != currentItem()) setCurrentItem(chosen.front());
    });
}

void ReportListView::SetColumns(const QStringList& titles, const QList<int>& widths) {
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
    // Extra widths are ignored, and titles past the end of widths keep the default width; for
    // example, widths {120, 0} on three titles hide column 1.
    for (int c = 0; c < titles.size() && c < widths.size(); ++c) {
        if (widths[c] == 0)
            setColumnHidden(c, true);
        else
            setColumnWidth(c, widths[c]);
    }
}

int ReportListView::InsertRow(int row) {
    // Clamped so that, with 3 rows, InsertRow(10) appends at 3 and InsertRow(-2) inserts at 0.
    row = std::clamp(row, 0, RowCount());
    insertTopLevelItem(row, new QTreeWidgetItem());
    return row;
}

void ReportListView::DeleteRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    // takeTopLevelItem only detaches the item, so it is freed here.
    delete takeTopLevelItem(row);
}

void ReportListView::DeleteAllRows() { clear(); }

QString ReportListView::CellText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && column >= 0 && column < columnCount() ? item->text(column) : QString();
}

void ReportListView::SetCellText(int row, int column, const QString& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item && column >= 0 && column < columnCount()) item->setText(column, text);
}

int ReportListView::CurrentRow() const {
    QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}

// A row outside the list gives a null item, which clears the current row and reports -1.
void ReportListView::SetCurrentRow(int row) { setCurrentItem(topLevelItem(row)); }

void ReportListView::mousePressEvent(QMouseEvent* event) {
    // The base class runs first so the row under the pointer is already current when rightPressed
    // listeners read CurrentRow.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) Q_EMIT rightPressed(event->globalPosition().toPoint());
}

void ReportListView::contextMenuEvent(QContextMenuEvent* event) {
    // The mouse's menu came with its press; the keyboard's opens at the current row.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QTreeWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    QTreeWidgetItem* item = currentItem();
    // With no current row the menu point is the viewport's top-left corner.
    const QRect row = item ? visualItemRect(item) : QRect(QPoint(0, 0), QSize(0, 0));
    Q_EMIT rightPressed(viewport()->mapToGlobal(item ? row.center() : QPoint(0, 0)));
}

ColourPicker::ColourPicker(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, &ColourPicker::Choose);
}

void ColourPicker::SetColour(const QColor& colour) {
    // Invalid or unchanged colours are ignored, so colourChanged fires only on a real change.
    if (!colour.isValid() || colour == colour_) return;
    colour_ = colour;
    update();
    Q_EMIT colourChanged(colour_);
}

void ColourPicker::Choose() {
    // QColorDialog returns an invalid colour on cancel, which leaves the colour as it was.
    const QColor chosen = QColorDialog::getColor(colour_, this);
    if (chosen.isValid()) SetColour(chosen);
}

void ColourPicker::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter p(this);
    // The swatch is inset 5 pixels on three sides and 14 on the right to leave room for the arrow;
    // an 80 × 24 button gets a swatch from x 5 to 65 and y 5 to 18.
    const QRect swatch = rect().adjusted(5, 5, -14, -5);
    p.fillRect(swatch, colour_);
    p.setPen(QColor(64, 64, 64));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
    // The drop-down mark of a colour chooser.
    const int x = width() - 11, y = height() / 2 - 2;
    QPainterPath arrow;
    arrow.moveTo(x, y);
    arrow.lineTo(x + 6, y);
    arrow.lineTo(x + 3, y + 4);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(64, 64, 64));
}

QImage MakeBannerImage(int width, int height) {
    // Sizes are raised to at least 1 × 1 so the painter always gets a valid image.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, image.width(), image.height());
    sky.setColorAt(0.0, QColor(18, 42, 96));
    sky.setColorAt(0.55, QColor(40, 98, 178));
    sky.setColorAt(1.0, QColor(0, 128, 128));
    p.fillRect(image.rect(), sky);

    // Faint digits drifting across the background.
    p.setFont(LayoutFont(22, true));
    p.setPen(QColor(255, 255, 255, 40));
    const char* digits = "0123456789";
    for (int i = 0; i < 16; ++i)
        p.drawText(QPoint(12 + i * 40, 30 + (i * 37) % 80), QString(QChar::fromLatin1(digits[(i * 7) % 10])));

    p.setFont(LayoutFont(44, true));
    p.setPen(QColor(255, 255, 255));
    // The title fills a 260-pixel column starting at x 24; the balls begin at x 300.
    p.drawText(QRect(24, 0, 260, image.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Qivra28"));

    // Three drawn balls, a plus sign between them and the sum.
    const int texts[] = {3, 5, 8};
    const int r = 22;
    int x = 300;
    const int cy = image.height() / 2;
    p.setFont(LayoutFont(22, true));
    for (int i = 0; i < 3; ++i) {
        QRadialGradient ball(x - 6, cy - 8, r * 1.4);
        ball.setColorAt(0.0, QColor(255, 236, 160));
        ball.setColorAt(1.0, QColor(230, 120, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(ball);
        p.drawEllipse(QPoint(x, cy), r, r);
        p.setPen(QColor(90, 30, 0));
        p.drawText(QRect(x - r, cy - r, 2 * r, 2 * r), Qt::AlignCenter, QString::number(texts[i]));
        p.setPen(QColor(255, 255, 255));
        p.drawText(QRect(x + r, cy - r, 30, 2 * r), Qt::AlignCenter,
                   i < 2 ? QStringLiteral("+") : QStringLiteral("="));
        // Each ball is centred at x, with its sign in the 30-pixel gap after it, so x advances by
        // 74: the centres fall at 300, 374 and 448, and x ends at 522.
        x += 2 * r + 30;
    }
    p.setBrush(QColor(200, 20, 40));
    p.setPen(Qt::NoPen);
    // The sum ball is centred 4 pixels further on, at 526, with radius 26.
    p.drawEllipse(QPoint(x + 4, cy), r + 4, r + 4);
    p.setPen(QColor(255, 255, 255));
    // The text box is the sum ball's bounding square, and 16 is 3 + 5 + 8.
    p.drawText(QRect(x + 4 - r - 4, cy - r - 4, 2 * r + 8, 2 * r + 8), Qt::AlignCenter, QStringLiteral("16"));
    return image;
}

}  // namespace qivra
