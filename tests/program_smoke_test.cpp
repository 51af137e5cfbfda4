#include <gtest/gtest.h>

#include "control/program.h"
#include "fake_session.h"

TEST(ProgramSmoke, RunAgainNoEndsWithZero) {
    FakeSession s;
    s.fake.keys("S");     // skip the introduction
    s.fake.keys("Box\r"); // the name
    s.fake.keys("\rY");   // CPU tests only, confirmed
    s.fake.keys("N");     // no second pass
    EXPECT_EQ(exit_code_of([] { run_program(0, nullptr); }), 0);
}
