#include "ConsoleWorkspace.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "DerivativesModeler/ModelerWorkspaceTab.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Identity/AuthCallbackURL.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/FilePanelPresenter.h"
#include "Platform/KeychainConsoleSecretStorage.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QSettings>
#include <QUrl>

namespace {

const QString switchToLaboratoryNotice = QStringLiteral(
    "Switch to Intelligence, Modeler, or a Quantitative Laboratory to save a research snapshot.");

} // namespace

ConsoleWorkspace::ConsoleWorkspace(Services services, QObject* parent)
    : QObject(parent), m_transport(services.transport), m_browser(std::move(services.browser)),
      m_identityStore(std::move(services.identityStore)),
      m_savedResearchStore(std::move(services.savedResearchStore))
{
    Q_ASSERT(m_transport);
    if (!m_identityStore)
        m_identityStore = std::make_unique<ConsoleIdentityStore>(
            LiveConsoleQuantTransport::productionOrigin().toString(),
            std::make_shared<KeychainConsoleSecretStorage>(QStringLiteral(YARVO_KEYCHAIN_SERVICE)),
            *m_transport);
    if (m_browser)
        m_identityStore->setBrowserLauncher(m_browser);
    if (!m_savedResearchStore)
        m_savedResearchStore = std::make_unique<SavedResearchStore>();
    std::shared_ptr<NativeIntelligenceServicing> intelligenceClient =
        std::move(services.intelligenceClient);
    if (!intelligenceClient)
        intelligenceClient = std::make_shared<LiveNativeIntelligenceClient>(*m_transport);
    // Every completed answer refreshes the account session, for as long as the store exists.
    QPointer<ConsoleIdentityStore> identity(m_identityStore.get());
    m_intelligenceViewModel = std::make_unique<NativeIntelligenceViewModel>(
        std::move(intelligenceClient), authHeaderProvider(), [identity] {
            if (identity)
                identity->fetchSession();
        });
    std::shared_ptr<NativeModelerServicing> modelerClient = std::move(services.modelerClient);
    if (!modelerClient)
        modelerClient = std::make_shared<LiveNativeModelerClient>(*m_transport);
    m_modelerViewModel =
        std::make_unique<NativeModelerViewModel>(std::move(modelerClient), authHeaderProvider());
    std::shared_ptr<QSettings> defaults = std::move(services.userDefaults);
    if (!defaults)
        defaults = std::make_shared<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                               QStringLiteral("YarvoConsole"),
                                               QStringLiteral("YarvoConsole"));
    // A fresh client per request on the laboratory's own base URL; the client refuses a URL the
    // allow-list refuses.
    ComparativeValuationClientFactory comparativeClients =
        [transport = m_transport, headers = authHeaderProvider()](const QUrl& baseURL) {
            return std::make_shared<URLSessionComparativeValuationClient>(*transport, baseURL,
                                                                          headers);
        };
    m_comparativeValuationViewModel = std::make_unique<ComparativeValuationViewModel>(
        std::move(comparativeClients), std::move(defaults));
    std::shared_ptr<NimboLabServicing> nimboClient = std::move(services.nimboLabClient);
    if (!nimboClient)
        nimboClient = std::make_shared<NimboLabHTTPClient>(*m_transport, std::nullopt, true,
                                                           NimboLabHTTPClient::TokenProvider(),
                                                           authHeaderProvider());
    m_nimboLabViewModel = std::make_unique<NimboLabViewModel>(std::move(nimboClient));
    m_positionViewModel = std::make_unique<PositionWorkspaceViewModel>(
        *m_transport, nullptr, QStringLiteral(":/"), authHeaderProvider());
}

ConsoleWorkspace::~ConsoleWorkspace() = default;

void ConsoleWorkspace::setActiveDestination(ConsoleDestination destination)
{
    if (m_activeDestination == destination)
        return;
    m_activeDestination = destination;
    emit activeDestinationChanged();
}

void ConsoleWorkspace::setNotice(const std::optional<QString>& notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void ConsoleWorkspace::setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter)
{
    m_filePanels = std::move(presenter);
}

AuthHeaderProvider ConsoleWorkspace::authHeaderProvider() const
{
    QPointer<ConsoleIdentityStore> store(m_identityStore.get());
    return [store]() -> AuthHeaders { return store ? store->authHeaders() : AuthHeaders(); };
}

NoticeCallback ConsoleWorkspace::noticeCallback()
{
    QPointer<ConsoleWorkspace> self(this);
    return [self](const QString& text) {
        if (self)
            self->setNotice(text);
    };
}

void ConsoleWorkspace::handleIncomingURL(const QString& urlText)
{
    const QUrl url(urlText);
    if (!AuthCallbackURL::isAuthCallback(url))
        return;
    // The store checks the ticket, and that a sign-in of this console waits for it; the task
    // guards the store itself should the root go while the exchange runs.
    m_identityStore->completeAuthCallback(url);
}

void ConsoleWorkspace::newIntelligenceSession()
{
    setActiveDestination(ConsoleDestination::intelligence);
    m_intelligenceViewModel->newConversation();
}

void ConsoleWorkspace::saveActiveLaboratorySnapshot()
{
    if (!ConsoleDestinations::canSaveSnapshot(m_activeDestination)) {
        setNotice(switchToLaboratoryNotice);
        return;
    }
    switch (m_activeDestination) {
    case ConsoleDestination::intelligence:
        m_intelligenceViewModel->saveToConsoleLibrary(*m_savedResearchStore, noticeCallback());
        return;
    case ConsoleDestination::modeler:
        m_modelerViewModel->saveToConsoleLibrary(*m_savedResearchStore, noticeCallback());
        return;
    case ConsoleDestination::nimboForecast:
        m_nimboLabViewModel->saveToConsoleLibrary(*m_savedResearchStore, noticeCallback());
        return;
    case ConsoleDestination::positionAttribution:
        m_positionViewModel->saveToConsoleLibrary(*m_savedResearchStore, noticeCallback());
        return;
    case ConsoleDestination::comparativeValuation:
        m_comparativeValuationViewModel->saveToConsoleLibrary(*m_savedResearchStore,
                                                              noticeCallback());
        return;
    default:
        // The vault and the account have no snapshot (refused above).
        return;
    }
}

void ConsoleWorkspace::refreshActiveModule()
{
    switch (m_activeDestination) {
    case ConsoleDestination::intelligence:
        m_identityStore->fetchSession();
        setNotice(QStringLiteral("Refreshed Intelligence session state."));
        return;
    case ConsoleDestination::modeler:
        m_modelerViewModel->renderAuthoritativeSurface();
        return;
    case ConsoleDestination::nimboForecast:
        m_nimboLabViewModel->refreshAnalysis();
        return;
    case ConsoleDestination::positionAttribution:
        m_positionViewModel->evaluatePosition();
        return;
    case ConsoleDestination::comparativeValuation:
        m_comparativeValuationViewModel->evaluate();
        return;
    case ConsoleDestination::savedResearch:
        setNotice(QStringLiteral("Saved Research Library verified (%1 SHA-256 artifacts).")
                      .arg(m_savedResearchStore->artifacts().size()));
        return;
    case ConsoleDestination::account:
        m_identityStore->refreshAll();
        return;
    default:
        return;
    }
}

bool ConsoleWorkspace::restoreIntoLaboratory(const ResearchArtifactEnvelope& envelope)
{
    switch (envelope.destination) {
    case ConsoleDestination::intelligence:
        return m_intelligenceViewModel->restoreFromConsoleArtifact(envelope);
    case ConsoleDestination::modeler:
        return m_modelerViewModel->restoreFromConsoleArtifact(envelope);
    case ConsoleDestination::nimboForecast:
        return m_nimboLabViewModel->restoreFromConsoleArtifact(envelope);
    case ConsoleDestination::positionAttribution:
        return m_positionViewModel->restoreFromConsoleArtifact(envelope);
    case ConsoleDestination::comparativeValuation:
        return m_comparativeValuationViewModel->restoreFromConsoleArtifact(envelope);
    default:
        // The vault and the account restore nothing; other laboratories are not part of this build.
        return false;
    }
}

void ConsoleWorkspace::openModeler(const std::optional<ModelerInputs>& inputs,
                                   const std::optional<ModelerPerspective>& perspective,
                                   const std::optional<QString>& prompt, bool spotAwaitsEntry)
{
    NativeModelerViewModel& modeler = *m_modelerViewModel;
    if (inputs) {
        modeler.setInputs(*inputs);
        modeler.syncComparisonDefaultFromA();
        modeler.resetSliceToSpot();
        // Figures over a spot nobody gave mean little: the stage with the spot field comes
        // first.
        modeler.setSpotAwaitsEntry(spotAwaitsEntry);
        modeler.setSelectedTab(spotAwaitsEntry ? ModelerWorkspaceTab::scenario
                                               : ModelerWorkspaceTab::surface);
    }
    if (perspective)
        modeler.setPerspective(*perspective == ModelerPerspective::automatic
                                   ? ModelerPerspective::time
                                   : *perspective);
    if (prompt && !prompt->isEmpty())
        modeler.setPromptInput(*prompt);
    setActiveDestination(ConsoleDestination::modeler);
}

void ConsoleWorkspace::restoreArtifact(const ResearchArtifactEnvelope& envelope)
{
    setActiveDestination(envelope.destination);
    // The notice promises a restore only when the laboratory could read the snapshot.
    if (restoreIntoLaboratory(envelope))
        setNotice(QStringLiteral("Restored snapshot: ") + envelope.title);
    else
        setNotice(QStringLiteral("Could not restore snapshot: ") + envelope.title);
}
