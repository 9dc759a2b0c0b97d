#include "Intelligence/Views/IntelligenceComposerEditor.h"

#include "Design/ConsoleFont.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal editorPoints = 13.5;
constexpr int horizontalInset = 4;
constexpr int verticalInset = 6;

} // namespace

IntelligenceComposerEditor::IntelligenceComposerEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFont(ConsoleFont::system(editorPoints));
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab leaves the composer, as it leaves every field: a tab character in a question helps
    // nobody, and a composer that keeps Tab traps the keyboard.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setViewportMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!m_settingText)
            emit textEdited(toPlainText());
    });
    fitHeight();
}

void IntelligenceComposerEditor::setText(const QString& text)
{
    if (text == toPlainText())
        return;
    QScopedValueRollback guard(m_settingText, true);
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void IntelligenceComposerEditor::keyPressEvent(QKeyEvent* event)
{
    const bool submitKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (submitKey && !(event->modifiers() & Qt::ShiftModifier) && !m_composing) {
        event->accept();
        emit submitRequested();
        return;
    }
    if (submitKey && (event->modifiers() & Qt::ShiftModifier) && !m_composing) {
        // A plain line break, from Return and the keypad's Enter alike (the editor's own
        // Shift+Return would insert a Unicode line separator).
        if (!isReadOnly())
            insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void IntelligenceComposerEditor::inputMethodEvent(QInputMethodEvent* event)
{
    QPlainTextEdit::inputMethodEvent(event);
    m_composing = !event->preeditString().isEmpty();
}

void IntelligenceComposerEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void IntelligenceComposerEditor::fitHeight()
{
    qreal content = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        content += blockBoundingRect(block).height();
    // The editor counts a line as visible only with a pixel to spare below it.
    const int wanted = int(std::ceil(content)) + 2 * verticalInset + 2;
    const int height = std::clamp(wanted, minimumHeight, maximumHeight);
    setFixedHeight(height);
}
