/*
 * Calls a handler and turns an exception it throws into a flushed message on the given stream, so
 * the caller carries on normally.
 */
#include "gui/SlotGuard.h"

#include <exception>
#include <iostream>

void run_guarded(const std::function<void()>& handler, std::ostream& err)
{
    try {
        handler();
    } catch (const std::exception& e) {
        err << "Exception in handler: " << e.what() << std::endl;
    } catch (...) {
        err << "Exception in handler: unknown error" << std::endl;
    }
}

void run_guarded(const std::function<void()>& handler) { run_guarded(handler, std::cerr); }
