/*
 * Defines the values a laboratory request is made of and the catalog that describes the choices,
 * together with the texts they have in JSON. Two enumerations get their wire texts from EnumText
 * specializations, which the rawValue and fromRawValue functions look up; titles for display are
 * kept apart from these. The request uses the enumerations themselves, while the catalog carries
 * modes and dataset ids as text, so a reader converts them with fromRawValue and handles an empty
 * result. Horizons are numbers in both and become text only as map keys, through nimboHorizonKey.
 */
#pragma once

#include "Platform/JsonRecord.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

// The forecast laboratory's vocabulary: what kind of subject is analysed, which prepared
// dataset, the analysis request and the service's catalog. Every record of the laboratory's
// wire model declares its fixed JSON keys once in a field table; required fields must be
// present and non-null, optional ones are left out when absent, undeclared keys are ignored.
// Estimator ids and horizon keys are plain texts, never enumerations.

enum class NimboLabMode
{
    // A new mode also needs its row in EnumText, its place and the larger size in allCases, and
    // its case in displayName; these lists are kept in step by hand.
    benchmark,
    synthetic,
    liveEquity
};

enum class NimboDatasetID
{
    // A new dataset needs the same additions as a mode, and also a case in resourceNameFor, which
    // otherwise answers it with the panel fixture.
    panel242Benchmark,
    goog20042018Benchmark,
    spy20082018Benchmark,
    syntheticRegimeDemo
};

template <> struct Json::EnumText<NimboLabMode>
{
    // The wire text is written out for each mode because it need not match the enumerator:
    // liveEquity travels as "live_equity". Changing a text here changes what is read and written.
    static constexpr std::pair<NimboLabMode, const char*> values[] = {
        {NimboLabMode::benchmark, "benchmark"},
        {NimboLabMode::synthetic, "synthetic"},
        {NimboLabMode::liveEquity, "live_equity"}};
};

template <> struct Json::EnumText<NimboDatasetID>
{
    // Unlike the modes, datasets travel in upper case, so the two kinds of text cannot be mistaken
    // for each other.
    static constexpr std::pair<NimboDatasetID, const char*> values[] = {
        {NimboDatasetID::panel242Benchmark, "PANEL_242_BENCHMARK"},
        {NimboDatasetID::goog20042018Benchmark, "GOOG_2004_2018_BENCHMARK"},
        {NimboDatasetID::spy20082018Benchmark, "SPY_2008_2018_BENCHMARK"},
        {NimboDatasetID::syntheticRegimeDemo, "SYNTHETIC_REGIME_DEMO"}};
};

namespace NimboLabModes {

// The size is explicit: raising it without adding an enumerator would fill the last place with
// value zero, a second benchmark.
constexpr std::array<NimboLabMode, 3> allCases{NimboLabMode::benchmark, NimboLabMode::synthetic,
                                               NimboLabMode::liveEquity};
QString rawValue(NimboLabMode mode);
// Exact raw values only ("live_equity"); anything else is absent.
std::optional<NimboLabMode> fromRawValue(QStringView text);
// A title for people, such as "Live Equity"; use rawValue for anything that must be read back.
QString displayName(NimboLabMode mode);

} // namespace NimboLabModes

namespace NimboDatasetIDs {

constexpr std::array<NimboDatasetID, 4> allCases{
    NimboDatasetID::panel242Benchmark, NimboDatasetID::goog20042018Benchmark,
    NimboDatasetID::spy20082018Benchmark, NimboDatasetID::syntheticRegimeDemo};
QString rawValue(NimboDatasetID dataset);
// A catalog's datasetId is free text, so one that has no enumerator comes back empty and the
// caller must deal with it.
std::optional<NimboDatasetID> fromRawValue(QStringView text);
QString shortTitle(NimboDatasetID dataset);

} // namespace NimboDatasetIDs

// The member name of every map keyed by horizon: the number of sessions as a plain decimal
// integer ("1", "5", "21"); readers look it up exactly.
QString nimboHorizonKey(qint64 horizonSessions);

// What to analyse and how. The record checks no combination of its members, so a symbol may be
// present in any mode and a dataset is always named, even when the mode makes it irrelevant.
struct NimboLabAnalyzeRequest
{
    // The first two defaults make a fresh request the panel benchmark, which resourceNameFor maps
    // to "nimbo_panel_242".
    NimboLabMode mode = NimboLabMode::benchmark;
    NimboDatasetID datasetId = NimboDatasetID::panel242Benchmark;
    std::optional<QString> symbol;
    QString primaryEstimator;
    // Starts at 0, as do the path count and the seed, and is not validated here, so whoever builds
    // a request sets these figures.
    qint64 horizonSessions = 0;
    bool useCalibratedIntervals = false;
    bool includeParameterBootstrap = false;
    qint64 simulationPaths = 0;
    // Takes part in equality, so two requests that differ only in their seed are different
    // requests.
    qint64 seed = 0;

    friend bool operator==(const NimboLabAnalyzeRequest&, const NimboLabAnalyzeRequest&) = default;
    static constexpr auto jsonFields()
    {
        using R = NimboLabAnalyzeRequest;
        // The first two members are enumerations and are written as their EnumText texts: a fresh
        // request has "benchmark" and "PANEL_242_BENCHMARK".
        return std::tuple{Json::field("mode", &R::mode),
                          Json::field("dataset_id", &R::datasetId),
                          Json::field("symbol", &R::symbol),
                          Json::field("primary_estimator", &R::primaryEstimator),
                          Json::field("horizon_sessions", &R::horizonSessions),
                          Json::field("use_calibrated_intervals", &R::useCalibratedIntervals),
                          Json::field("include_parameter_bootstrap", &R::includeParameterBootstrap),
                          Json::field("simulation_paths", &R::simulationPaths),
                          Json::field("seed", &R::seed)};
    }
};

struct CatalogDatasetItem
{
    // Kept as text, so an entry for a dataset without an enumerator can still be listed.
    QString datasetId;
    QString displayName;
    QString mode; // a mode's raw value, carried as text
    QString description;
    qint64 bars = 0;
    qint64 origins = 0;

    // A reference into the item, so it must not outlive it.
    const QString& id() const { return datasetId; }
    friend bool operator==(const CatalogDatasetItem&, const CatalogDatasetItem&) = default;
    static constexpr auto jsonFields()
    {
        using R = CatalogDatasetItem;
        return std::tuple{Json::field("dataset_id", &R::datasetId),
                          Json::field("display_name", &R::displayName),
                          Json::field("mode", &R::mode),
                          Json::field("description", &R::description),
                          Json::field("bars", &R::bars),
                          Json::field("origins", &R::origins)};
    }
};

struct CatalogEstimatorItem
{
    // The key for matching a catalog entry with an estimator's card, whose id is also its method;
    // the match is between plain texts.
    QString method;
    QString displayName;
    QString family;
    // Also stated on each estimator's card; the two values arrive separately and nothing here
    // reconciles them.
    qint64 minBars = 0;
    bool meanReverting = false;
    bool usesIntradayRange = false;
    bool usesOvernightGaps = false;
    QString summary;

    const QString& id() const { return method; }
    friend bool operator==(const CatalogEstimatorItem&, const CatalogEstimatorItem&) = default;
    static constexpr auto jsonFields()
    {
        using R = CatalogEstimatorItem;
        return std::tuple{Json::field("method", &R::method),
                          Json::field("display_name", &R::displayName),
                          Json::field("family", &R::family),
                          Json::field("min_bars", &R::minBars),
                          Json::field("mean_reverting", &R::meanReverting),
                          Json::field("uses_intraday_range", &R::usesIntradayRange),
                          Json::field("uses_overnight_gaps", &R::usesOvernightGaps),
                          Json::field("summary", &R::summary)};
    }
};

struct NimboLabCatalogResponse
{
    QString schemaVersion;
    QString modelId;
    // Numbers here, but text as map keys: pass 21 through nimboHorizonKey to get "21" before
    // looking up a card's forecast.
    QList<qint64> supportedHorizons;
    // Convert each with NimboLabModes::fromRawValue and expect an empty result for a mode that the
    // enumeration lacks.
    QList<QString> supportedModes; // mode raw values, carried as text
    QList<CatalogDatasetItem> datasets;
    QList<CatalogEstimatorItem> estimators;
    QString calibrationMethod;
    qint64 minCalibrationOrigins = 0;

    // Lists are compared element by element in order, so the same datasets in another order make
    // two catalogs unequal.
    friend bool operator==(const NimboLabCatalogResponse&,
                           const NimboLabCatalogResponse&) = default;
    static constexpr auto jsonFields()
    {
        using R = NimboLabCatalogResponse;
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("model_id", &R::modelId),
                          Json::field("supported_horizons", &R::supportedHorizons),
                          Json::field("supported_modes", &R::supportedModes),
                          Json::field("datasets", &R::datasets),
                          Json::field("estimators", &R::estimators),
                          Json::field("calibration_method", &R::calibrationMethod),
                          Json::field("min_calibration_origins", &R::minCalibrationOrigins)};
    }
};
