#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleDestination.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class BrowserLauncher;
class ConsoleIdentityStore;
class HttpTransport;
class NativeModelerServicing;
class NativeModelerViewModel;
class SavedResearchStore;
struct ModelerInputs;
struct ResearchArtifactEnvelope;
enum class ModelerPerspective;

// The console's composition root and its one piece of application-wide state: it builds and
// owns every store and laboratory view model, hands every laboratory the same authentication
// headers, and carries the global actions of the menus, the toolbar and the screens.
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
        // The modeler's service client; built on the transport when absent.
        std::shared_ptr<NativeModelerServicing> modelerClient;
        // Where pages open: the browser sign-in and the service's Terms and Privacy pages.
        std::shared_ptr<BrowserLauncher> browser;
    };

    explicit ConsoleWorkspace(Services services, QObject* parent = nullptr);
    ~ConsoleWorkspace() override;

    ConsoleDestination activeDestination() const { return m_activeDestination; }
    void setActiveDestination(ConsoleDestination destination);

    const std::optional<QString>& notice() const { return m_notice; }
    void setNotice(const std::optional<QString>& notice);

    ConsoleIdentityStore& identityStore() const { return *m_identityStore; }
    SavedResearchStore& savedResearchStore() const { return *m_savedResearchStore; }
    NativeModelerViewModel& modelerViewModel() const { return *m_modelerViewModel; }
    const std::shared_ptr<BrowserLauncher>& browserLauncher() const { return m_browser; }

    // Holds the identity store weakly: empty headers once it is gone.
    AuthHeaderProvider authHeaderProvider() const;
    // Sets the root's notice while the root exists.
    NoticeCallback noticeCallback();

    void handleIncomingURL(const QString& urlText);
    void saveActiveLaboratorySnapshot();
    void refreshActiveModule();
    void restoreArtifact(const ResearchArtifactEnvelope& envelope);
    // The assistant's hand-off: the modeler takes what is given and comes to the front.
    void openModeler(const std::optional<ModelerInputs>& inputs,
                     const std::optional<ModelerPerspective>& perspective,
                     const std::optional<QString>& prompt);

signals:
    void activeDestinationChanged();
    void noticeChanged();

private:
    // Which laboratory restores this destination's snapshots; false when none could read it.
    bool restoreIntoLaboratory(const ResearchArtifactEnvelope& envelope);

    ConsoleDestination m_activeDestination = ConsoleDestination::intelligence;
    std::optional<QString> m_notice;
    HttpTransport* m_transport;
    std::shared_ptr<BrowserLauncher> m_browser;
    std::unique_ptr<ConsoleIdentityStore> m_identityStore;
    std::unique_ptr<SavedResearchStore> m_savedResearchStore;
    std::unique_ptr<NativeModelerViewModel> m_modelerViewModel;
};
