#pragma once
// The application's error box: every error that leaves an event handler ends up here.

//
// Errors travel one way: a window wraps each event handler where it connects it, with
// Handler(), and an error that leaves the handler is shown right there, so that it never
// unwinds through the toolkit's frames. Controls only call plain callbacks.
// TApplication::notify() catches whatever else escapes, as the last resort.

#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/services.h"

namespace skorvane::vcl {

// Ends any mouse grab, drops the silent kind (EAbort), and shows the error's message with
// the period rule, captioned with the application title.
void ShowException(const std::exception& error);

// Runs an event handler; an error that leaves it goes to the error box.
void RunHandler(const std::function<void()>& handler);
// The handler, wrapped so: what a window connects to a control's event. A handler that
// takes none of the event's arguments (a button's "checked") is called without them.
template <class F>
auto Handler(F handler) {
    return [handler](auto&&... args) {
        RunHandler([&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>) {
                handler(std::forward<decltype(args)>(args)...);
            } else {
                handler();
            }
        });
    };
}

// For an error before the message loop runs: a plain box captioned "Application Error".
void ShowLastResortError(const std::exception& error, const QString& module);

// The error's kind as the box names it, such as "EFOpenError".
QString ErrorKindName(const std::exception& error);

}  // namespace skorvane::vcl
