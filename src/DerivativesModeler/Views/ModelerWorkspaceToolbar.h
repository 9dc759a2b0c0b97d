#pragma once

#include "Design/ConsoleModuleControlBar.h"

class ConsoleProminentButton;
class ConsoleSegmentedTabStrip;
class NativeModelerViewModel;
class QProgressBar;

// The modeler's control bar: the sub-tab strip at the leading end; the unit picker, a busy
// indicator while a request runs and "Render Server Surface" at the trailing end. The strips
// write the view model only when the user clicks them, and follow it otherwise.
class ModelerWorkspaceToolbar : public ConsoleModuleControlBar
{
    Q_OBJECT

public:
    explicit ModelerWorkspaceToolbar(NativeModelerViewModel& viewModel, QWidget* parent = nullptr);

private:
    void onTabActivated(const QString& id);
    void onUnitActivated(const QString& id);
    void onRenderClicked();
    void showSelectedTab();
    void showUnit();
    void showLoading();

    NativeModelerViewModel& m_viewModel;
    ConsoleSegmentedTabStrip* m_tabs;
    ConsoleSegmentedTabStrip* m_unitPicker;
    QProgressBar* m_busyIndicator;
    ConsoleProminentButton* m_renderButton;
};
