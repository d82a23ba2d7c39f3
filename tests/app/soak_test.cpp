// A day of each game against the local service, the clock moved a second per tick as the
// program's timer would: every draw is shown when due, and the program's memory, descriptors
// and threads stay where they were after the first hour, through searches, the streak alarm
// and the draw popups.
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "alerts/sounds.hpp"
#include "core/text.hpp"
#include "program_fixture.hpp"

namespace qivra::testing {
namespace {

class Silence final : public SoundPlayer {
public:
    void PlaySoundBytes(std::span<const uint8_t>, bool) override {}
};

struct Resources {
    long residentKb = 0;  // now, not the peak
    int descriptors = 0;
    int threads = 0;
};

int EntriesOf(const char* dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

Resources Measure() {
    Resources r;
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    r.residentKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    r.descriptors = EntriesOf("/proc/self/fd");
    r.threads = EntriesOf("/proc/self/task");
    return r;
}

// Measured once the process is at rest: a fetch's worker ends just after its body is
// delivered, Qt's pool threads idle for a while, and the service lets an idle keep-alive
// connection go after five seconds, so the counts settle once nothing has changed for longer.
Resources MeasureAtRest() {
    using namespace std::chrono;
    // Qt's shared pool keeps idle threads for half a minute; let them go now.
    QThreadPool::globalInstance()->waitForDone();
    Resources seen = Measure();
    auto since = steady_clock::now();
    const bool settled = QTest::qWaitFor(
        [&] {
            const Resources now = Measure();
            if (now.descriptors != seen.descriptors || now.threads != seen.threads) {
                seen = now;
                since = steady_clock::now();
            }
            return steady_clock::now() - since > seconds(6);
        },
        60000);
    EXPECT_TRUE(settled) << "descriptors or threads kept changing";
    return Measure();
}

// Seconds since midnight of a draw's time text ("HH:MM:SS" or "HH:MM").
int SecondOfDay(const std::string& time) {
    const int h = IntegerValue(time.substr(0, 2));
    const int m = time.size() >= 5 ? IntegerValue(time.substr(3, 2)) : 0;
    const int s = time.size() >= 8 ? IntegerValue(time.substr(6, 2)) : 0;
    return h * 3600 + m * 60 + s;
}

std::string NewestPeriodOf(const std::string& feed) { return feed.substr(0, feed.find('-')); }

#ifdef QIVRA_SANITIZED
// Instrumented code runs many times slower and its allocator keeps freed memory in quarantine,
// so resident memory says nothing there: three hours of one game and the night and morning of
// the other (whose draws start at 09:00) check the rest.
constexpr int kCanadaSeconds = 3 * 3600;
constexpr int kPcSeconds = 12 * 3600;
constexpr bool kCheckMemory = false;
#else
constexpr int kCanadaSeconds = 24 * 3600;
constexpr int kPcSeconds = 24 * 3600;
constexpr bool kCheckMemory = true;
#endif

class Soak : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        soundPlayer_ = &silence_;
    }

    // One second of the program's clock; a refresh it starts is waited for, and a new draw
    // is checked against its due time.
    void Tick() {
        clock_->Advance(std::chrono::seconds(1));
        program_->ClockTick();
        if (!program_->RefreshInFlight()) return;
        ASSERT_TRUE(WaitForRefresh());
        const DrawHistory& h = program_->State().history;
        if (h.empty() || h.newest().period == lastPeriod_) return;
        if (!lastPeriod_.empty()) {
            EXPECT_EQ(std::stoll(h.newest().period), std::stoll(lastPeriod_) + 1) << "a draw was skipped";
            ++drawsShown_;
        }
        lastPeriod_ = h.newest().period;
        const int lateness = (FeedSecondOfDay(clock_->Now()) - SecondOfDay(h.newest().time) + 86400) % 86400;
        maxLateness_ = std::max(maxLateness_, lateness);
    }

    void Run(int seconds, const std::function<void(int)>& atHour = {}) {
        for (int s = 1; s <= seconds; ++s) {
            Tick();
            if (::testing::Test::HasFatalFailure()) return;
            if (atHour && s % 3600 == 0) atHour(s / 3600);
        }
    }

    // Started right after a refresh, when the draw is far enough away for the page to accept it.
    void StartSearch() {
        while (program_->State().drawClock.Countdown() < 60) Tick();
        program_->Custom().StartSearch();
        ASSERT_TRUE(program_->Custom().SearchRunning());
    }
    void StopSearch() {
        if (program_->Custom().SearchRunning()) program_->Custom().StartSearch();  // its caption now stops it
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->Custom().SearchRunning(); }, 20000));
    }

    Silence silence_;
    std::string lastPeriod_;
    int drawsShown_ = 0;
    int maxLateness_ = 0;
};

TEST_F(Soak, ADayOfEachGameKeepsMemoryDescriptorsAndThreads) {
    const auto realStart = std::chrono::steady_clock::now();
    clock_->Set(ServiceAt(0, 0, 30));
    StartAndWaitForFirstRefresh();
    ASSERT_EQ(program_->Choices().game, GameIndex::Canada28);          // before 09:00 the program picks it
    QTest::mouseClick(Control<QCheckBox>("选择框1"), Qt::LeftButton);  // the draw popup
    QTest::mouseClick(Control<QPushButton>("按钮4"), Qt::LeftButton);  // custom algorithms
    ASSERT_TRUE(program_->Custom().CustomAlgorithmsEnabled());
    // A threshold no window reaches: the search runs until it is stopped.
    program_->Choose([](UserChoices& c) {
        c.searchCriterion = 0;
        c.searchThreshold = "999";
    });
    lastPeriod_ = program_->State().history.newest().period;

    // The first hour warms every path once: a search, the alarm window, popups.
    StartSearch();
    Run(600);
    StopSearch();
    program_->Alerts().OpenStreakAlarm();
    Run(600);
    program_->Alerts().CloseStreakAlarm();
    Run(3600 - 1200);
    ASSERT_FALSE(HasFatalFailure());
    program_->Alerts().CloseDrawPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->Alerts().Popup(); }, 1000));
    const Resources first = MeasureAtRest();

    // The rest of the day: a search in some hours, the alarm window open in others.
    auto hourly = [&](int hour) {
        if (hour % 6 == 1) StartSearch();
        if (hour % 6 == 2) StopSearch();
        if (hour % 6 == 3) program_->Alerts().OpenStreakAlarm();
        if (hour % 6 == 5) program_->Alerts().CloseStreakAlarm();
    };
    Run(kCanadaSeconds - 3600, hourly);
    ASSERT_FALSE(HasFatalFailure());
    StopSearch();
    program_->Alerts().CloseStreakAlarm();
    const int canadaDraws = drawsShown_;
    EXPECT_EQ(lastPeriod_, NewestPeriodOf(service_->FeedText(GameNumber(GameIndex::Canada28))))
        << "the newest draw is shown";

    // A whole day of the other game, from midnight: the night has no draws.
    while (FeedSecondOfDay(clock_->Now()) >= 3600) Tick();
    QSignalSpy spy(program_.get(), &Program::refreshFinished);
    Control<QComboBox>("组合框1")->setCurrentIndex(GameNumber(GameIndex::Pc28));
    Q_EMIT Control<QComboBox>("组合框1")->activated(GameNumber(GameIndex::Pc28));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0 && !program_->RefreshInFlight(); }, 20000));
    lastPeriod_ = program_->State().history.newest().period;
    drawsShown_ = 0;
    Run(kPcSeconds, hourly);
    ASSERT_FALSE(HasFatalFailure());
    StopSearch();
    program_->Alerts().CloseStreakAlarm();
    program_->Alerts().CloseDrawPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->Alerts().Popup(); }, 1000));
    const int pcDraws = drawsShown_;
    EXPECT_EQ(lastPeriod_, NewestPeriodOf(service_->FeedText(GameNumber(GameIndex::Pc28))))
        << "the newest draw is shown";

    const Resources last = MeasureAtRest();
    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    std::printf(
        "soak: %d + %d draws, latest shown %d s after due; RSS %ld -> %ld kB, fds %d -> %d, threads %d -> "
        "%d; %.1f s real\n",
        canadaDraws, pcDraws, maxLateness_, first.residentKb, last.residentKb, first.descriptors,
        last.descriptors, first.threads, last.threads, realSeconds);
    RecordProperty("rss_first_kb", static_cast<int>(first.residentKb));
    RecordProperty("rss_last_kb", static_cast<int>(last.residentKb));

    if (kCanadaSeconds == 24 * 3600) {
        EXPECT_GE(canadaDraws, 24 * 3600 / 210);
        EXPECT_EQ(pcDraws, 180);  // every five minutes from 09:00 to 23:55
    }
    // Shown within half a minute of the due time: the program asks 20 s after it.
    EXPECT_LE(maxLateness_, 30);
    if (kCheckMemory) {
        EXPECT_LE(last.residentKb - first.residentKb, 5 * 1024) << "kB";
    }
    EXPECT_EQ(last.descriptors, first.descriptors);
    EXPECT_EQ(last.threads, first.threads);
}

}  // namespace
}  // namespace qivra::testing
