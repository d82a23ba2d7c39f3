#pragma once
// The program's evidence worker: one thread, owned by this object, that keeps the evidence of
// the game on screen — every built-in plan and stored algorithm in every play type — from the
// draw archive, through a connection of its own. The first build reads the whole archive (up to
// 100,000 periods and more), so it runs here and never on the user-interface thread; after each
// archive merge only the new draws are fed. The figures come back on the owner's thread.
// Destroying the worker stops a build between two slices and joins the thread; figures that
// arrive after the object is gone are dropped.

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/draw_archive.hpp"
#include "archive/game_evidence.hpp"
#include "core/clock.hpp"

namespace qivra {

class EvidenceWorker : public QObject {
    Q_OBJECT
public:
    struct Request {
        int game = 0;
        std::vector<PlanDefinition> plans;  // the free plans, then the named ones
        // The stored algorithms; none given: the worker reads them from the store itself, so a
        // refresh never waits for the file.
        std::optional<std::vector<CustomAlgorithm>> algorithms;
        std::string storePath;  // the store, beside which the algorithms' origins are kept
        std::chrono::system_clock::time_point now;
    };
    using Done = std::function<void(std::shared_ptr<const EvidenceFigures>)>;

    EvidenceWorker(std::filesystem::path archivePath, FeedZone zone, Done done, QObject* parent = nullptr);
    ~EvidenceWorker() override;

    // Brings the evidence up to the archive as it is now. Another game, other plans or other
    // algorithms start a new build; otherwise the newest draws are fed. A request made while
    // one waits replaces it.
    void Update(Request request);
    // An update asked for whose figures have not come back yet.
    bool Pending() const { return pending_ > 0; }

private:
    void Run();
    bool Serve(Request& request);  // false when stopped midway

    const std::filesystem::path path_;
    const FeedZone zone_;
    const Done done_;
    int pending_ = 0;  // the owner's thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> waiting_;
    std::atomic<bool> stopping_{false};
    // The worker's thread only:
    std::unique_ptr<DrawArchive> archive_;
    std::chrono::system_clock::time_point requestNow_{};
    std::unique_ptr<GameEvidence> evidence_;
    std::vector<PlanDefinition> plans_;  // what evidence_ was built for
    std::thread worker_;                 // last: started once everything it uses exists
};

}  // namespace qivra
