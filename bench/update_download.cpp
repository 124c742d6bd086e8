// Speed of the update download: a body of 200 MB (by default) from a loopback HTTPS server,
// through the updater into the update folder, against `curl -o` from the same server in the same
// run. The rounds alternate (updater, curl, updater, curl, ...) so that both sides meet the same
// load of the machine; each round's pair gives one ratio, and the median of the ratios is the
// figure, with its quartiles and range. Also this process's own peak memory after a small and
// after the large downloads, which stays flat: the body is written piece by piece and never held
// whole.
//   bench_update_download [MEGABYTES [ROUNDS]]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// Peak resident memory of a process, in kB. The test server and curl are processes of their own:
// what they hold is never in this process's figure.
long peak_memory_kb(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The largest peak of the processes this one has waited for: curl, and the shell that ran it.
long children_peak_memory_kb() {
    rusage usage{};
    return getrusage(RUSAGE_CHILDREN, &usage) == 0 ? usage.ru_maxrss : -1;
}

// Median, quartiles and range, the quartiles interpolated between neighbouring values.
struct Spread {
    double min, lower_quartile, median, upper_quartile, max;
};

Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) {
        const double place = fraction * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(place);
        const std::size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (values[above] - values[below]) * (place - static_cast<double>(below));
    };
    return {values.front(), at(0.25), at(0.5), at(0.75), values.back()};
}

// CRC-32 as ZIP records it, over the data seen so far.
class Crc32 {
public:
    Crc32() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table_[n] = c;
        }
    }
    void add(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            value_ = table_[(value_ ^ static_cast<unsigned char>(data[i])) & 0xff] ^ (value_ >> 8);
    }
    std::uint32_t value() const { return value_ ^ 0xffffffffu; }

private:
    std::uint32_t table_[256];
    std::uint32_t value_ = 0xffffffffu;
};

void put(std::ofstream& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The update archive: a ZIP of one stored member of the given size, written a block at a time
// (the download hands over only a consistent archive).
void write_body(const std::filesystem::path& file, long long bytes) {
    if (bytes >= 0xffffffffLL) throw std::runtime_error("the body must stay below 4 GB");
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    const auto each_block = [&](const auto& use) {
        for (long long left = bytes; left > 0; left -= static_cast<long long>(block.size()))
            use(block.data(), static_cast<std::size_t>(std::min<long long>(left, block.size())));
    };
    Crc32 crc;
    each_block([&](const char* data, std::size_t size) { crc.add(data, size); });

    const std::string name = "velmora.bin";
    const auto size = static_cast<std::uint64_t>(bytes);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const auto header_fields = [&] {
        put(out, 20, 2);  // version needed
        put(out, 0, 2);   // flags
        put(out, 0, 2);   // stored
        put(out, 0, 4);   // time and date
        put(out, crc.value(), 4);
        put(out, size, 4);
        put(out, size, 4);
        put(out, name.size(), 2);
    };
    put(out, 0x04034b50, 4);
    header_fields();
    put(out, 0, 2);
    out << name;
    each_block(
        [&](const char* data, std::size_t size) { out.write(data, static_cast<std::streamsize>(size)); });
    const std::uint64_t directory = 30 + name.size() + size;
    put(out, 0x02014b50, 4);
    put(out, 20, 2);  // version made by
    header_fields();
    for (int field : {2, 2, 2, 2, 4}) put(out, 0, field);  // extra, comment, disk, attributes
    put(out, 0, 4);                                        // the local header's offset
    out << name;
    put(out, 0x06054b50, 4);
    put(out, 0, 4);  // disks
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, 46 + name.size(), 4);
    put(out, directory, 4);
    put(out, 0, 2);
    if (!out) throw std::runtime_error("cannot write the benchmark's archive");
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
    const std::string command = "curl -sS --fail -o '" + out.string() + "' --cacert '" +
                                server.ca_file().string() + "' '" + url + "'";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
    return seconds_since(start);
}

}  // namespace

int run(int argc, char** argv) {
    using namespace velmora;
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    if (megabytes < 1 || rounds < 1)
        throw std::runtime_error("usage: bench_update_download [MEGABYTES [ROUNDS]]");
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

    // Both sides warm up on the small body: the first round is not the one that loads curl.
    updater_download(updater, server.url("/small"));
    const long after_small = peak_memory_kb();
    curl_download(server, server.url("/small"), temp / "curl.bin");

    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(updater_download(updater, server.url("/large")));
        theirs.push_back(curl_download(server, server.url("/large"), temp / "curl.bin"));
        ratios.push_back(theirs.back() / ours.back());
    }
    const long after_large = peak_memory_kb();
    const long server_peak = peak_memory_kb(std::to_string(server.pid()));
    const long curl_peak = children_peak_memory_kb();
    const bool complete = std::filesystem::file_size(temp / "temp-TW" / "velmora_app") ==
                          std::filesystem::file_size(server.folder() / "large.bin");

    const double mb = static_cast<double>(bytes) / 1e6;
    std::vector<double> our_speeds, their_speeds;
    for (double s : ours) our_speeds.push_back(mb / s);
    for (double s : theirs) their_speeds.push_back(mb / s);
    const Spread us = spread_of(our_speeds), them = spread_of(their_speeds), ratio = spread_of(ratios);

    if (!complete) std::printf("the archive has the wrong size\n");
    std::printf("update download of %lld MB over loopback HTTPS, %d rounds alternating updater and curl:\n",
                megabytes, rounds);
    std::printf("  updater:  median %.0f MB/s (%.0f to %.0f)\n", us.median, us.min, us.max);
    std::printf("  curl -o:  median %.0f MB/s (%.0f to %.0f)\n", them.median, them.min, them.max);
    std::printf(
        "  ratio updater / curl, round by round: median %.2f, quartiles %.2f to %.2f, range %.2f to %.2f\n",
        ratio.median, ratio.lower_quartile, ratio.upper_quartile, ratio.min, ratio.max);
    std::printf("  ratios in round order:");
    for (double r : ratios) std::printf(" %.2f", r);
    std::printf("\n");
    std::printf("  peak memory of this process: %ld kB after %lld MB, %ld kB after %lld MB\n", after_small,
                megabytes / 10, after_large, megabytes);
    std::printf("  (not in it, processes of their own: the test server %ld kB, curl %ld kB)\n", server_peak,
                curl_peak);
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
