// The position laboratory's readers: the records it exchanges (research record, request, report,
// scenario report), the import that decides which of them a file holds, and the bundled preset
// file. Each reads or is refused with the codec's error; what reads encodes again to a text that
// reads back the same. An import either shows what it read or says why not, and the laboratory
// still draws its charts afterwards. A preset file that does not read never stops it opening.
// Inputs may also be edits of a bundled, valid record (FuzzSupport::JsonEdits), which reach
// the code behind the strict readers with edge values.
#include "FuzzSupport.h"
#include "Platform/ConsoleError.h"
#include "Platform/HttpTransport.h"
#include "PositionAttribution/AttributionDateCodec.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionRecordRendering.h"
#include "PositionAttribution/PositionReportViews.h"
#include "PositionAttribution/PositionResearchRecord.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

template <typename T> std::optional<T> readAndRoundTrip(const QByteArray& bytes)
{
    T value;
    try {
        value = AttributionDateCodec::decode<T>(bytes);
    } catch (const ConsoleError&) {
        return std::nullopt;
    }
    try {
        const QByteArray written = AttributionDateCodec::encodePretty(value);
        FuzzSupport::require(AttributionDateCodec::encodePretty(
                                 AttributionDateCodec::decode<T>(written)) == written);
    } catch (const Json::EncodeError&) {
        // A number the writer refuses (not finite) cannot come out of a JSON text.
        FuzzSupport::require(false);
    }
    return value;
}

void drawReport(const PositionEvolutionReport& report, const QList<PositionLeg>& legs)
{
    using namespace PositionAttributionCharts;
    QList<std::optional<QString>> scopes{std::nullopt, QStringLiteral("missing")};
    for (const PositionLeg& leg : legs)
        scopes.append(leg.id());
    for (qint64 step = -1; step <= qint64(report.steps.size()) + 1; ++step)
        for (const std::optional<QString>& scope : std::as_const(scopes)) {
            const QList<WaterfallComponent> components =
                PositionReportViews::activeWaterfall(report, step, scope);
            const QList<WaterfallBar> bars =
                waterfallBars(components, report.modeledPnlDollars.value_or(0), std::nullopt);
            for (const WaterfallBar& bar : bars) {
                (void)barColorRole(bar);
                (void)shareOfInitialText(bar);
            }
            (void)PositionReportViews::activeBreakdown(report, step, scope);
            (void)PositionReportViews::activeApproximations(report, step);
        }
    (void)valueSeries(report.valuationHistory);
    (void)greekSeries(report.valuationHistory);
    (void)mendroBadge(report);
}

void drawScenarios(const ScenarioAnalysisReport& report)
{
    using namespace PositionAttributionCharts;
    for (CurveAxis axis : {CurveAxis::spot, CurveAxis::vol, CurveAxis::time, CurveAxis::rate})
        (void)curveSeries(report, axis);
    for (qsizetype row = -1; row <= report.spotVolMatrix.size(); ++row) {
        (void)matrixRowHeader(report, row);
        if (row < 0 || row >= report.spotVolMatrix.size())
            continue;
        for (const ScenarioCell& cell : report.spotVolMatrix[row])
            for (MatrixMetric metric : {MatrixMetric::pnl, MatrixMetric::residual})
                (void)matrixCell(cell, metric);
    }
    for (double spot : report.spotGridPrices)
        (void)matrixColumnHeader(spot);
}

// The laboratory offline, so an import never waits on a service: the environment names an
// endpoint the policy refuses.
void goOffline()
{
    static const bool done = [] {
        qputenv("YARVO_CONSOLE_API_BASE_URL", "ftp://refused.invalid");
        return true;
    }();
    (void)done;
}

PositionWorkspaceViewModel& laboratory()
{
    static HttpTransport transport;
    static PositionWorkspaceViewModel viewModel(HTTPPositionAttributionClient::factory(transport));
    FuzzSupport::require(!viewModel.hasLiveClient());
    return viewModel;
}

void import(const QByteArray& bytes)
{
    PositionWorkspaceViewModel& viewModel = laboratory();
    viewModel.setErrorMessage(std::nullopt);
    viewModel.setStatusBanner(std::nullopt);
    (void)viewModel.importJSONData(bytes);
    FuzzSupport::require(!viewModel.isLoading());
    FuzzSupport::require(viewModel.errorMessage().has_value() ||
                         viewModel.statusBanner().has_value());
    (void)viewModel.activeWaterfall();
    (void)viewModel.activeBreakdown();
    (void)viewModel.activeApproximations();
}

// The bytes as the preset file of a bundle folder of its own.
void readAsPresets(const QByteArray& bytes)
{
    static QTemporaryDir folder;
    static HttpTransport transport;
    QFile file(folder.filePath(QStringLiteral("PositionAttributionPresets.json")));
    FuzzSupport::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(bytes) == bytes.size());
    file.close();
    PositionWorkspaceViewModel viewModel(HTTPPositionAttributionClient::factory(transport), nullptr,
                                         folder.path() + u'/');
    for (const PresetExhibit& preset : viewModel.presets())
        drawReport(preset.report, preset.request.position.legs);
}

// The bases of edits: the bundled preset file with one exhibit, and that exhibit's record,
// request, report and scenario report, their lists cut to two items.
QJsonValue base(uint8_t which)
{
    static const QList<QJsonValue> documents = [] {
        QJsonObject presets =
            FuzzSupport::resourceDocument(QStringLiteral(":/PositionAttributionPresets.json"))
                .toObject();
        const QJsonObject first =
            presets.value(QStringLiteral("presets")).toArray().at(0).toObject();
        presets.insert(QStringLiteral("presets"), QJsonArray{first});
        QList<QJsonValue> list{FuzzSupport::shrunk(presets, 2)};
        for (const QString& key : {QStringLiteral("export_record"), QStringLiteral("request"),
                                   QStringLiteral("report"), QStringLiteral("scenario_report")})
            list.append(FuzzSupport::shrunk(first.value(key), 2));
        return list;
    }();
    return documents[which % documents.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ensureApplication();
    goOffline();
    const QByteArray bytes = FuzzSupport::JsonEdits::isEdit(data, size)
                                 ? FuzzSupport::JsonEdits::apply(base(data[0]), data + 1, size - 1)
                                 : FuzzSupport::bytes(data, size);
    if (const auto record = readAndRoundTrip<PositionResearchRecordExport>(bytes)) {
        (void)PositionRecordRendering::offlineMarkdown(*record);
        (void)PositionRecordRendering::offlineCSV(*record);
        drawReport(record->report, record->request.position.legs);
        if (record->scenarioReport)
            drawScenarios(*record->scenarioReport);
    }
    if (const auto request = readAndRoundTrip<PositionEvolutionRequest>(bytes))
        (void)PositionReportViews::anchorCheckpoint(*request);
    if (const auto report = readAndRoundTrip<PositionEvolutionReport>(bytes))
        drawReport(*report, {});
    if (const auto scenarios = readAndRoundTrip<ScenarioAnalysisReport>(bytes))
        drawScenarios(*scenarios);
    import(bytes);
    readAsPresets(bytes);
    return 0;
}
