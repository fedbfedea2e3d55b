#pragma once
#include <filesystem>

// An output file written under a temporary name in the target's folder and renamed
// over the target only by commit(), so a failed write never destroys an earlier file
// nor leaves a half file under the user's name. Destroyed without commit(), it
// removes the temporary file. The temporary name keeps the target's extension.
class AtomicOutput {
public:
    explicit AtomicOutput(std::filesystem::path target);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temp_path() const { return temp_; }

    // Renames the temporary file over the target. Throws std::runtime_error with
    // the reason when the temporary file is missing or the rename fails.
    void commit();
    // Removes the temporary file (also done by the destructor when not committed).
    void abort() noexcept;

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool done_ = false;
};
