#include "common/file_write.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "common/error.h"

namespace velmora {
namespace {

// A name no other writer picks: several threads and processes may write the same file at once.
std::filesystem::path temporary_beside(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long salt = [] {
        std::random_device random;
        return (static_cast<unsigned long long>(random()) << 32) ^ random();
    }();
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%016llx%04x.tmp", salt, counter++ & 0xFFFFu);
    std::filesystem::path temporary = file;
    temporary += suffix;
    return temporary;
}

void remove_quietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// Windows refuses (access denied) to replace a file that a reader holds open; readers hold it
// for a moment only, so the refusal is tried again for up to a second.
void replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::filesystem::rename(from, to, error);
        if (!error) return;
        if (error != std::errc::permission_denied) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw Error("cannot replace " + to.string() + ": " + error.message());
}

}  // namespace

void write_file_whole(const std::filesystem::path& file, const std::function<void(std::ostream&)>& write) {
    const std::filesystem::path temporary = temporary_beside(file);
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) throw Error("cannot create " + temporary.string());
            write(out);
            out.close();
            if (!out) throw Error("cannot write " + temporary.string());
        }
        replace(temporary, file);
    } catch (...) {
        remove_quietly(temporary);
        throw;
    }
}

void write_file_whole(const std::filesystem::path& file, std::string_view content) {
    write_file_whole(file, [content](std::ostream& out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    });
}

}  // namespace velmora
