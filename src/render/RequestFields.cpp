/*
 * Builds the five request tables and the two lookups that walk them. Each table is a
 * function-local static, made at the first call and handed out by reference, so its rows live
 * until the program ends. A row joins a key, a label and an option to an accessor into the request
 * and, where it has one, to a reader of the renderer's stored setting. settings_record runs those
 * readers over the tables to fill one JSON object, and option_of_label searches the same rows by
 * label. Both name each table explicitly, so a new table has to be added to both.
 */
#include "render/RequestFields.h"

#include "render/DSADisplay.h"
#include "render/DbRangeChoice.h"
#include "render/WindowFields.h"

namespace {
// Turns a pointer to member into the accessor a row holds. T is deduced from the member, and so
// picks the FieldValue alternative: a std::string member gives the text accessor, a bool the check
// box. A member of a type that FieldValue does not list fails to compile.
template <typename Request, typename T> std::function<T&(Request&)> member(T Request::*m)
{
    // The trailing T& is needed: a lambda's deduced return type would be T, a copy, and not a
    // reference into the request.
    return [m](Request& r) -> T& { return r.*m; };
}

// Pairs a key with a reader of any return type (number, bool, text or finished JSON) by converting
// its result to JSON. The key is kept as a view, so it has to outlive the table; the rows pass
// string literals.
template <typename Read> std::optional<FieldSetting> stored(std::string_view key, Read read)
{
    // `read` is captured by value because the row outlives this call. The parentheses around the
    // result matter too: braces could wrap a value that is already JSON, such as
    // estimate_record's, in an array.
    return FieldSetting{key, [read](const DSADisplay& r) { return nlohmann::json(read(r)); }};
}

// Shorthand for the readers below; the reference points into the renderer and is valid only as
// long as the renderer is.
const FrequencyDomainParameters& freq(const DSADisplay& r)
{
    return r.graphicsSettings.frequencyDomainParameters;
}
const RenderSettings& render(const DSADisplay& r) { return r.graphicsSettings.renderSettings; }

// The keys "nw" and "tapers" exist only for a multitaper estimate, so whoever reads the record has
// to test for them before use.
nlohmann::json estimate_record(const DSADisplay& r)
{
    const auto& est = r.processingSettings.spectral_estimate;
    // The double braces make an object: the outer list holds one pair whose first element is a
    // string. Single braces would give an array of two strings.
    nlohmann::json estimate = {{"estimator", estimator_name(est.estimator)}};
    if (est.is_multitaper()) {
        estimate["nw"] = est.nw;
        estimate["tapers"] = est.taper_count();
    }
    return estimate;
}
// What "Auto dB Range" chose for the output (min_db_power and max_db_power hold it), and
// from what; none with the fixed range.
nlohmann::json auto_db_choice_record(const DSADisplay& r)
{
    // A JSON null, so that "/db_range/chosen" is still present in the record when nothing was
    // chosen.
    if (!r.auto_db_choice) return nullptr;
    const PercentileDbRange& c = *r.auto_db_choice;
    return {{"low_percentile_db", c.low_db}, {"high_percentile_db", c.high_db}, {"cells", c.cells}};
}
// The asymmetry's colours: the half-range they span, and what "Auto dB Range" chose it
// from (none when it was not chosen).
nlohmann::json asymmetry_range_record(const DSADisplay& r)
{
    // Starts as null and becomes an object only when a choice exists. The half-range is written in
    // both cases, so a null here means that the colours span a range that was not chosen
    // automatically.
    nlohmann::json chosen = nullptr;
    if (const auto& c = r.auto_asymmetry_choice)
        chosen = {{"percentile_db", c->percentile_db}, {"cells", c->cells}};
    return {{"half_range_db", asymmetry_half_range(r)}, {"chosen", chosen}};
}
}  // namespace

// Rows for the DSA request. Four of them (the automatic range, the title, the display and the
// artefacts) have an empty option: they still reach the record, but option_of_label cannot turn
// their labels into an option.
const RequestTable<DSARequest>& dsa_request_fields()
{
    using R = DSARequest;
    // A row with a setting appears twice in a record. "/min_db" in the request part holds the text
    // as typed, while "/min_db_power" in the settings part holds the number read back from the
    // renderer. The start time and live play have no setting and appear in the request part only.
    static const RequestTable<R> fields = {
        {"/start_time_min", kStartTimeLabel, "--start",
         "Start time, minutes from the recording's start; an image's window ends here, an animation "
         "starts here",
         "MIN", member(&R::start_time)},
        {"/min_db", kMinDbLabel, "--min-db", "Bottom of the colour scale, dB (truncated to whole dB)", "DB",
         member(&R::min_db),
         stored("/min_db_power", [](const DSADisplay& r) { return freq(r).min_db_power; })},
        {"/max_db", kMaxDbLabel, "--max-db", "Top of the colour scale, dB (truncated to whole dB)", "DB",
         member(&R::max_db),
         stored("/max_db_power", [](const DSADisplay& r) { return freq(r).max_db_power; })},
        {"/axis_font_size", kAxisFontSizeLabel, "--font-size", "Axis label font size, points (1 to 500)",
         "PT", member(&R::axis_font_size),
         stored("/font_size_pt", [](const DSADisplay& r) { return render(r).font_size; })},
        {"/tick_font_size", kTickFontSizeLabel, "--tick-size",
         "Tick label font size of animations, points (1 to 500)", "PT", member(&R::tick_font_size),
         stored("/tick_size_pt", [](const DSADisplay& r) { return render(r).tick_size; })},
        {"/show_annotations", kShowAnnotationsText, "--annotations",
         "Mark the EDF+ annotations inside the window: a line at each onset, a band over its duration, a "
         "short label at the top",
         "", member(&R::show_annotations),
         stored("/panels/annotations", [](const DSADisplay& r) { return r.do_show_annotations; })},
        {"/plot_sef", kPlotSEFText, "--sef", "Animation: the SEF as a white line over the DSA (\"Plot SEF\")",
         "", member(&R::plot_sef),
         stored("/panels/sef_on_spectrogram",
                [](const DSADisplay& r) { return r.do_plot_spectral_edge_on_spectrogram; })},
        {"/sonicate", kSonicateText, "--sound",
         "MP4 animation: the channel sonified as its sound track (\"Sonicate\")", "", member(&R::sonicate),
         stored("/panels/sound", [](const DSADisplay& r) { return r.do_add_audio_to_animation; })},
        {"/plot_freq_domain", kPlotFreqDomainText, "--freq-panel",
         "Animation: a panel with the epoch's spectrum (\"Plot Freq. Domain\")", "",
         member(&R::plot_freq_domain),
         stored("/panels/frequency_domain",
                [](const DSADisplay& r) { return freq(r).do_frequency_domain_plot; })},
        {"/plot_time_domain", kPlotTimeDomainText, "--time-panel",
         "Animation: a panel with the epoch's time trace (\"Plot Time Domain\")", "",
         member(&R::plot_time_domain),
         stored("/panels/time_domain",
                [](const DSADisplay& r) {
                    return r.graphicsSettings.timeDomainParameters.do_time_domain_plot;
                })},
        // The command line's --db-range takes "fixed" or "auto" for this box (DSACommand).
        {"/auto_db_range", kAutoDbRangeText, "", "", "", member(&R::auto_db_range),
         stored("/db_range/auto", [](const DSADisplay& r) { return freq(r).auto_db_range; })},
        {"/db_low_percentile", "", "--db-low-percentile",
         "Percentile of the cells shown that the automatic Min dB takes, 0 to 100", "PCT",
         member(&R::db_low_percentile),
         stored("/db_range/low_percentile",
                [](const DSADisplay& r) { return freq(r).auto_db_low_percentile; })},
        {"/db_high_percentile", "", "--db-high-percentile",
         "Percentile that the automatic Max dB takes, above the low one, up to 100", "PCT",
         member(&R::db_high_percentile),
         stored("/db_range/high_percentile",
                [](const DSADisplay& r) { return freq(r).auto_db_high_percentile; })},
        {"/clock_time", kClockTimeText, "--clock-time", kClockTimeHelp, "", member(&R::clock_time),
         stored("/clock_time", [](const DSADisplay& r) { return r.do_clock_time; })},
        // The command line's --title takes "none" or "auto" for this box (DSACommand).
        {"/show_title", kShowTitleText, "", "", "", member(&R::show_title),
         stored("/title", [](const DSADisplay& r) { return r.do_show_title; })},
        // The command line's --display and --artefacts carry these (DisplayOptions).
        {"/display", kDisplayLabel, "", "", "", member(&R::display),
         stored("/display", [](const DSADisplay& r) { return display_mode_name(r.displaySettings.mode); })},
        {"/artefacts", kArtefactsText, "", "", "", member(&R::artefacts),
         stored("/artefacts", [](const DSADisplay& r) { return r.displaySettings.detect_artefacts; })},
        // No control of the window plays an animation live.
        {"/play_live", "", "--play",
         "Play the animation in a window, one epoch per fast time, instead of writing it (needs a display; "
         "no --output)",
         "", member(&R::play_live)},
    };
    return fields;
}

// None of these rows has a setting, so settings_record adds nothing from this table. The row order
// is not the order of reading: azimuth stands before elevation here, while submit_spectrogram
// reads elevation first.
const RequestTable<SpectrogramRequest>& spectrogram_request_fields()
{
    using R = SpectrogramRequest;
    // The help texts repeat numbers that are kept elsewhere and have to change with them. The
    // limit of 100 is kMaxSmoothingRadius. The frame counts follow from
    // get_spectrogram_animation_script: frames 0 to 120 make 121, and with the way back and the
    // pause, 0 to 360 make 361.
    static const RequestTable<R> fields = {
        {"/start_time_min", kStartTimeLabel, "--start",
         "Start time, minutes from the recording's start; the window ends here", "MIN",
         member(&R::start_time)},
        {"/start_view/azimuth", kStartAzimuthLabel, "--start-azimuth",
         "Azimuth of the still's view and the animation's first", "DEG", member(&R::start_azimuth)},
        {"/start_view/elevation", kStartElevationLabel, "--start-elevation", "Elevation of that view", "DEG",
         member(&R::start_elevation)},
        {"/end_view/azimuth", kEndAzimuthLabel, "--end-azimuth", "Azimuth the animation turns to", "DEG",
         member(&R::end_azimuth)},
        {"/end_view/elevation", kEndElevationLabel, "--end-elevation", "Elevation the animation turns to",
         "DEG", member(&R::end_elevation)},
        {"/floor_height", kFloorHeightLabel, "--floor-height",
         "How far below --min-db the terrain's floor lies, dB", "DB", member(&R::floor_height)},
        {"/smoothing_radius", kSmoothingRadiusLabel, "--smoothing",
         "Median smoothing: a window of N frequency bins by 5N epochs; 0 for none, at most 100", "N",
         member(&R::smoothing_radius)},
        {"/no_angle_reset", kNoAngleResetText, "--no-angle-reset",
         "Animation: stop at the end view (121 frames) instead of turning back (361 frames)", "",
         member(&R::no_angle_reset)},
        {"/triangle_mesh", kUseTriangleMeshText, "--mesh",
         "Draw a triangulated surface instead of a grid surface", "", member(&R::use_triangle_mesh)},
        {"/closed_solid", kClosedSolidText, "--solid",
         "STL: a closed solid for 3D printing (walls and a base one unit below the floor)", "",
         member(&R::closed_solid)},
    };
    return fields;
}

// The single row uses the same key, label and option as the start-time rows of the DSA and
// spectrogram tables, so a search by that label gives "--start" whichever table is met first.
const RequestTable<CSVRequest>& csv_request_fields()
{
    using R = CSVRequest;
    static const RequestTable<R> fields = {
        {"/start_time_min", kStartTimeLabel, "--start",
         "Start time, minutes; the dsa window ends here, the time window begins here", "MIN",
         member(&R::start_time)},
    };
    return fields;
}

// The fields here are numbers, not typed text: the accessors give double& and, for the band edges,
// an array. No row has a setting, so the values are recorded in the request part only.
const RequestTable<TrendRequest>& trend_request_fields()
{
    using R = TrendRequest;
    // The three burst-suppression rows spell out their accessor because the value lies inside the
    // nested `burst`, which one pointer to member cannot reach. Their keys share the prefix
    // "/bsr", so the record groups them in one object.
    static const RequestTable<R> fields = {
        {"/band_edges_hz", kBandEdgesLabel, "--band-edges",
         "Lower edges of delta, theta, alpha, beta and gamma, Hz (gamma ends at the top bin, 40 Hz)",
         "HZ,HZ,HZ,HZ,HZ", member(&R::band_edges_hz)},
        {"/bsr/threshold_uV", kBSRThresholdLabel, "--bsr-threshold",
         "Burst suppression: the EEG is suppressed within +- this, uV", "UV",
         std::function<double&(R&)>([](R& r) -> double& { return r.burst.threshold_uV; })},
        {"/bsr/min_duration_s", kBSRMinDurationLabel, "--bsr-min-duration",
         "Burst suppression: for at least this long, seconds", "S",
         std::function<double&(R&)>([](R& r) -> double& { return r.burst.min_duration_s; })},
        {"/bsr/window_s", kBSRWindowLabel, "--bsr-window",
         "Burst suppression: share of the preceding window of this length, seconds", "S",
         std::function<double&(R&)>([](R& r) -> double& { return r.burst.window_s; })},
    };
    return fields;
}

// Every row here fills a setting, so each value can be compared in the record as typed and as
// stored.
const RequestTable<AdvancedRequest>& advanced_request_fields()
{
    using R = AdvancedRequest;
    // Request and setting keys can differ in unit: the slow time is typed in minutes under
    // "/slow_time_min", while its setting is T_slow, written unconverted under "/T_slow_s".
    static const RequestTable<R> fields = {
        {"/slow_time_min", kSlowTimeLabel, "--slow-time", "Slow time: length of the window, minutes", "MIN",
         member(&R::slow_time_min),
         stored("/T_slow_s", [](const DSADisplay& r) { return r.processingSettings.T_slow; })},
        {"/fast_time_s", kFastTimeLabel, "--fast-time",
         "Fast time: length of one epoch (one FFT; one row of a trend table), seconds", "S",
         member(&R::fast_time_s),
         stored("/T_fast_s", [](const DSADisplay& r) { return r.processingSettings.T_fast; })},
        {"/time_amplitude_uV", kTimeAmplitudeLabel, "--time-amplitude",
         "Half-height of an animation's time trace, uV", "UV", member(&R::time_amplitude_uV),
         stored("/time_amplitude_uV",
                [](const DSADisplay& r) { return r.graphicsSettings.timeDomainParameters.time_amplitude; })},
        // The command line takes "periodogram" or "multitaper" for the menu's texts; NW and
        // K are --nw and --tapers, which no field of the tab holds.
        {"/spectral_estimate", kSpectralEstimateLabel, "--estimate",
         "Spectral estimate of each epoch: periodogram (one FFT) or multitaper (Slepian tapers)", "NAME",
         member(&R::spectral_estimate), stored("/spectral_estimate", estimate_record)},
        // The command line's --join takes "end" or "clock" for this box (CliOptions).
        {"/join_by_clock", kJoinByClockText, "", "", "", member(&R::join_by_clock),
         stored("/file_join",
                [](const DSADisplay& r) {
                    // Written as the words the command line takes, not as the enumerator's number;
                    // whatever is not `clock` is written as "end".
                    return r.processingSettings.file_join == FileJoin::clock ? "clock" : "end";
                })},
    };
    return fields;
}

// Starts from the values no row supplies, then lets the rows add theirs. The figure size becomes
// an array of two numbers, width first, because its list does not begin with a string.
nlohmann::json settings_record(const DSADisplay& renderer)
{
    const auto& rs = render(renderer);
    // What no field of a request fills.
    nlohmann::json settings = {
        {"max_plot_frequency_hz", freq(renderer).max_plot_frequency},
        {"sefPercent", renderer.sefPercent},
        {"figure_size_in", {rs.figure_size.width, rs.figure_size.height}},
        {"dpi", rs.dpi},
        {"fps", rs.fps},
        {"panels",
         {{"spectrogram", renderer.do_spectrogram_plot},
          {"spectral_edge_frequency", renderer.do_spectral_edge_frequency}}},
        {"db_range",
         {{"chosen", auto_db_choice_record(renderer)}, {"asymmetry", asymmetry_range_record(renderer)}}},
    };
    // A generic lambda, since each table has its own row type. Writing through a JSON pointer
    // creates missing parents and keeps existing ones, so "/panels/sound" joins the "panels"
    // object made above and "/db_range/auto" lands beside "chosen". A key has to start with "/"
    // and must not lead through a plain value, or the library throws.
    const auto add = [&](const auto& fields) {
        // Rows without a setting are skipped and leave no key behind. A second row with the same
        // setting key would silently replace the first one's value, so the keys have to differ
        // across the tables.
        for (const auto& field : fields)
            if (field.setting)
                settings[nlohmann::json::json_pointer(std::string(field.setting->key))] =
                    field.setting->read(renderer);
    };
    // The order of these calls does not change the result, because no two rows share a setting
    // key.
    add(advanced_request_fields());
    add(dsa_request_fields());
    add(spectrogram_request_fields());
    add(csv_request_fields());
    add(trend_request_fields());
    return settings;
}

// Searches the tables in turn and keeps the first option found. The result is a view of either a
// table's literal or the caller's own `label`, so the label's text has to outlive the result.
std::string_view option_of_label(std::string_view label)
{
    // Empty means "not found yet". A matching row without an option leaves it empty, so the search
    // goes on and the label itself is returned in the end.
    std::string_view option;
    // The test for an empty label is needed because rows without a window control have an empty
    // label too: without it, "" would match the low percentile's row and return
    // "--db-low-percentile".
    const auto find = [&](const auto& fields) {
        for (const auto& field : fields)
            if (option.empty() && !label.empty() && field.label == label) option = field.option;
    };
    find(advanced_request_fields());
    find(dsa_request_fields());
    find(spectrogram_request_fields());
    find(csv_request_fields());
    find(trend_request_fields());
    return option.empty() ? label : option;
}
