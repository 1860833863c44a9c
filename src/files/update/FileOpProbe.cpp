/*
 * Keeps a single process-wide observer in an atomic pointer, so one thread may set it while others
 * call Reach without locking.
 */
#include "files/update/FileOpProbe.h"

#include <atomic>

namespace {
std::atomic<FileOpProbe::Observer> g_observer{nullptr};
}

void FileOpProbe::SetObserver(Observer observer) {
    g_observer.store(observer, std::memory_order_release);
}

void FileOpProbe::Reach(std::string_view kind, std::string_view path) {
    if (const Observer observer = g_observer.load(std::memory_order_acquire)) observer(kind, path);
}
