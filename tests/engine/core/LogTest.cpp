/*
 * Checks that a LogCapture holds only lines logged during its own life, so a later one starts
 * empty.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"

TEST(LogCaptureTest, SeesLinesWhileAliveOnly) {
    {
        LogCapture capture;
        LOG_WARN("config: key \"{}\" missing", "chance/win");
        EXPECT_TRUE(capture.Contains("chance/win"));
        EXPECT_EQ(capture.Lines().size(), 1u);
    }
    LogCapture later;
    EXPECT_TRUE(later.Lines().empty());
}
