#pragma once

#include "Architecture/ConsoleDestination.h"

#include <QPointer>
#include <QWidget>

class ConsoleBannerBar;
class ConsoleWorkspace;
class ConsoleRule;
class InstrumentRail;
class QAction;
class QMainWindow;
class QVBoxLayout;
class StageHeader;
class SurfaceFill;

// The console's window content: the instrument rail, a hairline, and the stage with its header,
// the active destination's screen and the notice banner. It keeps no state of its own: the
// screen is rebuilt on every change of destination, so its own view state starts fresh, while
// what must survive lives in the composition root.
class WorkspaceView : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceView(ConsoleWorkspace& workspace, QWidget* parent = nullptr);

    // Adds the toolbar (New Session, Save Snapshot, Refresh) to the window.
    void installToolbar(QMainWindow& window);

    InstrumentRail* rail() const { return m_rail; }
    StageHeader* stageHeader() const { return m_header; }
    QWidget* activeModuleScreen() const { return m_screen; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildStage();
    QWidget* createScreen(ConsoleDestination destination);
    void showActiveDestination();
    void showNotice();
    void updateToolbar();
    void onApplicationStateChanged(Qt::ApplicationState state);

    ConsoleWorkspace& m_workspace;
    InstrumentRail* m_rail = nullptr;
    StageHeader* m_header = nullptr;
    QVBoxLayout* m_stageLayout = nullptr;
    QWidget* m_screen = nullptr;
    ConsoleRule* m_noticeRule = nullptr;
    SurfaceFill* m_noticeArea = nullptr;
    ConsoleBannerBar* m_notice = nullptr;
    QPointer<QAction> m_newSessionAction;
    QPointer<QAction> m_saveAction;
    bool m_launched = false;
};
