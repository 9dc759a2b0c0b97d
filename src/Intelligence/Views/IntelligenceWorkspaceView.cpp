/*
 * Stacks a tool bar, a rule and the stages in one column and keeps them in step with the view
 * model through its signals. A clicked tab or New Session only calls the model; its change signals
 * then run the slots that redraw the tab strip, stage, banner and busy state. The constructor
 * depends on its order: tool bar, transcript and banner area must exist before the first show
 * calls, which use them unchecked. The function at the end wires such a view to a laboratory and
 * sends modeler hand-offs back to it.
 */
#include "Intelligence/Views/IntelligenceWorkspaceView.h"

#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleBusyIndicator.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleModuleControlBar.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/IntelligenceTexts.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceComposerBar.h"
#include "Intelligence/Views/IntelligenceEvidenceStage.h"
#include "Intelligence/Views/IntelligenceStartersStage.h"
#include "Intelligence/Views/IntelligenceTranscriptStage.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString symbolOf(IntelligenceWorkspaceTab tab)
{
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a tab is added.
    switch (tab) {
    case IntelligenceWorkspaceTab::transcript:
        return QStringLiteral("bubble.left.and.text.bubble.right");
    case IntelligenceWorkspaceTab::epistemic:
        return QStringLiteral("checkmark.shield");
    case IntelligenceWorkspaceTab::starters:
        return QStringLiteral("sparkles.rectangle.stack");
    }
    return QString();
}

// Each tab is identified by its title, the tab's raw value.
QList<ConsoleSegmentedTab> workspaceTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (const IntelligenceWorkspaceTab tab : IntelligenceWorkspaceTabs::allCases) {
        const QString title = IntelligenceWorkspaceTabs::rawValue(tab);
        // The raw value goes in twice, as id and as label, so fromRawValue can turn an activated
        // id back into its tab and setSelection can take the same string.
        tabs.append({title, title, symbolOf(tab)});
    }
    return tabs;
}

} // namespace

// The model is held by reference and must outlive the view. The child widgets belong to their Qt
// parents.
IntelligenceWorkspaceView::IntelligenceWorkspaceView(NativeIntelligenceViewModel& viewModel,
                                                     IntelligenceOpenModeler onOpenModeler,
                                                     QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_stages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("nativeIntelligenceWorkspace"));
    // Made in the order the screen reads, which Tab follows: the tool bar, the stage, then the
    // banner floating over the stage's foot.
    QWidget* toolbar = buildToolbar();
    // onOpenModeler is moved into the transcript here, so nothing further down may use it.
    m_transcript = new IntelligenceTranscriptStage(viewModel, std::move(onOpenModeler), this);
    m_banner = new ConsoleBannerBar(QString(), ConsoleTheme::signalCyan(), QString(), this);
    m_banner->setObjectName(QStringLiteral("intelligenceBanner"));
    m_stages->setObjectName(QStringLiteral("intelligenceStages"));
    // The other two stages are built when their tab is first shown.
    m_stages->addWidget(m_transcript);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar);
    auto* toolbarRule = new ConsoleRule(Qt::Horizontal, this);
    column->addWidget(toolbarRule);
    column->addWidget(m_stages, 1);
    // The banner goes to this area and not into the column, so showing or hiding it leaves the
    // stage's height alone.
    m_bannerArea = new ConsoleBannerArea(this, toolbarRule);
    m_bannerArea->addBanner(m_banner);

    // Each connection names this view as its context, so Qt drops them when the view goes and a
    // model that lives longer cannot call into it.
    NativeIntelligenceViewModel* model = &m_viewModel;
    connect(model, &NativeIntelligenceViewModel::selectedTabChanged, this,
            &IntelligenceWorkspaceView::showSelectedTab);
    connect(model, &NativeIntelligenceViewModel::errorMessageChanged, this,
            &IntelligenceWorkspaceView::showBanner);
    connect(model, &NativeIntelligenceViewModel::statusNoticeChanged, this,
            &IntelligenceWorkspaceView::showBanner);
    connect(model, &NativeIntelligenceViewModel::turnsChanged, this,
            &IntelligenceWorkspaceView::showTurnsAndBusy);
    connect(model, &NativeIntelligenceViewModel::isBusyChanged, this,
            &IntelligenceWorkspaceView::showTurnsAndBusy);
    connect(model, &NativeIntelligenceViewModel::conversationStarted, this,
            &IntelligenceWorkspaceView::focusComposer);
    connect(model, &NativeIntelligenceViewModel::composerRequested, this,
            &IntelligenceWorkspaceView::focusComposer);
    // Signals report only changes, so the state the model already holds is drawn once by hand. If
    // its selected tab is not the transcript, this first call also builds that tab's stage.
    showSelectedTab();
    showBanner();
    showTurnsAndBusy();
}

// For the evidence and starters tabs this is the scroll area around the stage; the transcript is
// in the stack directly.
QWidget* IntelligenceWorkspaceView::currentStage() const
{
    return m_stages->currentWidget();
}

// Sets m_tabs, m_busy, m_turnCount and m_newSession on the way, so it must run before any of the
// show methods.
QWidget* IntelligenceWorkspaceView::buildToolbar()
{
    auto* bar = new ConsoleModuleControlBar(this);
    bar->setObjectName(QStringLiteral("intelligenceToolbar"));
    m_tabs = new ConsoleSegmentedTabStrip(workspaceTabs(), QString(), bar);
    m_tabs->setObjectName(QStringLiteral("intelligenceSubTabPicker"));
    m_tabs->setAccessibleName(QStringLiteral("Intelligence Sections"));
    connect(m_tabs, &ConsoleSegmentedTabStrip::tabActivated, this,
            &IntelligenceWorkspaceView::onTabActivated);

    m_busy = new ConsoleBusyIndicator(bar);
    m_busy->setObjectName(QStringLiteral("intelligenceBusyIndicator"));
    m_turnCount = new ConsoleTextLabel(QString(), ConsoleFont::numericReadout(),
                                       ConsoleTheme::secondaryInk(), bar);
    m_turnCount->setObjectName(QStringLiteral("intelligenceTurnCount"));
    // A count cut short could read as a smaller number, so it keeps to one line and is not
    // truncated.
    m_turnCount->setMaximumLineCount(1);
    m_turnCount->setAllowsTruncation(false);
    m_newSession = new QPushButton(
        ConsoleSymbol::tintedIcon(QStringLiteral("plus.bubble"), ConsoleTheme::primaryInk()),
        QStringLiteral("New Session"), bar);
    m_newSession->setObjectName(QStringLiteral("newIntelligenceSessionButton"));
    // The transcript on screen goes.
    ConsoleFocus::setRole(*m_newSession, ConsoleFocus::ControlRole::destroys);
    m_newSession->setFont(ConsoleFont::control());
    m_newSession->setToolTip(QStringLiteral("Start a fresh Intelligence research session"));
    connect(m_newSession, &QAbstractButton::clicked, &m_viewModel,
            &NativeIntelligenceViewModel::newConversation);

    bar->addLeading(m_tabs);
    bar->addShrinkingTrailing(m_busy);
    bar->addTrailing(m_turnCount);
    bar->addTrailing(m_newSession);
    return bar;
}

// Returns the scroll area, not the stage, because the area is what the stack holds and what
// setCurrentWidget needs later. The stage arrives without a parent and gets one from the layout.
QWidget* IntelligenceWorkspaceView::addStage(QWidget* stage, const QString& objectName)
{
    auto* area = new ConsoleScrollPage(this);
    area->setObjectName(objectName);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width; with the horizontal bar off, a stage has to fit
    // that width.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Made without a parent: setWidget takes ownership, and the layout is filled before that call
    // so the area sees the content's real size.
    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stage);
    area->setWidget(content);
    m_stages->addWidget(area);
    return area;
}

void IntelligenceWorkspaceView::onTabActivated(const QString& id)
{
    // An id that is no tab's raw value is ignored and the selection stays.
    if (const auto tab = IntelligenceWorkspaceTabs::fromRawValue(id))
        m_viewModel.setSelectedTab(*tab);
}

void IntelligenceWorkspaceView::showSelectedTab()
{
    const IntelligenceWorkspaceTab tab = m_viewModel.selectedTab();
    m_tabs->setSelection(IntelligenceWorkspaceTabs::rawValue(tab));
    // stage() may build the widget and add it to the stack first; setCurrentWidget accepts only a
    // widget already there.
    m_stages->setCurrentWidget(stage(tab));
    // Only the transcript has a composer to stay above. The other tabs clear the floor, or the
    // banner would still be held to a widget on a hidden stage.
    m_bannerArea->setFloor(tab == IntelligenceWorkspaceTab::transcript
                               ? static_cast<QWidget*>(m_transcript->composer())
                               : nullptr);
}

QWidget* IntelligenceWorkspaceView::stage(IntelligenceWorkspaceTab tab)
{
    switch (tab) {
    case IntelligenceWorkspaceTab::transcript:
        return m_transcript;
    case IntelligenceWorkspaceTab::epistemic:
        // The null pointer marks a stage not yet built. Once set it is reused, so coming back to
        // the tab finds the same widgets.
        if (!m_evidence)
            m_evidence = addStage(new IntelligenceEvidenceStage(m_viewModel),
                                  QStringLiteral("epistemicScrollArea"));
        return m_evidence;
    case IntelligenceWorkspaceTab::starters:
        if (!m_starters)
            m_starters = addStage(new IntelligenceStartersStage(m_viewModel),
                                  QStringLiteral("startersScrollArea"));
        return m_starters;
    }
    // Reached only by a value outside the enumerators; the transcript exists by then, so the
    // caller never gets null.
    return m_transcript;
}

void IntelligenceWorkspaceView::showBanner()
{
    NativeIntelligenceViewModel& model = m_viewModel;
    // An error covers a notice without clearing it. When the error is dismissed and the model
    // reports the change, this runs again and a notice still held takes the banner.
    if (const std::optional<QString>& error = model.errorMessage()) {
        m_banner->setSymbolName(QStringLiteral("exclamationmark.triangle.fill"));
        m_banner->setTint(ConsoleTheme::crimson());
        m_banner->setText(*error);
        m_banner->setDetails(model.errorDetails());
        // The closure refers to the model itself, not to a local of this call, so it stays valid
        // for as long as the model lives.
        m_banner->setDismissAction([&model] { model.setErrorMessage(std::nullopt); });
    } else if (const std::optional<QString>& notice = model.statusNotice()) {
        m_banner->setSymbolName(QStringLiteral("info.circle.fill"));
        m_banner->setTint(ConsoleTheme::signalCyan());
        m_banner->setText(*notice);
        // Removes the details an earlier error left, which would otherwise stay with the notice.
        m_banner->setDetails(QString());
        m_banner->setDismissAction([&model] { model.setStatusNotice(std::nullopt); });
    }
    m_banner->setVisible(model.errorMessage() || model.statusNotice());
}

void IntelligenceWorkspaceView::showTurnsAndBusy()
{
    const bool busy = m_viewModel.isBusy();
    m_busy->setVisible(busy);
    m_turnCount->setText(IntelligenceTexts::turnCount(m_viewModel.turns().size()));
    // A running request keeps its conversation: the button cannot start a new one until the model
    // is idle.
    m_newSession->setEnabled(!busy);
}

void IntelligenceWorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Arriving at the assistant (the rail, Ctrl+1, New Session) puts the keyboard in the
    // composer, so typing and Return ask at once. Only the first time: the window coming back
    // from another application keeps whatever the user was in.
    if (event->spontaneous() || m_arrived)
        return;
    // Marks the first showing as used whichever tab is selected; on a tab other than the
    // transcript the call below does nothing.
    m_arrived = true;
    focusComposer();
}

void IntelligenceWorkspaceView::focusComposer()
{
    // Keeps the keyboard off a hidden composer. A signal that goes with a tab change must
    // therefore come after selectedTab() has changed.
    if (m_viewModel.selectedTab() == IntelligenceWorkspaceTab::transcript)
        m_transcript->focusComposer();
}

void IntelligenceWorkspaceView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ConsoleTheme::canvasBackground().resolved());
}

// The widget has no parent, so the caller takes ownership. View and closure both refer to the
// laboratory, which must outlive them.
QWidget* makeLaboratoryScreen(IntelligenceLaboratory& laboratory)
{
    return new IntelligenceWorkspaceView(
        laboratory.viewModel(),
        [&laboratory](const auto& inputs, const auto& perspective, const auto& prompt,
                      const IntelligenceHandoffNotice& notice) {
            laboratory.openInModeler(inputs, perspective, prompt, notice);
        });
}
