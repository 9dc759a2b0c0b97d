#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleDestination.h"
#include "Architecture/DestinationPresentation.h"
#include "Architecture/ServiceEndpoints.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class FilePanelPresenter;
class HttpTransport;
class QSettings;
class QWidget;
class SavedResearchStore;

// What the composition root hands every laboratory it builds.
struct LaboratoryContext
{
    // The one request path: every client of the research service sends through this transport
    // and asks this provider for the identity headers just before each request.
    HttpTransport& transport;
    AuthHeaderProvider authHeaders;
    // Refreshes the account's session; does nothing once the identity store is gone.
    std::function<void()> refreshAccountSession;
    // Sets the console notice while the root exists.
    NoticeCallback notice;
    // The save and open panels of imports and exports (none: a screen uses the desktop's
    // dialogs), and the clipboard (none: copying does nothing).
    std::shared_ptr<FilePanelPresenter> filePanels;
    std::shared_ptr<Clipboard> clipboard;
    // The user settings (the comparative laboratory's saved artifacts).
    std::shared_ptr<QSettings> userDefaults;
};

// A laboratory as the composition root drives it: the global commands that reach the active
// laboratory. It owns its view model; everything else it needs came with the context.
class Laboratory
{
public:
    virtual ~Laboratory() = default;

    // "Save Research Snapshot": an envelope of the laboratory's state at the front of the vault,
    // confirmed through `notice`. What it says when it has nothing to save is its own.
    virtual void saveSnapshot(SavedResearchStore& vault, const NoticeCallback& notice) = 0;
    // What reading a snapshot gave: the step that shows it on the window's thread (true once the
    // laboratory shows the snapshot, false when it could not read it: nothing changed then but
    // what the laboratory says of the failure), and why it could not be read.
    struct SnapshotShowing
    {
        std::function<bool()> show;
        // The reader's words for a snapshot of this laboratory that it cannot read; none when it
        // read it.
        std::optional<QString> failure;

        explicit operator bool() const { return bool(show); }
        bool operator()() const { return show(); }
    };
    // Reads an envelope into what the laboratory will show. It touches nothing of the
    // laboratory's state, so it runs on a worker thread and a snapshot of any size never holds
    // up the window; the step it gives does the rest. The vault's import runs it too, to refuse
    // a snapshot that could not be restored.
    using SnapshotReader = std::function<SnapshotShowing(const ResearchArtifactEnvelope&)>;
    // The drawer's restore, in two steps: the reader, and then on the window's thread what it
    // gave.
    virtual SnapshotReader snapshotReader() const = 0;
    // "Refresh Active Module": starts the laboratory's refresh and returns at once.
    virtual void refresh() = 0;
    // The summary metrics of its snapshots in the order it gives them. The library keeps them as
    // a JSON object whose keys its writer sorts, so the drawer asks for the order here; empty:
    // ascending text order.
    virtual QStringList snapshotMetricOrder() const { return {}; }

    // Told whenever the laboratory replaces what it shows with a result of its own (a new answer,
    // analysis, valuation or report, a preset, a fresh session), never for a restore: the root
    // ends its notice of a restore there.
    void setDisplayReplacedHandler(std::function<void()> handler)
    {
        m_displayReplaced = std::move(handler);
    }

protected:
    void tellDisplayReplaced() const
    {
        if (m_displayReplaced)
            m_displayReplaced();
    }

private:
    std::function<void()> m_displayReplaced;
};

// A laboratory whose view model keeps its snapshots: the save and the restore are the view
// model's saveToConsoleLibrary() and restoreFromConsoleArtifact(), and its displayReplaced()
// signal says when what it shows was replaced. A view model whose snapshots are large reads them
// in two steps, a static readConsoleArtifact(envelope) that touches nothing of it (run on a
// worker thread) and gives a ConsoleArtifactReading, and showConsoleArtifact(reading) on the
// window's thread; another one restores in one step on the window's thread.
template <class ViewModel> class ViewModelLaboratory : public Laboratory
{
public:
    ViewModel& viewModel() const { return *m_viewModel; }

    void saveSnapshot(SavedResearchStore& vault, const NoticeCallback& notice) override
    {
        m_viewModel->saveToConsoleLibrary(vault, notice);
    }
    SnapshotReader snapshotReader() const override
    {
        return [viewModel = m_viewModel.get()](
                   const ResearchArtifactEnvelope& envelope) -> SnapshotShowing {
            if constexpr (requires { ViewModel::readConsoleArtifact(envelope); }) {
                auto reading = ViewModel::readConsoleArtifact(envelope);
                SnapshotShowing showing;
                showing.failure = reading.failure;
                showing.show = [viewModel, reading = std::move(reading)]() mutable {
                    return viewModel->showConsoleArtifact(std::move(reading));
                };
                return showing;
            } else {
                return {[viewModel, envelope] {
                            return viewModel->restoreFromConsoleArtifact(envelope);
                        },
                        std::nullopt};
            }
        };
    }

protected:
    explicit ViewModelLaboratory(std::unique_ptr<ViewModel> viewModel)
        : m_viewModel(std::move(viewModel))
    {
        QObject::connect(m_viewModel.get(), &ViewModel::displayReplaced, m_viewModel.get(),
                         [this] { tellDisplayReplaced(); });
    }

private:
    std::unique_ptr<ViewModel> m_viewModel;
};

// Builds a laboratory's screen each time its destination is shown.
using LaboratoryScreenFactory = std::function<QWidget*(Laboratory&)>;

// One laboratory as the console registers it: where it is shown and how (its destination, title,
// symbol, subtitle and rail group), how its clients pick their base URL, how the root builds it,
// and how the main window builds its screen. The rail, the Modules menu, the stage header and
// the drawer's module filter show the registered laboratories in the order they were
// registered. The screen factory is filled in by the views side; the core never calls it, so the
// root links no widgets.
struct LaboratoryRegistration
{
    DestinationPresentation presentation;
    ServiceEndpointRule endpointRule;
    std::function<std::unique_ptr<Laboratory>(const LaboratoryContext&)> makeLaboratory;
    LaboratoryScreenFactory makeScreen;

    ConsoleDestination destination() const { return presentation.destination; }
};

// The registration of a laboratory type. Each one declares
//     static constexpr DestinationPresentation presentation{...};
//     static constexpr ServiceEndpointRule endpointRule{...};
//     explicit SomeLaboratory(const LaboratoryContext& context);
// and `QWidget* makeLaboratoryScreen(SomeLaboratory&)` beside it, which its views library
// defines: the core declares the screen, it never calls or links it. A laboratory without one of
// these, or with a text of its presentation left out, does not compile.
template <class Lab> LaboratoryRegistration laboratoryRegistration()
{
    static_assert(Lab::presentation.isComplete(),
                  "a laboratory's presentation names its title, symbol, subtitle and rail group");
    static_assert(ConsoleDestinations::isLaboratory(Lab::presentation.destination),
                  "the vault and the account are the console's own destinations");
    return {Lab::presentation,
            Lab::endpointRule,
            [](const LaboratoryContext& context) -> std::unique_ptr<Laboratory> {
                return std::make_unique<Lab>(context);
            },
            {}};
}

// Laboratory types in the order of the rail. The core registers their laboratories; the window
// adds their screens (ConsoleLaboratoryScreens), so one list serves both.
template <class... Labs> struct LaboratoryList
{
    static QList<LaboratoryRegistration> registrations()
    {
        return {laboratoryRegistration<Labs>()...};
    }
};
