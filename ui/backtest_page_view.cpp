/*
 * Builds the history backtest tab. It adds a page to the tab control, creates the page's controls
 * from a layout table, resolves them by name into a BacktestPageView, and adds a progress bar and
 * two charts. BacktestCharts holds the series on those charts: the rolling chart has accuracy, a
 * random baseline and a shaded band between two edge lines, and the sums chart has
 * observed-frequency bars for sums 0–27 under a theoretical-probability line. ShowRolling and
 * ShowSums replace the plotted data and rescale one axis each, and Clear, which the constructor
 * calls, empties both charts.
 */
#include "ui/backtest_page_view.hpp"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>
#include <algorithm>
#include <string>

#include "core/games.hpp"
#include "plans/play_types.hpp"
#include "ui/controls.hpp"
#include "ui/layout_table.hpp"
#include "ui/qt_support.hpp"
#include "ui/window_views.hpp"

namespace qivra {
namespace {

using enum ControlKind;
using namespace colours;

// p names the parent page of every row as given by BuildBacktestPage. The game combo preselects
// the entry GameNumber gives for GameIndex::Canada28, and the kind combo starts at index 0.
std::vector<ControlRow> PageRows(const std::string& p) {
    return {
        // name, kind, parent, left, top, width, height, text, flags, text colour, background, items, selected
        {"回测透明标签1", TransLabel, p, 8, 40, 64, 24, "开奖："},
        {"回测组合框1",
         ComboBox,
         p,
         72,
         40,
         144,
         25,
         "",
         0,
         {},
         {},
         GameNames(),
         GameNumber(GameIndex::Canada28)},
        {"回测透明标签2", TransLabel, p, 8, 72, 64, 24, "对象："},
        {"回测组合框2", ComboBox, p, 72, 72, 232, 25},
        {"回测透明标签3", TransLabel, p, 8, 104, 64, 24, "玩法："},
        {"回测组合框3", ComboBox, p, 72, 104, 144, 25, "", 0, {}, {}, AllKindCaptions(), 0},
        {"回测单选框1", RadioBox, p, 8, 136, 56, 24, "最近", kTicked},
        {"回测编辑框1", EditBox, p, 72, 136, 72, 24, "1000", kIntegerOnly},
        {"回测透明标签4", TransLabel, p, 152, 136, 24, 24, "期"},
        {"回测单选框2", RadioBox, p, 8, 168, 56, 24, "日期"},
        {"回测编辑框2", EditBox, p, 72, 168, 136, 24, ""},
        {"回测透明标签5", TransLabel, p, 212, 168, 16, 24, "至"},
        {"回测编辑框3", EditBox, p, 232, 168, 136, 24, ""},
        {"回测单选框3", RadioBox, p, 8, 200, 96, 24, "全部存档"},
        {"回测透明标签6", TransLabel, p, 8, 232, 72, 24, "滚动窗口："},
        {"回测编辑框4", EditBox, p, 80, 232, 56, 24, "100", kIntegerOnly},
        {"回测透明标签7", TransLabel, p, 144, 232, 24, 24, "期"},
        {"回测按钮1", Button, p, 8, 264, 96, 28, "开始回测"},
        {"回测按钮2", Button, p, 112, 264, 64, 28, "取消", kDisabled},
        {"回测标签1", Label, p, 8, 328, 400, 120, "", kMultiLine | kLeftAligned, kNavy},
        {"回测标签2", Label, p, 8, 456, 400, 88, "", kMultiLine | kLeftAligned, kMaroon},
        {"回测按钮3", Button, p, 8, 552, 88, 28, "导入CSV"},
        {"回测按钮4", Button, p, 104, 552, 88, 28, "导出CSV"},
    };
}

// The object name doubles as the accessible description, the pairing ExpectNamedOnce in the tests
// checks; spoken becomes the accessible name.
void Name(QWidget* w, const char* name, const char* spoken) {
    w->setObjectName(QString::fromUtf8(name));
    w->setAccessibleDescription(w->objectName());
    w->setAccessibleName(QString::fromUtf8(spoken));
}

QChartView* MakeChartView(QWidget* page, const char* name, const char* spoken, int left, int top, int width,
                          int height) {
    auto* chart = new QChart();
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto* view = new QChartView(chart, page);  // the view owns its chart
    Name(view, name, spoken);
    view->setRenderHint(QPainter::Antialiasing, false);
    // Tops are given counted from the tab control, so the header height is taken off to place the
    // view on the page.
    view->setGeometry(left, top - TabBox::kHeaderHeight, width, height);
    return view;
}

// The band's edge lines use this with an empty name and a transparent pen, so only the fill shows.
QLineSeries* Line(const char* name, const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
    auto* series = new QLineSeries();
    series->setName(QString::fromUtf8(name));
    QPen pen(colour);
    pen.setStyle(style);
    pen.setWidth(1);
    series->setPen(pen);
    return series;
}

// replace swaps in the whole point list in one call, rather than appending to what was there.
void Replace(QLineSeries* series, const std::vector<QPointF>& points) {
    series->replace(QList<QPointF>(points.begin(), points.end()));
}

}  // namespace

BacktestCharts::BacktestCharts(QChartView* rolling, QChartView* sums, QObject* parent)
    : QObject(parent), rollingView_(rolling), sumsView_(sums) {
    QChart* r = rolling->chart();
    accuracy_ = Line("正确率", ToQColor(kBlue));
    baseline_ = Line("随机基准", ToQColor(kRed), Qt::DashLine);
    bandLow_ = Line("", Qt::transparent);
    bandHigh_ = Line("", Qt::transparent);
    // The band fills the area between bandHigh_ above and bandLow_ below.
    band_ = new QAreaSeries(bandHigh_, bandLow_);
    // The area series draws its two edges but does not own them.
    bandLow_->setParent(band_);
    bandHigh_->setParent(band_);
    // Named for what it promises: a fair line leaves it anywhere at all with a chance of 5 %.
    band_->setName(QString::fromUtf8(kSimultaneousBandLegend));
    band_->setColor(QColor(255, 160, 160, 90));
    band_->setBorderColor(Qt::transparent);
    // Only the band, baseline and accuracy are added to the chart; the edge lines reach it through
    // the band.
    r->addSeries(band_);
    r->addSeries(baseline_);
    r->addSeries(accuracy_);
    auto* x = new QValueAxis();
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setTitleText(QString::fromUtf8("期号"));
    auto* y = new QValueAxis();
    // Accuracy is a share, so the y axis is fixed at 0..1.
    y->setRange(0, 1);
    y->setLabelFormat(QStringLiteral("%.2f"));
    r->addAxis(x, Qt::AlignBottom);
    r->addAxis(y, Qt::AlignLeft);
    // Every series on the chart, the band included, is attached to both axes.
    for (QAbstractSeries* s : r->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }

    QChart* c = sums->chart();
    observed_ = new QBarSet(QString::fromUtf8("出现频率"));
    observed_->setColor(ToQColor(kTeal));
    auto* bars = new QBarSeries();
    bars->append(observed_);
    bars->setBarWidth(0.8);
    chance_ = Line("理论概率", ToQColor(kRed));
    c->addSeries(bars);
    c->addSeries(chance_);
    // Sums on a value axis, bars at 0..27: a category axis cuts 28 labels this narrow to "…".
    auto* sumAxis = new QValueAxis();
    // The range −0.5..27.5 leaves half a bar of room beyond bars 0 and 27, and ticks anchored at 0
    // every 3 give 0, 3, …, 27.
    sumAxis->setRange(-0.5, 27.5);
    sumAxis->setTickType(QValueAxis::TicksDynamic);
    sumAxis->setTickAnchor(0);
    sumAxis->setTickInterval(3);
    sumAxis->setLabelFormat(QStringLiteral("%.0f"));
    sumAxis->setTitleText(QString::fromUtf8("和值"));
    // Its range is set by ShowSums from the data.
    auto* share = new QValueAxis();
    share->setLabelFormat(QStringLiteral("%.3f"));
    c->addAxis(sumAxis, Qt::AlignBottom);
    c->addAxis(share, Qt::AlignLeft);
    for (QAbstractSeries* s : c->series()) {
        s->attachAxis(sumAxis);
        s->attachAxis(share);
    }
    c->setTitle(QString::fromUtf8("和值出现频率"));
    // Both charts start empty, with the rolling chart carrying its default title.
    Clear();
}

void BacktestCharts::ShowRolling(const RollingSeries& series, const QString& title) {
    Replace(accuracy_, series.accuracy);
    Replace(baseline_, series.baseline);
    Replace(bandLow_, series.bandLow);
    Replace(bandHigh_, series.bandHigh);
    QChart* chart = rollingView_->chart();
    chart->setTitle(title);
    const auto axes = chart->axes(Qt::Horizontal);
    // The x axis runs from the first to the last accuracy point, at least 1 wide. A single point
    // at x 500 gives 500..501 instead of an empty range, and an empty series leaves the axis as it
    // was.
    if (!axes.isEmpty() && !series.accuracy.empty())
        axes.first()->setRange(series.accuracy.front().x(),
                               std::max(series.accuracy.back().x(), series.accuracy.front().x() + 1));
}

void BacktestCharts::ShowSums(const std::array<double, 28>& observed, const std::array<double, 28>& chance) {
    QList<qreal> values(observed.begin(), observed.end());
    // All old bar values are removed before the 28 new ones are appended, so the bars are
    // replaced, not added to.
    observed_->remove(0, observed_->count());
    observed_->append(values);
    std::vector<QPointF> points;
    double top = 0;
    for (size_t s = 0; s < chance.size(); ++s) {
        points.emplace_back(static_cast<double>(s), chance[s]);
        // top tracks the highest value in either series.
        top = std::max({top, chance[s], observed[s]});
    }
    Replace(chance_, points);
    const auto axes = sumsView_->chart()->axes(Qt::Vertical);
    // The axis gets 10 % headroom; for example, a top of 0.07 gives 0..0.077. All zeros fall back
    // to 0..0.1, so the range is never empty.
    if (!axes.isEmpty()) axes.first()->setRange(0, top > 0 ? top * 1.1 : 0.1);
}

void BacktestCharts::Clear() {
    // An empty RollingSeries empties all four lines and leaves the x range as it was; the bars and
    // the chance line are emptied directly.
    ShowRolling({}, QString::fromUtf8("滚动正确率"));
    observed_->remove(0, observed_->count());
    chance_->clear();
}

// Point and bar counts read back from the series themselves.
int BacktestCharts::RollingPoints() const { return static_cast<int>(accuracy_->count()); }
int BacktestCharts::SumBars() const { return static_cast<int>(observed_->count()); }

BacktestPageView BuildBacktestPage(QWidget& window, TabBox& tabs) {
    BacktestPageView v;
    v.page = tabs.AddPage(QString::fromUtf8(kBacktestPageCaption), QStringLiteral("历史回测"));
    v.page->setObjectName(QStringLiteral("历史回测页"));
    // The layout names a control's page by its number; the page itself is known by its widget.
    const int pageNumber = tabs.PageCount() - 1;
    // Rows name their parent as the tab control's object name, a slash, and this page number.
    BuildControls(&window, PageRows(tabs.objectName().toStdString() + "/" + std::to_string(pageNumber)));
    const QWidget& p = *v.page;
    // Each control is looked up under the page by name and type.
    v.game = Require<QComboBox>(p, "回测组合框1");
    v.subject = Require<QComboBox>(p, "回测组合框2");
    v.kind = Require<QComboBox>(p, "回测组合框3");
    v.rangeLast = Require<QRadioButton>(p, "回测单选框1");
    v.lastCount = Require<QLineEdit>(p, "回测编辑框1");
    v.rangeBetween = Require<QRadioButton>(p, "回测单选框2");
    v.from = Require<QLineEdit>(p, "回测编辑框2");
    v.to = Require<QLineEdit>(p, "回测编辑框3");
    v.rangeAll = Require<QRadioButton>(p, "回测单选框3");
    v.window = Require<QLineEdit>(p, "回测编辑框4");
    v.start = Require<QPushButton>(p, "回测按钮1");
    v.cancel = Require<QPushButton>(p, "回测按钮2");
    v.results = Require<ClickLabel>(p, "回测标签1");
    v.archiveInfo = Require<ClickLabel>(p, "回测标签2");
    v.importCsv = Require<QPushButton>(p, "回测按钮3");
    v.exportCsv = Require<QPushButton>(p, "回测按钮4");
    // The placeholders show the expected date form.
    v.from->setPlaceholderText(QStringLiteral("2026-12-01"));
    v.to->setPlaceholderText(QStringLiteral("2026-12-31"));
    // Outside text (plan and algorithm names, archive dates) is never read as markup.
    v.results->setTextFormat(Qt::PlainText);
    v.archiveInfo->setTextFormat(Qt::PlainText);

    v.progress = new QProgressBar(v.page);
    Name(v.progress, "回测进度条1", "回测进度");
    // Layout top 300 is shifted up by the header height, like the rows and the charts.
    v.progress->setGeometry(8, 300 - TabBox::kHeaderHeight, 400, 20);
    // A range of 0..1000 gives the bar steps of one per mille.
    v.progress->setRange(0, 1000);
    v.progress->setValue(0);
    v.progress->setFont(LayoutFont());

    // Both charts are 472 × 272 at left 416, the second 280 px below the first.
    QChartView* rolling = MakeChartView(v.page, "回测图表1", "滚动准确率图", 416, 32, 472, 272);
    QChartView* sums = MakeChartView(v.page, "回测图表2", "和值频率图", 416, 312, 472, 272);
    // Parented to the page, so it is destroyed along with the page.
    v.charts = new BacktestCharts(rolling, sums, v.page);
    return v;
}

}  // namespace qivra
