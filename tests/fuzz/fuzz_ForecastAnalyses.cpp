// The forecast laboratory's readers: an analysis reply (or a restored snapshot's response), the
// catalog reply, and a bundled fixture file. Each reads or is refused with the codec's error;
// an analysis that reads encodes again to a text that reads back the same, opens in the
// laboratory at every horizon, and exports as JSON, Markdown and CSV. A fixture that does not
// read never stops the laboratory from opening.
// Inputs may also be edits of a bundled, valid record (FuzzSupport::JsonEdits), which reach
// the code behind the strict readers with edge values.
#include "FuzzSupport.h"
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboLabChartData.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/ConsoleError.h"
#include "Platform/JsonCodec.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Everything the laboratory's cards compute from the analysis at its selected horizon.
void showHorizon(NimboLabViewModel& viewModel, qint64 horizon)
{
    viewModel.setSelectedHorizon(horizon);
    const NimboLabAnalysisResponse& analysis = viewModel.analysis();
    const QString& primary = viewModel.primaryEstimator();
    const bool calibrated = viewModel.useCalibratedIntervals();
    const NimboForecastSource source = NimboForecastSource::of(analysis, primary);
    const EstimatorLabCard* card = NimboLabSelections::activeEstimatorCard(analysis, primary);
    const NimboPersistenceFigures fit = NimboPersistenceFigures::of(analysis, card);
    (void)NimboLabScreenTexts::activeEstimatorCaption(source, primary);
    (void)source.note();
    (void)NimboLabScreenTexts::fanNotes(analysis, source, calibrated);
    for (const EstimatorLabCard& each : analysis.estimators) {
        (void)NimboLabScreenTexts::estimatorReadout(analysis, each, horizon);
        if (const auto borrowed = NimboLabSelections::borrowedCalibration(analysis, each, horizon))
            (void)NimboLabScreenTexts::borrowedCalibrationText(*borrowed);
    }
    const QList<TrajectoryStepPoint> trajectory =
        NimboLabSelections::activeTrajectory(analysis, primary);
    (void)NimboLabChartData::fanBands(trajectory, calibrated);
    (void)NimboLabChartData::longRunAnchor(fit, trajectory);
    (void)NimboLabChartData::fanOverlays(viewModel.comparisonEstimators(),
                                         card ? std::optional(card->method) : std::nullopt,
                                         analysis);
    for (std::optional<qint64> hovered :
         {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(horizon)})
        (void)NimboLabChartData::fanChips(
            NimboLabSelections::hoveredOrSelectedStep(trajectory, hovered, horizon), calibrated,
            fit);
    const HorizonForecastDetail* detail =
        NimboLabSelections::activeHorizonDetail(analysis, primary, horizon);
    const DisagreementHorizonSummary* disagreement =
        NimboLabSelections::activeDisagreement(analysis, horizon);
    (void)NimboLabScreenTexts::ribbonTiles(horizon, calibrated, source, detail, disagreement,
                                           analysis);
    (void)NimboLabScreenTexts::sampleRows(analysis, detail);
    (void)NimboLabScreenTexts::sampleNotes(analysis, detail);
    (void)NimboLabChartData::estimatorWhiskers(analysis, horizon, calibrated,
                                               card ? std::optional(card->method) : std::nullopt);
    (void)NimboLabChartData::disagreementChips(analysis, disagreement);
    if (disagreement)
        (void)NimboLabChartData::interpretationNote(analysis, *disagreement, horizon);
    const QMap<QString, WalkForwardMethodStats> metrics =
        NimboLabSelections::activeWalkForwardMetrics(analysis, horizon);
    const auto reference =
        NimboLabChartData::referenceStatistics(metrics, source.walkForwardMethod(primary));
    (void)NimboLabChartData::coverageChips(reference);
    (void)NimboLabChartData::coverageBars(reference);
    (void)NimboLabChartData::referenceRecordText(metrics, source.walkForwardMethod(primary),
                                                 card ? card->method : QString());
    (void)NimboLabChartData::originTimelineSource(
        analysis, NimboLabChartData::referenceMethod(metrics, source.walkForwardMethod(primary)));
    (void)NimboLabChartData::rankingRows(metrics);
}

void openAnalysis(const NimboLabAnalysisResponse& analysis, const QByteArray& bytes)
{
    NimboLabViewModel viewModel(nullptr, analysis);
    QList<qint64> horizons{analysis.selectedHorizonSessions, 1, 5, 21};
    for (const QString& key : analysis.walkForward.metricsByHorizon.keys())
        horizons.append(key.toLongLong());
    for (qint64 horizon : std::as_const(horizons))
        showHorizon(viewModel, horizon);
    (void)NimboLabChartData::originTimeline(analysis.walkForward.originTrace21GarchT8, true);
    (void)NimboLabChartData::elevatedSpans(analysis.regime.timeline);
    const NimboPersistenceFigures reference = NimboLabSelections::referenceFit(analysis);
    (void)NimboLabChartData::regimeChips(analysis.regime, analysis.meanReversion, reference);
    (void)NimboLabChartData::meanReversionLines(analysis.meanReversion, reference);
    if (const auto subject = NimboLabChartData::regimeTimelineSubject(analysis))
        (void)NimboLabChartData::regimeTimelineSubjectText(*subject);
    (void)NimboLabChartData::regimeSplitLines(analysis.regime);
    (void)NimboLabScreenTexts::subjectRows(analysis.subject);
    (void)NimboLabScreenTexts::reproducibilityRows(analysis);
    (void)NimboLabScreenTexts::provenanceBadge(analysis);
    for (NimboExportFormat format :
         {NimboExportFormat::json, NimboExportFormat::markdown, NimboExportFormat::csv}) {
        try {
            (void)viewModel.exportData(format);
        } catch (const ConsoleError&) {
        }
    }
    (void)NimboExportFormatter::canonicalDigestHex(analysis);
    // The same text as a saved snapshot restores the analysis it holds.
    const auto envelope = ResearchArtifactEnvelope::make(
        QStringLiteral("nimbo_forecast"), ConsoleDestination::nimboForecast, QStringLiteral("t"),
        QStringLiteral("s"), QStringLiteral("{}"), QString::fromUtf8(bytes), {});
    NimboLabViewModel restoring(nullptr, NimboLabFixtures::fallbackEmpty());
    if (restoring.restoreFromConsoleArtifact(envelope))
        FuzzSupport::require(restoring.analysis() == analysis);
}

template <typename T> bool encodesAndReadsBack(const T& value)
{
    const QByteArray written = Json::encodePretty(value);
    return Json::encodePretty(Json::decode<T>(written)) == written;
}

// The bytes as the panel fixture in a bundle folder of its own: the laboratory opens on the
// analysis they hold, read as a reply reads, or on the placeholder when they hold none.
void readAsFixture(const QByteArray& bytes, const std::optional<NimboLabAnalysisResponse>& analysis)
{
    static QTemporaryDir folder;
    QFile file(folder.filePath(NimboLabFixtures::panel242Resource + QStringLiteral(".json")));
    FuzzSupport::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(bytes) == bytes.size());
    file.close();
    const NimboFixtureBundles bundles{{folder.path()}};
    const NimboLabAnalysisResponse opening = NimboLabFixtures::openingAnalysis(bundles);
    FuzzSupport::require(opening == analysis.value_or(NimboLabFixtures::fallbackEmpty()));
}

// The bases of edits: the bundled fixtures, their lists cut to three items.
const FuzzSupport::JsonEdits::Node& base(uint8_t which)
{
    static const QList<FuzzSupport::JsonEdits::Node> fixtures = [] {
        QList<FuzzSupport::JsonEdits::Node> documents;
        for (const QString& name :
             {NimboLabFixtures::catalogResource, NimboLabFixtures::panel242Resource,
              NimboLabFixtures::goog148Resource, NimboLabFixtures::spy94Resource,
              NimboLabFixtures::syntheticRegimeResource})
            documents.append(FuzzSupport::JsonEdits::Node::of(
                FuzzSupport::shrunk(FuzzSupport::resourceDocument(QStringLiteral(":/nimbo/") +
                                                                  name + QStringLiteral(".json")),
                                    3)));
        return documents;
    }();
    return fixtures[which % fixtures.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray bytes = FuzzSupport::JsonEdits::isEdit(data, size)
                                 ? FuzzSupport::JsonEdits::apply(base(data[0]), data + 1, size - 1)
                                 : FuzzSupport::bytes(data, size);
    // Both readers start by parsing the text; it is parsed once, and each reads the document.
    std::optional<Json::Reader> document;
    try {
        document = Json::Reader::parse(bytes);
    } catch (const ConsoleError&) {
    }
    std::optional<NimboLabAnalysisResponse> analysis;
    if (document) {
        try {
            analysis = Json::decode<NimboLabAnalysisResponse>(*document);
        } catch (const ConsoleError&) {
        }
    }
    if (analysis) {
        const QByteArray written = NimboLabAnalysis::encodePretty(*analysis);
        FuzzSupport::require(NimboLabAnalysis::encodePretty(NimboLabAnalysis::decode(written)) ==
                             written);
        openAnalysis(*analysis, bytes);
    }
    if (document) {
        try {
            FuzzSupport::require(
                encodesAndReadsBack(Json::decode<NimboLabCatalogResponse>(*document)));
        } catch (const ConsoleError&) {
        }
    }
    readAsFixture(bytes, analysis);
    return 0;
}
