// The real velmora binary on the simulated desktop as a person drives it by hand through its
// control socket.
#include <gtest/gtest.h>

#include "tests/support/velmora_run.h"

namespace velmora {
namespace {

using testing::Installation;
using testing::VelmoraRun;

TEST(VelmoraControl, AClientThatHangsUpBeforeItsReplyDoesNotEndVelmora) {
    Installation install;
    VelmoraRun run(install);
    ASSERT_TRUE(run.wait_for("speech: sapi: Velmora is ready!"));
    for (const char* command : {"pointer", "events", "boxes"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(run.send_and_hang_up(command));
        ASSERT_EQ(run.wait(std::chrono::milliseconds(0)), std::nullopt) << "Velmora ended";
    }
    EXPECT_EQ(run.send("pointer"), "0 0\n");
    run.quit();
    EXPECT_EQ(run.wait(), 0);
}

}  // namespace
}  // namespace velmora
