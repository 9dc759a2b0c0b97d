#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleDestination.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class ComparativeValuationViewModel;
class BrowserLauncher;
class ConsoleIdentityStore;
class FilePanelPresenter;
class HttpTransport;
class NativeIntelligenceServicing;
class NativeIntelligenceViewModel;
class NativeModelerServicing;
class NativeModelerViewModel;
class NimboLabServicing;
class NimboLabViewModel;
class PositionWorkspaceViewModel;
class QSettings;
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
        // The assistant's and the modeler's service clients; built on the transport when absent.
        std::shared_ptr<NativeIntelligenceServicing> intelligenceClient;
        std::shared_ptr<NativeModelerServicing> modelerClient;
        // The forecast laboratory's client; the live client with fixture fallback when absent.
        std::shared_ptr<NimboLabServicing> nimboLabClient;
        // The user settings (the comparative laboratory's saved artifacts); the console's own
        // settings file when absent.
        std::shared_ptr<QSettings> userDefaults;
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
    NativeIntelligenceViewModel& intelligenceViewModel() const { return *m_intelligenceViewModel; }
    NativeModelerViewModel& modelerViewModel() const { return *m_modelerViewModel; }
    NimboLabViewModel& nimboLabViewModel() const { return *m_nimboLabViewModel; }
    PositionWorkspaceViewModel& positionViewModel() const { return *m_positionViewModel; }
    ComparativeValuationViewModel& comparativeValuationViewModel() const
    {
        return *m_comparativeValuationViewModel;
    }

    // The save and open panels of the screens' exports; none until the application sets them.
    const std::shared_ptr<FilePanelPresenter>& filePanelPresenter() const { return m_filePanels; }
    void setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter);
    const std::shared_ptr<BrowserLauncher>& browserLauncher() const { return m_browser; }

    // Holds the identity store weakly: empty headers once it is gone.
    AuthHeaderProvider authHeaderProvider() const;
    // Sets the root's notice while the root exists.
    NoticeCallback noticeCallback();

    void handleIncomingURL(const QString& urlText);
    // "New Intelligence Session": the assistant comes to the front with a fresh conversation.
    void newIntelligenceSession();
    void saveActiveLaboratorySnapshot();
    void refreshActiveModule();
    void restoreArtifact(const ResearchArtifactEnvelope& envelope);
    // The assistant's hand-off: the modeler takes what is given and comes to the front. Inputs
    // whose underlying stands in for a spot the answer did not give open the scenario stage with
    // the spot field waiting for the price.
    void openModeler(const std::optional<ModelerInputs>& inputs,
                     const std::optional<ModelerPerspective>& perspective,
                     const std::optional<QString>& prompt, bool spotAwaitsEntry = false);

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
    std::unique_ptr<NativeIntelligenceViewModel> m_intelligenceViewModel;
    std::unique_ptr<NativeModelerViewModel> m_modelerViewModel;
    std::unique_ptr<NimboLabViewModel> m_nimboLabViewModel;
    std::unique_ptr<PositionWorkspaceViewModel> m_positionViewModel;
    std::unique_ptr<ComparativeValuationViewModel> m_comparativeValuationViewModel;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
};
