/*
 * Frames the laboratory's tabs with a header bar, two banners and one scrolling stage, and carries
 * exports from the service to a file. View-model signals lead to small show methods that copy the
 * current state into a widget; the constructor runs them once, as signals tell only of changes.
 * One stage is current at a time and is made anew when its tab is chosen. Exports run as
 * coroutines that may outlive the screen, so they hold guarded pointers and own their data; a
 * finished file goes to a save panel or waits in the view model behind a header button.
 */
#include "PositionAttribution/Views/PositionAttributionWorkspaceView.h"

#include "Design/ConsoleActionText.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBusyIndicator.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleModuleControlBar.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleUnaskedPanel.h"
#include "Design/SurfaceFill.h"
#include "Platform/FileExport.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionSheetInput.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionAttributionStage.h"
#include "PositionAttribution/Views/PositionBuilderStage.h"
#include "PositionAttribution/Views/PositionControlsStage.h"
#include "PositionAttribution/Views/PositionEditorSheets.h"
#include "PositionAttribution/Views/PositionEndpointButton.h"
#include "PositionAttribution/Views/PositionInspectorStage.h"
#include "PositionAttribution/Views/PositionScenariosStage.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int stageInset = 22;
constexpr int stageSpacing = 18;

using ReadyExport = PositionWorkspaceViewModel::ReadyExport;

// Asks where to put an export's file and says what became of it.
QCoro::Task<> saveExport(QPointer<PositionWorkspaceViewModel> viewModel,
                         std::shared_ptr<FilePanelPresenter> filePanels, ReadyExport file)
{
    const std::optional<FileExport::Saved> saved = co_await FileExport::writeWithSavePanel(
        filePanels.get(), file.suggestedFileName, QString(), std::move(file.bytes));
    // The view model can go while the panel is open, so it is tested again after the wait; with no
    // result there is nothing to tell.
    if (!saved || !viewModel)
        co_return;
    // Request and scenario are those the bytes were made from, which may differ from the current
    // ones by now.
    viewModel->showExportWritten(saved->fileName, saved->failure, file.request, file.scenario);
}

// The export runs to its end even when the screen goes meanwhile; it touches only what it holds.
QCoro::Task<> exportRecord(QPointer<PositionWorkspaceViewModel> viewModel, QPointer<QWidget> screen,
                           std::shared_ptr<FilePanelPresenter> filePanels, QString format,
                           QString extension)
{
    // Named after the position exported, though another may be on screen when the bytes arrive.
    const PositionEvolutionRequest exported = viewModel->request();
    // A QCoro task runs at once up to its first wait, so these copies are taken during the
    // caller's click, while the view model still exists; after a wait it has to be tested.
    const std::optional<ScenarioAnalysisRequest> exportedScenario = viewModel->scenarioRequest();
    const QString suggested =
        PositionAttributionCharts::exportFileName(exported.position.positionId, extension);
    QByteArray bytes;
    try {
        bytes = co_await viewModel->exportPayload(format);
    } catch (const std::exception& error) {
        // No caller awaits this task, so the error is handed to the view model here; if that has
        // gone, it is dropped.
        if (viewModel)
            viewModel->showExportFailure(format, error);
        co_return;
    }
    if (!viewModel)
        co_return;
    ReadyExport file{suggested, std::move(bytes), exported, exportedScenario};
    // A save panel is modal and takes the keyboard, its file name selected: over another
    // laboratory, a sheet or a menu it would take what the user types there. It opens only over
    // the screen that asked for it, with nothing else open; otherwise the laboratory keeps the
    // file until the user saves it.
    if (!screen || !ConsoleUnaskedPanel::mayOpenOver(*screen)) {
        // Kept in the view model, so the file outlasts this screen; the header's save button
        // brings it back through takeReadyExport.
        viewModel->keepExportReady(std::move(file));
        co_return;
    }
    QCoro::Task<> saving = saveExport(viewModel, filePanels, std::move(file));
    co_await std::move(saving);
}

} // namespace

// Sets the order in the tab strip and the range tabFromTitle searches: a tab missing here would
// have no button and could not be found by title.
QList<PositionAttributionWorkspaceView::LabTab> PositionAttributionWorkspaceView::allTabs()
{
    return {LabTab::attribution, LabTab::scenarios, LabTab::controls, LabTab::records,
            LabTab::diagnostics};
}

// The title is also the tab's id in the strip, so titles must differ from one another. The switch
// has no default, which lets a compiler warn when a new tab lacks a case.
QString PositionAttributionWorkspaceView::tabTitle(LabTab tab)
{
    switch (tab) {
    case LabTab::attribution:
        return QStringLiteral("Evolution & Waterfall");
    case LabTab::scenarios:
        return QStringLiteral("Scenarios & Stress");
    case LabTab::controls:
        return QStringLiteral("Presets & Shocks");
    case LabTab::records:
        return QStringLiteral("Builder & Records");
    case LabTab::diagnostics:
        return QStringLiteral("Bridge & Greeks");
    }
    return QString();
}

// Inverse of tabTitle, by trying each tab in turn; a text that is no tab's title gives nullopt,
// and the tab strip's handler then does nothing.
std::optional<PositionAttributionWorkspaceView::LabTab>
PositionAttributionWorkspaceView::tabFromTitle(const QString& title)
{
    for (LabTab tab : allTabs())
        if (tabTitle(tab) == title)
            return tab;
    return std::nullopt;
}

// Widgets come first, then the connections, then one call of each show method. The order matters:
// the show methods use the banners, header widgets and scroll area without null tests. viewModel
// is held by reference and must outlive this view.
PositionAttributionWorkspaceView::PositionAttributionWorkspaceView(
    PositionWorkspaceViewModel& viewModel, std::shared_ptr<FilePanelPresenter> filePanels,
    QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_filePanels(std::move(filePanels))
{
    setObjectName(QStringLiteral("positionAttributionWorkspace"));

    m_banner = new ConsoleBannerBar(QString(), ConsoleTheme::crimson(), QString(), this);
    m_banner->setObjectName(QStringLiteral("positionBanner"));
    // Not dismissable: it holds while the figures are another request's, on every tab.
    m_staleReport = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                         ConsoleTheme::violetSoft(), QString(), this);
    m_staleReport->setObjectName(QStringLiteral("positionStaleReportBanner"));

    m_scrollArea = new ConsoleScrollPage(this);
    m_scrollArea->setObjectName(QStringLiteral("positionScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    content->setObjectName(QStringLiteral("positionScrollContent"));
    m_stageColumn = new QVBoxLayout(content);
    m_stageColumn->setContentsMargins(stageInset, stageInset, stageInset, stageInset);
    m_stageColumn->setSpacing(stageSpacing);
    // Stages are inserted ahead of this stretch, which takes the spare height, so a short stage
    // stays at the top.
    m_stageColumn->addStretch(1);
    m_scrollArea->setWidget(content);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeaderBar());
    auto* headerRule = new ConsoleRule(this);
    column->addWidget(headerRule);
    column->addWidget(m_scrollArea, 1);
    // Over the stage, so an edit that makes the figures stale never moves the slider or field
    // the user is working on.
    auto* banners = new ConsoleBannerArea(this, headerRule);
    banners->addBanner(m_banner);
    banners->addBanner(m_staleReport);

    // Errors and statuses share one bar, so both signals lead to the method that ranks them.
    connect(&m_viewModel, &PositionWorkspaceViewModel::errorMessageChanged, this,
            &PositionAttributionWorkspaceView::showBanner);
    connect(&m_viewModel, &PositionWorkspaceViewModel::statusBannerChanged, this,
            &PositionAttributionWorkspaceView::showBanner);
    for (auto signal : {&PositionWorkspaceViewModel::connectionModeChanged,
                        &PositionWorkspaceViewModel::reportChanged,
                        &PositionWorkspaceViewModel::serviceFailureChanged})
        connect(&m_viewModel, signal, this, &PositionAttributionWorkspaceView::showConnection);
    connect(&m_viewModel, &PositionWorkspaceViewModel::isLoadingChanged, this,
            &PositionAttributionWorkspaceView::showLoading);
    connect(&m_viewModel, &PositionWorkspaceViewModel::reportChanged, this,
            &PositionAttributionWorkspaceView::showBadge);
    connect(&m_viewModel, &PositionWorkspaceViewModel::readyExportsChanged, this,
            &PositionAttributionWorkspaceView::showReadyExport);
    for (auto signal :
         {&PositionWorkspaceViewModel::reportChanged, &PositionWorkspaceViewModel::requestChanged})
        connect(&m_viewModel, signal, this, &PositionAttributionWorkspaceView::showStaleReport);
    showBanner();
    showStaleReport();
    showConnection();
    showLoading();
    showBadge();
    showReadyExport();
    showStage();
}

// Creates the tab strip, badge, endpoint button, busy indicator and save button that the show
// methods use, so it has to run before any of them.
QWidget* PositionAttributionWorkspaceView::buildHeaderBar()
{
    auto* bar = new ConsoleModuleControlBar(this);
    bar->setObjectName(QStringLiteral("positionHeaderBar"));
    QList<ConsoleSegmentedTab> tabs;
    for (LabTab tab : allTabs())
        tabs.append({tabTitle(tab), tabTitle(tab), QString()});
    m_tabs = new ConsoleSegmentedTabStrip(tabs, tabTitle(m_selectedTab), bar);
    m_tabs->setObjectName(QStringLiteral("positionTabStrip"));
    ConsoleScreenMemory::keepChoice(*m_tabs);
    connect(m_tabs, &ConsoleSegmentedTabStrip::tabActivated, this, [this](const QString& id) {
        if (const auto tab = tabFromTitle(id))
            selectTab(*tab);
    });

    m_badge = new ConsoleBadge(QString(), ConsoleTheme::signalCyan(), bar);
    m_badge->setObjectName(QStringLiteral("mendroAttributionBadge"));
    m_badge->setElidesText(true);
    m_endpoint = new PositionEndpointButton(bar);
    connect(m_endpoint, &QAbstractButton::clicked, this,
            &PositionAttributionWorkspaceView::openEndpointSheet);
    m_busy = new ConsoleBusyIndicator(bar);
    m_busy->setObjectName(QStringLiteral("positionBusyIndicator"));

    bar->addLeading(m_tabs);
    // The Mendro badge elides (its tool tip holds the whole text) and the busy indicator narrows
    // before the header would take a second row; the source keeps its whole text, the header
    // wraps sooner than cut it.
    bar->addShrinkingTrailing(m_badge);
    bar->addTrailing(m_endpoint);
    bar->addShrinkingTrailing(m_busy);
    bar->addTrailing(buildExportMenu(bar));
    m_saveReadyExport = new QToolButton(bar);
    m_saveReadyExport->setObjectName(QStringLiteral("positionSaveReadyExportButton"));
    m_saveReadyExport->setFont(ConsoleFont::control());
    m_saveReadyExport->setToolTip(
        QStringLiteral("An export finished while another screen was in front: save its file"));
    connect(m_saveReadyExport, &QToolButton::clicked, this,
            &PositionAttributionWorkspaceView::saveReadyExport);
    bar->addTrailing(m_saveReadyExport);
    return bar;
}

QToolButton* PositionAttributionWorkspaceView::buildExportMenu(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("exportResearchMenu"));
    // Every item of its menu asks the service for the record; an action takes no role, its
    // button does.
    ConsoleFocus::setRole(*button, ConsoleFocus::ControlRole::sends);
    button->setText(QStringLiteral("Export"));
    button->setIcon(ConsoleSymbol::tintedIcon(QStringLiteral("square.and.arrow.up"),
                                              ConsoleTheme::primaryInk()));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFont(ConsoleFont::control());
    auto* menu = new QMenu(button);
    // Each named as its failure names it ("Export Markdown Summary got no answer: ...").
    const auto addExport = [&](const QString& name, const QString& format,
                               const QString& extension) {
        QAction* action = menu->addAction(ConsoleActionText::literal(
            PositionWorkspaceViewModel::exportCommand(format) + u'\u2026'));
        action->setObjectName(name);
        // Copies of format and extension are captured because the action outlives this call, while
        // addExport's own captures are needed only until it returns.
        connect(action, &QAction::triggered, this,
                [this, format, extension] { exportWithSavePanel(format, extension); });
    };
    addExport(QStringLiteral("exportJSONAction"), QStringLiteral("json"), QStringLiteral("json"));
    addExport(QStringLiteral("exportMarkdownAction"), QStringLiteral("markdown"),
              QStringLiteral("md"));
    addExport(QStringLiteral("exportCSVAction"), QStringLiteral("csv"), QStringLiteral("csv"));
    menu->addSeparator();
    QAction* shelf = menu->addAction(QStringLiteral("Save Snapshot to Session Shelf"));
    shelf->setObjectName(QStringLiteral("saveToShelfAction"));
    connect(shelf, &QAction::triggered, &m_viewModel,
            [this] { m_viewModel.saveCurrentRecordToShelf(); });
    button->setMenu(menu);
    return button;
}

// Loading waits until the view is shown. It is asked for again on each later show while the
// presets or the report are still lacking, and no longer once both are there.
void PositionAttributionWorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_viewModel.presets().isEmpty() || !m_viewModel.report())
        m_viewModel.loadPresets();
}

// Picking the current tab again keeps its stage, with whatever state that holds, and the scroll
// position; a real change builds a new stage.
void PositionAttributionWorkspaceView::selectTab(LabTab tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    showStage();
}

// Replaces the stage with a new one for m_selectedTab. The old one is retired first, and the new
// one goes in at index 0, ahead of the stretch. Each case must set m_stage, because after the
// switch it would otherwise still point to the retired stage.
void PositionAttributionWorkspaceView::showStage()
{
    m_tabs->setSelection(tabTitle(m_selectedTab));
    if (m_stage) {
        ConsoleLayouts::retire(m_stage); // the switch may come from inside the old stage
    }
    QWidget* content = m_scrollArea->widget();
    switch (m_selectedTab) {
    case LabTab::attribution:
        m_stage = new PositionAttributionStage(m_viewModel, content);
        break;
    case LabTab::scenarios:
        m_stage = new PositionScenariosStage(m_viewModel, content);
        break;
    case LabTab::controls:
        m_stage = new PositionControlsStage(m_viewModel, m_filePanels, content);
        break;
    case LabTab::records: {
        auto* builder = new PositionBuilderStage(m_viewModel, content);
        // The sheets are opened by this view and have it as parent, so they do not depend on the
        // builder stage, which goes with its tab.
        connect(builder, &PositionBuilderStage::addLegRequested, this,
                &PositionAttributionWorkspaceView::openAddLegSheet);
        connect(builder, &PositionBuilderStage::addCheckpointRequested, this,
                &PositionAttributionWorkspaceView::openAddCheckpointSheet);
        m_stage = builder;
        break;
    }
    case LabTab::diagnostics:
        m_stage = new PositionInspectorStage(m_viewModel, content);
        break;
    }
    m_stageColumn->insertWidget(0, m_stage);
    m_scrollArea->verticalScrollBar()->setValue(0); // a tab opens at its top
}

// Fills the shared bar from the view model's error or, failing that, its status. Each branch sets
// symbol, tint, text, details and dismiss action in full, since the bar may still hold those of
// the other kind.
void PositionAttributionWorkspaceView::showBanner()
{
    PositionWorkspaceViewModel& model = m_viewModel;
    // The error always wins; a status waits, unseen, until the error is dismissed.
    if (const std::optional<QString>& error = model.errorMessage()) {
        m_banner->setSymbolName(QStringLiteral("exclamationmark.triangle.fill"));
        m_banner->setTint(ConsoleTheme::crimson());
        m_banner->setText(*error);
        m_banner->setDetails(model.errorDetails());
        // Clears the error alone; the change signal then runs showBanner again, and a waiting
        // status takes the bar. model names the view model itself, not a local copy, so the stored
        // action can use it after this method returns.
        m_banner->setDismissAction([&model] { model.setErrorMessage(std::nullopt); });
    } else if (const std::optional<QString>& status = model.statusBanner()) {
        m_banner->setSymbolName(QStringLiteral("info.circle.fill"));
        m_banner->setTint(ConsoleTheme::electricBlue());
        m_banner->setText(*status);
        m_banner->setDetails(QString());
        m_banner->setDismissAction([&model] { model.setStatusBanner(std::nullopt); });
    }
    m_banner->setVisible(model.errorMessage() || model.statusBanner());
}

void PositionAttributionWorkspaceView::showStaleReport()
{
    const std::optional<QString> notice = m_viewModel.staleReportNotice();
    m_staleReport->setText(notice.value_or(QString()));
    m_staleReport->setVisible(notice.has_value());
}

void PositionAttributionWorkspaceView::showConnection()
{
    m_endpoint->setStatus(m_viewModel.sourceStatus());
}

void PositionAttributionWorkspaceView::showLoading()
{
    m_busy->setVisible(m_viewModel.isLoading());
}

// The badge depends on the report alone; without a text for it the badge is hidden rather than
// left blank.
void PositionAttributionWorkspaceView::showBadge()
{
    const std::optional<QString> badge =
        PositionAttributionCharts::mendroBadge(m_viewModel.report());
    m_badge->setText(badge.value_or(QString()));
    m_badge->setVisible(badge.has_value());
}

// Starts the export and returns at its first wait. Dropping the returned task does not stop a
// QCoro coroutine, which keeps its own copies of the pointers and strings.
void PositionAttributionWorkspaceView::exportWithSavePanel(const QString& format,
                                                           const QString& extension)
{
    exportRecord(QPointer<PositionWorkspaceViewModel>(&m_viewModel), QPointer<QWidget>(this),
                 m_filePanels, format, extension);
}

// Handles one file per click and does nothing when none is kept. Its request and scenario travel
// with it, so the outcome is reported for the export it came from.
void PositionAttributionWorkspaceView::saveReadyExport()
{
    if (std::optional<ReadyExport> file = m_viewModel.takeReadyExport())
        saveExport(QPointer<PositionWorkspaceViewModel>(&m_viewModel), m_filePanels,
                   std::move(*file));
}

// Only the first waiting file is named: with a.json and b.csv kept, the button offers a.json. The
// empty check comes before first(), which needs a non-empty list.
void PositionAttributionWorkspaceView::showReadyExport()
{
    const QList<ReadyExport>& ready = m_viewModel.readyExports();
    if (!ready.isEmpty())
        m_saveReadyExport->setText(QStringLiteral("Save ") + ready.first().suggestedFileName +
                                   u'\u2026');
    m_saveReadyExport->setVisible(!ready.isEmpty());
}

// The sheet calls back later, with the user's entries, so the callback holds a guarded pointer and
// does nothing if the view model has gone.
void PositionAttributionWorkspaceView::openAddLegSheet()
{
    QPointer<PositionWorkspaceViewModel> model(&m_viewModel);
    auto* sheet = new AddLegSheet(
        [model](const QString& instrument, const QString& optionType, const QString& direction,
                double strikeOrShares, qint64 quantity, double days) {
            if (!model)
                return;
            // One number serves both kinds: 150 is the strike for an option and 150 shares
            // otherwise. The equity path leaves optionType, quantity and days unused, and any
            // instrument text but "option" takes it.
            if (instrument == QLatin1String("option"))
                model->addOptionLeg(optionType, direction, strikeOrShares, quantity, days);
            else
                model->addEquityLeg(direction, strikeOrShares);
        },
        this);
    sheet->open();
}

// The starting values come from the request as it stands when the sheet is made.
void PositionAttributionWorkspaceView::openAddCheckpointSheet()
{
    QPointer<PositionWorkspaceViewModel> model(&m_viewModel);
    auto* sheet = new AddCheckpointSheet(
        PositionSheetInput::checkpointDefaults(m_viewModel.request()),
        [model](const QString& label, double days, double spot, double volatility, double rate,
                double dividendYield) {
            if (model)
                model->addCheckpoint(label, days, spot, volatility, rate, dividendYield);
        },
        this);
    sheet->open();
}

// The text goes to updateEndpoint just as the sheet hands it over; nothing is checked here.
void PositionAttributionWorkspaceView::openEndpointSheet()
{
    QPointer<PositionWorkspaceViewModel> model(&m_viewModel);
    auto* sheet = new EndpointConfigSheet(
        m_viewModel.endpointURLString(),
        [model](const QString& text) {
            if (model)
                model->updateEndpoint(text);
        },
        this);
    sheet->open();
}

// The screen has no parent yet, so the caller takes ownership. It refers to the laboratory's view
// model without owning it, so that view model must outlive the screen; the save-panel presenter is
// shared.
QWidget* makeLaboratoryScreen(PositionAttributionLaboratory& laboratory)
{
    return new PositionAttributionWorkspaceView(laboratory.viewModel(), laboratory.filePanels());
}
