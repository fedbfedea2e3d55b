#pragma once
#include <functional>
#include <string>

#include "report/StatusLevel.h"

// How a subsystem below the renderer reports a status message: the renderer passes
// one that forwards to its broadcaster (external_broadcast).
using Reporter = std::function<void(const std::string& msg, LogLevel level)>;
