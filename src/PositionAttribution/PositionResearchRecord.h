#pragma once

#include "PositionAttribution/ScenarioAnalysis.h"

// The wrappers that carry requests and reports for storage and exchange: the service's
// reproducible research record, the preset exhibits and their bundle (the whole content of the
// preset resource and of the presets endpoint's reply), and the hydrate and replay replies.

// A research record as the service issues it, identified by the service's own digest, which
// the console shows but never recomputes.
struct PositionResearchRecordExport
{
    QString schemaVersion;
    QString recordKind;
    QDateTime exportedAt;
    QString recordSha256;
    PositionEvolutionRequest request;
    PositionEvolutionReport report;
    std::optional<ScenarioAnalysisReport> scenarioReport;

    friend bool operator==(const PositionResearchRecordExport&,
                           const PositionResearchRecordExport&) = default;
    static constexpr auto jsonFields()
    {
        using R = PositionResearchRecordExport;
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("record_kind", &R::recordKind),
                          Json::field("exported_at", &R::exportedAt),
                          Json::field("record_sha256", &R::recordSha256),
                          Json::field("request", &R::request),
                          Json::field("report", &R::report),
                          Json::field("scenario_report", &R::scenarioReport)};
    }
};

// A ready-made exhibit: offline evaluation and export recognise it by the equality of its
// request with the one on screen.
struct PresetExhibit
{
    QString presetId;
    QString title;
    QString subtitle;
    PositionEvolutionRequest request;
    PositionEvolutionReport report;
    std::optional<ScenarioAnalysisReport> scenarioReport;
    PositionResearchRecordExport exportRecord;

    const QString& id() const { return presetId; }

    friend bool operator==(const PresetExhibit&, const PresetExhibit&) = default;
    static constexpr auto jsonFields()
    {
        using R = PresetExhibit;
        return std::tuple{Json::field("preset_id", &R::presetId),
                          Json::field("title", &R::title),
                          Json::field("subtitle", &R::subtitle),
                          Json::field("request", &R::request),
                          Json::field("report", &R::report),
                          Json::field("scenario_report", &R::scenarioReport),
                          Json::field("export_record", &R::exportRecord)};
    }
};

struct PositionPresetsBundle
{
    QString schemaVersion;
    QList<PresetExhibit> presets; // display order; the first applies when nothing is selected

    friend bool operator==(const PositionPresetsBundle&, const PositionPresetsBundle&) = default;
    static constexpr auto jsonFields()
    {
        using R = PositionPresetsBundle;
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("presets", &R::presets)};
    }
};

// The reply of the hydrate endpoint: a position request built from a foreign payload.
struct HydrateResponse
{
    QString schemaVersion;
    PositionEvolutionRequest request;
    PositionEvolutionReport report;

    friend bool operator==(const HydrateResponse&, const HydrateResponse&) = default;
    static constexpr auto jsonFields()
    {
        using R = HydrateResponse;
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("request", &R::request), Json::field("report", &R::report)};
    }
};

// The reply of the replay endpoint: the service's verdict on a record and the report it
// recomputed from the record's request.
struct ReplayVerificationResponse
{
    QString schemaVersion;
    bool verified = false;
    bool exactMatch = false;
    PositionEvolutionReport report;

    friend bool operator==(const ReplayVerificationResponse&,
                           const ReplayVerificationResponse&) = default;
    static constexpr auto jsonFields()
    {
        using R = ReplayVerificationResponse;
        return std::tuple{
            Json::field("schema_version", &R::schemaVersion), Json::field("verified", &R::verified),
            Json::field("exact_match", &R::exactMatch), Json::field("report", &R::report)};
    }
};
