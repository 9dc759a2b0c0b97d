// Writes a research library the way the console writes one: a composition root on a loopback
// research service, each laboratory brought to a state and saved through the root's own save
// command, and one snapshot exported, edited as another machine could have (notes, a metric)
// and imported again. The library file it leaves behind is the console's own output, byte for
// byte, and serves as the fixture that later versions must read and write back unchanged.
//
//     make-library-fixture <output folder>     (writes <output folder>/library.json)

#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/IdentityReplies.h"
#include "support/LoopbackWorkspaceServices.h"
#include "support/TestCoroutines.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

namespace {

const QString chatPath = QStringLiteral("/api/intelligence/chat");

void fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    std::exit(1);
}

void waitFor(const std::function<bool()>& done, const QString& what)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            fail(QStringLiteral("Timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The root's save command, and the wait until the library file holds the snapshot.
void saveActive(ConsoleWorkspace& root)
{
    root.saveActiveLaboratorySnapshot();
    waitFor([&root] { return !root.savedResearchStore().isWriting(); },
            QStringLiteral("the library file"));
}

// An answer with every optional text the snapshot keeps: classification, data boundary,
// citations, non-ASCII text.
QJsonObject fullAnswer()
{
    return QJsonObject{
        {QStringLiteral("answer"),
         QStringLiteral("A 140/150 bull call spread costs about $4.10 per share; "
                        "its \u0394 is +0.21 and the most it can make is $5.90.")},
        {QStringLiteral("symbol"), QStringLiteral("SPY")},
        {QStringLiteral("classification"), QStringLiteral("modeled_estimate")},
        {QStringLiteral("data_boundary"),
         QStringLiteral("Synthetic inputs \u2014 no live quotes were used.")},
        {QStringLiteral("epistemic_breakdown"),
         QJsonObject{
             {QStringLiteral("observed"),
              QJsonArray{QStringLiteral("SPY closed at $142.00 (delayed).")}},
             {QStringLiteral("modeled"), QJsonArray{QStringLiteral("\u03c3 = 38 % flat, r = 4.5 %"),
                                                    QStringLiteral("No dividend before expiry")}}}},
        {QStringLiteral("limitations"),
         QJsonArray{QStringLiteral("European exercise assumed; \"pin risk\" ignored.")}},
        {QStringLiteral("citations"),
         QJsonArray{
             QJsonObject{{QStringLiteral("kind"), QStringLiteral("filing")},
                         {QStringLiteral("title"), QStringLiteral("Options Disclosure")},
                         {QStringLiteral("source"), QStringLiteral("OCC")},
                         {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                         {QStringLiteral("url"), QStringLiteral("https://example.org/odd.pdf")}}}},
    };
}

// An answer without any of the optional texts.
QJsonObject bareAnswer()
{
    return QJsonObject{
        {QStringLiteral("answer"), QStringLiteral("Straddles gain from a move \u2192 "
                                                  "either way; \u00e9t\u00e9 \U0001F4C8")}};
}

void ask(ConsoleWorkspace& root, FakeResearchService& service, const QString& question,
         const QJsonObject& answer)
{
    service.route("POST", chatPath, FakeResearchService::Reply::json(answer));
    NativeIntelligenceViewModel& assistant = root.laboratory<IntelligenceLaboratory>()->viewModel();
    assistant.setDraft(question);
    await(assistant.send());
    root.setActiveDestination(ConsoleDestination::intelligence);
    saveActive(root);
}

void saveModeler(ConsoleWorkspace& root, int preset, ModelerPerspective perspective,
                 const QString& prompt)
{
    NativeModelerViewModel& modeler = root.laboratory<ModelerLaboratory>()->viewModel();
    modeler.applyPreset(ModelerPresets::all().at(preset));
    modeler.setPerspective(perspective);
    modeler.setPromptInput(prompt);
    root.setActiveDestination(ConsoleDestination::modeler);
    saveActive(root);
}

// One snapshot as another machine could have kept it: exported, its notes and a metric edited
// (neither is covered by the digest), and imported again.
void importEditedCopy(SavedResearchStore& vault, const ResearchArtifactEnvelope& original)
{
    QJsonObject edited =
        QJsonDocument::fromJson(SavedResearchStore::encodeEnvelope(original)).object();
    edited.insert(QStringLiteral("notes"),
                  QStringLiteral("Checked against the desk's sheet \u2014 \u00b1$0.01.\n"
                                 "Tab\there, \"quotes\", back\\slash, \u65e5\u672c."));
    QJsonObject metrics = edited.value(QStringLiteral("summary_metrics")).toObject();
    metrics.insert(QStringLiteral("Reviewer \u2713"), QStringLiteral("A. \u00d8stergaard"));
    edited.insert(QStringLiteral("summary_metrics"), metrics);
    await(vault.importJSONData(QJsonDocument(edited).toJson()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        fail(QStringLiteral("usage: make-library-fixture <output folder>"));
    const QString output = QString::fromLocal8Bit(argv[1]);

    QTemporaryDir scratch;
    FakeResearchService service;
    if (!service.start())
        fail(QStringLiteral("The loopback service did not start"));
    service.route("GET", QStringLiteral("/api/auth/session"),
                  FakeResearchService::Reply::json(IdentityReplies::anonymous()));
    HttpTransport transport;
    qputenv("YARVO_CONSOLE_API_BASE_URL", service.baseUrl().toUtf8());
    ConsoleWorkspace::Services services = loopbackWorkspaceServices(service, transport, output);
    services.userDefaults = std::make_shared<QSettings>(
        QDir(scratch.path()).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ConsoleWorkspace root(std::move(services));
    SavedResearchStore& vault = root.savedResearchStore();
    if (!vault.artifacts().isEmpty())
        fail(QStringLiteral("The output folder already holds a library"));

    ask(root, service,
        QStringLiteral("What does a 140/150 bull call spread on SPY cost \u2014 and "
                       "its \u0394?"),
        fullAnswer());
    ask(root, service, QStringLiteral("Why buy a straddle?"), bareAnswer());

    // A bull call spread has a maximum profit, a long call has none, an iron condor is a credit.
    saveModeler(root, 0, ModelerPerspective::time,
                QStringLiteral("140/150 into earnings \u2014 \"what if\" \u03c3 \u2191 5 pts?"));
    saveModeler(root, 4, ModelerPerspective::automatic, QString());
    saveModeler(root, 1, ModelerPerspective::payoff, QStringLiteral("Condor \u2192 0 DTE"));

    ComparativeValuationViewModel& comparative =
        root.laboratory<ComparativeValuationLaboratory>()->viewModel();
    comparative.loadOfflineReferenceExhibit();
    root.setActiveDestination(ConsoleDestination::comparativeValuation);
    saveActive(root);

    NimboLabViewModel& forecast = root.laboratory<NimboForecastLaboratory>()->viewModel();
    root.setActiveDestination(ConsoleDestination::nimboForecast);
    root.refreshActiveModule();
    waitFor(
        [&] {
            return service.requestCount(QStringLiteral("/api/nimbo/lab/analyze")) > 0 &&
                   !forecast.isLoading();
        },
        QStringLiteral("the forecast analysis"));
    saveActive(root);

    root.setActiveDestination(ConsoleDestination::positionAttribution);
    saveActive(root);

    importEditedCopy(vault, vault.artifacts().at(5)); // the bull call spread

    const QStringList expected{
        QStringLiteral("derivatives_modeler"),   QStringLiteral("position_attribution"),
        QStringLiteral("nimbo_forecast"),        QStringLiteral("comparative_valuation"),
        QStringLiteral("derivatives_modeler"),   QStringLiteral("derivatives_modeler"),
        QStringLiteral("intelligence_research"), QStringLiteral("intelligence_research")};
    QStringList laboratories;
    for (const ResearchArtifactEnvelope& envelope : vault.artifacts())
        laboratories.append(envelope.laboratoryId);
    if (laboratories != expected || vault.lastError())
        fail(QStringLiteral("Unexpected library: ") + laboratories.join(u',') + u' ' +
             vault.lastError().value_or(QString()));
    QTextStream(stdout) << vault.storageURL() << Qt::endl;
    return 0;
}
