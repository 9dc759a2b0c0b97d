#pragma once

#include <QPlainTextEdit>

// The composer's multi-line plain-text editor. Return and the keypad's Enter submit and insert
// nothing; Shift with either inserts a line break; while an input method is composing, the keys
// go to the composition and nothing is submitted. The text is bound by its host: setText()
// replaces the content only when it differs, so the caret and the selection survive ordinary
// typing, and textEdited() reports every edit of the user.
class IntelligenceComposerEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int minimumHeight = 34;
    static constexpr int maximumHeight = 76;

    explicit IntelligenceComposerEditor(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    // Read-only while the host is busy; the keys still reach submitRequested().
    void setDisabledForInput(bool disabled) { setReadOnly(disabled); }
    bool isComposing() const { return m_composing; }

signals:
    void submitRequested();
    void textEdited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // As tall as the text, between the minimum and maximum heights.
    void fitHeight();

    bool m_composing = false;
    bool m_settingText = false;
};
