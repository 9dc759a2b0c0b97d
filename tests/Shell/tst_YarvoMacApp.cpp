#include "ConsoleWorkspace.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleLook.h"
#include "Shell/RailItemButton.h"
#include "WorkspaceView.h"
#include "YarvoMacApp.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

// The window and its menu commands, as the application declares them.
class tst_YarvoMacApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("XCTestConfigurationFilePath", "yarvo-tests"); }
    void windowOpensAtItsDefaultSize();
    void modulesMenuListsTheSevenDestinationsInRailOrder();
    void moduleCommandSelectsItsDestination();
    void newSessionSwitchesToTheAssistant();
    void menusAreInTheirOrder();
    void quitClosesTheWindow();
    void keyboardAloneRunsTheComparativeValuation();
    void railIsOneStopAndArrowsChooseTheDestination();
    void tabReachesTheScreenSoonAfterTheRail_data();
    void tabReachesTheScreenSoonAfterTheRail();

private:
    static QMenu* menu(QMainWindow& window, const QString& title);
    // Shows the window as the program does and puts the keyboard on the rail with Tab.
    static RailItemButton* tabIntoTheRail(YarvoMacApp& app);
};

QMenu* tst_YarvoMacApp::menu(QMainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions())
        if (action->menu() && action->text().remove(u'&') == title)
            return action->menu();
    return nullptr;
}

void tst_YarvoMacApp::windowOpensAtItsDefaultSize()
{
    YarvoMacApp app;
    QCOMPARE(app.window().windowTitle(), QStringLiteral("Yarvo Console"));
    QCOMPARE(app.window().size(), QSize(1440, 920));
    QCOMPARE(app.window().centralWidget()->minimumSize(), QSize(1020, 700));
}

void tst_YarvoMacApp::modulesMenuListsTheSevenDestinationsInRailOrder()
{
    YarvoMacApp app;
    QMenu* modules = menu(app.window(), QStringLiteral("Modules"));
    QVERIFY(modules);
    const QStringList expectedTitles{QStringLiteral("Intelligence"),
                                     QStringLiteral("Derivatives Modeler"),
                                     QStringLiteral("Comparative Valuation"),
                                     QStringLiteral("Nimbo Forecast Lab"),
                                     QStringLiteral("Position Attribution"),
                                     QStringLiteral("Saved Research"),
                                     QStringLiteral("Account")};
    QCOMPARE(modules->actions().size(), expectedTitles.size());
    for (int i = 0; i < expectedTitles.size(); ++i) {
        QAction* item = modules->actions().at(i);
        QCOMPARE(item->text(), expectedTitles.at(i));
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
    }
}

void tst_YarvoMacApp::moduleCommandSelectsItsDestination()
{
    YarvoMacApp app;
    QMenu* modules = menu(app.window(), QStringLiteral("Modules"));
    modules->actions().at(4)->trigger();
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::positionAttribution);
    modules->actions().at(4)->trigger(); // the same destination again changes nothing
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::positionAttribution);
}

void tst_YarvoMacApp::newSessionSwitchesToTheAssistant()
{
    YarvoMacApp app;
    app.workspace().setActiveDestination(ConsoleDestination::account);
    QMenu* file = menu(app.window(), QStringLiteral("File"));
    QAction* newSession = file->actions().first();
    QCOMPARE(newSession->text(), QStringLiteral("New Intelligence Session"));
    QCOMPARE(newSession->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    newSession->trigger();
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::intelligence);
}

void tst_YarvoMacApp::menusAreInTheirOrder()
{
    YarvoMacApp app;
    QStringList titles;
    for (QAction* action : app.window().menuBar()->actions())
        titles.append(action->text().remove(u'&'));
    QCOMPARE(titles, (QStringList{QStringLiteral("File"), QStringLiteral("Modules"),
                                  QStringLiteral("Research")}));

    QStringList research;
    for (QAction* action : menu(app.window(), QStringLiteral("Research"))->actions())
        research.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    QCOMPARE(research,
             (QStringList{QStringLiteral("Refresh Active Module"), QStringLiteral("—"),
                          QStringLiteral("Terms of Service"), QStringLiteral("Privacy Policy")}));
    QStringList file;
    for (QAction* action : menu(app.window(), QStringLiteral("File"))->actions())
        file.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    QCOMPARE(file, (QStringList{QStringLiteral("New Intelligence Session"), QStringLiteral("—"),
                                QStringLiteral("Save Research Snapshot"), QStringLiteral("—"),
                                QStringLiteral("Quit")}));
    QAction* save = menu(app.window(), QStringLiteral("File"))->actions().at(2);
    QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

// File > Quit with Ctrl+Q: the window closes, which ends the console.
void tst_YarvoMacApp::quitClosesTheWindow()
{
    YarvoMacApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    QAction* quit = menu(app.window(), QStringLiteral("File"))->actions().last();
    QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QTest::keyClick(&app.window(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!app.window().isVisible());
}

// Ctrl+3 then Ctrl+Return, without touching the mouse: the valuation runs, wherever the focus
// was left by the screen the switch took away.
void tst_YarvoMacApp::keyboardAloneRunsTheComparativeValuation()
{
    YarvoMacApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    QTest::keyClick(&app.window(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::comparativeValuation);
    auto* run = app.window().findChild<QAction*>(QStringLiteral("runValuationAction"));
    QVERIFY(run);
    QSignalSpy runs(run, &QAction::triggered);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &app.window(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(runs.count(), 1);
}

RailItemButton* tst_YarvoMacApp::tabIntoTheRail(YarvoMacApp& app)
{
    ConsoleLook::install();
    app.show();
    if (!QTest::qWaitForWindowActive(&app.window()))
        return nullptr;
    // The window hands its first control the focus when it opens; the keyboard comes back to
    // it from the next stop.
    QWidget* opening = QApplication::focusWidget();
    QTest::keyClick(opening ? opening : &app.window(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    return qobject_cast<RailItemButton*>(QApplication::focusWidget());
}

// The rail is one Tab stop: its active item; Up and Down choose the neighbouring destination as
// a click does, with the ring on the item, and Tab leaves the rail for the stage.
void tst_YarvoMacApp::railIsOneStopAndArrowsChooseTheDestination()
{
    YarvoMacApp app;
    RailItemButton* item = tabIntoTheRail(app);
    QVERIFY(item);
    QCOMPARE(item->destination(), ConsoleDestination::intelligence);
    ConsoleFocusRing* ring = ConsoleFocusRing::of(&app.window());
    QVERIFY(ring);

    QTest::keyClick(item, Qt::Key_Down);
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::modeler);
    item = qobject_cast<RailItemButton*>(QApplication::focusWidget());
    QVERIFY(item);
    QCOMPARE(item->destination(), ConsoleDestination::modeler);
    QCOMPARE(ring->target(), item);

    QTest::keyClick(item, Qt::Key_End);
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::account);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::savedResearch);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::intelligence);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // the first stays
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::intelligence);

    // Tab leaves the rail; Shift+Tab comes back to the active item, never another.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!qobject_cast<RailItemButton*>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    item = qobject_cast<RailItemButton*>(QApplication::focusWidget());
    QVERIFY(item);
    QCOMPARE(item->destination(), ConsoleDestination::intelligence);
}

void tst_YarvoMacApp::tabReachesTheScreenSoonAfterTheRail_data()
{
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("headerStops"); // Save Snapshot (laboratories only) and Refresh
    for (int index = 0; index < int(ConsoleDestinations::allCases.size()); ++index) {
        const ConsoleDestination destination = ConsoleDestinations::allCases[size_t(index)];
        QTest::newRow(qPrintable(ConsoleDestinations::rawValue(destination)))
            << index << (ConsoleDestinations::canSaveSnapshot(destination) ? 2 : 1);
    }
}

// From the rail the keyboard passes only the stage header's buttons before it reaches the
// screen's first control.
void tst_YarvoMacApp::tabReachesTheScreenSoonAfterTheRail()
{
    QFETCH(int, destination);
    QFETCH(int, headerStops);
    YarvoMacApp app;
    app.workspace().setActiveDestination(ConsoleDestinations::allCases[size_t(destination)]);
    RailItemButton* item = tabIntoTheRail(app);
    QVERIFY(item);
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    QVERIFY(content);
    QWidget* screen = content->activeModuleScreen();
    int presses = 0;
    while (presses < 10 && !screen->isAncestorOf(QApplication::focusWidget())) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ++presses;
    }
    QCOMPARE(presses, headerStops + 1);
    QCOMPARE(ConsoleFocusRing::of(&app.window())->target(), QApplication::focusWidget());
}

QTEST_MAIN(tst_YarvoMacApp)
#include "tst_YarvoMacApp.moc"
