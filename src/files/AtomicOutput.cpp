#include "files/AtomicOutput.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> g_counter{0};
}

AtomicOutput::AtomicOutput(fs::path target) : target_(std::move(target))
{
    const fs::path folder = target_.parent_path();
    std::string name(1, '.');
    name += target_.stem().string();
    name += ".orvanta-tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(++g_counter);
    name += target_.extension().string();
    temp_ = folder.empty() ? fs::path(name) : folder / name;
}

AtomicOutput::~AtomicOutput()
{
    if (!done_) abort();
}

void AtomicOutput::commit()
{
    std::error_code ec;
    if (!fs::is_regular_file(temp_, ec))
        throw std::runtime_error("Output was not written: " + target_.string());
    fs::rename(temp_, target_, ec);
    if (ec) {
        abort();
        throw std::runtime_error("Unable to write " + target_.string() + ": " + ec.message());
    }
    done_ = true;
}

void AtomicOutput::abort() noexcept
{
    std::error_code ec;
    fs::remove(temp_, ec);
    done_ = true;
}
