// qivra28-cli: the draw archive and the program's figures from a script.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "cli/cli.hpp"

int main(int argc, char** argv) {
    // SIGINT and SIGTERM end a running command cleanly: a thread of its own takes them and sets
    // the stop flag the commands watch, mid-fetch included. Blocked before any thread starts, so
    // no other thread is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);  // the main thread's own wake-up of the watcher at the end
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        stop = true;
    });

    qivra::cli::Environment env;
    env.stop = &stop;
    env.progressOnErr = ::isatty(STDERR_FILENO) != 0;
    const int status = qivra::cli::Run(argc, argv, std::cout, std::cerr, env);
    if (!stop) pthread_kill(watcher.native_handle(), SIGUSR1);
    watcher.join();
    return status;
}
