/*
 * Reads the archive's fairness lines on one thread, started by the first Request. Request
 * overwrites any job not yet taken and wakes the thread. Run takes the latest job and opens the
 * archive again only when the path changes. Stop drops the pending job and joins the thread.
 */
#include "app/archive_facts_worker.hpp"

#include "archive/backtest_job.hpp"
#include "archive/draw_archive.hpp"
#include "core/log.hpp"

namespace qivra {

ArchiveFactsWorker::~ArchiveFactsWorker() { Stop(); }

void ArchiveFactsWorker::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // A dropped job's done is never called once stopping begins.
        pending_.reset();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ArchiveFactsWorker::Request(std::filesystem::path archivePath, Done done) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        // Overwrites rather than queues: an earlier job not yet taken loses its done without a
        // call.
        pending_ = Job{std::move(archivePath), std::move(done)};
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void ArchiveFactsWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            // Stopping wins over a pending job, which is left unread.
            if (stopping_) break;
            job = std::move(*pending_);
            pending_.reset();
        }
        // The open connection is reused for the same path; a different path closes the old one
        // before opening.
        if (!archive_ || archive_->path() != job.path) {
            archive_.reset();
            DrawArchive::Opening opening = DrawArchive::Open(job.path);
            if (!opening.archive)
                LogWarning(kLogWorker, "archive facts: " + LogSafe(opening.report.Message()));
            archive_ = std::move(opening.archive);
        }
        // A failed open still calls done, with an empty list.
        job.done(archive_ ? ArchiveFairnessTexts(*archive_) : std::vector<std::string>());
    }
    archive_.reset();  // the connection closes on the thread that used it
}

}  // namespace qivra
