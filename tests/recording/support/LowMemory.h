#pragma once
#include <functional>
#include <string>

// Runs `body` in a child process whose address space may grow by at most
// `headroom_bytes` beyond what this process has mapped, so that an allocation sized by
// damaged input fails there (std::bad_alloc) instead of taking the machine's memory.
// `body` returns "" when all is well, else what went wrong. The child is killed after
// `timeout_s` seconds, so a loop that never ends fails rather than hangs.
// Returns "" when the child ran `body` to the end and it returned "", else the reason.
std::string run_with_low_memory(const std::function<std::string()>& body, long long headroom_bytes,
                                unsigned timeout_s = 120);
