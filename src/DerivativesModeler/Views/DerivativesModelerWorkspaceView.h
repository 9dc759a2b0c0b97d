#pragma once

#include <QWidget>

class ConsoleBannerBar;
class NativeModelerViewModel;
class QScrollArea;
class QVBoxLayout;

// The screen of the derivatives modeler: the control bar, a hairline, and a scrolling area with
// the metrics ribbon over the stage of the selected sub-tab; at most one banner (an error before
// a status) floats over the area's bottom edge. It keeps no state that must outlive it: everything
// it shows and edits lives in the view model, so a fresh screen shows the same modeler.
class DerivativesModelerWorkspaceView : public QWidget
{
    Q_OBJECT

public:
    explicit DerivativesModelerWorkspaceView(NativeModelerViewModel& viewModel,
                                             QWidget* parent = nullptr);

    // The stage of the selected sub-tab.
    QWidget* stage() const { return m_stage; }

private:
    void showBanner();
    void showSelectedStage();
    // Tells every number field which scenario its value belongs to, so a refusal typed against
    // a scenario since replaced ends even where the new value is the same.
    void showScenarioNumber();
    QWidget* createStage();

    NativeModelerViewModel& m_viewModel;
    ConsoleBannerBar* m_banner;
    QScrollArea* m_scrollArea;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_stage = nullptr;
};
