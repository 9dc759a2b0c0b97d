/*
 * Ties a text editor, a Submit button and a character counter to the draft held by the view model.
 * Typed text goes through onTextEdited() into the model, and the model's draftChanged signal runs
 * showDraft(), which refreshes the widgets from the draft. Return in the editor and a click on the
 * button both end in submit(). The bar keeps no copy of the draft, and it holds the view model by
 * reference, so the model must outlive it.
 */
#include "Intelligence/Views/IntelligenceComposerBar.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceTexts.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceComposerEditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int horizontalInset = 22;
constexpr int verticalInset = 12;
constexpr int rowSpacing = 7;
constexpr int inputSpacing = 12;
constexpr qreal inputCornerRadius = 7;
constexpr int editorHorizontalInset = 8;
constexpr int editorVerticalInset = 5;
// Horizontally this equals the editor's holder inset of 8 plus the editor's own viewport margin of
// 4, so the hint starts where typed text starts. Vertically the same sum is 5 + 6 = 11, one pixel
// less.
constexpr int placeholderInset = 12;
constexpr int submitHorizontalPadding = 10;
constexpr int submitVerticalPadding = 6;

} // namespace

// m_submit is still null when the body starts. showDraft() and showBusy() use it, so the signals
// are connected and both methods called at the end, once the button exists.
IntelligenceComposerBar::IntelligenceComposerBar(NativeIntelligenceViewModel& viewModel,
                                                 QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_editor(new IntelligenceComposerEditor(this)),
      m_placeholder(new ConsoleTextLabel(
          QStringLiteral("Ask Yarvo Intelligence (Return submits \u00b7 Shift+Return inserts "
                         "newline)\u2026"),
          ConsoleFont::body(), ConsoleTheme::tertiaryInk(), this)),
      m_counter(new ConsoleTextLabel(QString(), ConsoleFont::technicalID(),
                                     ConsoleTheme::tertiaryInk(), this))
{
    setObjectName(QStringLiteral("intelligenceComposerBar"));
    auto* input =
        new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), inputCornerRadius, this);
    input->setObjectName(QStringLiteral("intelligenceComposerInput"));
    m_editor->setObjectName(QStringLiteral("intelligenceComposerEditor"));
    m_editor->setAccessibleName(QStringLiteral("Ask Yarvo Intelligence"));
    m_placeholder->setObjectName(QStringLiteral("intelligenceComposerPlaceholder"));
    m_placeholder->setMaximumLineCount(1);
    // Clicks on the hint go through to the editor beneath it, so clicking the hint text still
    // places the caret.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QGridLayout(input);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* editorHolder = new QVBoxLayout;
    editorHolder->setContentsMargins(editorHorizontalInset, editorVerticalInset,
                                     editorHorizontalInset, editorVerticalInset);
    editorHolder->addWidget(m_editor);
    // The editor's holder and the hint's holder share cell (0, 0) of the grid, which lets them
    // overlap. A box layout would put them one below the other.
    stack->addLayout(editorHolder, 0, 0);
    auto* placeholderHolder = new QVBoxLayout;
    placeholderHolder->setContentsMargins(placeholderInset, placeholderInset, placeholderInset,
                                          placeholderInset);
    placeholderHolder->addWidget(m_placeholder, 0, Qt::AlignTop);
    stack->addLayout(placeholderHolder, 0, 0, Qt::AlignTop);
    // The hint lies over the editor.
    m_placeholder->raise();

    // Made once the editor stands in its plate: Tab reads the bar's children as they were made,
    // the editor first, then Submit on its right.
    m_submit =
        new ConsoleProminentButton(QStringLiteral("Submit"), ConsoleTheme::electricBlue(), this);
    m_submit->setObjectName(QStringLiteral("intelligenceSubmitButton"));
    ConsoleFocus::setRole(*m_submit, ConsoleFocus::ControlRole::sends);
    m_submit->setSymbolName(QStringLiteral("arrow.up.circle.fill"));
    // The font is set before the minimum size is taken below, because the size hint can change
    // with it.
    m_submit->setFont(ConsoleFont::control());
    m_submit->setCursor(Qt::PointingHandCursor);
    // The large control size: as tall as the editor at its smallest.
    m_submit->setMinimumSize(m_submit->sizeHint() +
                             QSize(2 * submitHorizontalPadding, 2 * submitVerticalPadding));
    // With a size hint 20 high, the padding gives 20 + 12 = 32, which is raised to the editor's
    // minimum of 34. A hint of 24 gives 36 and stays.
    m_submit->setMinimumHeight(
        std::max(m_submit->minimumHeight(), IntelligenceComposerEditor::minimumHeight));

    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(inputSpacing);
    // Bottom alignment keeps Submit level with the last line as the editor grows from 34 to 76
    // pixels.
    inputRow->addWidget(input, 1, Qt::AlignBottom);
    inputRow->addWidget(m_submit, 0, Qt::AlignBottom);

    m_counter->setObjectName(QStringLiteral("intelligenceCharacterCounter"));
    m_counter->setMaximumLineCount(1);
    auto* hint =
        new ConsoleTextLabel(QStringLiteral("Return submits \u00b7 Shift+Return inserts newline"),
                             ConsoleFont::caption(), ConsoleTheme::tertiaryInk(), this);
    hint->setMaximumLineCount(1);
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(m_counter, 0, Qt::AlignVCenter);
    infoRow->addStretch(1);
    infoRow->addWidget(hint, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    column->setSpacing(rowSpacing);
    column->addLayout(inputRow);
    column->addLayout(infoRow);

    connect(m_editor, &IntelligenceComposerEditor::textEdited, this,
            &IntelligenceComposerBar::onTextEdited);
    connect(m_editor, &IntelligenceComposerEditor::submitRequested, this,
            &IntelligenceComposerBar::submit);
    connect(m_submit, &QAbstractButton::clicked, this, &IntelligenceComposerBar::submit);
    connect(&m_viewModel, &NativeIntelligenceViewModel::draftChanged, this,
            &IntelligenceComposerBar::showDraft);
    connect(&m_viewModel, &NativeIntelligenceViewModel::isBusyChanged, this,
            &IntelligenceComposerBar::showBusy);
    // The signals report later changes alone, so the state the model already has is shown here by
    // hand.
    showDraft();
    showBusy();
}

void IntelligenceComposerBar::focusEditor()
{
    // The bar sets no focus proxy, so calling setFocus() on the bar would not reach the editor.
    m_editor->setFocus(Qt::OtherFocusReason);
}

void IntelligenceComposerBar::onTextEdited(const QString& text)
{
    // No widget is touched here. When showDraft() then runs, the editor already holds the same
    // text, so its setText() returns early and the caret stays put.
    m_viewModel.setDraft(text);
}

// Return arrives here even while the button is disabled, so the decision to refuse is left to
// send() and not made in the bar.
void IntelligenceComposerBar::submit()
{
    // The view model applies the outcome itself; the task finishes on its own.
    m_viewModel.send();
}

void IntelligenceComposerBar::showDraft()
{
    const QString& draft = m_viewModel.draft();
    // A differing draft replaces the content and moves the caret to the end. The editor does not
    // emit textEdited() for it, so the update does not loop back into setDraft().
    m_editor->setText(draft);
    // This tests the untrimmed draft: a single space already hides the hint.
    m_placeholder->setVisible(draft.isEmpty());
    m_counter->setText(IntelligenceTexts::draftCounter(draft));
    // Spaces trimmed from the draft do not count towards the limit, and a draft of exactly
    // draftLimit characters is still accepted as short enough.
    const bool tooLong =
        IntelligenceTexts::perceivedLength(IntelligenceTexts::trimmedDraft(draft)) >
        IntelligenceTexts::draftLimit;
    m_counter->setColor(tooLong ? ConsoleTheme::crimson() : ConsoleTheme::tertiaryInk());
    m_submit->setEnabled(m_viewModel.canSend());
}

void IntelligenceComposerBar::showBusy()
{
    // The editor keeps taking keys while a question is in flight: the next question can be
    // written meanwhile, and Return sends it once the answer is in (send() refuses until then,
    // and the draft stays as typed).
    m_submit->setEnabled(m_viewModel.canSend());
}

void IntelligenceComposerBar::paintEvent(QPaintEvent*)
{
    // A plain QWidget subclass draws no background of its own, so the bar fills its whole area
    // here. The temporary painter ends with the statement, before the children are painted.
    QPainter(this).fillRect(rect(), ConsoleTheme::surfacePrimary().resolved());
}
