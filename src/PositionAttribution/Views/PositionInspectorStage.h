#pragma once

#include <QWidget>

class PositionWorkspaceViewModel;
class QHBoxLayout;

// The "Bridge & Greeks" stage: modeled against observed P/L with the terminal quote's source,
// the bridge from the modeled to the observed P/L, the net Greeks of the last checkpoint, the
// engine's warnings and the report's disclosures. Read-only.
class PositionInspectorStage : public QWidget
{
    Q_OBJECT

public:
    explicit PositionInspectorStage(PositionWorkspaceViewModel& viewModel,
                                    QWidget* parent = nullptr);

private:
    void refresh();

    PositionWorkspaceViewModel& m_viewModel;
    QHBoxLayout* m_row;
};
