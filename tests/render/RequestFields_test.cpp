// The one description of each request: every member has a row, and each row's setting
// is the one its submit fills, so that the CLI's options and the parameter record
// cannot drift from the requests.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "render/DSADisplay.h"
#include "render/ParameterRecord.h"
#include "render/RequestFields.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {
// How many members an aggregate has: the most initialisers it takes.
struct AnyValue {
    template <typename T> operator T() const;
};

template <typename T, typename... Values> constexpr size_t member_count()
{
    if constexpr (requires { T{Values{}..., AnyValue{}}; })
        return member_count<T, Values..., AnyValue>();
    else
        return sizeof...(Values);
}

template <typename Request>
void expect_one_row_per_member(const RequestTable<Request>& fields, const char* name,
                               size_t members = member_count<Request>())
{
    EXPECT_EQ(fields.size(), members)
        << name << ": a member without a row in its table (RequestFields.cpp), or a row too many";
    std::set<std::string> keys, options;
    for (const auto& field : fields) {
        EXPECT_TRUE(keys.insert(std::string(field.key)).second) << name << ": key " << field.key << " twice";
        EXPECT_EQ(field.key.substr(0, 1), "/") << field.key;
        if (field.option.empty()) continue;
        EXPECT_TRUE(options.insert(std::string(field.option)).second) << field.option << " twice";
        EXPECT_FALSE(field.help.empty()) << field.option;
    }
}
}  // namespace

TEST(RequestFields, EveryMemberOfEveryRequestHasOneRow)
{
    expect_one_row_per_member(dsa_request_fields(), "DSARequest");
    expect_one_row_per_member(spectrogram_request_fields(), "SpectrogramRequest");
    expect_one_row_per_member(csv_request_fields(), "CSVRequest");
    // The burst criteria are a row each.
    expect_one_row_per_member(trend_request_fields(), "TrendRequest",
                              member_count<TrendRequest>() - 1 + member_count<BurstSuppressionCriteria>());
    expect_one_row_per_member(advanced_request_fields(), "AdvancedRequest");
}

TEST(RequestFields, TheRequestRecordHoldsEveryRowAtItsKey)
{
    DSARequest request = initial_dsa_request(DSADisplay());
    request.show_annotations = true;
    request.min_db = "-31.5";
    nlohmann::json record = nlohmann::json::object();
    add_request_record(record, dsa_request_fields(), request);
    EXPECT_EQ(record.at("show_annotations"), true);
    EXPECT_EQ(record.at("min_db"), "-31.5");
    EXPECT_EQ(record.size(), dsa_request_fields().size());

    TrendRequest trends;
    trends.burst.window_s = 30;
    nlohmann::json trend_record = nlohmann::json::object();
    add_request_record(trend_record, trend_request_fields(), trends);
    EXPECT_EQ(trend_record.at("bsr").at("window_s"), 30.0);
    EXPECT_EQ(trend_record.at("band_edges_hz").size(), static_cast<size_t>(kTrendBands));
}

TEST(RequestFields, OptionsAreFoundByTheWindowsLabels)
{
    EXPECT_EQ(option_of_label("Min dB"), "--min-db");
    EXPECT_EQ(option_of_label("Smoothing Radius"), "--smoothing");
    EXPECT_EQ(option_of_label("Slow Time (min)"), "--slow-time");
    EXPECT_EQ(option_of_label("Start Time (min)"), "--start");
    EXPECT_EQ(option_of_label("No such label"), "No such label");
}

// Each check box of the DSA tab, ticked alone, shows in the record's settings as the
// setting that submit_dsa stored, and unticked as off: the row reads what the submit
// fills (the record once missed "Show Annotations").
TEST(RequestFields, EachDSACheckBoxReachesTheSettingItsRowRecords)
{
    TempDir dir;
    for (const auto& row : dsa_request_fields()) {
        const auto* flag = std::get_if<std::function<bool&(DSARequest&)>>(&row.value);
        if (!flag || !row.setting) continue;
        SCOPED_TRACE(std::string(row.option));
        for (const bool ticked : {true, false}) {
            DSADisplay renderer;
            renderer.load_eeg_data(std::vector<std::string>{testpaths::sample_file().string()});
            ASSERT_TRUE(renderer.eegData);
            renderer.outputFileName = (dir / "x.tif").string();  // stored, then refused: nothing drawn
            DSARequest request = initial_dsa_request(renderer);
            (*flag)(request) = ticked;
            submit_dsa(renderer, request, nullptr);
            const nlohmann::json settings = settings_record(renderer);
            EXPECT_EQ(settings.at(nlohmann::json::json_pointer(std::string(row.setting->key))), ticked);
        }
    }
}
