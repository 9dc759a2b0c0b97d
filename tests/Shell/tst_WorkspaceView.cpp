/*
 * Drives the console's window content through synthetic clicks, keys and resizes, and checks what
 * the view, the workspace and the on-disk library show afterwards. For each row the fixture starts
 * a fake research service, wraps it in a transport, builds a workspace on services made from both
 * and then a view on that workspace, and tears them down in the opposite order. Tests look widgets
 * up by object name after each screen switch, because a switch builds a new screen. Table-driven
 * tests carry whole interaction steps as callables in their data rows, which run later against the
 * view that is current by then. An environment variable decides whether a new view refreshes at
 * launch, so it has to be set before the view is built.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBusyIndicator.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleModuleControlBar.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Platform/HttpTransport.h"
#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/SavedResearchStore.h"
#include "SavedResearch/Views/SavedResearchDrawerView.h"
#include "Shell/AccountStatusPlate.h"
#include "Shell/ConsoleActions.h"
#include "Shell/RailItemButton.h"
#include "WorkspaceView.h"
#include "support/FakeResearchService.h"
#include "support/LocaleEntryRows.h"
#include "support/LoopbackScreenServices.h"
#include "support/RecordingBrowserLauncher.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The fixture routes this path for each row, the account plate test routes it again with another
// body, and the launch refresh test counts the requests made to it.
const QString sessionPath = QStringLiteral("/api/auth/session");

// The display name is there in the anonymous session too. The account plate test relies on that: a
// headline of "Not Signed In" then shows that the flag decides, not the mere presence of a name.
QJsonObject sessionJson(bool authenticated)
{
    return QJsonObject{{QStringLiteral("authenticated"), authenticated},
                       {QStringLiteral("display_name"), QStringLiteral("Ada Quant")},
                       {QStringLiteral("email_is_private_relay"), false},
                       {QStringLiteral("identities"), QJsonArray()},
                       {QStringLiteral("watchlist"), QJsonArray()}};
}

// A step of the user's (or the test's) on the screen a table row is about.
using ScreenStep = std::function<void()>;

// The empty JSON objects are enough for the library to store and list the snapshot, but they hold
// no scenario, so restoring one fails; the failed-restore test depends on that. The number goes
// into the title, which that test finds again in the notice as "Snapshot 1".
ResearchArtifactEnvelope snapshot(int number)
{
    return ResearchArtifactEnvelope::make(QStringLiteral("derivatives_modeler"),
                                          ConsoleDestination::modeler,
                                          QStringLiteral("Snapshot %1").arg(number), QString(),
                                          QStringLiteral("{}"), QStringLiteral("{}"), {});
}

} // namespace

// Lets a data table store a step in a column and fetch it back. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ScreenStep)

// The window content driven the way a user drives it: rail items found by their accessibility
// identifiers and clicked.
class tst_WorkspaceView : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first view is built, so that the views made in init() do not start a
    // launch refresh whose requests would mix with those a test counts or waits for.
    void initTestCase() { qputenv("XCTestConfigurationFilePath", "yarvo-tests"); }
    // QtTest runs this pair around each test function and, for a table-driven one, around each
    // row, so no row sees the workspace or view of the one before.
    void init();
    void cleanup();

    void clickingARailItemShowsItsScreen_data();
    void clickingARailItemShowsItsScreen();
    void everySwitchBuildsTheScreenAfresh();
    void laboratoriesOpenOnTheirBundledData_data();
    void laboratoriesOpenOnTheirBundledData();
    void drawerFilterStartsAtAllModulesAgain();
    void drawerListsMetricsInTheLaboratorysOrder();
    void positionUsesTheConsolesFilePanels();
    void saveButtonOnlyOnLaboratories_data();
    void saveButtonOnlyOnLaboratories();
    void libraryCountReplacesTheHint();
    void libraryOnDiskIsCountedOnceRead();
    void failedSaveLeavesTheListAndTheBadge();
    void accountPlateDotFollowsTheSession_data();
    void accountPlateDotFollowsTheSession();
    void accountPlateOpensTheAccount();
    void noticeBannerShowsAndDismisses();
    void aFailedRestoreShowsAsAFailure();
    void bannersMoveNothingOnTheScreen_data();
    void bannersMoveNothingOnTheScreen();
    void wholeRailIsItsBackground_data();
    void wholeRailIsItsBackground();
    void headerButtonsTriggerTheConsoleActions_data();
    void headerButtonsTriggerTheConsoleActions();
    void termsAndPrivacyOpenInTheBrowser();
    void noLaunchRefreshUnderTheTestVariable_data();
    void noLaunchRefreshUnderTheTestVariable();
    void launchRefreshWithoutTheTestVariable();
    void toolbarsHoldStillWhileARequestRuns_data();
    void toolbarsHoldStillWhileARequestRuns();
    void anEntryEndsWithADestinationChange_data();
    void anEntryEndsWithADestinationChange();
    void aRefusalComesBackWithItsRebuiltField_data();
    void aRefusalComesBackWithItsRebuiltField();

private:
    QWidget* findByName(const QString& name) const;
    void click(const QString& name);
    void clickTab(const QString& strip, const QString& id);
    void dismiss(const QString& banner);
    // Scrolls the widget's page until the widget is in view, as the user does before a click.
    void scrollTo(const QString& name);
    void typeInto(const QString& name, const QString& text);
    // Every control of the active screen's content (its control bar aside) with its place in the
    // window: what a banner coming or going must not move.
    QList<std::pair<QString, QRect>> contentControls() const;
    // How far each scroll page of the active screen is scrolled.
    QHash<const QScrollArea*, int> scrollPositions() const;
    // Whether a click at the widget's centre reaches it, or a banner lies over it.
    bool reachable(const QWidget* widget) const;
    QString stageTitle() const;
    void createWorkspace(std::shared_ptr<FilePanelPresenter> filePanels = {});
    void createView();

    // One folder serves the whole run, while the library file in it belongs to a single row;
    // cleanup() therefore deletes that file by hand.
    QTemporaryDir m_libraryFolder;
    std::unique_ptr<FakeResearchService> m_service;
    std::unique_ptr<HttpTransport> m_transport;
    // The view holds on to this workspace by reference, so m_view has to be reset before the
    // workspace is replaced or dropped.
    std::unique_ptr<ConsoleWorkspace> m_workspace;
    std::unique_ptr<WorkspaceView> m_view;
    // Shared with the workspace's services, so that a test can read which pages were asked for
    // after the console has used the launcher.
    std::shared_ptr<RecordingBrowserLauncher> m_browser;
};

// The session route is in place before the view exists, because the console may ask for the
// session as soon as it is shown. If a check fails in here, QtTest skips the test function for
// that row.
void tst_WorkspaceView::init()
{
    m_service = std::make_unique<FakeResearchService>();
    QVERIFY(m_service->start());
    m_service->route("GET", sessionPath, FakeResearchService::Reply::json(sessionJson(false)));
    m_transport = std::make_unique<HttpTransport>();
    m_browser = std::make_shared<RecordingBrowserLauncher>();
    createWorkspace();
    createView();
}

// Replaces the current workspace with a fresh one on the same service, transport and library
// folder. A caller with a live view must reset it first. Without an argument the file panel
// presenter is null, which suits the tests that open no panel.
void tst_WorkspaceView::createWorkspace(std::shared_ptr<FilePanelPresenter> filePanels)
{
    ConsoleWorkspace::Services services =
        loopbackScreenServices(*m_service, *m_transport, m_libraryFolder.path());
    // Takes the place of whatever launcher the support helper supplied, so that opening a page is
    // recorded here.
    services.browser = m_browser;
    services.filePanels = std::move(filePanels);
    m_workspace = std::make_unique<ConsoleWorkspace>(std::move(services));
}

// The size set here is the default one; the layout tests resize afterwards.
void tst_WorkspaceView::createView()
{
    m_view = std::make_unique<WorkspaceView>(*m_workspace);
    m_view->resize(1440, 920);
    m_view->show();
    // Visibility, focus and geometry are only meaningful once the window is on screen. A failed
    // check in a helper like this leaves the helper alone, not the test that called it.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// Takes things down in the reverse order of their making: the view refers to the workspace, and
// the workspace was built on the transport and the service. It runs after a failed row as well.
void tst_WorkspaceView::cleanup()
{
    m_view.reset();
    m_workspace.reset();
    m_transport.reset();
    m_service.reset();
    // Without this the next row would open with the snapshots of this one, and the tests that
    // expect an empty library or an exact count would fail. When no file was written the call
    // simply returns false.
    QFile::remove(QDir(m_libraryFolder.path()).filePath(QStringLiteral("library.json")));
}

// Gives null when no widget has the name. Where several share it, one of them is returned, so
// repeated names have to be looked up inside their own parent, as dismiss() and clickTab() do.
QWidget* tst_WorkspaceView::findByName(const QString& name) const
{
    return m_view->findChild<QWidget*>(name);
}

// Insists that the widget is visible, but the synthetic event goes straight to it even if
// something lies on top. Whether a real click would arrive is the separate question that
// reachable() answers.
void tst_WorkspaceView::click(const QString& name)
{
    QWidget* widget = findByName(name);
    QVERIFY2(widget && widget->isVisible(), qPrintable(name));
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Searches for the tab inside its strip, so that a widget elsewhere with the same object name is
// not hit. The id is a caption such as "Presets & Shocks" for one strip and a key such as
// "live_equity" for another.
void tst_WorkspaceView::clickTab(const QString& strip, const QString& id)
{
    auto* tabs = m_view->findChild<ConsoleSegmentedTabStrip*>(strip);
    QVERIFY2(tabs, qPrintable(strip));
    QWidget* tab = tabs->findChild<QWidget*>(id);
    QVERIFY2(tab, qPrintable(id));
    QTest::mouseClick(tab, Qt::LeftButton);
}

// Dismiss buttons carry the same object name in the different banners, so the button is sought
// inside the banner that is meant.
void tst_WorkspaceView::dismiss(const QString& banner)
{
    QWidget* bar = findByName(banner);
    QVERIFY2(bar, qPrintable(banner));
    QTest::mouseClick(bar->findChild<QWidget*>(QStringLiteral("bannerDismissButton")),
                      Qt::LeftButton);
}

// Climbs from the widget to the nearest enclosing scroll area and stops there; a widget outside
// any scroll area is left where it is.
void tst_WorkspaceView::scrollTo(const QString& name)
{
    QWidget* widget = findByName(name);
    QVERIFY2(widget, qPrintable(name));
    QTest::qWait(50); // a page just built is laid out first
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(up)) {
            // Scrolls no further than needed, plus Qt's default margin of 50 pixels around the
            // widget.
            page->ensureWidgetVisible(widget);
            return;
        }
}

// Types at the cursor without clearing what the field holds. The focus is set for real and not
// only implied by the keys, because the banner test asks which control has the keyboard.
void tst_WorkspaceView::typeInto(const QString& name, const QString& text)
{
    QWidget* field = findByName(name);
    QVERIFY2(field, qPrintable(name));
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Two lists compare equal only if the same controls are visible, in the same order, at the same
// place and size. So a control that appears, vanishes or grows is caught as well as one that
// moves.
QList<std::pair<QString, QRect>> tst_WorkspaceView::contentControls() const
{
    QList<std::pair<QString, QRect>> controls;
    QWidget* screen = m_view->activeModuleScreen();
    for (QWidget* widget : screen->findChildren<QWidget*>()) {
        // Unnamed, hidden and unfocusable widgets are skipped: what counts is what a user can aim
        // at or tab to, and a name is needed to find the control again.
        if (widget->objectName().isEmpty() || !widget->isVisible() ||
            widget->focusPolicy() == Qt::NoFocus)
            continue;
        bool inBars = false;
        // Starts at the widget itself and climbs until it meets a bar or the screen. Children of a
        // banner are left out because they come and go with it and would make each comparison
        // fail. The climb must end, since the widgets listed are descendants of the screen.
        for (QWidget* up = widget; up != screen && !inBars; up = up->parentWidget())
            inBars =
                qobject_cast<ConsoleModuleControlBar*>(up) || qobject_cast<ConsoleBannerBar*>(up);
        if (!inBars)
            controls.append({widget->objectName(),
                             QRect(widget->mapTo(m_view.get(), QPoint()), widget->size())});
    }
    return controls;
}

// Keyed by the scroll area's address, so two results can be compared only while the same screen is
// alive. Horizontal scrolling is not recorded.
QHash<const QScrollArea*, int> tst_WorkspaceView::scrollPositions() const
{
    QHash<const QScrollArea*, int> positions;
    for (const QScrollArea* area : m_view->activeModuleScreen()->findChildren<QScrollArea*>())
        positions.insert(area, area->verticalScrollBar()->value());
    return positions;
}

// childAt() returns the deepest widget at the point, which for a banner may be a label inside it,
// so a descendant counts as a hit. A centre outside the view gives null, which isAncestorOf()
// answers with false.
bool tst_WorkspaceView::reachable(const QWidget* widget) const
{
    const QPoint centre = widget->mapTo(m_view.get(), widget->rect().center());
    const QWidget* hit = m_view->childAt(centre);
    return hit == widget || widget->isAncestorOf(hit);
}

// A missing title label reads as an empty string, so the caller's comparison fails with a message
// and nothing dereferences null.
QString tst_WorkspaceView::stageTitle() const
{
    auto* title = m_view->findChild<ConsoleTextLabel*>(QStringLiteral("stageTitle"));
    return title ? title->text() : QString();
}

// The assistant has no row, because the console opens on it and the test needs to see a change of
// screen.
void tst_WorkspaceView::clickingARailItemShowsItsScreen_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("title");
    QTest::newRow("modeler") << QStringLiteral("modelerNavigation") << ConsoleDestination::modeler
                             << QStringLiteral("Derivatives Modeler");
    QTest::newRow("position attribution")
        << QStringLiteral("positionAttributionNavigation")
        << ConsoleDestination::positionAttribution << QStringLiteral("Position Attribution");
    QTest::newRow("saved research")
        << QStringLiteral("savedResearchNavigation") << ConsoleDestination::savedResearch
        << QStringLiteral("Saved Research");
    QTest::newRow("account") << QStringLiteral("accountNavigation") << ConsoleDestination::account
                             << QStringLiteral("Account");
}

void tst_WorkspaceView::clickingARailItemShowsItsScreen()
{
    QFETCH(QString, identifier);
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, title);

    // Fixes the starting point; without it, a console that opened on the row's own screen would
    // pass without having reacted to the click.
    QCOMPARE(stageTitle(), QStringLiteral("Intelligence"));
    auto* item = qobject_cast<RailItemButton*>(findByName(identifier));
    QVERIFY2(item, qPrintable(identifier));
    // Aims 20 pixels from the right edge and not at the centre, so the item has to respond near
    // its far end as well.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->width() - 20, item->height() / 2));

    QCOMPARE(m_workspace->activeDestination(), destination);
    QCOMPARE(stageTitle(), title);
    QVERIFY(item->isSelected());
    const auto* assistant =
        qobject_cast<RailItemButton*>(findByName(QStringLiteral("intelligenceNavigation")));
    // Selection has to move and not add up: the item chosen at the start must have let go.
    QVERIFY(!assistant->isSelected());
}

// Uses a dynamic property as a mark for view state. If the old screen were kept or reused, the
// mark would still be there on the way back.
void tst_WorkspaceView::everySwitchBuildsTheScreenAfresh()
{
    // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<QWidget> first = m_view->activeModuleScreen();
    QVERIFY(first);
    first->setProperty("viewState", QStringLiteral("changed by the user"));

    QTest::mouseClick(findByName(QStringLiteral("savedResearchNavigation")), Qt::LeftButton);
    QTRY_VERIFY(first.isNull()); // the previous screen is gone with its own state
    QTest::mouseClick(findByName(QStringLiteral("intelligenceNavigation")), Qt::LeftButton);
    QVERIFY(m_view->activeModuleScreen());
    // property() gives an invalid variant for a name that was never set on the object, so this
    // tells a new screen from the marked one even if the allocator reused the address.
    QVERIFY(!m_view->activeModuleScreen()->property("viewState").isValid());

    // Choosing the item that is already selected keeps the screen as it is.
    QPointer<QWidget> current = m_view->activeModuleScreen();
    QTest::mouseClick(findByName(QStringLiteral("intelligenceNavigation")), Qt::LeftButton);
    QCOMPARE(m_view->activeModuleScreen(), current.data());
}

// A bundled resource's document, read here on its own, apart from the laboratory's loader.
QJsonObject bundledDocument(const QString& path)
{
    QFile file(path);
    // A resource that cannot be opened, like one that does not parse, yields an empty object.
    // Lookups in it then give an empty string or zero, which the checks in the data function below
    // turn into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The first two rows take the expected text from the bundled documents themselves, so a changed
// preset or fixture needs no change here. Only the comparative row spells its texts out.
void tst_WorkspaceView::laboratoriesOpenOnTheirBundledData_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QStringList>("shown");

    const QJsonObject presets =
        bundledDocument(QStringLiteral(":/PositionAttributionPresets.json"));
    const QString firstPosition =
        presets[u"presets"][0][u"request"][u"position"][u"strategy_label"].toString();
    // An empty expected text could be matched by any blank label, so the table refuses to be built
    // on one.
    QVERIFY(!firstPosition.isEmpty());
    QTest::newRow("position: the first preset")
        << QStringLiteral("positionAttributionNavigation") << QStringList{firstPosition};

    // The headline: the 21-session forecast of the analysis's own active estimator.
    const QJsonObject panel = bundledDocument(QStringLiteral(":/nimbo/nimbo_panel_242.json"));
    const QString active = panel[u"active_estimator"].toString();
    // Zero stands for "no card found". The loop keeps the figure of the estimator whose method
    // equals the active one, and the check after it rejects a document without such a card or
    // without the 21-session figure.
    double headline = 0;
    for (const QJsonValue card : panel[u"estimators"].toArray())
        if (card[u"method"].toString() == active)
            headline = card[u"horizons"][u"21"][u"annualized_vol_pct"].toDouble();
    QVERIFY(headline > 0);
    QTest::newRow("forecast: the opening fixture")
        << QStringLiteral("nimboForecastNavigation")
        << QStringList{NumberFormat::fixed(headline, 2) + u'%'};

    QTest::newRow("comparative: the offline exhibit")
        << QStringLiteral("comparativeValuationNavigation")
        << QStringList{
               QStringLiteral("Offline Python Reference Exhibit \u00b7 Theoretical Valuation Only"),
               QStringLiteral("$16.9824 / sh"), QStringLiteral("$20.0000 / sh")};
}

// Bundled data are read when a laboratory is first opened, not at start-up: on arrival the
// screen shows them as it always did.
void tst_WorkspaceView::laboratoriesOpenOnTheirBundledData()
{
    QFETCH(QString, identifier);
    QFETCH(QStringList, shown);

    QTest::mouseClick(findByName(identifier), Qt::LeftButton);
    QWidget* screen = m_view->activeModuleScreen();
    QVERIFY(screen);
    // Reads the labels anew on each call, so the polling below sees texts that arrive late.
    // isVisibleTo() leaves out labels on hidden pages but counts those merely scrolled out of
    // sight.
    const auto visibleTexts = [screen] {
        QStringList visible;
        for (auto* label : screen->findChildren<ConsoleTextLabel*>())
            if (label->isVisibleTo(screen))
                visible.append(label->text());
        return visible;
    };
    // A screen's start-up task may run once the switch is done.
    for (const QString& text : shown)
        QTRY_VERIFY2(visibleTexts().contains(text),
                     qPrintable(text + QStringLiteral(" is not shown")));
}

// The console's one set of file panels, which remembers the folder last used for every
// laboratory, is the one the position screen opens.
void tst_WorkspaceView::positionUsesTheConsolesFilePanels()
{
    // The test keeps its own share of the presenter, so it can count the requests after handing it
    // to the workspace.
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    // The view refers to the workspace that the next line replaces, so it has to go first.
    m_view.reset();
    createWorkspace(panels);
    createView();
    QTest::mouseClick(findByName(QStringLiteral("positionAttributionNavigation")), Qt::LeftButton);
    QTest::mouseClick(findByName(QStringLiteral("Presets & Shocks")), Qt::LeftButton);
    QWidget* importButton = findByName(QStringLiteral("importJSONButton"));
    QVERIFY(importButton);
    QTest::mouseClick(importButton, Qt::LeftButton);
    // The count is on the very presenter given to the workspace. A position screen with panels of
    // its own would leave it at zero.
    QCOMPARE(panels->openRequests, 1);
}

void tst_WorkspaceView::drawerFilterStartsAtAllModulesAgain()
{
    QVERIFY(await(m_workspace->savedResearchStore().saveNewArtifact(snapshot(1))));
    QTest::mouseClick(findByName(QStringLiteral("savedResearchNavigation")), Qt::LeftButton);
    auto* drawer = qobject_cast<SavedResearchDrawerView*>(m_view->activeModuleScreen());
    QVERIFY(drawer);
    auto* filter = drawer->findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"));
    QVERIFY(filter);
    filter->setFocus();
    // A focused combo box moves one entry on for Down, here from the entry at index 0 to the first
    // module, so the filter now holds a destination.
    QTest::keyClick(filter, Qt::Key_Down); // the user picks the first module
    QVERIFY(drawer->filterDestination().has_value());

    QTest::mouseClick(findByName(QStringLiteral("modelerNavigation")), Qt::LeftButton);
    QTest::mouseClick(findByName(QStringLiteral("savedResearchNavigation")), Qt::LeftButton);
    // The drawer seen before was destroyed with its screen, so the pointer is looked up again; the
    // old one must not be used after the switch.
    drawer = qobject_cast<SavedResearchDrawerView*>(m_view->activeModuleScreen());
    QVERIFY(drawer);
    // No destination means all modules. The combo box is checked as well, since the filter and the
    // index on show could disagree.
    QVERIFY(!drawer->filterDestination().has_value());
    QCOMPARE(
        drawer->findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"))->currentIndex(),
        0);
}

// The library sorts a snapshot's metric keys; the drawer asks the laboratory that saved it for
// their order. The position laboratory's preset, saved from the stage header, reads "Modeled
// P/L", "Delta", "Vega", "Theta" as the laboratory lists them.
void tst_WorkspaceView::drawerListsMetricsInTheLaboratorysOrder()
{
    QTest::mouseClick(findByName(QStringLiteral("positionAttributionNavigation")), Qt::LeftButton);
    // The preset is evaluated after the screen opens. Saving waits for the report, so that the
    // snapshot has figures to list.
    QTRY_VERIFY(m_workspace->laboratory<PositionAttributionLaboratory>()->viewModel().report());
    QTest::mouseClick(findByName(QStringLiteral("stageSaveSnapshotButton")), Qt::LeftButton);
    // The button starts the save and hands nothing back to wait on, so the test waits on the store
    // before it counts.
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    QCOMPARE(m_workspace->savedResearchStore().artifacts().size(), 1);

    QTest::mouseClick(findByName(QStringLiteral("savedResearchNavigation")), Qt::LeftButton);
    QStringList keys;
    // The chips come in the order they were added to the tree, which is what is compared. With
    // exactly one artifact saved they all belong to one card, so the list needs no sorting by
    // card.
    for (QWidget* chip : m_view->findChildren<QWidget*>(QStringLiteral("artifactMetricChip"))) {
        auto* key = chip->findChild<ConsoleTextLabel*>(QStringLiteral("artifactMetricKey"));
        QVERIFY(key);
        keys.append(key->text());
    }
    QCOMPARE(keys, PositionWorkspaceViewModel::snapshotMetricOrder());
    // Pins the head of the order to a literal, because the line above compares the screen only
    // with the laboratory's own list.
    QCOMPARE(keys.first(), QStringLiteral("Modeled P/L"));
}

void tst_WorkspaceView::saveButtonOnlyOnLaboratories_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<bool>("saveShown");
    QTest::newRow("assistant") << ConsoleDestination::intelligence << true;
    QTest::newRow("modeler") << ConsoleDestination::modeler << true;
    QTest::newRow("forecast lab") << ConsoleDestination::nimboForecast << true;
    QTest::newRow("saved research") << ConsoleDestination::savedResearch << false;
    QTest::newRow("account") << ConsoleDestination::account << false;
}

void tst_WorkspaceView::saveButtonOnlyOnLaboratories()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(bool, saveShown);
    // Goes through the workspace and not through the rail, so the row tests only how the header
    // follows the active destination.
    m_workspace->setActiveDestination(destination);
    QCOMPARE(findByName(QStringLiteral("stageSaveSnapshotButton"))->isVisible(), saveShown);
    // Refresh stays in the header on each of these destinations, including those where the save
    // button goes.
    QVERIFY(findByName(QStringLiteral("stageRefreshButton"))->isVisible());
}

void tst_WorkspaceView::libraryCountReplacesTheHint()
{
    auto* vault =
        qobject_cast<RailItemButton*>(findByName(QStringLiteral("savedResearchNavigation")));
    // With an empty library the rail item's trailing place holds its hint; a count of zero is not
    // shown.
    QCOMPARE(vault->trailingText(), vault->hintText());
    SavedResearchStore& store = m_workspace->savedResearchStore();
    QVERIFY(await(store.saveNewArtifact(snapshot(1))));
    QCOMPARE(vault->trailingText(), QStringLiteral("1"));
    // Goes on to twelve so that a two-digit count is covered and each save is seen to add exactly
    // one.
    for (int i = 2; i <= 12; ++i)
        QVERIFY(await(store.saveNewArtifact(snapshot(i))));
    QCOMPARE(vault->trailingText(), QStringLiteral("12"));
    for (const ResearchArtifactEnvelope& envelope :
         QList<ResearchArtifactEnvelope>(store.artifacts()))
        QVERIFY(await(store.remove(envelope)));
    QCOMPARE(vault->trailingText(), vault->hintText());
}

// The window does not wait for the library file: the rail shows its count once it is read.
void tst_WorkspaceView::libraryOnDiskIsCountedOnceRead()
{
    // Each save is awaited, so all seven snapshots are in the library before the workspace is
    // closed.
    for (int i = 1; i <= 7; ++i)
        QVERIFY(await(m_workspace->savedResearchStore().saveNewArtifact(snapshot(i))));
    m_view.reset();
    // The first workspace is gone before the second is made, so what the new one counts can only
    // have come from the file.
    m_workspace.reset();
    m_workspace = std::make_unique<ConsoleWorkspace>(
        loopbackWorkspaceServices(*m_service, *m_transport, m_libraryFolder.path()));
    createView();

    auto* vault =
        qobject_cast<RailItemButton*>(findByName(QStringLiteral("savedResearchNavigation")));
    // Polls, because the view is on screen before the file has been read. The count would not be
    // there yet in a plain comparison.
    QTRY_COMPARE(vault->trailingText(), QStringLiteral("7"));
    QTest::mouseClick(vault, Qt::LeftButton);
    auto* drawer = qobject_cast<SavedResearchDrawerView*>(m_view->activeModuleScreen());
    QVERIFY(drawer);
    QCOMPARE(m_workspace->savedResearchStore().artifacts().size(), 7);
}

// The library file cannot be written (a folder stands where it belongs): the snapshot saved from
// the stage header appears neither in the vault nor in the rail's count.
void tst_WorkspaceView::failedSaveLeavesTheListAndTheBadge()
{
    const QString library = QDir(m_libraryFolder.path()).filePath(QStringLiteral("library.json"));
    // A directory with the library's name makes opening that path for writing fail, without
    // touching permissions.
    QVERIFY(QDir().mkpath(library));
    auto* vault =
        qobject_cast<RailItemButton*>(findByName(QStringLiteral("savedResearchNavigation")));
    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    QTest::mouseClick(findByName(QStringLiteral("stageSaveSnapshotButton")), Qt::LeftButton);
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));

    QCOMPARE(m_workspace->savedResearchStore().artifacts().size(), 0);
    QCOMPARE(vault->trailingText(), vault->hintText());
    // There may be no notice at all, which value_or() turns into an empty string and is accepted.
    // Only a message that claims success is ruled out.
    QVERIFY2(!m_workspace->notice().value_or(QString()).startsWith(QStringLiteral("Saved")),
             qPrintable(m_workspace->notice().value_or(QString())));
    // The failure has to be reported somewhere, and the place is the error banner of the
    // laboratory whose snapshot was being saved.
    QVERIFY(m_workspace->laboratory<ModelerLaboratory>()->viewModel().errorBanner().has_value());

    // With the obstacle gone the same button saves. The count is 1 and not 2, so the snapshot that
    // failed was not held back and written later. Removing the folder here also matters for later
    // rows, as cleanup() deletes only a file.
    QVERIFY(QDir(library).removeRecursively());
    QTest::mouseClick(findByName(QStringLiteral("stageSaveSnapshotButton")), Qt::LeftButton);
    QVERIFY(VaultWrites::settle(m_workspace->savedResearchStore()));
    QCOMPARE(m_workspace->savedResearchStore().artifacts().size(), 1);
    QCOMPARE(vault->trailingText(), QStringLiteral("1"));
}

void tst_WorkspaceView::headerButtonsTriggerTheConsoleActions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("shortcut");
    // Qt maps this modifier to the Command key on macOS, which is why the test compares the
    // tooltip with the platform's native spelling of the shortcut.
    QTest::newRow("save") << QStringLiteral("stageSaveSnapshotButton")
                          << QStringLiteral("saveSnapshotAction")
                          << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("refresh") << QStringLiteral("stageRefreshButton")
                             << QStringLiteral("refreshAction")
                             << QKeySequence(Qt::CTRL | Qt::Key_R);
}

// The header's buttons and the toolbar's are two faces of one action with one shortcut.
void tst_WorkspaceView::headerButtonsTriggerTheConsoleActions()
{
    QFETCH(QString, button);
    QFETCH(QString, action);
    QFETCH(QKeySequence, shortcut);
    auto* command = m_view->consoleActions().findChild<QAction*>(action);
    QVERIFY(command);
    QCOMPARE(command->shortcut(), shortcut);
    QVERIFY2(findByName(button)->toolTip().contains(shortcut.toString(QKeySequence::NativeText)),
             qPrintable(findByName(button)->toolTip()));

    // The spy stands on the action and not on the button, so a click that reached the same
    // function by another way would not be counted.
    QSignalSpy triggered(command, &QAction::triggered);
    // Starts on a destination where the save button is hidden, and there clicks refresh. The
    // modeler comes next because both buttons are on show there.
    m_workspace->setActiveDestination(ConsoleDestination::savedResearch);
    QTest::mouseClick(findByName(QStringLiteral("stageRefreshButton")), Qt::LeftButton);
    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    QTest::mouseClick(findByName(button), Qt::LeftButton);
    // Refresh was clicked once on saved research and, in its own row, once more on the modeler,
    // which gives 2. In the save row the first click fired the other action, so only the second
    // one counts, which gives 1.
    QCOMPARE(triggered.count(), button == QStringLiteral("stageRefreshButton") ? 2 : 1);

    QMainWindow window;
    // A second view on the same workspace, owned by the window. It has its own set of actions, so
    // the toolbar button is compared with that view's action and not with m_view's.
    auto* view = new WorkspaceView(*m_workspace, &window);
    window.setCentralWidget(view);
    view->installToolbar(window);
    // Derives the toolbar's name from the header's, for example "stageRefreshButton" gives
    // "toolbarRefreshButton". The copy is needed because replace() changes the string it is called
    // on.
    const QString toolbarName =
        QString(button).replace(QStringLiteral("stage"), QStringLiteral("toolbar"));
    auto* toolbarButton = window.findChild<QToolButton*>(toolbarName);
    QVERIFY(toolbarButton);
    QCOMPARE(toolbarButton->defaultAction(), view->consoleActions().findChild<QAction*>(action));
}

// The service's pages open through the console's one browser seam.
void tst_WorkspaceView::termsAndPrivacyOpenInTheBrowser()
{
    m_view->consoleActions().termsOfService()->trigger();
    m_view->consoleActions().privacyPolicy()->trigger();
    // Compares the whole list, so a page opened twice, out of order or in addition fails too.
    QCOMPARE(
        m_browser->openedPages,
        (QList<QUrl>{QUrl(QStringLiteral("https://") + LiveConsoleQuantTransport::productionHost() +
                          QStringLiteral("/terms/")),
                     QUrl(QStringLiteral("https://") + LiveConsoleQuantTransport::productionHost() +
                          QStringLiteral("/privacy/"))}));
}

// The first two rows expect the same plate: an anonymous session is to look just like having none.
void tst_WorkspaceView::accountPlateDotFollowsTheSession_data()
{
    QTest::addColumn<bool>("answerSession");
    QTest::addColumn<bool>("authenticated");
    QTest::addColumn<bool>("emerald");
    QTest::newRow("no session") << false << false << false;
    QTest::newRow("anonymous session") << true << false << false;
    QTest::newRow("signed in") << true << true << true;
}

void tst_WorkspaceView::accountPlateDotFollowsTheSession()
{
    QFETCH(bool, answerSession);
    QFETCH(bool, authenticated);
    QFETCH(bool, emerald);
    auto* plate =
        qobject_cast<AccountStatusPlate*>(findByName(QStringLiteral("accountStatusHeaderButton")));
    QVERIFY(plate);
    if (answerSession) {
        // The new answer has to be in place before the store asks, or the fetch would get the
        // anonymous session routed in init().
        m_service->route("GET", sessionPath,
                         FakeResearchService::Reply::json(sessionJson(authenticated)));
        m_workspace->identityStore().fetchSession();
        QTRY_VERIFY(m_workspace->identityStore().session().has_value());
    }
    QCOMPARE(plate->dotColor(), emerald ? ConsoleTheme::emerald() : ConsoleTheme::electricBlue());
    QCOMPARE(plate->headline(),
             emerald ? QStringLiteral("Ada Quant") : QStringLiteral("Not Signed In"));
}

void tst_WorkspaceView::wholeRailIsItsBackground_data()
{
    QTest::addColumn<ConsoleAppearance>("appearance");
    QTest::newRow("light") << ConsoleAppearance::light;
    QTest::newRow("dark") << ConsoleAppearance::dark;
}

// The rail is one surface from the brand header to the account plate, groups and the space
// below them included: its background with the weave over it, not bands of other colours.
void tst_WorkspaceView::wholeRailIsItsBackground()
{
    QFETCH(ConsoleAppearance, appearance);
    const QPalette before = QApplication::palette();
    // The palette belongs to the application and would carry over into later tests. The guard puts
    // it back on each way out, including the early return of a failed check. It holds a reference
    // to the saved palette, which is declared before it and so outlives it.
    const auto restorePalette = qScopeGuard([&before] { QApplication::setPalette(before); });
    QApplication::setPalette(ConsoleLook::palette(appearance));

    QWidget* rail = findByName(QStringLiteral("instrumentRail"));
    auto* groups = rail->findChild<QWidget*>(QStringLiteral("railSections"));
    QVERIFY(groups);
    const QImage image = rail->grab().toImage();
    // The mean colour of a block evens out the fine threads of the weave.
    const auto mean = [&image](const QRect& block) {
        double red = 0, green = 0, blue = 0;
        // The bounds are inclusive, because QRect::bottom() is top plus height minus one. The
        // block QRect(200, 2, 50, 10) runs over x 200 to 249 and y 2 to 11, which are the 500
        // pixels that the division below assumes.
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                red += pixel.red();
                green += pixel.green();
                blue += pixel.blue();
            }
        const double count = double(block.width()) * block.height();
        return std::array<double, 3>{red / count, green / count, blue / count};
    };
    // Resolved after the palette was set, so that it is the colour of the row's appearance and not
    // of the one before.
    const QColor background = ConsoleTheme::railBackground().resolved();
    const QRect groupsBox = groups->geometry();
    // The last two blocks lie on either side of the lower edge of the groups. With that edge at
    // 800 they cover y 776 to 795, still inside the groups' box, and 802 to 807, just below it.
    const QList<std::pair<QString, QRect>> blocks = {
        {QStringLiteral("beside the brand"), QRect(200, 2, 50, 10)},
        {QStringLiteral("below the groups"), QRect(20, groupsBox.bottom() - 24, 210, 20)},
        {QStringLiteral("above the account plate"), QRect(20, groupsBox.bottom() + 2, 210, 6)},
    };
    for (const auto& [where, block] : blocks) {
        const auto [red, green, blue] = mean(block);
        // Takes the channel that is furthest off, so a tint in one colour cannot hide behind two
        // that match. A mean may differ by less than 2.5 of 255 levels, which leaves room for the
        // weave.
        const double off =
            std::max({std::fabs(red - background.red()), std::fabs(green - background.green()),
                      std::fabs(blue - background.blue())});
        QVERIFY2(off < 2.5, qPrintable(QStringLiteral("%1: mean (%2, %3, %4), rail background %5")
                                           .arg(where)
                                           .arg(red)
                                           .arg(green)
                                           .arg(blue)
                                           .arg(background.name())));
    }
}

void tst_WorkspaceView::accountPlateOpensTheAccount()
{
    QTest::mouseClick(findByName(QStringLiteral("accountStatusHeaderButton")), Qt::LeftButton);
    QCOMPARE(m_workspace->activeDestination(), ConsoleDestination::account);
}

void tst_WorkspaceView::noticeBannerShowsAndDismisses()
{
    QWidget* banner = findByName(QStringLiteral("workspaceNotice"));
    QVERIFY(banner);
    QVERIFY(!banner->isVisible());
    // The notice is an optional string: the banner follows whether there is one, not whether it
    // has text.
    m_workspace->setNotice(QString()); // an empty notice is still a notice
    QTRY_VERIFY(banner->isVisible());
    // Replaces the notice already on show, so a single dismissal has to be enough to leave none.
    m_workspace->setNotice(QStringLiteral("Restored snapshot: Iron condor"));
    QWidget* dismiss = banner->findChild<QWidget*>(QStringLiteral("bannerDismissButton"));
    QVERIFY(dismiss);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    // Dismissing clears the workspace's notice and not only the banner, so the notice does not
    // return when a view is built again.
    QVERIFY(!m_workspace->notice());
    QVERIFY(!banner->isVisible());
}

// The window's notice of a restore that could not be done reads as a failure, not as
// information; the next plain notice reads as information again.
void tst_WorkspaceView::aFailedRestoreShowsAsAFailure()
{
    // The outcome is read from the notice, so the result of the await is dropped.
    await(m_workspace->restoreArtifact(snapshot(1))); // a modeler snapshot without a scenario
    auto* banner = qobject_cast<ConsoleBannerBar*>(findByName(QStringLiteral("workspaceNotice")));
    QVERIFY(banner);
    QTRY_VERIFY(banner->isVisible());
    // Fixes the opening words and the snapshot's title but not the reason that follows, which
    // depends on what the restore met first.
    QVERIFY2(banner->text().startsWith(QStringLiteral("Could not restore snapshot: Snapshot 1: ")),
             qPrintable(banner->text()));
    QCOMPARE(banner->tint(), ConsoleTheme::crimson());
    QCOMPARE(banner->symbolName(), QStringLiteral("exclamationmark.triangle.fill"));

    // Uses the same banner object again, so the failure's tint and symbol have to be reset by the
    // next notice and not stay with the widget.
    m_workspace->setNotice(
        QStringLiteral("Saved Research Library verified (1 SHA-256 artifacts)."));
    QCOMPARE(banner->tint(), ConsoleTheme::signalCyan());
    QCOMPARE(banner->symbolName(), QStringLiteral("info.circle.fill"));
}

// Each screen's banners, raised and cleared the way the user meets them (a request the loopback
// service refuses, a bad file, an edit, a click on Dismiss), at the smallest window and the
// default one: no control of the screen's content moves, and the banner is in plain view, with
// the control bar clear above it. Only a banner that would cover the control with the keyboard
// scrolls its page, just enough to lift that control above it.
void tst_WorkspaceView::bannersMoveNothingOnTheScreen_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("navigation");
    QTest::addColumn<ScreenStep>("arrange");
    QTest::addColumn<ScreenStep>("raise");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<ScreenStep>("clear");

    // Makes a step that owns a copy of the banner's name. The step runs long after this function
    // has returned, and it looks the banner up only then, in the view the row has built by that
    // time.
    const auto dismissing = [this](const QString& banner) {
        return ScreenStep([this, banner] { dismiss(banner); });
    };
    const ScreenStep nothing = [] {};
    // The position screen opens on its bundled preset; the service's refusal of its first
    // evaluation is dismissed before the row begins.
    const ScreenStep onPresetsAndShocks = [this] {
        QTRY_VERIFY(m_workspace->laboratory<PositionAttributionLaboratory>()->viewModel().report());
        // The refusal may or may not have raised its banner by now, so it is dismissed only if it
        // is there. Left standing, it would be mistaken for the one the row raises.
        if (findByName(QStringLiteral("positionBanner"))->isVisible())
            dismiss(QStringLiteral("positionBanner"));
        clickTab(QStringLiteral("positionTabStrip"), QStringLiteral("Presets & Shocks"));
        // Brings the button into view before the places are measured, so this scrolling is part of
        // the starting state and not blamed on the banner.
        scrollTo(QStringLiteral("recomputeButton"));
    };
    // Changes the engine by keyboard, which leaves the focus on the picker. That makes it the
    // control the page may scroll for if the banner would cover it.
    const ScreenStep pickAnotherEngine = [this] {
        QWidget* engine = findByName(QStringLiteral("pricingEnginePicker"));
        engine->setFocus();
        QTest::keyClick(engine, Qt::Key_Down);
    };

    for (const QSize window : {QSize(1020, 700), QSize(1440, 920)}) {
        const QByteArray size =
            QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
        // Starts a row with the size in its name, such as "... at 1020x700", since each name has
        // to be unique in the table. It has already filled the window column, so the rows below
        // begin with the navigation column.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow((QByteArray(name) + " at " + size).constData()) << window;
        };
        row("assistant: a question the service refuses")
            << QStringLiteral("intelligenceNavigation") << nothing << ScreenStep([this] {
                   typeInto(QStringLiteral("intelligenceComposerEditor"),
                            QStringLiteral("Where does gamma peak?"));
                   click(QStringLiteral("intelligenceSubmitButton"));
               })
            << QStringLiteral("intelligenceBanner") << dismissing("intelligenceBanner");
        row("assistant: the window's notice")
            << QStringLiteral("intelligenceNavigation") << nothing
            << ScreenStep([this] { click(QStringLiteral("stageRefreshButton")); })
            << QStringLiteral("workspaceNotice") << dismissing("workspaceNotice");
        row("modeler: a server surface the service refuses")
            << QStringLiteral("modelerNavigation") << nothing
            << ScreenStep([this] { click(QStringLiteral("renderServerSurfaceButton")); })
            << QStringLiteral("modelerBanner") << dismissing("modelerBanner");
        // The offline exhibit's status banner is waited for first, so that its arrival does not
        // fall between the two measurements.
        row("comparative: a valuation the service refuses, run from the form")
            << QStringLiteral("comparativeValuationNavigation") << ScreenStep([this] {
                   QTRY_VERIFY(findByName(QStringLiteral("comparativeStatusBanner"))->isVisible());
                   clickTab(QStringLiteral("comparativeSubTabPicker"),
                            QStringLiteral("Parameters & Presets"));
                   scrollTo(QStringLiteral("runComparativeValuationButton"));
               })
            << ScreenStep([this] {
                   // The user's Ctrl+Return from the field they edited last.
                   QWidget* spot = findByName(QStringLiteral("comparativeSpotField"));
                   spot->setFocus();
                   QTest::keyClick(spot, Qt::Key_Return, Qt::ControlModifier);
               })
            << QStringLiteral("comparativeErrorBanner") << dismissing("comparativeErrorBanner");
        // This banner comes up by itself, so the raising step only waits for it. What the row
        // really tests is the dismissal: the controls must stay put when it goes.
        row("comparative: the offline exhibit's notice dismissed")
            << QStringLiteral("comparativeValuationNavigation") << nothing << ScreenStep([this] {
                   QTRY_VERIFY(findByName(QStringLiteral("comparativeStatusBanner"))->isVisible());
               })
            << QStringLiteral("comparativeStatusBanner") << dismissing("comparativeStatusBanner");
        // Switching to live mode raises a banner of its own. It is dismissed while arranging, so
        // the one checked comes from the Analyze button.
        row("forecast: a live analysis the service refuses")
            << QStringLiteral("nimboForecastNavigation") << ScreenStep([this] {
                   clickTab(QStringLiteral("nimboModePicker"), QStringLiteral("live_equity"));
                   QTRY_VERIFY(findByName(QStringLiteral("nimboBanner"))->isVisible());
                   dismiss(QStringLiteral("nimboBanner"));
               })
            << ScreenStep([this] { click(QStringLiteral("nimboAnalyzeButton")); })
            << QStringLiteral("nimboBanner") << dismissing("nimboBanner");
        row("position: a recompute the service refuses")
            << QStringLiteral("positionAttributionNavigation") << onPresetsAndShocks
            << ScreenStep([this] { click(QStringLiteral("recomputeButton")); })
            << QStringLiteral("positionBanner") << dismissing("positionBanner");
        // The banner is not dismissed here but loses its cause: Down picks another engine and Up
        // returns to the one the figures were computed with.
        row("position: another engine makes the figures stale, the first one again current")
            << QStringLiteral("positionAttributionNavigation") << onPresetsAndShocks
            << pickAnotherEngine << QStringLiteral("positionStaleReportBanner")
            << ScreenStep([this] {
                   auto* engine = findByName(QStringLiteral("pricingEnginePicker"));
                   QTest::keyClick(engine, Qt::Key_Up);
               });
        // The export needs a card to act on, which the test saves before it builds the view. Both
        // buttons get their file paths from the scripted presenter.
        row("saved research: an import that is no snapshot, then an export")
            << QStringLiteral("savedResearchNavigation") << nothing
            << ScreenStep([this] { click(QStringLiteral("importSavedResearchButton")); })
            << QStringLiteral("savedResearchErrorBanner")
            << ScreenStep([this] { click(QStringLiteral("exportArtifactButton")); });
        row("account: a recovery key the service refuses, then a retry")
            << QStringLiteral("accountNavigation") << nothing << ScreenStep([this] {
                   typeInto(QStringLiteral("recoveryKeyInput"), QStringLiteral("yrv_pass_0000"));
                   click(QStringLiteral("restoreKeyButton"));
               })
            << QStringLiteral("accountErrorBanner") << ScreenStep([this] {
                   // The retry clears the failure as it starts; its answer is slow to come.
                   FakeResearchService::Reply slow =
                       FakeResearchService::Reply::json(sessionJson(true));
                   // As long as QTRY_VERIFY waits by default, so the banner has to go when the
                   // retry starts and cannot be cleared by the answer.
                   slow.delay = std::chrono::seconds(5);
                   m_service->route("POST", QStringLiteral("/api/auth/passkey/session"), slow);
                   typeInto(QStringLiteral("recoveryKeyInput"), QStringLiteral("yrv_pass_0000"));
                   click(QStringLiteral("restoreKeyButton"));
               });
    }
}

// Measures the content's controls, raises the banner, measures again, clears it and measures once
// more. The only shift it accepts is a page scrolled to free the control that has the keyboard,
// and it works out from the scroll bars exactly how large that shift must be.
void tst_WorkspaceView::bannersMoveNothingOnTheScreen()
{
    QFETCH(QSize, window);
    QFETCH(QString, navigation);
    QFETCH(ScreenStep, arrange);
    QFETCH(ScreenStep, raise);
    QFETCH(QString, banner);
    QFETCH(ScreenStep, clear);

    // The saved-research rows import a file that is no snapshot and export a card's snapshot.
    QTemporaryDir files;
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    const QString notASnapshot = files.filePath(QStringLiteral("notes.json"));
    QFile file(notASnapshot);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"note": "not a snapshot"})");
    file.close();
    // Set for all rows, though only those that open a file panel use the answers.
    panels->openAnswer = notASnapshot;
    panels->saveAnswer = files.filePath(QStringLiteral("export.json"));
    // The fixture's workspace has no file panels, so both are rebuilt. The view goes first, since
    // it refers to the workspace.
    m_view.reset();
    createWorkspace(panels);
    // Saved before the view is built, so that the saved-research screen opens with a card to
    // export.
    QVERIFY(await(m_workspace->savedResearchStore().saveNewArtifact(snapshot(1))));
    createView();
    // Comes after createView(), which sets its own size.
    m_view->resize(window);

    QTest::mouseClick(findByName(navigation), Qt::LeftButton);
    arrange();
    // A failed check inside a step returns from the step only, so the test has to ask whether to
    // go on.
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(200); // the screen's own start-up requests end
    const QList<std::pair<QString, QRect>> before = contentControls();
    // An empty list would equal another empty list, and the row would pass without having looked
    // at anything.
    QVERIFY(!before.isEmpty());
    const QHash<const QScrollArea*, int> scrolledBefore = scrollPositions();

    raise();
    // Null both when the banner is missing and when the name belongs to some other kind of widget.
    auto* bar = qobject_cast<ConsoleBannerBar*>(findByName(banner));
    QVERIFY2(bar, qPrintable(banner));
    QTRY_VERIFY(bar->isVisible());
    QTest::qWait(50);
    // A page scrolled only to lift the control with the keyboard out from under the banner.
    QWidget* focus = QApplication::focusWidget();
    for (auto [area, position] : scrollPositions().asKeyValueRange()) {
        // Positive when the content moved up. Say the page went from 0 to 40, the control's bottom
        // is now at 560 and the banner's top is at 570. Before, the bottom was at 600, below the
        // banner's top, so the scroll was needed; at 560 it is clear, so it was enough.
        const int lift = position - scrolledBefore.value(area);
        if (lift == 0)
            continue;
        QVERIFY2(focus && area->widget()->isAncestorOf(focus), "a page scrolled by itself");
        const int focusBottom = focus->mapTo(m_view.get(), QPoint(0, focus->height())).y();
        const int bannerTop = bar->mapTo(m_view.get(), QPoint()).y();
        QVERIFY2(focusBottom + lift > bannerTop, "a page scrolled for a control left clear");
        QVERIFY2(focusBottom <= bannerTop, "the control with the keyboard stays under the banner");
    }
    // Works out where the controls should be now. For a page that went from 0 to 40 its controls
    // shift by 0 - 40, which is 40 pixels up; controls outside a scrolled page keep their old
    // place.
    QList<std::pair<QString, QRect>> scrolled = before;
    for (auto& [name, rect] : scrolled) {
        const QWidget* control = findByName(name);
        for (auto [area, position] : scrollPositions().asKeyValueRange())
            if (control && area->widget() && area->widget()->isAncestorOf(control))
                rect.translate(0, scrolledBefore.value(area) - position);
    }
    QCOMPARE(contentControls(), scrolled);
    QVERIFY2(reachable(bar), "a banner is covered");
    // A banner need not offer a dismiss button, so it is checked only when it is on show.
    if (auto* dismissControl = bar->findChild<QWidget*>(QStringLiteral("bannerDismissButton"));
        dismissControl && dismissControl->isVisible())
        QVERIFY(reachable(dismissControl));
    // The screen's control bar above, and the assistant's composer below, stay clear.
    const auto* screen = m_view->activeModuleScreen();
    if (const auto* controlBar = screen->findChild<ConsoleModuleControlBar*>()) {
        const int barBottom = controlBar->mapTo(m_view.get(), QPoint(0, controlBar->height())).y();
        // Touching is allowed: the banner may begin exactly where the control bar ends.
        QVERIFY(bar->mapTo(m_view.get(), QPoint()).y() >= barBottom);
    }
    for (const QString& composer :
         {QStringLiteral("intelligenceComposerEditor"), QStringLiteral("intelligenceSubmitButton")})
        if (const QWidget* control = findByName(composer); control && control->isVisible())
            QVERIFY2(reachable(control), qPrintable(composer));

    clear();
    QTRY_VERIFY(!bar->isVisible());
    QTest::qWait(50);
    // Compared with the shifted places and not the first ones: a page that was lifted for the
    // keyboard stays where it is when the banner goes.
    QCOMPARE(contentControls(), scrolled);
}

void tst_WorkspaceView::noLaunchRefreshUnderTheTestVariable_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("a path") << QByteArray("/tmp/tests.xctestconfiguration");
    QTest::newRow("an empty value counts as present") << QByteArray();
}

// The launch refresh is the identity store's refreshAll(), the only account call that raises
// the loading flag; session fetches on activation leave it alone.
void tst_WorkspaceView::noLaunchRefreshUnderTheTestVariable()
{
    QFETCH(QByteArray, value);
    // The fixture's view was built under the first value of the variable, so a new one is needed.
    // The workspace stays, and with it the identity store that the spy watches.
    m_view.reset();
    QSignalSpy loading(&m_workspace->identityStore(), &ConsoleIdentityStore::isLoadingChanged);
    qputenv("XCTestConfigurationFilePath", value);
    createView();
    // A fixed wait, since there is no event to poll for when the point is that nothing happens.
    QTest::qWait(300);
    QCOMPARE(loading.size(), 0);
}

void tst_WorkspaceView::launchRefreshWithoutTheTestVariable()
{
    // The rows of the test above leave their own value behind, possibly an empty one, and
    // qgetenv() gives an empty result for both an empty and an unset variable.
    const QByteArray saved = qgetenv("XCTestConfigurationFilePath");
    m_view.reset();
    QSignalSpy loading(&m_workspace->identityStore(), &ConsoleIdentityStore::isLoadingChanged);
    qunsetenv("XCTestConfigurationFilePath");
    createView();
    // Put back before the first check that can leave the function, so a failure here does not let
    // later tests run with a launch refresh. An empty value is replaced by a real one, so the
    // variable is certainly present again.
    qputenv("XCTestConfigurationFilePath", saved.isEmpty() ? QByteArray("yarvo-tests") : saved);
    QTRY_COMPARE(loading.size(), 2); // refreshAll: loading on, then off
    // At least one and not exactly one, because a session fetch on activation may add to the
    // refresh's own.
    QVERIFY(m_service->requestCount(sessionPath) >= 1);
    QVERIFY(m_workspace->identityStore().session().has_value());
}

void tst_WorkspaceView::toolbarsHoldStillWhileARequestRuns_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("navigation");
    QTest::addColumn<QStringList>("paths"); // what the request asks, answered late
    QTest::addColumn<ScreenStep>("start");

    const ScreenStep refresh = [this] { m_view->consoleActions().refresh()->trigger(); };
    // Asks through the view model and not through the composer, so no typing or focus change can
    // disturb the control bar being watched.
    const ScreenStep ask = [this] {
        m_workspace->laboratory<IntelligenceLaboratory>()->viewModel().submitFollowup(
            QStringLiteral("How does the spread decay?"));
    };
    const QString positions = QStringLiteral("/api/v1/research/positions/");
    for (const QSize window : {QSize(1440, 920), QSize(1020, 700)}) {
        // Unlike the banner table's helper this one only names the row; each row streams the
        // window size itself.
        const auto row = [&window](const char* screen) -> QTestData& {
            return QTest::addRow("%s at %dx%d", screen, window.width(), window.height());
        };
        row("intelligence, a question")
            << window << QStringLiteral("intelligenceNavigation")
            << QStringList{QStringLiteral("/api/intelligence/chat")} << ask;
        row("modeler, Render Server Surface")
            << window << QStringLiteral("modelerNavigation")
            << QStringList{QStringLiteral("/api/modeler/generate")} << refresh;
        row("comparative, a valuation")
            << window << QStringLiteral("comparativeValuationNavigation")
            << QStringList{QStringLiteral("/api/research/v1/comparative-valuation")} << refresh;
        row("forecast, a refresh")
            << window << QStringLiteral("nimboForecastNavigation")
            << QStringList{QStringLiteral("/api/nimbo/lab/analyze")} << refresh;
        // One refresh here sends three requests, and all of them are delayed, so the bar is busy
        // however they are ordered.
        row("position, an evaluation") << window << QStringLiteral("positionAttributionNavigation")
                                       << QStringList{positions + QStringLiteral("attribute"),
                                                      positions + QStringLiteral("replay"),
                                                      positions + QStringLiteral("scenarios")}
                                       << refresh;
    }
}

// While a request runs the bar shows its busy indicator in room it kept: no control of the bar
// moves, so a click aimed at the unit picker or the export menu lands there.
void tst_WorkspaceView::toolbarsHoldStillWhileARequestRuns()
{
    QFETCH(QSize, window);
    QFETCH(QString, navigation);
    QFETCH(QStringList, paths);
    QFETCH(ScreenStep, start);
    m_view->resize(window);
    click(navigation);
    QWidget* screen = m_view->activeModuleScreen();
    auto* bar = screen->findChild<ConsoleModuleControlBar*>();
    QVERIFY(bar);
    auto* busy = bar->findChild<ConsoleBusyIndicator*>();
    QVERIFY(busy);
    // The starting state has to be an idle bar: measured while busy, it would already include the
    // indicator.
    QTRY_VERIFY(!busy->isVisible()); // what the screen asked on arrival has been answered
    // Covers each named visible widget of the bar, whether or not it takes the keyboard, so
    // captions have to hold still too.
    const auto places = [bar] {
        QList<std::pair<QString, QRect>> controls;
        for (QWidget* widget : bar->findChildren<QWidget*>())
            if (widget->isVisible() && !widget->objectName().isEmpty())
                controls.append({widget->objectName(),
                                 QRect(widget->mapTo(bar->window(), QPoint()), widget->size())});
        return controls;
    };
    const auto before = places();
    const int height = bar->height();
    // Any late answer would do, as only the bar is watched; 800 milliseconds leave time to measure
    // while the request is open. The routes are changed after the idle measurement, so they do not
    // slow what the screen asks on arrival.
    FakeResearchService::Reply late = FakeResearchService::Reply::json(503, {});
    late.delay = std::chrono::milliseconds(800);
    for (const QString& path : paths)
        m_service->route("POST", path, late);

    start();
    QTRY_VERIFY(busy->isVisible());
    // Showing a widget may post a layout request, and a shift would only be visible once that has
    // been handled.
    QCoreApplication::processEvents();
    auto during = places();
    // The indicator itself is the one permitted newcomer, so it is taken out before the lists are
    // compared.
    during.removeIf([busy](const auto& control) { return control.first == busy->objectName(); });
    QCOMPARE(during, before);
    QCOMPARE(bar->height(), height);
    QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 5000);
}

// In the German locale the decimal sign is a comma, so "142.5" and "151.25" are refused and the
// spot stays at 142, while "150,5" is taken as 150.5. The refusal has two columns, because text
// that was never confirmed earns its refusal only when the user leaves.
void tst_WorkspaceView::anEntryEndsWithADestinationChange_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("returnFirst");
    QTest::addColumn<double>("spot");
    QTest::addColumn<QString>("refusal");         // on show before the change
    QTest::addColumn<QString>("refusalOnReturn"); // on show when the modeler comes back
    const QString refused = QStringLiteral(
        "Not a number (write it as 142,5, without thousands separators). The value stays.");
    // The modeler opens at a spot of 142.
    QTest::newRow("de_DE refused with Return, then away")
        << "de_DE"
        << "142.5" << true << 142.0 << refused << refused;
    QTest::newRow("de_DE taken with Return, then away")
        << "de_DE"
        << "150,5" << true << 150.5 << QString() << QString();
    // Going away ends the entry as leaving the field does: what the user typed is not lost, and
    // a refusal it earns waits beside the field for the user's return.
    QTest::newRow("en_US typed, then away")
        << "en_US"
        << "151.25" << false << 151.25 << QString() << QString();
    QTest::newRow("de_DE refused text typed, then away")
        << "de_DE"
        << "151.25" << false << 142.0 << QString() << refused;
}

// An entry ended by going to another destination: a number typed is entered as Tab would enter
// it, and the screen comes back with the value kept and the refusal of the entry, if any, still
// beside its field.
void tst_WorkspaceView::anEntryEndsWithADestinationChange()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, returnFirst);
    QFETCH(double, spot);
    QFETCH(QString, refusal);
    QFETCH(QString, refusalOnReturn);
    // Set before the modeler's screen is built, so the fields are created and the typed text is
    // read under the row's locale.
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    click(QStringLiteral("modelerNavigation"));
    // Qt gives the keyboard only to a widget in the active window; without this the focus check
    // further down would meet null.
    QApplication::setActiveWindow(m_view.get());
    auto* field = qobject_cast<QLineEdit*>(findByName(QStringLiteral("underlyingSpotField")));
    QVERIFY(field);
    LocaleEntryRows::enterKeys(field, typed,
                               returnFirst ? LocaleEntryRows::Ending::returnKey
                                           : LocaleEntryRows::Ending::none);
    auto* message =
        qobject_cast<ConsoleTextLabel*>(findByName(QStringLiteral("underlyingSpotFieldMessage")));
    QVERIFY(message);
    // The label exists even when there is nothing to say, so a hidden one is read as no refusal.
    QCOMPARE(message->isVisible() ? message->text() : QString(), refusal);

    // Switches by code, with no click that would take the focus first, so the change of
    // destination itself has to end the entry.
    m_workspace->setActiveDestination(ConsoleDestination::comparativeValuation);
    const NativeModelerViewModel& modeler =
        m_workspace->laboratory<ModelerLaboratory>()->viewModel();
    QCOMPARE(modeler.inputs().underlying, spot);
    // The keyboard went along to the new screen.
    QVERIFY(m_view->activeModuleScreen()->isAncestorOf(QApplication::focusWidget()));

    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    // The screen was rebuilt, so both the field and its message are looked up again.
    field = qobject_cast<QLineEdit*>(findByName(QStringLiteral("underlyingSpotField")));
    // The field shows the value that was kept and not the refused keys: after "151.25" in German
    // it reads 142 again.
    QCOMPARE(field->text(), LocaleNumberEntry::text(spot, 3));
    message =
        qobject_cast<ConsoleTextLabel*>(findByName(QStringLiteral("underlyingSpotFieldMessage")));
    QCOMPARE(message->isVisible() ? message->text() : QString(), refusalOnReturn);

    // Only until the value changes: a new spot arriving while away ends the refusal.
    if (refusalOnReturn.isEmpty())
        return;
    m_workspace->setActiveDestination(ConsoleDestination::comparativeValuation);
    NativeModelerViewModel& modelerToChange =
        m_workspace->laboratory<ModelerLaboratory>()->viewModel();
    ModelerInputs changed = modelerToChange.inputs();
    // Differs from the 142 that the rows with a refusal still hold, so this is a real change of
    // value.
    changed.underlying = 150;
    modelerToChange.setInputs(changed);
    m_workspace->setActiveDestination(ConsoleDestination::modeler);
    message =
        qobject_cast<ConsoleTextLabel*>(findByName(QStringLiteral("underlyingSpotFieldMessage")));
    QVERIFY(!message->isVisible());
}

// How a refused field goes away and is built anew: its screen's tab strip shows another tab and
// then its own, or the user goes to another destination and back to the field's tab.
enum class FieldRebuild
{
    otherTab,
    otherDestination
};

// The name of another field is needed only where the entry ends with a click elsewhere; the
// modeler's rows leave it empty and the test then passes null.
void tst_WorkspaceView::aRefusalComesBackWithItsRebuiltField_data()
{
    QTest::addColumn<QString>("navigation");
    QTest::addColumn<QString>("tabStrip");
    QTest::addColumn<QString>("fieldTab");
    QTest::addColumn<QString>("otherTab");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("elsewhereName"); // what a click after Return lands on
    QTest::addColumn<LocaleEntryRows::Ending>("ending");
    QTest::addColumn<FieldRebuild>("rebuild");
    using Ending = LocaleEntryRows::Ending;
    const auto comparative = [](const char* name, Ending ending, FieldRebuild rebuild) {
        QTest::newRow(name) << "comparativeValuationNavigation"
                            << "comparativeSubTabPicker"
                            << "Parameters & Presets"
                            << "Valuation & Charts"
                            << "comparativeStrikeField"
                            << "comparativeHorizonField" << ending << rebuild;
    };
    comparative("comparative strike, Return then a click, another tab", Ending::returnThenClick,
                FieldRebuild::otherTab);
    comparative("comparative strike, Return then Tab, another destination", Ending::returnThenTab,
                FieldRebuild::otherDestination);
    const auto modeler = [](const char* name, const char* tab, const char* other, const char* field,
                            Ending ending, FieldRebuild rebuild) {
        QTest::newRow(name) << "modelerNavigation"
                            << "modelerSubTabPicker" << tab << other << field << QString() << ending
                            << rebuild;
    };
    modeler("modeler spot, Return, another tab", "Scenario & Inputs", "3D Surface & Payoff",
            "underlyingSpotField", Ending::returnKey, FieldRebuild::otherTab);
    modeler("modeler Scenario B spot, Return then Tab, another tab", "Compare & Greeks",
            "Scenario & Inputs", "scenarioBSpotField", Ending::returnThenTab,
            FieldRebuild::otherTab);
    modeler("modeler Scenario B spot, Return, another destination", "Compare & Greeks",
            "Scenario & Inputs", "scenarioBSpotField", Ending::returnKey,
            FieldRebuild::otherDestination);
}

// A screen builds its tabs anew each time they are shown, and the screen itself on every visit:
// a refusal the user did not read before moving on is still beside its field when the field is
// shown again, and only the user's next edit ends it.
void tst_WorkspaceView::aRefusalComesBackWithItsRebuiltField()
{
    QFETCH(QString, navigation);
    QFETCH(QString, tabStrip);
    QFETCH(QString, fieldTab);
    QFETCH(QString, otherTab);
    QFETCH(QString, fieldName);
    QFETCH(QString, elsewhereName);
    QFETCH(LocaleEntryRows::Ending, ending);
    QFETCH(FieldRebuild, rebuild);
    // Makes the point in "142.5" a thousands separator, so the same text is refused in each row.
    const LocaleEntryRows::DefaultLocale userLocale(QStringLiteral("de_DE"));
    click(navigation);
    QApplication::setActiveWindow(m_view.get());
    clickTab(tabStrip, fieldTab);
    // A lookup and not a pointer, because the field is replaced with each rebuild and a stored
    // pointer would dangle.
    const auto field = [&] { return qobject_cast<QLineEdit*>(findByName(fieldName)); };
    const auto shownRefusal = [&] {
        const auto* message =
            qobject_cast<ConsoleTextLabel*>(findByName(fieldName + QStringLiteral("Message")));
        return message && message->isVisible() ? message->text() : QString();
    };
    scrollTo(fieldName);
    // Read before anything is typed. The rebuilt field has to show this text again, as the refused
    // entry never became a value.
    const QString keptText = field()->text();
    LocaleEntryRows::enterKeys(field(), QStringLiteral("142.5"), ending,
                               elsewhereName.isEmpty() ? nullptr : findByName(elsewhereName));
    const QString refusal = shownRefusal();
    // Also makes sure that the refusal is not empty, so the comparison after the rebuild cannot
    // succeed with two blanks.
    QVERIFY(refusal.startsWith(QStringLiteral("Not a number (write it as 142,5,")));

    const auto rebuildTheField = [&] {
        // Watches the old field, so the test can prove that it was destroyed and not merely hidden
        // and shown again.
        const QPointer<QLineEdit> before = field();
        if (rebuild == FieldRebuild::otherTab) {
            clickTab(tabStrip, otherTab);
        } else {
            click(QStringLiteral("intelligenceNavigation"));
            click(navigation);
        }
        // A screen retires its old tab content once the event loop turns.
        QTRY_VERIFY2(!before, "the field is built anew");
        // Needed on both ways back: one leaves the other tab showing, and after the other a new
        // screen need not open on the field's tab.
        clickTab(tabStrip, fieldTab);
        QVERIFY(field());
        // A layout shows the widgets added to it at the next turn of the event loop.
        QTRY_VERIFY(field()->isVisible());
    };
    rebuildTheField();
    QCOMPARE(field()->text(), keptText);
    QCOMPARE(shownRefusal(), refusal);

    // The user's edit ends it, for good.
    scrollTo(fieldName);
    // A single key is enough: the refusal has to end with the edit itself and not only when the
    // entry is confirmed.
    QTest::keyClick(field(), Qt::Key_Backspace);
    QCOMPARE(shownRefusal(), QString());
    // Puts the old number back, so that leaving the field does not enter the shortened one. The
    // second rebuild then shows that the refusal was dropped for good and not just hidden.
    field()->setText(keptText);
    rebuildTheField();
    QCOMPARE(shownRefusal(), QString());
}

// Supplies main() with a QApplication and runs the slots. The moc file has to be included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_WorkspaceView)
#include "tst_WorkspaceView.moc"
