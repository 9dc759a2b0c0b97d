/*
 * Builds the laboratory's screen around one replaceable column and keeps it in step with the view
 * model. User actions go to the view model, whose signals come back to refresh the banners, the
 * run controls and, after a refused run, the form. A tab change always passes through
 * setActiveModuleTab, which has showColumn retire the old column and build a new one, so whatever
 * must outlast a switch is held in this view or in the view model. Runs and exports are coroutines
 * that may finish after the screen is gone, so they check a QPointer before touching anything.
 */
#include "ComparativeValuation/Views/ComparativeValuationWorkspaceView.h"

#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ComparativeValuation/Views/ComparativeCenterCanvas.h"
#include "ComparativeValuation/Views/ComparativeControlsColumn.h"
#include "ComparativeValuation/Views/ComparativeInspectorColumn.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBusyIndicator.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleModuleControlBar.h"
#include "Design/ConsoleNumberField.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"
#include "Platform/FilePanelPresenter.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The raw value serves as both id and title, so the id the strip reports on a click can be turned
// back into a tab by fromRawValue, and showColumn can select a tab by the same string.
QList<ConsoleSegmentedTab> moduleTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (const ComparativeModuleTab tab : ComparativeModuleTabs::all()) {
        const QString title = ComparativeModuleTabs::rawValue(tab);
        tabs.append({title, title, ComparativeModuleTabs::systemImage(tab)});
    }
    return tabs;
}

// The export is written off the window's thread and may end after the screen is gone; only the
// laboratory's view model, which outlives it, hears of a failure.
QCoro::Task<> reportExport(QCoro::Task<std::optional<QString>> writing,
                           QPointer<ComparativeValuationViewModel> viewModel)
{
    // The task and the pointer are taken by value because they must live in the coroutine's frame
    // across this wait; a reference to the caller's arguments would dangle.
    const std::optional<QString> failure = co_await std::move(writing);
    // The outcome is passed on in either case: an empty optional means that the write reported no
    // failure.
    if (viewModel)
        viewModel->showExportOutcome(failure);
}

} // namespace

// The order matters here: the column layout must exist before showColumn inserts into it, and the
// connections are made before the first state is shown.
ComparativeValuationWorkspaceView::ComparativeValuationWorkspaceView(
    ComparativeValuationViewModel& viewModel, std::shared_ptr<FilePanelPresenter> filePanels,
    QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_filePanels(std::move(filePanels)),
      m_moduleTabs(new ConsoleSegmentedTabStrip(moduleTabs(), QString(), this)),
      m_busyIndicator(new ConsoleBusyIndicator(this)),
      m_runButton(new ConsoleProminentButton(QStringLiteral("Run Valuation"),
                                             ConsoleTheme::electricBlue(), this)),
      m_runAction(new QAction(QStringLiteral("Run Valuation"), this)),
      m_errorBanner(new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                         ConsoleTheme::crimson(), QString(), this)),
      m_statusBanner(new ConsoleBannerBar(QStringLiteral("info.circle.fill"),
                                          ConsoleTheme::signalCyan(), QString(), this)),
      m_scrollArea(new ConsoleScrollPage(this))
{
    setObjectName(QStringLiteral("comparativeValuationWorkspace"));

    auto* toolbar = new ConsoleModuleControlBar(this);
    toolbar->setObjectName(QStringLiteral("comparativeToolbar"));
    m_moduleTabs->setObjectName(QStringLiteral("comparativeSubTabPicker"));
    ConsoleScreenMemory::keepChoice(*m_moduleTabs);
    m_moduleTabs->setAccessibleName(QStringLiteral("Comparative module"));
    m_busyIndicator->setObjectName(QStringLiteral("comparativeBusyIndicator"));
    m_runButton->setObjectName(QStringLiteral("runValuationButton"));
    ConsoleFocus::setRole(*m_runButton, ConsoleFocus::ControlRole::sends);
    m_runButton->setFont(ConsoleFont::control());
    m_runButton->setSymbolName(QStringLiteral("play.fill"));
    m_runButton->setCursor(Qt::PointingHandCursor);
    toolbar->addLeading(m_moduleTabs);
    toolbar->addShrinkingTrailing(m_busyIndicator);
    toolbar->addTrailing(m_runButton);

    // The screen's one Ctrl+Return, also for the form's run: a second shortcut on the same key
    // would make Qt fire neither. It holds in the whole window while the screen is shown (the
    // console shows one laboratory at a time), as the focus may still be on the rail or nowhere
    // after a switch.
    m_runAction->setObjectName(QStringLiteral("runValuationAction"));
    // Qt treats Return and the keypad's Enter as two different keys, so each needs a sequence of
    // its own.
    m_runAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    m_runAction->setShortcutContext(Qt::WindowShortcut);
    // Being the action's parent is not enough: Qt only considers the shortcut of an action that
    // has been added to a widget.
    addAction(m_runAction);
    // shortcut() returns the first sequence of the list, so the tooltip names the Return form,
    // spelled the way the platform writes it.
    ConsolePlainText::setToolTip(
        *m_runButton, QStringLiteral("Run Valuation (") +
                          m_runAction->shortcut().toString(QKeySequence::NativeText) + u')');

    m_errorBanner->setObjectName(QStringLiteral("comparativeErrorBanner"));
    // Dismissing does not hide the banner directly. The view model drops the message, and
    // showBanners follows its change signals, so the banner and the model cannot disagree.
    m_errorBanner->setDismissAction([this] { m_viewModel.dismissDisplayedError(); });
    m_statusBanner->setObjectName(QStringLiteral("comparativeStatusBanner"));
    m_statusBanner->setDismissAction([this] { m_viewModel.setStatusMessage(std::nullopt); });

    m_scrollArea->setObjectName(QStringLiteral("comparativeScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With the bar always present, the viewport keeps its width when a tall column replaces a
    // short one.
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    content->setObjectName(QStringLiteral("comparativeScrollContent"));
    m_columnLayout = new QVBoxLayout(content);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    m_columnLayout->addStretch(1); // keeps a short column at the top
    // Qt needs the layout to be in place before setWidget. The scroll area also takes ownership of
    // the content here, which had no parent until now.
    m_scrollArea->setWidget(content);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(toolbar);
    auto* toolbarRule = new ConsoleRule(Qt::Horizontal, this);
    stack->addWidget(toolbarRule);
    stack->addWidget(m_scrollArea, 1);
    // The banner area is a child of the view but not part of the stack, so a banner appearing does
    // not push the column about.
    auto* banners = new ConsoleBannerArea(this, toolbarRule);
    banners->addBanner(m_errorBanner);
    banners->addBanner(m_statusBanner);

    connect(m_moduleTabs, &ConsoleSegmentedTabStrip::tabActivated, this,
            &ComparativeValuationWorkspaceView::onModuleTabActivated);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The same holds for the start-up task and for exports.
    connect(m_runButton, &QAbstractButton::clicked, this, [this] { runValuation(); });
    connect(m_runAction, &QAction::triggered, this,
            &ComparativeValuationWorkspaceView::onRunShortcut);
    connect(&m_viewModel, &ComparativeValuationViewModel::isLoadingChanged, this,
            &ComparativeValuationWorkspaceView::showLoading);
    connect(&m_viewModel, &ComparativeValuationViewModel::runRefused, this,
            &ComparativeValuationWorkspaceView::revealFormRefusal);
    // The loop works because these signals share one signature. Each of them refreshes both
    // banners, so showBanners needs no knowledge of what changed.
    for (const auto signal : {&ComparativeValuationViewModel::errorMessageChanged,
                              &ComparativeValuationViewModel::statusMessageChanged,
                              &ComparativeValuationViewModel::statusDetailChanged,
                              &ComparativeValuationViewModel::capabilitiesErrorChanged,
                              &ComparativeValuationViewModel::savedArtifactsErrorChanged})
        connect(&m_viewModel, signal, this, &ComparativeValuationWorkspaceView::showBanners);
    // Signals only tell of later changes, so the present state is read once here.
    showLoading();
    showBanners();
    showColumn();
}

ComparativeValuationWorkspaceView::~ComparativeValuationWorkspaceView() = default;

// Qt sends a show event each time the widget is shown again, so the flag limits the start-up task
// to once for each view. It is set before the task starts, so a show event arriving while the task
// runs cannot start a second one.
void ComparativeValuationWorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_startedUp)
        return;
    m_startedUp = true;
    runStartUpTask();
}

// Not a coroutine itself: it hands on the view model's task, so no frame of this view is left
// waiting if the screen is closed meanwhile.
QCoro::Task<> ComparativeValuationWorkspaceView::runStartUpTask()
{
    return m_viewModel.fillOnArrival();
}

// The type of the column on screen decides which run is meant. For any other column qobject_cast
// gives null and the toolbar's run is used.
void ComparativeValuationWorkspaceView::onRunShortcut()
{
    if (auto* form = qobject_cast<ComparativeControlsColumn*>(m_column)) {
        form->run();
        return;
    }
    runValuation();
}

// Compares the scenario number from before the wait with the one after it. A run started under
// scenario 7 that ends under 8 leaves the tab alone; one that ends under 7 turns to the valuation
// tab if the form raises no objection. The self pointer must be tested first in that condition,
// since each later test reads the view, which may have been deleted during the wait.
QCoro::Task<> ComparativeValuationWorkspaceView::runValuation()
{
    const QPointer<ComparativeValuationWorkspaceView> self(this);
    const quint64 scenario = m_viewModel.scenario();
    co_await m_viewModel.evaluate();
    // A restore, the exhibit or a preset since then superseded the run, and the user is where
    // they went for it: its late end does not turn the screen. Nor does a run the form refused,
    // whose reason stands beside the entry on the form, nor one whose form the user has changed
    // since, entered (the figures notice names the change) or still being typed: they are at
    // work on the form.
    if (self && self->m_viewModel.scenario() == scenario && !self->m_viewModel.formRefusal() &&
        !self->m_viewModel.figuresNotice() && !self->formHoldsTypedChange())
        self->setActiveModuleTab(ComparativeModuleTab::valuation);
}

// Searches the current column at any depth, whichever tab is active. A column without number
// fields gives false, because any_of over an empty list is false.
bool ComparativeValuationWorkspaceView::formHoldsTypedChange() const
{
    if (!m_column)
        return false;
    const QList<ConsoleNumberField*> fields = m_column->findChildren<ConsoleNumberField*>();
    return std::any_of(fields.begin(), fields.end(),
                       [](const ConsoleNumberField* field) { return field->holdsTypedChange(); });
}

// The tab is set first because the refused entry belongs to the form, which exists only while its
// tab is active. If the form is already showing, setActiveModuleTab does nothing, so the same form
// stays with what was typed in it. Scrolling waits for the next turn of the event loop.
void ComparativeValuationWorkspaceView::revealFormRefusal()
{
    setActiveModuleTab(ComparativeModuleTab::parameters);
    auto* form = qobject_cast<ComparativeControlsColumn*>(m_column);
    QWidget* entry = form ? form->refusedEntry() : nullptr;
    if (!entry)
        return;
    if (!entry->hasFocus())
        entry->setFocus(Qt::OtherFocusReason);
    // Once the column is laid out: a column built a moment ago has no geometry yet.
    QTimer::singleShot(
        0, this,
        [this, entry = QPointer<QWidget>(entry), line = QPointer<QWidget>(form->refusalLine())] {
            // Forces the pending layout through now, so that the positions used below are final.
            if (QLayout* layout = m_scrollArea->widget()->layout())
                layout->activate();
            // The timer is dropped if this view dies, but the column can be replaced on its own
            // before the timer fires, hence the guarded pointers to the entry and its line.
            if (entry)
                m_scrollArea->ensureWidgetVisible(entry);
            ConsoleBannerArea* tray = ConsoleBannerArea::of(this);
            if (tray && entry)
                tray->keepInView(entry);
            // The reason beneath the entry, above the tray too.
            if (tray && line && tray->isVisible()) {
                // If the line ends at y 640 and the tray starts at 600, the page scrolls 40
                // further and the line ends just above the tray. A line ending at 580 needs no
                // scroll. The scroll bar clamps the value to its range.
                const int bottom = line->mapTo(this, QPoint(0, line->height())).y();
                QScrollBar* scroll = m_scrollArea->verticalScrollBar();
                if (bottom > tray->y())
                    scroll->setValue(scroll->value() + bottom - tray->y());
            }
        });
}

// An id that matches no tab is ignored.
void ComparativeValuationWorkspaceView::onModuleTabActivated(const QString& id)
{
    if (const auto tab = ComparativeModuleTabs::fromRawValue(id))
        setActiveModuleTab(*tab);
}

// Choosing the active tab again does nothing, which keeps its column, scroll position and
// unentered text. The signal goes out last, so a listener that reads activeColumn() finds the new
// column.
void ComparativeValuationWorkspaceView::setActiveModuleTab(ComparativeModuleTab tab)
{
    if (tab == m_activeModuleTab)
        return;
    m_activeModuleTab = tab;
    showColumn();
    emit activeModuleTabChanged();
}

// Columns are not cached: each call builds a fresh one from the view model, and the old one goes
// with its own view state. It also sets the strip's selection, so a change of tab made in code
// shows there too.
void ComparativeValuationWorkspaceView::showColumn()
{
    m_moduleTabs->setSelection(ComparativeModuleTabs::rawValue(m_activeModuleTab));
    if (m_column) {
        // Leaving a field of the old column commits what was typed into it before it goes.
        QWidget* focused = QApplication::focusWidget();
        if (focused && m_column->isAncestorOf(focused))
            focused->clearFocus();
        // The switch may come from a button of the old column itself.
        ConsoleLayouts::retire(m_column);
    }
    // Replaces the retired pointer at once, so later calls never reach the old column.
    m_column = createColumn();
    // Index 0 puts the column above the stretch added in the constructor, which stays last.
    m_columnLayout->insertWidget(0, m_column);
    m_column->show(); // now, not at the layout's next turn: the column is there when it is read
    // A new column starts at its top, not at the offset left by the previous one.
    m_scrollArea->verticalScrollBar()->setValue(0);
}

QWidget* ComparativeValuationWorkspaceView::createColumn()
{
    QWidget* content = m_scrollArea->widget();
    switch (m_activeModuleTab) {
    case ComparativeModuleTab::valuation: {
        // The canvas is rebuilt at each visit, so the chart tab is passed in from this view and
        // written back by the signal below; otherwise a switch of module tab would reset it.
        auto* canvas = new ComparativeCenterCanvas(m_viewModel, m_activeChartTab, content);
        connect(canvas, &ComparativeCenterCanvas::chartTabChosen, this,
                [this](ComparativeChartTab tab) { m_activeChartTab = tab; });
        return canvas;
    }
    case ComparativeModuleTab::parameters:
        return new ComparativeControlsColumn(m_viewModel, content);
    case ComparativeModuleTab::diagnostics: {
        auto* inspector = new ComparativeInspectorColumn(m_viewModel, content);
        connect(inspector, &ComparativeInspectorColumn::exportJSONRequested, this,
                &ComparativeValuationWorkspaceView::exportArtifactJSON);
        connect(inspector, &ComparativeInspectorColumn::exportMarkdownRequested, this,
                &ComparativeValuationWorkspaceView::exportMarkdownReport);
        return inspector;
    }
    }
    // Reached only by a value outside the enumerators; an empty widget spares showColumn a null
    // check.
    return new QWidget(content);
}

// Text and details are set before visibility, so a banner never appears with its former message. A
// missing message clears the text and hides the banner.
void ComparativeValuationWorkspaceView::showBanners()
{
    const std::optional<QString> error = m_viewModel.displayedError();
    m_errorBanner->setText(error.value_or(QString()));
    m_errorBanner->setDetails(m_viewModel.displayedErrorDetails());
    m_errorBanner->setVisible(error.has_value());
    const std::optional<QString>& status = m_viewModel.statusMessage();
    m_statusBanner->setText(status.value_or(QString()));
    m_statusBanner->setDetails(m_viewModel.statusDetail().value_or(QString()));
    m_statusBanner->setVisible(status.has_value());
}

// The action is disabled along with the button because its shortcut does not pass through the
// button. This also stops the keyboard run of the form, which onRunShortcut starts.
void ComparativeValuationWorkspaceView::showLoading()
{
    const bool loading = m_viewModel.isLoading();
    m_busyIndicator->setVisible(loading);
    m_runButton->setEnabled(!loading);
    m_runAction->setEnabled(!loading);
}

// Does nothing when the view model has no JSON to give.
void ComparativeValuationWorkspaceView::exportArtifactJSON()
{
    if (const std::optional<QString> text = m_viewModel.exportJSONString())
        present({*text, ComparativeArtifactExportDocument::ContentType::json});
}

void ComparativeValuationWorkspaceView::exportMarkdownReport()
{
    if (const auto& response = m_viewModel.currentResponse())
        present(
            {response->markdownReport, ComparativeArtifactExportDocument::ContentType::plainText});
}

// The document is stored before anything can stop the export, so exportDocument() returns it even
// when there is no file panel or the user cancels.
void ComparativeValuationWorkspaceView::present(const ComparativeArtifactExportDocument& document)
{
    m_exportDocument = document;
    if (!m_filePanels)
        return;
    // The file is named for the contract its figures were valued for, which is the form's only
    // until the user types another symbol.
    const auto& response = m_viewModel.currentResponse();
    // A response with an empty symbol falls back to the form's symbol, as does having no response.
    const QString symbol = response && !response->artifact.request.symbol.isEmpty()
                               ? response->artifact.request.symbol
                               : m_viewModel.symbol();
    std::optional<QString> path;
    // A refused panel throws and is reported as a failed export, while a cancelled one returns an
    // empty path and stays silent.
    try {
        path = m_filePanels->chooseSaveLocation(
            ComparativeArtifactExportDocument::suggestedFileName(symbol, document.contentType),
            ComparativeArtifactExportDocument::nameFilter(document.contentType));
    } catch (const FilePanelRefused& refused) {
        m_viewModel.showExportOutcome(refused.description());
        return;
    }
    if (!path)
        return; // cancelled: nothing to report
    reportExport(document.write(*path), &m_viewModel);
}

// The widget is returned without a parent, so the caller must take ownership. It keeps a reference
// to the laboratory's view model, which therefore has to outlive it.
QWidget* makeLaboratoryScreen(ComparativeValuationLaboratory& laboratory)
{
    return new ComparativeValuationWorkspaceView(laboratory.viewModel(), laboratory.filePanels());
}
