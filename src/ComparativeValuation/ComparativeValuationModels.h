/*
 * Holds the decoded replies of the valuation and replay endpoints as plain value types, nested by
 * value. An evaluation yields a response whose artifact can be wrapped in the replay request body
 * and posted back; the replay answer carries a second artifact beside its verdict. Each struct
 * compares member by member and lists its JSON keys in jsonFields(), so a new member has to be
 * added there as well to be read or written.
 */
#pragma once

#include "ComparativeValuation/ComparativeEngineModels.h"
#include "ComparativeValuation/ComparativeRequestModels.h"
#include "ComparativeValuation/ComparativeStudyModels.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The service's answers: a valuation response wrapping one reproducible artifact and its
// Markdown report, and a replay verdict. The artifact is what the laboratory shows, saves,
// exports, snapshots and sends back for replay; the console computes none of its numbers.

struct EnvironmentProvenanceDTO
{
    QString pythonVersion;
    QString numpyVersion;
    QString europeanBsmKernelSha256;
    // An absent version and an empty one are different values under operator==.
    std::optional<QString> quantlibVersion;

    friend bool operator==(const EnvironmentProvenanceDTO&,
                           const EnvironmentProvenanceDTO&) = default;
    // Pairs each JSON key with its member: renaming a member leaves the JSON unchanged, whereas
    // changing a key string changes what is read from the service.
    static constexpr auto jsonFields()
    {
        using R = EnvironmentProvenanceDTO;
        return std::tuple{Json::field("python_version", &R::pythonVersion),
                          Json::field("numpy_version", &R::numpyVersion),
                          Json::field("european_bsm_kernel_sha256", &R::europeanBsmKernelSha256),
                          Json::field("quantlib_version", &R::quantlibVersion)};
    }
};

struct ComparativeValuationResultDTO
{
    // The horizon in years, the horizon in days and the whole-day flag are kept as sent; nothing
    // here derives one from another or checks that they agree.
    double horizonYears = 0;
    double daysToExpiration = 0;
    bool isWholeDayHorizon = false;
    QString timeConvention;
    QString contractExerciseStyle;
    QString dividendTreatment;
    // engine() scans this list and returns a pointer into it, or null for an unknown id; the
    // pointer holds only while the list is unchanged and the result alive.
    QList<EngineValuationDTO> engines;
    GreeksComparisonDTO greeksComparison;
    EarlyExerciseDecompositionDTO earlyExercise;
    std::optional<ConvergenceStudyDTO> convergence;
    std::optional<SensitivitySweepsDTO> sensitivities;
    std::optional<ComparativeSurfaceDTO> surface;
    // Separate from the surface itself: the type allows both or neither to be set, so test each on
    // its own.
    std::optional<QString> surfaceUnavailableReason;
    QList<DisagreementDiagnosticDTO> disagreements;
    std::optional<HistoricalBsmV1AuditDTO> historicalBsmV1Audit;
    double computeTimeMs = 0;

    // The first engine with this id, if any.
    const EngineValuationDTO* engine(const QString& engineId) const;

    // Doubles compare exactly and computeTimeMs counts too, so two runs with the same prices but
    // different timings are unequal, and a NaN makes a result unequal even to itself.
    friend bool operator==(const ComparativeValuationResultDTO&,
                           const ComparativeValuationResultDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeValuationResultDTO;
        return std::tuple{Json::field("horizon_years", &R::horizonYears),
                          Json::field("days_to_expiration", &R::daysToExpiration),
                          Json::field("is_whole_day_horizon", &R::isWholeDayHorizon),
                          Json::field("time_convention", &R::timeConvention),
                          Json::field("contract_exercise_style", &R::contractExerciseStyle),
                          Json::field("dividend_treatment", &R::dividendTreatment),
                          Json::field("engines", &R::engines),
                          Json::field("greeks_comparison", &R::greeksComparison),
                          Json::field("early_exercise", &R::earlyExercise),
                          Json::field("convergence", &R::convergence),
                          Json::field("sensitivities", &R::sensitivities),
                          Json::field("surface", &R::surface),
                          Json::field("surface_unavailable_reason", &R::surfaceUnavailableReason),
                          Json::field("disagreements", &R::disagreements),
                          Json::field("historical_bsm_v1_audit", &R::historicalBsmV1Audit),
                          Json::field("compute_time_ms", &R::computeTimeMs)};
    }
};

struct ComparativeValuationArtifactDTO
{
    QString artifactType;
    QString artifactVersion;
    QDateTime generatedAt;
    bool executableMarketPrice = false;
    // id() uses only the two digests, so artifacts generated at different times with the same
    // digests share an id without being equal. With both digests empty the id is just "-".
    QString inputSha256;
    QString outputSha256;
    EnvironmentProvenanceDTO environmentProvenance;
    ComparativeDomainRequestDTO request;
    ComparativeValuationResultDTO result;
    QString disclaimer;

    // The first 12 characters of each digest joined by "-" (all of a shorter digest).
    QString id() const;

    friend bool operator==(const ComparativeValuationArtifactDTO&,
                           const ComparativeValuationArtifactDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeValuationArtifactDTO;
        return std::tuple{Json::field("artifact_type", &R::artifactType),
                          Json::field("artifact_version", &R::artifactVersion),
                          Json::field("generated_at", &R::generatedAt),
                          Json::field("executable_market_price", &R::executableMarketPrice),
                          Json::field("input_sha256", &R::inputSha256),
                          Json::field("output_sha256", &R::outputSha256),
                          Json::field("environment_provenance", &R::environmentProvenance),
                          Json::field("request", &R::request),
                          Json::field("result", &R::result),
                          Json::field("disclaimer", &R::disclaimer)};
    }
};

struct ComparativeValuationResponseDTO
{
    // The client's replay() takes this artifact rather than the whole response, so the report is
    // not sent back.
    ComparativeValuationArtifactDTO artifact;
    QString markdownReport;

    friend bool operator==(const ComparativeValuationResponseDTO&,
                           const ComparativeValuationResponseDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeValuationResponseDTO;
        return std::tuple{Json::field("artifact", &R::artifact),
                          Json::field("markdown_report", &R::markdownReport)};
    }
};

struct ComparativeReplayDTO
{
    // Stored as sent, not worked out from the two match flags below; the default is false, so an
    // unfilled verdict does not read as reproduced.
    bool reproduced = false;
    bool inputSha256Match = false;
    bool outputSha256Match = false;
    QString originalOutputSha256;
    QString replayedOutputSha256;
    // Zero is both the default and the value for no difference, so read it together with the
    // verdict.
    double maxAbsPriceDiff = 0;
    double maxAbsGreekDiff = 0;
    // A complete artifact with digests and an id() of its own; held by value, its type has to be
    // defined above this one.
    ComparativeValuationArtifactDTO replayedArtifact;

    friend bool operator==(const ComparativeReplayDTO&, const ComparativeReplayDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeReplayDTO;
        return std::tuple{Json::field("reproduced", &R::reproduced),
                          Json::field("input_sha256_match", &R::inputSha256Match),
                          Json::field("output_sha256_match", &R::outputSha256Match),
                          Json::field("original_output_sha256", &R::originalOutputSha256),
                          Json::field("replayed_output_sha256", &R::replayedOutputSha256),
                          Json::field("max_abs_price_diff", &R::maxAbsPriceDiff),
                          Json::field("max_abs_greek_diff", &R::maxAbsGreekDiff),
                          Json::field("replayed_artifact", &R::replayedArtifact)};
    }
};

struct ComparativeReplayResponseDTO
{
    // The verdict sits one level down, under "replay", with the report beside it, much as a
    // valuation response holds its artifact.
    ComparativeReplayDTO replay;
    QString markdownReport;

    friend bool operator==(const ComparativeReplayResponseDTO&,
                           const ComparativeReplayResponseDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeReplayResponseDTO;
        return std::tuple{Json::field("replay", &R::replay),
                          Json::field("markdown_report", &R::markdownReport)};
    }
};

// The body of a replay request: the one key "artifact".
struct ComparativeReplayRequestBody
{
    // The client fills this by brace initialisation, moving the artifact in, so it has to stay the
    // first member.
    ComparativeValuationArtifactDTO artifact;

    friend bool operator==(const ComparativeReplayRequestBody&,
                           const ComparativeReplayRequestBody&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("artifact", &ComparativeReplayRequestBody::artifact)};
    }
};
