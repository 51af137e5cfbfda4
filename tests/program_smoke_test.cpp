#include <gtest/gtest.h>

#include "control/program.h"
#include "fake_platform.h"

TEST(ProgramSmoke, RunAgainNoEndsWithZero) {
    FakeSession s;
    s.fake.keys("N");
    EXPECT_EQ(exit_code_of([] { run_program(0, nullptr); }), 0);
}
