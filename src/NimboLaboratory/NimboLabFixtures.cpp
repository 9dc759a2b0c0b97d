/*
 * Turns a resource name into the bytes of a JSON file found under one of several roots, and
 * decodes those bytes into a catalog or an analysis. The readers all go through loadResourceData,
 * which asks locate for a path at each root in turn and reports trouble by throwing. A request is
 * first mapped to a name by resourceNameFor. openingAnalysis alone swaps a caught ConsoleError for
 * the placeholder, so callers of the other readers must be ready for exceptions. No state is kept
 * between calls, so they may come in any order.
 */
#include "NimboLaboratory/NimboLabFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString resourcesFolder = QStringLiteral("Resources");

// The first of a root's two places that has the file: the root itself, then "Resources".
std::optional<QString> locate(const QString& root, const QString& fileName)
{
    // For root ":/nimbo" and "nimbo_catalog.json" the candidates are ":/nimbo/nimbo_catalog.json",
    // then ":/nimbo/Resources/nimbo_catalog.json".
    for (const QString& candidate :
         {QDir(root).filePath(fileName), QDir(root).filePath(resourcesFolder + u'/' + fileName)}) {
        // A directory that bears the file's name is not accepted. Readability is not tested here,
        // so an unreadable file is still returned and its failure comes out when loadResourceData
        // opens it.
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

} // namespace

NimboFixtureBundles NimboFixtureBundles::standard()
{
    NimboFixtureBundles bundles;
    // Qt can tell the application's folder only once an application object exists; without one the
    // list holds just the compiled-in root.
    if (QCoreApplication::instance())
        bundles.roots.append(QCoreApplication::applicationDirPath());
    bundles.roots.append(QStringLiteral(":/nimbo"));
    return bundles;
}

QString NimboFixtureFallback::fileName() const
{
    return resourceName + QStringLiteral(".json");
}

QString NimboFixtureFallback::notice() const
{
    const QString showing = QStringLiteral("Showing the bundled fixture ") + fileName() +
                            QStringLiteral(" in place of the research service's answer.");
    // Trimming keeps a trailing line break from hiding the closing mark tested below, and makes a
    // failure of nothing but white space count as none.
    const QString said = failure.trimmed();
    if (said.isEmpty())
        return showing;
    // The failure as a sentence of its own, however it ends ("… Server Error", "… server.").
    const bool ended = said.endsWith(u'.') || said.endsWith(u'!') || said.endsWith(u'?');
    // "Internal Server Error" gets ". " before the second sentence, while "Could not connect to
    // the server." already ends in a full stop and gets only the space.
    return said + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + showing;
}

namespace NimboLabFixtures {

QByteArray loadResourceData(const QString& name, const NimboFixtureBundles& bundles)
{
    const QString fileName = name + QStringLiteral(".json");
    // The order of the roots is their precedence: a file beside the executable hides the
    // compiled-in one of the same name.
    for (const QString& root : bundles.roots) {
        const std::optional<QString> path = locate(root, fileName);
        if (!path)
            continue;
        // The first copy found is the one: a copy that cannot be read is not passed over.
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw ConsoleError(QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened: %2")
                                   .arg(fileName, file.errorString()));
        return file.readAll();
    }
    // Reached when no root has the file, which includes an empty list of roots. The type derives
    // from ConsoleError, so a handler for that catches both kinds of failure.
    throw NimboLabFixtureError(QStringLiteral("NimboLabFixtures"), 404,
                               QStringLiteral("Missing bundled Nimbo fixture ") + fileName);
}

NimboLabCatalogResponse catalog(const NimboFixtureBundles& bundles)
{
    return Json::decode<NimboLabCatalogResponse>(loadResourceData(catalogResource, bundles));
}

NimboLabAnalysisResponse benchmark242(const NimboFixtureBundles& bundles)
{
    return NimboLabAnalysis::decode(loadResourceData(panel242Resource, bundles));
}

NimboLabAnalysisResponse syntheticRegimeDemo(const NimboFixtureBundles& bundles)
{
    return NimboLabAnalysis::decode(loadResourceData(syntheticRegimeResource, bundles));
}

QString resourceNameFor(const NimboLabAnalyzeRequest& request)
{
    // The mode is tested first because a request's dataset may still be its default: synthetic
    // mode with panel242Benchmark must give the synthetic file. A liveEquity request goes on to
    // the switch and is answered by its dataset, whatever its symbol.
    if (request.mode == NimboLabMode::synthetic)
        return syntheticRegimeResource;
    switch (request.datasetId) {
    case NimboDatasetID::panel242Benchmark:
        return panel242Resource;
    case NimboDatasetID::goog20042018Benchmark:
        return goog148Resource;
    case NimboDatasetID::spy20082018Benchmark:
        return spy94Resource;
    case NimboDatasetID::syntheticRegimeDemo:
        return syntheticRegimeResource;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return panel242Resource;
}

NimboLabAnalysisResponse fixtureResponse(const NimboLabAnalyzeRequest& request,
                                         const NimboFixtureBundles& bundles)
{
    return NimboLabAnalysis::decode(loadResourceData(resourceNameFor(request), bundles));
}

NimboLabAnalysisResponse fallbackEmpty()
{
    // Built from literals without touching a file. Members not set below keep their records'
    // defaults, so the volatilities of the mean-reversion summary stay 0.
    NimboLabAnalysisResponse analysis;
    analysis.schemaVersion = QStringLiteral("nimbo_lab_v1");
    analysis.generatedAt = QStringLiteral("2026-11-26T15:00:00+00:00");
    analysis.mode = NimboLabMode::synthetic;
    analysis.selectedHorizonSessions = 21;
    analysis.useCalibratedIntervals = true;
    analysis.activeEstimator = QStringLiteral("nimbo_production");
    analysis.resolvedMethod = QStringLiteral("garch_t8");
    // This text and the limitation at the end carry the explanation, because openingAnalysis does
    // not pass on the error it caught.
    analysis.fallbackReason = QStringLiteral("Bundled fixture resources were not loaded.");

    LabSubjectProvenance& subject = analysis.subject;
    subject.identifier = QStringLiteral("UNAVAILABLE");
    subject.displayName = QStringLiteral("Reference fixture unavailable");
    subject.source = QStringLiteral("synthetic_fallback");
    subject.isMock = true;
    subject.adjustmentBasis = QStringLiteral("none");
    subject.forecastOriginSession = QStringLiteral("2026-11-20");
    subject.historyCloseAt = QStringLiteral("2026-11-20T21:00:00+00:00");
    subject.entitlementContext = QStringLiteral("offline");

    MeanReversionSummary& reversion = analysis.meanReversion;
    reversion.referenceMethod = QStringLiteral("garch_t8");
    reversion.varianceShockRatio = 1.0;

    RegimeAnalysisSummary& regime = analysis.regime;
    regime.currentRegime = QStringLiteral("ordinary");
    // A ratio of 1.0 lies between the two thresholds, 0.6667 (1 / 1.5, rounded) and 1.5, which
    // agrees with the "ordinary" regime set above.
    regime.varianceRatio20Over252 = 1.0;
    regime.thresholdElevated = 1.5;
    regime.thresholdCompressed = 0.6667;
    regime.trainingOnly = true;

    WalkForwardDiagnostics& walkForward = analysis.walkForward;
    walkForward.trainingWindowBars = 253;
    // The step equals the 21-session horizon selected above, so targets from successive origins
    // meet without overlapping: sessions 1 to 21, then 22 to 42.
    walkForward.stepSessions = 21;
    walkForward.nonOverlappingTargets = true;
    walkForward.simulationPaths = 1024;
    walkForward.minCalibrationOrigins = 10;

    MethodologyDisclosure& methodology = analysis.methodologyAndLimitations;
    methodology.modelId = QStringLiteral("daily_variance_v1");
    methodology.returnDefinition = QStringLiteral("log close returns");
    methodology.annualizationBasis = QStringLiteral("sqrt(252)");
    methodology.calibrationMethod = QStringLiteral("causal_log_cqr");
    methodology.purgeRule =
        QStringLiteral("calibrate origin t on origins i with completion_date(i) <= origin_date(t)");
    methodology.limitations = {QStringLiteral("Reference fixture unavailable.")};
    return analysis;
}

NimboLabAnalysisResponse openingAnalysis(const NimboFixtureBundles& bundles)
{
    try {
        return benchmark242(bundles);
    } catch (const ConsoleError&) {
        // A missing file and one that cannot be opened both end here. An exception not derived
        // from ConsoleError passes through to the caller.
        return fallbackEmpty();
    }
}

} // namespace NimboLabFixtures
