#pragma once

#include "Architecture/ConsoleDestination.h"

#include "Design/ConsoleScreenMemory.h"
#include "Design/SurfaceFill.h"

#include <QHash>
#include <QPointer>

#include <optional>

class ConsoleActions;
class ConsoleBannerBar;
class ConsoleWorkspace;
class InstrumentRail;
class QAction;
class QMainWindow;
class QVBoxLayout;
class StageHeader;
class SurfaceFill;

// The console's window content: the instrument rail, a hairline, and the stage with its header
// and the active destination's screen, which shows the notice banner among its own banners. The
// screen is rebuilt on every change of destination, so its own view state starts fresh, while what
// must survive lives in the composition root. Only what a user comes back to is remembered here:
// the refusals on show in its number fields (ConsoleFieldRefusals), so that a user who left before
// reading one finds it on coming back, and the tabs chosen and the control the keyboard was on
// (ConsoleScreenMemory), so that a second visit goes on where the first one ended.
class WorkspaceView : public SurfaceFill
{
    Q_OBJECT

public:
    explicit WorkspaceView(ConsoleWorkspace& workspace, QWidget* parent = nullptr);
    ~WorkspaceView() override;

    // The console's commands; the window's menus list them.
    ConsoleActions& consoleActions() const { return *m_actions; }
    // Adds the toolbar (New Session, Save Snapshot, Refresh) to the window.
    void installToolbar(QMainWindow& window);

    InstrumentRail* rail() const { return m_rail; }
    StageHeader* stageHeader() const { return m_header; }
    QWidget* activeModuleScreen() const { return m_screen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildStage();
    QWidget* createScreen(ConsoleDestination destination);
    void showActiveDestination();
    // Whether the keyboard is on the screen shown, or on no control of the active window.
    bool keyboardIsOnTheScreen() const;
    // Whether the keyboard is on a control outside the screens that sends or destroys.
    bool keyboardIsOnASharedRoleControl() const;
    void addNoticeBanner();
    void showNotice();
    void updateToolbar();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onFocusChanged(QWidget* now);

    ConsoleWorkspace& m_workspace;
    ConsoleActions* m_actions;
    InstrumentRail* m_rail = nullptr;
    StageHeader* m_header = nullptr;
    QVBoxLayout* m_stageLayout = nullptr;
    QWidget* m_screen = nullptr;
    std::optional<ConsoleDestination> m_screenDestination;
    // The control of the screen shown that the keyboard was on last, banners aside.
    QPointer<QWidget> m_lastControl;
    QHash<ConsoleDestination, ConsoleScreenMemory> m_memories;
    // Made anew in each screen's banner area; it goes with the screen.
    QPointer<ConsoleBannerBar> m_notice;
    // The toolbar's places of the New Session and Save Snapshot buttons, shown only where the
    // command applies (the menus keep offering both).
    QPointer<QAction> m_newSessionButton;
    QPointer<QAction> m_saveButton;
    bool m_launched = false;
};
