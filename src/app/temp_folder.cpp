// Temporary folders for the headless front ends, and their removal when a signal ends the run.
#include "app/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace app {

namespace fs = std::filesystem;

namespace {

// The folders a signal must remove. A signal handler can only read plain memory, so each live
// folder's path sits in a fixed slot that is marked used once the path is complete.
struct Slot {
    std::atomic<bool> used{false};
    char path[4096] = {};
};
std::array<Slot, 8> slots;
std::mutex slots_mutex;

// Removes a folder of plain files with calls that are safe in a signal handler.
void remove_folder_in_handler(const char* path) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                auto* entry = reinterpret_cast<struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                ::unlinkat(fd, name, entry->d_type == DT_DIR ? AT_REMOVEDIR : 0);
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

void on_stop_signal(int signal) {
    int saved = errno;
    for (Slot& slot : slots) {
        if (slot.used.load()) remove_folder_in_handler(slot.path);
    }
    errno = saved;
    // The handler was reset to the default on entry: the signal ends the process as it would have.
    std::raise(signal);
}

// Takes over SIGINT and SIGTERM where nobody else has.
void install_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction old = {};
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction action = {};
            action.sa_handler = on_stop_signal;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

int take_slot(const fs::path& path) {
    const std::string text = path.string();
    std::lock_guard lock(slots_mutex);
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (slot.used.load() || text.size() >= sizeof slot.path) continue;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        slot.used.store(true);
        return static_cast<int>(i);
    }
    // More live folders than slots: this one is still removed on every path but a signal.
    return -1;
}

}  // namespace

std::vector<fs::path> TempFolder::default_candidates() {
    std::vector<fs::path> out;
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir) out.emplace_back(dir);
    if (out.empty() || out.front() != "/tmp") out.emplace_back("/tmp");
    return out;
}

TempFolder::TempFolder(const std::string& prefix) : TempFolder(prefix, default_candidates()) {}

TempFolder::TempFolder(const std::string& prefix, const std::vector<fs::path>& candidates) {
    std::string tried;
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        fs::path base = fs::absolute(candidate, ec);
        if (ec) base = candidate;
        std::string pattern = (base / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
            install_handlers();
            slot_ = take_slot(path_);
            return;
        }
        tried += (tried.empty() ? "" : "; ") + candidate.string() + ": " + std::strerror(errno);
    }
    throw TempFolderError("no temporary folder could be made (" +
                          (tried.empty() ? std::string("no folder to try") : tried) + ")");
}

TempFolder::~TempFolder() {
    if (slot_ >= 0) slots[static_cast<size_t>(slot_)].used.store(false);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace app
