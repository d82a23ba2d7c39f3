#pragma once
// An exclusive lock shared by every process that changes one file: flock on a lock file beside
// it. The kernel drops the lock when its holder dies, so a killed process never blocks the next.

#include <chrono>
#include <string>

namespace qivra {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on lockPath (created when absent), waiting up to `wait` for another holder.
    // Returns 0, or the errno of the failure: EWOULDBLOCK when it stayed held the whole wait.
    int Acquire(const std::string& lockPath, std::chrono::milliseconds wait);
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

}  // namespace qivra
