// A test fixture whose body runs with a fresh temporary folder as the working
// directory, as the tracker's outputs land in its working directory.
#pragma once

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previous_ = buffer;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    // The folder goes when the fixture does; the old directory must be back first.
    void TearDown() override { EXPECT_EQ(chdir(previous_.c_str()), 0); }
    TempDir dir_;

private:
    std::string previous_;
};
