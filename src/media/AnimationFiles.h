#pragma once

// Names of the sonified video's intermediate files: the silent video, then the sound
// track. They live in a private folder of the run, made beside the output (never in
// the shared working directory), so runs in one folder cannot mix their files.
inline constexpr const char* kTempVideoName = "temp_orvanta_video.mp4";
inline constexpr const char* kTempAudioName = "temp_orvanta_auio.wav";

// The author string a GIF carries (as its comment extension).
inline constexpr const char* kAnimationArtist = "Orvanta";
