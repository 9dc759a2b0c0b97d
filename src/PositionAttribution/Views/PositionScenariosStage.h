#pragma once

#include <QWidget>

class ConsoleBannerBar;
class PositionWorkspaceViewModel;
class QVBoxLayout;
class ScenarioCurvesAndMatrixView;

// The "Scenarios & Stress" stage: the curves and matrix of the latest scenario analysis and its
// named stress outcomes, or one explanatory card without an analysis. The curves view, with its
// selections, lives as long as an analysis stays present. Over an analysis of other shocks than
// the sliders', a notice says which shocks the figures are of.
class PositionScenariosStage : public QWidget
{
    Q_OBJECT

public:
    explicit PositionScenariosStage(PositionWorkspaceViewModel& viewModel,
                                    QWidget* parent = nullptr);

private:
    void refresh();
    void showNotice();
    QWidget* namedStressPanel();

    PositionWorkspaceViewModel& m_viewModel;
    QVBoxLayout* m_column;
    ScenarioCurvesAndMatrixView* m_curves = nullptr;
    QWidget* m_curvesCard = nullptr;
    ConsoleBannerBar* m_notice;
};
