#include <gtest/gtest.h>

#include <vector>

#include "cpu/timing.h"
#include "fake_session.h"
#include "test_helpers.h"

namespace {

struct ClockCase {
    int32_t reading;
    int32_t expected;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.reading;
}

class ReadClockTest : public testing::TestWithParam<ClockCase> {};

TEST_P(ReadClockTest, GivesMillisecondsSinceMidnight) {
    FakeSession s;
    s.fake.clock_readings({GetParam().reading});
    EXPECT_EQ(read_clock_ms(), GetParam().expected);
}

// The fake turns its milliseconds into hours, minutes, seconds and
// hundredths, so each case goes through the whole conversion.
INSTANTIATE_TEST_SUITE_P(Values, ReadClockTest,
                         testing::Values(ClockCase{86399990, 86399990}, ClockCase{0, 0},
                                         ClockCase{45296780, 45296780}, ClockCase{59990, 59990},
                                         ClockCase{60000, 60000}),
                         readable_name<ClockCase>);

TEST(ReadClock, ConvertsEachFieldOfTheReading) {
    struct Fields : FakePlatform {
        ClockReading read_clock() override { return ClockReading{12, 34, 56, 78}; }
    } fields;
    install_platform(&fields.seam);
    EXPECT_EQ(read_clock_ms(), ((12 * 60 + 34) * 60 + 56) * 1000 + 780);
    install_platform(nullptr);
}

FakePlatform* timed_fake = nullptr;
long reads_before_routine = -1;

void note_clock_reads() {
    reads_before_routine = timed_fake->clock_reads();
}

struct RunCase {
    const char* what;
    std::vector<int32_t> readings;
    int32_t expected_ms;
    long reads_before_routine; // the routine begins right after the changed reading
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.what;
}

class TimeRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(TimeRunTest, TimesFromTheFirstChangeToOneReadAtTheEnd) {
    FakeSession s;
    timed_fake = &s.fake;
    s.fake.clock_readings(GetParam().readings);
    int32_t elapsed = 12345;
    time_run(note_clock_reads, &elapsed);
    EXPECT_EQ(elapsed, GetParam().expected_ms);
    EXPECT_EQ(reads_before_routine, GetParam().reads_before_routine);
    EXPECT_EQ(s.fake.clock_reads(), GetParam().reads_before_routine + 1);
    timed_fake = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeRunTest,
    testing::Values(RunCase{"starts on a step", {100, 100, 100, 110, 150}, 40, 4},
                    RunCase{"no step during the routine", {0, 10, 10}, 0, 2},
                    RunCase{"a backwards step ends the wait", {500, 490, 600}, 110, 2},
                    RunCase{"the step to midnight ends the wait", {86399990, 0, 30}, 30, 2},
                    RunCase{"across midnight", {86398990, 86399000, 2000}, -86397000, 2}),
    readable_name<RunCase>);

} // namespace
