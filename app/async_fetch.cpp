/*
 * Runs queued HTTP fetches one at a time on a thread started in the constructor, and posts each
 * body to the owner's thread. The destructor sets cancel_, clears the queue and joins.
 */
#include "app/async_fetch.hpp"

#include "app/log_categories.hpp"
#include "app/post_to_owner.hpp"
#include "net/http_session.hpp"

namespace qivra {

AsyncFetcher::AsyncFetcher(std::shared_ptr<HttpSession> session, QObject* parent)
    : QObject(parent), session_(std::move(session)), worker_([this] { Run(); }) {}

AsyncFetcher::~AsyncFetcher() {
    {
        std::lock_guard lock(mutex_);
        cancel_ = true;
        // Queued jobs are dropped with their callbacks never called.
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void AsyncFetcher::Fetch(std::string url, std::function<void(std::string)> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(url), std::move(done)});
    }
    wake_.notify_one();
}

void AsyncFetcher::Run() {
    qCInfo(lcWorker) << "network worker started";
    RunJobs();
    qCInfo(lcWorker) << "network worker ended";
}

void AsyncFetcher::RunJobs() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return cancel_ || !jobs_.empty(); });
            // Cancel is checked before the queue, so no job still queued starts once destruction
            // begins.
            if (cancel_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // cancel_ is passed by address so the session can end the fetch early; a body that returns
        // after cancelling is never posted.
        std::string body = session_->FetchText(job.url, &cancel_);
        if (cancel_) return;
        // Only the callback and the body are captured, not this.
        PostToOwner(this, [done = std::move(job.done), body = std::move(body)]() { done(body); });
    }
}

}  // namespace qivra
