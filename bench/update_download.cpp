// Speed of the update download: a body of 200 MB (by default) from a loopback HTTPS server,
// through the updater into the update folder, side by side in the same run with `curl -o` from the
// same server. Also the process's peak memory after a small and after the large download, which
// stays flat: the body is written piece by piece and never held whole.
//   bench_update_download [MEGABYTES [ROUNDS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "tests/support/https_server.h"
#include "tests/update/updater_fixture.h"
#include "update/updater.h"

namespace {

using velmora::testing::HttpsServer;

// Peak resident memory of this process, in kB.
long peak_memory_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void write_body(const std::filesystem::path& file, long long bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (long long left = bytes; left > 0; left -= static_cast<long long>(block.size()))
        out.write(block.data(), static_cast<std::streamsize>(std::min<long long>(left, block.size())));
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double updater_download(velmora::Updater& updater, const std::string& url) {
    const auto start = std::chrono::steady_clock::now();
    updater.download_update(url, "velmora_app");
    if (!velmora::testing::wait_for_download_end(updater, std::chrono::seconds(600)) ||
        updater.update_status() != velmora::UpdateFlags::SUCCESSFUL) {
        throw std::runtime_error("the download failed in state " +
                                 velmora::update_flag_name(updater.update_status()));
    }
    return seconds_since(start);
}

double curl_download(const HttpsServer& server, const std::string& url, const std::filesystem::path& out) {
    const std::string command = "curl -sS --fail -o '" + out.string() + "' --cacert '" + server.ca_file().string() +
                                "' '" + url + "'";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
    return seconds_since(start);
}

}  // namespace

int run(int argc, char** argv) {
    using namespace velmora;
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const long long bytes = megabytes * 1000 * 1000;

    HttpsServer server;
    write_body(server.folder() / "small.bin", bytes / 10);
    write_body(server.folder() / "large.bin", bytes);
    server.set_file_reply("/small", "small.bin");
    server.set_file_reply("/large", "large.bin");

    platform::sim::SimDesktop sim;
    testing::TempDir temp;
    testing::OwnTempFolder environment(sim, temp.path());
    const auto http = http::make_http_client(server.ca_file());
    Updater updater("1.0.3", server.url("/api/"), *http, environment, sim);

    updater_download(updater, server.url("/small"));
    const long after_small = peak_memory_kb();

    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(updater_download(updater, server.url("/large")));
        theirs.push_back(curl_download(server, server.url("/large"), temp / "curl.bin"));
    }
    const long after_large = peak_memory_kb();
    const bool complete = std::filesystem::file_size(temp / "temp-TW" / "velmora_app") ==
                          static_cast<std::uintmax_t>(bytes);

    // The best round of each: the one least disturbed by the rest of the machine.
    const double best_ours = *std::min_element(ours.begin(), ours.end());
    const double best_theirs = *std::min_element(theirs.begin(), theirs.end());
    const double mb = static_cast<double>(bytes) / 1e6;
    if (!complete) std::printf("the archive has the wrong size\n");
    std::printf("update download of %lld MB over loopback HTTPS, best of %d rounds:\n", megabytes, rounds);
    std::printf("  updater:  %.0f MB/s (%.2f s)\n", mb / best_ours, best_ours);
    std::printf("  curl -o:  %.0f MB/s (%.2f s)\n", mb / best_theirs, best_theirs);
    std::printf("  ratio updater / curl: %.2f\n", best_theirs / best_ours);
    std::printf("  peak memory: %ld kB after %lld MB, %ld kB after %lld MB\n", after_small, megabytes / 10,
                after_large, megabytes);
    std::fflush(stdout);
    return complete ? 0 : 1;
}

int main(int argc, char** argv) {
    // Everything is stopped and removed on the way out: the server, its files and the archive.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_update_download: %s\n", e.what());
        return 1;
    }
}
