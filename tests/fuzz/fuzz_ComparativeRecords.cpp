// The comparative laboratory's readers: a valuation reply (or a restored snapshot's response),
// the capabilities catalogue, a replay verdict, an error envelope and the saved-artifact list
// kept in the settings. Each reads strictly or is refused with the codec's error; what reads
// encodes again and reads back to the same text, and the charts' geometry of a read valuation
// stays within its grids. A saved list that does not read is set aside, never lost.
// Inputs may also be edits of a bundled, valid record (FuzzSupport::JsonEdits), which reach
// the code behind the strict readers with edge values.
#include "ComparativeValuation/ComparativeCapabilitiesModels.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeSurfaceGeometry.h"
#include "ComparativeValuation/ComparativeValuationAPIError.h"
#include "ComparativeValuation/ComparativeValuationModels.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ComparativeValuation/ConvergenceLadderSeries.h"
#include "ComparativeValuation/EarlyExerciseDecompositionFigures.h"
#include "ComparativeValuation/SensitivityExplorerSeries.h"
#include "FuzzSupport.h"
#include "Platform/ConsoleError.h"

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// What reads must encode, and its encoding must read back to the same text. Every reader starts
// by parsing the text, so it is parsed once and each reads the one document.
template <typename T> std::optional<T> readAndRoundTrip(const std::optional<Json::Reader>& document)
{
    if (!document)
        return std::nullopt;
    T value;
    try {
        value = ComparativeJSONCodec::decode<T>(*document);
    } catch (const ConsoleError&) {
        return std::nullopt;
    }
    const QByteArray written = ComparativeJSONCodec::encode(value);
    FuzzSupport::require(ComparativeJSONCodec::encode(ComparativeJSONCodec::decode<T>(written)) ==
                         written);
    return value;
}

void drawSurface(const ComparativeSurfaceDTO& surface)
{
    const QSizeF canvas(420, 260);
    for (SurfaceLayerMode mode : {SurfaceLayerMode::earlyExercisePremium,
                                  SurfaceLayerMode::american, SurfaceLayerMode::european}) {
        const ComparativeSurfaceGeometry::Grid& grid =
            ComparativeSurfaceGeometry::grid(surface, mode);
        const double normaliser = ComparativeSurfaceGeometry::normaliser(grid);
        const ComparativeSurfaceGeometry::Cells cells =
            ComparativeSurfaceGeometry::cells(grid, canvas);
        for (int row = 0; row < grid.size(); ++row)
            for (int column = 0; column < grid[row].size(); ++column) {
                (void)ComparativeSurfaceGeometry::cellRect(cells, row, column, canvas);
                (void)ComparativeSurfaceGeometry::rampColour(
                    mode, ComparativeSurfaceGeometry::rampPosition(grid[row][column], normaliser));
            }
        for (QPointF pointer :
             {QPointF(0, 0), QPointF(419, 259), QPointF(-5, 300), QPointF(210, 130)}) {
            const ComparativeSurfaceGeometry::Cell cell =
                ComparativeSurfaceGeometry::cellAt(grid, canvas, pointer);
            (void)ComparativeSurfaceGeometry::readout(surface, cell);
        }
    }
    (void)ComparativeSurfaceGeometry::boundaryPath(surface, canvas);
    (void)ComparativeSurfaceGeometry::engineNote(surface);
}

void drawCharts(const ComparativeValuationResultDTO& result)
{
    if (result.surface)
        drawSurface(*result.surface);
    if (result.sensitivities) {
        (void)SensitivityExplorerSeries::axisTabs(*result.sensitivities);
        if (const SensitivityAxisSeriesDTO* series =
                SensitivityExplorerSeries::activeSeries(*result.sensitivities, QString())) {
            for (int metric = 0; metric <= int(SensitivityMetricSelection::rho); ++metric)
                (void)SensitivityExplorerSeries::lines(*series, SensitivityMetricSelection(metric));
            (void)SensitivityExplorerSeries::xAxisTitle(*series);
            (void)SensitivityExplorerSeries::footnote(*series, std::nullopt);
        }
    }
    if (result.convergence) {
        (void)ConvergenceLadderSeries::latticeLines(*result.convergence);
        (void)ConvergenceLadderSeries::latticeSteps(*result.convergence);
        (void)ConvergenceLadderSeries::meshRows(*result.convergence);
    }
    (void)EarlyExerciseDecompositionFigures::regimeBadge(result.earlyExercise);
    (void)EarlyExerciseDecompositionFigures::exerciseBadge(result.earlyExercise);
    (void)EarlyExerciseDecompositionFigures::bridgeCards(result.earlyExercise);
    (void)EarlyExerciseDecompositionFigures::cashPanel(result.earlyExercise);
    (void)EarlyExerciseDecompositionFigures::boundary(result.earlyExercise);
}

std::shared_ptr<ComparativeValuationServing> noClient(const QUrl&)
{
    return nullptr;
}

// Settings whose file holds nothing: what the laboratory stores stays in the QSettings object,
// where the checks read it back. Writing each input out as an INI file, and waiting for the
// disk on every sync, would check nothing more.
QSettings::Format inMemoryOnly()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("fuzz"), [](QIODevice&, QSettings::SettingsMap&) { return true; },
        [](QIODevice&, const QSettings::SettingsMap&) { return true; });
    return format;
}

// The bytes as the stored saved list: whatever does not read is set aside, and what stays
// under the list's key reads as a list afterwards.
void loadSavedList(const QByteArray& bytes)
{
    // A new file each time: the settings cache a file they have read.
    static QTemporaryDir folder;
    static int runs = 0;
    const QString path = folder.filePath(QStringLiteral("defaults%1.fuzz").arg(++runs));
    const auto removeAfterwards = qScopeGuard([&path] { QFile::remove(path); });
    auto defaults = std::make_shared<QSettings>(path, inMemoryOnly());
    defaults->setAtomicSyncRequired(false);
    defaults->setValue(ComparativeValuationViewModel::savedArtifactsKey, bytes);
    const ComparativeValuationViewModel viewModel(&noClient, defaults);
    if (!viewModel.savedArtifactsError())
        return;
    const QByteArray kept =
        defaults->value(ComparativeValuationViewModel::savedArtifactsKey).toByteArray();
    const QList<SavedComparativeArtifactEntry> entries =
        ComparativeJSONCodec::decode<QList<SavedComparativeArtifactEntry>>(kept);
    // Saved copies keep no fraction of a second, so the list shown and the list stored are
    // compared as the codec writes them.
    FuzzSupport::require(ComparativeJSONCodec::encode(entries) ==
                         ComparativeJSONCodec::encode(viewModel.savedArtifacts()));
    FuzzSupport::require(
        !defaults->value(ComparativeValuationViewModel::unreadableSavedArtifactsKey)
             .toList()
             .isEmpty());
}

// The bases of edits: the bundled reference valuation, and a saved list holding it.
const FuzzSupport::JsonEdits::Node& base(uint8_t which)
{
    static const QJsonValue exhibit =
        FuzzSupport::shrunk(FuzzSupport::resourceDocument(
                                QStringLiteral(":/comparative/ComparativeReferenceExhibit.json")),
                            4);
    static const QJsonValue savedList =
        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a-1")},
                               {QStringLiteral("title"), QStringLiteral("SYNTH 100 PUT")},
                               {QStringLiteral("savedAt"), QStringLiteral("2026-11-16T21:00:00Z")},
                               {QStringLiteral("response"), FuzzSupport::shrunk(exhibit, 2)}}};
    static const FuzzSupport::JsonEdits::Node bases[] = {
        FuzzSupport::JsonEdits::Node::of(exhibit), FuzzSupport::JsonEdits::Node::of(savedList)};
    return bases[which % 2];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray bytes = FuzzSupport::JsonEdits::isEdit(data, size)
                                 ? FuzzSupport::JsonEdits::apply(base(data[0]), data + 1, size - 1)
                                 : FuzzSupport::bytes(data, size);
    std::optional<Json::Reader> document;
    try {
        document = Json::Reader::parse(bytes);
    } catch (const ConsoleError&) {
    }
    if (const auto response = readAndRoundTrip<ComparativeValuationResponseDTO>(document))
        drawCharts(response->artifact.result);
    (void)readAndRoundTrip<CapabilitiesResponseDTO>(document);
    (void)readAndRoundTrip<ComparativeReplayResponseDTO>(document);
    (void)readAndRoundTrip<APIErrorEnvelopeDTO>(document);
    loadSavedList(bytes);
    return 0;
}
