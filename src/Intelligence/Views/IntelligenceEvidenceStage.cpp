/*
 * Lays out the latest answer's observed facts, modeled facts, limitations and citations as two
 * panels, or a placeholder when there is no turn. rebuild() is the centre: it retires the old
 * content and builds a new tree from the view model's latest turn. It runs on turnsChanged, but
 * while the stage is hidden it just marks the content stale, and showEvent() catches up later. The
 * builder methods keep no state and parent what they make to the widget passed in. The view model
 * is held by reference and must outlive the stage.
 */
#include "Intelligence/Views/IntelligenceEvidenceStage.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleBorderlessButton.h"
#include "Design/ConsoleEyebrow.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceTexts.h"
#include "Intelligence/NativeIntelligenceViewModel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int stageInset = 22;
constexpr int stageSpacing = 18;
// A wider stage leaves the surplus to the stretches on both sides: at 1400 pixels the column takes
// 1180 and 110 remain on the left and on the right.
constexpr int maximumColumnWidth = 1180;
constexpr int unavailableMinimumHeight = 340;
constexpr qreal unavailableSymbolPoints = 34;
constexpr int listSpacing = 6;
constexpr int itemSpacing = 8;
constexpr int panelSpacing = 14;
constexpr int citationSpacing = 10;
constexpr int citationInset = 12;
constexpr int citationTextSpacing = 3;
constexpr qreal citationCornerRadius = 6;

// Builds one titled list, with a bullet and a text per item. The widgets are parented to the list
// because a row is just a layout, and a layout cannot be a widget's parent.
QWidget* epistemicList(const QString& title, const QStringList& items, const QString& emptyNote,
                       const ConsoleColor& tint, QWidget* parent)
{
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(listSpacing);
    column->addWidget(new ConsoleEyebrow(title, tint, list));
    // An empty list keeps its heading and explains itself with the note, so the reader can tell
    // "nothing reported" from a missing section.
    if (items.isEmpty()) {
        auto* note = new ConsoleTextLabel(emptyNote, ConsoleFont::secondary(),
                                          ConsoleTheme::secondaryInk(), list);
        note->setObjectName(QStringLiteral("epistemicEmptyNote"));
        column->addWidget(note);
        return list;
    }
    for (const QString& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(itemSpacing);
        auto* bullet =
            new ConsoleTextLabel(QStringLiteral("\u2022"), ConsoleFont::body(), tint, list);
        // The bullet is held to one uncut line, since the text beside it claims the spare width of
        // the row.
        bullet->setMaximumLineCount(1);
        bullet->setAllowsTruncation(false);
        auto* text =
            new ConsoleTextLabel(item, ConsoleFont::body(), ConsoleTheme::primaryInk(), list);
        text->setObjectName(QStringLiteral("epistemicItem"));
        // Top alignment keeps the bullet beside the first line when the item wraps over several.
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(text, 1, Qt::AlignTop);
        column->addLayout(row);
    }
    return list;
}

} // namespace

IntelligenceEvidenceStage::IntelligenceEvidenceStage(NativeIntelligenceViewModel& viewModel,
                                                     QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("epistemicAndCitationsStage"));
    auto* centring = new QHBoxLayout(this);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(maximumColumnWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(stageInset, stageInset, stageInset, stageInset);
    m_column->setSpacing(stageSpacing);
    // This stretch stays for the life of the stage and takes the spare height, which keeps the
    // content at the top. rebuild() inserts above it.
    m_column->addStretch(1);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    connect(&m_viewModel, &NativeIntelligenceViewModel::turnsChanged, this,
            &IntelligenceEvidenceStage::rebuild);
    // The stage is not visible during construction, so this call just sets m_stale. The first
    // build happens in showEvent().
    rebuild();
}

// Qt marks a widget visible before it delivers the show event, so isVisible() is already true when
// rebuild() asks, and the build goes through.
void IntelligenceEvidenceStage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without this test, returning to the tab or restoring a minimised window would lay out an
    // unchanged turn again.
    if (m_stale)
        rebuild();
}

// Replaces the whole content rather than updating it in place. Several turns arriving while the
// stage is hidden cost a single build when it is next shown.
void IntelligenceEvidenceStage::rebuild()
{
    // Hundreds of citations cost a moment to lay out: the tab is built when it is looked at.
    m_stale = !isVisible();
    if (m_stale)
        return;
    // m_content is null until the first build. Afterwards the old tree has to go before the
    // pointer is overwritten, or both would stand in the column.
    if (m_content) {
        ConsoleLayouts::retire(m_content);
    }
    QWidget* parent = m_column->parentWidget();
    m_content = new QWidget(parent);
    auto* panels = new QVBoxLayout(m_content);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(stageSpacing);
    // This is the check that the two panel builders rely on, as they dereference latestTurn()
    // without testing it.
    if (!m_viewModel.latestTurn()) {
        panels->addWidget(buildUnavailable(m_content));
    } else {
        panels->addWidget(buildEpistemicPanel(m_content));
        panels->addWidget(buildCitationsPanel(m_content));
    }
    // Index 0 places the content above the lasting stretch. Appending it would put it below, at
    // the bottom of the stage.
    m_column->insertWidget(0, m_content);
    // A child created under a parent that is already on screen starts hidden, so it has to be
    // shown explicitly.
    m_content->show();
}

// Equal stretches above and below the symbol and texts centre them vertically within the minimum
// height of 340.
QWidget* IntelligenceEvidenceStage::buildUnavailable(QWidget* parent)
{
    auto* unavailable = new QWidget(parent);
    unavailable->setObjectName(QStringLiteral("noActiveTurn"));
    unavailable->setMinimumHeight(unavailableMinimumHeight);
    auto* column = new QVBoxLayout(unavailable);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new ConsoleSymbolView(QStringLiteral("checkmark.shield"),
                                            ConsoleTheme::secondaryInk(), unavailableSymbolPoints,
                                            unavailable),
                      0, Qt::AlignHCenter);
    auto* title =
        new ConsoleTextLabel(QStringLiteral("No Active Intelligence Turn"),
                             ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), unavailable);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(title);
    auto* description = new ConsoleTextLabel(
        QStringLiteral("Submit a question in Conversation & Exhibits to inspect its observed vs. "
                       "modeled epistemic breakdown and citations."),
        ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), unavailable);
    description->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(description);
    column->addStretch(1);
    return unavailable;
}

// Must be called with a latest turn present. The response is read while the panel is built, and
// nothing connected here refers to it later.
QWidget* IntelligenceEvidenceStage::buildEpistemicPanel(QWidget* parent)
{
    const IntelligenceResponse& r = m_viewModel.latestTurn()->response;
    auto* panel = new ConsolePanelCard(
        QStringLiteral("Epistemic Separation"),
        IntelligenceTexts::dataBoundaryEyebrow(r.dataBoundary),
        r.inferenceUsed ? QStringLiteral("Grounded Narration") : QStringLiteral("Deterministic"),
        r.inferenceUsed ? ConsoleTheme::electricBlue() : ConsoleTheme::emerald(), parent);
    panel->setObjectName(QStringLiteral("epistemicPanel"));
    QWidget* content = panel->contentArea();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(panelSpacing);
    column->addWidget(
        epistemicList(QStringLiteral("Observed Facts"), r.observedFacts,
                      QStringLiteral("No live exchange observations attached to this turn."),
                      ConsoleTheme::emerald(), content));
    // The rules can be added unconditionally because epistemicList() returns a visible section
    // even for an empty list.
    column->addWidget(new ConsoleRule(content));
    column->addWidget(epistemicList(QStringLiteral("Modeled Facts (Theoretical BSM)"),
                                    r.modeledFacts,
                                    QStringLiteral("No theoretical option model outputs attached."),
                                    ConsoleTheme::electricBlue(), content));
    column->addWidget(new ConsoleRule(content));
    column->addWidget(epistemicList(QStringLiteral("Limitations & Caveats"), r.limitations,
                                    QStringLiteral("None reported."), ConsoleTheme::slateViolet(),
                                    content));
    return panel;
}

// Needs a latest turn, like buildEpistemicPanel(). Citations appear in the order of the response,
// without sorting or removing duplicates.
QWidget* IntelligenceEvidenceStage::buildCitationsPanel(QWidget* parent)
{
    const IntelligenceResponse& r = m_viewModel.latestTurn()->response;
    auto* panel = new ConsolePanelCard(QStringLiteral("Citations & References"),
                                       IntelligenceTexts::citationsEyebrow(r.citations.size()),
                                       QString(), ConsoleTheme::signalCyan(), parent);
    panel->setObjectName(QStringLiteral("citationsPanel"));
    QWidget* content = panel->contentArea();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(citationSpacing);
    // The panel is returned early with a note, while its heading still carries the eyebrow made
    // from a count of zero.
    if (r.citations.isEmpty()) {
        column->addWidget(new ConsoleTextLabel(
            QStringLiteral("No external citations were attached to the latest turn."),
            ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), content));
        return panel;
    }
    for (const IntelligenceCitation& citation : r.citations) {
        auto* row = new ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(), citationCornerRadius,
                                             content);
        row->setObjectName(QStringLiteral("citationRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(citationInset, citationInset, citationInset, citationInset);
        layout->setSpacing(citationInset);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(citationTextSpacing);
        auto* title = new ConsoleTextLabel(QString(), ConsoleFont::sectionTitle(),
                                           ConsoleTheme::primaryInk(), row);
        title->setTitleText(citation.title);
        title->setObjectName(QStringLiteral("citationTitle"));
        auto* source =
            new ConsoleTextLabel(IntelligenceTexts::citationSourceLine(citation),
                                 ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), row);
        source->setObjectName(QStringLiteral("citationSource"));
        texts->addWidget(title);
        texts->addWidget(source);
        // The texts take the spare width, which pushes the button, where there is one, to the
        // right edge of the row.
        layout->addLayout(texts, 1);
        // A citation that yields no address still gets its row with title and source, but no
        // button.
        if (const std::optional<QUrl> address = citation.secureReferenceURL()) {
            auto* link = new ConsoleBorderlessButton(QStringLiteral("Open Reference"),
                                                     ConsoleFont::control(), row);
            link->setObjectName(QStringLiteral("openReferenceButton"));
            link->setColor(ConsoleTheme::electricBlue());
            link->setCursor(Qt::PointingHandCursor);
            // The tooltip lets the reader see the full address before opening it.
            ConsolePlainText::setToolTip(*link, address->toString());
            // The address is captured by value because the optional ends with this block, and the
            // turn may be replaced before a click. With the button as context, the connection goes
            // away when the button is destroyed.
            connect(link, &QAbstractButton::clicked, link,
                    [address = *address] { QDesktopServices::openUrl(address); });
            layout->addWidget(link, 0, Qt::AlignVCenter);
        }
        column->addWidget(row);
    }
    return panel;
}
