/*
 * Builds the laboratory's central page (control strip, notice, summary tiles, chart area) and
 * keeps it in step with the view model. Input goes one way: a handler turns the picked id into a
 * value and hands it to the view model, whose change signals then run the show functions, each
 * redrawing its own part from the current state. The page keeps no copy of the analysis. Widths
 * are fitted again at every resize, and charts are built only for the chosen tab.
 */
#include "NimboLaboratory/Views/NimboAnalysisStage.h"

#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "Design/SurfaceFill.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "NimboLaboratory/Views/NimboCalibrationReliabilityView.h"
#include "NimboLaboratory/Views/NimboChartKit.h"
#include "NimboLaboratory/Views/NimboCompetingEstimatorsView.h"
#include "NimboLaboratory/Views/NimboRegimeAndReversionView.h"
#include "NimboLaboratory/Views/NimboTrajectoryFanChart.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The raw value serves as the tab's id, which onModeActivated turns back into a mode; the empty
// last field leaves the tab without a symbol.
QList<ConsoleSegmentedTab> modeTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (const NimboLabMode mode : NimboLabModes::allCases)
        tabs.append({NimboLabModes::rawValue(mode), NimboLabModes::displayName(mode), QString()});
    return tabs;
}

// Without symbols the image field stays empty, and fitStageTabs relies on that to tell which of
// the two forms the strip shows.
QList<ConsoleSegmentedTab> stageTabs(bool withSymbols = true)
{
    QList<ConsoleSegmentedTab> tabs;
    for (const NimboLaboratoryTab tab : NimboLaboratoryTabs::allCases)
        tabs.append({NimboLaboratoryTabs::rawValue(tab), NimboLaboratoryTabs::title(tab),
                     withSymbols ? NimboLaboratoryTabs::systemImage(tab) : QString()});
    return tabs;
}

// Used both for the layout margins and for the room worked out in fitCaption and fitStageTabs; a
// margin changed without these constants would make those widths wrong.
constexpr int stageInset = 22;
constexpr int stripPaddingX = 14;

// The dataset picker leaves the wheel to the stage: a wheel turned to scroll past it must not
// pick another dataset, each pick being a request to the service.
class DatasetPicker : public QComboBox
{
protected:
    // An ignored event goes on to the parent widget, so the page scrolls even with the pointer
    // over the picker.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

NimboAnalysisStage::NimboAnalysisStage(NimboLabViewModel& viewModel, QWidget* parent)
    : ConsoleScrollPage(parent), m_viewModel(viewModel),
      m_modePicker(new ConsoleSegmentedTabStrip(modeTabs(), QString())),
      m_datasetPicker(new DatasetPicker), m_symbolGroup(new QWidget), m_symbolField(new QLineEdit),
      m_analyzeButton(
          new ConsoleProminentButton(QStringLiteral("Analyze"), ConsoleTheme::electricBlue())),
      m_caption(
          new ConsoleTextLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk())),
      m_notice(new ConsoleBannerBar(QString(), ConsoleTheme::electricBlue(), QString())),
      m_tabs(new ConsoleSegmentedTabStrip(stageTabs(), QString())), m_stageColumn(new QVBoxLayout)
{
    setObjectName(QStringLiteral("nimboAnalysisStage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_modePicker->setObjectName(QStringLiteral("nimboModePicker"));
    ConsoleFocus::setRole(*m_modePicker, ConsoleFocus::ControlRole::sends);
    m_modePicker->setAccessibleName(QStringLiteral("Mode"));
    m_datasetPicker->setObjectName(QStringLiteral("nimboDatasetPicker"));
    ConsoleFocus::setRole(*m_datasetPicker, ConsoleFocus::ControlRole::sends);
    m_datasetPicker->setAccessibleName(QStringLiteral("Dataset"));
    m_datasetPicker->setFixedWidth(245);
    // Each item carries its dataset's raw value as data. Selection and lookup go by that value, so
    // neither the titles nor the order of the items matters to them.
    for (const NimboDatasetID dataset : NimboDatasetIDs::allCases)
        m_datasetPicker->addItem(NimboDatasetIDs::shortTitle(dataset),
                                 NimboDatasetIDs::rawValue(dataset));
    m_symbolField->setObjectName(QStringLiteral("nimboSymbolField"));
    m_symbolField->setPlaceholderText(QStringLiteral("Symbol"));
    m_symbolField->setFont(ConsoleFont::numericReadout());
    m_symbolField->setFixedWidth(96);
    m_analyzeButton->setObjectName(QStringLiteral("nimboAnalyzeButton"));
    ConsoleFocus::setRole(*m_analyzeButton, ConsoleFocus::ControlRole::sends);
    m_analyzeButton->setFont(ConsoleFont::control());
    m_caption->setObjectName(QStringLiteral("nimboActiveEstimatorCaption"));
    m_caption->setMaximumLineCount(1);
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tabs->setObjectName(QStringLiteral("nimboStageTabPicker"));
    // Measured here, while the strip still has its symbols. Once fitStageTabs has taken them away
    // the size hint would be that of the narrow form and could not tell when the symbols fit
    // again.
    m_fullTabsWidth = m_tabs->sizeHint().width();

    auto* symbolRow = new QHBoxLayout(m_symbolGroup);
    symbolRow->setContentsMargins(0, 0, 0, 0);
    symbolRow->setSpacing(8);
    symbolRow->addWidget(m_symbolField);
    symbolRow->addWidget(m_analyzeButton);

    auto* strip = new ConsoleBorderedPlate(ConsoleTheme::surfacePrimary(), 8);
    strip->setObjectName(QStringLiteral("nimboDatasetAndModeStrip"));
    // The caption moves under the pickers, at the trailing edge, when the strip is narrow.
    auto* stripRow = new ConsoleWrappingRowLayout(12, 12, strip);
    stripRow->setContentsMargins(stripPaddingX, 10, stripPaddingX, 10);
    stripRow->addWidget(m_modePicker);
    stripRow->addWidget(m_datasetPicker);
    stripRow->addWidget(m_symbolGroup);
    stripRow->addTrailingWidget(m_caption);

    // Under the strip, so the pickers above it never move when it comes or goes.
    m_notice->setObjectName(QStringLiteral("nimboAnalysisNotice"));
    m_notice->setShape(ConsoleBannerBar::Shape::card);

    auto* ribbon = new QHBoxLayout;
    ribbon->setSpacing(12);
    // Equal stretch gives the tiles equal shares of the width. showRibbon fills them by position,
    // so their order in m_tiles is the order on screen.
    for (int i = 0; i < 4; ++i) {
        auto* tile = new ConsoleMetricTile;
        tile->setObjectName(QStringLiteral("nimboSummaryTile%1").arg(i + 1));
        m_tiles.append(tile);
        ribbon->addWidget(tile, 1);
    }

    auto* tabRow = new QHBoxLayout;
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    // The tab row goes in first and stays; showChartSlot appends the current chart area below it.
    m_stageColumn->setSpacing(14);
    m_stageColumn->addLayout(tabRow);

    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    content->setObjectName(QStringLiteral("nimboCentralStage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(stageInset, stageInset, stageInset, stageInset);
    column->setSpacing(18);
    column->addWidget(strip);
    column->addWidget(m_notice);
    column->addLayout(ribbon);
    column->addLayout(m_stageColumn);
    // Takes up the spare height, so a page shorter than the window stays at the top.
    column->addStretch(1);
    setWidget(content);

    connect(m_modePicker, &ConsoleSegmentedTabStrip::tabActivated, this,
            &NimboAnalysisStage::onModeActivated);
    // activated comes only from a user's choice, not from setCurrentIndex, but also when the same
    // item is chosen again; the handler filters that case.
    connect(m_datasetPicker, &QComboBox::activated, this, &NimboAnalysisStage::onDatasetActivated);
    // textEdited, unlike textChanged, is not emitted by setText, so text written back by
    // showControls does not return to the view model as input.
    connect(m_symbolField, &QLineEdit::textEdited, &m_viewModel,
            &NimboLabViewModel::setSymbolInput);
    // The view model applies the outcome itself; the task finishes on its own.
    connect(m_symbolField, &QLineEdit::returnPressed, this,
            [this] { m_viewModel.refreshAnalysis(); });
    connect(m_analyzeButton, &QAbstractButton::clicked, this,
            [this] { m_viewModel.refreshAnalysis(); });
    connect(m_tabs, &ConsoleSegmentedTabStrip::tabActivated, this,
            &NimboAnalysisStage::onTabActivated);

    // The analysis and the primary estimator belong here because the caption names the estimator
    // behind the forecast, which can change with either.
    for (auto signal : {&NimboLabViewModel::modeChanged, &NimboLabViewModel::datasetIdChanged,
                        &NimboLabViewModel::symbolInputChanged, &NimboLabViewModel::analysisChanged,
                        &NimboLabViewModel::primaryEstimatorChanged})
        connect(&m_viewModel, signal, this, &NimboAnalysisStage::showControls);
    // These are the inputs of the ribbon's tiles; a tile that comes to depend on another property
    // needs that property's signal here too.
    for (auto signal :
         {&NimboLabViewModel::analysisChanged, &NimboLabViewModel::primaryEstimatorChanged,
          &NimboLabViewModel::selectedHorizonChanged,
          &NimboLabViewModel::useCalibratedIntervalsChanged})
        connect(&m_viewModel, signal, this, &NimboAnalysisStage::showRibbon);
    connect(&m_viewModel, &NimboLabViewModel::isLoadingChanged, this,
            &NimboAnalysisStage::showLoading);
    connect(&m_viewModel, &NimboLabViewModel::analysisNoticeChanged, this,
            &NimboAnalysisStage::showNotice);
    connect(&m_viewModel, &NimboLabViewModel::selectedTabChanged, this,
            &NimboAnalysisStage::showChartSlot);
    // The connections bring only later changes, so every part is drawn once from the present
    // state. Drawing the ribbon asks for the analysis, so an opening fixture not yet in memory is
    // read by this point.
    showControls();
    showRibbon();
    showLoading();
    showNotice();
    showChartSlot();
}

void NimboAnalysisStage::resizeEvent(QResizeEvent* event)
{
    // Both fits measure the viewport, so they follow once the base class has handled the new size.
    ConsoleScrollPage::resizeEvent(event);
    fitStageTabs();
    fitCaption();
}

void NimboAnalysisStage::fitCaption()
{
    // A long estimator name never widens the strip (and the page with it): the caption ends in
    // "…" within the strip's width and tells the whole name in its tooltip.
    const int room = viewport()->width() - 2 * stageInset - 2 * stripPaddingX;
    // A viewport 800 wide leaves 800 - 44 - 28 = 728 for the caption. Below 72 the result is
    // negative, which is no valid maximum width, hence the floor of 0.
    m_caption->setMaximumWidth(std::max(0, room));
    // Set even when the caption fits: the empty text then replaces the full name left over from a
    // longer caption.
    ConsolePlainText::setToolTip(
        *m_caption, m_caption->sizeHint().width() > room ? m_caption->text() : QString());
}

void NimboAnalysisStage::fitStageTabs()
{
    // At the smallest window the four tabs fit only without their symbols.
    const int room = viewport()->width() - 2 * stageInset;
    const bool withSymbols = m_fullTabsWidth <= room;
    // The first tab's symbol tells the form on show. When it is already the right one nothing is
    // rebuilt, so dragging the window edge replaces the tabs only on crossing the threshold.
    if (withSymbols == !m_tabs->tabs().first().systemImage.isEmpty())
        return;
    // Carried over the replacement, so the tab whose chart is on display stays marked.
    const QString selection = m_tabs->selection();
    m_tabs->setTabs(stageTabs(withSymbols));
    m_tabs->setSelection(selection);
}

void NimboAnalysisStage::onModeActivated(const QString& id)
{
    const auto mode = NimboLabModes::fromRawValue(id);
    // selectMode queues a request on its own, so activating the mode already set must not reach
    // it.
    if (mode && *mode != m_viewModel.mode())
        m_viewModel.selectMode(*mode);
}

void NimboAnalysisStage::onDatasetActivated(int index)
{
    const auto dataset = NimboDatasetIDs::fromRawValue(m_datasetPicker->itemData(index).toString());
    // As with the mode, choosing the current dataset again sends nothing.
    if (dataset && *dataset != m_viewModel.datasetId())
        m_viewModel.selectDataset(*dataset);
}

void NimboAnalysisStage::onTabActivated(const QString& id)
{
    // No comparison is needed here: the setter signals only a real change, and a tab switch only
    // selects which charts are shown.
    if (const auto tab = NimboLaboratoryTabs::fromRawValue(id))
        m_viewModel.setSelectedTab(*tab);
}

void NimboAnalysisStage::showControls()
{
    // Live equity is asked for by symbol and the other modes by dataset, so exactly one of the two
    // inputs is visible.
    const bool live = m_viewModel.mode() == NimboLabMode::liveEquity;
    m_modePicker->setSelection(NimboLabModes::rawValue(m_viewModel.mode()));
    {
        // Keeps the picker's own change signals quiet while it follows the view model. An id that
        // is not among the items would give index -1, which shows no selection.
        const QSignalBlocker blocker(m_datasetPicker);
        m_datasetPicker->setCurrentIndex(
            m_datasetPicker->findData(NimboDatasetIDs::rawValue(m_viewModel.datasetId())));
    }
    // Each keystroke comes back here through symbolInputChanged. Setting the same text again would
    // send the cursor to the end, so someone correcting the middle of a symbol would lose their
    // place.
    if (m_symbolField->text() != m_viewModel.symbolInput()) {
        const QSignalBlocker blocker(m_symbolField);
        m_symbolField->setText(m_viewModel.symbolInput());
    }
    m_datasetPicker->setVisible(!live);
    m_symbolGroup->setVisible(live);
    m_caption->setText(NimboLabScreenTexts::activeEstimatorCaption(m_viewModel.forecastSource(),
                                                                   m_viewModel.primaryEstimator()));
    // The new text may be longer or shorter than the last, so the tooltip has to be decided again
    // even though the width is unchanged.
    fitCaption();
}

void NimboAnalysisStage::showRibbon()
{
    // Each selection is read once per rendering and shared by the tiles.
    const QList<NimboLabScreenTexts::Tile> tiles = NimboLabScreenTexts::ribbonTiles(
        m_viewModel.selectedHorizon(), m_viewModel.useCalibratedIntervals(),
        m_viewModel.forecastSource(), m_viewModel.activeHorizonDetail(),
        m_viewModel.activeDisagreement(), m_viewModel.analysis());
    // Stops at the shorter of the two lists; a tile without a counterpart keeps what it showed
    // before.
    for (qsizetype i = 0; i < tiles.size() && i < m_tiles.size(); ++i) {
        m_tiles[i]->setLabel(tiles[i].label);
        m_tiles[i]->setValue(tiles[i].value);
        m_tiles[i]->setDetail(tiles[i].detail);
        m_tiles[i]->setTint(nimboTintColor(tiles[i].tint));
    }
}

void NimboAnalysisStage::showNotice()
{
    const auto notice = m_viewModel.analysisNotice();
    m_notice->setVisible(notice.has_value());
    // The hidden bar may keep its old text, since everything is set anew before a later notice is
    // read.
    if (!notice)
        return;
    m_notice->setText(notice->text);
    m_notice->setDetails(notice->details);
    m_notice->setSymbolName(notice->warning ? QStringLiteral("exclamationmark.triangle.fill")
                                            : QStringLiteral("info.circle.fill"));
    m_notice->setTint(notice->warning ? ConsoleTheme::violetSoft() : ConsoleTheme::electricBlue());
}

void NimboAnalysisStage::showLoading()
{
    // Only the button follows the busy state. Return in the symbol field can still start a newer
    // refresh, and the view model then applies just the newest one's outcome.
    m_analyzeButton->setEnabled(!m_viewModel.isLoading());
}

void NimboAnalysisStage::showChartSlot()
{
    // Marks the tab first, since the change may have come from elsewhere than a click on the
    // strip. A new analysis does not run this function, so the chart area is not rebuilt for it.
    m_tabs->setSelection(NimboLaboratoryTabs::rawValue(m_viewModel.selectedTab()));
    if (m_chartSlot) {
        ConsoleLayouts::retire(m_chartSlot); // the switch may come from inside the old slot
    }
    // Takes the retired slot's place in the member at once, so the next switch retires this one
    // and not the old one again.
    m_chartSlot = new QWidget;
    m_chartSlot->setObjectName(QStringLiteral("nimboChartSlot"));
    auto* column = new QVBoxLayout(m_chartSlot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    switch (m_viewModel.selectedTab()) {
    case NimboLaboratoryTab::trajectoryAndFan:
        // This tab shows two views, the fan chart above the comparison of estimators. The
        // comparison is a separate instance from the one the next tab builds.
        column->addWidget(new NimboTrajectoryFanChart(m_viewModel));
        column->addWidget(new NimboCompetingEstimatorsView(m_viewModel));
        break;
    case NimboLaboratoryTab::competingEstimators:
        column->addWidget(new NimboCompetingEstimatorsView(m_viewModel));
        break;
    case NimboLaboratoryTab::accuracyAndCalibration:
        column->addWidget(new NimboCalibrationReliabilityView(m_viewModel));
        break;
    case NimboLaboratoryTab::regimesAndReversion:
        column->addWidget(new NimboRegimeAndReversionView(m_viewModel));
        break;
    }
    // Lands below the tab row, and the layout gives the slot its parent, which from then on owns
    // it and the charts inside.
    m_stageColumn->addWidget(m_chartSlot);
}
