/*
 * Carries one case of a batch from its input files to a folder of outputs, a contact sheet tile
 * and a case record. Each output is made by running the matching single command through
 * run_command_line, with its standard error captured to supply the reason for a failure. The old
 * case record is deleted first and the new one written last, so a record that says "done" belongs
 * to a run that reached its end. case_is_done relies on this, and on the record beside each
 * output, to decide whether earlier results still match the options and files.
 */
#include "BatchCase.h"

#include <unistd.h>

#include <QImage>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "BatchCaseRecord.h"
#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandRunner.h"
#include "figure/JetColormap.h"
#include "files/CSVTable.h"
#include "files/PNGEncoder.h"
#include "render/DSADisplay.h"
#include "render/ParameterRecord.h"
#include "render/WindowFields.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/FieldText.h"
#include "settings/Resolutions.h"
#include "settings/Version.h"

namespace fs = std::filesystem;

namespace {
// The case's own channel wins, then the batch's --channel, then L1. A typed --channel is turned
// into its name in channel_map(), while a case's own entry is returned as written.
std::string case_channel(const BatchOptions& opt, const BatchCase& c)
{
    if (!c.channel.empty()) return c.channel;
    const std::string* typed = given_option(opt, "--channel");
    return typed ? channel_map()[static_cast<size_t>(channel_number_of(*typed))].name : "L1";
}

// What a single command writes on standard error while it runs, kept for the case's
// reason and still passed on to the worker's own standard error.
class StderrCapture {
public:
    // Redirects file descriptor 2 itself, so text from C stdio and from child processes is caught
    // as well as std::cerr. The flushes come first so that earlier text still reaches the old
    // target. If the temporary file cannot be made, standard error stays as it was and the
    // captured text is empty.
    StderrCapture()
    {
        std::cerr.flush();
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(STDERR_FILENO);
        if (file_ && saved_ >= 0) ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }

    // Restores standard error and returns what was caught. Later calls, the destructor's included,
    // find file_ null and just return the same text.
    std::string finish()
    {
        if (!file_) return text_;
        // Buffered text has to be flushed while descriptor 2 still points to the temporary file,
        // or it would be missing from the reason.
        std::cerr.flush();
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
        std::rewind(file_);
        char buf[4096];
        size_t got = 0;
        while ((got = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, got);
        std::fclose(file_);
        file_ = nullptr;
        // Passed on only after the descriptor is restored; any earlier and it would go back into
        // the temporary file.
        std::cerr << text_ << std::flush;
        return text_;
    }

private:
    FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

// The error lines of a command's standard error, without ffmpeg's search lines.
std::string error_lines(const std::string& text)
{
    std::stringstream in(text);
    std::string line, reason;
    while (std::getline(in, line)) {
        // Also drops blank lines. What is left is joined with spaces, so "INFO :: a", "bad
        // channel" and "see help" on three lines become "bad channel see help".
        if (line.empty() || line.rfind("INFO :: ", 0) == 0 || line.rfind("WARN :: ", 0) == 0) continue;
        reason += (reason.empty() ? "" : " ") + line;
    }
    return reason.empty() ? "the command failed without a message" : reason;
}

// Prefers the loader's reason for each refused file, as in "a.edf: reason; b.edf: reason", and
// falls back to the exception's text when no file was refused.
std::string load_failure(const LoadReport& report, const std::string& what)
{
    std::string reason;
    for (const auto& refused : report.refused)
        reason += (reason.empty() ? "" : "; ") + refused.path + ": " + refused.reason;
    return reason.empty() ? what : reason;
}

// The tile: the DSA matrix the still shows, one pixel per cell, in the batch's colours.
void write_tile(const BatchOptions& opt, const BatchCase& c, std::unique_ptr<EEGArray> eeg,
                const fs::path& dir)
{
    // A stream without a buffer discards what is written to it, so this second rendering adds no
    // console output. Both objects are declared before renderer, which holds a pointer to quiet,
    // and so outlive it.
    std::ostream silent(nullptr);
    ConsoleBroadcaster quiet(silent, false);
    DSADisplay renderer;
    renderer.broadcaster = &quiet;
    // The recording that run_batch_case loaded is handed over, which saves reading the files
    // again.
    renderer.eegData = std::move(eeg);
    RecordingOptions recording = default_recording_options();
    recording.channel = case_channel(opt, c);
    recording.output = (dir / kTileName).string();
    if (const auto* v = given_option(opt, "--slow-time")) recording.advanced.slow_time_min = *v;
    if (const auto* v = given_option(opt, "--fast-time")) recording.advanced.fast_time_s = *v;
    if (const auto* v = given_option(opt, "--estimate"))
        recording.advanced.spectral_estimate = spectral_estimate_text(estimator_from_name(*v));
    if (const auto* v = given_option(opt, "--nw")) recording.estimate.nw = std::stod(*v);
    if (const auto* v = given_option(opt, "--tapers")) recording.estimate.tapers = std::stoi(*v);
    // Options that are refused mean no tile, without an exception.
    if (!apply_recording_options(recording, renderer)) return;
    // The case's start wins over the batch's --start. The fallback comes from a fresh DSADisplay,
    // as renderer's settings may already have been changed by the options applied above.
    const std::string* start = !c.start.empty() ? &c.start : given_option(opt, "--start");
    const double start_min = read_real_field(
        kStartTimeLabel, start ? *start : initial_start_time_text(DSADisplay().processingSettings));
    const auto& ps = renderer.processingSettings;
    const DSAMatrix m = renderer.eegData->get_dsa_frame(
        ps.T_fast, ps.T_slow, renderer.graphicsSettings.frequencyDomainParameters.max_plot_frequency,
        start_min * 60.0, ps.channel_number, ps.spectral_estimate);
    const auto [lo, hi] = batch_db_range(opt);
    QImage tile(m.cols, m.rows, QImage::Format_RGB32);
    for (int r = 0; r < m.rows; ++r)
        for (int col = 0; col < m.cols; ++col) tile.setPixel(col, r, jet_rgb(m.at(r, col), lo, hi));
    // The encoder takes the row stride in pixels, hence bytesPerLine() / 4 for 32-bit pixels.
    // write_csv_file serves here to write the PNG's bytes.
    write_csv_file(dir / kTileName, encode_png_rgb32(reinterpret_cast<const std::uint32_t*>(tile.constBits()),
                                                     tile.width(), tile.height(), tile.bytesPerLine() / 4));
}
}  // namespace

fs::path case_folder(const BatchOptions& opt, const BatchCase& c) { return fs::path(opt.outdir) / c.name; }

// True only if every output can be kept. The cheap checks come first: the case record, then
// version and command line, and only then the hashing of whole files.
bool case_is_done(const BatchOptions& opt, const BatchCase& c, const std::vector<BatchOutput>& outputs)
{
    const fs::path dir = case_folder(opt, c);
    const auto record = read_case_record(dir);
    if (!record || record->status != "done") return false;
    std::vector<std::string> files;
    for (const auto& o : outputs) files.push_back(o.file);
    // Names and order must both match, so adding, dropping or reordering outputs makes the case
    // run again.
    if (record->outputs != files) return false;
    // Each input is hashed once, however many outputs were made from it.
    std::map<std::string, bool> input_unchanged;
    // A record that cannot be parsed, lacks a field or has one of the wrong type throws, which
    // counts as not done, so the case is made again.
    try {
        for (const auto& o : outputs) {
            const fs::path output = dir / o.file;
            std::ifstream in(record_path(output), std::ios::binary);
            if (!in) return false;
            const auto made = nlohmann::json::parse(in);
            if (made.at("version") != kOrvantaVersion) return false;
            if (made.at("command_line").get<std::vector<std::string>>() !=
                single_command(opt, c, o, dir.string()))
                return false;
            std::error_code ec;
            if (!fs::is_regular_file(output, ec) || file_sha256(output) != made.at("output").at("sha256"))
                return false;
            for (const auto& input : made.at("inputs")) {
                const std::string path = input.at("path").get<std::string>();
                auto known = input_unchanged.find(path);
                if (known == input_unchanged.end()) {
                    std::error_code ec;
                    // The size is compared before the hash, so a file whose length changed is
                    // rejected without being read through.
                    const bool same = fs::is_regular_file(path, ec) &&
                                      fs::file_size(path) == input.at("size").get<std::uintmax_t>() &&
                                      file_sha256(path) == input.at("sha256").get<std::string>();
                    known = input_unchanged.emplace(path, same).first;
                }
                if (!known->second) return false;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Returns 0 when the case is done and 1 when it failed.
int run_batch_case(const BatchOptions& opt, const BatchCase& c, const std::vector<BatchOutput>& outputs)
{
    const fs::path dir = case_folder(opt, c);
    fs::create_directories(dir);
    // Removed before any work, so a run that is cut short leaves no "done" record from an earlier
    // one.
    fs::remove(dir / kCaseRecordName);
    fs::remove(dir / kTileName);

    CaseRecord record;
    record.name = c.name;
    record.files = c.files;
    record.channel = case_channel(opt, c);
    std::tie(record.min_db, record.max_db) = batch_db_range(opt);
    // Every return below goes through this. An empty reason means done. It holds record by
    // reference, so a failed case still records the facts and outputs gathered up to that point.
    auto finish = [&](const std::string& reason) {
        record.status = reason.empty() ? "done" : "failed";
        record.reason = reason;
        write_case_record(dir, record);
        std::cout << c.name << ": " << record.status << (reason.empty() ? "" : ": " + reason) << std::endl;
        return reason.empty() ? 0 : 1;
    };

    LoadReport report;
    std::unique_ptr<EEGArray> eeg;
    try {
        // Loaded ahead of the outputs to get the facts for the record and the tile's data; if
        // loading fails, no command is run.
        eeg = std::make_unique<EEGArray>(c.files, report);
    } catch (const std::exception& e) {
        return finish(load_failure(report, e.what()));
    }
    record.sample_rate_hz = eeg->sampleRate;
    // Samples over rate: 921,600 samples at 256 Hz are 3600 s.
    record.duration_s = static_cast<double>(eeg->totalNumSamples) / eeg->sampleRate;
    const size_t channel = static_cast<size_t>(channel_number_of(record.channel));
    record.label = channel < eeg->channel_labels.size() ? eeg->channel_labels[channel] : "";
    // Refused files count too, as a case can go on with the files that did load: two warnings and
    // one refused file give 3.
    record.loader_warnings = static_cast<int>(report.warnings.size() + report.refused.size());

    for (const auto& output : outputs) {
        auto args = single_command(opt, c, output, dir.string());
        args.push_back("--record");
        StderrCapture capture;
        const int code = run_command_line(args);
        const std::string errors = capture.finish();
        // The first failure ends the case. Later outputs are not attempted, and record.outputs
        // lists only those finished before it.
        if (code != 0) return finish(output.file + ": " + error_lines(errors));
        record.outputs.push_back(output.file);
    }
    for (const auto& output : outputs) {
        if (output.key != "trends") continue;
        try {
            record.trends = summarise_trend_table(dir / output.file);
        } catch (const std::exception& e) {
            return finish(e.what());
        }
    }
    try {
        write_tile(opt, c, std::move(eeg), dir);
    } catch (const std::exception& e) {
        // No tile is no reason to fail a case whose outputs are whole: the sheet says so.
        std::cerr << c.name << ": no contact sheet tile: " << e.what() << std::endl;
    }
    return finish("");
}

// Errors are ignored throughout, so files that were never made do no harm. The case record goes as
// well, after which case_is_done returns false.
void remove_case_outputs(const BatchOptions& opt, const BatchCase& c, const std::vector<BatchOutput>& outputs)
{
    const fs::path dir = case_folder(opt, c);
    std::error_code ec;
    for (const auto& o : outputs) {
        fs::remove(dir / o.file, ec);
        fs::remove(record_path(dir / o.file), ec);
    }
    fs::remove(dir / kTileName, ec);
    fs::remove(dir / kCaseRecordName, ec);
    // The folder is deleted only when empty, so files that the batch did not make are kept along
    // with it.
    if (fs::is_empty(dir, ec)) fs::remove(dir, ec);
}
