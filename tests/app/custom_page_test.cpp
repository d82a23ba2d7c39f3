/*
 * Drives the custom-algorithm page through its named controls and checks what the grid, the
 * saved-algorithm list, the store file on disk and the message boxes show. Expected values are not
 * hard-coded: they are recomputed from the program's own history with the same pure functions the
 * page uses (CustomForecasts, WriteCustomView, EvaluateAlgorithm, LoadStoreFile,
 * ValidateAlgorithmName). Each test builds a fresh Program whose store lives in a per-test
 * temporary folder, and most first switch the page on with 按钮4, since before that nothing on the
 * page acts. Searches run on a worker, so the tests poll SearchRunning with time-outs and steer
 * the search through the countdown and the threshold box.
 */
#include "app/custom_page.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <utility>

#include "core/games.hpp"
#include "core/text.hpp"
#include "custom/algorithm_origin.hpp"
#include "custom/algorithm_store.hpp"
#include "custom/custom_forecast.hpp"
#include "plans/play_types.hpp"
#include "program_fixture.hpp"
#include "ui/controls.hpp"
#include "ui/egrid.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/qt_support.hpp"

namespace qivra::testing {
namespace {

using Answer = MessageBoxes::Answer;

// What a view writes, by (row, column).
struct RecordingSink final : CellSink {
    // Each write replaces any earlier value at the same cell, so after a view pass the maps hold
    // the last text and colour per cell; the ordered map lets the comparison walk cells row by
    // row.
    void SetCellText(int row, int column, const std::string& text) override { texts[{row, column}] = text; }
    void SetCellTextColour(int row, int column, Rgb colour) override { colours[{row, column}] = colour; }
    // Only cells the view actually wrote appear here, so a cell the view leaves alone is never
    // compared against the grid.
    std::map<std::pair<int, int>, std::string> texts;
    std::map<std::pair<int, int>, Rgb> colours;
};

// The fixture members program_, messages_, clock_ and service_, and the Control lookup, are not
// declared here and come from ProgramFixture; this class adds a store path inside a per-test
// temporary folder.
class CustomPageTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // An ASSERT in SetUp skips the test body when the temporary folder could not be made, so
        // no test ever writes a store outside it.
        ASSERT_TRUE(dir_.isValid());
        // Only a path is formed here; no file is created, so StoreExists stays false until the
        // program itself writes the store.
        storePath_ = dir_.filePath(QStringLiteral("QivraData.ini")).toStdString();
    }

    // A program keeping its algorithms in this test's folder, after its first refresh.
    void Start() {
        // Resetting first destroys any earlier program before the new one opens the same store;
        // plain assignment would build the new program while the old one is still alive.
        program_.reset();
        ProgramServices s = Services();
        s.algorithmStorePath = storePath_;
        // A fixed searchSeed, different from the 2929 given to the second program in the
        // two-program test.
        s.searchSeed = 2828;
        program_ = std::make_unique<Program>(std::move(s));
        program_->CreateMainWindow();
        ConnectEventMap(*program_);
        // Both waits are asserted, so a start or first refresh that fails ends the caller when it
        // is wrapped in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(RunStart());
        ASSERT_TRUE(WaitForRefresh());
    }

    void StartEnabled() {
        Start();
        // Pressing 按钮4 switches the custom page on; the assert makes every later step rely on a
        // page that really is on.
        QTest::mouseClick(Control<QPushButton>("按钮4"), Qt::LeftButton);
        ASSERT_TRUE(program_->Custom().CustomAlgorithmsEnabled());
    }

    void Click(const char* link) {
        HyperLinker* l = Control<HyperLinker>(link);
        // Streaming the name reports a mistyped control name instead of clicking through a null
        // pointer; the ASSERT returns from Click only, not from the calling test.
        ASSERT_NE(l, nullptr) << link;
        QTest::mouseClick(l, Qt::LeftButton);
    }
    // For example ClickLink(77) clicks "超级链接框77"; the name is built as a QString and passed on as
    // UTF-8 bytes because Click takes a const char* name.
    void ClickLink(int n) { Click(QStringLiteral("超级链接框%1").arg(n).toUtf8().constData()); }

    void SetFormulas(const char* f1, const char* f2, const char* f3) {
        // setText runs no link action, so the page recomputes nothing here; a later click on 85 or
        // 86 makes it read these boxes.
        Control<QLineEdit>("编辑框5")->setText(ToQString(f1));
        Control<QLineEdit>("编辑框6")->setText(ToQString(f2));
        Control<QLineEdit>("编辑框7")->setText(ToQString(f3));
    }
    // The three boxes are returned in order 编辑框5, 编辑框6, 编辑框7, so tests can compare whole arrays to
    // detect any change.
    std::array<std::string, 3> Formulas() {
        return {Control<QLineEdit>("编辑框5")->text().toStdString(),
                Control<QLineEdit>("编辑框6")->text().toStdString(),
                Control<QLineEdit>("编辑框7")->text().toStdString()};
    }
    FormulaSet Compiled(const std::array<std::string, 3>& texts) {
        // Each text is compiled on its own, giving the pure functions the same formulas the page
        // reads from its boxes.
        return {Formula::Compile(texts[0]), Formula::Compile(texts[1]), Formula::Compile(texts[2])};
    }

    void SaveAs(const char* name, const char* f1, const char* f2, const char* f3) {
        Control<QLineEdit>("编辑框8")->setText(ToQString(name));
        SetFormulas(f1, f2, f3);
        // Link 86 saves under the name in 编辑框8; the stored text joins the three formulas with '|',
        // so "[1]", "[2]", "[3]" is stored as "[1]|[2]|[3]".
        Click("超级链接框86");
    }

    // The grid holds the pure view of the pure forecasts of the boxes' formulas for the chosen
    // kind, cell by cell, colours included.
    void ExpectGridShowsTheBoxes() {
        const DrawHistory& history = program_->State().history;
        // customKind is dereferenced without a check, so this helper is only called once the page
        // is switched on and a kind is chosen.
        const PredictionKind kind = *program_->Choices().customKind;
        // A depth of 100 gives 101 forecasts, one for each of the grid's 101 rows.
        const auto forecasts = CustomForecasts(history, Compiled(Formulas()), kind, 100);
        ASSERT_EQ(forecasts.size(), 101u);
        RecordingSink expected;
        WriteCustomView(expected, history, forecasts, kind, 100);
        // Without this, an empty expectation would make both loops below pass without comparing
        // anything; cell (1, 5) must be among the written cells.
        ASSERT_TRUE(expected.texts.count({1, 5}));
        for (const auto& [cell, text] : expected.texts) {
            const auto [row, column] = cell;
            if (row > 100) continue;  // drawn period 100 lies past the last row
            ASSERT_EQ(grid()->CellText(row, column).toStdString(), text) << row << "," << column;
        }
        // Colours follow the same row limit as the texts and are compared after ToQColor converts
        // the view's Rgb.
        for (const auto& [cell, colour] : expected.colours)
            if (cell.first <= 100) {
                ASSERT_EQ(grid()->CellTextColour(cell.first, cell.second), ToQColor(colour)) << cell.first;
            }
    }

    // Unlike Control, ControlOf looks a control up in any Program's window; the two-program test
    // uses it for the second program.
    template <class T>
    static T* ControlOf(Program& program, const char* name) {
        return program.Window()->Control<T>(QString::fromUtf8(name));
    }

    ReportListView* list() { return Control<ReportListView>("超级列表框2"); }
    EGrid* grid() { return Control<EGrid>("高级表格5"); }

    QByteArray StoreBytes() {
        QFile f(QString::fromStdString(storePath_));
        // An empty array comes back both for a missing file and for an existing empty one; the
        // clear step pairs it with StoreExists to tell them apart.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool StoreExists() { return QFile::exists(QString::fromStdString(storePath_)); }

    // Starts a search and waits until it has ended; false on time-out.
    bool WaitForSearchEnd(int timeoutMs = 20000) {
        // qWaitFor keeps processing events while it polls, so results the worker posts are
        // delivered; it returns false if SearchRunning is still true after timeoutMs.
        return QTest::qWaitFor([&] { return !program_->Custom().SearchRunning(); }, timeoutMs);
    }

    QTemporaryDir dir_;
    // storePath_ may be replaced before Start, as the failed-save test does to point the store
    // under a plain file.
    std::string storePath_;
};

TEST_F(CustomPageTest, BeforeSwitchingOnNothingOnThePageActs) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto before = Formulas();
    const QString comingCell = grid()->CellText(1, 4);
    const QString drawnCell = grid()->CellText(2, 5);
    // Every action link on the page is clicked, then both menu actions are triggered, all before
    // 按钮4.
    for (int n : {73, 74, 77, 81, 82, 84, 85, 86, 87, 89}) ClickLink(n);
    window().DeleteAlgorithmAction()->trigger();
    // An Ok is queued so that a clear asking for confirmation would go ahead; the empty ShownBoxes
    // then proves no box was shown at all.
    messages_->SetNextAnswers({Answer::Ok});
    window().ClearAlgorithmsAction()->trigger();

    EXPECT_TRUE(messages_->ShownBoxes().empty());
    EXPECT_EQ(Formulas(), before);
    EXPECT_EQ(grid()->CellText(1, 4), comingCell);
    EXPECT_EQ(grid()->CellText(2, 5), drawnCell);
    // Code 0 means no custom kind is chosen; switching on makes it 1, as the next test checks.
    EXPECT_EQ(CustomKindCode(program_->Choices()), 0);
    EXPECT_EQ(Control<HyperLinker>("超级链接框82")->Caption(), ToQString("开始搜索"));
    EXPECT_EQ(list()->RowCount(), 0);
    // Neither starting nor the ignored clicks create a store file.
    EXPECT_FALSE(StoreExists());
    EXPECT_TRUE(Control<QPushButton>("按钮4")->isEnabled());
}

TEST_F(CustomPageTest, SwitchedOnTheGridShowsForecastsOfEveryKind) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    EXPECT_FALSE(Control<QPushButton>("按钮4")->isEnabled());
    EXPECT_EQ(Control<QPushButton>("按钮4")->text(), ToQString("开启成功"));
    EXPECT_EQ(CustomKindCode(program_->Choices()), 1);
    EXPECT_TRUE(messages_->ShownBoxes().empty());  // no store yet: an empty list, no message
    // The depth of 100 gives 101 rows, matching the forecast count in ExpectGridShowsTheBoxes.
    ASSERT_EQ(grid()->RowCount(), 101);

    const DrawHistory& history = program_->State().history;
    struct Case {
        int link;
        int kind;
    };
    // Link n selects kind code n - 73: 74 gives 1, 77 gives 4, 78 gives 5 and 81 gives 8.
    for (Case c : {Case{74, 1}, Case{77, 4}, Case{78, 5}, Case{81, 8}}) {
        SCOPED_TRACE(c.kind);
        if (c.link != 74) ClickLink(c.link);  // 组合 is chosen by switching on
        ASSERT_EQ(CustomKindCode(program_->Choices()), c.kind);
        // Exactly one of links 74 to 81 is highlighted, the chosen one in (158, 201, 251) and
        // every other in (236, 236, 236).
        for (int n = 74; n <= 81; ++n)
            EXPECT_EQ(Control<HyperLinker>(QStringLiteral("超级链接框%1").arg(n).toUtf8().constData())
                          ->Background(),
                      n == c.link ? QColor(158, 201, 251) : QColor(236, 236, 236))
                << n;
        ASSERT_NO_FATAL_FAILURE(ExpectGridShowsTheBoxes());
        // Row k + 1 shows history entry k: row 2 shows history.at(1).period, down to row 100 for
        // entry 99, and column 6 is filled on each of those rows.
        for (int k = 1; k <= 99; ++k) {
            ASSERT_EQ(grid()->CellText(k + 1, 0).toStdString(), history.at(k).period) << k;
            ASSERT_FALSE(grid()->CellText(k + 1, 6).isEmpty()) << k;
        }
    }
}

TEST_F(CustomPageTest, SavedAlgorithmsComeBackDeleteAndClearRewriteTheStore) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    SaveAs("同名", "[1]", "[2]", "[3]");
    // The same name is saved twice and both rows are kept in save order, so names need not be
    // unique.
    SaveAs("同名", "[4]+[5]", "[6]", "[7]*[8]");
    ASSERT_TRUE(StoreExists());
    EXPECT_TRUE(messages_->ShownBoxes().empty());
    EXPECT_EQ(list()->RowCount(), 2);
    const std::vector<CustomAlgorithm> saved = {{"同名", "[1]|[2]|[3]"}, {"同名", "[4]+[5]|[6]|[7]*[8]"}};
    // LoadStoreFile reads the file without the program, confirming what actually reached the disk.
    EXPECT_EQ(LoadStoreFile(storePath_).rows, saved);

    // Another run with the same store shows the rows once switched on.
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    // The second StartEnabled resets the first program, so these rows can only have come from the
    // store file.
    ASSERT_EQ(list()->RowCount(), 2);
    EXPECT_EQ(list()->CellText(0, 0), ToQString("同名"));
    EXPECT_EQ(list()->CellText(1, 4), ToQString("[4]+[5]|[6]|[7]*[8]"));

    // Choosing a row loads it into the boxes and redraws the grid from it.
    Control<QLineEdit>("编辑框8")->setText(ToQString("别的"));
    list()->SetCurrentRow(0);
    EXPECT_EQ(program_->Custom().SelectedRow(), 0);
    EXPECT_EQ(Control<QLineEdit>("编辑框8")->text(), ToQString("同名"));
    EXPECT_EQ(Formulas(), (std::array<std::string, 3>{"[1]", "[2]", "[3]"}));
    ExpectGridShowsTheBoxes();

    // 删除选中 asks first: Cancel keeps the row, OK removes it from the list and the store.
    messages_->SetNextAnswers({Answer::Cancel});
    Click("超级链接框87");
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
    const MessageBoxes::Shown& ask = messages_->ShownBoxes()[0];
    EXPECT_EQ(ask.title, ToQString("信息："));
    EXPECT_EQ(ask.text, ToQString("确定删除吗？"));
    EXPECT_EQ(ask.icon, MessageBoxes::Icon::None);
    EXPECT_EQ(ask.buttons, MessageBoxes::Buttons::OkCancel);
    EXPECT_EQ(list()->RowCount(), 2);
    EXPECT_EQ(LoadStoreFile(storePath_).rows.size(), 2u);

    // With Ok the current row 0 goes, leaving only the second save, in the list and in the file.
    messages_->SetNextAnswers({Answer::Ok});
    Click("超级链接框87");
    ASSERT_EQ(list()->RowCount(), 1);
    EXPECT_EQ(list()->CellText(0, 4), ToQString("[4]+[5]|[6]|[7]*[8]"));
    EXPECT_EQ(LoadStoreFile(storePath_).rows, std::vector<CustomAlgorithm>{saved[1]});

    // A right press on a row makes it current and opens the menu there; its delete does not ask.
    messages_->ClearShown();
    // With no current row SelectedRow is -1, so the 0 seen afterwards can only come from the right
    // press.
    list()->setCurrentItem(nullptr);
    ASSERT_EQ(program_->Custom().SelectedRow(), -1);
    const QPoint rowPoint = list()->visualItemRect(list()->topLevelItem(0)).center();
    QTest::mousePress(list()->viewport(), Qt::RightButton, {}, rowPoint);
    // Let go, or QTest keeps the button held for every later test's mouse events.
    QTest::mouseRelease(list()->viewport(), Qt::RightButton, {}, rowPoint);
    EXPECT_EQ(program_->Custom().SelectedRow(), 0);
    EXPECT_TRUE(window().AlgorithmMenu()->isVisible());
    // The menu is hidden before its action is triggered so it does not stay open into the later
    // steps; the action deletes row 0, made current by the press.
    window().AlgorithmMenu()->hide();
    window().DeleteAlgorithmAction()->trigger();
    EXPECT_TRUE(messages_->ShownBoxes().empty());
    EXPECT_EQ(list()->RowCount(), 0);
    EXPECT_TRUE(LoadStoreFile(storePath_).rows.empty());

    // Clearing asks, then leaves an empty store; the next run starts empty.
    SaveAs("甲", "[1]", "[2]", "[3]");
    // Cancel keeps the single row; the Ok that follows empties the list.
    messages_->SetNextAnswers({Answer::Cancel});
    window().ClearAlgorithmsAction()->trigger();
    EXPECT_EQ(list()->RowCount(), 1);
    messages_->SetNextAnswers({Answer::Ok});
    window().ClearAlgorithmsAction()->trigger();
    EXPECT_EQ(list()->RowCount(), 0);
    // Clearing leaves the store file in place but with no bytes, rather than removing it.
    EXPECT_TRUE(StoreExists());
    EXPECT_TRUE(StoreBytes().isEmpty());
    // A fresh program on the emptied file starts with an empty list.
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    EXPECT_EQ(list()->RowCount(), 0);
}

// Two copies of the program on one store: what either saves, deletes or clears is applied to
// the store as it is, and both lists follow it.
TEST_F(CustomPageTest, TwoProgramsOnOneStoreLoseNothingAndBothListsFollow) {
    // The second program shares storePath_ but has its own seed, window and event map.
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    ProgramServices s = Services();
    s.algorithmStorePath = storePath_;
    s.searchSeed = 2929;
    auto other = std::make_unique<Program>(std::move(s));
    other->CreateMainWindow();
    ConnectEventMap(*other);
    QSignalSpy started(other.get(), &Program::startFinished);
    // other is started directly and waited on through its startFinished signal, bounded at 30
    // seconds.
    other->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 30000));
    QTest::mouseClick(ControlOf<QPushButton>(*other, "按钮4"), Qt::LeftButton);
    ASSERT_TRUE(other->Custom().CustomAlgorithmsEnabled());
    ReportListView* otherList = ControlOf<ReportListView>(*other, "超级列表框2");
    // Only the name and link 86 are touched in other, so its formula boxes keep whatever they
    // hold.
    auto saveInOther = [&](const std::string& name) {
        ControlOf<QLineEdit>(*other, "编辑框8")->setText(ToQString(name));
        QTest::mouseClick(ControlOf<HyperLinker>(*other, "超级链接框86"), Qt::LeftButton);
    };

    // Saves taking turns, each program saving from a list that has not yet seen the other's last.
    for (int i = 0; i < 50; ++i) {
        SaveAs(("甲" + std::to_string(i)).c_str(), "[1]", "[2]", "[3]");
        saveInOther("乙" + std::to_string(i));
    }
    EXPECT_TRUE(messages_->ShownBoxes().empty());
    const std::vector<CustomAlgorithm> stored = LoadStoreFile(storePath_).rows;
    ASSERT_EQ(stored.size(), 100u);
    // shows compares the row count, then each row's name (column 0) and text (column 4), and
    // returns false at the first mismatch so qWaitFor keeps polling.
    auto shows = [&](ReportListView* l, const std::vector<CustomAlgorithm>& rows) {
        if (l->RowCount() != static_cast<int>(rows.size())) return false;
        for (int r = 0; r < l->RowCount(); ++r)
            if (l->CellText(r, 0) != ToQString(rows[static_cast<size_t>(r)].name) ||
                l->CellText(r, 4) != ToQString(rows[static_cast<size_t>(r)].algorithmText))
                return false;
        return true;
    };
    // The lists pick up the file's changes later, so both are waited on for up to 5 seconds rather
    // than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(list(), stored) && shows(otherList, stored); }, 5000));
    EXPECT_EQ(program_->Custom().Algorithms(), stored);
    EXPECT_EQ(other->Custom().Algorithms(), stored);

    // A row chosen here stays chosen, by its name, when the other program deletes a row above
    // it; the boxes keep what they hold.
    list()->SetCurrentRow(21);
    const std::string chosen = stored[21].name;
    const auto boxes = Formulas();
    otherList->SetCurrentRow(3);
    messages_->SetNextAnswers({Answer::Ok});
    QTest::mouseClick(ControlOf<HyperLinker>(*other, "超级链接框87"), Qt::LeftButton);
    std::vector<CustomAlgorithm> afterDelete = stored;
    // The expected file is the stored rows with index 3 removed, in the same order.
    afterDelete.erase(afterDelete.begin() + 3);
    EXPECT_EQ(LoadStoreFile(storePath_).rows, afterDelete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(list(), afterDelete); }, 5000));
    // SelectedRow and the list's CurrentRow both follow the chosen name to its new index 20.
    EXPECT_EQ(program_->Custom().SelectedRow(), 20);
    EXPECT_EQ(list()->CurrentRow(), 20);
    EXPECT_EQ(program_->Custom().Algorithms()[20].name, chosen);
    EXPECT_EQ(Formulas(), boxes);

    // Clearing in one empties the other's list too; the next save there starts a new list.
    messages_->SetNextAnswers({Answer::Ok});
    // The clear runs in program_; other's list must empty without any action there.
    window().ClearAlgorithmsAction()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherList->RowCount() == 0; }, 5000));
    // A save in other after the clear gives a one-row store that program_'s list then shows.
    saveInOther("丙");
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->RowCount() == 1; }, 5000));
    EXPECT_EQ(list()->CellText(0, 0), ToQString("丙"));
    other.reset();
}

TEST_F(CustomPageTest, AnUnstorableNameIsRefusedAndNothingIsSaved) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    SaveAs("a----b", "[1]", "[2]", "[3]");
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
    // The box shows exactly the message ValidateAlgorithmName gives for the same name.
    EXPECT_EQ(messages_->ShownBoxes()[0].text.toStdString(), ValidateAlgorithmName("a----b"));
    EXPECT_EQ(list()->RowCount(), 0);
    // Refusing the name writes nothing, so the store file is never created.
    EXPECT_FALSE(StoreExists());
}

TEST_F(CustomPageTest, ADamagedStoreIsReportedAndKeptUntilTheUserSaves) {
    // Bytes that cannot be a valid store are written before the program starts.
    const QByteArray damaged("0123456789ABCDEFXYZ not a store at all");
    {
        QFile f(QString::fromStdString(storePath_));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    // A single box whose text contains "损坏" reports the damage at start.
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
    EXPECT_TRUE(messages_->ShownBoxes()[0].text.contains(ToQString("损坏")));
    EXPECT_EQ(list()->RowCount(), 0);
    // The damaged store does not stop switching on: the kind code is still 1.
    EXPECT_EQ(CustomKindCode(program_->Choices()), 1);

    // Clearing an empty list does not touch the damaged file.
    messages_->SetNextAnswers({Answer::Ok});
    // With an empty list, Ok on the clear and the 85 refresh leave the file byte for byte as
    // written.
    window().ClearAlgorithmsAction()->trigger();
    Click("超级链接框85");
    EXPECT_EQ(StoreBytes(), damaged);

    SaveAs("新", "[1]", "[2]", "[3]");
    // The first save replaces the damaged content with a readable store holding only the new row.
    EXPECT_EQ(LoadStoreFile(storePath_).rows, (std::vector<CustomAlgorithm>{{"新", "[1]|[2]|[3]"}}));
    EXPECT_EQ(list()->RowCount(), 1);
}

TEST_F(CustomPageTest, AFailedSaveIsReportedAndTakesTheRowBack) {
    // The store's folder is a plain file: nothing can be written under it.
    QFile blocker(dir_.filePath(QStringLiteral("not-a-folder")));
    // A plain file takes the folder's name, so the store path below has no folder that can hold
    // it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    storePath_ = dir_.filePath(QStringLiteral("not-a-folder/QivraData.ini")).toStdString();
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);  // the store cannot even be read
    // The start-up box is cleared so the next count reflects only the save.
    messages_->ClearShown();
    SaveAs("存不下", "[1]", "[2]", "[3]");
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
    // The save shows one box containing "保存失败" and leaves neither a list row nor an entry in
    // Algorithms.
    EXPECT_TRUE(messages_->ShownBoxes()[0].text.contains(ToQString("保存失败")));
    EXPECT_EQ(list()->RowCount(), 0);
    EXPECT_TRUE(program_->Custom().Algorithms().empty());
}

TEST_F(CustomPageTest, StatisticsFollowTheWindowAndTheKind) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    const std::vector<std::array<std::string, 3>> algorithms = {
        {"[1]", "[2]", "[3]"}, {"[1]+[8]+[9]+[12]/[8]*[6]", "[9]+[5]+2+[2]", "[1]*[9]+[5]/[2]+[10]"}};
    for (const auto& a : algorithms) SaveAs("统计", a[0].c_str(), a[1].c_str(), a[2].c_str());
    ASSERT_EQ(list()->RowCount(), 2);

    // expectStats recomputes each row with EvaluateAlgorithm on the same history and compares
    // columns 1, 2 and 3 with accuracy, hitRun and missRun formatted by QString::number.
    auto expectStats = [&](PredictionKind kind, int window) {
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            const auto stats =
                EvaluateAlgorithm(program_->State().history, Compiled(algorithms[r]), kind, window);
            ASSERT_TRUE(stats.has_value());
            EXPECT_EQ(list()->CellText(r, 1), QString::number(stats->accuracy));
            EXPECT_EQ(list()->CellText(r, 2), QString::number(stats->hitRun));
            EXPECT_EQ(list()->CellText(r, 3), QString::number(stats->missRun));
        }
    };
    // Switched on, the page starts at kind Combination with a window of 20.
    expectStats(PredictionKind::Combination, 20);

    auto* windowBox = Control<QComboBox>("组合框5");
    Click("超级链接框89");  // the hidden list drops down under the link
    EXPECT_TRUE(windowBox->view()->isVisible());
    windowBox->hidePopup();
    // setCurrentIndex alone does not emit activated, which Qt only emits for a user choice, so the
    // signal is emitted by hand for index 1.
    windowBox->setCurrentIndex(1);
    Q_EMIT windowBox->activated(1);
    // Index 1 is the 30-period window, shown in the link's caption in white text.
    EXPECT_EQ(Control<HyperLinker>("超级链接框89")->Caption(), ToQString("统计 30 期"));
    EXPECT_EQ(Control<HyperLinker>("超级链接框89")->TextColour(), QColor(255, 255, 255));
    expectStats(PredictionKind::Combination, 30);

    // A kind link redraws the grid; 刷新预测 brings the statistics to the new kind.
    ClickLink(77);
    // The kind link alone leaves the statistics as they were; link 85 recounts them for the kind
    // link 77 chose.
    Click("超级链接框85");
    expectStats(*KindAt(kCustomPageKinds, 3), 30);
}

TEST_F(CustomPageTest, WithoutHistoryTheStatisticsAreZeroAndTheGridIsLeftAlone) {
    // The fault makes the service supply no draws, so the history is empty, as the next assert
    // checks.
    service_->SetFault(1, FaultPlan{.empty = true});
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    ASSERT_TRUE(program_->State().history.empty());
    SaveAs("空", "[1]", "[2]", "[3]");
    ASSERT_EQ(list()->RowCount(), 1);
    // With no history the accuracy and miss-run cells read "0" rather than staying empty.
    EXPECT_EQ(list()->CellText(0, 1), ToQString("0"));
    EXPECT_EQ(list()->CellText(0, 3), ToQString("0"));
    Click("超级链接框85");
    ClickLink(78);
    // Refreshing and changing the kind write nothing into the grid when there is no history.
    EXPECT_TRUE(grid()->CellText(1, 4).isEmpty());
    EXPECT_TRUE(grid()->CellText(2, 6).isEmpty());
}

TEST_F(CustomPageTest, HelpAndRandomFormulas) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    Click("超级链接框84");
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
    const MessageBoxes::Shown& help = messages_->ShownBoxes()[0];
    EXPECT_EQ(help.title, ToQString("信息："));
    EXPECT_EQ(help.icon, MessageBoxes::Icon::Information);
    EXPECT_TRUE(
        help.text.startsWith(ToQString("\r\nQivra28自定义算法说明：\r\n\r\n开奖号码在软件对应符号为\r\n")));
    EXPECT_TRUE(
        help.text.contains(ToQString("\r\n6 + 1 + 1 第六期：[16] [17] [18]\r\n\r\n软件只允许使用6期数据")));
    EXPECT_TRUE(help.text.endsWith(ToQString("\r\n\r\n")));
    EXPECT_FALSE(help.text.endsWith(ToQString("\r\n\r\n\r\n")));

    // 简易算法 (the start setting) uses "+" only, 混合算法 any of the four; one count per generation.
    const QRegularExpression simple(QStringLiteral("^\\[\\d+\\](\\+\\[\\d+\\]){2,3}$"));
    const QRegularExpression mixed(QStringLiteral("^\\[\\d+\\]([-+*/]\\[\\d+\\]){2,3}$"));
    // Mode index 1 is 简易算法 and 0 is 混合算法, the same codes as generatorMode in the origins test.
    for (int mode : {1, 0}) {
        Control<QComboBox>("组合框6")->setCurrentIndex(mode);
        for (int i = 0; i < 10; ++i) {
            Click("超级链接框73");
            const auto f = Formulas();
            for (const std::string& one : f)
                ASSERT_TRUE((mode == 1 ? simple : mixed).match(QString::fromStdString(one)).hasMatch())
                    << one;
            // All three formulas of one generation hold the same number of "[" terms.
            const auto count = [](const std::string& s) { return std::count(s.begin(), s.end(), '['); };
            ASSERT_EQ(count(f[0]), count(f[1]));
            ASSERT_EQ(count(f[1]), count(f[2]));
        }
    }
    // The generated formulas are also drawn into the grid, not only written into the boxes.
    ExpectGridShowsTheBoxes();
}

TEST_F(CustomPageTest, SearchWithThresholdZeroFillsTheBoxesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    // A countdown of 200 keeps the draw far enough away for a search to be allowed.
    program_->SetCountdown(200);
    // Any formula meets a threshold of 0, so the first candidate ends the search.
    Control<QLineEdit>("编辑框9")->setText(QStringLiteral("0"));
    const auto before = Formulas();
    Click("超级链接框82");
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_EQ(Control<HyperLinker>("超级链接框82")->Caption(), ToQString("开始搜索"));
    EXPECT_NE(Formulas(), before);
    // A found algorithm fills the name box with "Qivra超神算法".
    EXPECT_EQ(Control<QLineEdit>("编辑框8")->text(), ToQString("Qivra超神算法"));
    ExpectGridShowsTheBoxes();
    EXPECT_EQ(list()->RowCount(), 0);  // the search saves nothing
}

// Beside the store each row keeps where it came from: a find saved as the search left it, with
// the search and the periods it judged; anything else as typed; rows from before as first seen.
TEST_F(CustomPageTest, SavedAlgorithmsRecordWhereTheyCameFrom) {
    // A store written without origins loads as it did and its row is first seen now.
    const CustomAlgorithm old{"旧", "[1]|[2]|[3]"};
    // The row is written with UpdateStoreFile before the program starts, so no origins file exists
    // yet.
    ASSERT_TRUE(UpdateStoreFile(storePath_, StoreChange::Add(old)).ok());
    const QByteArray storeBefore = StoreBytes();
    // seenAt is read before the start; the program's first-seen time must equal it.
    const auto seenAt = clock_->Now();
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    ASSERT_EQ(list()->RowCount(), 1);
    EXPECT_EQ(list()->CellText(0, 4), ToQString(old.algorithmText));
    // Loading the old store records its origin beside it and leaves the store bytes untouched.
    EXPECT_EQ(StoreBytes(), storeBefore);
    const auto origins = [&] {
        // Origins live in a separate file at OriginsPath next to the store; an EXPECT reports a
        // load error with its text and still returns the entries.
        const OriginsLoadResult loaded = LoadOriginsFile(OriginsPath(storePath_));
        EXPECT_TRUE(loaded.ok()) << loaded.error;
        return loaded.entries;
    };
    std::vector<OriginEntry> expected{{old, AlgorithmOrigin::FirstSeen(seenAt)}};
    EXPECT_EQ(origins(), expected);

    program_->SetCountdown(500);
    // The window and threshold are set in the choices directly rather than through their controls.
    program_->Choose([](UserChoices& c) {
        c.statsWindow = "30";
        c.searchThreshold = "0";  // the first candidate is found
    });
    Click("超级链接框82");
    ASSERT_TRUE(WaitForSearchEnd());
    const QRegularExpressionMatch m =
        QRegularExpression(ToQString("共试 (\\d+) 个")).match(Control<StatusStrip>("状态条1")->PartText(3));
    ASSERT_TRUE(m.hasMatch());
    const std::array<std::string, 3> found = Formulas();
    const UserChoices& c = program_->Choices();
    const DrawHistory& history = program_->State().history;
    // The search origin records game, kind, generator mode, criterion, threshold 0, window 30, the
    // periods of history entries 1 and 30 as numbers, and the tried count.
    const SearchOrigin search{GameNumber(c.game),
                              static_cast<int>(*c.customKind),
                              c.generatorMode,  // 0 混合算法 and 1 简易算法, as GeneratorMode
                              c.searchCriterion,
                              0,
                              30,
                              std::stoll(history.at(1).period),
                              std::stoll(history.at(30).period),
                              m.captured(1).toULongLong()};

    // Saved later, unchanged: found, as of the save.
    clock_->Set(ServiceAt(13, 14, 0));
    Control<QLineEdit>("编辑框8")->setText(ToQString("找到的"));
    Click("超级链接框86");
    expected.push_back({{"找到的", JoinAlgorithmText(found)}, AlgorithmOrigin::Found(clock_->Now(), search)});
    // One formula edited: the user's own choice.
    clock_->Set(ServiceAt(13, 15, 0));
    // Appending "+1" to the third formula makes the set differ from what the search found, so it
    // is recorded as Typed.
    SaveAs("改过的", found[0].c_str(), found[1].c_str(), (found[2] + "+1").c_str());
    expected.push_back({{"改过的", JoinAlgorithmText({found[0], found[1], found[2] + "+1"})},
                        AlgorithmOrigin::Typed(clock_->Now())});
    SaveAs("手写的", "[1]+[5]", "[9]", "[13]");
    expected.push_back({{"手写的", "[1]+[5]|[9]|[13]"}, AlgorithmOrigin::Typed(clock_->Now())});
    EXPECT_TRUE(messages_->ShownBoxes().empty());
    // Rows are old, 找到的, 改过的 and 手写的 in that order.
    ASSERT_EQ(list()->RowCount(), 4);
    EXPECT_EQ(origins(), expected);

    // Deleting and clearing keep the origins in step with the store.
    list()->SetCurrentRow(1);
    messages_->SetNextAnswers({Answer::Ok});
    Click("超级链接框87");
    ASSERT_EQ(list()->RowCount(), 3);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(origins(), expected);
    messages_->SetNextAnswers({Answer::Ok});
    window().ClearAlgorithmsAction()->trigger();
    // Clearing the list empties the origins file too.
    EXPECT_TRUE(origins().empty());
}

TEST_F(CustomPageTest, AnEndlessSearchLeavesTheWindowUsableUntilStopped) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    // A threshold of 1000 keeps this search running until it is stopped.
    program_->SetCountdown(500);
    Control<QLineEdit>("编辑框9")->setText(QStringLiteral("1000"));
    Click("超级链接框82");
    ASSERT_TRUE(program_->Custom().SearchRunning());
    EXPECT_EQ(Control<HyperLinker>("超级链接框82")->Caption(), ToQString("停止搜索"));

    // The window answers while the worker searches.
    ClickLink(79);
    EXPECT_EQ(CustomKindCode(program_->Choices()), 6);
    ExpectGridShowsTheBoxes();
    auto* status = Control<StatusStrip>("状态条1");
    // The status part gets text while the search is still running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status->PartText(3).isEmpty(); }, 5000));
    EXPECT_TRUE(program_->Custom().SearchRunning());

    // A second click on link 82 stops the search and its caption returns.
    Click("超级链接框82");
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_EQ(Control<HyperLinker>("超级链接框82")->Caption(), ToQString("开始搜索"));
    // The last candidate stays in the boxes: a generated formula of the 简易算法 kind.
    for (const std::string& f : Formulas()) EXPECT_EQ(f.find_first_of("-*/()"), std::string::npos) << f;
    EXPECT_NE(Formulas()[1], "[9]+[5]+2+[2]");
}

TEST_F(CustomPageTest, NoSearchCloseToTheDrawAndTheDrawEndsARunningOne) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    // The threshold is set first, so only the countdown can refuse the search.
    Control<QLineEdit>("编辑框9")->setText(QStringLiteral("1000"));
    // At 19 the search is refused with an information box and never starts.
    program_->SetCountdown(19);
    Click("超级链接框82");
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
    EXPECT_EQ(messages_->ShownBoxes()[0].text,
              ToQString("即将开奖了，不能进行搜索算法，请在开奖完后再进行搜索，防止软件出错"));
    EXPECT_EQ(messages_->ShownBoxes()[0].icon, MessageBoxes::Icon::Information);
    EXPECT_FALSE(program_->Custom().SearchRunning());
    EXPECT_EQ(Control<HyperLinker>("超级链接框82")->Caption(), ToQString("开始搜索"));

    // At 500 the same click starts the search.
    program_->SetCountdown(500);
    Click("超级链接框82");
    ASSERT_TRUE(program_->Custom().SearchRunning());
    window().Clock()->stop();    // no tick refreshes under the test
    program_->SetCountdown(-1);  // the draw is due: 标签7 would read 开奖中
    // The search ends without a click once the draw is due.
    ASSERT_TRUE(WaitForSearchEnd(5000));
    EXPECT_EQ(Control<HyperLinker>("超级链接框82")->Caption(), ToQString("开始搜索"));
}

TEST_F(CustomPageTest, EndingTheProgramDuringASearchIsSafe) {
    ASSERT_NO_FATAL_FAILURE(StartEnabled());
    program_->SetCountdown(500);
    Control<QLineEdit>("编辑框9")->setText(QStringLiteral("1000"));
    Click("超级链接框82");
    ASSERT_TRUE(program_->Custom().SearchRunning());
    // The short wait lets the worker get going before the program is destroyed under it.
    QTest::qWait(50);
    program_.reset();
    QTest::qWait(50);  // anything the worker posted arrives to nobody
}

}  // namespace
}  // namespace qivra::testing
