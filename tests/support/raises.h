#pragma once
// Checks that an action raises one kind of error with one message.

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace skorvane::testing {

template <class Kind, class Action>
::testing::AssertionResult Raises(Action&& action, const std::string& message) {
    try {
        action();
    } catch (const Kind& e) {
        if (e.Message() == message) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "message \"" << e.Message() << "\", expected \"" << message << "\"";
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "another kind of error: " << e.what();
    }
    return ::testing::AssertionFailure() << "no error";
}

}  // namespace skorvane::testing
