// The program's draw archive and its 【历史回测】 page: opened with the main window, fed by every
// refresh, read by the page and its worker.

#include <filesystem>

#include "app/archive_merger.hpp"
#include "app/backtest_page.hpp"
#include "app/custom_page.hpp"
#include "app/evidence_worker.hpp"
#include "app/log_categories.hpp"
#include "app/program.hpp"
#include "app/stats_page.hpp"
#include "archive/archive_keeper.hpp"
#include "ui/backtest_page_view.hpp"
#include "ui/controls.hpp"
#include "ui/message_boxes.hpp"
#include "ui/qt_support.hpp"

namespace qivra {
namespace {

// Parts 2 and 3 hold the connection and the search; the first part is free.

void LogMerge(int game, const MergeResult& merged) {
    if (!merged.error.empty()) {
        qCWarning(lcArchive).noquote() << "game" << game << "feed not archived:" << LogText(merged.error);
        return;
    }
    const QString counts =
        QStringLiteral("%1 new, %2 already archived, %3 conflicting (%4 new conflicts), %5 invalid")
            .arg(merged.inserted)
            .arg(merged.unchanged)
            .arg(merged.conflicts)
            .arg(merged.newConflicts)
            .arg(merged.invalid);
    if (merged.newConflicts > 0 || merged.invalid > 0) {
        qCWarning(lcArchive).noquote() << "game" << game << "feed archived:" << counts;
    } else {
        qCInfo(lcArchive).noquote() << "game" << game << "feed archived:" << counts;
    }
}

}  // namespace

void Program::CreateBacktestPage() {
    const std::filesystem::path path =
        services_.archivePath.empty() ? DefaultArchivePath() : std::filesystem::path(services_.archivePath);
    std::shared_ptr<const Clock> clock = services_.clock;
    archive_ = std::make_unique<ArchiveKeeper>(
        path, [clock] { return clock->Now(); }, services_.settings.feedZone);
    const std::string told = archive_->Open();
    if (archive_->Archive()) {
        merger_ = std::make_unique<ArchiveMerger>(path, services_.settings.feedZone);
        evidence_ = std::make_unique<EvidenceWorker>(path, services_.settings.feedZone,
                                                     [this](std::shared_ptr<const EvidenceFigures> figures) {
                                                         if (!figures) return;
                                                         evidenceFigures_ = std::move(figures);
                                                         stats_->Refresh();
                                                     });
    }
    if (archive_->Archive() && told.empty()) {
        qCInfo(lcArchive).noquote() << "archive open:" << LogText(path.string());
    } else {
        qCWarning(lcArchive).noquote() << "archive" << LogText(path.string())
                                       << (archive_->Archive() ? "replaced:" : "not open:") << LogText(told);
    }
    // A damaged file has been moved aside, never deleted: the user learns where it lies.
    if (!told.empty())
        Messages().Show(nullptr, ToQString("信息："), ToQString(told), MessageBoxes::Icon::Information,
                        MessageBoxes::Buttons::Ok);

    PageHost& host = *this;
    backtest_ = std::make_unique<BacktestPage>(BuildBacktestPage(*window_, *window_->Tabs()), host);
}

void Program::ArchiveChanged() {
    archive_->Recount();
    View().SetStatus(StatusPart::Archive, ToQString(archive_->ConflictText(GameNumber(choices_.game))));
}

bool Program::ArchiveMergePending() const { return merger_ && merger_->Pending() > 0; }

bool Program::EvidencePending() const { return evidence_ && evidence_->Pending(); }

void Program::UpdateEvidence() {
    if (!evidence_) return;
    EvidenceWorker::Request request;
    request.game = GameNumber(choices_.game);
    request.plans = state_.freePlans;
    request.plans.insert(request.plans.end(), state_.namedPlans.begin(), state_.namedPlans.end());
    // Off, the custom page holds no list: the worker reads the store on its own thread.
    if (custom_->CustomAlgorithmsEnabled()) request.algorithms = custom_->Algorithms();
    request.storePath = custom_->StorePath();
    request.now = services_.clock->Now();
    evidence_->Update(std::move(request));
}

void Program::MergeIntoArchive(GameIndex gameIndex) {
    const int game = GameNumber(gameIndex);
    if (!archive_) return;
    if (!merger_ || state_.history.empty()) {
        View().SetStatus(StatusPart::Archive, ToQString(archive_->ConflictText(game)));
        return;
    }
    // Off the user-interface thread: the transaction's wait for the disk is no part of the pass.
    merger_->Merge(game, state_.history, services_.clock->Now(),
                   [this, game](MergeResult merged) { ArchiveMerged(game, merged); });
}

void Program::ArchiveMerged(int game, const MergeResult& merged) {
    LogMerge(game, merged);
    archive_->CountMerged(game, merged);
    const std::string status = merged.error.empty() ? archive_->ConflictText(game) : "存档写入失败";
    View().SetStatus(StatusPart::Archive, ToQString(status));
    if (backtest_ && merged.inserted > 0 && backtest_->Shown()) backtest_->ShowArchiveInfo();
    // Also with nothing new: the stored algorithms may have changed since the last update.
    if (game == GameNumber(choices_.game)) UpdateEvidence();
}

}  // namespace qivra
