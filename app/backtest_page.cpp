/*
 * Drives the backtest page. ShowPage fills the game and subject boxes and the archive summary.
 * StartBacktest turns UserChoices into a BacktestRequest for worker_, whose progress and outcome
 * come back through PostToOwner to ShowProgress and FinishBacktest. The facts_ worker reads
 * fairness lines that are merged into the summary when they arrive. CSV import and export use one
 * non-modal file dialog at a time, and an import refreshes the archive info.
 */
#include "app/backtest_page.hpp"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "app/log_categories.hpp"
#include "app/page_host.hpp"
#include "app/post_to_owner.hpp"
#include "archive/archive_csv.hpp"
#include "archive/archive_keeper.hpp"
#include "archive/date_time.hpp"
#include "core/games.hpp"
#include "core/text.hpp"
#include "plans/play_types.hpp"
#include "ui/controls.hpp"
#include "ui/message_boxes.hpp"
#include "ui/qt_support.hpp"

namespace qivra {
namespace {

const char kInfoTitle[] = "信息：";
// A number GameAt does not know falls back to Pc28's name.
std::string GameName(int game) { return std::string(GameOf(GameAt(game).value_or(GameIndex::Pc28)).name); }

// A date alone means the whole day: from its first second, to its last. Typed dates are the
// results service's, as the archive's are, so they are compared as text with no zone between.
std::optional<std::string> RangeEnd(const std::string& typed, bool start) {
    const std::string t = std::string(Trim(typed));
    // A typed full date-time is kept as it is.
    if (auto full = NormalizeDateTime(t)) return full;
    // A bare date gets " 00:00:00" appended as a start or " 23:59:59" as an end; nullopt when
    // neither form normalizes.
    return NormalizeDateTime(t + (start ? " 00:00:00" : " 23:59:59"));
}

RollingSeries ToSeries(const RollingFigures& f) {
    // Copies each chart series into QPointF, in the order accuracy, baseline, band low, band high.
    auto points = [](const std::vector<ChartPoint>& in) {
        std::vector<QPointF> out;
        out.reserve(in.size());
        for (const ChartPoint& p : in) out.emplace_back(p.x, p.y);
        return out;
    };
    return {points(f.accuracy), points(f.baseline), points(f.bandLow), points(f.bandHigh)};
}

}  // namespace

BacktestPage::BacktestPage(BacktestPageView view, PageHost& host) : view_(view), host_(host) {}

BacktestPage::~BacktestPage() {
    // Cancelled and joined here; what they already posted finds the page gone and drops.
    worker_.Stop();
    facts_.Stop();
    // dialog_ is a QPointer, so it is null here when the dialog already closed and deleted itself.
    delete dialog_.data();
}

int BacktestPage::Game() const {
    const UserChoices& c = host_.Choices();
    // A game chosen on this page overrides the main window's.
    return GameNumber(c.backtestGame.value_or(c.game));
}

bool BacktestPage::Shown() const { return host_.PageShown(view_.page); }

void BacktestPage::ShowPage() {
    {
        // Blocks the combo's change signals while the index is set by the program.
        const QSignalBlocker quiet(view_.game);
        // The combo's rows are taken to follow game numbers.
        view_.game->setCurrentIndex(Game());
    }
    ShowSubjects();
    ShowArchiveInfo();
}

void BacktestPage::ShowSubjects() {
    std::vector<SubjectRef> next;
    const std::vector<PlanDefinition>& free = host_.FreePlans();
    const std::vector<PlanDefinition>& named = host_.NamedPlans();
    // The combined list runs free plans, then named plans, then algorithms, and a subject row
    // indexes into it.
    for (size_t i = 0; i < free.size(); ++i)
        next.push_back({SubjectRef::Source::Free, i, "免费 " + free[i].label});
    for (size_t i = 0; i < named.size(); ++i)
        next.push_back({SubjectRef::Source::Named, i, "会员 " + named[i].label});
    const std::vector<CustomAlgorithm> algorithms = host_.StoredAlgorithms();
    for (size_t i = 0; i < algorithms.size(); ++i)
        next.push_back({SubjectRef::Source::Algorithm, i, "算法 " + algorithms[i].name});
    QComboBox* combo = view_.subject;
    // The same list again keeps the user's pick; a changed one keeps it by name where it can.
    const int subject = host_.Choices().backtestSubject;
    // The old pick's name is read from subjects_ before it is replaced.
    const std::string chosen = subject >= 0 && subject < static_cast<int>(subjects_.size())
                                   ? subjects_[static_cast<size_t>(subject)].name
                                   : std::string();
    subjects_ = std::move(next);
    int pick = 0;
    // The last row with that name wins; with no match the pick is row 0, e.g. old "算法 A" at row 3
    // now at row 5 gives 5.
    for (size_t i = 0; i < subjects_.size(); ++i)
        if (subjects_[i].name == chosen) pick = static_cast<int>(i);
    // An empty list stores -1 and leaves the combo with no current item.
    const int shown = subjects_.empty() ? -1 : pick;
    host_.Choose([shown](UserChoices& c) { c.backtestSubject = shown; });
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const SubjectRef& s : subjects_) combo->addItem(ToQString(s.name));
    combo->setCurrentIndex(shown);
}

std::optional<BacktestSubject> BacktestPage::SubjectAt(int row, PredictionKind kind) const {
    if (row < 0 || row >= static_cast<int>(subjects_.size())) return std::nullopt;
    const SubjectRef& ref = subjects_[static_cast<size_t>(row)];
    switch (ref.source) {
        case SubjectRef::Source::Free: {
            const auto& plans = host_.FreePlans();
            // Each source's index is checked again, since its list may have shrunk.
            if (ref.index >= plans.size()) return std::nullopt;
            return BacktestSubject::ForPlan(plans[ref.index], kind);
        }
        case SubjectRef::Source::Named: {
            const auto& plans = host_.NamedPlans();
            if (ref.index >= plans.size()) return std::nullopt;
            return BacktestSubject::ForPlan(plans[ref.index], kind);
        }
        case SubjectRef::Source::Algorithm: {
            const std::vector<CustomAlgorithm> algorithms = host_.StoredAlgorithms();
            // The list may have changed since it was shown: the name must still match.
            if (ref.index >= algorithms.size() || "算法 " + algorithms[ref.index].name != ref.name)
                return std::nullopt;
            return BacktestSubject::ForAlgorithm(algorithms[ref.index], kind);
        }
    }
    return std::nullopt;
}

void BacktestPage::ShowArchiveInfo() {
    ArchiveKeeper* keeper = host_.Keeper();
    gameSummaries_.clear();
    // Covers both no keeper and a keeper whose archive did not open.
    if (!keeper || !keeper->Archive()) {
        archiveHeader_ = "开奖存档未能打开，回测不可用";
        ShowArchiveText();
        return;
    }
    archiveHeader_ = "存档：" + keeper->Path().string();
    for (const GameInfo& g : kGames)
        gameSummaries_.push_back(
            ArchiveSummaryText(std::string(g.name), keeper->Archive()->Summary(GameNumber(g.index))));
    ShowArchiveText();
    // The callback runs on the facts thread, so it posts to the page; fairness_ keeps the previous
    // read until the new one lands.
    facts_.Request(keeper->Path(), [this](std::vector<std::string> lines) {
        PostToOwner(this, [this, lines = std::move(lines)] {
            fairness_ = lines;
            ShowArchiveText();
        });
    });
}

void BacktestPage::ShowArchiveText() {
    std::string text = archiveHeader_;
    for (size_t g = 0; g < gameSummaries_.size(); ++g) {
        text += "\n" + gameSummaries_[g];
        // Summaries and fairness lines pair by index g; a missing or empty line adds nothing.
        if (g < fairness_.size() && !fairness_[g].empty()) text += "\n  " + fairness_[g];
    }
    view_.archiveInfo->SetCaption(ToQString(text));
}

void BacktestPage::Tell(const std::string& text) {
    host_.Messages().Show(host_.DialogParent(), ToQString(kInfoTitle), ToQString(text),
                          MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
}

void BacktestPage::SetRunning(bool running) {
    running_ = running;
    view_.start->setEnabled(!running);
    view_.cancel->setEnabled(running);
    // Import is disabled while a backtest runs; export stays enabled.
    view_.importCsv->setEnabled(!running);
}

void BacktestPage::StartBacktest() {
    if (running_) return;
    ArchiveKeeper* keeper = host_.Keeper();
    if (!keeper || !keeper->Archive()) {
        Tell("开奖存档未能打开，无法回测。");
        return;
    }
    const UserChoices& c = host_.Choices();
    const PredictionKind kind = c.backtestKind;
    // A kind not in the catalogue returns without a message.
    if (!IsCatalogued(kind)) return;
    if (subjects_.empty()) ShowSubjects();  // the lists may have arrived after the page was shown
    const int row = c.backtestSubject;
    std::optional<BacktestSubject> subject = SubjectAt(row, kind);
    if (!subject) {
        Tell("请选择要回测的计划或算法。");
        // The list is rebuilt so rows that went stale are replaced.
        ShowSubjects();
        return;
    }
    BacktestRequest request;
    request.archivePath = keeper->Path();
    request.game = Game();
    // A window below 1 becomes 1.
    request.window = std::max(1, IntegerValue(c.backtestWindow));
    switch (c.backtestRange) {
        case BacktestRangeMode::Last: {
            const int count = IntegerValue(c.backtestLastCount);
            if (count < 1) {
                Tell("回测期数必须大于 0。");
                return;
            }
            request.range = BacktestRange::Last(count);
            break;
        }
        case BacktestRangeMode::Between: {
            const auto from = RangeEnd(c.backtestFrom, true);
            const auto to = RangeEnd(c.backtestTo, false);
            // Normalized texts compare correctly as strings; an equal start and end is allowed.
            if (!from || !to || *to < *from) {
                Tell("日期格式应为 2026-12-01 或 2026-12-01 08:00:00，且开始不晚于结束。");
                return;
            }
            request.range = BacktestRange::Between(*from, *to);
            break;
        }
        case BacktestRangeMode::All:
            request.range = BacktestRange::All();
            break;
    }
    // row is valid here because SubjectAt succeeded; the name is built before the subject is
    // moved.
    const std::string name = subjects_[static_cast<size_t>(row)].name + "（" + KindCaption(kind) + "）";
    request.subject = std::move(*subject);

    // Progress and the end come from the worker, carried to this page's thread.
    const bool started = worker_.Start(
        std::move(request),
        [this](int64_t done, int64_t total) {
            // Runs on the worker thread; only the two numbers cross to the page.
            PostToOwner(this, [this, done, total] { ShowProgress(done, total); });
        },
        [this, name](BacktestOutcome outcome) {
            // The outcome is moved into a shared_ptr, and the posted lambda moves it out into
            // FinishBacktest.
            auto shared = std::make_shared<BacktestOutcome>(std::move(outcome));
            PostToOwner(this, [this, shared, name] { FinishBacktest(std::move(*shared), name); });
        });
    // False while the previous run still runs; the page is left unchanged.
    if (!started) return;
    SetRunning(true);
    view_.progress->setValue(0);
    view_.results->SetCaption(ToQString("回测中：" + name));
}

void BacktestPage::CancelBacktest() {
    if (running_) worker_.Cancel();
}

void BacktestPage::ShowProgress(int64_t done, int64_t total) {
    // Ignored after the run has finished or while total is unknown.
    if (!running_ || total <= 0) return;
    // Shown in tenths of a percent: 3 of 8 done gives 3*1000/8 = 375.
    view_.progress->setValue(static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)));
}

void BacktestPage::FinishBacktest(BacktestOutcome outcome, const std::string& subjectName) {
    SetRunning(false);
    // An error is reported ahead of a cancel.
    if (!outcome.error.empty()) {
        view_.results->SetCaption(ToQString("回测失败：" + outcome.error));
    } else if (outcome.cancelled) {
        view_.results->SetCaption(ToQString("回测已取消"));
        view_.progress->setValue(0);
    } else {
        const BacktestFigures& f = outcome.figures;
        view_.progress->setValue(1000);
        view_.results->SetCaption(ToQString(BacktestResultText(subjectName, f)));
        view_.charts->ShowRolling(ToSeries(f.rolling),
                                  ToQString("滚动正确率（窗口 " + std::to_string(f.window) + " 期）"));
        view_.charts->ShowSums(f.sumFrequency, f.sumChance);
        // The page shows no period's forecast: only what the chart plots and the figures stay.
        std::vector<uint8_t>().swap(outcome.figures.result.predictedSums);
    }
    // Kept for every ending, so LastOutcome also reports errors and cancels.
    last_ = std::move(outcome);
    Q_EMIT backtestFinished();
}

QFileDialog* BacktestPage::MakeDialog(bool save) {
    // Only one dialog exists at a time; opening another deletes the last.
    delete dialog_.data();
    auto* dialog = new QFileDialog(host_.DialogParent(), ToQString(save ? "导出CSV" : "导入CSV"));
    dialog->setObjectName(QStringLiteral("回测文件对话框"));
    // Deletes itself on close, which nulls dialog_.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The platform's native dialog is used only when the host allows it.
    dialog->setOption(QFileDialog::DontUseNativeDialog, !host_.NativeDialogs());
    dialog->setNameFilters({ToQString("CSV 文件 (*.csv)"), ToQString("所有文件 (*)")});
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog_ = dialog;
    return dialog;
}

void BacktestPage::ChooseImportFile() {
    // Import would change the archive under a running backtest, so it is refused; export is not.
    if (running_) return;
    QFileDialog* dialog = MakeDialog(false);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { ImportFile(ToUtf8(file)); });
    // open(), not exec(): no nested event loop inside the button's click.
    dialog->open();
}

void BacktestPage::ChooseExportFile() {
    QFileDialog* dialog = MakeDialog(true);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { ExportFile(ToUtf8(file)); });
    dialog->open();
}

void BacktestPage::ImportFile(const std::string& path) {
    ArchiveKeeper* keeper = host_.Keeper();
    // Checked again because the archive or a run may have changed while the dialog was open.
    if (!keeper || !keeper->Archive() || running_) return;
    const int game = Game();
    const CsvImportResult imported = ImportArchiveCsv(*keeper->Archive(), game, path);
    if (!imported.ok()) {
        qCWarning(lcArchive).noquote()
            << "game" << game << "CSV import refused:" << LogText(path) << LogText(imported.Message());
        Tell(imported.Message());
        return;
    }
    qCInfo(lcArchive).noquote() << "game" << game << "CSV imported:" << LogText(path)
                                << LogText(imported.Message());
    // The host hears of the change first; ShowArchiveInfo then rereads the summaries and requests
    // fresh fairness lines.
    host_.ArchiveChanged();
    ShowArchiveInfo();
    Tell(GameName(game) + " " + imported.Message());
}

void BacktestPage::ExportFile(const std::string& path) {
    ArchiveKeeper* keeper = host_.Keeper();
    if (!keeper || !keeper->Archive()) return;
    const int game = Game();
    const CsvExportResult exported = ExportArchiveCsv(*keeper->Archive(), game, path);
    if (!exported.ok()) {
        qCWarning(lcArchive).noquote()
            << "game" << game << "CSV export failed:" << LogText(path) << LogText(exported.error);
        // The user is told the existing file was left as it was.
        Tell("导出失败，原文件未改动：" + exported.error);
        return;
    }
    Tell(GameName(game) + " 导出完成：" + std::to_string(exported.rows) + " 期。");
}

}  // namespace qivra
