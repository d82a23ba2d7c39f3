// Choices kept between runs: every kept choice survives a restart, a first start shows the
// layout's states, a damaged file is reported and left alone until the user changes something,
// values out of range are skipped one by one, and the restore costs no extra refresh.
#include "app/kept_choices.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <atomic>

#include "program_fixture.hpp"
#include "ui/controls.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/qt_text.hpp"

namespace qivra::testing {
namespace {

// The background a link box reports while it is the selected one; the tests compare Background()
// with it exactly, so it has to match the colour the link box paints.
const QColor kChosen(158, 201, 251);

// Each test runs the program on services whose kept-choices file and algorithm store both lie in
// keptDir_, so every Restart reads what the instance before it left there.
class KeptChoicesTest : public ProgramFixture {
protected:
    // Starts from the fixture's Services() and points both paths at this test's files. Restart and
    // the second program in the two-program test both use it, so they share one kept file.
    ProgramServices KeptServices() {
        ProgramServices s = Services();
        s.keptChoicesPath = KeptChoicesPath().toStdString();
        s.algorithmStorePath = keptDir_.filePath(QStringLiteral("QivraData.ini")).toStdString();
        return s;
    }
    // Resetting program_ first ends the old instance before the new one is built on the same file,
    // so two copies of the main program never overlap here. The ASSERTs inside return early from
    // this void function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Restart() {
        program_.reset();
        program_ = std::make_unique<Program>(KeptServices());
        program_->CreateMainWindow();
        ConnectEventMap(*program_);
        ASSERT_TRUE(RunStart());
        ASSERT_TRUE(WaitForRefresh());
    }
    // Creates the folder the path needs, then truncates, so the file holds exactly the given
    // bytes; tests use it to plant hand-written or damaged content before a Restart.
    void WriteFile(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(KeptChoicesPath()).absolutePath());
        QFile f(KeptChoicesPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // QByteArray().
    QByteArray ReadFile() {
        QFile f(KeptChoicesPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    const MainWindowView& v() { return window().View(); }
    // Part 1 of the status bar is where a damaged or unreadable kept file is reported; an empty
    // text means nothing was reported.
    QString StatusLine() { return v().status->PartText(1); }
};

// One kept choice: change makes it the way a user would, and check looks for it after a restart.
// All changes run first and all checks after a single restart, so no row may undo another.
struct KeptRow {
    const char* choice;
    std::function<void()> change;  // as the user does it
    std::function<void()> check;   // after a restart
};

// The first Restart starts a program on a path that holds no file yet.
TEST_F(KeptChoicesTest, EveryKeptChoiceSurvivesARestart) {
    ASSERT_NO_FATAL_FAILURE(Restart());
    const KeptRow rows[] = {
        {"game",
         [&] {
             // What a pick in the list does: the item becomes current, then "item chosen".
             v().game->setCurrentIndex(0);
             Q_EMIT v().game->activated(0);
         },
         [&] {
             EXPECT_EQ(v().game->currentIndex(), 0);
             // The caption proves the restored game was applied to the program, not only that the
             // combo box index was set.
             EXPECT_TRUE(v().caption->text().startsWith(ToQString("幸运28 第")));
         }},
        {"开奖提示", [&] { v().announceDraws->click(); },
         [&] { EXPECT_TRUE(v().announceDraws->isChecked()); }},
        {"提示音", [&] { v().promptSounds->click(); }, [&] { EXPECT_TRUE(v().promptSounds->isChecked()); }},
        {"marking metric", [&] { v().markMetric->setCurrentIndex(4); },
         [&] { EXPECT_EQ(v().markMetric->currentIndex(), 4); }},
        {"marking comparison", [&] { v().markComparison->setCurrentIndex(3); },
         [&] { EXPECT_EQ(v().markComparison->currentIndex(), 3); }},
        {"marking threshold", [&] { v().markThreshold->setText(QStringLiteral("65")); },
         [&] { EXPECT_EQ(v().markThreshold->text(), QStringLiteral("65")); }},
        {"marking colour", [&] { v().markColour->SetColour(QColor(0, 128, 0)); },
         [&] { EXPECT_EQ(v().markColour->colour(), QColor(0, 128, 0)); }},
        {"开启自动标记", [&] { v().autoMark->click(); }, [&] { EXPECT_FALSE(v().autoMark->isChecked()); }},
        {"marking periods", [&] { v().namedStatsWindow->setCurrentIndex(3); },
         [&] { EXPECT_EQ(v().namedStatsWindow->currentText(), QStringLiteral("50")); }},
        {"alarm threshold", [&] { v().streakThreshold->setText(QStringLiteral("5")); },
         [&] { EXPECT_EQ(v().streakThreshold->text(), QStringLiteral("5")); }},
        {"alarm sound", [&] { v().streakSound->click(); },
         [&] { EXPECT_FALSE(v().streakSound->isChecked()); }},
        {"alarm balloon", [&] { v().streakBalloon->click(); },
         [&] { EXPECT_FALSE(v().streakBalloon->isChecked()); }},
        {"alarm families",
         [&] {
             // Clicking families 0, 3 and 6 unticks them, because the check below expects every
             // other family ticked, which means all seven start ticked.
             for (int i : {0, 3, 6}) v().streakFamilies[static_cast<size_t>(i)]->click();
             v().streakPairs->click();
         },
         [&] {
             // All seven are checked, so untouched families must come back ticked too, not only
             // the three that changed.
             for (int i = 0; i < 7; ++i)
                 EXPECT_EQ(v().streakFamilies[static_cast<size_t>(i)]->isChecked(),
                           i != 0 && i != 3 && i != 6)
                     << i;
             EXPECT_FALSE(v().streakPairs->isChecked());
         }},
        {"custom periods",
         [&] {
             // As with the game, it is the activated signal that makes the program take the new
             // periods; the check sees link box 89's caption follow it.
             v().statsWindow->setCurrentIndex(7);
             Q_EMIT v().statsWindow->activated(7);
         },
         [&] {
             EXPECT_EQ(v().statsWindow->currentText(), QStringLiteral("90"));
             EXPECT_EQ(LinkBox(89)->Caption(), ToQString("统计 90 期"));
         }},
        {"generator mode", [&] { v().generatorMode->setCurrentIndex(0); },
         [&] { EXPECT_EQ(v().generatorMode->currentIndex(), 0); }},
        {"search criterion", [&] { v().searchCriterion->setCurrentIndex(2); },
         [&] { EXPECT_EQ(v().searchCriterion->currentIndex(), 2); }},
        {"search threshold", [&] { v().searchThreshold->setText(QStringLiteral("9")); },
         [&] { EXPECT_EQ(v().searchThreshold->text(), QStringLiteral("9")); }},
        {"custom kind",
         [&] {
             // The kind can only be picked once the custom page is switched on.
             program_->Custom().EnableCustomAlgorithms();
             program_->Custom().SelectCustomKind(*KindAt(kCustomPageKinds, 4));
         },
         [&] {
             // After the restart the kept kind waits: the code stays 0 until the page is switched
             // on, then reads 5. KindAt index 4 gives code 5, and links 74 to 81 carry codes n −
             // 73, so box 78 is the only one that should show kChosen.
             EXPECT_EQ(CustomKindCode(program_->Choices()), 0) << "not before the page is switched on";
             program_->Custom().EnableCustomAlgorithms();
             EXPECT_EQ(CustomKindCode(program_->Choices()), 5);
             for (int n = 74; n <= 81; ++n) EXPECT_EQ(LinkBox(n)->Background() == kChosen, n == 78) << n;
         }},
        {"significance play type and periods",
         [&] {
             // Both lists need their activated signal for the program to act, just as the game
             // list does.
             v().significanceKind->setCurrentIndex(2);
             Q_EMIT v().significanceKind->activated(2);
             v().significanceWindow->setCurrentIndex(0);
             Q_EMIT v().significanceWindow->activated(0);
         },
         [&] {
             EXPECT_EQ(v().significanceKind->currentIndex(), 2);
             EXPECT_EQ(v().significanceWindow->currentText(), QStringLiteral("20"));
         }},
        {"window position", [&] { window().move(40, 30); },
         [&] { EXPECT_EQ(window().pos(), QPoint(40, 30)); }},
    };
    // Every change is made before the snapshot; SCOPED_TRACE names the row in any failure it
    // raises.
    for (const KeptRow& row : rows) {
        SCOPED_TRACE(row.choice);
        row.change();
    }
    // The snapshot taken before the restart lets the comparison below catch choices that no row
    // checks.
    const UserChoices before = program_->Choices();
    ASSERT_NO_FATAL_FAILURE(Restart());
    // A file written by the program itself must read back without any status report.
    EXPECT_TRUE(StatusLine().isEmpty());
    for (const KeptRow& row : rows) {
        SCOPED_TRACE(row.choice);
        row.check();
    }
    EXPECT_TRUE(SameKeptChoices(program_->Choices(), before));
}

TEST_F(KeptChoicesTest, AFirstStartShowsTheInitialStatesAndWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Restart());
    // With no file, the choices equal a default-constructed UserChoices.
    EXPECT_EQ(program_->Choices(), UserChoices{});
    // The initial stats window shows 20 in link box 89's caption.
    EXPECT_EQ(LinkBox(89)->Caption(), ToQString("统计 20 期"));
    EXPECT_TRUE(StatusLine().isEmpty());
    // Refreshes and program-made changes are not the user's.
    RefreshAndWait();
    // Destroying the program is the last point at which it could write, and the file must still
    // not exist: neither the start, the restore nor the refresh counts as a user change.
    program_.reset();
    EXPECT_FALSE(QFile::exists(KeptChoicesPath()));
}

TEST_F(KeptChoicesTest, ADamagedFileGivesTheInitialStatesAndIsReplacedOnlyByTheUsersChange) {
    // Three kinds of damage: raw bytes with an explicit length so the embedded zero bytes are
    // kept, a well-formed file without the program's keys, and a file with a format key but an
    // unclosed section.
    const QByteArray cases[] = {
        QByteArray("\x00\x01\xff\xfe garbage \x00", 14),
        QByteArray("[General]\nsomeOtherProgram=1\n"),
        QByteArray("[General]\nformat=1\ngame=0\n[unclosed\nmarking/threshold=50\n"),
    };
    for (const QByteArray& damage : cases) {
        SCOPED_TRACE(damage.toStdString());
        ASSERT_NO_FATAL_FAILURE(WriteFile(damage));
        ASSERT_NO_FATAL_FAILURE(Restart());
        EXPECT_EQ(program_->Choices(), UserChoices{});
        // The status part must use plain text, so neither the message nor anything taken from the
        // file can be read as markup.
        EXPECT_EQ(StatusLine(), ToQString("设置文件已损坏，用初始设置"));
        EXPECT_EQ(v().status->Part(1)->textFormat(), Qt::PlainText);
        RefreshAndWait();
        program_.reset();
        // After a refresh and a shutdown the damaged file is still unchanged, byte for byte.
        EXPECT_EQ(ReadFile(), damage) << "left as it was";

        // This restart still meets the damaged file; the user's change that follows replaces it,
        // and the next start reads it without a report.
        ASSERT_NO_FATAL_FAILURE(Restart());
        v().markThreshold->setText(QStringLiteral("70"));
        ASSERT_NO_FATAL_FAILURE(Restart());
        EXPECT_TRUE(StatusLine().isEmpty());
        EXPECT_EQ(v().markThreshold->text(), QStringLiteral("70"));
        // The choice holds the threshold as text, here "70".
        EXPECT_EQ(program_->Choices().markThreshold, "70");
    }
}

TEST_F(KeptChoicesTest, AnUnreadableFileIsReportedAndNothingBreaks) {
    // A folder where the file should be: no user can read it as a file.
    ASSERT_TRUE(QDir().mkpath(KeptChoicesPath()));
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(program_->Choices(), UserChoices{});
    // This message differs from the one for a damaged file, so the two failures stay apart for the
    // user.
    EXPECT_EQ(StatusLine(), ToQString("设置文件无法读取，用初始设置"));
    v().markThreshold->setText(QStringLiteral("70"));  // cannot be written: said on stderr, nothing else
    // The failed write does not stop the program from taking the change in memory.
    EXPECT_EQ(program_->Choices().markThreshold, "70");
}

TEST_F(KeptChoicesTest, ValuesOutOfRangeAreIgnoredEachAlone) {
    // Each key is judged on its own. Whatever the expected set below does not name has to stay at
    // its default, so every value not listed there is refused, while the accepted keys in the same
    // sections still apply.
    ASSERT_NO_FATAL_FAILURE(WriteFile(QByteArray(
        "[General]\nformat=1\ngame=7\n"
        "[marking]\nmetric=2x\nthreshold=<b>9</b>\nperiods=55\ncolour=#00ff00\nauto=yes\ncomparison=1\n"
        "[alarm]\nthreshold=4\nfamily1=yes\nfamily2=false\nsound=\n"
        "[custom]\nperiods=90\nkind=9\ngenerator=-1\ncriterion=3\nthreshold=99999999999\n"
        "[window]\nx=100000\ny=5\n")));
    ASSERT_NO_FATAL_FAILURE(Restart());
    // The expected set is a default UserChoices with only the accepted values set; family2 in the
    // file lands at index 1, so the file numbers families from 1.
    UserChoices expected;
    expected.markColour = Rgb{0, 255, 0};
    expected.markComparison = 1;
    expected.streakThreshold = "4";
    expected.streakFamilies[1] = false;
    expected.statsWindow = "90";
    expected.searchCriterion = 3;
    EXPECT_EQ(program_->Choices(), expected);
    // The threshold written as markup is refused, so the field keeps its initial "80".
    EXPECT_EQ(v().markThreshold->text(), QStringLiteral("80"));
    EXPECT_EQ(v().statsWindow->currentText(), QStringLiteral("90"));
    // x=100000 is refused, so the window is not placed at the kept position.
    EXPECT_NE(window().pos(), QPoint(100000, 5));
    // Unlike a damaged file, refused values are skipped without any status report.
    EXPECT_TRUE(StatusLine().isEmpty());
}

TEST_F(KeptChoicesTest, TheEarlyMorningGameIsShownButTheKeptGameStays) {
    UserChoices kept;
    kept.game = GameIndex::Pc28;
    // A nullopt position writes a file that holds the game but no window place.
    ASSERT_TRUE(WriteKeptChoices(KeptChoicesPath(), kept, std::nullopt));
    clock_->Set(ServiceAt(7, 30, 0));
    ASSERT_NO_FATAL_FAILURE(Restart());
    // At 07:30 service time the program shows Canada28 even though Pc28 is kept.
    EXPECT_EQ(v().game->currentIndex(), GameNumber(GameIndex::Canada28));
    // The write that the threshold change causes must carry the kept game, not the one on screen.
    v().markThreshold->setText(QStringLiteral("70"));  // written, with the user's game
    program_.reset();
    // Reading the file back against defaults shows the kept game is still Pc28.
    EXPECT_EQ(ReadKeptChoices(KeptChoicesPath(), UserChoices{}).choices.game, GameIndex::Pc28);

    // At 13:00 the kept game shows again, and the threshold the morning run wrote came through.
    clock_->Set(ServiceAt(13, 0, 0));
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(v().game->currentIndex(), GameNumber(GameIndex::Pc28));
    EXPECT_EQ(v().markThreshold->text(), QStringLiteral("70"));
}

TEST_F(KeptChoicesTest, TwoProgramsChangingDifferentChoicesKeepBoth) {
    // Both instances start from the same file, which holds a marking threshold of 60.
    ASSERT_NO_FATAL_FAILURE(WriteFile(QByteArray("[General]\nformat=1\n[marking]\nthreshold=60\n")));
    ASSERT_NO_FATAL_FAILURE(Restart());
    // A second copy of the program, started on the same file before the first changes anything.
    auto other = std::make_unique<Program>(KeptServices());
    other->CreateMainWindow();
    ConnectEventMap(*other);
    // The spy exists before Start so startFinished cannot be missed; the wait allows up to 30
    // seconds.
    QSignalSpy started(other.get(), &Program::startFinished);
    other->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() > 0; }, 30000));
    const MainWindowView& otherView = other->Window()->View();

    // The two instances change different choices in turn. The restart must show all four, so
    // neither instance's write may drop a choice the other changed after it read the file.
    v().markThreshold->setText(QStringLiteral("70"));
    otherView.streakThreshold->setText(QStringLiteral("5"));
    otherView.promptSounds->click();
    v().generatorMode->setCurrentIndex(0);
    // The second instance ends before the restart, so the new program reads the file both have
    // written.
    other.reset();
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_TRUE(StatusLine().isEmpty());
    EXPECT_EQ(v().markThreshold->text(), QStringLiteral("70"));
    EXPECT_EQ(v().streakThreshold->text(), QStringLiteral("5"));
    EXPECT_TRUE(v().promptSounds->isChecked());
    EXPECT_EQ(v().generatorMode->currentIndex(), 0);

    // A damaged file is still replaced whole by the next change, whoever makes it.
    ASSERT_NO_FATAL_FAILURE(WriteFile(QByteArray("[General]\nsomeOtherProgram=1\n")));
    // The change is made while the damaged bytes sit in the file, and the file is then read
    // straight away.
    v().streakThreshold->setText(QStringLiteral("6"));
    const KeptChoices read = ReadKeptChoices(KeptChoicesPath(), UserChoices{});
    // Read means the file parsed without damage; it holds the earlier 70 as well as the new 6, so
    // the write put back the program's whole set of choices.
    EXPECT_EQ(read.state, KeptFileState::Read);
    EXPECT_EQ(read.choices.markThreshold, "70");
    EXPECT_EQ(read.choices.streakThreshold, "6");
}

TEST_F(KeptChoicesTest, RestoredChoicesCostOneRefresh) {
    // shared_ptr keeps the counter alive for the callback for as long as the service holds it;
    // atomic so the test can read it while the service logs.
    auto feedRequests = std::make_shared<std::atomic<int>>(0);
    // The fixture's service is stopped and replaced by one that logs each request, so feed
    // requests can be counted.
    service_->Stop();
    ResultsService::Options options;
    options.requestLog = [feedRequests](const std::string& line) {
        // Every request line without "/qivra/config" counts as a feed request.
        if (line.find("/qivra/config") == std::string::npos) ++*feedRequests;
    };
    service_ = std::make_unique<ResultsService>(options);
    std::shared_ptr<ManualClock> clock = clock_;
    // The new service reads the fixture's manual clock through a shared_ptr copy, so the lambda
    // does not depend on the fixture member.
    service_->SetClock([clock] { return clock->Now(); });
    ASSERT_GT(service_->Start(), 0);

    // Each of these kept choices could trigger a refresh of its own if the restore applied it as a
    // separate change.
    UserChoices kept;
    kept.game = GameIndex::Pc28;
    kept.announceDraws = true;
    kept.namedStatsWindow = "40";
    kept.statsWindow = "60";
    kept.startCustomKind = *KindAt(kCustomPageKinds, 2);
    kept.streakFamilies = {false, true, false, true, false, true, false};
    kept.searchThreshold = "11";
    ASSERT_TRUE(WriteKeptChoices(KeptChoicesPath(), kept, QPoint(10, 10)));

    // Built by hand instead of with Restart so the refresh spy is attached before the start runs.
    program_ = std::make_unique<Program>(KeptServices());
    program_->CreateMainWindow();
    ConnectEventMap(*program_);
    QSignalSpy refreshes(program_.get(), &Program::refreshFinished);
    ASSERT_TRUE(RunStart());
    // Waits for a finished refresh with none in flight, then 200 ms more, so a late second refresh
    // would still be counted.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return refreshes.count() > 0 && !program_->RefreshInFlight(); }, 20000));
    QTest::qWait(200);
    // Exactly one refresh and one feed request: restoring the whole set costs no more than an
    // ordinary start.
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_EQ(feedRequests->load(), 1);
    EXPECT_TRUE(SameKeptChoices(program_->Choices(), kept));
    EXPECT_TRUE(v().caption->text().startsWith(ToQString("幸运28 第")));
}

}  // namespace
}  // namespace qivra::testing
