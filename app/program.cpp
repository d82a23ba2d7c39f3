/*
 * Implements the program object: it fills in any default services, builds the main window with its
 * page views, and runs start-up and the refresh cycle. Start fetches the configuration while a
 * connecting window is up. ConfigurationArrived checks it, and MainWindowCreated then sets up the
 * grids and plan lists and asks for the first refresh. Refresh stops the draw clock and fetches
 * the feed for the chosen game. RefreshCycle loads the history, redraws every page in a fixed
 * order, restarts the clock, and runs any refresh that was asked for meanwhile. Choices change
 * through Choose or ReportChoice, and both keep them.
 */
#include "app/program.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <utility>

#include "alerts/sounds.hpp"
#include "app/alert_views.hpp"
#include "app/archive_merger.hpp"
#include "app/async_fetch.hpp"
#include "app/backtest_page.hpp"
#include "app/custom_page.hpp"
#include "app/evidence_worker.hpp"
#include "app/history_grid.hpp"
#include "app/kept_choices.hpp"
#include "app/log_categories.hpp"
#include "app/plan_views.hpp"
#include "app/stats_page.hpp"
#include "archive/archive_keeper.hpp"
#include "core/draw_clock.hpp"
#include "core/text.hpp"
#include "net/cookie_store.hpp"
#include "net/http_session.hpp"
#include "net/remote_config.hpp"
#include "net/results_feed.hpp"
#include "net/stored_text.hpp"
#include "plans/plan_definition.hpp"
#include "ui/connecting_window.hpp"
#include "ui/controls.hpp"
#include "ui/egrid.hpp"
#include "ui/grid_layouts.hpp"
#include "ui/integer_edit.hpp"
#include "ui/main_window.hpp"
#include "ui/message_boxes.hpp"
#include "ui/plan_grid_helper.hpp"
#include "ui/qt_support.hpp"
#include "ui/window_views.hpp"

namespace qivra {
namespace {

const char kProductCaption[] = "Qivra28综合预测软件多功能版";

// Writes a value into a widget without the widget reporting it back as an edit.
void ShowText(QLineEdit* edit, const std::string& text) {
    // The comparison skips rewriting an edit that already shows the value. The blocker stops the
    // write from coming back through ReportChoice as a user edit.
    const QString shown = ToQString(text);
    if (edit->text() == shown) return;
    const QSignalBlocker quiet(edit);
    edit->setText(shown);
}

void ShowTicked(QAbstractButton* box, bool ticked) {
    if (box->isChecked() == ticked) return;
    const QSignalBlocker quiet(box);
    box->setChecked(ticked);
}

void ShowIndex(QComboBox* combo, int index) {
    if (combo->currentIndex() == index) return;
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

// There is no early return here. When the text is not listed, findText gives -1, and
// setCurrentIndex(-1) leaves the combo with no selection.
void ShowItem(QComboBox* combo, const std::string& text) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findText(ToQString(text)));
}

// What a configuration that passed the version check left out shows here before it shows as a
// countdown that never refreshes.
void LogConfiguration(const RemoteConfig& config, const DeploymentSettings& settings) {
    // The configuration counts as incomplete if its version is empty or any game in kGames has no
    // feed endpoint. That decides between one warning line and one info line, each listing every
    // game's feed.
    QString feeds;
    bool missing = config.version.empty();
    for (const GameInfo& info : kGames) {
        const int game = GameNumber(info.index);
        const std::string url = FeedEndpoint(config, info.index, settings);
        missing = missing || url.empty();
        feeds += QStringLiteral(" game %1 feed: %2;")
                     .arg(game)
                     .arg(url.empty() ? QStringLiteral("missing or damaged") : LogText(LogSafeUrl(url)));
    }
    if (missing) {
        qCWarning(lcFeed).noquote() << "configuration incomplete: version"
                                    << LogText(config.version) + QLatin1Char(';') + feeds;
    } else {
        qCInfo(lcFeed).noquote() << "configuration read: version"
                                 << LogText(config.version) + QLatin1Char(';') + feeds;
    }
}

// Refused and shortened feeds leave the history as it was; only the log tells why.
void LogFeed(GameIndex gameIndex, std::string_view body, const std::optional<DrawHistory>& loaded) {
    // Only logs: an empty body, a refused parse and a short history each get a warning, and a full
    // one gets an info line.
    const int game = GameNumber(gameIndex);
    if (body.empty()) {
        qCWarning(lcFeed) << "game" << game << "feed empty; the history stays as it was";
        return;
    }
    if (!loaded) {
        qCWarning(lcFeed).noquote() << "game" << game << "feed refused;" << body.size() << "bytes beginning"
                                    << LogText(body);
        return;
    }
    // Counts CRLF separators. For example, "a\r\nb\r\nc" counts 2, so a last line without a
    // terminator is not counted.
    int lines = 0;
    for (size_t at = body.find("\r\n"); at != std::string_view::npos; at = body.find("\r\n", at + 2)) ++lines;
    const int kept = loaded->size();
    const QString newest = LogText(loaded->newest().period);
    // Short means fewer draws than kDefaultHistoryDepth + kHistoryLookback. For example, if those
    // were 100 and 10, then 109 draws would warn.
    if (kept < kDefaultHistoryDepth + kHistoryLookback) {
        qCWarning(lcFeed).noquote() << "game" << game << "feed short:" << kept << "draws read from" << lines
                                    << "lines, newest period" << newest;
    } else {
        qCInfo(lcFeed).noquote() << "game" << game << "feed:" << kept << "draws, newest period" << newest;
    }
}

}  // namespace

Program::Program(ProgramServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Each service the creator left empty gets its default. The fetcher is built last because it
    // takes services_.http, which must be filled by then.
    if (!services_.clock) services_.clock = std::make_shared<SystemClock>();
    if (!services_.http) {
        // Cookies last between runs in the user's data folder, as a browser's would.
        cookies_ = std::make_unique<CookieStore>();
        // The session gets a raw pointer to cookies_, so cookies_ must outlive it. That is why the
        // destructor resets fetcher_ before anything else.
        services_.http = std::make_shared<HttpSession>(cookies_.get());
    }
    if (!services_.messages) services_.messages = std::make_shared<MessageBoxes>();
    if (!services_.sounds) services_.sounds = MakeSdlSoundPlayer();
    if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    fetcher_ = std::make_unique<AsyncFetcher>(services_.http);
}

Program::~Program() {
    // The worker may be inside a fetch that uses the session and the cookie store: cancelled
    // and joined before anything else goes.
    fetcher_.reset();
    // QPointer gives null once the window is gone, and deleting null does nothing. The same holds
    // for window_ below.
    delete connecting_.data();
    // The feeds already fetched are archived, then the worker is joined.
    merger_.reset();
    // A build under way stops between two slices; its figures would be for nobody.
    evidence_.reset();
    // Its worker is cancelled and joined before the archive and the window go.
    backtest_.reset();
    // The views reach into the window; let them go first.
    stats_.reset();
    alerts_.reset();
    custom_.reset();
    plans_.reset();
    delete window_.data();
}

MainWindow* Program::CreateMainWindow() {
    // A second call returns the existing window, so Start can call this whether or not the creator
    // already did.
    if (window_) return window_.data();
    window_ = new MainWindow();
    connect(window_.data(), &MainWindow::beingDestroyed, this, &Program::quitRequested);
    PageHost& host = *this;
    // grids_ is made before the views, because PlanViews and CustomPage hold a reference to it.
    grids_ = std::make_unique<PlanGrids>();
    plans_ = std::make_unique<PlanViews>(window_->View(), host, *grids_);
    custom_ = std::make_unique<CustomPage>(window_->View(), window_->AlgorithmMenu(), host, *grids_,
                                           services_.algorithmStorePath, services_.searchSeed);
    alerts_ = std::make_unique<AlertViews>(window_->View(), window_->Balloon(), host);
    stats_ = std::make_unique<StatsPage>(window_->View(), host);
    CreateBacktestPage();
    RestoreKeptChoices();
    // Where the user left the window is kept as the program ends.
    connect(window_.data(), &MainWindow::beingDestroyed, this, [this] {
        KeepChoices();
        // The rest of its destruction runs as a plain QWidget: the move filter must not see it.
        window_->removeEventFilter(this);
    });
    return window_.data();
}

const MainWindowView& Program::View() const { return window_->View(); }

QWidget* Program::DialogParent() const { return window_.data(); }

// False before the window exists, so no page counts as shown then.
bool Program::PageShown(const QWidget* page) const { return window_ && IsCurrentPage(*View().tabs, page); }

void Program::NamedPlansMarked() {
    if (stats_) stats_->ShowMarkHint();
}

void Program::Start() {
    CreateMainWindow();
    // A Start while the connecting window is up does nothing more.
    if (connecting_) return;
    connecting_ = new ConnectingWindow();
    connect(connecting_.data(), &ConnectingWindow::closedByUser, this, [this] {
        // The configuration that may still arrive is for nobody.
        connecting_->deleteLater();
        connecting_ = nullptr;
        Q_EMIT quitRequested();
    });
    connecting_->show();
    const DeploymentSettings& s = services_.settings;
    fetcher_->Fetch(DecodeStoredText(s.configUrlStored, s),
                    [this](std::string body) { ConfigurationArrived(body); });
}

void Program::ConfigurationArrived(const std::string& body) {
    // The window's QPointer is null here only if the window was closed or deleted.
    if (!connecting_) return;  // closed while waiting
    delete connecting_.data();
    if (!LoadRemoteConfig(body)) {
        // On failure the main window stays hidden, and startFinished(false) ends the program.
        Q_EMIT startFinished(false);
        return;
    }
    MainWindowCreated();
    window_->show();
    Q_EMIT startFinished(true);
}

// choices_ keeps the depth as the edit's text; IntegerValue turns it into a number.
int Program::HistoryDepth() const { return IntegerValue(choices_.historyDepth); }

void Program::Choose(const std::function<void(UserChoices&)>& change) {
    // Choose redraws the widgets because the change did not come from them.
    change(choices_);
    ShowChoices();
    KeepChoices();
}

void Program::ReportChoice(const std::function<void(UserChoices&)>& change) {
    // The widget that reported the edit already shows it, so only the store and the kept file are
    // updated.
    change(choices_);
    KeepChoices();
}

void Program::ShowChoices() {
    // Before the window exists the choices are only stored; they are shown once the window is
    // created.
    if (!window_) return;
    const MainWindowView& v = View();
    const UserChoices& c = choices_;
    // The game combo's row is the game's number.
    ShowIndex(v.game, GameNumber(c.game));
    ShowText(v.historyDepth, c.historyDepth);
    ShowTicked(v.announceDraws, c.announceDraws);
    ShowTicked(v.promptSounds, c.promptSounds);
    ShowIndex(v.markMetric, c.markMetric);
    ShowIndex(v.markComparison, c.markComparison);
    ShowText(v.markThreshold, c.markThreshold);
    {
        // The colour button has no helper, so it is blocked directly for the same reason as the
        // others.
        const QSignalBlocker quiet(v.markColour);
        v.markColour->SetColour(ToQColor(c.markColour));
    }
    ShowTicked(v.autoMark, c.autoMark);
    ShowItem(v.namedStatsWindow, c.namedStatsWindow);
    ShowText(v.streakThreshold, c.streakThreshold);
    ShowTicked(v.streakSound, c.streakSound);
    ShowTicked(v.streakBalloon, c.streakBalloon);
    ShowTicked(v.streakByFamily, c.streakByFamily);
    // The view's arrays must be at least as long as the choices' arrays, since they are indexed by
    // the choices' sizes.
    for (size_t i = 0; i < c.streakFamilies.size(); ++i) ShowTicked(v.streakFamilies[i], c.streakFamilies[i]);
    ShowTicked(v.streakPairs, c.streakPairs);
    ShowItem(v.statsWindow, c.statsWindow);
    ShowIndex(v.generatorMode, c.generatorMode);
    ShowIndex(v.searchCriterion, c.searchCriterion);
    ShowText(v.searchThreshold, c.searchThreshold);
    for (size_t i = 0; i < c.formulas.size(); ++i) ShowText(v.formulas[i], c.formulas[i]);
    ShowText(v.algorithmName, c.algorithmName);
    // The combo's rows follow PlayTypeRow, not the enum's own values.
    ShowIndex(v.significanceKind, static_cast<int>(PlayTypeRow(c.significanceKind)));
    ShowItem(v.significanceWindow, c.significanceWindow);
}

void Program::ChooseGame(int index) {
    const std::optional<GameIndex> game = GameAt(index);
    // An index that GameAt does not map to a game is ignored, and nothing is kept or refreshed.
    if (!game) return;
    choices_.game = *game;
    // The user's pick replaces any morning default, so from here on the choice is kept.
    gameByRule_ = false;
    KeepChoices();
    Refresh();
}

bool Program::LoadRemoteConfig(const std::string& body) {
    const DeploymentSettings& s = services_.settings;
    // Both a failed fetch and an empty reply arrive here as an empty body.
    if (body.empty()) {
        qCWarning(lcFeed) << "no configuration: the fetch failed or it was empty";
        Messages().Show(nullptr, ToQString("Qivra提示："),
                        ToQString("连接服务器失败，关闭杀毒后重试或者检查网络是否连接"),
                        MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
        return false;
    }
    RemoteConfig config = ParseRemoteConfig(body);
    // A refused version shows the published version and the contact lines. Yes opens the download
    // page, and start-up ends either way.
    if (!IsCurrentVersion(config)) {
        qCWarning(lcFeed).noquote() << "configuration refused: it publishes version"
                                    << LogText(config.version) << "and this is" << ToQString(kProgramVersion);
        const std::string text = "软件已更新，请下载最新版使用\r\n\r\n最新版本：" + config.version +
                                 "\r\n\r\n" + s.contactLines + "\r\n\r\n是否打开网站？";
        auto answer = Messages().Show(nullptr, ToQString("信息："), ToQString(text),
                                      MessageBoxes::Icon::Information, MessageBoxes::Buttons::YesNo);
        if (answer == MessageBoxes::Answer::Yes) services_.openUrl(QUrl(ToQString(s.downloadPage)));
        return false;
    }
    const MainWindowView& v = View();
    v.SetStatus(StatusPart::Connection, ToQString("当前状态：连接服务器成功，当前版本:" + config.version));
    v.notice->setText(ToShownText(config.notice));
    v.updateNotes->setPlainText(ToShownText(config.updateNotes));
    // LogConfiguration reads config, so it must run before config is moved into the state.
    LogConfiguration(config, s);
    state_.config = std::move(config);
    return true;
}

void Program::MainWindowCreated() {
    const MainWindowView& v = View();
    // Every grid gets its final row count before it is styled: styles apply to existing rows.
    for (EGrid* grid : {v.summaryGrid, v.freeGrid, v.trendGrid, v.namedGrid, v.customGrid})
        grid->SetRowCount(kDefaultHistoryDepth + 1);
    SetUpHistoryGrid(*v.summaryGrid);
    grids_->free.Bind(v.freeGrid);
    // A list with an error is logged but still taken, so state holds whatever plans the parse
    // returned, possibly none.
    auto loadPlans = [this](const std::string& stored, std::vector<PlanDefinition>& out) {
        PlanListResult list = ParsePlanList(DecodeStoredText(stored, services_.settings));
        if (!list.error.empty())
            qCWarning(lcApp).noquote() << "plan definitions refused:" << LogText(list.error);
        out = std::move(list.plans);
    };
    loadPlans(services_.freePlansStored, state_.freePlans);
    loadPlans(services_.namedPlansStored, state_.namedPlans);
    ApplyPlanGridLayout(grids_->free);
    // Two helpers write the same named grid. The plan layout is applied only through the
    // coming-period helper, as it is for the free and custom grids.
    grids_->namedComing.Bind(v.namedGrid);
    grids_->named.Bind(v.namedGrid);
    ApplyPlanGridLayout(grids_->namedComing);
    SetUpHistoryGridRows(*v.summaryGrid);
    SetUpTrendGrid(*v.trendGrid);
    grids_->custom.Bind(v.customGrid);
    ApplyPlanGridLayout(grids_->custom);
    // The program's own choice, shown but not kept: the user's stays in the file.
    if (BeforePc28Day(services_.clock->Now(), services_.settings.feedZone)) {
        choices_.game = GameIndex::Canada28;
        gameByRule_ = true;
        ShowChoices();
    }
    Refresh();
}

const std::vector<CustomAlgorithm>& Program::ListedAlgorithms() const { return custom_->Algorithms(); }

std::vector<CustomAlgorithm> Program::StoredAlgorithms() const {
    // The custom page's list once it is switched on; the store file as it stands before.
    if (custom_->CustomAlgorithmsEnabled()) return custom_->Algorithms();
    return LoadStoreFile(custom_->StorePath()).rows;
}

ResultsFeed Program::Feed(GameIndex game) const {
    return ResultsFeed(state_.config, game, services_.settings);
}

void Program::Refresh() {
    if (!window_) return;
    // A request during a pass is folded into one flag, so any number of such requests gives just
    // one more pass.
    if (refreshing_) {
        refreshPending_ = true;
        return;
    }
    refreshing_ = true;  // before the message box below, whose loop may deliver a tick
    const MainWindowView& v = View();
    // Any depth but "100" is reset through Choose, which shows and keeps the reset value.
    if (choices_.historyDepth != "100") {
        Messages().Show(window_.data(), ToQString("信息："),
                        ToQString("当前版本不支持使用更多期数，等待更新！！"),
                        MessageBoxes::Icon::Information, MessageBoxes::Buttons::Ok);
        Choose([](UserChoices& c) { c.historyDepth = "100"; });
    }
    // With the clock stopped, no tick can ask for a refresh while the fetch is out. RefreshCycle
    // restarts it.
    window_->Clock()->stop();
    // For a depth of 100 this gives 101 rows. The custom grid is not resized here.
    const int rows = HistoryDepth() + 1;
    for (EGrid* grid : {v.summaryGrid, v.freeGrid, v.trendGrid, v.namedGrid}) grid->SetRowCount(rows);
    const GameIndex game = choices_.game;
    // The game is captured now, so the pass loads the feed it asked for even if the choice changes
    // meanwhile.
    fetcher_->Fetch(Feed(game).endpoint, [this, game](std::string body) { RefreshCycle(game, body); });
}

void Program::ShowHistoryRows() {
    const MainWindowView& v = View();
    const HistoryGrids grids{v.summaryGrid, v.freeGrid, v.trendGrid, v.namedGrid, v.customGrid};
    const int depth = HistoryDepth();
    // Rows run from 1 to the history's size, one draw per row.
    for (int r = 1; r <= state_.history.size(); ++r) ShowHistoryRow(grids, state_.history, r, depth);
    // A history too short for any forecast leaves the plan views as they are: clear their
    // verdicts and the coming period of the history before.
    const int past = state_.history.size() + 1;
    // With 100 draws, past is 101. The last argument is also 101 when there are at least
    // kMinimumPlanHistory draws, and 0 otherwise.
    ClearHistoryRows(grids, past, state_.history.size() < kMinimumPlanHistory ? 0 : past);
}

void Program::LoadHistory(GameIndex game, const std::string& body) {
    // A feed with too few lines keeps the previous history and everything it shows.
    std::optional<DrawHistory> loaded = ParseFeed(body, game);
    LogFeed(game, body, loaded);
    // A refused feed returns before the history, the grids or the archive are touched.
    if (!loaded) return;
    state_.history = std::move(*loaded);
    ShowHistoryRows();
    // Only an accepted feed is merged into the archive.
    MergeIntoArchive(game);
}

void Program::RefreshCycle(GameIndex game, const std::string& body) {
    if (!window_) return;
    // Also when called with a body in hand: the views must know the grids are being rewritten.
    refreshing_ = true;
    const MainWindowView& v = View();
    LoadHistory(game, body);
    // The views run after LoadHistory so that they read the new history. The free plan comes first
    // because it fills the named grid's coming-period row.
    plans_->ShowFreePlan();
    const bool haveDraw = !state_.history.empty();
    // The countdown is worked out from the newest draw's time and the clock's now in the feed's
    // zone. With no draws it is set to 0.
    if (haveDraw)
        state_.drawClock.Reset(game, state_.history.newest().time, services_.clock->Now(),
                               services_.settings.feedZone);
    else
        state_.drawClock.Set(0);
    qCDebug(lcApp) << "game" << GameNumber(game) << "refreshed; next draw in" << state_.drawClock.Countdown()
                   << "s";
    plans_->ShowNamedPlan();
    if (alerts_->StreakAlarmOpen()) alerts_->CheckStreakAlarm();
    // The custom page is redrawn only while custom algorithms are switched on.
    if (custom_->CustomAlgorithmsEnabled()) custom_->RefreshCustomPage();
    stats_->Refresh();
    if (haveDraw) {
        const DrawRecord& newest = state_.history.newest();
        // AnnounceDraw gets the period shown before this pass, and the new period is stored for
        // the next one.
        const std::string previousPeriod = std::exchange(state_.shownPeriod, newest.period);
        const std::string caption = std::string(GameOf(game).shortName) + " 第" + newest.period + "期";
        v.caption->setText(ToQString(caption));
        v.digits[0]->setText(QString::number(newest.digit1));
        v.digits[1]->setText(QString::number(newest.digit2));
        v.digits[2]->setText(QString::number(newest.digit3));
        v.sum->setText(QString::number(newest.sum));
        if (choices_.announceDraws) alerts_->AnnounceDraw(previousPeriod, caption);
        alerts_->UpdateOutcomeStats();
    }
    // Restarted at one second on every pass, including one whose feed was refused.
    window_->Clock()->start(1000);
    if (haveDraw) {
        const DrawRecord& newest = state_.history.newest();
        window_->setWindowTitle(ToQString("[" + newest.time + " " + newest.content + " " + newest.period +
                                          "]" + kProductCaption));
        if (choices_.promptSounds) PlayRefreshSound(Sounds());
        if (!firstRefreshAnnounced_) {
            firstRefreshAnnounced_ = true;
            // The run script waits for this line before it takes its screenshot.
            std::printf("qivra28: first refresh shown (%d draws, newest period %s)\n", state_.history.size(),
                        newest.period.c_str());
            std::fflush(stdout);
        }
    }
    // refreshing_ is cleared before refreshFinished, so listeners see no refresh in flight.
    refreshing_ = false;
    Q_EMIT refreshFinished();
    if (refreshPending_) {
        // The flag is cleared before calling Refresh, because Refresh would otherwise only set it
        // again.
        refreshPending_ = false;
        Refresh();
    }
}

void Program::ClockTick() {
    if (!window_) return;
    ClockTickResult tick = state_.drawClock.Tick();
    // Refresh may only queue the request if a pass is under way. The label is updated either way.
    if (tick.refresh) Refresh();
    View().countdown->setText(ToQString(tick.label));
}

void Program::StepHistoryDepth(int step) {
    const std::string stepped =
        std::to_string(static_cast<int64_t>(IntegerValue(choices_.historyDepth)) + step);
    Choose([&](UserChoices& c) { c.historyDepth = stepped; });
}

}  // namespace qivra
