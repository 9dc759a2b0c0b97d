#pragma once

#include "Architecture/Laboratory.h"

#include <QList>
#include <QObject>
#include <memory>

class ConsoleActions;
class ConsoleWorkspace;
class DialogFilePanelPresenter;
class HttpTransport;
class QMainWindow;
class QMenuBar;

// The application: owns the shared HTTP transport and the composition root for the life of the
// process, declares the one window "Yarvo Console" and the menu commands. Every command only
// calls into the root.
class YarvoMacApp : public QObject
{
    Q_OBJECT

public:
    // The console's own laboratories with their screens.
    explicit YarvoMacApp(QObject* parent = nullptr);
    // Other laboratories in their place, in rail order.
    explicit YarvoMacApp(QList<LaboratoryRegistration> laboratories, QObject* parent = nullptr);
    ~YarvoMacApp() override;

    ConsoleWorkspace& workspace() const { return *m_workspace; }
    QMainWindow& window() const { return *m_window; }

    void show();
    // Every external URL reaches the root, which decides whether to act on it.
    void openURL(const QString& urlText);

private:
    void buildWindow();
    void fitWindowToScreen();
    void keepWindowOnScreen();
    void fitToTheFrameOnce();
    void buildMenus(QMenuBar& menuBar, const ConsoleActions& actions);

    std::unique_ptr<HttpTransport> m_transport;
    std::shared_ptr<DialogFilePanelPresenter> m_filePanels;
    std::unique_ptr<ConsoleWorkspace> m_workspace;
    std::unique_ptr<QMainWindow> m_window;
    bool m_fittedToTheFrame = false;
};
