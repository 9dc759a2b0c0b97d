#include "ConsoleWorkspace.h"

#include "Architecture/ServiceEndpoints.h"
#include "ConsoleLaboratories.h"
#include "Identity/AuthCallbackURL.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Platform/KeychainConsoleSecretStorage.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QPointer>
#include <QSettings>
#include <QUrl>

namespace {

const QString switchToLaboratoryNotice = QStringLiteral(
    "Switch to Intelligence, Modeler, or a Quantitative Laboratory to save a research snapshot.");

} // namespace

ConsoleWorkspace::ConsoleWorkspace(Services services, QObject* parent)
    : QObject(parent), m_transport(services.transport), m_browser(std::move(services.browser)),
      m_clipboard(std::move(services.clipboard)),
      m_identityStore(std::move(services.identityStore)),
      m_savedResearchStore(std::move(services.savedResearchStore))
{
    Q_ASSERT(m_transport);
    if (!m_identityStore)
        m_identityStore = std::make_unique<ConsoleIdentityStore>(
            ServiceEndpoints::resolve(ServiceEndpoints::accountRule).toString(),
            std::make_shared<KeychainConsoleSecretStorage>(QStringLiteral(YARVO_KEYCHAIN_SERVICE)),
            *m_transport);
    if (m_browser)
        m_identityStore->setBrowserLauncher(m_browser);
    if (!m_savedResearchStore)
        m_savedResearchStore = std::make_unique<SavedResearchStore>();
    m_savedResearchStore->setFilePanelPresenter(services.filePanels);
    std::shared_ptr<QSettings> defaults = std::move(services.userDefaults);
    if (!defaults)
        defaults = std::make_shared<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                               QStringLiteral("YarvoConsole"),
                                               QStringLiteral("YarvoConsole"));

    QPointer<ConsoleIdentityStore> identity(m_identityStore.get());
    const LaboratoryContext context{
        .transport = *m_transport,
        .authHeaders = authHeaderProvider(),
        .refreshAccountSession =
            [identity] {
                if (identity)
                    identity->fetchSession();
            },
        .notice = noticeCallback(),
        .filePanels = std::move(services.filePanels),
        .clipboard = m_clipboard,
        .userDefaults = std::move(defaults),
    };
    registerLaboratories(services.laboratories.value_or(ConsoleLaboratories::registrations()),
                         context);
    // The assistant's place, or the first the console shows when it has no assistant.
    m_activeDestination = destinations().first();
    // The hand-off reaches the modeler through the root, once both exist.
    if (auto* assistant = laboratory<IntelligenceLaboratory>())
        assistant->setModelerHandoff([this](const auto& inputs, const auto& perspective,
                                            const auto& prompt, bool spotAwaitsEntry) {
            openModeler(inputs, perspective, prompt, spotAwaitsEntry);
        });
}

ConsoleWorkspace::~ConsoleWorkspace() = default;

void ConsoleWorkspace::registerLaboratories(const QList<LaboratoryRegistration>& registrations,
                                            const LaboratoryContext& context)
{
    for (const LaboratoryRegistration& registration : registrations) {
        // One laboratory per laboratory destination; any other registration would never be
        // reached, so it is not built.
        const bool reachable = ConsoleDestinations::isLaboratory(registration.destination()) &&
                               !registered(registration.destination());
        Q_ASSERT_X(reachable, "ConsoleWorkspace", "a laboratory registered twice or elsewhere");
        if (!reachable)
            continue;
        m_laboratories.push_back({registration.presentation, registration.makeLaboratory(context),
                                  registration.makeScreen});
    }
}

const ConsoleWorkspace::RegisteredLaboratory*
ConsoleWorkspace::registered(ConsoleDestination destination) const
{
    for (const RegisteredLaboratory& entry : m_laboratories)
        if (entry.presentation.destination == destination)
            return &entry;
    return nullptr;
}

QList<DestinationPresentation> ConsoleWorkspace::places() const
{
    QList<DestinationPresentation> shown;
    for (const RegisteredLaboratory& entry : m_laboratories)
        shown.append(entry.presentation);
    shown.append(ConsolePlaces::savedResearch);
    shown.append(ConsolePlaces::account);
    return shown;
}

QList<ConsoleDestination> ConsoleWorkspace::destinations() const
{
    QList<ConsoleDestination> shown;
    for (const DestinationPresentation& place : places())
        shown.append(place.destination);
    return shown;
}

std::optional<DestinationPresentation>
ConsoleWorkspace::presentation(ConsoleDestination destination) const
{
    return ConsolePlaces::find(places(), destination);
}

Laboratory* ConsoleWorkspace::laboratory(ConsoleDestination destination) const
{
    const RegisteredLaboratory* entry = registered(destination);
    return entry ? entry->laboratory.get() : nullptr;
}

LaboratoryScreenFactory ConsoleWorkspace::screenFactory(ConsoleDestination destination) const
{
    const RegisteredLaboratory* entry = registered(destination);
    return entry ? entry->makeScreen : LaboratoryScreenFactory();
}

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
    auto* assistant = laboratory<IntelligenceLaboratory>();
    if (!assistant)
        return;
    setActiveDestination(ConsoleDestination::intelligence);
    assistant->viewModel().newConversation();
}

void ConsoleWorkspace::saveActiveLaboratorySnapshot()
{
    if (Laboratory* active = laboratory(m_activeDestination))
        active->saveSnapshot(*m_savedResearchStore, noticeCallback());
    else
        setNotice(switchToLaboratoryNotice);
}

void ConsoleWorkspace::refreshActiveModule()
{
    if (Laboratory* active = laboratory(m_activeDestination)) {
        active->refresh();
        return;
    }
    if (m_activeDestination == ConsoleDestination::savedResearch)
        setNotice(QStringLiteral("Saved Research Library verified (%1 SHA-256 artifacts).")
                      .arg(m_savedResearchStore->artifacts().size()));
    else if (m_activeDestination == ConsoleDestination::account)
        m_identityStore->refreshAll();
}

void ConsoleWorkspace::openModeler(const std::optional<ModelerInputs>& inputs,
                                   const std::optional<ModelerPerspective>& perspective,
                                   const std::optional<QString>& prompt, bool spotAwaitsEntry)
{
    auto* modeler = laboratory<ModelerLaboratory>();
    if (!modeler)
        return;
    // A handed structure replaces the modeler's scenario: what the window said before (above all
    // a spot an earlier hand-off asked for) no longer describes it. The assistant tells what this
    // hand-off needs said once it has arrived.
    if (inputs)
        setNotice(std::nullopt);
    modeler->takeHandoff(inputs, perspective, prompt, spotAwaitsEntry);
    setActiveDestination(ConsoleDestination::modeler);
}

void ConsoleWorkspace::restoreArtifact(const ResearchArtifactEnvelope& envelope)
{
    setActiveDestination(envelope.destination);
    // The notice promises a restore only when the laboratory could read the snapshot; the vault
    // and the account restore nothing.
    Laboratory* target = laboratory(envelope.destination);
    if (target && target->restoreSnapshot(envelope))
        setNotice(QStringLiteral("Restored snapshot: ") + envelope.title);
    else
        setNotice(QStringLiteral("Could not restore snapshot: ") + envelope.title);
}
