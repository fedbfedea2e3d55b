#pragma once
#include <functional>
#include <iosfwd>
#include <utility>

// Every handler of the window runs inside run_guarded: an exception it throws is
// written to `err` (the console's error stream) and goes no further, so it never
// crosses the Qt event loop and the window stays usable.
void run_guarded(const std::function<void()>& handler, std::ostream& err);
void run_guarded(const std::function<void()>& handler);  // writes to std::cerr

// A slot for QObject::connect that runs `handler` guarded; arguments of the signal
// are dropped.
template <typename F> auto guarded(F handler)
{
    return [handler = std::move(handler)](auto&&...) { run_guarded(handler); };
}
