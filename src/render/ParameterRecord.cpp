#include "render/ParameterRecord.h"

#include <QCryptographicHash>
#include <QFile>

#include <stdexcept>

#include "files/CSVTable.h"
#include "render/DSADisplay.h"
#include "settings/Version.h"

namespace fs = std::filesystem;

std::string file_sha256(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + file.string() + " to hash it.");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in)) throw std::runtime_error("Cannot read " + file.string() + " to hash it.");
    return hash.result().toHex().toStdString();
}

namespace {
// How min_db_power and max_db_power were found: typed, or from the percentiles of the
// output's cells.
nlohmann::json db_range_of(const DSADisplay& r)
{
    if (!r.auto_db_choice) return {{"mode", "fixed"}};
    const PercentileDbRange& c = *r.auto_db_choice;
    return {{"mode", "auto"},
            {"low_percentile", c.low_percentile},
            {"high_percentile", c.high_percentile},
            {"low_percentile_db", c.low_db},
            {"high_percentile_db", c.high_db},
            {"cells", c.cells}};
}

nlohmann::json settings_of(const DSADisplay& r)
{
    const auto& ps = r.processingSettings;
    const auto& fdp = r.graphicsSettings.frequencyDomainParameters;
    const auto& rs = r.graphicsSettings.renderSettings;
    const auto& est = ps.spectral_estimate;
    nlohmann::json estimate = {{"estimator", estimator_name(est.estimator)}};
    if (est.is_multitaper()) {
        estimate["nw"] = est.nw;
        estimate["tapers"] = est.taper_count();
    }
    return {
        {"T_slow_s", ps.T_slow},
        {"T_fast_s", ps.T_fast},
        {"max_plot_frequency_hz", fdp.max_plot_frequency},
        {"min_db_power", fdp.min_db_power},
        {"max_db_power", fdp.max_db_power},
        {"db_range", db_range_of(r)},
        {"clock_time", r.do_clock_time},
        {"title", r.do_show_title},
        {"sefPercent", r.sefPercent},
        {"spectral_estimate", estimate},
        {"file_join", ps.file_join == FileJoin::clock ? "clock" : "end"},
        {"figure_size_in", {rs.figure_size.width, rs.figure_size.height}},
        {"dpi", rs.dpi},
        {"font_size_pt", rs.font_size},
        {"tick_size_pt", rs.tick_size},
        {"fps", rs.fps},
        {"time_amplitude_uV", r.graphicsSettings.timeDomainParameters.time_amplitude},
        {"panels",
         {{"spectrogram", r.do_spectrogram_plot},
          {"time_domain", r.graphicsSettings.timeDomainParameters.do_time_domain_plot},
          {"frequency_domain", fdp.do_frequency_domain_plot},
          {"spectral_edge_frequency", r.do_spectral_edge_frequency},
          {"sef_on_spectrogram", r.do_plot_spectral_edge_on_spectrogram},
          {"sound", r.do_add_audio_to_animation}}},
    };
}
}  // namespace

nlohmann::json parameter_record(const DSADisplay& renderer, const fs::path& output,
                                const nlohmann::json& request, const std::vector<std::string>& arguments,
                                const fs::path& working_directory)
{
    if (!renderer.eegData)
        throw std::runtime_error("A parameter record needs the recording the output was made from.");
    const EEGArray& eeg = *renderer.eegData;
    nlohmann::json inputs = nlohmann::json::array();
    for (const std::string& path : eeg.load_report.read)
        inputs.push_back({{"path", fs::absolute(path).lexically_normal().string()},
                          {"size", fs::file_size(path)},
                          {"sha256", file_sha256(path)}});
    const int channel = renderer.processingSettings.channel_number;
    const std::string label = channel >= 0 && static_cast<size_t>(channel) < eeg.channel_labels.size()
                                  ? eeg.channel_labels[static_cast<size_t>(channel)]
                                  : std::string();
    return {
        {"program", "orvanta-cli"},
        {"version", kOrvantaVersion},
        {"inputs", inputs},
        {"sample_rate_hz", eeg.sampleRate},
        {"channel", {{"position", channel}, {"label", label}, {"rate_hz", eeg.channel_rate_hz(channel)}}},
        {"settings", settings_of(renderer)},
        {"request", request},
        {"loader_warnings", eeg.load_report.warnings},
        {"command_line", arguments},
        {"working_directory", working_directory.string()},
        {"output",
         {{"path", fs::absolute(output).lexically_normal().string()}, {"sha256", file_sha256(output)}}},
    };
}

fs::path record_path(const fs::path& output) { return fs::path(output.string() + ".json"); }

void write_parameter_record(const fs::path& output, const nlohmann::json& record)
{
    write_csv_file(record_path(output), record.dump(2) + "\n");
}

std::vector<std::string> changed_inputs(const nlohmann::json& record)
{
    std::vector<std::string> changes;
    for (const auto& input : record.at("inputs")) {
        const std::string path = input.at("path").get<std::string>();
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            changes.push_back(path + " is missing.");
            continue;
        }
        if (fs::file_size(path) != input.at("size").get<std::uintmax_t>() ||
            file_sha256(path) != input.at("sha256").get<std::string>())
            changes.push_back(path + " is not the file the output was made from (size or SHA-256 differ).");
    }
    return changes;
}
