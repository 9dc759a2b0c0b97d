// The position laboratory's readers: the records it exchanges (research record, request, report,
// scenario report), the import that decides which of them a file holds, and the bundled preset
// file. Each reads or is refused with the codec's error; what reads encodes again to a text that
// reads back the same. An import, awaited on the window's loop, shows what it read, or says why
// not and keeps the position it had; the laboratory still draws its charts afterwards. A preset
// file that does not read never stops it opening. Inputs may also be edits of a bundled, valid
// record (FuzzSupport::JsonEdits), which reach the code behind the strict readers with edge values.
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

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Every reader starts by parsing the text, so it is parsed once and each reads the one document.
template <typename T> std::optional<T> readAndRoundTrip(const std::optional<Json::Reader>& document)
{
    if (!document)
        return std::nullopt;
    T value;
    try {
        value = AttributionDateCodec::decode<T>(*document);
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

// Awaits the import for the loop below; an import turns every failure into a message, so one
// that throws is a finding.
QCoro::Task<> awaitImport(QCoro::Task<> import, bool& answered, QEventLoop& loop)
{
    try {
        co_await std::move(import);
    } catch (...) {
        FuzzSupport::require(false);
    }
    answered = true;
    loop.quit();
}

// The import reads the file off the window's thread and answers on it, so the window's loop
// runs until it has answered; an import that has not answered within a few seconds would leave
// the window waiting as well, and is a finding.
void runToItsAnswer(QCoro::Task<> import)
{
    QEventLoop loop;
    bool answered = false;
    const QCoro::Task<> awaiting = awaitImport(std::move(import), answered, loop);
    if (!answered) {
        QTimer::singleShot(std::chrono::seconds(5), &loop, &QEventLoop::quit);
        loop.exec();
    }
    FuzzSupport::require(answered);
}

// An import shows what it read, or says why not and keeps the position it had.
void import(const QByteArray& bytes, const std::optional<PositionResearchRecordExport>& record,
            const std::optional<PositionEvolutionRequest>& request)
{
    PositionWorkspaceViewModel& viewModel = laboratory();
    viewModel.setErrorMessage(std::nullopt);
    viewModel.setStatusBanner(std::nullopt);
    const PositionEvolutionRequest before = viewModel.request();
    runToItsAnswer(viewModel.importJSONData(bytes));
    FuzzSupport::require(!viewModel.isLoading());
    if (record) {
        FuzzSupport::require(viewModel.statusBanner() ==
                             QStringLiteral("Imported saved research record offline."));
        FuzzSupport::require(!viewModel.errorMessage());
        FuzzSupport::require(viewModel.request() == record->request);
    } else if (request) {
        FuzzSupport::require(viewModel.statusBanner() ==
                             QStringLiteral("Imported PositionEvolutionRequest."));
        FuzzSupport::require(viewModel.request() == *request);
    } else {
        FuzzSupport::require(!viewModel.errorMessage().value_or(QString()).isEmpty());
        FuzzSupport::require(!viewModel.statusBanner());
        FuzzSupport::require(viewModel.request() == before);
    }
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
const FuzzSupport::JsonEdits::Node& base(uint8_t which)
{
    static const QList<FuzzSupport::JsonEdits::Node> documents = [] {
        QJsonObject presets =
            FuzzSupport::resourceDocument(QStringLiteral(":/PositionAttributionPresets.json"))
                .toObject();
        const QJsonObject first =
            presets.value(QStringLiteral("presets")).toArray().at(0).toObject();
        presets.insert(QStringLiteral("presets"), QJsonArray{first});
        QList<FuzzSupport::JsonEdits::Node> list{
            FuzzSupport::JsonEdits::Node::of(FuzzSupport::shrunk(presets, 2))};
        for (const QString& key : {QStringLiteral("export_record"), QStringLiteral("request"),
                                   QStringLiteral("report"), QStringLiteral("scenario_report")})
            list.append(FuzzSupport::JsonEdits::Node::of(FuzzSupport::shrunk(first.value(key), 2)));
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
    std::optional<Json::Reader> document;
    try {
        document = Json::Reader::parse(bytes);
    } catch (const ConsoleError&) {
    }
    const auto record = readAndRoundTrip<PositionResearchRecordExport>(document);
    if (record) {
        (void)PositionRecordRendering::offlineMarkdown(*record);
        (void)PositionRecordRendering::offlineCSV(*record);
        drawReport(record->report, record->request.position.legs);
        if (record->scenarioReport)
            drawScenarios(*record->scenarioReport);
    }
    const auto request = readAndRoundTrip<PositionEvolutionRequest>(document);
    if (request)
        (void)PositionReportViews::anchorCheckpoint(*request);
    if (const auto report = readAndRoundTrip<PositionEvolutionReport>(document))
        drawReport(*report, {});
    if (const auto scenarios = readAndRoundTrip<ScenarioAnalysisReport>(document))
        drawScenarios(*scenarios);
    import(bytes, record, request);
    readAsPresets(bytes);
    return 0;
}
