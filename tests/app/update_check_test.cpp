// The update check and its hand-over, in process on the simulated desktop against a real HTTPS
// server on loopback.
#include "app/update_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/exit_request.h"
#include "common/log.h"
#include "tests/support/https_server.h"
#include "tests/support/sim_world.h"
#include "tests/support/zip_writer.h"
#include "tests/update/updater_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

const std::string question =
    "box: Update available|Are you sure you want to update the Velmora? The app will restart automatically once "
    "the update is downloaded|0x1044";
const std::string internal_error_box =
    "box: Error|The application has encountered an internal error while checking for updates. Read the "
    "'Velmora.log' file for more information|0x10";
const std::string connection_failure = "speech: sapi: Checking for updates failed. Couldn't establish connection to "
                                       "the server";

// Credentials with characters that the form must encode.
const std::string api_key = "api+key/with&reserved=chars and~more-_.0123456789abc";
const std::string product_key = "product%key?#[]@!$'()*,;0123456789abcdefghij";

// The pieces that background threads of a test may still touch after it: kept alive on purpose,
// as the shared simulated world is.
struct Components {
    testing::TempDir dir;
    testing::TempDir temp;
    std::unique_ptr<testing::OwnTempFolder> environment;
    std::unique_ptr<Settings> settings;
    // The program's sounds, or another table of them when a test asks for one.
    std::unique_ptr<Assets> assets;
    std::unique_ptr<Sounds> sounds;
    std::unique_ptr<SpeechOutput> speech;
    std::unique_ptr<http::HttpClient> http;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<UpdateCheck> check;
};
std::vector<std::unique_ptr<Components>>& kept() {
    static auto* list = [] {
        // The objects outlive the test program's end for those threads; their folders do not.
        std::atexit([] {
            std::error_code ignored;
            for (const auto& c : kept()) {
                std::filesystem::remove_all(c->dir.path(), ignored);
                std::filesystem::remove_all(c->temp.path(), ignored);
            }
        });
        return new std::vector<std::unique_ptr<Components>>;
    }();
    return *list;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        kept().push_back(std::make_unique<Components>());
        c = kept().back().get();
        log::open(c->dir / "Velmora.log");
        sim.clear_events();
        sim.set_process_id(4242);
        for (platform::WindowHandle h = 1; h <= 8; ++h) sim.remove_window(h);
        c->environment = std::make_unique<testing::OwnTempFolder>(sim, c->temp.path());
        c->settings = std::make_unique<Settings>(sim, c->dir / "settings.json");
        c->settings->load();
        c->speech = std::make_unique<SpeechOutput>(sim, sim);
        make_check(server.url(""), server.ca_file());
    }

    void TearDown() override {
        // No secret in the log, whatever happened.
        const std::string log_bytes = testing::read_file(c->dir / "Velmora.log");
        log::close();
        for (const auto& secret : {api_key, product_key, http::form_encode({{"", api_key}}).substr(1),
                                   http::form_encode({{"", product_key}}).substr(1)})
            EXPECT_EQ(log_bytes.find(secret), std::string::npos) << log_bytes;
        for (const auto& e : sim.events()) {
            EXPECT_EQ(e.detail.find(api_key), std::string::npos) << e.kind;
            EXPECT_EQ(e.detail.find(product_key), std::string::npos) << e.kind;
        }
    }

    void make_check(const std::string& service_url, const std::filesystem::path& ca_file) {
        Config config;
        config.service_url = service_url;
        config.api_key = api_key;
        config.product_key = product_key;
        config.ca_file = ca_file.string();
        c->http = http::make_http_client(ca_file);
        c->updater = std::make_unique<Updater>("1.0.3", service_url + "/api/", *c->http, *c->environment, sim);
        c->check = std::make_unique<UpdateCheck>(sim.platform(), *c->http, *c->updater,
                                                 c->sounds ? *c->sounds : world.sounds, *c->settings,
                                                 *c->speech, config);
    }

    void reply(const std::string& body, int status = 200) { server.set_reply("/api/update/", status, body); }
    std::string offer(const std::string& version, const std::string& path) {
        return R"({"status": "OK", "info": {"main_app_last_version": )" + version + R"(, "main_app_url": ")" +
               server.url(path) + "\"}}";
    }

    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& e : sim.events()) out.push_back(e.kind + ": " + e.detail);
        return out;
    }
    bool has_event(const std::string& line) const {
        const auto ev = events();
        return std::find(ev.begin(), ev.end(), line) != ev.end();
    }
    std::string log_text() const { return testing::read_file(c->dir / "Velmora.log"); }
    // The log's records without their times, trace lines left out.
    std::vector<std::string> log_records() const {
        std::vector<std::string> out;
        std::istringstream in(log_text());
        for (std::string line; std::getline(in, line);) {
            const auto stamp = line.rfind(". 20");
            if ((line.rfind("INFO: ", 0) == 0 || line.rfind("ERROR: ", 0) == 0) && stamp != std::string::npos)
                out.push_back(line.substr(0, stamp));
        }
        return out;
    }

    testing::SimWorld& world = testing::SimWorld::get();
    platform::sim::SimDesktop& sim = world.sim;
    testing::HttpsServer server;
    Components* c = nullptr;
};

TEST_F(UpdateCheckTest, SendsTheCheckFormWithEncodedCredentialsInOrder) {
    reply(offer("\"1.0.3\"", "/bytes/1"));
    c->check->process_update_procedures();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/api/update/");
    EXPECT_EQ(requests[0]["body"],
              "action=check&product_key=product%25key%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B0123456789abcdefghij"
              "&api_key=api%2Bkey%2Fwith%26reserved%3Dchars+and~more-_.0123456789abc");
}

TEST_F(UpdateCheckTest, RepliesDecideBetweenNothingTheQuestionAndTheInternalErrorBox) {
    struct Case {
        std::string name;
        std::string body;
        int status;
        bool question;
        std::string log;  // the one log record, or none
    };
    const std::string unexpected = "ERROR: Checking for update encountered an unexpected error";
    const std::string processing = "ERROR: Processing update info has encountered an unexpected error";
    const Case cases[] = {
        {"same version", offer("\"1.0.3\"", "/bytes/1"), 200, false, ""},
        {"older version", offer("\"1.0.2\"", "/bytes/1"), 200, true, ""},
        {"version not a text", offer("103", "/bytes/1"), 200, true, ""},
        {"other status", R"({"status": "ERR_NOT_AUTHORIZED", "info": {}})", 200, false, ""},
        {"status in lower case", R"({"status": "ok", "info": {"main_app_last_version": "9"}})", 200, false, ""},
        {"status not a text", R"({"status": 1})", 200, false, ""},
        {"null", "null", 200, false, ""},
        {"false", "false", 200, false, ""},
        {"zero", "0", 200, false, ""},
        {"empty text", "\"\"", 200, false, ""},
        {"empty list", "[]", 200, false, ""},
        {"empty object", "{}", 200, false, ""},
        {"HTML error page", "<html><body>Internal Server Error</body></html>", 500, false, unexpected},
        {"empty body", "", 200, false, unexpected},
        {"OK without info", R"({"status": "OK"})", 200, false, processing},
        {"list", "[1]", 200, false, processing},
        {"text", "\"0\"", 200, false, processing},
        {"info not an object", R"({"status": "OK", "info": "1.0.4"})", 200, false, processing},
        {"no version", R"({"status": "OK", "info": {}})", 200, false, processing},
        // Any status code: the body decides.
        {"OK under 404", offer("\"1.0.3\"", "/bytes/1"), 404, false, ""},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        sim.clear_events();
        std::filesystem::resize_file(c->dir / "Velmora.log", 0);
        reply(cs.body, cs.status);
        if (cs.question) sim.script_box_answer(platform::answer::no);
        c->check->process_update_procedures();
        EXPECT_EQ(has_event(question), cs.question);
        EXPECT_EQ(has_event(internal_error_box), !cs.log.empty());
        EXPECT_EQ(log_records(), cs.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{cs.log});
        if (!cs.log.empty()) {
            EXPECT_NE(log_text().find("Traceback"), std::string::npos);
        }
        EXPECT_TRUE(sim.events_of("speech").empty());
    }
    // Nothing was downloaded on No.
    for (const auto& request : server.requests()) EXPECT_EQ(request["method"], "POST");
}

// The service's reply nests three levels and is a few hundred bytes. One nested far deeper, or
// larger than the bound, is a reply that cannot be read, wherever the depth sits and whatever the
// key; none of them may crash the check (the deepest ones overflowed the stack once).
TEST_F(UpdateCheckTest, DeepReplyIsAReplyThatCannotBeRead) {
    enum class Outcome { question, unreadable, processing };
    const auto nest = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    const std::string url = "\"" + server.url("/bytes/1") + "\"";
    const auto with_extra = [&](const std::string& extra) {
        return R"({"status": "OK", "extra": )" + extra + R"(, "info": {"main_app_last_version": "1.0.4", )" +
               R"("main_app_url": )" + url + "}}";
    };
    const auto in_info = [&](const std::string& deep) {
        return R"({"status": "OK", "info": {"deep": )" + deep +
               R"(, "main_app_last_version": "1.0.4", "main_app_url": )" + url + "}}";
    };
    const auto as_url = [](const std::string& deep) {
        return R"({"status": "OK", "info": {"main_app_last_version": "1.0.4", "main_app_url": )" + deep + "}}";
    };
    struct Case {
        std::string name;
        nlohmann::json reply;
        Outcome outcome;
    };
    // Depths count every object and list, the reply's own object included; 32 pass, 33 do not.
    const Case cases[] = {
        {"top level, 32", {{"body", nest(32)}}, Outcome::processing},
        {"top level, 33", {{"body", nest(33)}}, Outcome::unreadable},
        {"top level, 100000", {{"body", nest(100000)}}, Outcome::unreadable},
        {"ignored key, 32", {{"body", with_extra(nest(31))}}, Outcome::question},
        {"ignored key, 33", {{"body", with_extra(nest(32))}}, Outcome::unreadable},
        {"ignored key, 60000", {{"body", with_extra(nest(60000))}}, Outcome::unreadable},
        {"in info, 32", {{"body", in_info(nest(30))}}, Outcome::question},
        {"in info, 33", {{"body", in_info(nest(31))}}, Outcome::unreadable},
        {"address, 32", {{"body", as_url(nest(30))}}, Outcome::question},
        {"address, 33", {{"body", as_url(nest(31))}}, Outcome::unreadable},
        {"address, 80000", {{"body", as_url(nest(80000))}}, Outcome::unreadable},
        {"objects and lists in info, 33",
         {{"body", in_info(R"({"a": )" + std::string(29, '[') + "{}" + std::string(29, ']') + "}")}},
         Outcome::unreadable},
    };
    const std::string unexpected = "ERROR: Checking for update encountered an unexpected error";
    const std::string processing = "ERROR: Processing update info has encountered an unexpected error";
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        sim.clear_events();
        std::filesystem::resize_file(c->dir / "Velmora.log", 0);
        server.set_reply("/api/update/", cs.reply);
        if (cs.outcome == Outcome::question) sim.script_box_answer(platform::answer::no);
        c->check->process_update_procedures();
        EXPECT_EQ(has_event(question), cs.outcome == Outcome::question);
        EXPECT_EQ(has_event(internal_error_box), cs.outcome != Outcome::question);
        const auto records = log_records();
        if (cs.outcome == Outcome::unreadable) {
            EXPECT_EQ(records, std::vector<std::string>{unexpected});
            EXPECT_NE(log_text().find("Traceback"), std::string::npos);
        } else if (cs.outcome == Outcome::processing) {
            EXPECT_EQ(records, std::vector<std::string>{processing});
        } else {
            EXPECT_TRUE(records.empty());
        }
    }
}

// A reply larger than the bound is refused as it arrives, counted after decoding: a compressed
// reply of a megabyte that unpacks to a gigabyte never takes that memory.
TEST_F(UpdateCheckTest, OversizedReplyIsAReplyThatCannotBeRead) {
    const std::string body = offer("\"1.0.4\"", "/bytes/1");
    const std::size_t room = http::HttpClient::max_reply_size - body.size();
    struct Case {
        std::string name;
        nlohmann::json reply;
        bool question;
    };
    const Case cases[] = {
        {"at the bound", {{"body", body}, {"pad", room}}, true},
        {"one byte over", {{"body", body}, {"pad", room + 1}}, false},
        {"compressed, at the bound", {{"body", body}, {"pad", room}, {"encoding", "gzip"}}, true},
        {"compressed gigabyte", {{"body", body}, {"pad", 1 << 30}, {"encoding", "gzip"}, {"framing", "chunked"}},
         false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        sim.clear_events();
        std::filesystem::resize_file(c->dir / "Velmora.log", 0);
        server.set_reply("/api/update/", cs.reply);
        if (cs.question) sim.script_box_answer(platform::answer::no);
        c->check->process_update_procedures();
        EXPECT_EQ(has_event(question), cs.question);
        EXPECT_EQ(has_event(internal_error_box), !cs.question);
        EXPECT_EQ(log_records(),
                  cs.question ? std::vector<std::string>{}
                              : std::vector<std::string>{"ERROR: Checking for update encountered an unexpected error"});
    }
}

TEST_F(UpdateCheckTest, QuestionBoxIsOwnedByTheForegroundWindow) {
    sim.put_window(5, {"Kontakt (x64 bridged)", {0, 0, 10, 10}, true, 1});
    sim.set_foreground(5);
    reply(offer("\"1.0.4\"", "/bytes/1"));
    sim.script_box_answer(platform::answer::no);
    c->check->process_update_procedures();
    const auto ev = events();
    const auto box = std::find(ev.begin(), ev.end(), question);
    ASSERT_NE(box, ev.end());
    EXPECT_EQ(*(box - 1), "box-owner: 5");
    EXPECT_TRUE(sim.events_of("speech").empty());
    EXPECT_TRUE(log_records().empty());
}

TEST_F(UpdateCheckTest, ServerThatCannotBeReachedIsLoggedAndSpokenWithoutABox) {
    for (const auto& [url, ca] : std::vector<std::pair<std::string, std::filesystem::path>>{
             {"https://127.0.0.1:" + std::to_string(server.port("refused")), server.ca_file()},
             {server.url("", "impostor"), server.ca_file()},
             {server.url(""), server.untrusted_ca_file()}}) {
        SCOPED_TRACE(url);
        sim.clear_events();
        std::filesystem::resize_file(c->dir / "Velmora.log", 0);
        make_check(url, ca);
        c->check->process_update_procedures();
        EXPECT_EQ(log_records(), std::vector<std::string>{"ERROR: Error while trying to check for updates: "});
        EXPECT_NE(log_text().find("ConnectionError"), std::string::npos);
        EXPECT_EQ(events(), std::vector<std::string>{connection_failure});
    }
}

TEST_F(UpdateCheckTest, YesDownloadsTheArchiveAndHandsOverToTheInstaller) {
    std::string member(300000, '\0');
    for (std::size_t i = 0; i < member.size(); ++i) member[i] = static_cast<char>(i * 13 % 256);
    testing::ZipWriter().file("velmora.exe", member, true).write(server.folder() / "update.zip");
    const std::string archive = testing::read_file(server.folder() / "update.zip");
    server.set_file_reply("/files/velmora.zip", "update.zip");
    reply(offer("\"1.0.4\"", "/files/velmora.zip"));
    sim.script_box_answer(platform::answer::yes);
    c->check->process_update_procedures();

    const std::string working = std::filesystem::current_path().string();
    const std::string command = "command: start \"\" \"" + working + "\\ostrel.exe\" 4242 \"" +
                                c->temp.path().string() + "/temp-TW\" \"" + working + "\" y";
    ASSERT_TRUE(sim.wait_for_event("command", std::nullopt, 30s)) << ::testing::PrintToString(events());
    const auto ev = events();
    const auto at = [&](const std::string& line) { return std::find(ev.begin(), ev.end(), line) - ev.begin(); };
    EXPECT_LT(at(question), at("speech: sapi: downloading..."));
    // The shutdown sound plays to its end before the message, and the installer starts last.
    EXPECT_LT(at("speech: sapi: downloading..."), at("sound-end: shutdown.wav"));
    EXPECT_LT(at("sound-end: shutdown.wav"), at("speech: sapi: Update downloaded successfully. Processing update..."));
    EXPECT_LT(at("speech: sapi: Update downloaded successfully. Processing update..."), at(command));
    EXPECT_LT(at(command), static_cast<long>(ev.size()));
    EXPECT_EQ(log_records(), std::vector<std::string>{"INFO: Exiting"});
    EXPECT_TRUE(testing::read_file(c->temp / "temp-TW" / "velmora_app") == archive);
    EXPECT_EQ(c->updater->update_status(), UpdateFlags::SUCCESSFUL);
}

TEST_F(UpdateCheckTest, NoStartsNothing) {
    reply(offer("\"1.0.4\"", "/bytes/100"));
    sim.script_box_answer(platform::answer::no);
    c->check->process_update_procedures();
    EXPECT_EQ(c->updater->update_status(), UpdateFlags::PREINIT);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(c->temp / "temp-TW"));
    EXPECT_TRUE(sim.events_of("speech").empty());
}

// A failed download is told, once the updater has given up, with the state it ended in, and
// leaves no archive: a cut body and a page that is no ZIP archive fail like any other.
TEST_F(UpdateCheckTest, FailedDownloadIsToldWithItsState) {
    struct Case {
        std::string path;
        std::string state;
    };
    server.set_reply("/portal", 200, "<html><body>Sign in to the hotel network</body></html>",
                     {{"Content-Type", "text/html"}});
    for (const auto& cs : {Case{"/status/404", "HTTP_404_ERROR"}, Case{"/break/50000", "DOWNLOADING"},
                           Case{"/redirect-to/plain/bytes/1", "INIT"}, Case{"/cut/50000", "DOWNLOADING"},
                           Case{"/portal", "CLEANING_UP"}}) {
        SCOPED_TRACE(cs.path);
        sim.clear_events();
        std::filesystem::resize_file(c->dir / "Velmora.log", 0);
        make_check(server.url(""), server.ca_file());
        reply(offer("\"1.0.4\"", cs.path));
        sim.script_box_answer(platform::answer::yes);
        c->check->process_update_procedures();
        ASSERT_TRUE(sim.wait_for_event("speech", "sapi: Update download failed", 30s));
        EXPECT_TRUE(has_event("speech: sapi: downloading..."));
        EXPECT_TRUE(sim.wait_for_event("sound-start", "error.wav", 30s));
        EXPECT_TRUE(sim.events_of("command").empty());
        EXPECT_EQ(log_records(), std::vector<std::string>{"ERROR: Update download failed: " + cs.state});
        EXPECT_FALSE(std::filesystem::exists(c->temp / "temp-TW" / "velmora_app"));
    }
}

// The waiting thread plays the shutdown sound only when its option is on. A sound the asset
// table lacks takes the sound's own failure path on that thread: its record and box, and the end
// of the thread, with no hand-over and no record of a failed hand-over.
TEST_F(UpdateCheckTest, WaitingThreadPlaysTheShutdownSoundOnlyWhenItsOptionIsOn) {
    testing::ZipWriter().file("velmora.exe", "new").write(server.folder() / "update.zip");
    server.set_file_reply("/update.zip", "update.zip");
    struct Case {
        bool option;
        bool sound_in_table;
        int exit_status;  // 0: handed over; 1: the missing sound ended the thread
    };
    const std::string database_box =
        "box: Database Error|Your database file is corrupted. Re-downloading the program may fix this problem|0x10";
    const std::string processing = "speech: sapi: Update downloaded successfully. Processing update...";
    for (const auto& cs : {Case{true, true, 0}, Case{false, true, 0}, Case{true, false, 1}, Case{false, false, 0}}) {
        SCOPED_TRACE(std::string("option ") + (cs.option ? "on" : "off") +
                     (cs.sound_in_table ? "" : ", no shutdown.wav"));
        sim.clear_events();
        std::filesystem::resize_file(c->dir / "Velmora.log", 0);
        auto options = Settings::defaults();
        options["play_start_shutdown_sounds"] = cs.option;
        testing::write_file(c->dir / "settings.json", Settings::render(options));
        c->settings = std::make_unique<Settings>(sim, c->dir / "settings.json");
        c->settings->load();
        c->assets = std::make_unique<Assets>(world.assets);
        if (!cs.sound_in_table) c->assets->erase("shutdown.wav");
        c->sounds = std::make_unique<Sounds>(*c->assets, sim, sim);
        make_check(server.url(""), server.ca_file());
        c->updater->download_update(server.url("/update.zip"), "velmora_app");
        ASSERT_TRUE(testing::wait_for_download_end(*c->updater));
        ASSERT_EQ(c->updater->update_status(), UpdateFlags::SUCCESSFUL);

        // The waiting thread's body, run here so that its end is seen.
        int status = -1;
        try {
            c->check->process_update_download();
        } catch (const ExitRequest& exit) {
            status = exit.status;
        }
        EXPECT_EQ(status, cs.exit_status);
        EXPECT_EQ(has_event("sound-end: shutdown.wav"), cs.option && cs.sound_in_table);
        EXPECT_EQ(sim.events_of("sound-start").empty(), !(cs.option && cs.sound_in_table));
        EXPECT_EQ(has_event(database_box), cs.exit_status == 1);
        EXPECT_EQ(has_event(processing), cs.exit_status == 0);
        EXPECT_EQ(sim.events_of("command").size(), cs.exit_status == 0 ? 1u : 0u);
        if (cs.exit_status == 0) {
            EXPECT_EQ(log_records(), std::vector<std::string>{"INFO: Exiting"});
        } else {
            EXPECT_EQ(log_records(), (std::vector<std::string>{
                                         "INFO: Exiting", "ERROR: Error playing sound syncronously: 'shutdown.wav'"}));
        }
    }
}

TEST_F(UpdateCheckTest, HandOverThatCannotBeFormedIsLoggedOnly) {
    // A working folder that no longer exists cannot be read.
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path doomed = c->dir / "doomed";
    std::filesystem::create_directory(doomed);
    std::filesystem::current_path(doomed);
    std::filesystem::remove(doomed);

    testing::ZipWriter().file("velmora.exe", "new").write(server.folder() / "update.zip");
    server.set_file_reply("/update.zip", "update.zip");
    reply(offer("\"1.0.4\"", "/update.zip"));
    sim.script_box_answer(platform::answer::yes);
    c->check->process_update_procedures();
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (log_records().size() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    std::filesystem::current_path(previous);
    const auto records = log_records();
    ASSERT_EQ(records.size(), 2u) << log_text();
    EXPECT_EQ(records[0], "INFO: Exiting");
    EXPECT_EQ(records[1].rfind("ERROR: Error while trying to finalize update: ", 0), 0u) << records[1];
    EXPECT_GT(records[1].size(), std::string("ERROR: Error while trying to finalize update: ").size());
    EXPECT_TRUE(sim.events_of("command").empty());
}

TEST_F(UpdateCheckTest, RunReportSendsNothingWithoutAProductKey) {
    EXPECT_NO_THROW(c->check->submit_run());
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace velmora
