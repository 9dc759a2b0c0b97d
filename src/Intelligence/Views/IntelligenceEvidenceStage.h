#pragma once

#include <QWidget>

class NativeIntelligenceViewModel;
class QVBoxLayout;

// The evidence of the latest turn: observed facts, modeled facts and limitations kept apart
// under the answer's data boundary and whether model inference narrated it, then the citations,
// each with "Open Reference" when its address is a secure web address. Without a turn it says
// where to start. It follows the latest turn as it changes, built again when it is next shown.
class IntelligenceEvidenceStage : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceEvidenceStage(NativeIntelligenceViewModel& viewModel,
                                       QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildUnavailable(QWidget* parent);
    QWidget* buildEpistemicPanel(QWidget* parent);
    QWidget* buildCitationsPanel(QWidget* parent);

    NativeIntelligenceViewModel& m_viewModel;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    // What is shown no longer follows the latest turn.
    bool m_stale = true;
};
