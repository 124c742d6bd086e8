// The update download against a real HTTPS server on loopback: the order of states, `finished`,
// the archive file and the progress figures.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/zip_writer.h"
#include "tests/update/updater_fixture.h"
#include "update/updater.h"

namespace velmora {
namespace {

using State = testing::UpdaterRecorder::State;
constexpr int INIT = UpdateFlags::INIT;
constexpr int REPLY = UpdateFlags::POST_INIT_REQUEST;
constexpr int OPEN = UpdateFlags::POST_OPEN_FILE;
constexpr int DOWNLOADING = UpdateFlags::DOWNLOADING;
constexpr int CLEANING_UP = UpdateFlags::CLEANING_UP;
constexpr int SUCCESSFUL = UpdateFlags::SUCCESSFUL;

std::string pattern(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 7 + 3) % 251);
    return out;
}

const std::vector<State> good_download = {
    {INIT, false}, {REPLY, false}, {OPEN, false}, {DOWNLOADING, false}, {CLEANING_UP, false}, {SUCCESSFUL, true}};
// The whole body came, and the file is no ZIP archive.
const std::vector<State> no_archive = {
    {INIT, false}, {REPLY, false}, {OPEN, false}, {DOWNLOADING, false}, {CLEANING_UP, false}};

class DownloadTest : public ::testing::Test, protected testing::ServedUpdater {
protected:
    void SetUp() override { recorder.attach(updater); }

    // Downloads into "velmora_app" and waits for the worker's end.
    void download(const std::string& url, const std::string& name = "velmora_app") {
        recorder.clear();
        updater.download_update(url, name);
        ASSERT_TRUE(testing::wait_for_download_end(updater));
    }
    std::filesystem::path archive() const { return temp / "temp-TW" / "velmora_app"; }

    // A real ZIP archive of about `size` bytes (one stored member) in the server's folder, served at
    // `path` with the reply's other keys; gives its bytes.
    std::string serve_zip(const std::string& path, std::size_t size, nlohmann::json reply = nlohmann::json::object()) {
        const std::string file = "zip" + std::to_string(++zips_) + ".zip";
        testing::ZipWriter().file("velmora.exe", pattern(size), true).write(server.folder() / file);
        reply["file"] = file;
        server.set_reply(path, reply);
        return testing::read_file(server.folder() / file);
    }

    testing::UpdaterRecorder recorder;
    int zips_ = 0;

};

TEST_F(DownloadTest, GoodDownloadPassesEveryStateAndWritesTheBodyInPieces) {
    const std::string zip = serve_zip("/update.zip", 100000);
    const auto size = static_cast<std::int64_t>(zip.size());
    download(server.url("/update.zip"));
    EXPECT_EQ(recorder.states(), good_download);
    EXPECT_TRUE(updater.finished);
    EXPECT_EQ(updater.dest_path(), updater.temp_dir + "/velmora_app");
    EXPECT_TRUE(testing::read_file(archive()) == zip);
    EXPECT_EQ(updater.downloaded_size, size);
    EXPECT_EQ(updater.total_download_size.load(), size);
    EXPECT_EQ(recorder.totals(), (std::vector<std::optional<std::int64_t>>{size}));
    // Each piece grows the count by at most 8192 bytes, and the percentage follows it.
    const auto sizes = recorder.sizes();
    ASSERT_GE(sizes.size(), 13u);
    std::int64_t before = 0;
    for (auto size : sizes) {
        EXPECT_GT(size - before, 0);
        EXPECT_LE(size - before, 8192);
        before = size;
    }
    EXPECT_EQ(recorder.percentages().size(), sizes.size());
    EXPECT_DOUBLE_EQ(*updater.download_percentage.load(), 100.0);
    EXPECT_GT(updater.transfer_speed, 0.0);
    EXPECT_TRUE(updater.download_time.load());
}

// Bodies this small are no ZIP archive, so each download ends at the archive check; the figures
// are those of the transfer before it.
TEST_F(DownloadTest, PercentageKeepsItsFullFloatingPointValue) {
    struct Case {
        int bytes;
        double percentage;
    };
    for (const Case& c : {Case{11, 100.00000000000001}, Case{97, 99.99999999999999}, Case{100, 100.0}}) {
        SCOPED_TRACE(c.bytes);
        download(server.url("/bytes/" + std::to_string(c.bytes)));
        EXPECT_EQ(recorder.states(), no_archive);
        EXPECT_EQ(recorder.sizes(), (std::vector<std::int64_t>{c.bytes}));
        EXPECT_EQ(recorder.percentages(), (std::vector<double>{c.percentage}));
        EXPECT_EQ(*updater.download_percentage.load(), c.percentage);
    }
}

TEST_F(DownloadTest, StatusOtherThan200EndsAtOnceAndLeavesTheArchiveAlone) {
    std::filesystem::create_directory(temp / "temp-TW");
    testing::write_file(archive(), "earlier archive");
    for (int status : {404, 500, 204, 206}) {
        SCOPED_TRACE(status);
        download(server.url("/status/" + std::to_string(status)));
        EXPECT_EQ(recorder.states(), (std::vector<State>{{INIT, false}, {UpdateFlags::HTTP_404_ERROR, true}}));
        EXPECT_EQ(testing::read_file(archive()), "earlier archive");
    }
    // A missing folder is made first.
    std::filesystem::remove_all(temp / "temp-TW");
    download(server.url("/status/404"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "temp-TW"));
    EXPECT_FALSE(std::filesystem::exists(archive()));
}

// A body framed by the connection's end alone is complete when the server ends the connection
// with TLS's closing message.
TEST_F(DownloadTest, ReplyWithoutContentLengthHasNoTotalAndKeepsTheEarlierPercentage) {
    download(server.url("/bytes/100"));
    const std::string zip = serve_zip("/update.zip", 5000, {{"framing", "close"}});
    download(server.url("/update.zip"));
    EXPECT_EQ(recorder.states(), good_download);
    EXPECT_TRUE(recorder.totals().empty());
    EXPECT_TRUE(recorder.percentages().empty());
    EXPECT_FALSE(updater.total_download_size.load());
    EXPECT_EQ(updater.download_percentage.load(), 100.0);
    EXPECT_TRUE(testing::read_file(archive()) == zip);
}

// Whatever came whole but is no ZIP archive fails at the end, where the file is checked, and
// goes: a captive portal's page, half an archive, an empty body.
TEST_F(DownloadTest, BodyThatIsNoZipArchiveFailsAtTheCheckAndLeavesNothing) {
    const std::string zip = serve_zip("/update.zip", 20000);
    testing::write_file(server.folder() / "half.zip", zip.substr(0, zip.size() / 2));
    server.set_file_reply("/half.zip", "half.zip");
    server.set_reply("/portal", 200, "<html><body>Sign in to the hotel network</body></html>",
                     {{"Content-Type", "text/html"}});
    for (const auto& path : {"/portal", "/half.zip", "/length/0/0"}) {
        SCOPED_TRACE(path);
        download(server.url(path));
        EXPECT_EQ(recorder.states(), no_archive);
        EXPECT_TRUE(updater.finished);
        EXPECT_EQ(updater.update_status(), CLEANING_UP);
        EXPECT_FALSE(std::filesystem::exists(archive()));
    }
    // Content-Length 0 still gives its total, and no piece comes.
    EXPECT_EQ(recorder.totals(), (std::vector<std::optional<std::int64_t>>{0}));
    EXPECT_TRUE(recorder.sizes().empty());
    EXPECT_TRUE(recorder.percentages().empty());
}

// A ZIP archive does not shrink when compressed, so the download asks for no encoding: a body
// sent encoded all the same fails, and so does one longer than its declared length, before a byte
// past it is written. Nothing of either stays.
TEST_F(DownloadTest, EncodedOrOverlongBodyFailsAndLeavesNoArchive) {
    server.set_reply("/transfer-coded", {{"body", std::string(50000, 'a')}, {"encoding", "transfer-gzip"}});
    server.set_reply("/overlong", {{"body", std::string(50000, 'a')},
                                   {"framing", "chunked"},
                                   {"headers", {{"Content-Length", "20000"}}}});
    struct Case {
        std::string path;
        std::int64_t most_written;
    };
    for (const auto& c : {Case{"/gzip/50000", 0}, Case{"/transfer-coded", 0}, Case{"/overlong", 20000}}) {
        SCOPED_TRACE(c.path);
        download(server.url(c.path));
        EXPECT_EQ(recorder.states(),
                  (std::vector<State>{{INIT, false}, {REPLY, false}, {OPEN, false}, {DOWNLOADING, false}}));
        EXPECT_TRUE(updater.finished);
        EXPECT_LE(updater.downloaded_size, c.most_written);
        EXPECT_FALSE(std::filesystem::exists(archive()));
    }
}

TEST_F(DownloadTest, RedirectionsAreFollowedUpTo30) {
    download(server.url("/redirect/29"));
    // The last reply's 100 bytes came whole; they are no archive.
    EXPECT_EQ(recorder.states(), no_archive);
    EXPECT_EQ(recorder.sizes(), (std::vector<std::int64_t>{100}));
}

TEST_F(DownloadTest, AddressesThatAreRefusedEndInInitWithFinishedSet) {
    const std::string cases[] = {
        "127.0.0.1:" + std::to_string(server.port()) + "/bytes/10",  // no scheme
        "http://127.0.0.1:" + std::to_string(server.port("plain")) + "/bytes/10",
        "file:///etc/hostname",
        server.url("/redirect-to/plain/bytes/10"),
        server.url("/redirect/30"),  // 31 redirections
    };
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        download(url);
        EXPECT_EQ(recorder.states(), (std::vector<State>{{INIT, false}}));
        EXPECT_TRUE(updater.finished);
        EXPECT_EQ(updater.update_status(), INIT);
        EXPECT_FALSE(std::filesystem::exists(archive()));
    }
    for (const auto& request : server.requests()) EXPECT_NE(request["port"], "plain");
}

TEST_F(DownloadTest, ConnectionFailuresAreConnectionErrors) {
    const std::string cases[] = {
        "https://127.0.0.1:" + std::to_string(server.port("refused")) + "/bytes/10",
        server.url("/bytes/10", "impostor"),
        server.url("/bytes/10", "wrongname"),
    };
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        download(url);
        EXPECT_EQ(recorder.states(), (std::vector<State>{{INIT, false}, {UpdateFlags::CONNECTION_ERROR, true}}));
        EXPECT_FALSE(std::filesystem::exists(archive()));
    }
}

// A body cut short fails in DOWNLOADING and leaves no partial archive behind, whether the cut
// shows against the declared length or only as a connection ended without TLS's closing message.
TEST_F(DownloadTest, BodyThatBreaksOffFailsInDownloadingAndRemovesThePartialArchive) {
    // A whole archive whose connection ended without the closing message cannot be told from a
    // cut one, so it fails as well.
    serve_zip("/update.zip", 50000, {{"framing", "cut"}});
    for (const auto& path : {"/break/50000", "/length/200/100", "/cut/50000", "/update.zip"}) {
        SCOPED_TRACE(path);
        download(server.url(path));
        EXPECT_EQ(recorder.states(),
                  (std::vector<State>{{INIT, false}, {REPLY, false}, {OPEN, false}, {DOWNLOADING, false}}));
        EXPECT_TRUE(updater.finished);
        EXPECT_EQ(updater.update_status(), DOWNLOADING);
        EXPECT_GT(updater.downloaded_size, 0);
        EXPECT_FALSE(std::filesystem::exists(archive()));
    }
}

TEST_F(DownloadTest, StalledServerHoldsTheDownloadUntilTheConnectionEnds) {
    updater.download_update(server.url("/stall/20000"), "velmora_app");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (updater.downloaded_size < 20000 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(updater.downloaded_size, 20000);
    // No time-out: the download waits for as long as the server keeps the connection open.
    EXPECT_EQ(updater.update_status(), DOWNLOADING);
    EXPECT_FALSE(updater.finished);
    EXPECT_TRUE(updater.download_running());
    server.stop();
    ASSERT_TRUE(testing::wait_for_download_end(updater));
    EXPECT_TRUE(updater.finished);
    EXPECT_EQ(updater.update_status(), DOWNLOADING);
}

// An archive that cannot be written whole is never a success, whether writing or closing fails,
// and what was written goes (here the link the archive was opened through; the device stays).
TEST_F(DownloadTest, ArchiveThatCannotBeWrittenIsAnErrorOfTheDownload) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_directory(temp / "temp-TW");
    std::filesystem::create_symlink("/dev/full", archive());
    download(server.url("/bytes/100000"));
    EXPECT_TRUE(updater.finished);
    EXPECT_EQ(updater.update_status(), DOWNLOADING);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(archive())));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    // A small body is written only when the download ends.
    std::filesystem::create_symlink("/dev/full", archive());
    download(server.url("/bytes/11"));
    EXPECT_TRUE(updater.finished);
    EXPECT_EQ(recorder.states().back(), (State{CLEANING_UP, false}));
    EXPECT_EQ(updater.update_status(), CLEANING_UP);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(archive())));
}

TEST_F(DownloadTest, FileWhereTheFolderShouldBeFailsWhenTheArchiveIsOpened) {
    testing::write_file(temp / "temp-TW", "not a folder");
    download(server.url("/bytes/10"));
    EXPECT_EQ(recorder.states(), (std::vector<State>{{INIT, false}, {REPLY, false}}));
    EXPECT_TRUE(updater.finished);
}

TEST_F(DownloadTest, FolderThatCannotBeMadeEndsTheWorkerInInitWithoutFinished) {
    platform::sim::SimDesktop other_sim;
    testing::OwnTempFolder nowhere(other_sim, temp / "missing" / "parent");
    Updater lost{"1.0.3", "", *http, nowhere, other_sim};
    lost.download_update(server.url("/bytes/10"), "velmora_app");
    ASSERT_TRUE(testing::wait_for_download_end(lost));
    EXPECT_EQ(lost.update_status(), INIT);
    EXPECT_FALSE(lost.finished);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadTest, HandlerErrorsAreClassifiedAsTheDownloadsOwn) {
    struct Case {
        std::function<void()> fail;
        int final_state;
    };
    const Case cases[] = {
        {[] { throw http::ConnectionError("c"); }, UpdateFlags::CONNECTION_ERROR},
        {[] { throw http::StatusError("s"); }, UpdateFlags::HTTP_ERROR},
        {[] { throw http::TimeoutError("t"); }, UpdateFlags::READ_TIMEOUT},
        {[] { throw std::runtime_error("other"); }, DOWNLOADING},  // the state stays
    };
    for (const auto& c : cases) {
        updater.set_event(UpdateFlags::DOWNLOADING, [&](Updater&, const std::vector<std::any>&) { c.fail(); });
        download(server.url("/bytes/10"));
        EXPECT_TRUE(updater.finished);
        EXPECT_EQ(updater.update_status(), c.final_state);
    }
}

TEST_F(DownloadTest, FailingSizeHandlerOnlyLeavesTheSizeUnknown) {
    updater.set_event(UpdateFlags::TOTAL_DOWNLOAD_SIZE_UPDATE,
                      [](Updater&, const std::vector<std::any>&) { throw std::runtime_error("size"); });
    serve_zip("/update.zip", 100);
    download(server.url("/update.zip"));
    EXPECT_EQ(recorder.states(), good_download);
    EXPECT_FALSE(updater.total_download_size.load());
}

TEST_F(DownloadTest, EmptyNameKeepsTheEarlierNameAndCompletionIsSeen) {
    serve_zip("/first.zip", 10);
    const std::string second = serve_zip("/second.zip", 20);
    download(server.url("/first.zip"), "first");
    download(server.url("/second.zip"), "");
    EXPECT_EQ(updater.temp_name, "first");
    EXPECT_TRUE(testing::read_file(temp / "temp-TW" / "first") == second);
    int calls = 0;
    EXPECT_TRUE(updater.download_completed([&] { ++calls; }));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace velmora
