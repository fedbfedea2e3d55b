#pragma once
#include <filesystem>
#include <optional>
#include <string>

// Whether a finished MP4 is whole: its top-level boxes follow one another from the
// first byte to the last, the first is 'ftyp', and a 'moov' box (the index that
// players need) is among them. ffmpeg can exit 0 when only its trailer failed (a full
// disk), leaving a file that no player opens ("moov atom not found").

// The reason `path` is not a whole MP4 ("it has no 'moov' box", "its last box ends at
// byte 9000 of 4096", ...), or nothing when it is whole.
std::optional<std::string> mp4_defect(const std::filesystem::path& path);
