/*
 * Keeps two tab strips, a busy indicator and a render button in step with the view model, which
 * holds the state; the bar keeps no copy of it. A click on a strip arrives as a string id, is
 * turned into a tab or a flag and is handed to a view model setter. The view model's change
 * signals lead to the show methods, which read the current value back and map it to an id again.
 * Both directions must therefore use the same ids.
 */
#include "DerivativesModeler/Views/ModelerWorkspaceToolbar.h"

#include "DerivativesModeler/ModelerWorkspaceTab.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleBusyIndicator.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTheme.h"

namespace {

// These ids are given to the unit strip, compared on a click and used again to select a segment,
// so all three places share the constants.
const QString perShareId = QStringLiteral("perShare");
const QString perContractId = QStringLiteral("perContract");

// The switch has no default, so a compiler can warn when a tab is added without a symbol. A value
// outside the listed cases gets a null string.
QString symbolOf(ModelerWorkspaceTab tab)
{
    switch (tab) {
    case ModelerWorkspaceTab::scenario:
        return QStringLiteral("slider.horizontal.3");
    case ModelerWorkspaceTab::surface:
        return QStringLiteral("cube.transparent");
    case ModelerWorkspaceTab::compare:
        return QStringLiteral("arrow.left.arrow.right.square");
    }
    return QString();
}

// Each tab is identified by its title, the tab's raw value.
QList<ConsoleSegmentedTab> workspaceTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (const ModelerWorkspaceTab tab : ModelerWorkspaceTabs::allCases) {
        // One string serves as both id and label, so changing a raw value changes what is
        // displayed and what onTabActivated has to look up.
        const QString title = ModelerWorkspaceTabs::rawValue(tab);
        tabs.append({title, title, symbolOf(tab)});
    }
    return tabs;
}

} // namespace

// The child widgets take this bar as their parent, which deletes them with it. The view model is
// held by reference and must outlive the bar's use of it.
ModelerWorkspaceToolbar::ModelerWorkspaceToolbar(NativeModelerViewModel& viewModel, QWidget* parent)
    : ConsoleModuleControlBar(parent), m_viewModel(viewModel),
      m_tabs(new ConsoleSegmentedTabStrip(workspaceTabs(), QString(), this)),
      m_unitPicker(new ConsoleSegmentedTabStrip(
          {{perShareId, QStringLiteral("Per Share"), QString()},
           {perContractId, QStringLiteral("Per Contract (\u00d7100)"), QString()}},
          QString(), this)),
      m_busyIndicator(new ConsoleBusyIndicator(this)),
      m_renderButton(new ConsoleProminentButton(QStringLiteral("Render Server Surface"),
                                                ConsoleTheme::electricBlue(), this))
{
    setObjectName(QStringLiteral("modelerWorkspaceToolbar"));
    m_tabs->setObjectName(QStringLiteral("modelerSubTabPicker"));
    m_unitPicker->setObjectName(QStringLiteral("modelerUnitPicker"));
    m_unitPicker->setAccessibleName(QStringLiteral("Unit"));
    m_busyIndicator->setObjectName(QStringLiteral("modelerBusyIndicator"));
    m_renderButton->setObjectName(QStringLiteral("renderServerSurfaceButton"));
    ConsoleFocus::setRole(*m_renderButton, ConsoleFocus::ControlRole::sends);
    m_renderButton->setFont(ConsoleFont::control());
    m_renderButton->setCursor(Qt::PointingHandCursor);
    m_renderButton->setSymbolName(QStringLiteral("cube.transparent.fill"));

    addLeading(m_tabs);
    addTrailing(m_unitPicker);
    addShrinkingTrailing(m_busyIndicator);
    addTrailing(m_renderButton);

    connect(m_tabs, &ConsoleSegmentedTabStrip::tabActivated, this,
            &ModelerWorkspaceToolbar::onTabActivated);
    connect(m_unitPicker, &ConsoleSegmentedTabStrip::tabActivated, this,
            &ModelerWorkspaceToolbar::onUnitActivated);
    connect(m_renderButton, &QAbstractButton::clicked, this,
            &ModelerWorkspaceToolbar::onRenderClicked);
    connect(&m_viewModel, &NativeModelerViewModel::selectedTabChanged, this,
            &ModelerWorkspaceToolbar::showSelectedTab);
    connect(&m_viewModel, &NativeModelerViewModel::perContractChanged, this,
            &ModelerWorkspaceToolbar::showUnit);
    connect(&m_viewModel, &NativeModelerViewModel::isLoadingChanged, this,
            &ModelerWorkspaceToolbar::showLoading);
    // The signals report only later changes, so the state that already exists is read once here.
    showSelectedTab();
    showUnit();
    showLoading();
}

void ModelerWorkspaceToolbar::onTabActivated(const QString& id)
{
    // An id that matches no tab leaves the selected tab as it was.
    if (const auto tab = ModelerWorkspaceTabs::fromRawValue(id))
        m_viewModel.setSelectedTab(*tab);
}

void ModelerWorkspaceToolbar::onUnitActivated(const QString& id)
{
    // Only "perContract" gives true; "perShare", like any other id, selects per share.
    m_viewModel.setPerContract(id == perContractId);
}

void ModelerWorkspaceToolbar::onRenderClicked()
{
    // The view model applies the outcome itself; the task finishes on its own.
    m_viewModel.renderAuthoritativeSurface();
}

void ModelerWorkspaceToolbar::showSelectedTab()
{
    m_tabs->setSelection(ModelerWorkspaceTabs::rawValue(m_viewModel.selectedTab()));
}

void ModelerWorkspaceToolbar::showUnit()
{
    // The inverse of onUnitActivated: true selects "perContract" and false "perShare".
    m_unitPicker->setSelection(m_viewModel.perContract() ? perContractId : perShareId);
}

void ModelerWorkspaceToolbar::showLoading()
{
    // The flag is read once, so the indicator and the button act on the same value: while loading,
    // the indicator is shown and the button receives false.
    const bool loading = m_viewModel.isLoading();
    m_busyIndicator->setVisible(loading);
    ConsoleFocus::setEnabledWhileBusy(*m_renderButton, !loading);
}
