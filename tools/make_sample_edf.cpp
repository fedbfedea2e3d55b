// make_sample_edf: writes the bundled sample recording, a synthetic four-channel frontal
// EEG ("L1", "L2", "R1", "R2", uV, 256 Hz, EDF+) that follows an anaesthetic from awake
// through induction, maintenance, a stretch of burst suppression and emergence.
//
// The output is fully deterministic: every random number comes from fixed-seed
// generators, and the header's start date is fixed, so two runs give identical bytes.
// Amplitudes are chosen for the DSA's default colour range of -40..5 dB (an
// unnormalised 640-point FFT of millivolts): a few microvolts per band.
#include <edflib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRateHz = 256;
constexpr int kChannels = 4;
constexpr std::array<const char*, kChannels> kLabels = {"L1", "L2", "R1", "R2"};
// Physical range of the file: +-1000 uV over 16 bits, about 0.03 uV per step, fine
// enough for the 0.3 uV floor of burst suppression.
constexpr double kPhysicalLimitUv = 1000.0;

// xorshift64*: small, fast and the same on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ULL) {}
    uint64_t next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    // Zero mean, unit variance. Uniform is enough: the band filters make it Gaussian.
    double white() { return (uniform() * 2.0 - 1.0) * std::numbers::sqrt3; }

private:
    uint64_t state_;
};

// Band-pass of two cascaded resonators (audio-cookbook biquads), scaled so that white
// noise of unit variance comes out with unit variance.
class BandFilter {
public:
    BandFilter(double f_lo, double f_hi)
    {
        const double f0 = std::sqrt(f_lo * f_hi);
        const double w0 = 2.0 * std::numbers::pi * f0 / kRateHz;
        const double alpha = std::sin(w0) / (2.0 * (f0 / (f_hi - f_lo)));
        const double a0 = 1.0 + alpha;
        b0_ = alpha / a0;
        a1_ = -2.0 * std::cos(w0) / a0;
        a2_ = (1.0 - alpha) / a0;
        // Calibrate the output variance on a private noise stream, then start clean.
        Rng rng(0xC0FFEEULL);
        double sum2 = 0.0;
        const int warmup = 20 * kRateHz, n = 400 * kRateHz;
        for (int i = 0; i < warmup + n; ++i) {
            const double y = step(rng.white());
            if (i >= warmup) sum2 += y * y;
        }
        gain_ = 1.0 / std::sqrt(sum2 / n);
        s_ = {};
    }
    double operator()(double x) { return gain_ * step(x); }

private:
    double step(double x)
    {
        // Direct form II transposed; b1 = 0 and b2 = -b0 for a band-pass.
        for (int k = 0; k < 2; ++k) {
            const double y = b0_ * x + s_[2 * k];
            s_[2 * k] = -a1_ * y + s_[2 * k + 1];
            s_[2 * k + 1] = -b0_ * x - a2_ * y;
            x = y;
        }
        return x;
    }
    double b0_ = 0, a1_ = 0, a2_ = 0, gain_ = 1;
    std::array<double, 4> s_{};
};

// Rhythms of the frontal EEG that the course modulates.
enum Band { Slow, Theta, Alpha, Beta, Emg, kBands };
constexpr std::array<std::array<double, 2>, kBands> kBandEdgesHz = {
    {{0.4, 1.8}, {4.0, 7.0}, {8.5, 12.0}, {14.0, 28.0}, {32.0, 100.0}}};

// Per-channel gains of each band: a slight hemispheric asymmetry, so L and R differ.
constexpr std::array<std::array<double, kBands>, kChannels> kChannelGain = {
    {{1.00, 1.00, 1.00, 1.00, 1.00},    // L1
     {0.94, 0.97, 0.92, 1.05, 1.10},    // L2
     {1.06, 1.03, 1.09, 0.95, 0.90},    // R1
     {0.98, 0.95, 1.02, 0.92, 1.05}}};  // R2

// One rhythm on all four channels: a common source, one per hemisphere and one per
// channel, mixed so that neighbours are coherent but not identical.
class BandSource {
public:
    BandSource(Band band, uint64_t seed)
        : band_(band), rng_(seed), filters_(7, BandFilter(kBandEdgesHz[band][0], kBandEdgesHz[band][1])),
          envelope_rng_(seed ^ 0xABCDEF12345ULL)
    {
    }
    // Adds this rhythm, scaled to std_uv, to the four channel samples.
    void add(double std_uv, std::array<double, kChannels>& out)
    {
        std::array<double, 7> v{};
        for (int i = 0; i < 7; ++i) v[i] = filters_[i](rng_.white());
        // Waxing and waning: low-passed noise (time constant 2 s), scaled to unit variance.
        constexpr double k = 1.0 / (2.0 * kRateHz);
        envelope_ += (envelope_rng_.white() - envelope_) * k;
        const double mod = std::clamp(1.0 + 0.35 * envelope_ / std::sqrt(k / (2.0 - k)), 0.4, 1.6);
        const double common = 0.75, side = 0.5, own = 0.43;
        for (int c = 0; c < kChannels; ++c) {
            const double mix = common * v[0] + side * v[1 + c / 2] + own * v[3 + c];
            out[c] += kChannelGain[c][band_] * std_uv * mod * mix;
        }
    }

private:
    Band band_;
    Rng rng_;
    std::vector<BandFilter> filters_;
    Rng envelope_rng_;
    double envelope_ = 0.0;
};

// Amplitudes (std in uV) of each rhythm and of the broadband floor at a point of the
// course, and how much burst suppression there is.
struct State {
    std::array<double, kBands> band_uv{};
    double floor_uv = 0;
    double suppression = 0;  // 0 none, 1 full burst suppression
    double blinks = 0;       // 0 none, 1 eye blinks of an awake patient
};

// Key points of the course, in minutes of the 60-minute case; the course is stretched
// to the requested duration. Values between key points are interpolated linearly.
struct KeyPoint {
    double minute;
    State s;
};
// slow, theta, alpha, beta, emg | floor | suppression | blinks
const std::vector<KeyPoint> kCourse = {
    {0.0, {{2.0, 1.5, 1.5, 5.0, 3.0}, 0.8, 0.0, 1.0}},  // awake: low amplitude, fast
    {5.0, {{2.0, 1.5, 1.5, 5.0, 3.0}, 0.8, 0.0, 1.0}},
    {7.0, {{3.5, 2.5, 2.5, 7.5, 1.0}, 0.7, 0.0, 0.0}},   // induction: beta excitation
    {10.0, {{5.0, 2.0, 7.0, 2.0, 0.3}, 0.5, 0.0, 0.0}},  // maintenance: alpha + slow
    {33.0, {{5.0, 2.0, 7.0, 1.5, 0.3}, 0.5, 0.0, 0.0}},
    {35.5, {{6.0, 2.0, 4.5, 1.2, 0.2}, 0.4, 0.0, 0.0}},  // deepening
    {37.0, {{9.0, 4.0, 5.0, 2.0, 0.2}, 0.3, 1.0, 0.0}},  // burst suppression
    {43.0, {{9.0, 4.0, 5.0, 2.0, 0.2}, 0.3, 1.0, 0.0}},
    {45.0, {{5.5, 2.0, 6.5, 1.5, 0.3}, 0.5, 0.0, 0.0}},  // back to maintenance
    {50.0, {{5.0, 2.0, 7.0, 2.0, 0.3}, 0.5, 0.0, 0.0}},
    {55.0, {{2.5, 2.0, 1.5, 6.0, 2.5}, 0.8, 0.0, 0.5}},  // emergence
    {60.0, {{2.0, 1.5, 1.5, 5.0, 3.0}, 0.8, 0.0, 1.0}},  // awake again
};

State state_at(double minute)
{
    if (minute <= kCourse.front().minute) return kCourse.front().s;
    for (size_t i = 1; i < kCourse.size(); ++i) {
        const auto& a = kCourse[i - 1];
        const auto& b = kCourse[i];
        if (minute <= b.minute) {
            const double t = (minute - a.minute) / (b.minute - a.minute);
            State s;
            for (int k = 0; k < kBands; ++k)
                s.band_uv[k] = a.s.band_uv[k] + t * (b.s.band_uv[k] - a.s.band_uv[k]);
            s.floor_uv = a.s.floor_uv + t * (b.s.floor_uv - a.s.floor_uv);
            s.suppression = a.s.suppression + t * (b.s.suppression - a.s.suppression);
            s.blinks = a.s.blinks + t * (b.s.blinks - a.s.blinks);
            return s;
        }
    }
    return kCourse.back().s;
}

// The whole case, sample by sample: four channels in microvolts.
class SampleCase {
public:
    explicit SampleCase(double total_seconds) : course_minutes_per_second_(60.0 / total_seconds)
    {
        for (int b = 0; b < kBands; ++b) bands_.emplace_back(static_cast<Band>(b), 0x5EED0000ULL + 977 * b);
    }

    std::array<double, kChannels> next()
    {
        const State s = state_at(static_cast<double>(index_) / kRateHz * course_minutes_per_second_);
        const double gate = burst_gate(s.suppression);
        std::array<double, kChannels> out{};
        for (auto& band : bands_) {
            const double std_uv = s.band_uv[static_cast<size_t>(&band - bands_.data())];
            band.add(std_uv * gate, out);
        }
        // During burst suppression the floor falls to 0.3 uV (the key points' value);
        // otherwise the electrode and amplifier noise floor stays on.
        for (int c = 0; c < kChannels; ++c) out[c] += s.floor_uv * floor_rng_.white();
        add_blink(s.blinks, out);
        ++index_;
        return out;
    }

private:
    // 1 inside a burst, near 0 in suppression; partial suppression blends towards 1.
    double burst_gate(double suppression)
    {
        if (suppression <= 0.0) return 1.0;
        if (bs_remaining_ <= 0) {
            in_burst_ = !in_burst_;
            const double seconds = in_burst_ ? 1.0 + 2.0 * bs_rng_.uniform() : 4.0 + 8.0 * bs_rng_.uniform();
            bs_remaining_ = static_cast<int64_t>(seconds * kRateHz);
        }
        --bs_remaining_;
        // Edges of about 0.2 s (time constant 50 ms) so bursts do not start with a step.
        const double target = in_burst_ ? 1.0 : 0.01;
        bs_level_ += (target - bs_level_) * (1.0 / (0.05 * kRateHz));
        return 1.0 - suppression * (1.0 - bs_level_);
    }

    // Eye blinks every few seconds while awake: slow positive deflections, strongest on
    // the outer electrodes L1 and R2.
    void add_blink(double weight, std::array<double, kChannels>& out)
    {
        if (blink_countdown_ <= 0) {
            blink_countdown_ = static_cast<int64_t>((3.0 + 5.0 * blink_rng_.uniform()) * kRateHz);
            blink_start_ = index_;
            blink_amp_uv_ = 15.0 + 10.0 * blink_rng_.uniform();
        }
        --blink_countdown_;
        if (weight <= 0.0) return;
        const double t = static_cast<double>(index_ - blink_start_) / kRateHz - 0.3;
        if (t > 0.5) return;
        const double shape = weight * blink_amp_uv_ * std::exp(-0.5 * (t / 0.08) * (t / 0.08));
        constexpr std::array<double, kChannels> spread = {1.0, 0.8, 0.85, 1.0};
        for (int c = 0; c < kChannels; ++c) out[c] += spread[c] * shape;
    }

    double course_minutes_per_second_;  // the 60-minute course stretched to the duration
    int64_t index_ = 0;
    std::vector<BandSource> bands_;
    Rng floor_rng_{0xF100DULL};
    Rng bs_rng_{0xB0B5ULL};
    bool in_burst_ = true;
    int64_t bs_remaining_ = 0;
    double bs_level_ = 0.01;
    Rng blink_rng_{0xB1111ULL};
    int64_t blink_countdown_ = 0;
    int64_t blink_start_ = -1000000;
    double blink_amp_uv_ = 0;
};

struct Options {
    std::string out;
    bool split = false;
    double total_seconds = 3600.0;
    int record_seconds = 1;
};

void print_usage(std::ostream& os)
{
    os << "Usage: make_sample_edf [options] OUT.edf\n"
          "       make_sample_edf [options] --split PREFIX\n"
          "Writes a deterministic synthetic four-channel frontal EEG (L1, L2, R1, R2; uV;\n"
          "256 Hz; EDF+) of an anaesthetic: awake, induction, maintenance with frontal\n"
          "alpha and slow waves, burst suppression, emergence.\n"
          "  --split PREFIX       write PREFIX_part1.edf (first half) and PREFIX_part2.edf (rest)\n"
          "  --hours H            duration in hours (default 1)\n"
          "  --minutes M          duration in minutes (default 60)\n"
          "  --record-seconds S   data record duration in whole seconds (default 1)\n"
          "  --help               show this text\n";
}

Options parse(int argc, char** argv)
{
    Options o;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    auto positive = [](const std::string& text, const char* what) {
        size_t used = 0;
        double v = 0;
        try {
            v = std::stod(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != text.size() || !(v > 0) || !std::isfinite(v))
            throw std::invalid_argument(std::string(what) + " must be a positive number: " + text);
        return v;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            print_usage(std::cout);
            std::exit(0);
        } else if (a == "--split") {
            o.split = true;
            o.out = value(i);
        } else if (a == "--hours") {
            o.total_seconds = positive(value(i), "--hours") * 3600.0;
        } else if (a == "--minutes") {
            o.total_seconds = positive(value(i), "--minutes") * 60.0;
        } else if (a == "--record-seconds") {
            const double s = positive(value(i), "--record-seconds");
            if (s != std::floor(s) || s > 60)
                throw std::invalid_argument("--record-seconds must be a whole number 1..60");
            o.record_seconds = static_cast<int>(s);
        } else if (!a.empty() && a[0] == '-') {
            throw std::invalid_argument("unknown option " + a);
        } else if (o.out.empty()) {
            o.out = a;
        } else {
            throw std::invalid_argument("more than one output given");
        }
    }
    if (o.out.empty()) throw std::invalid_argument("no output given");
    return o;
}

// One EDF+ file being written; closed (and so completed) on every path.
class EDFWriter {
public:
    EDFWriter(const std::string& path, int record_seconds, int start_offset_s) : path_(path)
    {
        handle_ = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, kChannels);
        if (handle_ < 0) throw std::runtime_error("cannot create " + path);
        bool ok = edf_set_datarecord_duration(handle_, record_seconds * 100000) == 0;
        for (int s = 0; s < kChannels; ++s) {
            ok = ok && edf_set_samplefrequency(handle_, s, kRateHz * record_seconds) == 0;
            ok = ok && edf_set_physical_maximum(handle_, s, kPhysicalLimitUv) == 0;
            ok = ok && edf_set_physical_minimum(handle_, s, -kPhysicalLimitUv) == 0;
            ok = ok && edf_set_digital_maximum(handle_, s, 32767) == 0;
            ok = ok && edf_set_digital_minimum(handle_, s, -32768) == 0;
            ok = ok && edf_set_label(handle_, s, kLabels[s]) == 0;
            ok = ok && edf_set_physical_dimension(handle_, s, "uV") == 0;
            ok = ok && edf_set_transducer(handle_, s, "AgAgCl electrode") == 0;
            ok = ok && edf_set_prefilter(handle_, s, "HP:0.1Hz LP:100Hz") == 0;
        }
        // A fixed start keeps the output identical from run to run.
        const int start = 8 * 3600 + start_offset_s;
        ok = ok && edf_set_startdatetime(handle_, 2024, 1, 15, (start / 3600) % 24, (start / 60) % 60,
                                         start % 60) == 0;
        ok = ok && edf_set_patientname(handle_, "Orvanta sample") == 0;
        ok = ok && edf_set_equipment(handle_, "make_sample_edf") == 0;
        ok = ok && edf_set_recording_additional(handle_, "synthetic frontal EEG, anaesthesia course") == 0;
        if (!ok) {
            edfclose_file(handle_);
            throw std::runtime_error("cannot set the header of " + path);
        }
    }
    ~EDFWriter()
    {
        if (handle_ >= 0) edfclose_file(handle_);
    }
    EDFWriter(const EDFWriter&) = delete;
    EDFWriter& operator=(const EDFWriter&) = delete;

    void write_signal(std::vector<double>& record)
    {
        if (edfwrite_physical_samples(handle_, record.data()) != 0)
            throw std::runtime_error("write failed: " + path_);
    }
    void annotate(double onset_s, const char* text)
    {
        edfwrite_annotation_utf8(handle_, std::llround(onset_s * 10000.0), -1, text);
    }
    void close()
    {
        const int h = handle_;
        handle_ = -1;
        if (edfclose_file(h) != 0) throw std::runtime_error("cannot complete " + path_);
    }

private:
    std::string path_;
    int handle_ = -1;
};

// Marks the phases of the course in the file that holds their onset.
void annotate(EDFWriter& w, double total_seconds, double file_start_s, double file_end_s)
{
    static const std::array<std::pair<double, const char*>, 6> marks = {{{5.0, "Induction"},
                                                                         {10.0, "Maintenance"},
                                                                         {36.0, "Burst suppression"},
                                                                         {44.0, "Lightening"},
                                                                         {50.0, "Emergence"},
                                                                         {55.0, "Awake"}}};
    for (const auto& [minute, text] : marks) {
        const double t = minute / 60.0 * total_seconds;
        if (t >= file_start_s && t < file_end_s) w.annotate(t - file_start_s, text);
    }
}

void write_case(const Options& o)
{
    const int64_t samples_per_record = static_cast<int64_t>(kRateHz) * o.record_seconds;
    const int64_t records = std::max<int64_t>(1, std::llround(o.total_seconds / o.record_seconds));
    const double total_seconds = static_cast<double>(records * o.record_seconds);
    const int64_t first_part_records = o.split ? std::max<int64_t>(1, records / 2) : records;
    if (o.split && records < 2) throw std::invalid_argument("a split case needs at least two records");

    SampleCase sample(total_seconds);
    std::array<std::vector<double>, kChannels> buffers;
    for (auto& b : buffers) b.resize(static_cast<size_t>(samples_per_record));

    auto write_part = [&](const std::string& path, int64_t first_record, int64_t end_record) {
        const int start_s = static_cast<int>(first_record * o.record_seconds);
        EDFWriter w(path, o.record_seconds, start_s);
        annotate(w, total_seconds, static_cast<double>(start_s),
                 static_cast<double>(end_record * o.record_seconds));
        for (int64_t r = first_record; r < end_record; ++r) {
            for (int64_t i = 0; i < samples_per_record; ++i) {
                const auto v = sample.next();
                for (int c = 0; c < kChannels; ++c)
                    buffers[c][i] = std::clamp(v[c], -kPhysicalLimitUv, kPhysicalLimitUv);
            }
            for (auto& b : buffers) w.write_signal(b);
        }
        w.close();
    };

    if (o.split) {
        write_part(o.out + "_part1.edf", 0, first_part_records);
        write_part(o.out + "_part2.edf", first_part_records, records);
    } else {
        write_part(o.out, 0, records);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
        o = parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "make_sample_edf: " << e.what() << "\n";
        print_usage(std::cerr);
        return 2;
    }
    try {
        write_case(o);
    } catch (const std::exception& e) {
        std::cerr << "make_sample_edf: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
