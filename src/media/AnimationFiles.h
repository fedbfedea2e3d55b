#pragma once

// Fixed names of the sonified video's temporary files, in the current working
// directory: the silent video, then the sound track.
inline constexpr const char* kTempVideoName = "temp_orvanta_video.mp4";
inline constexpr const char* kTempAudioName = "temp_orvanta_auio.wav";

// The author string a GIF carries (as its comment extension).
inline constexpr const char* kAnimationArtist = "Orvanta";
