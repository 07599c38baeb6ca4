#pragma once
// For what a process does only once (a library it loads stays loaded): the check runs in a
// process of its own, the test executable started again for the current test alone, so it
// sees the same state whatever ran before it in this process.
//
//   TEST(Startup, LoadsNoDriverUntilAskedTo) {
//     vitrine::testing::ExpectInOwnProcess([] { return DriverLoaded() ? "loaded at start" : ""; });
//   }
//
// The check returns what went wrong, or "" when all held; its gtest assertions do not reach the
// report, its message does. It runs with the test's fixture built afresh, after SetUpTestSuite.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace vitrine::testing {

inline void ExpectInOwnProcess(const std::function<std::string()>& check) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a new process, not a fork of this one
  auto run = [&check] {
    const std::string fault = check();
    if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
    std::fflush(stderr);
    std::_Exit(fault.empty() ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << "the check in a process of its own failed (its message is above)";
}

}  // namespace vitrine::testing
