#pragma once
#include <string>
#include <string_view>

#include "settings/ProcessingSettings.h"

// The labels of the window's number fields and check boxes. A request names the
// field it could not read by its label (FieldError), and the tabs show the same texts.

inline constexpr std::string_view kStartTimeLabel = "Start Time (min)";  // main window, row 4

inline constexpr std::string_view kMinDbLabel = "Min dB";  // DSA tab
inline constexpr std::string_view kMaxDbLabel = "Max dB";
inline constexpr std::string_view kAxisFontSizeLabel = "Axis Font Size";
inline constexpr std::string_view kTickFontSizeLabel = "Tick Font Size";
inline constexpr std::string_view kPlotSEFText = "Plot SEF";
inline constexpr std::string_view kSonicateText = "Sonicate";
inline constexpr std::string_view kPlotFreqDomainText = "Plot Freq. Domain";
inline constexpr std::string_view kPlotTimeDomainText = "Plot Time Domain";
inline constexpr std::string_view kShowAnnotationsText = "Show Annotations";
inline constexpr std::string_view kAutoDbRangeText = "Auto dB Range";
inline constexpr std::string_view kClockTimeText = "Clock Time";
inline constexpr std::string_view kShowTitleText = "Show Title";
// The help of orvanta-cli's --clock-time, which the dsa and spectrogram commands share.
inline constexpr std::string_view kClockTimeHelp =
    "Label the time axes with the time of day from the first file's start date and time (HH:MM; the date "
    "where the window crosses midnight) (\"Clock Time\")";

inline constexpr std::string_view kStartAzimuthLabel = "Start Angle Azimuth (degrees)";  // Spectrogram tab
inline constexpr std::string_view kStartElevationLabel = "Start Angle Elevation (degrees)";
inline constexpr std::string_view kEndAzimuthLabel = "End Angle Azimuth (degrees)";
inline constexpr std::string_view kEndElevationLabel = "End Angle Elevation (degrees)";
inline constexpr std::string_view kFloorHeightLabel = "Floor Height";
inline constexpr std::string_view kSmoothingRadiusLabel = "Smoothing Radius";
inline constexpr std::string_view kNoAngleResetText = "No Angle Reset";
inline constexpr std::string_view kUseTriangleMeshText = "Use Triangle Mesh";
inline constexpr std::string_view kClosedSolidText = "Closed Solid";

inline constexpr std::string_view kSlowTimeLabel = "Slow Time (min)";  // Advanced tab
inline constexpr std::string_view kFastTimeLabel = "Fast Time (s)";
inline constexpr std::string_view kTimeAmplitudeLabel = "Time Amplitude (uV)";
inline constexpr std::string_view kSpectralEstimateLabel = "Spectral Estimate";  // its menu's entries:
inline constexpr std::string_view kPeriodogramText = "Periodogram";
inline constexpr std::string_view kMultitaperText = "Multitaper";
inline constexpr std::string_view kJoinByClockText = "Join by Clock";

// The start-time field's text at start-up: the slow window in minutes ("20.0").
std::string initial_start_time_text(const ProcessingSettings& processing);
