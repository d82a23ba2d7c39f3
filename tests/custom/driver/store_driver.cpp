// Another copy of the program, as far as the algorithm store goes: the page's store operations
// run in a process of their own, for the tests of programs sharing one store.
//
//   qivra_store_driver STORE add PREFIX COUNT   saves PREFIX0 … PREFIX<COUNT-1> one at a time
//   qivra_store_driver STORE hold               takes the store's lock, leaves half a save
//                                               beside the store, prints "held" and waits
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/file_lock.hpp"
#include "custom/algorithm_store.hpp"

namespace {

int Add(const std::string& path, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const qivra::StoreChange change = qivra::StoreChange::Add(
            {prefix + std::to_string(i), "[1]+[" + std::to_string(i % 18 + 1) + "]|[2]|[3]"});
        const qivra::StoreUpdateResult r = qivra::UpdateStoreFile(path, change);
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", r.error.c_str());
            return 1;
        }
    }
    return 0;
}

int Hold(const std::string& path) {
    qivra::FileLock lock;
    if (lock.Acquire(qivra::StoreLockPath(path), std::chrono::seconds(5)) != 0) return 1;
    // What a save killed before its rename leaves: a temporary file with the start of a store.
    std::string temp = path + ".qivra-tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0 || ::write(fd, "0123", 4) != 4) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 2 ? argv[2] : "";
    if (command == "add" && argc == 5) return Add(argv[1], argv[3], std::atoi(argv[4]));
    if (command == "hold" && argc == 3) return Hold(argv[1]);
    std::fprintf(stderr, "usage: %s STORE add PREFIX COUNT | STORE hold\n", argv[0]);
    return 2;
}
