/*
 * Builds the laboratory screen and two ways to embed it. User actions on the toolbar go to the
 * view model through its setters, and the model's change signals come back to showBanner() and
 * showControls(), which copy its state into the widgets. Section changes stay inside the screen:
 * onSectionActivated() records the choice and showSection() swaps the widget under the toolbar.
 * The toolbar has to exist before either of the last two runs, since they write to its controls.
 * The view model is held by reference and must outlive the screen, which the host's destructor
 * sees to for its own model.
 */
#include "NimboLaboratory/Views/NimboForecastLaboratoryView.h"

#include "Design/ConsoleActionText.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBusyIndicator.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleModuleControlBar.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "NimboLaboratory/Views/NimboAnalysisStage.h"
#include "NimboLaboratory/Views/NimboDiagnosticInspector.h"
#include "NimboLaboratory/Views/NimboEstimatorRail.h"
#include "Platform/HttpTransport.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Sets the order of the tabs and the set that sectionFromTitle() searches. A new enumerator has to
// be added here and the array size raised, or it gets no tab and its title maps to nothing.
constexpr std::array<NimboForecastLaboratoryView::Section, 3> allSections{
    NimboForecastLaboratoryView::Section::analysis,
    NimboForecastLaboratoryView::Section::estimators,
    NimboForecastLaboratoryView::Section::diagnostics};

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// section added later.
QString sectionSymbol(NimboForecastLaboratoryView::Section section)
{
    switch (section) {
    case NimboForecastLaboratoryView::Section::analysis:
        return QStringLiteral("waveform.path.ecg");
    case NimboForecastLaboratoryView::Section::estimators:
        return QStringLiteral("slider.horizontal.3");
    case NimboForecastLaboratoryView::Section::diagnostics:
        return QStringLiteral("checkmark.shield");
    }
    return QString();
}

// Session count and tab label. The count, written as a decimal string, is the tab's id, so {21,
// "21D"} becomes id "21", which the toolbar parses back to 21.
const QList<std::pair<qint64, QString>> horizons{
    {1, QStringLiteral("1D")}, {5, QStringLiteral("5D")}, {21, QStringLiteral("21D")}};

// A screen with a view model of its own over the given client, made the first time it is shown.
class NimboForecastLaboratoryHostView : public QWidget
{
public:
    // Takes shared ownership of both objects but creates no view model yet; the empty column is
    // where showEvent() later puts the screen.
    NimboForecastLaboratoryHostView(std::shared_ptr<NimboLabServicing> client,
                                    std::shared_ptr<HttpTransport> transport)
        : m_transport(std::move(transport)), m_client(std::move(client))
    {
        setObjectName(QStringLiteral("nimboForecastLaboratoryHost"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }

    // Deletes the child widgets by hand because members are destroyed before the QWidget base.
    // Left to the base destructor, the screen would be deleted after m_viewModel was already gone,
    // while still holding a reference to it.
    ~NimboForecastLaboratoryHostView() override
    {
        // The screen observes the view model: it goes first.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

protected:
    // A later show finds m_viewModel set and keeps the same model and screen, so hiding and
    // showing the host does not reset them.
    void showEvent(QShowEvent* event) override
    {
        if (!m_viewModel) {
            m_viewModel = std::make_unique<NimboLabViewModel>(m_client);
            // Having the host as parent makes the screen a direct child, which is what the
            // destructor looks for.
            layout()->addWidget(new NimboForecastLaboratoryView(*m_viewModel, true, this));
        }
        QWidget::showEvent(event);
    }

private:
    // Declared before the client because members are destroyed in reverse order: view model, then
    // client, then transport.
    std::shared_ptr<HttpTransport> m_transport; // kept for the client's lifetime
    std::shared_ptr<NimboLabServicing> m_client;
    std::unique_ptr<NimboLabViewModel> m_viewModel;
};

} // namespace

// The title doubles as the tab's id in the section strip, so two sections must not share one, and
// changing a title changes the id too.
QString NimboForecastLaboratoryView::sectionTitle(Section section)
{
    switch (section) {
    case Section::analysis:
        return QStringLiteral("Analysis & Charts");
    case Section::estimators:
        return QStringLiteral("Estimators & Overlays");
    case Section::diagnostics:
        return QStringLiteral("Provenance & Diagnostics");
    }
    return QString();
}

// Inverse of sectionTitle(), by exact comparison: "Estimators & Overlays" gives
// Section::estimators, while a text that differs even in case gives nullopt.
std::optional<NimboForecastLaboratoryView::Section>
NimboForecastLaboratoryView::sectionFromTitle(const QString& title)
{
    for (const Section section : allSections)
        if (sectionTitle(section) == title)
            return section;
    return std::nullopt;
}

// The column fills from the top down, so the toolbar and its rule go in before showSection()
// appends the section. The three calls at the end set the starting state, since the signals
// connected above them report later changes alone.
NimboForecastLaboratoryView::NimboForecastLaboratoryView(NimboLabViewModel& viewModel,
                                                         bool showsInspector, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel),
      m_banner(new ConsoleBannerBar(QString(), ConsoleTheme::emerald(), QString(), this)),
      m_column(new QVBoxLayout(this))
{
    Q_UNUSED(showsInspector); // the inspector is reached through the section strip
    setObjectName(QStringLiteral("nimboForecastLaboratoryRoot"));
    m_banner->setObjectName(QStringLiteral("nimboBanner"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    buildToolbar(m_column);
    auto* toolbarRule = new ConsoleRule(Qt::Horizontal, this);
    m_column->addWidget(toolbarRule);
    (new ConsoleBannerArea(this, toolbarRule))->addBanner(m_banner);

    connect(&m_viewModel, &NimboLabViewModel::errorBannerChanged, this,
            &NimboForecastLaboratoryView::showBanner);
    connect(&m_viewModel, &NimboLabViewModel::statusBannerChanged, this,
            &NimboForecastLaboratoryView::showBanner);
    // The three signals can share one loop because their member pointers have the same type; a
    // signal with another signature would need its own connect.
    for (auto signal :
         {&NimboLabViewModel::selectedHorizonChanged,
          &NimboLabViewModel::useCalibratedIntervalsChanged, &NimboLabViewModel::isLoadingChanged})
        connect(&m_viewModel, signal, this, &NimboForecastLaboratoryView::showControls);
    showBanner();
    showControls();
    showSection();
}

// Returns a widget without a parent, which the caller has to take over. The screen inside it
// refers to the laboratory's own view model, so the laboratory must outlive the widget.
QWidget* makeLaboratoryScreen(NimboForecastLaboratory& laboratory)
{
    auto* workspace = new QWidget;
    workspace->setObjectName(QStringLiteral("nimboForecastWorkspace"));
    auto* column = new QVBoxLayout(workspace);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new NimboForecastLaboratoryView(laboratory.viewModel(), true, workspace));
    return workspace;
}

// Creates the controls first and connects them near the end. Their values come from
// showControls(), which the constructor calls afterwards.
void NimboForecastLaboratoryView::buildToolbar(QVBoxLayout* column)
{
    auto* bar = new ConsoleModuleControlBar(this);
    bar->setObjectName(QStringLiteral("nimboToolbar"));

    QList<ConsoleSegmentedTab> sectionTabs;
    for (const Section section : allSections)
        sectionTabs.append({sectionTitle(section), sectionTitle(section), sectionSymbol(section)});
    m_sections = new ConsoleSegmentedTabStrip(sectionTabs, sectionTitle(m_activeSection));
    m_sections->setObjectName(QStringLiteral("nimboModuleSectionPicker"));
    ConsoleScreenMemory::keepChoice(*m_sections);
    bar->addLeading(m_sections);

    QList<ConsoleSegmentedTab> horizonTabs;
    for (const auto& [sessions, label] : horizons)
        horizonTabs.append({QString::number(sessions), label, QString()});
    // Starts with no tab selected; showControls() selects the model's horizon.
    m_horizon = new ConsoleSegmentedTabStrip(horizonTabs, QString());
    m_horizon->setObjectName(QStringLiteral("nimboHorizonPicker"));
    m_horizon->setAccessibleName(QStringLiteral("Horizon"));
    bar->addTrailing(m_horizon);

    m_calibration = new QCheckBox(QStringLiteral("OOS Conformal Fan"));
    m_calibration->setObjectName(QStringLiteral("nimboCalibrationToggle"));
    m_calibration->setFont(ConsoleFont::control());
    bar->addTrailing(m_calibration);

    m_busy = new ConsoleBusyIndicator;
    m_busy->setObjectName(QStringLiteral("nimboBusyIndicator"));
    bar->addShrinkingTrailing(m_busy);

    m_export = new QToolButton;
    m_export->setObjectName(QStringLiteral("nimboExportMenu"));
    m_export->setText(QStringLiteral("Export"));
    m_export->setFont(ConsoleFont::control());
    m_export->setIcon(ConsoleSymbol::tintedIcon(QStringLiteral("square.and.arrow.up"),
                                                ConsoleTheme::primaryInk()));
    m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_export->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_export);
    menu->setObjectName(QStringLiteral("nimboExportMenuItems"));
    // Adds one save action for each export format. The lambda copies the format, because the loop
    // variable is gone by the time the action is triggered.
    for (const NimboExportFormat format : NimboExportFormats::allCases) {
        QAction* save = menu->addAction(ConsoleActionText::literal(
            QStringLiteral("Save ") + NimboExportFormats::displayName(format) + u'\u2026'));
        save->setObjectName(QStringLiteral("nimboExport_") + NimboExportFormats::rawValue(format));
        connect(save, &QAction::triggered, this,
                [this, format] { m_viewModel.presentSaveExportPanel(format); });
    }
    menu->addSeparator();
    QAction* copy = menu->addAction(QStringLiteral("Copy SHA-256 Digest"));
    copy->setObjectName(QStringLiteral("nimboCopyDigest"));
    connect(copy, &QAction::triggered, this, [this] { m_viewModel.copyDigestToPasteboard(); });
    m_export->setMenu(menu);
    bar->addTrailing(m_export);

    connect(m_sections, &ConsoleSegmentedTabStrip::tabActivated, this,
            &NimboForecastLaboratoryView::onSectionActivated);
    // The id is the session count as text, so "5" reaches the model as 5. The strip's selection is
    // then confirmed by showControls() when the model reports the change.
    connect(m_horizon, &ConsoleSegmentedTabStrip::tabActivated, this,
            [this](const QString& id) { m_viewModel.setSelectedHorizon(id.toLongLong()); });
    // Uses clicked, not toggled: Qt does not emit clicked for setChecked(), so showControls() can
    // update the box without sending the value back to the model.
    connect(m_calibration, &QCheckBox::clicked, &m_viewModel,
            &NimboLabViewModel::setUseCalibratedIntervals);
    column->addWidget(bar);
}

// Ignores an unknown id and the section already in front. Without the second test, activating the
// current tab would rebuild its widget and lose whatever state that widget holds.
void NimboForecastLaboratoryView::onSectionActivated(const QString& id)
{
    const auto section = sectionFromTitle(id);
    if (!section || *section == m_activeSection)
        return;
    m_activeSection = *section;
    showSection();
}

// Sections are built afresh on each switch and not kept, so anything that must survive a switch
// belongs in the view model. m_activeSection has to be set before the call; on the first call
// m_section is null and there is nothing to retire.
void NimboForecastLaboratoryView::showSection()
{
    m_sections->setSelection(sectionTitle(m_activeSection));
    if (m_section) {
        // Takes the keyboard focus away from a widget inside the outgoing section before that
        // section is retired.
        QWidget* focused = QApplication::focusWidget();
        if (focused && m_section->isAncestorOf(focused))
            focused->clearFocus();
        ConsoleLayouts::retire(m_section);
    }
    switch (m_activeSection) {
    case Section::analysis:
        m_section = new NimboAnalysisStage(m_viewModel, this);
        break;
    case Section::estimators:
        m_section = new NimboEstimatorRail(m_viewModel, this);
        break;
    case Section::diagnostics:
        m_section = new NimboDiagnosticInspector(m_viewModel, this);
        break;
    }
    // The stretch of 1 gives the section the height that the toolbar and the rule leave over.
    m_column->addWidget(m_section, 1);
}

// Runs for a change of either banner and reads both again, so a status still set in the model
// appears once the error is cleared. With neither set, the old text stays in the bar and the bar
// is hidden.
void NimboForecastLaboratoryView::showBanner()
{
    NimboLabViewModel& model = m_viewModel;
    if (const std::optional<QString>& error = model.errorBanner()) {
        m_banner->setSymbolName(QStringLiteral("exclamationmark.octagon.fill"));
        m_banner->setTint(ConsoleTheme::crimson());
        m_banner->setText(*error);
        m_banner->setDetails(model.errorDetails());
        // Dismissing clears the model's value and does not touch the bar; the bar follows through
        // the model's change signal.
        m_banner->setDismissAction([&model] { model.setErrorBanner(std::nullopt); });
    } else if (const std::optional<QString>& status = model.statusBanner()) {
        m_banner->setSymbolName(QStringLiteral("checkmark.circle.fill"));
        m_banner->setTint(ConsoleTheme::emerald());
        m_banner->setText(*status);
        // Clears the details that an earlier error may have left in the shared bar.
        m_banner->setDetails(QString());
        m_banner->setDismissAction([&model] { model.setStatusBanner(std::nullopt); });
    }
    m_banner->setVisible(model.errorBanner() || model.statusBanner());
}

// Copies model state to the controls, whichever of the three signals arrived. The horizon is
// turned into the same text that buildToolbar() used for the tab ids, so 21 selects "21".
void NimboForecastLaboratoryView::showControls()
{
    m_horizon->setSelection(QString::number(m_viewModel.selectedHorizon()));
    m_calibration->setChecked(m_viewModel.useCalibratedIntervals());
    m_busy->setVisible(m_viewModel.isLoading());
}

namespace NimboConsoleIntegration {

// The client is built on a reference to the transport, so the transport comes first and the host
// is handed both to keep. The returned host has no parent, and its caller has to take it over.
QWidget* makeWorkspaceView(const std::optional<QString>& apiBaseURL,
                           std::function<std::optional<QString>()> authTokenProvider)
{
    auto transport = std::make_shared<HttpTransport>();
    auto client = std::make_shared<NimboLabHTTPClient>(*transport, apiBaseURL, true,
                                                       std::move(authTokenProvider));
    return new NimboForecastLaboratoryHostView(std::move(client), std::move(transport));
}

} // namespace NimboConsoleIntegration
