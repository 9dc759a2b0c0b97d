#pragma once

#include <QWidget>

class ComparativeValuationViewModel;
class QBoxLayout;
class QPushButton;
class QVBoxLayout;
struct ComparativeValuationResponseDTO;

// The "Greeks, Audit & Replay" column: the Greeks of every engine side by side, the legacy
// bsm_v1 floor audit, the cross-engine disagreements, and the artifact's digests, replay
// verdict, save, replay and export actions with the newest saved artifacts. Empty without a
// valuation on display. It is rebuilt when the valuation, its verdict or the saved list changes.
class ComparativeInspectorColumn : public QWidget
{
    Q_OBJECT

public:
    explicit ComparativeInspectorColumn(ComparativeValuationViewModel& viewModel,
                                        QWidget* parent = nullptr);

    static constexpr int savedEntriesShown = 6;

signals:
    void exportJSONRequested();
    void exportMarkdownRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Side by side where the column holds both, the artifacts panel below the findings in a
    // narrow window.
    void arrangeLowerRow();
    void rebuild();
    void showLoading();
    QWidget* buildGreeksPanel(const ComparativeValuationResponseDTO& response, QWidget* parent);
    QWidget* buildAuditPanel(const ComparativeValuationResponseDTO& response, QWidget* parent);
    QWidget* buildDisagreementPanel(const ComparativeValuationResponseDTO& response,
                                    QWidget* parent);
    QWidget* buildArtifactsPanel(const ComparativeValuationResponseDTO& response, QWidget* parent);

    ComparativeValuationViewModel& m_viewModel;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QPushButton* m_replayButton = nullptr;
    QBoxLayout* m_lowerRow = nullptr;
    QWidget* m_artifactsPanel = nullptr;
};
