#pragma once

#include <QWidget>

class PositionWorkspaceViewModel;
class QVBoxLayout;

// The "Builder & Records" stage: the position's legs (removable while two or more remain), its
// checkpoints and the session shelf, with the buttons that open the leg and checkpoint sheets
// and shelve the current record.
class PositionBuilderStage : public QWidget
{
    Q_OBJECT

public:
    explicit PositionBuilderStage(PositionWorkspaceViewModel& viewModel, QWidget* parent = nullptr);

signals:
    void addLegRequested();
    void addCheckpointRequested();

private:
    void refresh();
    QWidget* legsPanel();
    QWidget* checkpointsPanel();
    QWidget* recordsPanel();

    PositionWorkspaceViewModel& m_viewModel;
    QVBoxLayout* m_column;
    bool m_refreshPending = false;
};
