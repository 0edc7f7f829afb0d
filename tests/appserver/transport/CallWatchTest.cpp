// The call watch: a call given up on has its statement stopped (again now
// and then while it runs), a request late past its time ends the call, and
// nothing is done for a call once its guard is gone.
#include "appserver/transport/CallWatch.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace appserver;
using namespace std::chrono_literals;

namespace {

struct Seen {
  std::atomic<bool> abandoned{false};
  std::atomic<int> stops{0}, ends{0};
  CallWatch::Call call(CallWatch::Clock::time_point readBy = CallWatch::Clock::time_point::max()) {
    CallWatch::Call c;
    c.abandoned = [this] { return abandoned.load(); };
    c.stopStatement = [this] { ++stops; };
    c.end = [this] { ++ends; };
    c.readBy = readBy;
    return c;
  }
};

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

} // namespace

TEST(CallWatch, StopsTheStatementOfAnAbandonedCallUntilItsGuardGoes) {
  CallWatch watch(5ms);
  Seen seen;
  {
    CallWatch::Guard guard(watch, seen.call());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(seen.stops.load(), 0);
    seen.abandoned = true;
    EXPECT_TRUE(waitFor([&] { return seen.stops.load() >= 2; }));  // once at once, again a second later
  }
  const int stops = seen.stops.load();
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(seen.stops.load(), stops);
  EXPECT_EQ(seen.ends.load(), 0);
}

TEST(CallWatch, EndsACallWhoseRequestIsLateOnlyOnce) {
  CallWatch watch(5ms);
  Seen late, inTime;
  CallWatch::Guard a(watch, late.call(CallWatch::Clock::now() + 30ms));
  CallWatch::Guard b(watch, inTime.call(CallWatch::Clock::now() + 30ms));
  b.requestRead();
  EXPECT_TRUE(waitFor([&] { return late.ends.load() == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(late.ends.load(), 1);
  EXPECT_EQ(inTime.ends.load(), 0);
}
