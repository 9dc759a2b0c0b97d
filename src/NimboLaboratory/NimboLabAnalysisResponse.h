/*
 * Defines the analysis document as plain value records, each pairing its members with their JSON
 * keys in jsonFields. The response is the root: it nests the subject, the methodology and the
 * records from the included headers, so one decode or encode call walks the whole tree. The
 * forecast choice and the text exports read the same object. Equality is defaulted and compares
 * members, so it covers a member even when jsonFields omits it.
 */
#pragma once

#include "NimboLaboratory/NimboLabDiagnosticsRecords.h"
#include "NimboLaboratory/NimboLabForecastRecords.h"
#include "NimboLaboratory/NimboLabModels.h"

// One complete forecast analysis: the service's answer, every fixture file, the placeholder,
// the response of forecast snapshots and the reproducible JSON export are all this document.
// Timestamps and dates are texts, shown and exported as they came, never parsed.

struct LabSubjectProvenance
{
    // A new member needs an entry in jsonFields as well; without one it is neither read nor
    // written, and a decoded copy of an exported analysis could compare unequal to its source.
    QString identifier;
    QString displayName;
    QString source;
    bool isMock = false;
    // Three states: unset is distinct from false, so a reader must not treat a missing value as a
    // statement that the data is not delayed.
    std::optional<bool> delayed;
    std::optional<QString> exchangeMic;
    QString adjustmentBasis;
    QString forecastOriginSession;
    QString historyCloseAt;
    // An infinite or NaN price makes encodePretty throw, so the whole export fails, not just this
    // field. A NaN price also makes the record unequal to its own copy.
    std::optional<double> quotePrice;
    std::optional<QString> quoteTimestamp;
    qint64 sampleBars = 0;
    qint64 fitWindowBars = 0;
    qint64 returnObservations = 0;
    QString entitlementContext;

    friend bool operator==(const LabSubjectProvenance&, const LabSubjectProvenance&) = default;
    // Each entry ties a JSON key to a member pointer. The keys are the document's format: changing
    // one stops existing fixtures and service answers from matching, while renaming a C++ member
    // alone changes nothing in the JSON.
    static constexpr auto jsonFields()
    {
        using R = LabSubjectProvenance;
        return std::tuple{Json::field("identifier", &R::identifier),
                          Json::field("display_name", &R::displayName),
                          Json::field("source", &R::source),
                          Json::field("is_mock", &R::isMock),
                          Json::field("delayed", &R::delayed),
                          Json::field("exchange_mic", &R::exchangeMic),
                          Json::field("adjustment_basis", &R::adjustmentBasis),
                          Json::field("forecast_origin_session", &R::forecastOriginSession),
                          Json::field("history_close_at", &R::historyCloseAt),
                          Json::field("quote_price", &R::quotePrice),
                          Json::field("quote_timestamp", &R::quoteTimestamp),
                          Json::field("sample_bars", &R::sampleBars),
                          Json::field("fit_window_bars", &R::fitWindowBars),
                          Json::field("return_observations", &R::returnObservations),
                          Json::field("entitlement_context", &R::entitlementContext)};
    }
};

struct MethodologyDisclosure
{
    QString modelId;
    QString returnDefinition;
    QString annualizationBasis;
    QString calibrationMethod;
    QString purgeRule;
    // Order counts for equality: the same limitations in another sequence make two disclosures
    // differ.
    QList<QString> limitations;

    friend bool operator==(const MethodologyDisclosure&, const MethodologyDisclosure&) = default;
    static constexpr auto jsonFields()
    {
        using R = MethodologyDisclosure;
        return std::tuple{Json::field("model_id", &R::modelId),
                          Json::field("return_definition", &R::returnDefinition),
                          Json::field("annualization_basis", &R::annualizationBasis),
                          Json::field("calibration_method", &R::calibrationMethod),
                          Json::field("purge_rule", &R::purgeRule),
                          Json::field("limitations", &R::limitations)};
    }
};

struct NimboLabAnalysisResponse
{
    QString schemaVersion;
    // Takes part in equality, so two analyses with identical figures but different generation
    // texts are not equal.
    QString generatedAt;
    NimboLabMode mode = NimboLabMode::benchmark;
    LabSubjectProvenance subject;
    // The horizon the one-argument Markdown brief describes; the longer overload takes another one
    // without changing this field.
    qint64 selectedHorizonSessions = 0;
    bool useCalibratedIntervals = false;
    // Matched against each card's method when the forecast source is chosen. Nothing here ensures
    // that a card matches, and the choice then moves on to the first eligible card.
    QString activeEstimator;
    // Names the forecast only when there is neither a chosen nor a passed-over card; otherwise the
    // name comes from that card.
    QString resolvedMethod;
    std::optional<QString> fallbackReason;
    // NimboForecastSource keeps raw pointers to these elements, so changing the list, or replacing
    // the analysis, while such a source is in use can leave them dangling. The sequence matters
    // too, because the last choice is the first eligible card.
    QList<EstimatorLabCard> estimators;
    // QMap iterates in key order, and the keys are text: "126" comes before "21", so a numeric
    // sequence needs its own sort.
    QMap<QString, QList<TrajectoryStepPoint>> trajectories;
    MeanReversionSummary meanReversion;
    RegimeAnalysisSummary regime;
    QMap<QString, DisagreementHorizonSummary> disagreement;
    WalkForwardDiagnostics walkForward;
    MethodologyDisclosure methodologyAndLimitations;
    // Part of the exported JSON itself, so filling or changing it alters the bytes encodePretty
    // returns, and with them any hash taken over that export.
    QString exportDigestSha256;

    friend bool operator==(const NimboLabAnalysisResponse&,
                           const NimboLabAnalysisResponse&) = default;
    static constexpr auto jsonFields()
    {
        using R = NimboLabAnalysisResponse;
        // The order of entries does not set the order in the reproducible export, which is sorted
        // by key.
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("generated_at", &R::generatedAt),
                          Json::field("mode", &R::mode),
                          Json::field("subject", &R::subject),
                          Json::field("selected_horizon_sessions", &R::selectedHorizonSessions),
                          Json::field("use_calibrated_intervals", &R::useCalibratedIntervals),
                          Json::field("active_estimator", &R::activeEstimator),
                          Json::field("resolved_method", &R::resolvedMethod),
                          Json::field("fallback_reason", &R::fallbackReason),
                          Json::field("estimators", &R::estimators),
                          Json::field("trajectories", &R::trajectories),
                          Json::field("mean_reversion", &R::meanReversion),
                          Json::field("regime", &R::regime),
                          Json::field("disagreement", &R::disagreement),
                          Json::field("walk_forward", &R::walkForward),
                          Json::field("methodology_and_limitations", &R::methodologyAndLimitations),
                          Json::field("export_digest_sha256", &R::exportDigestSha256)};
    }
};

namespace NimboLabAnalysis {

// Reads one analysis document; throws Json::DecodeError naming the failing key path.
NimboLabAnalysisResponse decode(const QByteArray& document);
// The analysis as indented, key-sorted JSON (the reproducible export); throws Json::EncodeError
// when a number in it is not finite.
QByteArray encodePretty(const NimboLabAnalysisResponse& analysis);

} // namespace NimboLabAnalysis
