#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleDestination.h"
#include "Architecture/Laboratory.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BrowserLauncher;
class Clipboard;
class ConsoleIdentityStore;
class FilePanelPresenter;
class HttpTransport;
class QSettings;
class SavedResearchStore;
struct ModelerInputs;
struct ResearchArtifactEnvelope;
enum class ModelerPerspective;

// The console's composition root and its one piece of application-wide state: it builds and
// owns every store and registered laboratory, hands every laboratory the same request path,
// identity headers, file panels and clipboard, and carries the global actions of the menus, the
// toolbar and the screens.
class ConsoleWorkspace : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        // Shared by every client; outlives the root.
        HttpTransport* transport = nullptr;
        // Built by the root when absent (production origin, Secret Service storage; default
        // library location).
        std::unique_ptr<ConsoleIdentityStore> identityStore;
        std::unique_ptr<SavedResearchStore> savedResearchStore;
        // The user settings (the comparative laboratory's saved artifacts); the console's own
        // settings file when absent.
        std::shared_ptr<QSettings> userDefaults;
        // Where pages open: the browser sign-in and the service's Terms and Privacy pages.
        std::shared_ptr<BrowserLauncher> browser;
        // The save and open panels of the vault's and the laboratories' imports and exports, and
        // the clipboard.
        std::shared_ptr<FilePanelPresenter> filePanels;
        std::shared_ptr<Clipboard> clipboard;
        // The laboratories, in rail order; the console's own (without screens) when absent.
        std::optional<QList<LaboratoryRegistration>> laboratories;
    };

    explicit ConsoleWorkspace(Services services, QObject* parent = nullptr);
    ~ConsoleWorkspace() override;

    ConsoleDestination activeDestination() const { return m_activeDestination; }
    void setActiveDestination(ConsoleDestination destination);

    const std::optional<QString>& notice() const { return m_notice; }
    // Whether the notice tells of an operation that failed (a restore that could not be done),
    // so it is shown as a failure rather than as information.
    bool noticeTellsFailure() const { return m_noticeTellsFailure; }
    // A notice of the whole console (none clears it): it stays whatever is shown.
    void setNotice(const std::optional<QString>& notice);

    ConsoleIdentityStore& identityStore() const { return *m_identityStore; }
    SavedResearchStore& savedResearchStore() const { return *m_savedResearchStore; }
    const std::shared_ptr<BrowserLauncher>& browserLauncher() const { return m_browser; }
    // Where the screens' copy commands put text, as the laboratories do; null: copying does
    // nothing.
    const std::shared_ptr<Clipboard>& clipboard() const { return m_clipboard; }

    // What the rail, the Modules menu and the drawer's module filter offer, in this order: every
    // registered laboratory in the order it was registered, then the vault and the account.
    QList<DestinationPresentation> places() const;
    QList<ConsoleDestination> destinations() const;
    // How `destination` is shown; absent for a laboratory this console does not have.
    std::optional<DestinationPresentation> presentation(ConsoleDestination destination) const;
    // The laboratory registered at `destination`; null for the vault, the account and a
    // destination no laboratory was registered at.
    Laboratory* laboratory(ConsoleDestination destination) const;
    // The registered laboratory of type Lab, or null.
    template <class Lab> Lab* laboratory() const
    {
        for (const RegisteredLaboratory& registered : m_laboratories)
            if (auto* typed = dynamic_cast<Lab*>(registered.laboratory.get()))
                return typed;
        return nullptr;
    }
    // How the window builds the screen of `destination`'s laboratory; empty when none.
    LaboratoryScreenFactory screenFactory(ConsoleDestination destination) const;

    // Holds the identity store weakly: empty headers once it is gone.
    AuthHeaderProvider authHeaderProvider() const;
    // Sets the root's notice while the root exists. The notice speaks of the destination shown
    // when it was given and goes when another destination is shown.
    NoticeCallback noticeCallback();

    void handleIncomingURL(const QString& urlText);
    // "New Intelligence Session": the assistant comes to the front with a fresh conversation.
    void newIntelligenceSession();
    // Whether "New Intelligence Session" can start one: there is an assistant, and no question
    // is on its way (its answer lands in the conversation it was asked in).
    bool canStartIntelligenceSession() const;
    void saveActiveLaboratorySnapshot();
    void refreshActiveModule();
    // The envelope is read on a worker thread; then the console shows its destination and the
    // laboratory shows what it read. Only the latest restore asked for is shown. The notice of a
    // restore lasts until the laboratory shows something else of its own, a new session starts
    // there or another destination is shown.
    QCoro::Task<> restoreArtifact(ResearchArtifactEnvelope envelope);
    // The assistant's hand-off: the modeler takes what is given and comes to the front. Inputs
    // whose underlying stands in for a spot the answer did not give come with the request for
    // it: they open the scenario stage with the spot field waiting for the price, and the
    // modeler keeps the request, said again whenever it is shown, until a spot is given.
    void openModeler(const std::optional<ModelerInputs>& inputs,
                     const std::optional<ModelerPerspective>& perspective,
                     const std::optional<QString>& prompt,
                     const std::optional<QString>& spotRequest = std::nullopt);
    // What the window says of the structure just handed to the modeler: the notes and the
    // request for a spot in one notice. The request leaves the notice once the modeler has a
    // spot the user gave (typed, or a scenario of its own chosen).
    void tellHandoff(const QStringList& notes, const std::optional<QString>& spotRequest);

signals:
    void activeDestinationChanged();
    void noticeChanged();
    void canStartIntelligenceSessionChanged();

private:
    struct RegisteredLaboratory
    {
        DestinationPresentation presentation;
        std::unique_ptr<Laboratory> laboratory;
        LaboratoryScreenFactory makeScreen;
    };

    void registerLaboratories(const QList<LaboratoryRegistration>& registrations,
                              const LaboratoryContext& context);
    // What the vault's import asks of a snapshot: that the laboratory it belongs to can read it,
    // so that one which could never be restored is refused, with the laboratory's reason.
    std::function<std::optional<QString>(const ResearchArtifactEnvelope&)> importCheck() const;
    const RegisteredLaboratory* registered(ConsoleDestination destination) const;
    enum class NoticeKind
    {
        information,
        restoreAnnouncement, // ends once the laboratory shows a result of its own
        failure,
    };
    void putNotice(const std::optional<QString>& notice, bool tellsFailure);
    // A notice about what the active destination shows.
    void setNoticeAboutActive(const QString& notice, NoticeKind kind = NoticeKind::information);
    void onDisplayReplaced(ConsoleDestination destination);
    // "Saved Research Library verified (n SHA-256 artifacts)." once the library has been read.
    void tellLibraryCount();

    ConsoleDestination m_activeDestination = ConsoleDestination::intelligence;
    std::optional<QString> m_notice;
    // The destination the notice speaks of (none: the whole console), and whether it announces a
    // restore there.
    std::optional<ConsoleDestination> m_noticeDestination;
    bool m_noticeAnnouncesRestore = false;
    bool m_noticeTellsFailure = false;
    void onModelerSpotGiven();
    void onLaboratoryError(ConsoleDestination destination, bool errorShown);
    // Has a laboratory's error, each time one is shown, supersede the console's notice beside it.
    template <class Lab, class ViewModel>
    void supersedeNoticeOnError(void (ViewModel::*errorChanged)(),
                                const std::optional<QString>& (ViewModel::*error)() const);
    // Says again, on the modeler's return, that its spot stands in for one nobody gave.
    void retellModelerStandInSpot();
    // The notice that asks for a handed structure's spot, and what stays of it once given.
    std::optional<QString> m_spotRequestNotice;
    std::optional<QString> m_noticeOnceSpotGiven;
    // Counts the restores asked for, so a slower read of an earlier one is not shown over it.
    quint64 m_restores = 0;
    HttpTransport* m_transport;
    std::shared_ptr<BrowserLauncher> m_browser;
    std::shared_ptr<Clipboard> m_clipboard;
    std::unique_ptr<ConsoleIdentityStore> m_identityStore;
    std::unique_ptr<SavedResearchStore> m_savedResearchStore;
    std::vector<RegisteredLaboratory> m_laboratories;
};
