#include "app/archive_merger.hpp"

#include "app/log_categories.hpp"
#include "app/post_to_owner.hpp"

namespace qivra {

ArchiveMerger::ArchiveMerger(std::filesystem::path path, FeedZone zone, QObject* parent)
    : QObject(parent), path_(std::move(path)), zone_(zone), worker_([this] { Run(); }) {}

ArchiveMerger::~ArchiveMerger() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void ArchiveMerger::Merge(int game, DrawHistory feed, std::chrono::system_clock::time_point now,
                          std::function<void(MergeResult)> done) {
    ++pending_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({game, std::move(feed), now, std::move(done)});
    }
    wake_.notify_one();
}

void ArchiveMerger::Run() {
    qCInfo(lcWorker) << "archive worker started";
    std::unique_ptr<DrawArchive> archive;
    // A conflict is dated when its feed was fetched: the job's moment, read on this thread only.
    std::chrono::system_clock::time_point jobNow{};
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) break;  // stopping, and every queued feed is in
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        jobNow = job.now;
        MergeResult result;
        if (!archive) {
            // The program checked the file when it opened it; this is a second connection.
            DrawArchive::Opening opening = DrawArchive::Open(
                path_, [&jobNow] { return jobNow; }, zone_);
            archive = std::move(opening.archive);
            if (!archive) result.error = opening.report.Message();
        }
        if (archive) result = archive->Merge(job.game, job.feed, FeedDateTimeText(job.now, zone_));
        PostToOwner(this, [this, done = std::move(job.done), result = std::move(result)]() {
            --pending_;
            done(result);
        });
    }
    qCInfo(lcWorker) << "archive worker ended";
}

}  // namespace qivra
