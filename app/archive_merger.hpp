#pragma once
// The program's archive worker: one thread, owned by this object, that merges each refresh's
// parsed feed into the draw archive through a connection of its own (WAL and a busy time-out
// let the user-interface thread read and import meanwhile), so that the refresh pass never
// waits for a transaction to reach the disk. Each result comes back on the owner's thread.
// Destroying the merger finishes the merges already queued (no feed is lost at exit) and joins
// the thread; a result that arrives after the object is gone is dropped.

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "archive/draw_archive.hpp"
#include "core/clock.hpp"
#include "core/draw.hpp"

namespace qivra {

class ArchiveMerger : public QObject {
    Q_OBJECT
public:
    ArchiveMerger(std::filesystem::path path, FeedZone zone, QObject* parent = nullptr);
    ~ArchiveMerger() override;

    // Merges feed (newest first) as fetched at `now`; done runs on this object's thread.
    void Merge(int game, DrawHistory feed, std::chrono::system_clock::time_point now,
               std::function<void(MergeResult)> done);
    // Merges queued or running whose result has not come back yet.
    int Pending() const { return pending_; }

private:
    struct Job {
        int game = 0;
        DrawHistory feed;
        std::chrono::system_clock::time_point now;
        std::function<void(MergeResult)> done;
    };
    void Run();

    const std::filesystem::path path_;
    const FeedZone zone_;
    int pending_ = 0;  // the owner's thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;  // last: started once everything it uses exists
};

}  // namespace qivra
