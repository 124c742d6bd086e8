// The real velmora binary on the simulated desktop: how the main loop ends on an error in a pass,
// and that an exit request raised inside a pass is no such error.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/asset_database.h"
#include "core/config.h"
#include "core/fernet.h"
#include "tests/support/velmora_run.h"
#include "tests/support/wav.h"

namespace velmora {
namespace {

using testing::Installation;
using testing::VelmoraRun;

const std::string internal_error_box =
    "box: Error|The application has encountered an internal error. Read the 'Velmora.log' file for more "
    "information|0x10";

bool has_event(const std::vector<std::string>& events, const std::string& line) {
    return std::find(events.begin(), events.end(), line) != events.end();
}

// A data.dat with every sound but one.
void make_assets_without(const Installation& install, const std::string& missing) {
    const Config config = load_config(install / config_file_name);
    const Fernet cipher(config.asset_key);
    std::filesystem::remove(install / "data.dat");
    AssetDatabase db(install / "data.dat", cipher);
    db.open();
    for (const char* name : {"start.wav", "shutdown.wav", "moduleopen.wav", "moduleclose.wav", "menuopen.wav",
                             "menuclose.wav", "menuclick.wav", "error.wav"})
        if (name != missing) db.add_asset(name, testing::named_wav(name, 0.01));
}

TEST(VelmoraMainLoop, AnErrorInAPassIsLoggedHeardShownAndEndsWithStatusOne) {
    Installation install;
    VelmoraRun run(install, "velmora", {{"VELMORA_SIM_UNREADABLE_WINDOW", "9"}});
    ASSERT_TRUE(run.wait_for("speech: sapi: Velmora is ready!"));
    run.send("window 9 100 1 0 0 800 600 Notepad");
    run.send("foreground 9");  // the next pass cannot read its title
    ASSERT_TRUE(run.wait_for(internal_error_box));
    EXPECT_TRUE(run.wait_for("sound-start: error.wav"));
    const std::string log = install.log();
    const auto record = log.find("ERROR: Main loop error: cannot read the text of window 9. ");
    ASSERT_NE(record, std::string::npos) << log;
    // The record is followed by the error's trace.
    const auto trace = log.find('\n', record) + 1;
    EXPECT_EQ(log.compare(trace, 35, "Traceback (most recent call last):\n"), 0) << log.substr(record);
    EXPECT_NE(log.find("WindowError: cannot read the text of window 9", trace), std::string::npos)
        << log.substr(record);
    run.send("answer 1");
    EXPECT_EQ(run.wait(), 1);
}

TEST(VelmoraMainLoop, AnExitRequestRaisedInAPassPassesTheErrorPathAsItIs) {
    // Dropping the module plays "moduleclose.wav", which this asset table lacks: the sound
    // functions tell the user and request exit status 1 on the main thread.
    Installation install;
    make_assets_without(install, "moduleclose.wav");
    VelmoraRun run(install);
    ASSERT_TRUE(run.wait_for("speech: sapi: Velmora is ready!"));
    run.send("window 7 100 1 100 50 1300 850 Kontakt (x64 bridged)");
    run.send("foreground 7");
    ASSERT_TRUE(run.wait_for("sound-start: moduleopen.wav"));
    run.send("window 8 100 1 0 0 800 600 Notepad");
    run.send("foreground 8");
    ASSERT_TRUE(
        run.wait_for("box: Database Error|Your database file is corrupted. Re-downloading the program may "
                     "fix this problem|0x10"));
    run.send("answer 1");
    EXPECT_EQ(run.wait(), 1);
    const std::string log = install.log();
    EXPECT_NE(log.find("ERROR: Error playing sound asyncronously: 'moduleclose.wav'. "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Main loop error"), std::string::npos) << log;
    EXPECT_FALSE(has_event(run.events(), internal_error_box));
    EXPECT_FALSE(has_event(run.events(), "sound-start: error.wav"));
}

}  // namespace
}  // namespace velmora
