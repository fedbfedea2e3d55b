/*
 * Declares the options for the display mode, the two sides, the asymmetry range and the artefact
 * criteria, and later moves the parsed values into the renderer. Registration binds each option to
 * a field of one options object, which must stay in place until parsing and applying are done.
 * Applying turns the names into settings, replaces the renderer's display settings as a whole and
 * can then print the artefact summary.
 */
#include "DisplayOptions.h"

#include <CLI/CLI.hpp>

#include "render/ArtefactSummary.h"
#include "render/DSADisplay.h"
#include "report/ConsoleBroadcaster.h"

void add_display_options(CLI::App& cmd, DisplayOptions& opt, bool with_artefacts)
{
    // The transform stores the listed spelling, so "Bilateral" arrives as "bilateral" when the
    // name is looked up later.
    cmd.add_option("--display", opt.display,
                   "single (the channel), bilateral (left DSA above right), mirrored (right flipped, 0 Hz "
                   "at the centre line) or asymmetry (left dB minus right dB)")
        ->transform(CLI::IsMember({"single", "bilateral", "mirrored", "asymmetry"}, CLI::ignore_case))
        ->capture_default_str();
    cmd.add_option("--left", opt.left,
                   "Left side of the bilateral displays: L1, L2 or mean (of their bin powers)")
        ->transform(CLI::IsMember({"L1", "L2", "mean"}, CLI::ignore_case))
        ->capture_default_str();
    cmd.add_option("--right", opt.right, "Right side: R1, R2 or mean")
        ->transform(CLI::IsMember({"R1", "R2", "mean"}, CLI::ignore_case))
        ->capture_default_str();
    // The option itself is kept because the value alone cannot tell a typed range from an equal
    // default.
    opt.asym_range = cmd.add_option("--asym-range", opt.settings.asym_range_db,
                                    "Asymmetry colours span -this .. +this dB (with --db-range auto: chosen "
                                    "from the differences shown unless this is given)")
                         ->check(CLI::PositiveNumber)
                         ->capture_default_str()
                         ->type_name("DB");
    // Without the artefact options, their settings keep the defaults.
    if (!with_artefacts) return;
    ArtefactCriteria& c = opt.settings.artefacts;
    auto* detect =
        cmd.add_flag("--artefacts", opt.settings.detect_artefacts,
                     "Flag artefact epochs (flat, clipping, amplitude, muscle) and print their counts");
    // Masking without --artefacts is a parse error, as no epoch would have been flagged.
    cmd.add_flag("--mask-artefacts", opt.settings.mask_artefacts, "Draw flagged epochs as no data")
        ->needs(detect);
    cmd.add_option("--flat-std", c.flat_std_uV, "Flat line: an epoch's standard deviation below this, uV")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    // The tiny lower limit keeps 0 out: every epoch has at least 0 % of its samples at the limits,
    // so all would be flagged.
    cmd.add_option("--clip-percent", c.clipping_percent,
                   "Clipping: at least this share of an epoch's samples at the digital limits, %")
        ->check(CLI::Range(1e-9, 100.0))
        ->capture_default_str();
    cmd.add_option("--amplitude-limit", c.amplitude_uV, "Amplitude: a sample beyond +- this, uV")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    // No sign check: a level relative to the total power is normally negative in dB.
    cmd.add_option("--muscle-db", c.muscle_db,
                   "Muscle: 30-40 Hz power above this, dB relative to the epoch's total (0.5 Hz up)")
        ->capture_default_str();
}

bool apply_display_options(const DisplayOptions& opt, DSADisplay& renderer, bool print_summary)
{
    // Works on a copy, so the parsed options stay as they were.
    DisplaySettings settings = opt.settings;
    settings.mode = display_mode_from_name(opt.display);
    settings.left = side_source_from_name(true, opt.left);
    settings.right = side_source_from_name(false, opt.right);
    // True only when the option was on the line; a default leaves the range open to the automatic
    // choice.
    settings.asym_range_fixed = opt.asym_range && opt.asym_range->count() > 0;
    // Must precede the summary, which is given only the renderer and so sees the new criteria
    // through it.
    renderer.displaySettings = settings;
    if (!settings.detect_artefacts || !print_summary) return true;
    report_artefact_summary(renderer);
    // With a broadcaster of another type the cast gives null, and the result is true.
    const auto* console = dynamic_cast<const ConsoleBroadcaster*>(renderer.broadcaster);
    return !(console && console->saw_error());
}
