// The main road on the real binary: a plug-in window comes to the front, the virtual menu is
// walked with the keyboard and an item clicks at its positions in the window.
#include <gtest/gtest.h>

#include "tests/support/velmora_run.h"

namespace velmora {
namespace {

using testing::Installation;
using testing::VelmoraRun;

constexpr int ctrl = 0xA2, alt = 0xA4, shift = 0xA0;

class VelmoraMenu : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.wait_for("speech: sapi: Velmora is ready!")); }
    void TearDown() override {
        run.quit();
        EXPECT_EQ(run.wait(), 0);
    }
    void kontakt_in_front(int left, int top, int right, int bottom) {
        run.send("window 7 4242 1 " + std::to_string(left) + " " + std::to_string(top) + " " +
                 std::to_string(right) + " " + std::to_string(bottom) + " Kontakt (x64 bridged)");
        run.send("foreground 7");
        ASSERT_TRUE(run.wait_for("sound-start: moduleopen.wav"));
    }
    // The events after the first occurrence of `marker`.
    std::vector<std::string> after(const std::string& marker) {
        auto ev = run.events();
        auto at = std::find(ev.begin(), ev.end(), marker);
        return at == ev.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, ev.end());
    }

    Installation install;
    VelmoraRun run{install};
};

TEST_F(VelmoraMenu, MenuWalkAndEnterClickAtTheItemsPositions) {
    kontakt_in_front(100, 50, 1300, 850);
    run.press({ctrl, alt, 'V'});
    ASSERT_TRUE(run.wait_for("speech: sapi: Virtual menu on"));
    EXPECT_TRUE(run.wait_for("sound-start: menuopen.wav"));
    run.press({39});
    ASSERT_TRUE(run.wait_for("speech: sapi: Load patch button <CTRL>+l. Loads a new patch"));
    run.press({13});
    ASSERT_TRUE(run.wait_for("click: left 816 159"));
    EXPECT_TRUE(run.wait_for("sound-start: menuclick.wav"));
    std::vector<std::string> clicks;
    for (const auto& e : run.events())
        if (e.rfind("click: ", 0) == 0) clicks.push_back(e);
    EXPECT_EQ(clicks, (std::vector<std::string>{"click: left 774 102", "click: left 816 159"}));
}

TEST_F(VelmoraMenu, ItemHotKeyWorksWithTheMenuOff) {
    kontakt_in_front(100, 50, 1300, 850);
    run.press({34});  // Page Down: volume down
    ASSERT_TRUE(run.wait_for("pointer-release: left 1010 211"));
    EXPECT_TRUE(run.wait_for("pointer-press: left 1014 211"));
    run.press({ctrl, '1'});  // previous patch speaks, then clicks
    ASSERT_TRUE(run.wait_for("click: left 747 171"));
    const auto tail = after("speech: sapi: Previous patch");
    EXPECT_NE(std::find(tail.begin(), tail.end(), "click: left 747 171"), tail.end());
}

TEST_F(VelmoraMenu, PositionOutsideTheWindowIsReportedAndTheOtherStepsRun) {
    // 650 by 200 pixels: "Previous snapshot" clicks (690, 122), outside, then (594, 147), inside.
    kontakt_in_front(100, 50, 750, 250);
    run.press({shift, '1'});
    ASSERT_TRUE(run.wait_for("click: left 694 197"));
    EXPECT_TRUE(run.wait_for("speech: sapi: Window size is not valid"));
    EXPECT_TRUE(run.wait_for("sound-start: error.wav"));
    EXPECT_NE(install.log().find("ERROR: Window size invalid: "), std::string::npos);
    std::size_t clicks = 0;
    for (const auto& e : run.events()) clicks += e.rfind("click: ", 0) == 0;
    EXPECT_EQ(clicks, 1u);
}

}  // namespace
}  // namespace velmora
