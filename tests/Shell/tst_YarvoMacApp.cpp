#include "ConsoleWorkspace.h"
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
    void everyMenuItemShowsItsTextAsWritten();

private:
    static QMenu* menu(QMainWindow& window, const QString& title);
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

// Qt reads a single "&" in a menu item as a keyboard mnemonic and drops it ("History & Steps"
// showed "History _Steps"); every item of every menu of every screen must double it.
void tst_YarvoMacApp::everyMenuItemShowsItsTextAsWritten()
{
    YarvoMacApp app;
    app.show();
    QStringList items;
    bool csvShownAsWritten = false;
    for (ConsoleDestination destination : ConsoleDestinations::allCases) {
        app.workspace().setActiveDestination(destination); // each screen builds its menus
        QCoreApplication::processEvents();
        for (QMenu* menu : app.window().findChildren<QMenu*>())
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || items.contains(action->objectName() + action->text()))
                    continue;
                items.append(action->objectName() + action->text());
                QVERIFY2(!QString(action->text()).remove(QStringLiteral("&&")).contains(u'&'),
                         qPrintable(action->text()));
                if (action->objectName() == QLatin1String("exportCSVAction"))
                    csvShownAsWritten =
                        action->iconText() == QStringLiteral("Export CSV History & Steps\u2026");
            }
    }
    QVERIFY2(items.size() >= 20, "the laboratories' export menus are among them");
    QVERIFY(csvShownAsWritten);
}

QTEST_MAIN(tst_YarvoMacApp)
#include "tst_YarvoMacApp.moc"
