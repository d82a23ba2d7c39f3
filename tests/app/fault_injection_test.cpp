// The program against a results service that misbehaves: refused connections, time-outs, error
// statuses, empty, garbage, cut-off, oversized and dribbled bodies, at start-up and on refresh.
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <fstream>
#include <string>

#include "net/http_session.hpp"
#include "program_fixture.hpp"
#include "ui/egrid.hpp"

namespace qivra::testing {
namespace {

using Answer = MessageBoxes::Answer;

const char kUnreachable[] = "连接服务器失败，关闭杀毒后重试或者检查网络是否连接";

// A time-out the tests can wait for; the service's delay goes past it.
constexpr int kShortTimeoutSeconds = 1;
constexpr int kPastTheTimeoutSeconds = 4;

// The peak resident size since the last reset. The lifetime peak (getrusage) is no measure:
// an earlier test that peaked higher hides whatever this one does.
class PeakRss {
public:
    // Resets the kernel's high-water mark to the current resident size.
    PeakRss() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        resetOk_ = static_cast<bool>(clear);
        baseKb_ = Field("VmRSS:");
    }
    bool Usable() const { return resetOk_ && baseKb_ > 0; }
    // How far the peak rose above the resident size at the reset.
    long RiseKb() const { return Field("VmHWM:") - baseKb_; }

private:
    static long Field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
        return -1;
    }
    bool resetOk_ = false;
    long baseKb_ = -1;
};

// The body is refused at its cap, not read whole and then thrown away: far less than the
// 100 MB the service sends.
#ifdef QIVRA_SANITIZED
// The sanitizers' redzones and quarantine hold freed memory: the cap shows as more, yet still
// well under the 100 MB the body would take if it were read whole.
constexpr long kBodyRiseLimitKb = 96L * 1024;
#else
constexpr long kBodyRiseLimitKb = 64L * 1024;
#endif

class FaultInjection : public ProgramFixture {
protected:
    // The program's session, whose default time-out the test shortens only for the fault that
    // waits for it: a dribbled body takes longer than the short one.
    ProgramServices ServicesWithOwnSession() {
        ProgramServices s = Services();
        http_ = std::make_shared<HttpSession>();
        s.http = http_;
        return s;
    }
    void ExpectTimeOutFor(const FaultPlan& fault) {
        http_->SetDefaultTimeout(fault.delaySeconds > 0 ? kShortTimeoutSeconds : kDefaultTimeoutSeconds);
    }

    std::shared_ptr<HttpSession> http_;
};

struct Fault {
    const char* name;
    FaultPlan answer;      // what the service sends
    bool refused = false;  // nothing listens at the address
};

FaultPlan Delay(int s) {
    FaultPlan f;
    f.delaySeconds = s;
    return f;
}
FaultPlan Status(int code) {
    FaultPlan f;
    f.status = code;
    return f;
}
FaultPlan Empty() {
    FaultPlan f;
    f.empty = true;
    return f;
}
FaultPlan Garbage() {
    FaultPlan f;
    f.garbage = true;
    return f;
}
FaultPlan Truncated() {
    FaultPlan f;
    f.truncate = true;
    return f;
}
FaultPlan Huge() {
    FaultPlan f;
    f.sizeMb = 100;
    return f;
}
FaultPlan Drip() {
    FaultPlan f;
    f.drip = true;
    return f;
}

TEST_F(FaultInjection, StartUpFetchFailuresShowTheUnreachableMessageAndEnd) {
    const Fault faults[] = {
        {"connection refused", {}, true}, {"time-out", Delay(kPastTheTimeoutSeconds)},
        {"HTTP 500", Status(500)},        {"HTTP 404", Status(404)},
        {"empty body", Empty()},          {"100 MB body", Huge()},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        ASSERT_GT(service_->Start(), 0);
        ProgramServices s = ServicesWithOwnSession();
        ExpectTimeOutFor(fault.answer);
        if (fault.refused) service_->Stop();  // the address stays, nothing answers it
        service_->ClearFaults();
        service_->SetFault(-1, fault.answer);
        messages_->ClearShown();
        const PeakRss peak;
        ASSERT_TRUE(peak.Usable());

        EXPECT_FALSE(StartWith(std::move(s)));
        ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
        EXPECT_EQ(messages_->ShownBoxes()[0].title, QString::fromUtf8("Qivra提示："));
        EXPECT_EQ(messages_->ShownBoxes()[0].text, QString::fromUtf8(kUnreachable));
        EXPECT_FALSE(window().isVisible());
        EXPECT_LT(peak.RiseKb(), kBodyRiseLimitKb) << "kB";
        program_.reset();
    }
}

TEST_F(FaultInjection, GarbageConfigurationAsksForTheUpdateWithoutAVersion) {
    // Random bytes carry no version field: the program is not the published one, so it asks
    // (with an empty version) and ends. The body is read up to its first zero byte; the rare
    // body that starts with one is empty, which is the unreachable case.
    service_->SetFault(-1, Garbage());
    messages_->SetNextAnswers({Answer::No});
    EXPECT_FALSE(StartProgram());
    ASSERT_EQ(messages_->ShownBoxes().size(), 1u);
    const MessageBoxes::Shown& box = messages_->ShownBoxes()[0];
    if (box.text != QString::fromUtf8(kUnreachable)) {
        EXPECT_EQ(box.title, QString::fromUtf8("信息："));
        EXPECT_TRUE(
            box.text.startsWith(QString::fromUtf8("软件已更新，请下载最新版使用\r\n\r\n最新版本：\r\n\r\n")));
        EXPECT_TRUE(box.text.endsWith(QString::fromUtf8("是否打开网站？")));
    }
    EXPECT_TRUE(openedUrls_.empty());
    EXPECT_FALSE(window().isVisible());
}

TEST_F(FaultInjection, DrippedConfigurationStartsNormally) {
    service_->SetFault(-1, Drip());
    StartAndWaitForFirstRefresh();
    EXPECT_TRUE(messages_->ShownBoxes().empty());
    EXPECT_EQ(program_->State().config.version, "1.4.0");
    EXPECT_EQ(program_->State().history.size(), 110);
}

TEST_F(FaultInjection, CutOffConfigurationLosesOnlyItsLastField) {
    // The cut falls in the last field (the game-1 feed): the program starts, that game shows
    // nothing, the other game loads.
    service_->SetFault(-1, Truncated());
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitForRefresh());
    EXPECT_TRUE(messages_->ShownBoxes().empty());
    EXPECT_FALSE(program_->State().config.feedEndpoint1.empty());
    EXPECT_TRUE(program_->State().config.feedEndpoint2.empty());
    ASSERT_EQ(Control<QComboBox>("组合框1")->currentIndex(), 1);
    EXPECT_TRUE(program_->State().history.empty());
    EXPECT_TRUE(window().Clock()->isActive());

    QSignalSpy spy(program_.get(), &Program::refreshFinished);
    Control<QComboBox>("组合框1")->setCurrentIndex(0);
    Q_EMIT Control<QComboBox>("组合框1")->activated(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0 && !program_->RefreshInFlight(); }, 20000));
    EXPECT_EQ(program_->State().history.size(), 110);
}

TEST_F(FaultInjection, RefreshFaultsKeepTheWindowAndTheNextGoodRefreshShowsNewData) {
    struct RefreshFault {
        Fault fault;
        bool loads;  // the body still holds the whole history
    };
    const RefreshFault faults[] = {
        {{"time-out", Delay(kPastTheTimeoutSeconds)}, false},
        {{"HTTP 500", Status(500)}, false},
        {{"HTTP 404", Status(404)}, false},
        {{"empty body", Empty()}, false},
        {{"garbage", Garbage()}, false},
        {{"100 MB body", Huge()}, false},
        // The feed has more lines than the history needs: losing the cut last line costs nothing.
        {{"cut-off last line", Truncated()}, true},
        {{"slow drip", Drip()}, true},
        {{"connection refused", {}, true}, false},
    };
    ASSERT_TRUE(StartWith(ServicesWithOwnSession()));
    ASSERT_TRUE(WaitForRefresh());
    auto* summary = Control<EGrid>("高级表格1");
    auto* caption = Control<QLabel>("标签1");

    for (const RefreshFault& c : faults) {
        SCOPED_TRACE(c.fault.name);
        const int port = service_->Port();
        const std::string before = program_->State().history.newest().period;
        const QString row1 = summary->CellText(1, 0);
        const QString title = window().windowTitle();
        const QString captionText = caption->text();

        // A new draw is published, but this refresh meets the fault.
        clock_->Advance(std::chrono::seconds(210));
        service_->SetFault(1, c.fault.answer);
        ExpectTimeOutFor(c.fault.answer);
        if (c.fault.refused) service_->Stop();
        const PeakRss peak;
        ASSERT_TRUE(peak.Usable());
        RefreshAndWait();
        EXPECT_LT(peak.RiseKb(), kBodyRiseLimitKb) << "kB";
        EXPECT_TRUE(window().Clock()->isActive());
        ASSERT_EQ(program_->State().history.size(), 110);
        if (c.loads) {
            EXPECT_EQ(std::stoll(program_->State().history.newest().period), std::stoll(before) + 1);
        } else {
            EXPECT_EQ(program_->State().history.newest().period, before);
            EXPECT_EQ(summary->CellText(1, 0), row1);
            EXPECT_EQ(window().windowTitle(), title);
            EXPECT_EQ(caption->text(), captionText);
        }

        if (c.fault.refused) {
            ASSERT_EQ(service_->Start("127.0.0.1", port), port);
        }
        service_->ClearFaults();
        RefreshAndWait();
        EXPECT_EQ(std::stoll(program_->State().history.newest().period), std::stoll(before) + 1);
        EXPECT_EQ(summary->CellText(1, 0).toStdString(), program_->State().history.newest().period);
        EXPECT_NE(window().windowTitle(), title);
        EXPECT_TRUE(window().Clock()->isActive());
    }
    EXPECT_TRUE(messages_->ShownBoxes().empty());
}

TEST_F(FaultInjection, TimersKeepFiringDuringASlowFetch) {
    StartAndWaitForFirstRefresh();
    for (const Fault& fault : {Fault{"delay", Delay(2)}, Fault{"drip", Drip()}}) {
        SCOPED_TRACE(fault.name);
        service_->SetFault(1, fault.answer);
        int ticksDuringFetch = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (program_->RefreshInFlight()) ++ticksDuringFetch;
        });
        timer.start(20);
        RefreshAndWait();
        timer.stop();
        // Two seconds or more of waiting at 20 ms a tick: far more than a handful.
        EXPECT_GE(ticksDuringFetch, 20);
        service_->ClearFaults();
    }
}

}  // namespace
}  // namespace qivra::testing
