/*
 * Runs one worker thread that serves evidence requests. Update leaves a single waiting request, a
 * newer one replacing it, and wakes the thread. Run takes the request and Serve opens the archive
 * once, then either rebuilds the evidence or feeds only the draws newer than it holds. The figures
 * are posted back to the owner's thread, where pending_ drops. The destructor sets stopping_ and
 * joins, and a build checks that flag between slices of kFeedSlice draws.
 */
#include "app/evidence_worker.hpp"

#include <algorithm>

#include "app/log_categories.hpp"
#include "app/post_to_owner.hpp"
#include "archive/draw_archive.hpp"
#include "custom/algorithm_store.hpp"

namespace qivra {
namespace {

// Draws fed between two looks at the stop flag: a slice of a long archive takes a fraction of a
// second, so the program's end never waits for a whole build.
constexpr size_t kFeedSlice = 2000;

// Plans match only in the same order with the same count; label and positions alone are compared,
// so reordered plans force a rebuild.
bool SamePlans(const std::vector<PlanDefinition>& a, const std::vector<PlanDefinition>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PlanDefinition& x, const PlanDefinition& y) {
                          return x.label == y.label && x.positions == y.positions;
                      });
}

}  // namespace

EvidenceWorker::EvidenceWorker(std::filesystem::path archivePath, FeedZone zone, Done done, QObject* parent)
    : QObject(parent), path_(std::move(archivePath)), zone_(zone), done_(std::move(done)), worker_([this] {
          Run();
      }) {}

EvidenceWorker::~EvidenceWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void EvidenceWorker::Update(Request request) {
    {
        std::lock_guard lock(mutex_);
        // The one waiting already counts as pending; its place is taken.
        if (!waiting_) ++pending_;
        waiting_ = std::move(request);
    }
    wake_.notify_one();
}

void EvidenceWorker::Run() {
    qCInfo(lcWorker) << "evidence worker started";
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            // Stopping wins over a waiting request; that request is dropped and no reply is posted
            // for it.
            if (stopping_) break;
            request = std::move(*waiting_);
            waiting_.reset();
        }
        if (!Serve(request)) break;
        std::shared_ptr<const EvidenceFigures> figures;
        // Figures stay null when no evidence exists yet, for example when the archive has never
        // opened.
        if (evidence_) figures = std::make_shared<const EvidenceFigures>(evidence_->Figures());
        PostToOwner(this, [this, figures] {
            --pending_;
            done_(figures);
        });
    }
    qCInfo(lcWorker) << "evidence worker ended";
}

bool EvidenceWorker::Serve(Request& request) {
    const std::chrono::system_clock::time_point now = request.now;
    // The archive's clock lambda reads requestNow_, so the archive sees the time of the request
    // being served.
    requestNow_ = now;
    if (!archive_) {
        // A connection of its own: the merges write through theirs meanwhile.
        DrawArchive::Opening opening = DrawArchive::Open(
            path_, [this] { return requestNow_; }, zone_);
        archive_ = std::move(opening.archive);
        if (!archive_) {
            qCWarning(lcArchive).noquote() << "evidence not updated: the archive did not open";
            // Returning true still posts a reply, so the owner's pending_ drops; the next request
            // tries to open the archive again.
            return true;
        }
    }
    if (!request.algorithms) {
        StoreLoadResult stored = LoadStoreFile(request.storePath);
        if (!stored.ok())
            qCWarning(lcStore).noquote()
                << "evidence: the store could not be read:" << QString::fromStdString(stored.error);
        request.algorithms = std::move(stored.rows);
    }
    const std::vector<CustomAlgorithm>& algorithms = *request.algorithms;
    const DrawArchive& archive = *archive_;
    const bool rebuild = !evidence_ || evidence_->Game() != request.game ||
                         evidence_->Algorithms() != algorithms || !SamePlans(plans_, request.plans);
    std::vector<ArchivedDraw> draws;
    if (rebuild) {
        // Rows without a recorded origin are first seen now, and count from here on.
        OriginsUpdate origins = RecordOrigins(request.storePath, algorithms, now);
        if (!origins.error.empty())
            qCWarning(lcStore).noquote() << "algorithm origins:" << QString::fromStdString(origins.error);
        evidence_ = std::make_unique<GameEvidence>(request.game, request.plans, algorithms,
                                                   std::move(origins.origins), zone_);
        plans_ = request.plans;
        draws = archive.ReadAll(request.game);
        qCInfo(lcWorker) << "evidence of game" << request.game << "built over" << draws.size() << "draws";
    } else {
        // Bounded by the newest archived period: the read sizes its buffer by the range.
        const int64_t newest = archive.Summary(request.game).lastPeriod;
        // With evidence at period 500 and the archive at 503, only periods 501 to 503 are read;
        // with nothing newer, nothing is fed.
        if (newest > evidence_->NewestPeriod())
            draws = archive.ReadPeriods(request.game, evidence_->NewestPeriod() + 1, newest);
    }
    for (size_t at = 0; at < draws.size(); at += kFeedSlice) {
        // 4500 draws are fed as 2000, 2000 and 500. A stop between slices discards the partly fed
        // evidence and ends the loop without a reply.
        if (stopping_) {
            evidence_.reset();
            return false;
        }
        const auto first = draws.begin() + static_cast<std::ptrdiff_t>(at);
        evidence_->Feed(
            {first, first + static_cast<std::ptrdiff_t>(std::min(kFeedSlice, draws.size() - at))});
    }
    return true;
}

}  // namespace qivra
