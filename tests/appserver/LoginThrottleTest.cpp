// The login throttle on a clock of its own: free failures, a wait that
// doubles up to its cap, a success that clears the key, old failures forgotten.
#include "appserver/LoginThrottle.h"
#include <gtest/gtest.h>

using appserver::LoginThrottle;

TEST(LoginThrottle, WaitsGrowAfterTheFreeFailuresAndEndOnSuccessOrAge) {
  qint64 now = 1000000;
  LoginThrottle t(LoginThrottle::Limits{3, 1000, 4000, 60000}, [&] { return now; });
  struct Step { int failures; qint64 wait; };
  const Step steps[] = {{2, 0}, {1, 1000}, {1, 2000}, {1, 4000}, {5, 4000}};
  for (const Step& s : steps) {
    for (int i = 0; i < s.failures; ++i) t.failed("ANA");
    EXPECT_EQ(t.waitMs("ANA"), s.wait) << s.failures;
  }
  EXPECT_EQ(t.waitMs("LUIS"), 0);
  now += 1500;
  EXPECT_EQ(t.waitMs("ANA"), 2500);
  t.succeeded("ANA");
  EXPECT_EQ(t.waitMs("ANA"), 0);
  // Failures older than the forget time start the count again.
  for (int i = 0; i < 2; ++i) t.failed("LUIS");
  now += 60001;
  t.failed("LUIS");
  EXPECT_EQ(t.waitMs("LUIS"), 0);
}
