#pragma once

#include <QWidget>

class ConsoleProminentButton;
class ConsoleTextLabel;
class IntelligenceComposerEditor;
class NativeIntelligenceViewModel;

// The composer under the transcript: the editor bound to the view model's draft in a recessed
// box with its own hint while the draft is empty, the Submit button, and below them the count of
// user-perceived characters against the limit (crimson above it) and the key hint. The editor
// stays editable while a question is in flight; Submit waits for the answer.
class IntelligenceComposerBar : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceComposerBar(NativeIntelligenceViewModel& viewModel,
                                     QWidget* parent = nullptr);

    IntelligenceComposerEditor* editor() const { return m_editor; }
    void focusEditor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void submit();
    void showDraft();
    void showBusy();

    NativeIntelligenceViewModel& m_viewModel;
    IntelligenceComposerEditor* m_editor;
    ConsoleTextLabel* m_placeholder;
    ConsoleProminentButton* m_submit = nullptr;
    ConsoleTextLabel* m_counter;
};
