/*
 * Lays out the modeler workspace: a toolbar, a rule and a scrolling page that holds the metrics
 * ribbon above one stage for the selected tab. The view model drives it through signals; the
 * constructor connects them and then calls the same methods once to show the initial state. A tab
 * change builds a new stage and retires the old one, after which the number fields are told the
 * current scenario. The view keeps only a reference to the view model, which must outlive it.
 */
#include "DerivativesModeler/Views/DerivativesModelerWorkspaceView.h"

#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "DerivativesModeler/Views/ModelerComparisonStage.h"
#include "DerivativesModeler/Views/ModelerMetricsRibbon.h"
#include "DerivativesModeler/Views/ModelerScenarioSetupStage.h"
#include "DerivativesModeler/Views/ModelerSurfaceAndPayoffStage.h"
#include "DerivativesModeler/Views/ModelerWorkspaceToolbar.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleNumberField.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int contentInset = 22;
constexpr int contentSpacing = 18;
// The stage sits below the metrics ribbon.
constexpr int stageIndex = 1;

} // namespace

DerivativesModelerWorkspaceView::DerivativesModelerWorkspaceView(NativeModelerViewModel& viewModel,
                                                                 QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel),
      m_banner(new ConsoleBannerBar(QString(), ConsoleTheme::signalCyan(), QString(), this)),
      m_scrollArea(new ConsoleScrollPage(this))
{
    setObjectName(QStringLiteral("nativeModelerWorkspace"));
    m_banner->setObjectName(QStringLiteral("modelerBanner"));
    m_scrollArea->setObjectName(QStringLiteral("modelerScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the content widget grow with the viewport; the stretch at its end needs that extra
    // height to have any effect.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it and the widgets inside.
    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    content->setObjectName(QStringLiteral("modelerScrollContent"));
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(contentInset, contentInset, contentInset, contentInset);
    m_contentLayout->setSpacing(contentSpacing);
    m_contentLayout->addWidget(new ModelerMetricsRibbon(m_viewModel, content));
    m_contentLayout->addStretch(1); // keeps a short stage at the top
    m_scrollArea->setWidget(content);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ModelerWorkspaceToolbar(m_viewModel, this));
    auto* toolbarRule = new ConsoleRule(Qt::Horizontal, this);
    column->addWidget(toolbarRule);
    // The stretch factor gives the page the height that the toolbar and the rule leave over.
    column->addWidget(m_scrollArea, 1);
    (new ConsoleBannerArea(this, toolbarRule))->addBanner(m_banner);

    // Both banner signals lead to the same method, because one bar serves the two messages and the
    // choice between them has to be made afresh on either change.
    connect(&m_viewModel, &NativeModelerViewModel::errorBannerChanged, this,
            &DerivativesModelerWorkspaceView::showBanner);
    connect(&m_viewModel, &NativeModelerViewModel::statusBannerChanged, this,
            &DerivativesModelerWorkspaceView::showBanner);
    connect(&m_viewModel, &NativeModelerViewModel::selectedTabChanged, this,
            &DerivativesModelerWorkspaceView::showSelectedStage);
    connect(&m_viewModel, &NativeModelerViewModel::scenarioNumberChanged, this,
            &DerivativesModelerWorkspaceView::showScenarioNumber);
    // The signals report only later changes, so the current state is shown by hand here. The
    // scenario number needs no call of its own, since showSelectedStage passes it on. The page and
    // its layout must already exist at this point.
    showBanner();
    showSelectedStage();
}

void DerivativesModelerWorkspaceView::showBanner()
{
    NativeModelerViewModel& model = m_viewModel;
    // An error takes precedence over a status. The status is not cleared here, so if it is still
    // set once the error is gone, the next call shows it.
    if (const std::optional<QString>& error = model.errorBanner()) {
        m_banner->setSymbolName(QStringLiteral("exclamationmark.triangle.fill"));
        m_banner->setTint(ConsoleTheme::crimson());
        m_banner->setText(*error);
        m_banner->setDetails(model.errorDetails());
        // Dismissing clears the message in the view model instead of hiding the bar. The lambda
        // refers to the view model itself, not to this method's local name, so it stays valid
        // after the method returns.
        m_banner->setDismissAction([&model] { model.setErrorBanner(std::nullopt); });
    } else if (const std::optional<QString>& status = model.statusBanner()) {
        m_banner->setSymbolName(QStringLiteral("info.circle.fill"));
        m_banner->setTint(ConsoleTheme::signalCyan());
        m_banner->setText(*status);
        // The bar is reused, so the details of an earlier error would otherwise remain beside the
        // status.
        m_banner->setDetails(QString());
        m_banner->setDismissAction([&model] { model.setStatusBanner(std::nullopt); });
    }
    // With neither message set, the bar keeps its last text and is merely hidden.
    m_banner->setVisible(model.errorBanner() || model.statusBanner());
}

void DerivativesModelerWorkspaceView::showSelectedStage()
{
    // The first call comes from the constructor, when there is no stage to retire yet.
    if (m_stage) {
        // Leaving a field of the old stage commits what was typed into it before it goes.
        QWidget* focused = QApplication::focusWidget();
        // Focus outside the old stage, for example in the toolbar, is left where it is.
        if (focused && m_stage->isAncestorOf(focused))
            focused->clearFocus();
        // The switch may come from a button of the old stage itself.
        ConsoleLayouts::retire(m_stage);
    }
    m_stage = createStage();
    // The ribbon holds index 0, so the stage goes directly beneath it and pushes the stretch
    // further down.
    m_contentLayout->insertWidget(stageIndex, m_stage);
    // Before the new fields are shown: one remembers a refusal only of the scenario it is in.
    showScenarioNumber();
    // Another stage starts at the top, not where the previous one was scrolled to.
    m_scrollArea->verticalScrollBar()->setValue(0);
}

void DerivativesModelerWorkspaceView::showScenarioNumber()
{
    const quint64 scenario = m_viewModel.scenarioNumber();
    // The search goes through all descendants of the workspace, not just the stage. It is repeated
    // for each new stage because freshly created fields have not yet been given the number.
    for (ConsoleNumberField* field : findChildren<ConsoleNumberField*>())
        field->setScenario(scenario);
}

QWidget* DerivativesModelerWorkspaceView::createStage()
{
    // The stage gets the page's content widget as its parent and is destroyed with it at the
    // latest. This requires setWidget to have run.
    QWidget* content = m_scrollArea->widget();
    switch (m_viewModel.selectedTab()) {
    case ModelerWorkspaceTab::scenario:
        return new ModelerScenarioSetupStage(m_viewModel, content);
    case ModelerWorkspaceTab::surface:
        return new ModelerSurfaceAndPayoffStage(m_viewModel, content);
    case ModelerWorkspaceTab::compare:
        return new ModelerComparisonStage(m_viewModel, content);
    }
    // Reached only for a tab value that no case handles. An empty widget keeps m_stage usable for
    // insertWidget and for the next switch.
    return new QWidget(content);
}

QWidget* makeLaboratoryScreen(ModelerLaboratory& laboratory)
{
    // The view is returned without a parent, so the caller has to place it or delete it. It goes
    // on using the laboratory's view model for as long as it exists.
    return new DerivativesModelerWorkspaceView(laboratory.viewModel());
}
