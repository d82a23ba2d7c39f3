#pragma once
// The thread the 【历史回测】 page reads the archive's fairness figures on. Asked after every
// merge, so requests that come while one is read collapse into one read after it; it keeps its
// own connection to the archive between reads, and is stopped and joined when destroyed.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qivra {

class DrawArchive;

class ArchiveFactsWorker {
public:
    // ArchiveFairnessTexts' lines, by game number; empty when the archive could not be read.
    using Done = std::function<void(std::vector<std::string>)>;

    ArchiveFactsWorker() = default;
    ~ArchiveFactsWorker();
    ArchiveFactsWorker(const ArchiveFactsWorker&) = delete;
    ArchiveFactsWorker& operator=(const ArchiveFactsWorker&) = delete;

    // done runs on the worker thread, once per read.
    void Request(std::filesystem::path archivePath, Done done);
    void Stop();

private:
    struct Job {
        std::filesystem::path path;
        Done done;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stopping_ = false;
    std::thread thread_;
    // Touched only on the worker thread.
    std::unique_ptr<DrawArchive> archive_;
};

}  // namespace qivra
