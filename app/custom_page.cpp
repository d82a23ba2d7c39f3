#include "app/custom_page.hpp"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "app/log_categories.hpp"
#include "app/page_host.hpp"
#include "app/plan_views.hpp"
#include "app/post_to_owner.hpp"
#include "archive/archive_keeper.hpp"
#include "core/games.hpp"
#include "core/text.hpp"
#include "custom/custom_forecast.hpp"
#include "custom/formula.hpp"
#include "plans/play_types.hpp"
#include "stats/judged_runs.hpp"
#include "stats/significance_text.hpp"
#include "ui/controls.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/message_boxes.hpp"
#include "ui/plan_grid_helper.hpp"
#include "ui/qt_support.hpp"
#include "ui/window_views.hpp"

namespace qivra {
namespace {

constexpr int kSearchRefusedBelow = 20;  // seconds before a draw
constexpr int kSearchWatchMs = 200;      // progress and draw-due check while a search runs
constexpr int kStoreReloadMs = 50;

const char kStartCaption[] = "开始搜索";
const char kStopCaption[] = "停止搜索";
const char kInfoTitle[] = "信息：";

enum Column { kName = 0, kAccuracy = 1, kHitRun = 2, kMissRun = 3, kText = 4 };

uint64_t InitialSeed(uint64_t configured) {
    if (configured != 0) return configured;
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

FormulaSet Compile(const std::array<std::string, 3>& texts) {
    FormulaSet formulas;
    for (size_t i = 0; i < texts.size(); ++i) formulas[i] = Formula::Compile(texts[i]);
    return formulas;
}

}  // namespace

// Shared between the UI thread and the search worker: the worker only stores, the page's
// watch timer reads.
struct CustomPage::ProgressBox {
    std::mutex mutex;
    SearchProgress latest;
    bool any = false;
};

CustomPage::CustomPage(const MainWindowView& view, QMenu* algorithmMenu, PageHost& host, PlanGrids& grids,
                       std::string storePath, uint64_t searchSeed)
    : view_(view),
      algorithmMenu_(algorithmMenu),
      host_(host),
      grids_(grids),
      storePath_(std::move(storePath)),
      seeds_(InitialSeed(searchSeed)) {
    generator_ = std::make_unique<FormulaGenerator>(seeds_());
    searchWatch_ = new QTimer(this);
    searchWatch_->setInterval(kSearchWatchMs);
    connect(searchWatch_, &QTimer::timeout, this, [this] {
        ShowSearchProgress();
        WatchDrawDue();
    });
}

CustomPage::~CustomPage() {
    // Stops and joins the worker; results it already posted find this page gone and drop.
    search_.reset();
}

std::string CustomPage::StorePath() const {
    if (!storePath_.empty()) return storePath_;
    return DefaultStorePath(ToUtf8(QCoreApplication::applicationDirPath()));
}

void CustomPage::SetBoxFormulas(const std::array<std::string, 3>& formulas) {
    host_.Choose([&](UserChoices& c) { c.formulas = formulas; });
}

void CustomPage::ShowRows() {
    ReportListView* list = view_.algorithms;
    // Rebuilding the rows is not the user choosing one.
    const QSignalBlocker quiet(list);
    list->DeleteAllRows();
    for (const CustomAlgorithm& row : rows_) {
        const int r = list->InsertRow(list->RowCount());
        list->SetCellText(r, kName, ToQString(row.name));
        list->SetCellText(r, kText, ToQString(row.algorithmText));
    }
}

std::optional<std::vector<CustomAlgorithm>> CustomPage::ChangeStore(
    const StoreChange& change, bool replaceDamaged, const std::optional<AlgorithmOrigin>& added) {
    OriginsUpdate origins;
    StoreUpdateResult stored =
        UpdateStoreAndOrigins(StorePath(), change, added, host_.Now(), origins, replaceDamaged);
    // The store change stands either way; an origin not kept only leaves that row's unknown.
    if (!origins.error.empty())
        qCWarning(lcStore).noquote() << "algorithm origins not kept:" << LogText(origins.error);
    // A first save makes the folder; watch it from then on.
    WatchStore();
    if (stored.ok()) {
        storeDamaged_ = false;
        return std::move(stored.rows);
    }
    qCWarning(lcStore).noquote() << "algorithm store not saved:" << LogText(stored.error)
                                 << LogText(StorePath());
    host_.Messages().Show(
        host_.DialogParent(), ToQString(kInfoTitle),
        ToQString("算法保存失败：" + stored.error + "\r\n\r\n算法文件保持原样，列表未改动。"),
        MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
    return std::nullopt;
}

void CustomPage::FollowStore(std::vector<CustomAlgorithm> rows) {
    if (rows == rows_) return;
    ReportListView* list = view_.algorithms;
    const QSignalBlocker quiet(list);
    if (rows.size() > rows_.size() && std::equal(rows_.begin(), rows_.end(), rows.begin())) {
        // Rows added at the end: the rows shown stay as they are.
        for (size_t i = rows_.size(); i < rows.size(); ++i) {
            const int r = list->InsertRow(list->RowCount());
            list->SetCellText(r, kName, ToQString(rows[i].name));
            list->SetCellText(r, kText, ToQString(rows[i].algorithmText));
        }
        rows_ = std::move(rows);
        RefreshAlgorithmStats();
        return;
    }
    // The chosen row is found again by its name and formulas (the how-many-th of equal rows),
    // else by its name alone; it is not loaded into the boxes again.
    std::optional<CustomAlgorithm> chosen;
    int occurrence = 0;
    if (selectedRow_ >= 0 && selectedRow_ < static_cast<int>(rows_.size())) {
        chosen = rows_[static_cast<size_t>(selectedRow_)];
        occurrence = static_cast<int>(std::count(rows_.begin(), rows_.begin() + selectedRow_, *chosen));
    }
    rows_ = std::move(rows);
    ShowRows();
    int found = -1;
    if (chosen) {
        int seen = 0;
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i] == *chosen) {
                found = static_cast<int>(i);
                if (seen++ == occurrence) break;
            }
        for (size_t i = 0; found < 0 && i < rows_.size(); ++i)
            if (rows_[i].name == chosen->name) found = static_cast<int>(i);
    }
    if (found >= 0) {
        list->SetCurrentRow(found);
    } else {
        list->setCurrentItem(nullptr);
    }
    selectedRow_ = found;
    RefreshAlgorithmStats();
}

void CustomPage::WatchStore() {
    if (!storeWatch_) {
        storeWatch_ = new QFileSystemWatcher(this);
        storeReload_ = new QTimer(this);
        storeReload_->setSingleShot(true);
        storeReload_->setInterval(kStoreReloadMs);
        connect(storeReload_, &QTimer::timeout, this, &CustomPage::ReloadStore);
        connect(storeWatch_, &QFileSystemWatcher::directoryChanged, storeReload_,
                qOverload<>(&QTimer::start));
        connect(storeWatch_, &QFileSystemWatcher::fileChanged, storeReload_, qOverload<>(&QTimer::start));
    }
    const QString file = QFile::decodeName(QByteArray::fromStdString(StorePath()));
    // Saves rename a new file over the store, which drops a watch on the file itself; the
    // folder's watch sees the rename. Until the folder exists, its nearest parent is watched.
    QString folder = QFileInfo(file).absolutePath();
    while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot()) folder = QFileInfo(folder).absolutePath();
    for (const QString& watched : storeWatch_->directories())
        if (watched != folder) storeWatch_->removePath(watched);
    if (!storeWatch_->directories().contains(folder)) storeWatch_->addPath(folder);
    if (!storeWatch_->files().contains(file) && QFileInfo(file).isFile()) storeWatch_->addPath(file);
}

void CustomPage::ReloadStore() {
    if (!enabled_) return;
    WatchStore();
    StoreLoadResult loaded = LoadStoreFile(StorePath());
    // A store damaged meanwhile is refused by the next save, which says so; the list stays.
    if (!loaded.ok()) return;
    storeDamaged_ = false;
    // Writing the origins changes the folder too: only rows that changed are recorded.
    const bool changed = loaded.rows != rows_;
    FollowStore(std::move(loaded.rows));
    if (changed) RecordRowOrigins();
}

void CustomPage::RecordRowOrigins() {
    // Nothing to record; and a store not yet made may have no folder to lock in.
    if (rows_.empty()) return;
    const OriginsUpdate recorded = RecordOrigins(StorePath(), rows_, host_.Now());
    if (!recorded.error.empty())
        qCWarning(lcStore).noquote() << "algorithm origins not recorded:" << LogText(recorded.error);
}

void CustomPage::EnableCustomAlgorithms() {
    if (enabled_) return;
    StoreLoadResult loaded = LoadStoreFile(StorePath());
    if (!loaded.ok()) {
        qCWarning(lcStore).noquote() << "algorithm store not read:" << LogText(loaded.error)
                                     << LogText(StorePath());
        storeDamaged_ = true;
        host_.Messages().Show(host_.DialogParent(), ToQString(kInfoTitle),
                              ToQString("算法文件已损坏或无法读取（" + loaded.error +
                                        "）。\r\n\r\n该文件保持原样，不会被改动；算法列表从空开始。\r\n"
                                        "保存新算法时将用新列表覆盖该文件。"),
                              MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
    }
    rows_ = std::move(loaded.rows);
    ShowRows();
    if (!storeDamaged_) RecordRowOrigins();
    enabled_ = true;
    WatchStore();
    // The page starts on the kind chosen last, kept between runs.
    const PredictionKind kind = PositionOf(kCustomPageKinds, host_.Choices().startCustomKind)
                                    ? host_.Choices().startCustomKind
                                    : kCustomPageKinds.front();
    HighlightKind(kind);
    host_.Choose([kind](UserChoices& c) { c.customKind = kind; });
    view_.enableCustom->setEnabled(false);
    view_.enableCustom->setText(ToQString("开启成功"));
    RefreshAlgorithmStats();
    RefreshCustomForecasts();
}

void CustomPage::RefreshCustomPage() {
    if (!enabled_) return;
    RefreshCustomForecasts();
    RefreshAlgorithmStats();
}

void CustomPage::RefreshCustomForecasts() {
    const DrawHistory& history = host_.History();
    if (!enabled_ || history.size() < kMinimumCustomHistory || !grids_.custom.IsBound()) return;
    const std::optional<PredictionKind> kind = host_.Choices().customKind;
    if (!kind) return;
    const int h = host_.HistoryDepth();
    const std::vector<PlanForecast> forecasts =
        CustomForecasts(history, Compile(host_.Choices().formulas), *kind, h);
    if (forecasts.empty()) return;
    // Rows past what this history fills would keep an earlier history's verdicts.
    ClearPlanRows(grids_.custom, history, WriteCustomView(grids_.custom, history, forecasts, *kind, h) + 2,
                  grids_.custom.Grid()->RowCount() - 1);
}

void CustomPage::RefreshAlgorithmStats() {
    if (!enabled_) return;
    ReportListView* list = view_.algorithms;
    const std::optional<PredictionKind> kind = host_.Choices().customKind;
    const int window = IntegerValue(host_.Choices().statsWindow);
    for (int r = 0; r < list->RowCount() && r < static_cast<int>(rows_.size()); ++r) {
        HitStats stats;  // zeros when the history cannot be judged
        if (kind) {
            const auto texts = SplitAlgorithmText(rows_[static_cast<size_t>(r)].algorithmText);
            if (auto computed = EvaluateAlgorithm(host_.History(), Compile(texts), *kind, window))
                stats = *computed;
        }
        list->SetCellText(r, kAccuracy, QString::number(stats.accuracy));
        list->SetCellText(r, kHitRun, QString::number(stats.hitRun));
        list->SetCellText(r, kMissRun, QString::number(stats.missRun));
    }
}

void CustomPage::HighlightKind(PredictionKind kind) {
    for (size_t i = 0; i < kCustomPageKinds.size(); ++i)
        view_.customKindLinks[i]->SetBackground(
            ToQColor(kCustomPageKinds[i] == kind ? colours::kLightBlue : colours::kLightGrey));
}

void CustomPage::SelectCustomKind(PredictionKind kind) {
    if (!enabled_ || !PositionOf(kCustomPageKinds, kind)) return;
    HighlightKind(kind);
    host_.Choose([kind](UserChoices& c) { c.customKind = c.startCustomKind = kind; });
    RefreshCustomForecasts();
}

void CustomPage::SelectAlgorithm(int row) {
    selectedRow_ = row;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const CustomAlgorithm& chosen = rows_[static_cast<size_t>(row)];
    host_.Choose([&](UserChoices& c) {
        c.algorithmName = chosen.name;
        c.formulas = SplitAlgorithmText(chosen.algorithmText);
    });
    RefreshCustomForecasts();
}

void CustomPage::SaveAlgorithm() {
    if (!enabled_) return;
    CustomAlgorithm row;
    row.name = host_.Choices().algorithmName;
    row.algorithmText = JoinAlgorithmText(host_.Choices().formulas);
    // Refused before anything is written: a name or formula that would not come back the same.
    if (std::string why = ValidateAlgorithm(row); !why.empty()) {
        host_.Messages().Show(host_.DialogParent(), ToQString(kInfoTitle), ToQString(why),
                              MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
        return;
    }
    // Saved as found only as the search left it: an edit is the user's own choice.
    const auto now = host_.Now();
    const AlgorithmOrigin origin = lastFind_ && lastFind_->formulas == host_.Choices().formulas
                                       ? AlgorithmOrigin::Found(now, lastFind_->origin)
                                       : AlgorithmOrigin::Typed(now);
    // The user was told at start-up that a damaged store would be replaced by the next save.
    std::optional<std::vector<CustomAlgorithm>> stored =
        ChangeStore(StoreChange::Add(row), storeDamaged_, origin);
    if (!stored) return;
    FollowStore(std::move(*stored));
}

void CustomPage::DeleteSelectedAlgorithm(bool confirm) {
    if (!enabled_) return;
    const int row = selectedRow_;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    // The algorithm the user asked about, by name and formulas (the how-many-th of equal rows):
    // the list may follow another program's change while the box is open.
    const CustomAlgorithm target = rows_[static_cast<size_t>(row)];
    const int occurrence = static_cast<int>(std::count(rows_.begin(), rows_.begin() + row, target));
    if (confirm && host_.Messages().Show(host_.DialogParent(), ToQString(kInfoTitle),
                                         ToQString("确定删除吗？"), MessageBoxes::Icon::None,
                                         MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok)
        return;
    // Removed from the store as it is now: rows another program added or removed meanwhile stay
    // as that program left them.
    std::optional<std::vector<CustomAlgorithm>> stored =
        ChangeStore(StoreChange::Remove(target, occurrence), false);
    if (!stored) return;
    const bool inPlace = row < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(row)] == target;
    std::vector<CustomAlgorithm> next = rows_;
    if (inPlace) next.erase(next.begin() + row);
    if (!inPlace || *stored != next) {
        FollowStore(std::move(*stored));
        return;
    }
    rows_ = std::move(next);
    ReportListView* list = view_.algorithms;
    {
        // The row the list moves to is not loaded into the boxes: they keep the deleted
        // algorithm, so a mistaken delete can be saved back.
        const QSignalBlocker quiet(list);
        list->DeleteRow(row);
    }
    selectedRow_ = list->CurrentRow();
}

void CustomPage::ClearAlgorithms() {
    if (!enabled_) return;
    if (host_.Messages().Show(host_.DialogParent(), ToQString(kInfoTitle), ToQString("确定删除吗？"),
                              MessageBoxes::Icon::None,
                              MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok)
        return;
    // A damaged store is only replaced by a save; an empty list has nothing to clear.
    if (!(storeDamaged_ && rows_.empty()) && !ChangeStore(StoreChange::Clear(), false)) return;
    rows_.clear();
    ReportListView* list = view_.algorithms;
    const QSignalBlocker quiet(list);
    list->DeleteAllRows();
    selectedRow_ = -1;
}

void CustomPage::ChooseStatsWindow(int index) {
    QComboBox* window = view_.statsWindow;
    if (index < 0 || index >= window->count()) return;
    const std::string text = ToUtf8(window->itemText(index));
    host_.Choose([&](UserChoices& c) { c.statsWindow = text; });
    ShowStatsWindow();
}

void CustomPage::ShowStatsWindow() {
    HyperLinker* link = view_.statsWindowLink;
    link->SetCaption(ToQString("统计 " + host_.Choices().statsWindow + " 期"));
    link->SetTextColour(ToQColor(colours::kWhite));
    RefreshAlgorithmStats();
}

void CustomPage::OpenStatsWindowList() {
    if (!enabled_) return;
    view_.statsWindow->showPopup();
}

QString CustomPage::HelpText() {
    static const char* const kLines[] = {
        "",
        "Qivra28自定义算法说明：",
        "",
        "开奖号码在软件对应符号为",
        "比如开奖：",
        "",
        "4 + 5 + 8 第一期开奖三个数字分别为：[1] [2] [3]",
        "6 + 2 + 6 第二期：[4] [5] [6]",
        "7 + 8 + 1 第三期：[7] [8] [9]",
        "6 + 7 + 9 第四期：[10] [11] [12]",
        "2 + 9 + 7 第五期：[13] [14] [15]",
        "6 + 1 + 1 第六期：[16] [17] [18]",
        "",
        "软件只允许使用6期数据，算法采取位置获取",
        "比如你算法是",
        "第一期第一个数+第二期第二个数+第三期第三个数",
        "软件则为：[1]+[5]+[9]",
        "第一期结果表示为：[1]+[2]+[3]",
        "第二期结果表示为：[4]+[5]+[6]",
        "第三期结果表示为：[7]+[8]+[9]",
        "",
        "===================================",
        "",
        "搜索算法的条件不能过大，防止软件卡死，",
        "软件开奖中不能进行搜索算法，所以开奖完再搜索",
        "",
        "技术支持：Qivra28开发组，使用中有问题请在软件主页留言",
    };
    QString text;
    for (const char* line : kLines) text += ToQString(line) + ToQString("\r\n");
    return text + ToQString("\r\n");
}

void CustomPage::ShowHelp() {
    if (!enabled_) return;
    host_.Messages().Show(host_.DialogParent(), ToQString(kInfoTitle), HelpText(),
                          MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
}

void CustomPage::RandomizeFormulas() {
    if (!enabled_) return;
    const GeneratorMode m = host_.Choices().generatorMode == 0 ? GeneratorMode::Mixed : GeneratorMode::Simple;
    SetBoxFormulas(generator_->Generation(m));
    RefreshCustomForecasts();
}

void CustomPage::StartSearch() {
    if (!enabled_) return;
    // While a search runs the link reads 停止搜索 and stops it.
    if (searching_) {
        if (search_) search_->RequestStop();
        return;
    }
    if (host_.Countdown() < kSearchRefusedBelow) {
        host_.Messages().Show(host_.DialogParent(), ToQString(kInfoTitle),
                              ToQString("即将开奖了，不能进行搜索算法，请在开奖完后再进行搜索，防止软件出错"),
                              MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
        return;
    }
    const UserChoices& c = host_.Choices();
    const std::optional<PredictionKind> kind = c.customKind;
    if (!kind) return;

    SearchSnapshot snapshot;
    snapshot.history = host_.History();
    snapshot.kind = *kind;
    snapshot.window = IntegerValue(c.statsWindow);
    snapshot.mode = c.generatorMode == 0 ? GeneratorMode::Mixed : GeneratorMode::Simple;
    snapshot.criterion = c.searchCriterion;
    snapshot.threshold = IntegerValue(c.searchThreshold);
    snapshot.seed = seeds_();
    snapshot.workers = 1;
    searched_ = snapshot;
    searchedGame_ = GameNumber(c.game);

    if (!search_) search_ = std::make_unique<AlgorithmSearch>();
    auto progress = std::make_shared<ProgressBox>();
    const bool started = search_->Start(
        std::move(snapshot),
        [progress](const SearchProgress& p) {
            std::lock_guard lock(progress->mutex);
            progress->latest = p;
            progress->any = true;
        },
        [this](const SearchOutcome& outcome) {
            PostToOwner(this, [this, outcome] { FinishSearch(outcome); });
        });
    if (!started) return;
    progress_ = std::move(progress);
    searching_ = true;
    view_.startSearch->SetCaption(ToQString(kStopCaption));
    searchWatch_->start();
}

void CustomPage::ShowSearchProgress() {
    if (!progress_) return;
    SearchProgress p;
    {
        std::lock_guard lock(progress_->mutex);
        if (!progress_->any) return;
        p = progress_->latest;
    }
    view_.SetStatus(StatusPart::Search, ToQString("搜索：已试 %1 个，每秒 %2 个，最佳 %3")
                                            .arg(p.candidates)
                                            .arg(static_cast<qulonglong>(p.perSecond + 0.5))
                                            .arg(p.bestValue));
}

void CustomPage::WatchDrawDue() {
    if (!searching_ || !search_) return;
    // A countdown below 0 is what 标签7 shows as 开奖中: the draw is due.
    if (host_.Countdown() < 0) search_->RequestStop();
}

void CustomPage::FinishSearch(const SearchOutcome& outcome) {
    searchWatch_->stop();
    ShowSearchProgress();
    searching_ = false;
    progress_.reset();
    view_.startSearch->SetCaption(ToQString(kStartCaption));
    const bool haveFormulas =
        !outcome.formulas[0].empty() || !outcome.formulas[1].empty() || !outcome.formulas[2].empty();
    if (outcome.end != SearchOutcome::End::NoHistory && haveFormulas) {
        SetBoxFormulas(outcome.formulas);
        RefreshCustomForecasts();
    }
    searchCheck_.reset();
    lastFind_.reset();
    if (outcome.end == SearchOutcome::End::Found && haveFormulas)
        lastFind_ = Find{outcome.formulas, FoundSearchOrigin(searchedGame_, searched_, outcome.candidates)};
    if (QLabel* part = view_.StatusLabel(StatusPart::Search)) part->setToolTip(QString());
    switch (outcome.end) {
        case SearchOutcome::End::Found: {
            if (haveFormulas) searchCheck_ = JudgeOutOfSample(outcome.formulas);
            // Worked out only where the line shows it: beside an out-of-sample check.
            const double byChance = searchCheck_
                                        ? ByChanceCount(outcome.candidates, searched_.kind, searched_.window,
                                                        searched_.criterion, searched_.threshold)
                                        : 0;
            const SearchFoundTexts texts =
                FoundSearchTexts(outcome.candidates, searchCheck_, byChance, searched_.window);
            view_.SetStatus(StatusPart::Search, ToQString(texts.line));
            if (QLabel* part = view_.StatusLabel(StatusPart::Search)) part->setToolTip(ToQString(texts.hint));
            break;
        }
        case SearchOutcome::End::Stopped:
            view_.SetStatus(StatusPart::Search,
                            ToQString("搜索已停止（共试 %1 个）").arg(outcome.candidates));
            break;
        case SearchOutcome::End::NoHistory:
            view_.SetStatus(StatusPart::Search, ToQString("开奖数据不足，无法搜索"));
            break;
    }
    Q_EMIT searchFinished();
}

// Where the history holds no older periods, the archive's draws of the searched game before it
// are judged too.
std::optional<OutOfSampleCheck> CustomPage::JudgeOutOfSample(
    const std::array<std::string, 3>& formulas) const {
    return CheckOutOfSampleWithArchive(host_.Keeper(), searchedGame_, searched_.history, Compile(formulas),
                                       searched_.kind, searched_.window, host_.HistoryDepth());
}

void CustomPage::ShowContextMenu(QPoint globalPos) {
    if (!enabled_) return;
    // popup, not exec: no nested event loop inside the list's mouse handler.
    if (algorithmMenu_) algorithmMenu_->popup(globalPos);
}

}  // namespace qivra
