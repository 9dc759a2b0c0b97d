/*
 * Shows the current valuation as a stack of panels: Greeks, an optional audit, disagreements, and
 * the artifact's digests and actions. A new response, replay result or saved list makes rebuild()
 * throw the whole content away and build it afresh from the view model, so panels hold no state
 * that must be kept in step. Two things change without a rebuild: the loading state, which
 * switches the replay button, and the width, which turns the lower row. Both go through member
 * pointers into the present content, which rebuild() clears before anything else can use them.
 */
#include "ComparativeValuation/Views/ComparativeInspectorColumn.h"

#include "ComparativeValuation/ComparativeScreenTexts.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ComparativeValuation/Views/ComparativeFiguresNoticeBar.h"
#include "ComparativeValuation/Views/ComparativeTones.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainButton.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace ComparativeScreenTexts;

constexpr int columnPadding = 22;
constexpr int columnSpacing = 18;
constexpr int artifactsMinimumWidth = 320;
constexpr int artifactsMaximumWidth = 420;
constexpr int greekColumnSpacing = 24;
constexpr int greekRowSpacing = 10;
// The findings beside the artifacts panel need this much of the column's width; below it the
// panel moves under them.
constexpr int sideBySideMinimumWidth = 790;

// Common maker of the column's labels; an empty name leaves the label without an object name.
ConsoleTextLabel* text(const QString& content, const QFont& font, const ConsoleColor& color,
                       QWidget* parent, const QString& name = QString())
{
    auto* label = new ConsoleTextLabel(content, font, color, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// A label for grids and key-value rows: one line, not truncated, centred vertically whatever
// horizontal alignment is asked for. Callers whose text may be long loosen this afterwards, as the
// Greek's name does.
ConsoleTextLabel* cell(const QString& content, const QFont& font, const ConsoleColor& color,
                       Qt::Alignment alignment, QWidget* parent, const QString& name = QString())
{
    auto* label = text(content, font, color, parent, name);
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// Returns the card and hands its content layout back through `content`, which must not be null.
// That layout sits on the card's contentArea(), so callers make their widgets children of that
// area and not of the card.
ConsolePanelCard* panel(const QString& title, const QString& eyebrow, const QString& badge,
                        const ConsoleColor& tint, const QString& name, QWidget* parent,
                        QVBoxLayout** content, int spacing)
{
    auto* card = new ConsolePanelCard(title, eyebrow, badge, tint, parent);
    card->setObjectName(name);
    *content = new QVBoxLayout(card->contentArea());
    (*content)->setContentsMargins(0, 0, 0, 0);
    (*content)->setSpacing(spacing);
    return card;
}

// A key at the left and its value at the right; a value shown short (a digest's first figures)
// gives `whole` in its tool tip.
QWidget* kvLine(const QString& key, const QString& value, bool mono, const QString& name,
                QWidget* parent, const QString& whole = QString())
{
    // The row's name also names its value: "inputDigestLine" holds a label called
    // "inputDigestLineValue".
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        cell(key, ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), Qt::AlignLeft, row));
    layout->addStretch(1);
    ConsoleTextLabel* shown =
        cell(value, mono ? ConsoleFont::technicalID() : ConsoleFont::secondary(),
             ConsoleTheme::primaryInk(), Qt::AlignRight, row, name + QStringLiteral("Value"));
    // No tool tip when the value is already whole, since it would only repeat what is on show.
    if (!whole.isEmpty() && whole != value)
        ConsolePlainText::setToolTip(*shown, whole);
    layout->addWidget(shown);
    return row;
}

QPushButton* button(const QString& title, const QString& name, QWidget* parent)
{
    // "&" is the text itself, not a keyboard mnemonic.
    auto* result = new QPushButton(QString(title).replace(u'&', QStringLiteral("&&")), parent);
    // The accessible name takes the title with its single ampersand: for "Replay & Verify" the
    // button's text is "Replay && Verify", which Qt draws with one.
    ConsolePlainText::setAccessibleName(*result, title);
    result->setObjectName(name);
    result->setFont(ConsoleFont::control());
    result->setCursor(Qt::PointingHandCursor);
    return result;
}

// One saved artifact: its title at the left, the time it was saved at the right; pressing it
// restores it.
class SavedEntryButton : public ConsolePlainButton
{
public:
    SavedEntryButton(const SavedComparativeArtifactEntry& entry, QWidget* parent)
        : ConsolePlainButton(parent)
    {
        // The title and time are child labels and the button has no text of its own, so its
        // accessible name has to be given.
        ConsolePlainText::setAccessibleName(*this, OutsideText::title(entry.title));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 2);
        // The leading :: reaches the helper above; a plain text() here would find the button's own
        // member of that name.
        auto* title = ::text(QString(), ConsoleFont::secondary(), ConsoleTheme::primaryInk(), this,
                             QStringLiteral("savedEntryTitle"));
        title->setTitleText(entry.title);
        title->setMaximumLineCount(1);
        // The labels cover most of the button; letting the mouse through them makes a press on the
        // title or the time count as a press on the button.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(title, 1);
        auto* time =
            cell(savedTime(entry.savedAt), ConsoleFont::technicalID(), ConsoleTheme::secondaryInk(),
                 Qt::AlignRight, this, QStringLiteral("savedEntryTime"));
        time->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(time);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Nothing is painted at rest. While pressed, the fill goes under the labels, because child
        // widgets are drawn after their parent.
        if (!isDown())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), ConsoleTheme::surfaceRecessed().resolved());
    }
};

} // namespace

// Connects first and then builds once by hand, as the signals report only changes after this
// point. Three of them rebuild everything; loading is kept apart because it concerns one button
// and need not discard the content.
ComparativeInspectorColumn::ComparativeInspectorColumn(ComparativeValuationViewModel& viewModel,
                                                       QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("comparativeInspectorColumn"));
    m_column->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    m_column->setSpacing(0);
    using VM = ComparativeValuationViewModel;
    connect(&m_viewModel, &VM::currentResponseChanged, this, &ComparativeInspectorColumn::rebuild);
    connect(&m_viewModel, &VM::lastReplayChanged, this, &ComparativeInspectorColumn::rebuild);
    connect(&m_viewModel, &VM::savedArtifactsChanged, this, &ComparativeInspectorColumn::rebuild);
    connect(&m_viewModel, &VM::isLoadingChanged, this, &ComparativeInspectorColumn::showLoading);
    rebuild();
}

// Replaces the content as a whole. Without a response it leaves an empty widget in the column and
// all three pointers null, the state that arrangeLowerRow() and showLoading() test for.
void ComparativeInspectorColumn::rebuild()
{
    if (m_content) {
        // A button of the old content may be the one that started this.
        ConsoleLayouts::retire(m_content);
    }
    // These point into the content just retired. Left as they were, a resize or a change of
    // loading on the path without a response would reach widgets that are gone or going.
    m_replayButton = nullptr;
    m_lowerRow = nullptr;
    m_artifactsPanel = nullptr;
    m_content = new QWidget(this);
    m_column->addWidget(m_content);
    const auto& response = m_viewModel.currentResponse();
    if (!response) {
        m_content->show();
        return;
    }
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(columnSpacing);
    stack->addWidget(ComparativeFiguresNoticeBar::create(m_viewModel, m_content));
    stack->addWidget(buildGreeksPanel(*response, m_content));

    m_lowerRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_lowerRow->setSpacing(columnSpacing);
    auto* left = new QVBoxLayout;
    left->setSpacing(columnSpacing);
    // The audit panel reads its optional without testing it, so this check is what permits the
    // call.
    if (response->artifact.result.historicalBsmV1Audit)
        left->addWidget(buildAuditPanel(*response, m_content));
    left->addWidget(buildDisagreementPanel(*response, m_content));
    left->addStretch(1);
    // Stretch 1 against 0 gives spare width to the findings, while the artifacts panel stays
    // within the limits set in arrangeLowerRow().
    m_lowerRow->addLayout(left, 1);
    m_artifactsPanel = buildArtifactsPanel(*response, m_content);
    m_lowerRow->addWidget(m_artifactsPanel, 0, Qt::AlignTop);
    stack->addLayout(m_lowerRow);
    // The row was made left to right whatever the width, and a rebuild brings no resize of the
    // column itself, so the direction must be settled here.
    arrangeLowerRow();
    // The new replay button starts out enabled; a rebuild in the middle of a request would
    // otherwise offer it while the view model is loading.
    showLoading();
    m_content->show(); // with everything in it, now rather than at the layout's next turn
}

void ComparativeInspectorColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeLowerRow();
}

// Called on each resize and at the end of a rebuild, and does nothing while there is no lower row.
// Turning the one layout keeps the panels and their contents as they are.
void ComparativeInspectorColumn::arrangeLowerRow()
{
    if (!m_lowerRow || !m_artifactsPanel)
        return;
    // The width is the column's own, padding included. At 790 the content has 790 - 2 * 22 = 746;
    // less the gap of 18 and the panel's 320 to 420, the findings get between 308 and 408. At 789
    // the panels are stacked.
    const bool sideBySide = width() >= sideBySideMinimumWidth;
    m_lowerRow->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stacked, both limits are lifted: a minimum left at 320 would hold a narrow column open, and
    // a maximum of 420 would stop the panel from filling a wider one.
    m_artifactsPanel->setMinimumWidth(sideBySide ? artifactsMinimumWidth : 0);
    m_artifactsPanel->setMaximumWidth(sideBySide ? artifactsMaximumWidth : QWIDGETSIZE_MAX);
}

// Only the replay button waits for loading to end; saving, exporting and restoring stay available.
// The button is null while there is no response.
void ComparativeInspectorColumn::showLoading()
{
    if (m_replayButton)
        m_replayButton->setEnabled(!m_viewModel.isLoading());
}

// Lays the comparison out as a grid: headers in row 0, a rule across all five columns in row 1,
// and the Greeks from row 2, so the third Greek stands in row 4.
QWidget*
ComparativeInspectorColumn::buildGreeksPanel(const ComparativeValuationResponseDTO& response,
                                             QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* card = panel(QStringLiteral("Comparative Greeks Across Engines"),
                       QStringLiteral("Pelsser\u2013Vorst & Analytic Sensitivities"), QString(),
                       ConsoleTheme::signalCyan(), QStringLiteral("comparativeGreeksPanel"), parent,
                       &content, 0);
    QWidget* area = card->contentArea();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(greekColumnSpacing);
    grid->setVerticalSpacing(greekRowSpacing);
    const QStringList headers{QStringLiteral("Greek"), QStringLiteral("European BSM"),
                              QStringLiteral("American CRR"), QStringLiteral("QuantLib FD"),
                              QStringLiteral("Max Spread")};
    for (int c = 0; c < headers.size(); ++c)
        grid->addWidget(cell(headers[c], ConsoleFont::kicker(), ConsoleTheme::secondaryInk(),
                             c == 0 ? Qt::AlignLeft : Qt::AlignRight, area),
                        0, c);
    grid->addWidget(new ConsoleRule(area), 1, 0, 1, int(headers.size()));
    int rowIndex = 2;
    for (const GreekComparisonRowDTO& greek : response.artifact.result.greeksComparison.rows) {
        // Cells are named by Greek and column: for a Greek sent as "delta", greekCell_delta_0 is
        // its name, _1 to _3 the engines' values and _4 the spread.
        const QString prefix = QStringLiteral("greekCell_") + greek.greek + u'_';
        // The Greek's name is the service's: a title, and the one cell that gives up width.
        ConsoleTextLabel* name = cell(QString(), ConsoleFont::control(), ConsoleTheme::primaryInk(),
                                      Qt::AlignLeft, area, prefix + u'0');
        name->setTitleText(greek.label);
        name->setAllowsTruncation(true);
        grid->addWidget(name, rowIndex, 0);
        // The order must match the headers European BSM, American CRR and QuantLib FD, since the
        // position alone decides the column. A missing value stays in the list as an empty
        // optional; leaving it out would move the later ones to the left.
        const QList<std::optional<double>> values{greek.bsmEuropeanV2, greek.crrAmericanV1,
                                                  greek.americanFdV1};
        for (int c = 0; c < values.size(); ++c)
            grid->addWidget(cell(greekCell(values[c]), ConsoleFont::numericReadout(),
                                 ConsoleTheme::primaryInk(), Qt::AlignRight, area,
                                 prefix + QString::number(c + 1)),
                            rowIndex, c + 1);
        grid->addWidget(cell(spreadCell(greek.maxSpread), ConsoleFont::numericReadout(),
                             ConsoleTheme::secondaryInk(), Qt::AlignRight, area, prefix + u'4'),
                        rowIndex, 4);
        ++rowIndex;
    }
    content->addLayout(grid);
    return card;
}

QWidget*
ComparativeInspectorColumn::buildAuditPanel(const ComparativeValuationResponseDTO& response,
                                            QWidget* parent)
{
    // Precondition: the response carries an audit. rebuild() tests for it before calling.
    const HistoricalBsmV1AuditDTO& audit = *response.artifact.result.historicalBsmV1Audit;
    QVBoxLayout* content = nullptr;
    auto* card = panel(QStringLiteral("Legacy bsm_v1 Floor Audit"),
                       QStringLiteral("Historical Distortion Diagnostics"), auditBadge(audit),
                       ComparativeTones::color(auditBadgeTone(audit)),
                       QStringLiteral("comparativeAuditPanel"), parent, &content, 8);
    QWidget* area = card->contentArea();
    // The values and the distortion are optional texts, and a line without one is left out rather
    // than shown empty; the explanation below is added in either case.
    if (const auto values = auditValues(audit))
        content->addWidget(text(*values, ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(),
                                area, QStringLiteral("auditValues")));
    if (const auto distortion = auditDistortion(audit))
        content->addWidget(text(*distortion, ConsoleFont::numericReadout(),
                                ConsoleTheme::secondaryInk(), area,
                                QStringLiteral("auditDistortion")));
    content->addWidget(text(audit.explanation, ConsoleFont::body(), ConsoleTheme::secondaryInk(),
                            area, QStringLiteral("auditExplanation")));
    return card;
}

QWidget*
ComparativeInspectorColumn::buildDisagreementPanel(const ComparativeValuationResponseDTO& response,
                                                   QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* card = panel(QStringLiteral("Model Disagreement & Limitations"),
                       QStringLiteral("Cross-Engine Validation Notes"), QString(),
                       ConsoleTheme::signalCyan(), QStringLiteral("comparativeDisagreementPanel"),
                       parent, &content, 10);
    QWidget* area = card->contentArea();
    const QList<DisagreementDiagnosticDTO>& findings = response.artifact.result.disagreements;
    // The index goes into the object names, so they follow the order of the response. With no
    // findings the loop does not run and the panel stands with its heading alone.
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const DisagreementDiagnosticDTO& finding = findings[i];
        auto* entry = new QVBoxLayout;
        entry->setSpacing(3);
        ConsoleTextLabel* headline =
            text(QString(), ConsoleFont::sectionTitle(),
                 ComparativeTones::color(disagreementTone(finding.severity)), area,
                 QStringLiteral("disagreementHeadline_%1").arg(i));
        headline->setTitleText(disagreementHeadline(finding));
        entry->addWidget(headline);
        entry->addWidget(text(finding.detail, ConsoleFont::secondary(),
                              ConsoleTheme::secondaryInk(), area,
                              QStringLiteral("disagreementDetail_%1").arg(i)));
        content->addLayout(entry);
        // Dividers go between findings: ids a, b and c give disagreementDivider_0 and
        // disagreementDivider_1, and nothing under c.
        if (finding.id() != findings.last().id()) {
            auto* divider = new ConsoleRule(area);
            divider->setObjectName(QStringLiteral("disagreementDivider_%1").arg(i));
            content->addWidget(divider);
        }
    }
    return card;
}

QWidget*
ComparativeInspectorColumn::buildArtifactsPanel(const ComparativeValuationResponseDTO& response,
                                                QWidget* parent)
{
    const std::optional<ComparativeReplayDTO>& replay = m_viewModel.lastReplay();
    QVBoxLayout* content = nullptr;
    // The card's own badge appears only for a replay that reproduced the result. The verdict badge
    // further down appears after any replay, so a failed one is told there and not in the heading.
    auto* card = panel(QStringLiteral("Reproducible Research Artifacts"),
                       QStringLiteral("Cryptographic Verification & Export"),
                       replay && replay->reproduced ? QStringLiteral("Replay Verified") : QString(),
                       ConsoleTheme::emerald(), QStringLiteral("comparativeArtifactsPanel"), parent,
                       &content, 10);
    QWidget* area = card->contentArea();
    content->addWidget(kvLine(QStringLiteral("Input SHA-256"),
                              digestPrefix(response.artifact.inputSha256), true,
                              QStringLiteral("inputDigestLine"), area,
                              response.artifact.inputSha256));
    content->addWidget(kvLine(QStringLiteral("Output SHA-256"),
                              digestPrefix(response.artifact.outputSha256), true,
                              QStringLiteral("outputDigestLine"), area,
                              response.artifact.outputSha256));
    if (replay) {
        auto* verdict = new ConsoleBadge(replayBadge(*replay),
                                         ComparativeTones::color(replayBadgeTone(*replay)), area);
        verdict->setObjectName(QStringLiteral("replayVerdictBadge"));
        content->addWidget(verdict, 0, Qt::AlignLeft);
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* save = button(QStringLiteral("Save Snapshot"),
                        QStringLiteral("comparativeSaveSnapshotButton"), area);
    // Kept in a member, unlike the other buttons, because showLoading() has to reach it after this
    // method returns.
    m_replayButton =
        button(QStringLiteral("Replay & Verify"), QStringLiteral("comparativeReplayButton"), area);
    ConsoleFocus::setRole(*m_replayButton, ConsoleFocus::ControlRole::sends);
    actions->addWidget(save);
    actions->addWidget(m_replayButton);
    actions->addStretch(1);
    content->addLayout(actions);
    auto* exports = new QHBoxLayout;
    exports->setSpacing(8);
    auto* exportJSON =
        button(QStringLiteral("Export JSON"), QStringLiteral("comparativeExportJSONButton"), area);
    auto* exportMarkdown = button(QStringLiteral("Export Markdown"),
                                  QStringLiteral("comparativeExportMarkdownButton"), area);
    exports->addWidget(exportJSON);
    exports->addWidget(exportMarkdown);
    exports->addStretch(1);
    content->addLayout(exports);

    // The lambdas below capture this pointer and not the column, as all they need is the view
    // model.
    ComparativeValuationViewModel* model = &m_viewModel;
    connect(save, &QAbstractButton::clicked, model,
            &ComparativeValuationViewModel::saveCurrentArtifact);
    // The lambda drops the checked flag that clicked carries, so it does not reach
    // replayCurrentArtifact() as an argument.
    connect(m_replayButton, &QAbstractButton::clicked, model,
            [model] { model->replayCurrentArtifact(); });
    // Exports go to the column's own members and not to the view model, unlike saving and
    // replaying.
    connect(exportJSON, &QAbstractButton::clicked, this,
            &ComparativeInspectorColumn::exportJSONRequested);
    connect(exportMarkdown, &QAbstractButton::clicked, this,
            &ComparativeInspectorColumn::exportMarkdownRequested);

    const QList<SavedComparativeArtifactEntry>& saved = m_viewModel.savedArtifacts();
    if (!saved.isEmpty()) {
        content->addWidget(new ConsoleRule(area));
        // The heading is given the full count, while the loop stops at savedEntriesShown, so it
        // can speak of more snapshots than there are rows.
        content->addWidget(text(savedSnapshotsHeading(saved.size()), ConsoleFont::sectionTitle(),
                                ConsoleTheme::primaryInk(), area,
                                QStringLiteral("savedSnapshotsHeading")));
        for (qsizetype i = 0; i < std::min<qsizetype>(saved.size(), savedEntriesShown); ++i) {
            // A copy, captured by value below: the click comes long after this method has
            // returned, when a reference into the saved list could have gone stale.
            const SavedComparativeArtifactEntry entry = saved[i];
            auto* row = new SavedEntryButton(entry, area);
            row->setObjectName(QStringLiteral("comparativeSavedSnapshot_%1").arg(i));
            connect(row, &QAbstractButton::clicked, model,
                    [model, entry] { model->restoreSavedArtifact(entry); });
            content->addWidget(row);
        }
    }
    return card;
}
