#include "ConsoleWorkspace.h"

#include "Architecture/ServiceEndpoints.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ConsoleLaboratories.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Identity/AuthCallbackURL.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/KeychainConsoleSecretStorage.h"
#include "Platform/OffThread.h"
#include "Platform/OutsideText.h"
#include "Platform/SettingsFiles.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QPointer>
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
    // The console's own library is read once the window has shown (YarvoMacApp), or as soon as
    // something needs it.
    if (!m_savedResearchStore)
        m_savedResearchStore = std::make_unique<SavedResearchStore>(
            std::nullopt, nullptr, SavedResearchStore::ReadStart::whenStarted);
    m_savedResearchStore->setFilePanelPresenter(services.filePanels);
    std::shared_ptr<QSettings> defaults = std::move(services.userDefaults);
    if (!defaults)
        defaults = SettingsFiles::openConsoleSettings();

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
    m_savedResearchStore->setImportCheck(importCheck());
    // The assistant's place, or the first the console shows when it has no assistant.
    m_activeDestination = destinations().first();
    // The hand-off reaches the modeler through the root, once both exist.
    if (auto* assistant = laboratory<IntelligenceLaboratory>()) {
        assistant->setModelerHandoff([this](const auto& inputs, const auto& perspective,
                                            const auto& prompt,
                                            const IntelligenceHandoffNotice& notice) {
            openModeler(inputs, perspective, prompt, notice.spotRequest);
            tellHandoff(notice.notes, notice.spotRequest);
        });
        connect(&assistant->viewModel(), &NativeIntelligenceViewModel::isBusyChanged, this,
                &ConsoleWorkspace::canStartIntelligenceSessionChanged);
    }
    if (auto* modeler = laboratory<ModelerLaboratory>())
        connect(&modeler->viewModel(), &NativeModelerViewModel::spotAwaitsEntryChanged, this,
                &ConsoleWorkspace::onModelerSpotGiven);
    supersedeNoticeOnError<IntelligenceLaboratory>(
        &NativeIntelligenceViewModel::errorMessageChanged,
        &NativeIntelligenceViewModel::errorMessage);
    supersedeNoticeOnError<ModelerLaboratory>(&NativeModelerViewModel::errorBannerChanged,
                                              &NativeModelerViewModel::errorBanner);
    supersedeNoticeOnError<ComparativeValuationLaboratory>(
        &ComparativeValuationViewModel::errorMessageChanged,
        &ComparativeValuationViewModel::errorMessage);
    supersedeNoticeOnError<NimboForecastLaboratory>(&NimboLabViewModel::errorBannerChanged,
                                                    &NimboLabViewModel::errorBanner);
    supersedeNoticeOnError<PositionAttributionLaboratory>(
        &PositionWorkspaceViewModel::errorMessageChanged,
        &PositionWorkspaceViewModel::errorMessage);
}

template <class Lab, class ViewModel>
void ConsoleWorkspace::supersedeNoticeOnError(void (ViewModel::*errorChanged)(),
                                              const std::optional<QString>& (ViewModel::*error)()
                                                  const)
{
    const Lab* lab = laboratory<Lab>();
    if (!lab)
        return;
    const ViewModel* model = &lab->viewModel();
    connect(model, errorChanged, this, [this, model, error] {
        onLaboratoryError(Lab::presentation.destination, (model->*error)().has_value());
    });
}

void ConsoleWorkspace::onLaboratoryError(ConsoleDestination destination, bool errorShown)
{
    // A new failure on the screen in front supersedes the notice beside it (an earlier save, a
    // note of the last step): the two side by side read as if both held. A restore's notice
    // stays: the restored figures are still what the screen shows, and it says whose they are.
    if (errorShown && destination == m_activeDestination && !m_noticeAnnouncesRestore)
        setNotice(std::nullopt);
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
        const ConsoleDestination destination = registration.destination();
        m_laboratories.back().laboratory->setDisplayReplacedHandler(
            [this, destination] { onDisplayReplaced(destination); });
    }
}

std::function<std::optional<QString>(const ResearchArtifactEnvelope&)>
ConsoleWorkspace::importCheck() const
{
    // The readers touch nothing of their laboratories: the check runs on the import's worker.
    QList<std::pair<DestinationPresentation, Laboratory::SnapshotReader>> readers;
    for (const RegisteredLaboratory& entry : m_laboratories)
        readers.append({entry.presentation, entry.laboratory->snapshotReader()});
    return [readers](const ResearchArtifactEnvelope& envelope) -> std::optional<QString> {
        for (const auto& [presentation, reader] : readers) {
            if (presentation.destination != envelope.destination)
                continue;
            const std::optional<QString> failure = reader(envelope).failure;
            if (!failure)
                return std::nullopt;
            return QStringLiteral("%1 cannot restore this snapshot: %2")
                .arg(presentation.title, *failure);
        }
        // A snapshot of the vault or the account (only a hand-edited file holds one) is listed
        // but restores nothing; one of a laboratory this console lacks waits for one that has it.
        return std::nullopt;
    };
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
    // Choosing the assistant, from elsewhere or again while one of its other tabs shows, returns
    // to its conversation with the keyboard in the composer.
    if (destination == ConsoleDestination::intelligence)
        if (auto* assistant = laboratory<IntelligenceLaboratory>())
            assistant->viewModel().returnToConversation();
    if (m_activeDestination == destination)
        return;
    m_activeDestination = destination;
    // What was said of the destination left would show over one it does not describe.
    if (m_noticeDestination && *m_noticeDestination != destination)
        setNotice(std::nullopt);
    if (destination == ConsoleDestination::modeler)
        retellModelerStandInSpot();
    emit activeDestinationChanged();
}

void ConsoleWorkspace::setNotice(const std::optional<QString>& notice)
{
    putNotice(notice, false);
}

void ConsoleWorkspace::putNotice(const std::optional<QString>& notice, bool tellsFailure)
{
    m_noticeDestination.reset();
    m_noticeAnnouncesRestore = false;
    tellsFailure = tellsFailure && notice;
    if (m_notice == notice && m_noticeTellsFailure == tellsFailure)
        return;
    m_notice = notice;
    m_noticeTellsFailure = tellsFailure;
    emit noticeChanged();
}

void ConsoleWorkspace::setNoticeAboutActive(const QString& notice, NoticeKind kind)
{
    putNotice(notice, kind == NoticeKind::failure);
    m_noticeDestination = m_activeDestination;
    m_noticeAnnouncesRestore = kind == NoticeKind::restoreAnnouncement;
}

void ConsoleWorkspace::onDisplayReplaced(ConsoleDestination destination)
{
    if (m_noticeAnnouncesRestore && m_noticeDestination == destination)
        setNotice(std::nullopt);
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
            self->setNoticeAboutActive(text);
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

bool ConsoleWorkspace::canStartIntelligenceSession() const
{
    const auto* assistant = laboratory<IntelligenceLaboratory>();
    return assistant && !assistant->viewModel().isBusy();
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
        setNoticeAboutActive(switchToLaboratoryNotice);
}

void ConsoleWorkspace::refreshActiveModule()
{
    if (Laboratory* active = laboratory(m_activeDestination)) {
        active->refresh();
        return;
    }
    if (m_activeDestination == ConsoleDestination::savedResearch)
        tellLibraryCount();
    else if (m_activeDestination == ConsoleDestination::account)
        m_identityStore->refreshAll();
}

void ConsoleWorkspace::tellLibraryCount()
{
    // A library still being read is counted once read; the window never waits for it.
    m_savedResearchStore->startReading();
    if (!m_savedResearchStore->isLoaded()) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once =
            connect(m_savedResearchStore.get(), &SavedResearchStore::loaded, this, [this, once] {
                disconnect(*once);
                if (m_activeDestination == ConsoleDestination::savedResearch)
                    tellLibraryCount();
            });
        return;
    }
    // A library file that could not be read verified nothing: the vault's banner says why.
    if (m_savedResearchStore->fileUnread())
        return;
    setNoticeAboutActive(QStringLiteral("Saved Research Library verified (%1 SHA-256 artifacts).")
                             .arg(m_savedResearchStore->artifacts().size()));
}

void ConsoleWorkspace::openModeler(const std::optional<ModelerInputs>& inputs,
                                   const std::optional<ModelerPerspective>& perspective,
                                   const std::optional<QString>& prompt,
                                   const std::optional<QString>& spotRequest)
{
    auto* modeler = laboratory<ModelerLaboratory>();
    if (!modeler)
        return;
    // A handed structure replaces the modeler's scenario: what the window said before (above all
    // a spot an earlier hand-off asked for) no longer describes it. The assistant tells what this
    // hand-off needs said once it has arrived.
    if (inputs)
        setNotice(std::nullopt);
    modeler->takeHandoff(inputs, perspective, prompt, spotRequest);
    setActiveDestination(ConsoleDestination::modeler);
}

void ConsoleWorkspace::tellHandoff(const QStringList& notes,
                                   const std::optional<QString>& spotRequest)
{
    const auto joined = [](const QStringList& parts) {
        return parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(u' '));
    };
    const std::optional<QString> notice =
        joined(spotRequest ? notes + QStringList{*spotRequest} : notes);
    m_spotRequestNotice = spotRequest ? notice : std::nullopt;
    m_noticeOnceSpotGiven = joined(notes);
    // Said of the modeler the structure was handed to, so it does not follow the user elsewhere.
    if (notice)
        setNoticeAboutActive(*notice);
}

void ConsoleWorkspace::onModelerSpotGiven()
{
    auto* modeler = laboratory<ModelerLaboratory>();
    if (!modeler || modeler->viewModel().spotAwaitsEntry())
        return;
    // Only the notice that asked for the spot gives way; anything said since stays.
    if (m_spotRequestNotice && m_notice == m_spotRequestNotice) {
        if (m_noticeOnceSpotGiven)
            setNoticeAboutActive(*m_noticeOnceSpotGiven);
        else
            setNotice(std::nullopt);
    }
    m_spotRequestNotice.reset();
}

void ConsoleWorkspace::retellModelerStandInSpot()
{
    auto* modeler = laboratory<ModelerLaboratory>();
    const std::optional<QString> standIn =
        modeler ? modeler->viewModel().standInSpotNotice() : std::nullopt;
    if (!standIn)
        return;
    // Its figures would otherwise pass for real ones. Once the spot is given the request goes.
    m_spotRequestNotice = standIn;
    m_noticeOnceSpotGiven.reset();
    setNoticeAboutActive(*standIn);
}

QCoro::Task<> ConsoleWorkspace::restoreArtifact(ResearchArtifactEnvelope envelope)
{
    const QPointer<ConsoleWorkspace> self(this);
    const quint64 restore = ++m_restores;
    // The vault and the account restore nothing.
    Laboratory::SnapshotShowing show;
    if (const Laboratory* target = laboratory(envelope.destination)) {
        const QFuture<Laboratory::SnapshotShowing> reading = OffThread::run(
            [reader = target->snapshotReader(), envelope] { return reader(envelope); });
        show = co_await reading;
        if (!self || restore != m_restores)
            co_return;
    }
    setActiveDestination(envelope.destination);
    // The notice promises a restore only when the laboratory could read the snapshot, and says
    // why it could not.
    if (show && show())
        setNoticeAboutActive(QStringLiteral("Restored snapshot: ") +
                                 OutsideText::title(envelope.title),
                             NoticeKind::restoreAnnouncement);
    else
        setNoticeAboutActive(QStringLiteral("Could not restore snapshot: ") +
                                 OutsideText::title(envelope.title) +
                                 (show.failure ? QStringLiteral(": ") + *show.failure : QString()),
                             NoticeKind::failure);
}
