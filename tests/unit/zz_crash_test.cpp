/*
 * Compares a two-string vector with a three-string one through the non-fatal EXPECT_EQ, then runs
 * a trivial test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
TEST(X, VecDiff) {
  std::vector<std::string> a = {"Parlix: Started, data directory: C:\\a\n", "Parlix: Stopped\n"};
  std::vector<std::string> b = {"x\n", "Parlix: Started, data directory: C:\\a\n", "Parlix: Stopped\n"};
  EXPECT_EQ(a, b);
}
TEST(X, After) { EXPECT_TRUE(true); }
