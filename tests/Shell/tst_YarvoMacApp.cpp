#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ConsoleWorkspace.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Platform/JsonRecord.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/SavedResearchStore.h"
#include "Shell/RailItemButton.h"
#include "WorkspaceView.h"
#include "YarvoMacApp.h"
#include "support/FakeResearchService.h"
#include "support/LocaleEntryRows.h"
#include "support/RecordingLaboratory.h"
#include "support/ReplyGate.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// A number field of a laboratory that the keyboard types into, and where its number goes: the
// request Refresh sends, the snapshot Save Snapshot keeps, the laboratory's own value.
struct CommandedField
{
    ConsoleDestination destination;
    QString tabStrip; // with `tab`, the tab that shows the field; empty when it shows at first
    QString tab;
    QString name;
    int shownDecimals;
    QString refreshPath;
    std::function<double(const QJsonObject& body)> sent;
    // The number the newest snapshot keeps; none when the snapshot keeps no form value.
    std::function<std::optional<double>(const ResearchArtifactEnvelope& saved)> saved;
    std::function<double(ConsoleWorkspace&)> held;
    // Whether the laboratory has what a save needs; it may still be loading it when shown.
    std::function<bool(ConsoleWorkspace&)> ready = [](ConsoleWorkspace&) { return true; };
};

double number(const QJsonObject& object, const QStringList& path)
{
    QJsonObject at = object;
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
        at = at.value(path[i]).toObject();
    return at.value(path.last()).toDouble(std::nan(""));
}

CommandedField modelerSpot()
{
    return {
        ConsoleDestination::modeler,
        QString(),
        QString(),
        QStringLiteral("underlyingSpotField"),
        3,
        QStringLiteral("/api/modeler/generate"),
        [](const QJsonObject& body) {
            return number(body, {QStringLiteral("parameters"), QStringLiteral("underlying_price")});
        },
        [](const ResearchArtifactEnvelope& saved) -> std::optional<double> {
            return number(QJsonDocument::fromJson(saved.parametersJSON.toUtf8()).object(),
                          {QStringLiteral("underlying")});
        },
        [](ConsoleWorkspace& workspace) {
            return workspace.laboratory<ModelerLaboratory>()->viewModel().inputs().underlying;
        }};
}

CommandedField modelerDays()
{
    CommandedField days = modelerSpot();
    days.name = QStringLiteral("daysToExpirationField");
    days.shownDecimals = 0;
    days.sent = [](const QJsonObject& body) {
        return number(body, {QStringLiteral("parameters"), QStringLiteral("dte_days")});
    };
    days.saved = [](const ResearchArtifactEnvelope& saved) -> std::optional<double> {
        return number(QJsonDocument::fromJson(saved.parametersJSON.toUtf8()).object(),
                      {QStringLiteral("dteDays")});
    };
    days.held = [](ConsoleWorkspace& workspace) -> double {
        return workspace.laboratory<ModelerLaboratory>()->viewModel().inputs().dteDays;
    };
    return days;
}

CommandedField comparativeStrike()
{
    return {ConsoleDestination::comparativeValuation, QStringLiteral("comparativeSubTabPicker"),
            QStringLiteral("Parameters & Presets"), QStringLiteral("comparativeStrikeField"), 4,
            QStringLiteral("/api/research/v1/comparative-valuation"),
            [](const QJsonObject& body) { return number(body, {QStringLiteral("strike")}); },
            // A comparative snapshot keeps the artifact of the valuation shown, not the form.
            [](const ResearchArtifactEnvelope&) -> std::optional<double> { return std::nullopt; },
            [](ConsoleWorkspace& workspace) {
                return workspace.laboratory<ComparativeValuationLaboratory>()->viewModel().strike();
            },
            // A comparative snapshot is of the valuation shown: the offline exhibit at first.
            [](ConsoleWorkspace& workspace) {
                return workspace.laboratory<ComparativeValuationLaboratory>()
                    ->viewModel()
                    .currentResponse()
                    .has_value();
            }};
}

// The comparative form's continuous yield, low in the form: the field the issue's 503 covered.
CommandedField comparativeYield()
{
    CommandedField yield = comparativeStrike();
    yield.name = QStringLiteral("comparativeYieldField");
    yield.sent = [](const QJsonObject& body) {
        return number(body, {QStringLiteral("dividends"), QStringLiteral("continuous_yield")});
    };
    yield.held = [](ConsoleWorkspace& workspace) {
        return workspace.laboratory<ComparativeValuationLaboratory>()
            ->viewModel()
            .continuousYieldPct();
    };
    return yield;
}

CommandedField commandedField(const QString& name)
{
    if (name == u"modeler spot")
        return modelerSpot();
    if (name == u"modeler dividend") {
        // The last field of the modeler's grid, the lowest on its screen.
        CommandedField dividend = modelerSpot();
        dividend.name = QStringLiteral("dividendYieldField");
        return dividend;
    }
    return comparativeYield();
}

// A loopback research service that refuses a laboratory's refresh with HTTP 503, the console's
// service while it lives.
struct FailingService
{
    // False when it could not listen. With a `gate`, the refusal waits until it is released.
    bool start(const QString& refreshPath, std::shared_ptr<ReplyGate> gate = {})
    {
        if (!service.start())
            return false;
        FakeResearchService::Reply refusal = FakeResearchService::Reply::json(503, {});
        refusal.heldUntil = std::move(gate);
        service.route("POST", refreshPath, refusal);
        qputenv("YARVO_CONSOLE_API_BASE_URL", service.baseUrl().toUtf8());
        return true;
    }
    ~FailingService() { qunsetenv("YARVO_CONSOLE_API_BASE_URL"); }

    FakeResearchService service;
};

bool isLoading(ConsoleWorkspace& workspace)
{
    return workspace.laboratory<ModelerLaboratory>()->viewModel().isLoading() ||
           workspace.laboratory<ComparativeValuationLaboratory>()->viewModel().isLoading();
}

// Where a control lies in its window.
QRect inWindow(const QWidget& control)
{
    return QRect(control.mapTo(control.window(), QPoint()), control.size());
}

// The scroll page outermost around `control`: the one a screen's banner tray covers.
QScrollArea* pageAround(const QWidget& control)
{
    QScrollArea* page = nullptr;
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up->parentWidget());
            area && area->viewport() == up)
            page = area;
    return page;
}

// Scrolls the page so that `field` stands low on the screen: at the bottom of what the page
// shows above its banners, its refusal line beneath it.
void placeLow(QWidget& field)
{
    QScrollArea* page = pageAround(field);
    QVERIFY(page);
    const ConsoleBannerArea* tray = ConsoleBannerArea::of(page->parentWidget());
    const QRect view = inWindow(*page->viewport());
    const int bottom = tray && tray->isVisible()
                           ? std::min(view.bottom() + 1, tray->mapTo(tray->window(), QPoint()).y())
                           : view.bottom() + 1;
    QScrollBar* bar = page->verticalScrollBar();
    bar->setValue(bar->value() + inWindow(field).bottom() + 4 - bottom);
    QVERIFY(inWindow(field).top() >= view.top());
}

// The label that names a field beside it or over it: the text of its accessible name, next to it.
const QWidget* labelOf(const QWidget& field)
{
    for (const ConsoleTextLabel* label : field.parentWidget()->findChildren<ConsoleTextLabel*>(
             QString(), Qt::FindDirectChildrenOnly))
        if (label->text() == field.accessibleName())
            return label;
    return nullptr;
}

// Whether the field, its label and the line of its refusal lie in view, above the screen's
// banners, with nothing over them; otherwise where they are.
QString hiddenPart(const QWidget& field, const QWidget& message)
{
    const QScrollArea* page = pageAround(field);
    const ConsoleBannerArea* tray = ConsoleBannerArea::of(page->parentWidget());
    const QRect view = inWindow(*page->viewport());
    const int trayTop =
        tray && tray->isVisible() ? tray->mapTo(tray->window(), QPoint()).y() : view.bottom() + 1;
    QRect kept = inWindow(field) | inWindow(message);
    if (const QWidget* label = labelOf(field))
        kept |= inWindow(*label);
    QWidget* window = field.window();
    const QWidget* atField = window->childAt(inWindow(field).center());
    const bool fieldUncovered = atField == &field || field.isAncestorOf(atField);
    const bool messageUncovered =
        message.isHidden() || window->childAt(inWindow(message).center()) == &message;
    if (kept.top() >= view.top() && kept.bottom() < std::min(view.bottom() + 1, trayTop) &&
        fieldUncovered && messageUncovered)
        return QString();
    return QStringLiteral("field, label and refusal from %1 to %2; view from %3 to %4; tray from %5")
        .arg(kept.top())
        .arg(kept.bottom())
        .arg(view.top())
        .arg(view.bottom())
        .arg(trayTop);
}

// Presses a key as the user's keyboard does: to the open menu, else the window with the keyboard,
// which hands it to its shortcuts, its menu bar or the control with the keyboard.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

// The control with the keyboard, by its object name; "nothing", or "window" for a window.
QString keyboardOn()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    return focus->isWindow() ? QStringLiteral("window") : focus->objectName();
}

// Whether `control` lies in view: within every scroll page around it and within the window.
bool liesInView(const QWidget& control)
{
    const QRect area = inWindow(control);
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(up->parentWidget());
            page && page->viewport() == up && !inWindow(*up).contains(area))
            return false;
    return control.window()->rect().contains(area);
}

// Where `widget` lies in `area`.
QRect within(const QWidget& widget, const QWidget& area)
{
    return QRect(widget.mapTo(&area, QPoint()), widget.size());
}

// Pairs of Tab stops of a screen, in Tab order, that read the other way round: the later one
// stands to the left of the earlier in the same row, or above it in the same column. Each stop is
// judged by the part of the screen it stands in, beside the part the other stands in (a tab strip
// beside the Export button, the left column beside the right).
QStringList readingOrderFaults(const QList<QWidget*>& stops)
{
    QStringList faults;
    for (qsizetype i = 0; i < stops.size(); ++i)
        for (qsizetype j = i + 1; j < stops.size(); ++j) {
            QWidget* first = stops[i];
            QWidget* later = stops[j];
            QWidget* common = first->parentWidget();
            while (common && !common->isAncestorOf(later))
                common = common->parentWidget();
            if (!common)
                continue;
            const auto partIn = [common](QWidget* stop) {
                while (stop->parentWidget() != common)
                    stop = stop->parentWidget();
                return stop;
            };
            const QRect a = within(*partIn(first), *common);
            const QRect b = within(*partIn(later), *common);
            if (a == b)
                continue;
            const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
            const bool sameColumn = b.left() < a.right() && a.left() < b.right();
            if ((sameRow && b.right() <= a.left()) || (sameColumn && b.bottom() <= a.top()))
                faults.append(first->objectName() + QStringLiteral(" before ") +
                              later->objectName());
        }
    return faults;
}

// An item's text as its menu shows it: the mark of its letter left out.
QString shownText(const QAction& item)
{
    const QString text = item.text();
    QString shown;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'&' && at + 1 < text.size())
            ++at;
        shown.append(text[at]);
    }
    return shown;
}

} // namespace

// Puts a banner on show in a laboratory's view model or the console's notice.
using RaiseBanner = std::function<void(ConsoleWorkspace&)>;
Q_DECLARE_METATYPE(RaiseBanner)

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
    void firstPaintDoesNotWaitForTheLibrary();
    void keyboardAloneRunsTheComparativeValuation();
    void everyMenuItemShowsItsTextAsWritten();
    void laboratoriesRegisteredOnceAreOfferedEverywhereInTheirOrder();
    void railIsOneStopAndArrowsChooseTheDestination();
    void tabReachesTheScreenSoonAfterTheRail_data();
    void tabReachesTheScreenSoonAfterTheRail();
    void tabFollowsReadingOrder_data();
    void tabFollowsReadingOrder();
    void keyboardMovesWithADestinationChange_data();
    void keyboardMovesWithADestinationChange();
    void railRingStaysOnTheSelectedItem();
    void modelerSpotGoesWithTheCommandTyped_data();
    void modelerSpotGoesWithTheCommandTyped()
    {
        commandTakesTheTypedNumber(modelerSpot(), Refused::notANumber);
    }
    void modelerSpotRefusesDecimalsItDoesNotShow_data();
    void modelerSpotRefusesDecimalsItDoesNotShow()
    {
        commandTakesTheTypedNumber(modelerSpot(), Refused::decimals);
    }
    void modelerDaysGoWithTheCommandTyped_data();
    void modelerDaysGoWithTheCommandTyped()
    {
        commandTakesTheTypedNumber(modelerDays(), Refused::notANumber);
    }
    void comparativeStrikeGoesWithTheCommandTyped_data();
    void comparativeStrikeGoesWithTheCommandTyped()
    {
        commandTakesTheTypedNumber(comparativeStrike(), Refused::notANumber);
    }
    void comparativeStrikeRefusesDecimalsItDoesNotShow_data();
    void comparativeStrikeRefusesDecimalsItDoesNotShow()
    {
        commandTakesTheTypedNumber(comparativeStrike(), Refused::decimals);
    }
    void arrivalPutsTheKeyboardOnTheFirstContentControl_data();
    void arrivalPutsTheKeyboardOnTheFirstContentControl();
    void aDestinationShortcutShowsTheRing();
    void firstWindowFitsTheAvailableArea();
    void bannerNeverHidesTheFieldWithTheKeyboard_data();
    void bannerNeverHidesTheFieldWithTheKeyboard();
    void keyboardAfterACommandStaysOrGoesToTheResult_data();
    void keyboardAfterACommandStaysOrGoesToTheResult();
    void closeButtonQuitsAsCtrlQDoes_data();
    void closeButtonQuitsAsCtrlQDoes();
    void everyMenuHasItsOwnLetter();
    void altWithALetterNeverTypesIntoAField_data();
    void altWithALetterNeverTypesIntoAField();
    void commandsEnterWhatIsTypedWhereverTheKeyboardIs_data();
    void commandsEnterWhatIsTypedWhereverTheKeyboardIs();
    void everyMenuItemHasALetterOfItsOwn();
    void keyboardComesBackWhereTheUserWas_data();
    void keyboardComesBackWhereTheUserWas();
    void aSecondVisitGoesOnWhereTheFirstEnded_data();
    void aSecondVisitGoesOnWhereTheFirstEnded();
    void tabReadsEveryScreenInOrder_data();
    void tabReadsEveryScreenInOrder();
    void aNewErrorSupersedesTheNotice_data();
    void aNewErrorSupersedesTheNotice();
    void aSwitchKeepsTheKeyboard_data();
    void aSwitchKeepsTheKeyboard();
    void aTabChosenByKeyboardOpensAtItsTop_data();
    void aTabChosenByKeyboardOpensAtItsTop();

private:
    // Why the rows of the table refuse their text: not a number of the field's kind, or more
    // decimals than the field shows.
    enum class Refused
    {
        notANumber,
        decimals
    };
    // Types a row of the shared locale table into `field` and ends it as the row says, then
    // checks what Refresh sent and Save Snapshot kept: the number the field shows, or, for text
    // the field refused, nothing until the command is given again on the value kept.
    void commandTakesTheTypedNumber(const CommandedField& field, Refused refused);
    static QMenu* menu(QMainWindow& window, const QString& title);
    // Shows the window as the program does and puts the keyboard on the rail with Tab.
    static RailItemButton* tabIntoTheRail(YarvoMacApp& app);
    // The stops of the active screen, from the rail round to the rail again, each named by its
    // object name (a banner's buttons as "banner.button").
    static QStringList tabStops(YarvoMacApp& app);
    // Shows the window at `size` ("default", "smallest", or a width by a height), on the
    // laboratory of `field`, with the tab that holds the field open; the field, once shown.
    static QLineEdit* showField(YarvoMacApp& app, const CommandedField& field, const QString& size);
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
        QCOMPARE(shownText(*item), expectedTitles.at(i));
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
    QCOMPARE(shownText(*newSession), QStringLiteral("New Intelligence Session"));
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
        research.append(action->isSeparator() ? QStringLiteral("—") : shownText(*action));
    QCOMPARE(research,
             (QStringList{QStringLiteral("Refresh Active Module"), QStringLiteral("—"),
                          QStringLiteral("Terms of Service"), QStringLiteral("Privacy Policy")}));
    QStringList file;
    for (QAction* action : menu(app.window(), QStringLiteral("File"))->actions())
        file.append(action->isSeparator() ? QStringLiteral("—") : shownText(*action));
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

// The window's first picture does not wait for the research library, however large: the file is
// read only once the window has painted, and Saved Research lists it once read.
void tst_YarvoMacApp::firstPaintDoesNotWaitForTheLibrary()
{
    YarvoMacApp app;
    SavedResearchStore& vault = app.workspace().savedResearchStore();
    const QString library = vault.storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    QList<ResearchArtifactEnvelope> snapshots;
    for (int i = 0; i < 3; ++i)
        snapshots.append(ResearchArtifactEnvelope::make(
            QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
            QStringLiteral("Snapshot %1").arg(i), QStringLiteral("subtitle"), QStringLiteral("{}"),
            QStringLiteral("{}"), {}));
    QVERIFY(QDir().mkpath(QFileInfo(library).path()));
    QFile file(library);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Json::encodePretty(snapshots));
    file.close();

    // Notes, at the window's first paint, whether the library's read had begun.
    struct FirstPaint : QObject
    {
        const SavedResearchStore* vault = nullptr;
        std::optional<bool> readBegun;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !readBegun)
                readBegun = vault->hasBegunReading();
            return QObject::eventFilter(watched, event);
        }
    } firstPaint;
    firstPaint.vault = &vault;
    app.window().installEventFilter(&firstPaint);
    app.show();
    QTRY_VERIFY(firstPaint.readBegun.has_value());
    app.window().removeEventFilter(&firstPaint);

    QVERIFY2(!*firstPaint.readBegun, "the library's read began before the window's first paint");
    QTRY_VERIFY(vault.isLoaded());
    QCOMPARE(vault.artifacts().size(), 3);
    app.workspace().setActiveDestination(ConsoleDestination::savedResearch);
    auto* count =
        app.window().findChild<ConsoleTextLabel*>(QStringLiteral("savedResearchArtifactCount"));
    QVERIFY(count);
    QTRY_COMPARE(count->text(), QStringLiteral("3 artifacts"));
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
// showed "History _Steps"); every item of every menu of every screen doubles an "&" it shows,
// and its one single "&" marks its letter.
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
                if (action->isSeparator() ||
                    items.contains(action->objectName() + action->text()) ||
                    app.window().menuBar()->actions().contains(action))
                    continue;
                items.append(action->objectName() + action->text());
                const QString marks = QString(action->text()).remove(QStringLiteral("&&"));
                const qsizetype mark = marks.indexOf(u'&');
                QVERIFY2(marks.count(u'&') <= 1 &&
                             (mark < 0 || (mark + 1 < marks.size() && marks[mark + 1].isLetterOrNumber())),
                         qPrintable(action->text()));
                if (action->objectName() == QLatin1String("exportCSVAction"))
                    csvShownAsWritten =
                        action->iconText() == QStringLiteral("Export CSV History & Steps\u2026");
            }
    }
    QVERIFY2(items.size() >= 20, "the laboratories' export menus are among them");
    QVERIFY(csvShownAsWritten);
}

// Two laboratories registered in an order of their own, under titles of their own: the rail (its
// items and its groups), the Modules menu, the stage header, the drawer's module filter and its
// cards follow the registered list; Ctrl+S, Ctrl+R and the drawer's restore reach them, and
// nothing of the laboratories left out remains.
void tst_YarvoMacApp::laboratoriesRegisteredOnceAreOfferedEverywhereInTheirOrder()
{
    static constexpr DestinationPresentation attribution{
        ConsoleDestination::positionAttribution, u"Attribution Recorder",
        u"chart.bar.doc.horizontal", u"Records what is asked of attributions", u"Recorders"};
    static constexpr DestinationPresentation forecast{
        ConsoleDestination::nimboForecast, u"Forecast Recorder", u"waveform.path.ecg.rectangle",
        u"Records what is asked of forecasts", u"Forecasting"};
    RecordingLaboratory* recordingAttribution = nullptr;
    RecordingLaboratory* recordingForecast = nullptr;
    const auto screen = [](Laboratory&) -> QWidget* {
        auto* shown = new QLabel(QStringLiteral("Recording"));
        shown->setObjectName(QStringLiteral("recordingLaboratoryScreen"));
        return shown;
    };
    YarvoMacApp app({RecordingLaboratory::registration(attribution, &recordingAttribution, screen),
                     RecordingLaboratory::registration(forecast, &recordingForecast, screen)});
    QVERIFY(recordingAttribution && recordingForecast);
    // The application's own library (in the test's private data folder) goes with the test.
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&app, &library] {
        VaultWrites::settle(app.workspace().savedResearchStore()); // a save may be on its way
        QFile::remove(library);
    });
    QVERIFY(app.workspace().savedResearchStore().artifacts().isEmpty());
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    ConsoleWorkspace& workspace = app.workspace();
    QCOMPARE(workspace.activeDestination(), ConsoleDestination::positionAttribution);
    QVERIFY(app.window().findChild<QWidget*>(QStringLiteral("recordingLaboratoryScreen")));
    const auto stageTitle = [&app] {
        return app.window().findChild<ConsoleTextLabel*>(QStringLiteral("stageTitle"))->text();
    };
    QCOMPARE(stageTitle(), QStringLiteral("Attribution Recorder"));

    // The rail: its items in the registered order, then the console's own two, each group
    // captioned once in the order of its first item.
    QStringList railItems;
    for (RailItemButton* item : app.window().findChildren<RailItemButton*>())
        railItems.append(item->objectName() + u'=' + item->accessibleName());
    QCOMPARE(railItems, (QStringList{QStringLiteral("positionAttributionNavigation=Attribution "
                                                    "Recorder"),
                                     QStringLiteral("nimboForecastNavigation=Forecast Recorder"),
                                     QStringLiteral("savedResearchNavigation=Saved Research"),
                                     QStringLiteral("accountNavigation=Account")}));
    QList<ConsoleTextLabel*> captions = app.window()
                                            .findChild<QWidget*>(QStringLiteral("railSections"))
                                            ->findChildren<ConsoleTextLabel*>();
    std::sort(captions.begin(), captions.end(), [](QWidget* a, QWidget* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    QStringList captionTexts;
    for (const ConsoleTextLabel* caption : captions)
        captionTexts.append(caption->text());
    QCOMPARE(captionTexts, (QStringList{QStringLiteral("Recorders"), QStringLiteral("Forecasting"),
                                        QStringLiteral("Vault & Identity")}));

    // The Modules menu in the same order, each with the shortcut of its place in the catalogue.
    QMenu* modules = menu(app.window(), QStringLiteral("Modules"));
    QStringList items;
    for (QAction* action : modules->actions())
        items.append(shownText(*action) + u' ' + action->shortcut().toString());
    QCOMPARE(items, (QStringList{QStringLiteral("Attribution Recorder Ctrl+5"),
                                 QStringLiteral("Forecast Recorder Ctrl+4"),
                                 QStringLiteral("Saved Research Ctrl+6"),
                                 QStringLiteral("Account Ctrl+7")}));
    QTest::keyClick(&app.window(), Qt::Key_7, Qt::ControlModifier);
    QCOMPARE(workspace.activeDestination(), ConsoleDestination::account);
    QTest::keyClick(&app.window(), Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(workspace.activeDestination(), ConsoleDestination::nimboForecast);
    QCOMPARE(stageTitle(), QStringLiteral("Forecast Recorder"));

    // Ctrl+S saves the active laboratory's snapshot into the vault, Ctrl+R refreshes it.
    QTest::keyClick(&app.window(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(VaultWrites::settle(workspace.savedResearchStore()));
    QCOMPARE(recordingForecast->saves, 1);
    QCOMPARE(recordingAttribution->saves, 0);
    QCOMPARE(workspace.notice().value_or(QString()), QStringLiteral("Saved recording snapshot."));
    QCOMPARE(workspace.savedResearchStore().artifacts().size(), 1);
    QTest::keyClick(&app.window(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(recordingForecast->refreshes, 1);

    // The drawer offers the two laboratories in their order and names the snapshot's by its
    // title; its restore brings that laboratory back to the front with its snapshot.
    QTest::keyClick(&app.window(), Qt::Key_6, Qt::ControlModifier);
    QCOMPARE(workspace.activeDestination(), ConsoleDestination::savedResearch);
    auto* filter = app.window().findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"));
    QVERIFY(filter);
    QStringList filterEntries;
    for (int i = 0; i < filter->count(); ++i)
        filterEntries.append(filter->itemText(i));
    QCOMPARE(filterEntries,
             (QStringList{QStringLiteral("All Modules (1)"), QStringLiteral("Attribution Recorder"),
                          QStringLiteral("Forecast Recorder")}));
    QCOMPARE(
        app.window().findChild<ConsoleBadge*>(QStringLiteral("artifactDestinationBadge"))->text(),
        QStringLiteral("Forecast Recorder"));
    auto* restore =
        app.window().findChild<QAbstractButton*>(QStringLiteral("restoreArtifactButton"));
    QVERIFY(restore);
    QTRY_VERIFY(restore->isVisible() && !restore->rect().isEmpty());
    QTest::mouseClick(restore, Qt::LeftButton, Qt::NoModifier, restore->rect().center());
    // The snapshot is read off the window's thread; then its laboratory comes to the front.
    QTRY_COMPARE(workspace.activeDestination(), ConsoleDestination::nimboForecast);
    QCOMPARE(recordingForecast->restored, workspace.savedResearchStore().artifacts());
    QCOMPARE(workspace.notice().value_or(QString()),
             QStringLiteral("Restored snapshot: Recorded 1"));

    // The assistant is not part of this console: New Session has nowhere to go.
    QTest::keyClick(&app.window(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(workspace.activeDestination(), ConsoleDestination::nimboForecast);
}

RailItemButton* tst_YarvoMacApp::tabIntoTheRail(YarvoMacApp& app)
{
    ConsoleLook::install();
    app.show();
    if (!QTest::qWaitForWindowActive(&app.window()))
        return nullptr;
    // The window (or its screen) gives some control the focus when it opens; Shift+Tab walks
    // back from there to the rail.
    for (int press = 0; press < 40; ++press) {
        if (qobject_cast<RailItemButton*>(QApplication::focusWidget()) && press > 0)
            break;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &app.window(), Qt::Key_Tab,
                        press == 0 ? Qt::NoModifier : Qt::ShiftModifier);
    }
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
    // Save Snapshot (laboratories only; not the library nor the account) and Refresh.
    QTest::addColumn<int>("headerStops");
    for (int index = 0; index < int(ConsoleDestinations::allCases.size()); ++index) {
        const ConsoleDestination destination = ConsoleDestinations::allCases[size_t(index)];
        QTest::newRow(qPrintable(ConsoleDestinations::rawValue(destination)))
            << index
            << (destination == ConsoleDestination::savedResearch ||
                        destination == ConsoleDestination::account
                    ? 1
                    : 2);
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

QStringList tst_YarvoMacApp::tabStops(YarvoMacApp& app)
{
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    QWidget* screen = content ? content->activeModuleScreen() : nullptr;
    QStringList stops;
    for (int press = 0; press < 120 && screen; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || qobject_cast<RailItemButton*>(focus))
            break;
        if (!screen->isAncestorOf(focus))
            continue; // the stage header's buttons
        QString name = focus->objectName();
        for (QWidget* up = focus->parentWidget(); up && up != screen; up = up->parentWidget())
            if (qobject_cast<ConsoleBannerBar*>(up))
                name = up->objectName() + u'.' + name;
        stops.append(name);
    }
    return stops;
}

void tst_YarvoMacApp::tabFollowsReadingOrder_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("strip"); // a tab strip of the screen, and the tab chosen on it
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("notice");
    // The screen's stops in reading order: the first and the last, and between them (in this
    // order) every stop that matters to the order. Intelligence is left to its own test.
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("modeler, Compare & Greeks")
        << ConsoleDestination::modeler << QStringLiteral("modelerSubTabPicker")
        << QStringLiteral("Compare & Greeks") << QString()
        << QStringList{"Compare & Greeks",          "perShare",
                       "renderServerSurfaceButton", "scenarioBSpotField",
                       "scenarioBDaysField",        "scenarioBVolatilityField",
                       "scenarioBRateField",        "runServerComparisonButton",
                       "resetScenarioBButton"};
    // A banner's buttons come after the content it floats over, built before or after it.
    QTest::newRow("comparative form, under a notice")
        << ConsoleDestination::comparativeValuation << QStringLiteral("comparativeSubTabPicker")
        << QStringLiteral("Parameters & Presets") << QStringLiteral("Saved snapshot.")
        << QStringList{"Parameters & Presets",
                       "runValuationButton",
                       "comparativeServerTargetPicker",
                       "comparativeCustomBaseURLField",
                       "comparativeSymbolField",
                       "comparativeSpotField",
                       "comparativeRateField",
                       "comparativeCrrStepsField",
                       "runComparativeValuationButton",
                       "loadReferenceExhibitButton",
                       "workspaceNotice.bannerDismissButton"};
    QTest::newRow("forecast") << ConsoleDestination::nimboForecast << QString() << QString()
                              << QString()
                              << QStringList{"Analysis & Charts", "nimboCalibrationToggle",
                                             "nimboExportMenu", "nimboDatasetPicker",
                                             "trajectory_fan"};
    // The presets on the left come before the engine and shocks on the right, though their
    // rows are made after them.
    QTest::newRow("position, Presets & Shocks")
        << ConsoleDestination::positionAttribution << QStringLiteral("positionTabStrip")
        << QStringLiteral("Presets & Shocks") << QString()
        << QStringList{"Presets & Shocks",
                       "positionEndpointButton",
                       "exportResearchMenu",
                       "preset_nvda_bull_call_spread_observed",
                       "preset_tsla_long_straddle_leg_vols",
                       "pricingEnginePicker",
                       "resetShocksButton",
                       "importJSONButton",
                       "recomputeButton"};
    QTest::newRow("saved research")
        << ConsoleDestination::savedResearch << QString() << QString() << QString()
        << QStringList{"savedResearchModuleFilter", "importSavedResearchButton"};
    // The control bar at the top comes first, though it is made after the page.
    QTest::newRow("account") << ConsoleDestination::account << QString() << QString() << QString()
                             << QStringList{"refreshAccountButton", "continueWithAppleButton",
                                            "continueWithGoogleButton", "recoveryKeyInput"};
}

// Tab goes through a screen as it reads: top to bottom, left to right, the left of two
// columns first, the control bar first and a banner's buttons last.
void tst_YarvoMacApp::tabFollowsReadingOrder()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, strip);
    QFETCH(QString, tab);
    QFETCH(QString, notice);
    QFETCH(QStringList, stops);
    YarvoMacApp app;
    app.workspace().setActiveDestination(destination);
    if (!strip.isEmpty()) {
        auto* tabs = app.window().findChild<ConsoleSegmentedTabStrip*>(strip);
        QVERIFY2(tabs, qPrintable(strip));
        tabs->buttonFor(tab)->click();
    }
    if (!notice.isEmpty())
        app.workspace().setNotice(notice);
    QVERIFY(tabIntoTheRail(app));
    const QStringList actual = tabStops(app);
    const QString described = actual.join(QStringLiteral(" | "));
    QVERIFY2(!actual.isEmpty(), "no stop on the screen");
    QVERIFY2(actual.first() == stops.first(), qPrintable(described));
    QVERIFY2(actual.last() == stops.last(), qPrintable(described));
    qsizetype at = 0;
    for (const QString& stop : std::as_const(actual))
        if (at < stops.size() && stop == stops[at])
            ++at;
    const QString missing = at < stops.size() ? stops[at] : QString();
    QVERIFY2(at == stops.size(),
             qPrintable(QStringLiteral("%1 out of its order in: %2").arg(missing, described)));
}

void tst_YarvoMacApp::keyboardMovesWithADestinationChange_data()
{
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<ConsoleDestination>("arrival");
    QTest::addColumn<QString>("firstControl");
    QTest::newRow("Ctrl+2") << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_2)}
                            << ConsoleDestination::modeler << QStringLiteral("Scenario & Inputs");
    QTest::newRow("Ctrl+3") << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_3)}
                            << ConsoleDestination::comparativeValuation
                            << QStringLiteral("Valuation & Charts");
    QTest::newRow("Ctrl+4") << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_4)}
                            << ConsoleDestination::nimboForecast
                            << QStringLiteral("Analysis & Charts");
    QTest::newRow("Ctrl+S, then Ctrl+6")
        << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_S),
                               QKeySequence(Qt::CTRL | Qt::Key_6)}
        << ConsoleDestination::savedResearch << QStringLiteral("savedResearchModuleFilter");
}

// The control that holds the keyboard goes with its screen: its ring goes too, never left
// painted over what takes its place, and the keyboard lands on the new screen's first control,
// never on no control at all.
void tst_YarvoMacApp::keyboardMovesWithADestinationChange()
{
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(ConsoleDestination, arrival);
    QFETCH(QString, firstControl);
    YarvoMacApp app;
    // The application's own library (in the test's private data folder) goes with the test.
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&app, &library] {
        VaultWrites::settle(app.workspace().savedResearchStore()); // a save may be on its way
        QFile::remove(library);
    });
    app.workspace().setActiveDestination(ConsoleDestination::positionAttribution);
    QVERIFY(tabIntoTheRail(app));
    QTRY_VERIFY(app.window().findChild<QComboBox*>(QStringLiteral("attributionLegPicker")));
    // The keyboard on the position screen's leg picker, as Tab puts it there.
    auto* leg = app.window().findChild<QComboBox*>(QStringLiteral("attributionLegPicker"));
    leg->setFocus(Qt::TabFocusReason);
    ConsoleFocusRing* ring = ConsoleFocusRing::of(&app.window());
    QVERIFY(ring && ring->isVisible());
    QCOMPARE(ring->target(), leg);

    for (const QKeySequence& key : keys)
        QTest::keySequence(QApplication::focusWidget(), key);
    QCOMPARE(app.workspace().activeDestination(), arrival);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), firstControl);
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    QVERIFY(content->activeModuleScreen()->isAncestorOf(focus));
    QVERIFY(ring->isVisible());
    QCOMPARE(ring->target(), focus);
    QVERIFY(ring->geometry().contains(QRect(focus->mapTo(&app.window(), QPoint()), focus->size())));
}

// The rail is one stop, its selected item: a destination chosen by a shortcut or by New
// Session takes the keyboard and its ring along (unless the new screen takes the keyboard on
// arrival, as the assistant's composer does); the ring is never on another item.
void tst_YarvoMacApp::railRingStaysOnTheSelectedItem()
{
    YarvoMacApp app;
    QVERIFY(tabIntoTheRail(app));
    ConsoleFocusRing* ring = ConsoleFocusRing::of(&app.window());
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    for (const auto& [key, destination] :
         {std::pair{QKeySequence(Qt::CTRL | Qt::Key_3), ConsoleDestination::comparativeValuation},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_N), ConsoleDestination::intelligence},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_7), ConsoleDestination::account}}) {
        if (!qobject_cast<RailItemButton*>(QApplication::focusWidget()))
            QVERIFY(tabIntoTheRail(app));
        QTest::keySequence(QApplication::focusWidget(), key);
        QCOMPARE(app.workspace().activeDestination(), destination);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (auto* item = qobject_cast<RailItemButton*>(focus))
            QCOMPARE(item->destination(), destination);
        else
            QVERIFY2(content->activeModuleScreen()->isAncestorOf(focus),
                     qPrintable(focus->objectName()));
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->target(), focus);
    }
}

void tst_YarvoMacApp::modelerSpotGoesWithTheCommandTyped_data()
{
    LocaleEntryRows::addColumns();
    LocaleEntryRows::addShortcutRows(LocaleEntryRows::Kind::decimal);
}

void tst_YarvoMacApp::modelerSpotRefusesDecimalsItDoesNotShow_data()
{
    LocaleEntryRows::addColumns();
    LocaleEntryRows::addDecimalsRows(3);
}

void tst_YarvoMacApp::modelerDaysGoWithTheCommandTyped_data()
{
    LocaleEntryRows::addColumns();
    LocaleEntryRows::addShortcutRows(LocaleEntryRows::Kind::whole);
}

void tst_YarvoMacApp::comparativeStrikeGoesWithTheCommandTyped_data()
{
    LocaleEntryRows::addColumns();
    LocaleEntryRows::addShortcutRows(LocaleEntryRows::Kind::decimal);
}

void tst_YarvoMacApp::comparativeStrikeRefusesDecimalsItDoesNotShow_data()
{
    LocaleEntryRows::addColumns();
    LocaleEntryRows::addDecimalsRows(4);
}

void tst_YarvoMacApp::commandTakesTheTypedNumber(const CommandedField& commanded, Refused refused)
{
    const auto [locale, typed, read, shown, example, ending] = LocaleEntryRows::currentRow();
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    FakeResearchService service;
    QVERIFY(service.start());
    service.route("POST", commanded.refreshPath, FakeResearchService::Reply::json(503, {}));
    qputenv("YARVO_CONSOLE_API_BASE_URL", service.baseUrl().toUtf8());
    const auto unsetBaseUrl = qScopeGuard([] { qunsetenv("YARVO_CONSOLE_API_BASE_URL"); });
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    ConsoleWorkspace& workspace = app.workspace();
    workspace.setActiveDestination(commanded.destination);
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    if (!commanded.tab.isEmpty())
        app.window()
            .findChild<ConsoleSegmentedTabStrip*>(commanded.tabStrip)
            ->buttonFor(commanded.tab)
            ->click();
    QLineEdit* field = nullptr;
    QTRY_VERIFY((field = app.window().findChild<QLineEdit*>(commanded.name)) && field->isVisible());
    QTRY_VERIFY(commanded.ready(workspace));
    const QString keptText = field->text();
    const double kept = commanded.held(workspace);
    const qsizetype savedBefore = workspace.savedResearchStore().artifacts().size();
    const auto shownRefusal = [&app, &commanded] {
        const auto* message =
            app.window().findChild<ConsoleTextLabel*>(commanded.name + QStringLiteral("Message"));
        return message && message->isVisible() ? message->text() : QString();
    };
    const auto refresh = [&] { QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier); };
    // What the newest request and snapshot carry once a command ran.
    const auto sentValue = [&] {
        QList<FakeResearchService::Request> sent;
        [&] { QTRY_VERIFY(!(sent = service.requests(commanded.refreshPath)).isEmpty()); }();
        return sent.isEmpty() ? std::nan("") : commanded.sent(sent.last().jsonBody());
    };
    const bool shortcut = ending == LocaleEntryRows::Ending::refreshShortcut ||
                          ending == LocaleEntryRows::Ending::saveShortcut;
    const bool save = ending == LocaleEntryRows::Ending::saveShortcut;

    LocaleEntryRows::enterKeys(field, typed, ending);
    if (!read) {
        const QString refusal =
            refused == Refused::decimals
                ? LocaleEntryRows::decimalsRefusal(commanded.shownDecimals, example)
                : LocaleEntryRows::keptValueRefusal(commanded.shownDecimals == 0
                                                        ? LocaleEntryRows::Kind::whole
                                                        : LocaleEntryRows::Kind::decimal,
                                                    example);
        QCOMPARE(shownRefusal(), refusal);
        QCOMPARE(field->text(), keptText);
        QCOMPARE(commanded.held(workspace), kept);
        if (!shortcut)
            return;
        // The command did not run, and the keyboard is still in the field, beside the refusal.
        QCOMPARE(service.requestCount(commanded.refreshPath), 0);
        QVERIFY(VaultWrites::settle(workspace.savedResearchStore()));
        QCOMPARE(workspace.savedResearchStore().artifacts().size(), savedBefore);
        QCOMPARE(QApplication::focusWidget(), field);
        // Given again, it acts on the value the field kept and shows.
        if (save) {
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(VaultWrites::settle(workspace.savedResearchStore()));
            QCOMPARE(workspace.savedResearchStore().artifacts().size(), savedBefore + 1);
        } else {
            refresh();
            QCOMPARE(sentValue(), kept);
        }
        return;
    }
    QCOMPARE(field->text(), shown);
    QCOMPARE(shownRefusal(), QString());
    QCOMPARE(commanded.held(workspace), *read);
    if (save) {
        QVERIFY(VaultWrites::settle(workspace.savedResearchStore()));
        QCOMPARE(workspace.savedResearchStore().artifacts().size(), savedBefore + 1);
        const std::optional<double> saved =
            commanded.saved(workspace.savedResearchStore().artifacts().first());
        if (saved)
            QCOMPARE(*saved, *read);
        return;
    }
    if (!shortcut)
        refresh();
    QCOMPARE(sentValue(), *read);
}

void tst_YarvoMacApp::arrivalPutsTheKeyboardOnTheFirstContentControl_data()
{
    using Raise = RaiseBanner;
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<Raise>("raiseBanner");
    QTest::addColumn<QString>("arrival"); // how the user arrives: "shortcut", "rail", "menu"
    QTest::addColumn<QString>("firstControl");
    const Raise notice = [](ConsoleWorkspace& workspace) {
        workspace.setNotice(QStringLiteral("Saved Intelligence snapshot."));
    };
    const Raise modelerError = [](ConsoleWorkspace& workspace) {
        workspace.laboratory<ModelerLaboratory>()->viewModel().setErrorBanner(
            QStringLiteral("Research service unavailable (HTTP 503)."));
    };
    const Raise positionError = [](ConsoleWorkspace& workspace) {
        workspace.laboratory<PositionAttributionLaboratory>()->viewModel().setErrorMessage(
            QStringLiteral("Research service unavailable (HTTP 503)."));
    };
    const auto row = [](const char* name, ConsoleDestination destination, const Raise& raise,
                        const char* arrival, const char* first) {
        QTest::newRow(name) << destination << raise << QString::fromLatin1(arrival)
                            << QString::fromUtf8(first);
    };
    row("modeler error, Ctrl+2", ConsoleDestination::modeler, modelerError, "shortcut",
        "Scenario & Inputs");
    row("modeler error, the rail", ConsoleDestination::modeler, modelerError, "rail",
        "Scenario & Inputs");
    row("modeler error, the menu", ConsoleDestination::modeler, modelerError, "menu",
        "Scenario & Inputs");
    row("modeler notice, Ctrl+2", ConsoleDestination::modeler, notice, "shortcut",
        "Scenario & Inputs");
    row("comparative notice, Ctrl+3", ConsoleDestination::comparativeValuation, notice, "shortcut",
        "Valuation & Charts");
    row("forecast notice, the rail", ConsoleDestination::nimboForecast, notice, "rail",
        "Analysis & Charts");
    row("position error, Ctrl+5", ConsoleDestination::positionAttribution, positionError,
        "shortcut", "Evolution & Waterfall");
    row("position error, the rail", ConsoleDestination::positionAttribution, positionError, "rail",
        "Evolution & Waterfall");
    row("position notice, the menu", ConsoleDestination::positionAttribution, notice, "menu",
        "Evolution & Waterfall");
    row("library notice, Ctrl+6", ConsoleDestination::savedResearch, notice, "shortcut",
        "savedResearchModuleFilter");
    // Not "Refresh Account", nor a sign-in, where Space would send a request.
    row("account notice, Ctrl+7", ConsoleDestination::account, notice, "shortcut",
        "recoveryKeyInput");
    row("account notice, the rail", ConsoleDestination::account, notice, "rail",
        "recoveryKeyInput");
}

// Arriving at a screen puts the keyboard on the screen's first control, never on a banner's
// "Dismiss", where the next Space would dismiss a message the user has not read yet.
void tst_YarvoMacApp::arrivalPutsTheKeyboardOnTheFirstContentControl()
{
    using Raise = RaiseBanner;
    QFETCH(ConsoleDestination, destination);
    QFETCH(Raise, raiseBanner);
    QFETCH(QString, arrival);
    QFETCH(QString, firstControl);
    ConsoleLook::install();
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    raiseBanner(app.workspace());
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    const QString digit = ConsoleDestinations::shortcutDigit(destination);
    if (arrival == u"shortcut") {
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : &app.window(),
                           QKeySequence(QStringLiteral("Ctrl+") + digit));
    } else if (arrival == u"rail") {
        auto* item = app.window().findChild<RailItemButton*>(
            ConsoleDestinations::rawValue(destination) + QStringLiteral("Navigation"));
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
    } else {
        QMenu* modules = menu(app.window(), QStringLiteral("Modules"));
        modules->actions().at(digit.toInt() - 1)->trigger();
    }
    QCOMPARE(app.workspace().activeDestination(), destination);
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    QVERIFY(!content->activeModuleScreen()->findChildren<ConsoleBannerBar*>().isEmpty());
    bool bannerShown = false;
    for (const ConsoleBannerBar* banner :
         content->activeModuleScreen()->findChildren<ConsoleBannerBar*>())
        bannerShown = bannerShown || banner->isVisible();
    QVERIFY2(bannerShown, "a banner is on show");
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    for (QWidget* up = focus; up; up = up->parentWidget())
        QVERIFY2(!qobject_cast<ConsoleBannerBar*>(up), qPrintable(focus->objectName()));
    QCOMPARE(focus->objectName(), firstControl);
    QVERIFY(content->activeModuleScreen()->isAncestorOf(focus));
}

// The keyboard moved by a destination's shortcut shows its ring, at the first start as after a
// click, though the program gives the new screen's control the focus.
void tst_YarvoMacApp::aDestinationShortcutShowsTheRing()
{
    ConsoleLook::install();
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    const auto press = [&app](const char* keys) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : &app.window(), QKeySequence(QString::fromLatin1(keys)));
    };
    const auto ringIsOnTheFocus = [&app] {
        const ConsoleFocusRing* ring = ConsoleFocusRing::of(&app.window());
        return ring && ring->isVisible() && QApplication::focusWidget() &&
               ring->target() == QApplication::focusWidget();
    };
    press("Ctrl+2");
    QCOMPARE(app.workspace().activeDestination(), ConsoleDestination::modeler);
    QVERIFY(ringIsOnTheFocus());

    // A click ends the keyboard's ring; the next shortcut brings it back.
    auto* item =
        app.window().findChild<RailItemButton*>(QStringLiteral("comparativeValuationNavigation"));
    QTest::mouseClick(item, Qt::LeftButton);
    QVERIFY(!ringIsOnTheFocus());
    for (const char* keys : {"Ctrl+4", "Ctrl+5", "Ctrl+7"}) {
        press(keys);
        QVERIFY2(ringIsOnTheFocus(), keys);
        QTest::mouseClick(item, Qt::LeftButton);
    }
}

// The first window takes its default size where the screen has room for it and keeps within
// the screen's available area where it has not, whatever the scale: its bottom rows (the
// composer's count, the account plate) are never cut off. CTest runs this case again on a
// large screen at a scale of 2 and on a small one.
void tst_YarvoMacApp::firstWindowFitsTheAvailableArea()
{
    YarvoMacApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
    QCoreApplication::processEvents();
    const QRect available = app.window().screen()->availableGeometry();
    const QMargins frame = app.window().windowHandle()->frameMargins();
    const QString described = QStringLiteral("window %1x%2 at %3,%4 (frame %5x%6), available %7x%8")
                                  .arg(app.window().width())
                                  .arg(app.window().height())
                                  .arg(app.window().frameGeometry().x())
                                  .arg(app.window().frameGeometry().y())
                                  .arg(app.window().frameGeometry().width())
                                  .arg(app.window().frameGeometry().height())
                                  .arg(available.width())
                                  .arg(available.height());
    QVERIFY2(available.contains(app.window().frameGeometry()), qPrintable(described));
    const QSize room = available.size().shrunkBy(frame);
    QCOMPARE(app.window().size(), QSize(1440, 920).boundedTo(room));
    // Where the room allows, the content keeps its minimum of 1020 by 700.
    if (room.width() >= 1440 && room.height() >= 920)
        QCOMPARE(app.window().centralWidget()->minimumSize(), QSize(1020, 700));
}

QLineEdit* tst_YarvoMacApp::showField(YarvoMacApp& app, const CommandedField& commanded,
                                      const QString& size)
{
    ConsoleLook::install();
    app.workspace().setActiveDestination(commanded.destination);
    app.show();
    if (!QTest::qWaitForWindowActive(&app.window()))
        return nullptr;
    if (size == u"smallest") {
        // The window's minimum: its content's 1020 by 700 with the menu bar and toolbar.
        app.window().resize(1, 1);
        if (!QTest::qWaitFor(
                [&app] { return app.window().centralWidget()->size() == QSize(1020, 700); }))
            return nullptr;
    } else if (size != u"default") {
        const QStringList sides = size.split(u'x');
        app.window().resize(sides.at(0).toInt(), sides.at(1).toInt());
    }
    if (!commanded.tab.isEmpty())
        app.window()
            .findChild<ConsoleSegmentedTabStrip*>(commanded.tabStrip)
            ->buttonFor(commanded.tab)
            ->click();
    QLineEdit* field = nullptr;
    if (!QTest::qWaitFor([&] {
            field = app.window().findChild<QLineEdit*>(commanded.name);
            return field && field->isVisible() && commanded.ready(app.workspace());
        }))
        return nullptr;
    QCoreApplication::processEvents();
    return field;
}

void tst_YarvoMacApp::bannerNeverHidesTheFieldWithTheKeyboard_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("size");
    // Whether the service fails the refresh (Ctrl+R) before the text is typed, so that its
    // error banner comes over the field; else only the banners the screen opens with show.
    QTest::addColumn<bool>("serviceFails");
    QTest::addColumn<QString>("typed"); // refused, and Ctrl+R then sends nothing
    const auto row = [](const char* name, const char* locale, const char* field, const char* size,
                        bool fails, const char* typed) {
        QTest::newRow(name) << QString::fromLatin1(locale) << QString::fromLatin1(field)
                            << QString::fromLatin1(size) << fails << QString::fromLatin1(typed);
    };
    row("comparative yield, default size, en_US, a 503 over it", "en_US", "comparative yield",
        "default", true, "2.12345");
    row("comparative yield, default size, de_DE, a 503 over it", "de_DE", "comparative yield",
        "default", true, "2.12345");
    row("comparative yield, smallest window, fr_FR, a 503 over it", "fr_FR", "comparative yield",
        "smallest", true, "2,12345");
    row("comparative yield, default size, en_US, the exhibit's banner only", "en_US",
        "comparative yield", "default", false, "2.12345");
    row("comparative yield, smallest window, de_DE, the exhibit's banner only", "de_DE",
        "comparative yield", "smallest", false, "2.12345");
    row("modeler spot, 1024 by 768, en_US, a 503 over it", "en_US", "modeler spot", "1024x768",
        true, "1x");
    row("modeler spot, smallest window, de_DE, a 503 over it", "de_DE", "modeler spot", "smallest",
        true, "1x");
    row("modeler dividend yield, 1024 by 768, fr_FR, a 503 over it", "fr_FR", "modeler dividend",
        "1024x768", true, "1x");
}

// A field low on the screen has the keyboard; the service's error banner comes over it, and a
// refused text is typed and Ctrl+R pressed: the field and its refusal stay in view above the
// banners, at the default size and at the smallest the window allows.
void tst_YarvoMacApp::bannerNeverHidesTheFieldWithTheKeyboard()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, size);
    QFETCH(bool, serviceFails);
    QFETCH(QString, typed);
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    const CommandedField commanded = commandedField(field);
    FailingService failing;
    QVERIFY(failing.start(commanded.refreshPath));
    const FakeResearchService& service = failing.service;
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    QLineEdit* input = showField(app, commanded, size);
    QVERIFY(input);
    auto* message = app.window().findChild<QWidget*>(commanded.name + QStringLiteral("Message"));
    QVERIFY(message);
    QVERIFY2(labelOf(*input), "the field's label stands beside it");
    placeLow(*input);
    // A click puts the keyboard in the field (a click moves no page).
    QTest::mouseClick(input, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), input);

    if (serviceFails) {
        QTest::keyClick(input, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(service.requestCount(commanded.refreshPath), 1);
        QTRY_VERIFY(!isLoading(app.workspace()));
        QTRY_VERIFY2(hiddenPart(*input, *message).isEmpty(),
                     qPrintable(hiddenPart(*input, *message)));
    }
    LocaleEntryRows::enterKeys(input, typed, LocaleEntryRows::Ending::refreshShortcut);
    // Refused: nothing more was sent, and the field says why, in view.
    QCOMPARE(service.requestCount(commanded.refreshPath), serviceFails ? 1 : 0);
    QCOMPARE(QApplication::focusWidget(), input);
    QVERIFY(message->isVisible());
    QVERIFY(!static_cast<ConsoleTextLabel*>(message)->text().isEmpty());
    QTRY_VERIFY2(hiddenPart(*input, *message).isEmpty(), qPrintable(hiddenPart(*input, *message)));
}

void tst_YarvoMacApp::keyboardAfterACommandStaysOrGoesToTheResult_data()
{
    QTest::addColumn<QString>("field"); // where the keyboard is when the command is given
    QTest::addColumn<bool>("exhibitBanner");
    QTest::addColumn<QString>("command"); // a click on a control, or keys
    // Where the keyboard is while the command's request is on its way; empty: not asked.
    QTest::addColumn<QString>("whileSent");
    // Where the keyboard is once the command ended: a control, or "first of" a section (its
    // first control).
    QTest::addColumn<QString>("landing");
    const auto row = [](const char* name, const char* field, bool exhibit, const char* command,
                        const char* landing, const char* whileSent = "") {
        QTest::newRow(name) << QString::fromLatin1(field) << exhibit << QString::fromLatin1(command)
                            << QString::fromLatin1(whileSent) << QString::fromLatin1(landing);
    };
    // The run button takes the keyboard from the field when clicked; while its request runs it is
    // disabled, and Qt would hand the keyboard to the exhibit banner's "Show Details": the field
    // the user came from holds it meanwhile, and keeps it after: a button that sends is never
    // handed the keyboard back, where the next Space would send again. Where the field's column
    // gave way to the result, the first control of the result has it.
    row("Run Valuation clicked from a field, over the exhibit's banner", "comparative yield", true,
        "click runValuationButton", "first of comparativeCenterCanvas", "comparativeYieldField");
    row("Run Valuation clicked from a field, the exhibit's banner dismissed", "comparative yield",
        false, "click runValuationButton", "first of comparativeCenterCanvas",
        "comparativeYieldField");
    row("Run Comparative Valuation clicked from a field", "comparative yield", true,
        "click runComparativeValuationButton", "comparativeYieldField", "comparativeYieldField");
    row("Render clicked from a field", "modeler spot", false, "click renderServerSurfaceButton",
        "underlyingSpotField", "underlyingSpotField");
    row("Ctrl+Return in a field", "comparative yield", true, "Ctrl+Return",
        "comparativeYieldField");
    row("Ctrl+R in a field", "modeler spot", false, "Ctrl+R", "underlyingSpotField");
    // The field's column goes: the keyboard goes to the first control of what took its place.
    row("Valuation & Charts chosen from a field", "comparative yield", true,
        "tab comparativeSubTabPicker Valuation & Charts", "first of comparativeCenterCanvas");
    row("Compare & Greeks chosen from a field", "modeler spot", false,
        "tab modelerSubTabPicker Compare & Greeks", "first of comparisonStage");
}

// After a command the keyboard stays where the user was, or moves to the first control of the
// result, never onto a banner (whose "Dismiss" the next Space would press) nor onto nothing.
void tst_YarvoMacApp::keyboardAfterACommandStaysOrGoesToTheResult()
{
    QFETCH(QString, field);
    QFETCH(bool, exhibitBanner);
    QFETCH(QString, command);
    QFETCH(QString, whileSent);
    QFETCH(QString, landing);
    const CommandedField commanded = commandedField(field);
    FailingService failing;
    const auto gate = std::make_shared<ReplyGate>();
    QVERIFY(failing.start(commanded.refreshPath, gate));
    const FakeResearchService& service = failing.service;
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    QLineEdit* input = showField(app, commanded, QStringLiteral("default"));
    QVERIFY(input);
    if (!exhibitBanner)
        app.workspace().laboratory<ComparativeValuationLaboratory>()->viewModel().setStatusMessage(
            std::nullopt);
    QTest::mouseClick(input, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), input);

    if (command.startsWith(u"click ")) {
        auto* button = app.window().findChild<QAbstractButton*>(command.mid(6));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (command.startsWith(u"tab ")) {
        const QStringList words = command.split(u' ');
        auto* strip = app.window().findChild<ConsoleSegmentedTabStrip*>(words.at(1));
        QVERIFY(strip);
        QTest::mouseClick(strip->buttonFor(words.mid(2).join(u' ')), Qt::LeftButton);
    } else {
        QTest::keySequence(input, QKeySequence(command));
    }
    if (!command.startsWith(u"tab "))
        QTRY_COMPARE(service.requestCount(commanded.refreshPath), 1);
    if (!whileSent.isEmpty()) {
        QTRY_COMPARE(keyboardOn(), whileSent);
        QTest::qWait(0);
        QCOMPARE(keyboardOn(), whileSent);
    }
    gate->release();
    QTRY_VERIFY(!isLoading(app.workspace()));
    QCoreApplication::processEvents();

    QWidget* expected = nullptr;
    if (landing.startsWith(u"first of ")) {
        QWidget* section = nullptr;
        QTRY_VERIFY(section = app.window().findChild<QWidget*>(landing.mid(9)));
        expected = ConsoleFocus::firstControl(*section);
    } else {
        expected = app.window().findChild<QWidget*>(landing);
    }
    QVERIFY2(expected, qPrintable(landing));
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    QVERIFY(expected->isVisible());
    const ConsoleFocusRing* ring = ConsoleFocusRing::of(&app.window());
    for (QWidget* up = QApplication::focusWidget(); up; up = up->parentWidget())
        QVERIFY2(!qobject_cast<ConsoleBannerBar*>(up), "the keyboard is on a banner");
    if (ring && ring->target())
        QCOMPARE(ring->target(), QApplication::focusWidget());
}

void tst_YarvoMacApp::closeButtonQuitsAsCtrlQDoes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");    // refused by the modeler's spot field
    QTest::addColumn<bool>("closeButton"); // else Ctrl+Q
    QTest::newRow("de_DE, the window's close button") << "de_DE"
                                                      << "14.5" << true;
    QTest::newRow("de_DE, Ctrl+Q") << "de_DE"
                                   << "14.5" << false;
    QTest::newRow("en_US, the window's close button") << "en_US"
                                                      << "14,5" << true;
    QTest::newRow("fr_FR, the window's close button") << "fr_FR"
                                                      << "1x" << true;
}

// The window's close button quits as Ctrl+Q does: with a refused text in a field, the first
// press shows why and keeps the window, with the keyboard in the field; the next one quits.
void tst_YarvoMacApp::closeButtonQuitsAsCtrlQDoes()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, closeButton);
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    QLineEdit* input = showField(app, modelerSpot(), QStringLiteral("default"));
    QVERIFY(input);
    const QString kept = input->text();
    auto* message =
        app.window().findChild<ConsoleTextLabel*>(QStringLiteral("underlyingSpotFieldMessage"));
    QVERIFY(message);
    LocaleEntryRows::enterKeys(input, typed, LocaleEntryRows::Ending::none);
    const auto quit = [&] {
        if (closeButton)
            app.window().windowHandle()->close(); // as the window manager's close button does
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    };

    quit();
    QCoreApplication::processEvents();
    QVERIFY(app.window().isVisible());
    QVERIFY(message->isVisible());
    QVERIFY(!message->text().isEmpty());
    QCOMPARE(input->text(), kept);
    QCOMPARE(QApplication::focusWidget(), input);

    quit();
    QTRY_VERIFY(!app.window().isVisible());
}

// Each menu of the menu bar opens by its own letter with Alt, File by F as before.
void tst_YarvoMacApp::everyMenuHasItsOwnLetter()
{
    YarvoMacApp app;
    QStringList letters;
    for (QAction* action : app.window().menuBar()->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(action->text());
        QVERIFY2(!letter.isEmpty(), qPrintable(action->text()));
        QVERIFY2(!letters.contains(letter.toString()), qPrintable(action->text()));
        letters.append(letter.toString());
    }
    QCOMPARE(letters, (QStringList{QStringLiteral("Alt+F"), QStringLiteral("Alt+M"),
                                   QStringLiteral("Alt+R")}));
}

void tst_YarvoMacApp::altWithALetterNeverTypesIntoAField_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu"); // the menu the key opens; empty for none
    QTest::newRow("en_US, Alt+R opens Research") << "en_US" << int(Qt::Key_R) << "Research";
    QTest::newRow("de_DE, Alt+M opens Modules") << "de_DE" << int(Qt::Key_M) << "Modules";
    QTest::newRow("fr_FR, Alt+F opens File") << "fr_FR" << int(Qt::Key_F) << "File";
    QTest::newRow("de_DE, Alt+X opens nothing") << "de_DE" << int(Qt::Key_X) << QString();
}

// Alt with a letter, typed into a number field ("151"), opens the menu of that letter or does
// nothing; the letter never joins the typed text ("151r"), which is still entered afterwards.
void tst_YarvoMacApp::altWithALetterNeverTypesIntoAField()
{
    QFETCH(QString, locale);
    QFETCH(int, key);
    QFETCH(QString, menu);
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    QLineEdit* input = showField(app, modelerSpot(), QStringLiteral("default"));
    QVERIFY(input);
    LocaleEntryRows::enterKeys(input, QStringLiteral("151"), LocaleEntryRows::Ending::none);

    QTest::keyClick(input, Qt::Key(key), Qt::AltModifier);
    if (!menu.isEmpty()) {
        QMenu* opened = this->menu(app.window(), menu);
        QTRY_COMPARE(QApplication::activePopupWidget(), opened);
        QTest::keyClick(opened, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Escape leaves the menu bar, and the keyboard returns to the field.
        if (QApplication::focusWidget() != input)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QTRY_COMPARE(QApplication::focusWidget(), input);
    QCOMPARE(input->text(), QStringLiteral("151"));
    QCOMPARE(app.workspace().laboratory<ModelerLaboratory>()->viewModel().inputs().underlying,
             142.0);
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(app.workspace().laboratory<ModelerLaboratory>()->viewModel().inputs().underlying,
             151.0);
}

void tst_YarvoMacApp::commandsEnterWhatIsTypedWhereverTheKeyboardIs_data()
{
    QTest::addColumn<QString>("locale");
    // Whether a menu was opened by its letter (Alt+R) and closed with Escape before the command,
    // which leaves the keyboard on the menu bar, or on nothing, and the text typed not entered.
    QTest::addColumn<bool>("viaMenus");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("read"); // none: refused
    const QStringList commands{QStringLiteral("Ctrl+R"),
                               QStringLiteral("Ctrl+S"),
                               QStringLiteral("Ctrl+3, then Ctrl+2"),
                               QStringLiteral("the rail, there and back"),
                               QStringLiteral("the toolbar's Refresh"),
                               QStringLiteral("the header's Save Snapshot"),
                               QStringLiteral("Research, Refresh by their letters"),
                               QStringLiteral("File, Save by their letters"),
                               QStringLiteral("Ctrl+Q"),
                               QStringLiteral("the window's close button")};
    struct Typing
    {
        const char* locale;
        const char* number; // a spot of 190.5
        const char* refused;
    };
    const Typing typings[] = {
        {"en_US", "190.5", "3x"}, {"de_DE", "190,5", "190.5"}, {"fr_FR", "190,5", "1x"}};
    for (const bool viaMenus : {false, true}) {
        const QString where = viaMenus ? QStringLiteral(", after Alt+R and Escape") : QString();
        for (qsizetype index = 0; index < commands.size(); ++index) {
            const QString& command = commands[index];
            for (const Typing& typing : typings)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 typed, %3%4")
                                             .arg(QString::fromLatin1(typing.locale),
                                                  QString::fromLatin1(typing.number), command,
                                                  where)))
                    << QString::fromLatin1(typing.locale) << viaMenus << command
                    << QString::fromLatin1(typing.number) << std::optional<double>(190.5);
            // The refused rows take the locales in turn.
            const Typing& typing = typings[size_t(index) % std::size(typings)];
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 refused, %3%4")
                                         .arg(QString::fromLatin1(typing.locale),
                                              QString::fromLatin1(typing.refused), command,
                                              where)))
                << QString::fromLatin1(typing.locale) << viaMenus << command
                << QString::fromLatin1(typing.refused) << std::optional<double>();
        }
    }
}

// In the modeler's Spot (holding 142) a number is typed and not entered; then a command comes,
// with the keyboard still in the field or after a menu was opened by its letter and closed with
// Escape. Every command first enters the typed text: Refresh sends it, Save Snapshot saves it, a
// trip to another laboratory and back keeps it, Quit quits with it entered. A refused text stops
// the command once, with the keyboard in the field beside the refusal; given again, the command
// acts on the value kept.
void tst_YarvoMacApp::commandsEnterWhatIsTypedWhereverTheKeyboardIs()
{
    QFETCH(QString, locale);
    QFETCH(bool, viaMenus);
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, read);
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    const CommandedField spot = modelerSpot();
    FailingService failing;
    QVERIFY(failing.start(spot.refreshPath));
    const FakeResearchService& service = failing.service;
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&app, &library] {
        VaultWrites::settle(app.workspace().savedResearchStore()); // a save may be on its way
        QFile::remove(library);
    });
    ConsoleWorkspace& workspace = app.workspace();
    QLineEdit* field = showField(app, spot, QStringLiteral("default"));
    QVERIFY(field);
    const qsizetype savedBefore = workspace.savedResearchStore().artifacts().size();
    LocaleEntryRows::enterKeys(field, typed, LocaleEntryRows::Ending::none);
    if (viaMenus) {
        press(Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(),
                     menu(app.window(), QStringLiteral("Research")));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY2(!field->hasFocus(), "the menus took the keyboard from the field");
        QCOMPARE(field->text(), typed);
    }

    const auto give = [&] {
        const auto click = [&app](const QString& name) {
            auto* control = app.window().findChild<QWidget*>(name);
            QVERIFY2(control && control->isVisible(), qPrintable(name));
            QTest::mouseClick(control, Qt::LeftButton);
        };
        const auto choose = [&app](Qt::Key menuLetter, const QString& title, Qt::Key itemLetter) {
            press(menuLetter, Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), menu(app.window(), title));
            press(itemLetter);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        };
        if (command == u"Ctrl+R") {
            press(Qt::Key_R, Qt::ControlModifier);
        } else if (command == u"Ctrl+S") {
            press(Qt::Key_S, Qt::ControlModifier);
        } else if (command.startsWith(u"Ctrl+3")) {
            press(Qt::Key_3, Qt::ControlModifier);
            press(Qt::Key_2, Qt::ControlModifier);
        } else if (command.startsWith(u"the rail")) {
            click(QStringLiteral("comparativeValuationNavigation"));
            click(QStringLiteral("modelerNavigation"));
        } else if (command.contains(u"toolbar")) {
            click(QStringLiteral("toolbarRefreshButton"));
        } else if (command.contains(u"header")) {
            click(QStringLiteral("stageSaveSnapshotButton"));
        } else if (command.startsWith(u"Research")) {
            choose(Qt::Key_R, QStringLiteral("Research"), Qt::Key_R);
        } else if (command.startsWith(u"File")) {
            choose(Qt::Key_F, QStringLiteral("File"), Qt::Key_S);
        } else if (command == u"Ctrl+Q") {
            press(Qt::Key_Q, Qt::ControlModifier);
        } else {
            app.window().windowHandle()->close(); // as the window manager's close button does
        }
        QCoreApplication::processEvents();
    };
    const bool sends = command.contains(u"Refresh") || command == u"Ctrl+R";
    const bool saves = command.contains(u"Save") || command == u"Ctrl+S";
    const bool quits = command == u"Ctrl+Q" || command.contains(u"close button");
    const auto held = [&workspace] {
        return workspace.laboratory<ModelerLaboratory>()->viewModel().inputs().underlying;
    };
    const auto sentValue = [&] {
        QList<FakeResearchService::Request> sent;
        [&] { QTRY_VERIFY(!(sent = service.requests(spot.refreshPath)).isEmpty()); }();
        return sent.isEmpty() ? std::nan("") : spot.sent(sent.last().jsonBody());
    };
    const auto savedValue = [&] {
        [&] { QVERIFY(VaultWrites::settle(workspace.savedResearchStore())); }();
        const QList<ResearchArtifactEnvelope>& saved = workspace.savedResearchStore().artifacts();
        return saved.size() == savedBefore + 1 ? spot.saved(saved.first()).value_or(std::nan(""))
                                               : std::nan("");
    };
    give();

    if (!read) {
        QCOMPARE(service.requestCount(spot.refreshPath), 0);
        QVERIFY(VaultWrites::settle(workspace.savedResearchStore()));
        QCOMPARE(workspace.savedResearchStore().artifacts().size(), savedBefore);
        QCOMPARE(workspace.activeDestination(), ConsoleDestination::modeler);
        QVERIFY(app.window().isVisible());
        QCOMPARE(held(), 142.0);
        QTRY_COMPARE(keyboardOn(), spot.name);
        auto* message =
            app.window().findChild<ConsoleTextLabel*>(spot.name + QStringLiteral("Message"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(),
                 LocaleEntryRows::keptValueRefusal(
                     LocaleEntryRows::Kind::decimal,
                     locale == u"en_US" ? QStringLiteral("142.5") : QStringLiteral("142,5")));
        // Given again, the command acts on the value kept.
        give();
        if (sends)
            QCOMPARE(sentValue(), 142.0);
        if (saves)
            QCOMPARE(savedValue(), 142.0);
        if (quits)
            QTRY_VERIFY(!app.window().isVisible());
        return;
    }
    QCOMPARE(held(), *read);
    if (sends)
        QCOMPARE(sentValue(), *read);
    if (saves)
        QCOMPARE(savedValue(), *read);
    if (quits) {
        QTRY_VERIFY(!app.window().isVisible());
        return;
    }
    QCOMPARE(workspace.activeDestination(), ConsoleDestination::modeler);
    auto* shown = app.window().findChild<QLineEdit*>(spot.name);
    QVERIFY(shown);
    QCOMPARE(shown->text(), typed);
}

// Every item of every menu, the screens' own among them, has a letter, and no other item of its
// menu has the same.
void tst_YarvoMacApp::everyMenuItemHasALetterOfItsOwn()
{
    YarvoMacApp app;
    app.show();
    QStringList checked;
    for (ConsoleDestination destination : ConsoleDestinations::allCases) {
        app.workspace().setActiveDestination(destination); // each screen builds its menus
        QCoreApplication::processEvents();
        for (QMenu* menu : app.window().findChildren<QMenu*>()) {
            QStringList letters;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const QString described = menu->title() + u'>' + item->text();
                const QKeySequence letter = QKeySequence::mnemonic(item->text());
                QVERIFY2(!letter.isEmpty(), qPrintable(described));
                QVERIFY2(!letters.contains(letter.toString()), qPrintable(described));
                letters.append(letter.toString());
                checked.append(described);
            }
        }
    }
    QVERIFY2(checked.size() >= 20, "the laboratories' export menus are among them");
}

void tst_YarvoMacApp::keyboardComesBackWhereTheUserWas_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    // The screen's tab strip and the tab chosen on it ("strip:tab"), or none.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("size");
    QTest::addColumn<RaiseBanner>("raiseBanner");
    // The control the user is on; Space on it opens a sheet, unless a banner is on show, which
    // the user reaches by Tab from there.
    QTest::addColumn<QString>("from");
    // "Return", "Escape", "Cancel", "Dismiss"; "Space" when Space takes the control away (a
    // delete).
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QString>("landing");
    const RaiseBanner none;
    const RaiseBanner modelerError = [](ConsoleWorkspace& workspace) {
        workspace.laboratory<ModelerLaboratory>()->viewModel().setErrorBanner(
            QStringLiteral("Research service unavailable (HTTP 503)."),
            QStringLiteral("Service Unavailable"));
    };
    const RaiseBanner positionError = [](ConsoleWorkspace& workspace) {
        workspace.laboratory<PositionAttributionLaboratory>()->viewModel().setErrorMessage(
            QStringLiteral("Research service unavailable (HTTP 503)."));
    };
    const RaiseBanner notice = [](ConsoleWorkspace& workspace) {
        workspace.setNotice(QStringLiteral("Saved comparative valuation snapshot."));
    };
    const QString builder = QStringLiteral("positionTabStrip:Builder & Records");
    const QString form = QStringLiteral("comparativeSubTabPicker:Parameters & Presets");
    const auto row = [](const char* name, ConsoleDestination destination, const QString& tab,
                        const char* size, const RaiseBanner& raise, const char* from,
                        const char* closing) {
        QTest::newRow(name) << destination << tab << QString::fromLatin1(size) << raise
                            << QString::fromLatin1(from) << QString::fromLatin1(closing)
                            << QString::fromLatin1(from);
    };
    const ConsoleDestination position = ConsoleDestination::positionAttribution;
    // Confirmed, the sheet adds to the list it was opened from, which is built anew.
    for (const char* closing : {"Return", "Escape", "Cancel"}) {
        row(qPrintable(QStringLiteral("Add Leg…, %1").arg(QString::fromLatin1(closing))), position,
            builder, "default", none, "addLegButton", closing);
        row(qPrintable(QStringLiteral("Add Checkpoint…, %1").arg(QString::fromLatin1(closing))),
            position, builder, "1024x768", none, "addCheckpointButton", closing);
    }
    row("the source sheet, Return", position, QString(), "default", none,
        "positionEndpointButton", "Return");
    row("the source sheet, Escape", position, QString(), "1024x768", none,
        "positionEndpointButton", "Escape");
    // From the screen's last control Tab reaches the banner's buttons, and Space presses
    // Dismiss.
    row("the modeler's error, Dismiss", ConsoleDestination::modeler, QString(), "1024x768",
        modelerError, "compareScenariosButton", "Dismiss");
    row("the modeler's error, Dismiss, the default size", ConsoleDestination::modeler, QString(),
        "default", modelerError, "compareScenariosButton", "Dismiss");
    // The last control there, "Save Current Snapshot", asks the service for the record: the
    // keyboard is not handed back to it but to the control before it.
    QTest::newRow("the position's error, Dismiss")
        << position << builder << QStringLiteral("1024x768") << positionError
        << QStringLiteral("saveCurrentSnapshotButton") << QStringLiteral("Dismiss")
        << QStringLiteral("addCheckpointButton");
    row("the notice, Dismiss", ConsoleDestination::comparativeValuation, form, "default", notice,
        "loadReferenceExhibitButton", "Dismiss");
    // A snapshot deleted by Space leaves the keyboard in the next row, never on its delete,
    // where Space again would delete another; the last row's delete, in the row before.
    const RaiseBanner threeSnapshots = [](ConsoleWorkspace& workspace) {
        const ConsoleDestination shown = workspace.activeDestination();
        workspace.setActiveDestination(ConsoleDestination::modeler);
        for (int saves = 0; saves < 3; ++saves) {
            workspace.saveActiveLaboratorySnapshot();
            QVERIFY(VaultWrites::settle(workspace.savedResearchStore()));
        }
        workspace.setActiveDestination(shown);
        workspace.setNotice(std::nullopt);
    };
    for (const char* which : {"first", "last"})
        QTest::newRow(qPrintable(
            QStringLiteral("a snapshot's delete, the %1 row").arg(QString::fromLatin1(which))))
            << ConsoleDestination::savedResearch << QString() << QStringLiteral("default")
            << threeSnapshots
            << QStringLiteral("deleteArtifactButton:") + QString::fromLatin1(which)
            << QStringLiteral("Space") << QStringLiteral("exportArtifactButton");
}

// When a sheet or a banner closes, however it closes, the keyboard is back on the control the
// user was on (a list the sheet added to built anew around it), in view, never on the rail or on
// nothing.
void tst_YarvoMacApp::keyboardComesBackWhereTheUserWas()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, tab);
    QFETCH(QString, size);
    QFETCH(RaiseBanner, raiseBanner);
    QFETCH(QString, from);
    QFETCH(QString, closing);
    QFETCH(QString, landing);
    ConsoleLook::install();
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.workspace().setActiveDestination(destination);
    if (raiseBanner)
        raiseBanner(app.workspace());
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    if (size != u"default") {
        const QStringList sides = size.split(u'x');
        app.window().resize(sides.at(0).toInt(), sides.at(1).toInt());
    }
    if (!tab.isEmpty()) {
        const QStringList parts = tab.split(u':');
        auto* strip = app.window().findChild<ConsoleSegmentedTabStrip*>(parts.at(0));
        QVERIFY2(strip, qPrintable(tab));
        QTest::mouseClick(strip->buttonFor(parts.at(1)), Qt::LeftButton);
    }
    // "name:last" for the last of its name.
    const bool lastOfName = from.endsWith(u":last");
    from = from.section(u':', 0, 0);
    QWidget* control = nullptr;
    QTRY_VERIFY((control = lastOfName ? app.window().findChildren<QWidget*>(from).value(
                                            app.window().findChildren<QWidget*>(from).size() - 1)
                                      : app.window().findChild<QWidget*>(from)) &&
                control->isVisible());
    QPointer<QWidget> nextOfName;
    if (const QList<QWidget*> namesakes = app.window().findChildren<QWidget*>(from);
        namesakes.size() > 1)
        nextOfName = namesakes.at(lastOfName ? namesakes.size() - 2 : 1);
    // The user is on the control, come by Tab.
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(keyboardOn(), from);

    if (closing == u"Space") {
        const QPointer<QWidget> pressed = control;
        press(Qt::Key_Space);
        QTRY_VERIFY(!pressed || !pressed->isVisible());
    } else if (closing == u"Dismiss") {
        for (int presses = 0; presses < 60 && keyboardOn() != u"bannerDismissButton"; ++presses)
            press(Qt::Key_Tab);
        QCOMPARE(keyboardOn(), QStringLiteral("bannerDismissButton"));
        press(Qt::Key_Space);
    } else {
        press(Qt::Key_Space);
        QPointer<QDialog> sheet; // it goes once closed
        QTRY_VERIFY((sheet = qobject_cast<QDialog*>(QApplication::activeWindow())));
        if (closing == u"Return")
            press(Qt::Key_Return);
        else if (closing == u"Escape")
            press(Qt::Key_Escape);
        else
            QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("sheetCancelButton")),
                              Qt::LeftButton);
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        // The window manager makes the window under the sheet active again.
        app.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    }
    QTRY_COMPARE(keyboardOn(), landing);
    QTest::qWait(0);
    QCOMPARE(keyboardOn(), landing);
    QWidget* back = QApplication::focusWidget();
    // In the row of the control's namesake that took its place.
    if (closing == u"Space")
        QVERIFY(nextOfName && nextOfName->parentWidget()->isAncestorOf(back));
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    QVERIFY(content->activeModuleScreen()->isAncestorOf(back));
    QTRY_VERIFY2(liesInView(*back), qPrintable(QStringLiteral("%1 from %2 to %3")
                                                   .arg(back->objectName())
                                                   .arg(inWindow(*back).top())
                                                   .arg(inWindow(*back).bottom())));
}

void tst_YarvoMacApp::aSecondVisitGoesOnWhereTheFirstEnded_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("tab");     // "strip:tab" chosen on the first visit, or none
    QTest::addColumn<QString>("control"); // the keyboard's, left there; empty: where it arrived
    QTest::addColumn<QString>("leaving"); // how the user leaves and comes back
    QTest::addColumn<QString>("landing");
    const auto row = [](const char* name, ConsoleDestination destination, const char* tab,
                        const char* control, const char* leaving, const char* landing) {
        QTest::newRow(name) << destination << QString::fromUtf8(tab)
                            << QString::fromLatin1(control) << QString::fromLatin1(leaving)
                            << QString::fromUtf8(landing);
    };
    const ConsoleDestination position = ConsoleDestination::positionAttribution;
    const ConsoleDestination comparative = ConsoleDestination::comparativeValuation;
    row("position, Builder & Records, Ctrl+6 and Ctrl+5", position,
        "positionTabStrip:Builder & Records", "addCheckpointButton", "shortcut",
        "addCheckpointButton");
    row("position, Scenarios & Stress, the rail", position, "positionTabStrip:Scenarios & Stress",
        "", "rail", "Scenarios & Stress");
    row("comparative, the form's strike, Ctrl+2 and Ctrl+3", comparative,
        "comparativeSubTabPicker:Parameters & Presets", "comparativeStrikeField", "shortcut",
        "comparativeStrikeField");
    // Arrived and left at once: the keyboard is on the screen's first control again, never on
    // the header's Refresh.
    row("comparative, as it opened, Ctrl+2 and Ctrl+3", comparative, "", "", "shortcut",
        "Valuation & Charts");
    row("modeler, Compare & Greeks, Ctrl+6 and Ctrl+2", ConsoleDestination::modeler,
        "modelerSubTabPicker:Compare & Greeks", "scenarioBSpotField", "shortcut",
        "scenarioBSpotField");
}

// A second visit to a laboratory comes back to the tabs chosen and to the control the keyboard
// was on; arriving never puts the keyboard on a control where Space sends a request that the user
// did not leave it on.
void tst_YarvoMacApp::aSecondVisitGoesOnWhereTheFirstEnded()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, tab);
    QFETCH(QString, control);
    QFETCH(QString, leaving);
    QFETCH(QString, landing);
    ConsoleLook::install();
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    const auto go = [&app, &leaving](ConsoleDestination to) {
        if (leaving == u"rail")
            QTest::mouseClick(app.window().findChild<QWidget*>(ConsoleDestinations::rawValue(to) +
                                                               QStringLiteral("Navigation")),
                              Qt::LeftButton);
        else
            press(Qt::Key(Qt::Key_0 + ConsoleDestinations::shortcutDigit(to).digitValue()),
                  Qt::ControlModifier);
    };
    go(destination);
    QCOMPARE(app.workspace().activeDestination(), destination);
    QString strip;
    QString chosen;
    if (!tab.isEmpty()) {
        strip = tab.section(u':', 0, 0);
        chosen = tab.section(u':', 1);
        auto* tabs = app.window().findChild<ConsoleSegmentedTabStrip*>(strip);
        QVERIFY2(tabs, qPrintable(strip));
        QTest::mouseClick(tabs->buttonFor(chosen), Qt::LeftButton);
    }
    if (!control.isEmpty()) {
        QWidget* left = nullptr;
        QTRY_VERIFY((left = app.window().findChild<QWidget*>(control)) && left->isVisible());
        left->setFocus(Qt::TabFocusReason);
    } else if (!tab.isEmpty()) {
        app.window().findChild<ConsoleSegmentedTabStrip*>(strip)->buttonFor(chosen)->setFocus(
            Qt::TabFocusReason);
    }
    const ConsoleDestination elsewhere = destination == ConsoleDestination::comparativeValuation
                                             ? ConsoleDestination::modeler
                                             : ConsoleDestination::savedResearch;
    go(elsewhere);
    QCOMPARE(app.workspace().activeDestination(), elsewhere);
    go(destination);
    QCOMPARE(app.workspace().activeDestination(), destination);

    if (!tab.isEmpty())
        QCOMPARE(app.window().findChild<ConsoleSegmentedTabStrip*>(strip)->selection(), chosen);
    QTRY_COMPARE(keyboardOn(), landing);
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    QVERIFY(content->activeModuleScreen()->isAncestorOf(QApplication::focusWidget()));
    QTRY_VERIFY(liesInView(*QApplication::focusWidget()));
}

void tst_YarvoMacApp::tabReadsEveryScreenInOrder_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("strip"); // the screen's tab strip and the tab chosen on it
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("size");
    const QList<std::pair<ConsoleDestination, QString>> strips{
        {ConsoleDestination::intelligence, QStringLiteral("intelligenceSubTabPicker")},
        {ConsoleDestination::modeler, QStringLiteral("modelerSubTabPicker")},
        {ConsoleDestination::comparativeValuation, QStringLiteral("comparativeSubTabPicker")},
        {ConsoleDestination::nimboForecast, QStringLiteral("nimboModuleSectionPicker")},
        {ConsoleDestination::positionAttribution, QStringLiteral("positionTabStrip")},
        {ConsoleDestination::savedResearch, QString()},
        {ConsoleDestination::account, QString()}};
    for (const QString& size : {QStringLiteral("default"), QStringLiteral("1024x768")}) {
        YarvoMacApp app;
        for (const auto& [destination, strip] : strips) {
            const QString screen = ConsoleDestinations::rawValue(destination);
            if (strip.isEmpty()) {
                QTest::newRow(qPrintable(screen + QStringLiteral(", ") + size))
                    << destination << strip << QString() << size;
                continue;
            }
            app.workspace().setActiveDestination(destination);
            auto* tabs = app.window().findChild<ConsoleSegmentedTabStrip*>(strip);
            QVERIFY2(tabs, qPrintable(strip));
            for (const ConsoleSegmentedTab& tab : tabs->tabs())
                QTest::newRow(qPrintable(screen + QStringLiteral(", ") + tab.title +
                                         QStringLiteral(", ") + size))
                    << destination << strip << tab.id << size;
        }
    }
}

// Tab goes through every screen as it reads, at the default size and at 1024 by 768: in a row
// from left to right, in a column from top to bottom, the left of two columns first.
void tst_YarvoMacApp::tabReadsEveryScreenInOrder()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, strip);
    QFETCH(QString, tab);
    QFETCH(QString, size);
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.workspace().setActiveDestination(destination);
    if (size != u"default") {
        const QStringList sides = size.split(u'x');
        app.window().resize(sides.at(0).toInt(), sides.at(1).toInt());
    }
    // The comparative catalogue arrives once the screen is built, as from the service: its
    // presets are made after the form's other column.
    if (destination == ConsoleDestination::comparativeValuation)
        app.workspace().laboratory<ComparativeValuationLaboratory>()->viewModel().setCapabilities(
            ComparativeJSONCodec::decode<CapabilitiesResponseDTO>(
                ComparativeFixtures::capabilitiesBytes()));
    QVERIFY(tabIntoTheRail(app));
    // The tab is chosen once Tab has gone through the screen: a tab that takes the keyboard's
    // stop from another must stand where the strip stands.
    if (!strip.isEmpty())
        app.window().findChild<ConsoleSegmentedTabStrip*>(strip)->buttonFor(tab)->click();
    QTest::qWait(0);
    auto* content = qobject_cast<WorkspaceView*>(app.window().centralWidget());
    QWidget* screen = content->activeModuleScreen();
    QList<QWidget*> stops;
    for (int presses = 0; presses < 150; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || qobject_cast<RailItemButton*>(focus) || stops.contains(focus))
            break;
        if (screen->isAncestorOf(focus))
            stops.append(focus);
    }
    QVERIFY2(!stops.isEmpty(), "no stop on the screen");
    // A section built by the tab's click is laid out at the layouts' next turns.
    QTRY_VERIFY(std::all_of(stops.cbegin(), stops.cend(),
                            [](const QWidget* stop) { return !stop->rect().isEmpty(); }));
    const QStringList faults = readingOrderFaults(stops);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void tst_YarvoMacApp::aNewErrorSupersedesTheNotice_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("refusedPath"); // where the request that fails goes
    QTest::newRow("modeler, Ctrl+R after Ctrl+S")
        << ConsoleDestination::modeler << QStringLiteral("/api/modeler/generate");
    QTest::newRow("assistant, a question after Ctrl+S")
        << ConsoleDestination::intelligence << QStringLiteral("/api/intelligence/chat");
    QTest::newRow("position, Ctrl+R after Ctrl+S")
        << ConsoleDestination::positionAttribution
        << QStringLiteral("/api/v1/research/positions/attribute");
}

// A notice of an earlier step (a save) goes when a request of the screen fails: the error is
// the one banner shown, not beside a success that no longer holds.
void tst_YarvoMacApp::aNewErrorSupersedesTheNotice()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, refusedPath);
    FailingService failing;
    QVERIFY(failing.start(refusedPath));
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.workspace().setActiveDestination(destination);
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    const auto shownBanners = [&app] {
        QStringList shown;
        for (const ConsoleBannerBar* banner : app.window().findChildren<ConsoleBannerBar*>())
            if (banner->isVisible())
                shown.append(banner->objectName());
        return shown;
    };
    press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(VaultWrites::settle(app.workspace().savedResearchStore()));
    QTRY_COMPARE(shownBanners(), QStringList{QStringLiteral("workspaceNotice")});

    if (destination == ConsoleDestination::intelligence) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("What is theta?"));
        press(Qt::Key_Return);
    } else {
        press(Qt::Key_R, Qt::ControlModifier);
    }
    QTRY_COMPARE(failing.service.requestCount(refusedPath), 1);
    QTRY_VERIFY(!shownBanners().contains(QStringLiteral("workspaceNotice")));
    QCOMPARE(shownBanners().size(), 1);
    QCOMPARE(app.workspace().notice(), std::optional<QString>());
}

void tst_YarvoMacApp::aSwitchKeepsTheKeyboard_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("tab"); // "strip:tab" that shows the switch, or none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("way"); // "Space" or "click"
    const QString form = QStringLiteral("comparativeSubTabPicker:Parameters & Presets");
    const QString surface = QStringLiteral("modelerSubTabPicker:3D Surface & Payoff");
    const QList<std::tuple<ConsoleDestination, QString, QString>> switches{
        {ConsoleDestination::comparativeValuation, form, "comparativeCounterfactualToggle"},
        {ConsoleDestination::comparativeValuation, form, "comparativeConvergenceSurfaceToggle"},
        {ConsoleDestination::comparativeValuation, form, "comparativeLegacyAuditToggle"},
        {ConsoleDestination::nimboForecast, QString(), "nimboCalibrationToggle"},
        {ConsoleDestination::modeler, surface, "surfaceCrossSectionToggle"},
        {ConsoleDestination::modeler, surface, "surfaceZeroPlaneToggle"}};
    for (const auto& [destination, tab, name] : switches)
        for (const char* way : {"Space", "click"})
            QTest::newRow(qPrintable(name + QStringLiteral(", ") + QString::fromLatin1(way)))
                << destination << tab << name << QString::fromLatin1(way);
}

// A switch turned by Space or a click keeps the keyboard, whatever its change redraws.
void tst_YarvoMacApp::aSwitchKeepsTheKeyboard()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, tab);
    QFETCH(QString, name);
    QFETCH(QString, way);
    ConsoleLook::install();
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.workspace().setActiveDestination(destination);
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    if (!tab.isEmpty())
        QTest::mouseClick(app.window()
                              .findChild<ConsoleSegmentedTabStrip*>(tab.section(u':', 0, 0))
                              ->buttonFor(tab.section(u':', 1)),
                          Qt::LeftButton);
    QAbstractButton* toggle = nullptr;
    QTRY_VERIFY((toggle = app.window().findChild<QAbstractButton*>(name)) && toggle->isVisible());
    toggle->setFocus(Qt::TabFocusReason);
    const bool was = toggle->isChecked();
    if (way == u"Space")
        press(Qt::Key_Space);
    else
        QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_COMPARE(toggle->isChecked(), !was);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(keyboardOn(), name);
}

void tst_YarvoMacApp::aTabChosenByKeyboardOpensAtItsTop_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Parameters & Presets, Right")
        << QStringLiteral("Parameters & Presets") << Qt::Key_Right;
    QTest::newRow("Greeks, Audit & Replay, Left")
        << QStringLiteral("Greeks, Audit & Replay") << Qt::Key_Left;
    QTest::newRow("Valuation & Charts, End") << QStringLiteral("Valuation & Charts") << Qt::Key_End;
}

// A comparative tab chosen by the arrows on the tab strip, from a page read down to its end,
// opens at its top, the strip and the keyboard where they were.
void tst_YarvoMacApp::aTabChosenByKeyboardOpensAtItsTop()
{
    QFETCH(QString, from);
    QFETCH(Qt::Key, key);
    ConsoleLook::install();
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.workspace().setActiveDestination(ConsoleDestination::comparativeValuation);
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    app.window().resize(1024, 768);
    auto* strip = app.window().findChild<ConsoleSegmentedTabStrip*>(
        QStringLiteral("comparativeSubTabPicker"));
    auto* page = app.window().findChild<QScrollArea*>(QStringLiteral("comparativeScrollArea"));
    QTest::mouseClick(strip->buttonFor(from), Qt::LeftButton);
    QScrollBar* scroll = page->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum());
    strip->buttonFor(from)->setFocus(Qt::TabFocusReason);
    press(key);
    QTRY_VERIFY(strip->selection() != from);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(scroll->value(), 0);
    QCOMPARE(keyboardOn(), strip->selection());
    QVERIFY(liesInView(*strip));
}

QTEST_MAIN(tst_YarvoMacApp)
#include "tst_YarvoMacApp.moc"
