#include <gtest/gtest.h>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Log::SetLevel(spdlog::level::warn);  // keep test output to what fails
    return RUN_ALL_TESTS();
}
