#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleSettledChoice.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "PositionAttribution/Views/PositionEditorSheets.h"
#include "SavedResearch/SavedResearchStore.h"
#include "YarvoMacApp.h"
#include "support/ConsoleTestWindow.h"
#include "support/IdentityReplies.h"
#include "support/RecordingBrowserLauncher.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Where a control of a role stands: its screen, the tabs chosen to show it ("strip:tab", in
// order), its name and its rank among the controls of its name shown then; and whether an
// account is signed in, which shows the account's own controls.
struct RoleControlAddress
{
    ConsoleDestination destination;
    QStringList tabs;
    QString name;
    int rank = 0;
    bool signedIn = false;
};

// The account signed in, and the service's answers to signing out and deleting it.
void signInOn(FakeResearchService& service)
{
    IdentityReplies::Session session;
    session.accountId = QStringLiteral("acct_7");
    session.displayName = QStringLiteral("Ada Lovelace");
    session.email = QStringLiteral("ada@example.org");
    service.route("GET", QStringLiteral("/api/auth/session"),
                  FakeResearchService::Reply::json(session.json()));
    service.route("POST", QStringLiteral("/api/auth/signout"),
                  FakeResearchService::Reply::json({}));
    service.route("POST", QStringLiteral("/api/auth/account/delete"),
                  FakeResearchService::Reply::json({}));
}

// The window with lists to remove rows from: three snapshots in the library, two cash dividends
// in the comparative form, the position's two legs; a question typed for the assistant; a
// browser that only records the sign-in pages it is asked to open; and, when `signedIn`, an
// account signed in.
std::unique_ptr<ConsoleTestWindow> preparedWindow(FakeResearchService& service,
                                                  bool signedIn = false)
{
    ConsoleTestWindow::resetService(service);
    if (signedIn)
        signInOn(service);
    auto window = std::make_unique<ConsoleTestWindow>(service);
    ConsoleWorkspace& workspace = window->workspace;
    workspace.identityStore().setBrowserLauncher(std::make_shared<RecordingBrowserLauncher>());
    if (signedIn) {
        workspace.identityStore().refreshAll();
        for (int turn = 0; turn < 250 && !workspace.identityStore().session(); ++turn)
            QTest::qWait(20);
        if (!workspace.identityStore().session())
            return nullptr;
    }
    workspace.setActiveDestination(ConsoleDestination::modeler);
    for (int saves = 0; saves < 3; ++saves) {
        workspace.saveActiveLaboratorySnapshot();
        if (!VaultWrites::settle(workspace.savedResearchStore()))
            return nullptr;
    }
    workspace.setNotice(std::nullopt);
    // A question typed: the assistant's Submit is on offer.
    window->viewModel<IntelligenceLaboratory>().setDraft(QStringLiteral("What is theta?"));
    auto& comparative = window->viewModel<ComparativeValuationLaboratory>();
    comparative.setDividendTreatment(QStringLiteral("cash_schedule"));
    comparative.setCashDividends({{QUuid::createUuid(), 30, 0.5}, {QUuid::createUuid(), 60, 0.75}});
    return window;
}

// The control that stands for `widget` to the keyboard: a tab strip for its tabs.
QWidget* controlOf(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* strip = qobject_cast<ConsoleSegmentedTabStrip*>(up))
            return strip;
    return widget;
}

bool isShownStop(const QWidget& widget)
{
    return widget.isVisible() && widget.isEnabled() && (widget.focusPolicy() & Qt::TabFocus);
}

// The controls of a role on show in `window`, each once, in the window's tab order.
QList<QWidget*> roleControls(QWidget& window)
{
    QList<QWidget*> found;
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (!isShownStop(*widget) || !ConsoleFocus::roleOf(*widget))
            continue;
        QWidget* control = controlOf(widget);
        if (!found.contains(control))
            found.append(control);
    }
    return found;
}

// The shown controls of `name` within `window`, in the order the walk ranks them.
QList<QWidget*> shownNamesakes(QWidget& window, const QString& name)
{
    QList<QWidget*> shown;
    for (QWidget* control : roleControls(window))
        if (control->objectName() == name)
            shown.append(control);
    return shown;
}

// The tab strips of the screen the user chooses among, which send nothing. A tab chosen may
// build a strip anew: each is held as long as it stands.
QList<QPointer<ConsoleSegmentedTabStrip>> viewStrips(QWidget& screen)
{
    QList<QPointer<ConsoleSegmentedTabStrip>> strips;
    for (ConsoleSegmentedTabStrip* strip : screen.findChildren<ConsoleSegmentedTabStrip*>())
        if (strip->isVisible() && !ConsoleFocus::roleOf(*strip) && !strip->objectName().isEmpty())
            strips.append(strip);
    return strips;
}

void chooseTab(QWidget& window, const QString& choice)
{
    const QString stripName = choice.section(u':', 0, 0);
    for (ConsoleSegmentedTabStrip* strip :
         window.findChildren<ConsoleSegmentedTabStrip*>(stripName))
        if (strip->isVisible()) {
            if (ConsoleSegmentedTabButton* tab = strip->buttonFor(choice.section(u':', 1)))
                tab->click();
            break;
        }
    QTest::qWait(0);
}

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The name a row's control shares with its namesakes in the other rows: without the row's
// number ("comparativeCashRemove_1").
QString rowlessName(const QString& name)
{
    static const QRegularExpression rowNumber(QStringLiteral("_\\d+$"));
    return QString(name).remove(rowNumber);
}

// A key pressed as the user's keyboard presses it: to the control with the keyboard.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

// Every screen and every tab of its strips, two levels down, each shown in turn: `visit` is
// called with the screen and the tabs chosen.
void walkScreensAndTabs(ConsoleTestWindow& window,
                        const std::function<void(ConsoleDestination, const QStringList&)>& visit)
{
    for (const ConsoleDestination destination : ConsoleDestinations::allCases) {
        window.workspace.setActiveDestination(destination);
        QTest::qWait(0);
        visit(destination, {});
        QWidget* screen = window.view->activeModuleScreen();
        for (const QPointer<ConsoleSegmentedTabStrip>& strip : viewStrips(*screen)) {
            if (!strip)
                continue;
            const QString stripName = strip->objectName();
            for (const ConsoleSegmentedTab& tab : strip->tabs()) {
                const QString choice = stripName + u':' + tab.id;
                chooseTab(window.window, choice);
                visit(destination, {choice});
                for (const QPointer<ConsoleSegmentedTabStrip>& inner : viewStrips(*screen)) {
                    if (!inner || inner->objectName() == stripName)
                        continue;
                    const QString innerName = inner->objectName();
                    for (const ConsoleSegmentedTab& innerTab : inner->tabs()) {
                        const QString innerChoice = innerName + u':' + innerTab.id;
                        chooseTab(window.window, innerChoice);
                        visit(destination, {choice, innerChoice});
                    }
                }
            }
        }
    }
}

// A control that steps through values with the navigation keys: a slider or a spin box.
bool steps(const QWidget& control)
{
    return qobject_cast<const QAbstractSlider*>(&control) ||
           qobject_cast<const QAbstractSpinBox*>(&control);
}

// What a picker or a stepping control shows as chosen.
QString choiceShown(const QWidget& control)
{
    if (const auto* strip = qobject_cast<const ConsoleSegmentedTabStrip*>(&control))
        return strip->selection();
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return combo->currentText();
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(&control))
        return QString::number(slider->value());
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&control))
        return spin->text();
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(ConsoleDestination)

// Controls that destroy something or send a request, found by their role over the whole window,
// and the keyboard beside them.
class tst_KeyboardRoles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The window's look, focus ring included, as the application installs it.
        ConsoleLook::install();
        QVERIFY(m_service.start());
    }

    void keyboardNeverLandsOnAnotherControlOfItsRole_data();
    void keyboardNeverLandsOnAnotherControlOfItsRole();
    void enteringAScreenNeverLeavesTheKeyboardOnAControlOfARole_data();
    void enteringAScreenNeverLeavesTheKeyboardOnAControlOfARole();
    void navigationMovesAPickerThatSendsAndRestingSendsOnce_data();
    void navigationMovesAPickerThatSendsAndRestingSendsOnce();
    void aSheetsRefusalPutsTheKeyboardOnTheRefusedField_data();
    void aSheetsRefusalPutsTheKeyboardOnTheRefusedField();
    void shiftF10OpensTheContextMenuOfTheField_data();
    void shiftF10OpensTheContextMenuOfTheField();
    void f10OpensTheMenuBar();
    void theRingFollowsATabSelectedByTheProgram();
    void aSecondVisitFindsTheSameSnapshotByItsIdentity();
    void aBannerOverTheComposerIsReadBeforeIt();

private:
    void walkForRoleControls(bool signedIn, QList<RoleControlAddress>& found);
    void emptyTheList(ConsoleTestWindow& window, ConsoleDestination destination,
                      const QString& name, QList<QPointer<QWidget>> around);

    FakeResearchService m_service;
};

// Every screen and every tab of its strips, signed out and signed in: each control of a role.
void tst_KeyboardRoles::keyboardNeverLandsOnAnotherControlOfItsRole_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rank");
    QTest::addColumn<bool>("signedIn");
    QList<RoleControlAddress> found;
    // Signed out, then signed in: each control once, under the first session that shows it.
    for (const bool signedIn : {false, true})
        walkForRoleControls(signedIn, found);
    for (const RoleControlAddress& address : std::as_const(found)) {
        QVERIFY2(!address.name.isEmpty(), "a control of a role has no name");
        QTest::newRow(qPrintable(ConsoleDestinations::rawValue(address.destination) + u' ' +
                                 address.tabs.join(u' ') + u' ' + address.name + u' ' +
                                 QString::number(address.rank) +
                                 (address.signedIn ? QStringLiteral(" signed in") : QString())))
            << address.destination << address.tabs << address.name << address.rank
            << address.signedIn;
    }
}

// Every screen and every tab of its strips, walked: each control of a role shown, once.
void tst_KeyboardRoles::walkForRoleControls(bool signedIn, QList<RoleControlAddress>& found)
{
    auto window = preparedWindow(m_service, signedIn);
    QVERIFY(window);
    const auto note = [&found, &window, signedIn](ConsoleDestination destination,
                                                  const QStringList& tabs) {
        QHash<QString, int> ranks;
        for (QWidget* control : roleControls(window->window)) {
            const int rank = ranks[control->objectName()]++;
            const bool known =
                std::any_of(found.cbegin(), found.cend(), [&](const RoleControlAddress& seen) {
                    return seen.destination == destination && seen.name == control->objectName() &&
                           seen.rank == rank;
                });
            if (!known)
                found.append({destination, tabs, control->objectName(), rank, signedIn});
        }
    };
    for (const ConsoleDestination destination : ConsoleDestinations::allCases) {
        window->workspace.setActiveDestination(destination);
        QTest::qWait(0);
        note(destination, {});
        QWidget* screen = window->view->activeModuleScreen();
        for (const QPointer<ConsoleSegmentedTabStrip>& strip : viewStrips(*screen)) {
            if (!strip)
                continue;
            const QString stripName = strip->objectName();
            const QList<ConsoleSegmentedTab> tabs = strip->tabs();
            for (const ConsoleSegmentedTab& tab : tabs) {
                const QString choice = stripName + u':' + tab.id;
                chooseTab(window->window, choice);
                note(destination, {choice});
                // The strips a tab shows within it (a chart's axis), one level down.
                for (const QPointer<ConsoleSegmentedTabStrip>& inner : viewStrips(*screen)) {
                    if (!inner || inner->objectName() == stripName)
                        continue;
                    const QString innerName = inner->objectName();
                    const QList<ConsoleSegmentedTab> innerTabs = inner->tabs();
                    for (const ConsoleSegmentedTab& innerTab : innerTabs) {
                        const QString innerChoice = innerName + u':' + innerTab.id;
                        chooseTab(window->window, innerChoice);
                        note(destination, {choice, innerChoice});
                    }
                }
            }
        }
    }
}

// The user comes to each control of a role by Tab and presses it: Space on a button (a row's
// remove takes its row away), End then Return on a picker. Wherever the keyboard goes then, by
// a row removed, a sheet or a banner, a request answered, it never goes to another control of a
// role, where the next Space would destroy or send unasked. A control that asks first (a
// confirmation) has sent nothing while it asks, nor once the question is cancelled by Escape,
// and the keyboard comes back beside it, on a control of no role, with its ring.
void tst_KeyboardRoles::keyboardNeverLandsOnAnotherControlOfItsRole()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QStringList, tabs);
    QFETCH(QString, name);
    QFETCH(int, rank);
    QFETCH(bool, signedIn);
    auto window = preparedWindow(m_service, signedIn);
    QVERIFY(window);
    window->workspace.setActiveDestination(destination);
    QTest::qWait(0);
    for (const QString& tab : std::as_const(tabs))
        chooseTab(window->window, tab);
    QWidget* found = nullptr;
    QTRY_VERIFY((found = shownNamesakes(window->window, name).value(rank)));
    // What the screen asks for when it is shown is answered first.
    QTest::qWait(50);
    const QPointer<QWidget> pressed = found;
    QWidget* stop = found;
    if (auto* strip = qobject_cast<ConsoleSegmentedTabStrip*>(found))
        stop = strip->buttonFor(strip->selection());
    QVERIFY(stop);
    stop->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), stop);

    QList<QPointer<QWidget>> pressedAround;
    for (QWidget* up = found->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        pressedAround.append(up);
    const qsizetype requestsBefore = m_service.requests().size();
    // A request that changes something on the service, sent since the press.
    const auto changeSent = [this, requestsBefore]() -> QString {
        const QList<FakeResearchService::Request>& requests = m_service.requests();
        for (qsizetype index = requestsBefore; index < requests.size(); ++index)
            if (requests[index].method != "GET")
                return QString::fromLatin1(requests[index].method) + u' ' + requests[index].path;
        return {};
    };
    // A menu opened by the control runs its own loop: it is closed from within, as by Escape.
    QTimer closingMenus;
    connect(&closingMenus, &QTimer::timeout, this, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    closingMenus.start(20);
    if (qobject_cast<QComboBox*>(found) || qobject_cast<ConsoleSegmentedTabStrip*>(found)) {
        press(Qt::Key_End);
        press(Qt::Key_Return);
    } else {
        press(Qt::Key_Space);
    }
    // Watched while the outcome comes: replies, rows built anew, a sheet closed by Escape.
    bool asked = false;
    for (int turn = 0; turn < 30; ++turn) {
        QTest::qWait(20);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // A control that asks first has destroyed or sent nothing while it asks.
            asked = true;
            QVERIFY2(changeSent().isEmpty(),
                     qPrintable(name + QStringLiteral(" sent before it asked: ") + changeSent()));
            QTest::keyClick(modal, Qt::Key_Escape);
        }
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->isWindow())
            continue;
        const bool sameControl = pressed && (focus == pressed || pressed->isAncestorOf(focus));
        QVERIFY2(sameControl || !ConsoleFocus::roleOf(*focus),
                 qPrintable(QStringLiteral("the keyboard went from %1 to %2")
                                .arg(name, describe(controlOf(focus)))));
    }
    if (!asked) {
        if (!pressed || !pressed->isVisible())
            emptyTheList(*window, destination, name, pressedAround);
        return;
    }
    // Cancelled: nothing went, and the keyboard is back beside the control, on one of no role
    // (a second Space there asks nothing again), with its ring showing.
    QVERIFY2(changeSent().isEmpty(),
             qPrintable(name + QStringLiteral(" sent though it was cancelled: ") + changeSent()));
    // The desktop gives the window back its activation once the sheet over it is gone.
    window->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window->window));
    QTest::qWait(50);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && !focus->isWindow() && !ConsoleFocus::roleOf(*focus),
             qPrintable(QStringLiteral("cancelled, the keyboard is on ") + describe(focus)));
    const ConsoleFocusRing* ring = ConsoleFocusRing::of(&window->window);
    QVERIFY2(ring && ring->target() == focus,
             qPrintable(QStringLiteral("no ring around ") + describe(focus)));
}

// A row's remove took its row away: the rest of its list goes the same way, each row's remove
// reached by Tab and pressed, until none is left (or the list keeps its last row). The keyboard
// then stands on the list's Add button or its heading: a control of no role near the list (within
// the part of the screen that held the last row), with its ring showing, never the rail, the
// screen's header or nothing. `around`: the parts of the screen around the row removed first.
void tst_KeyboardRoles::emptyTheList(ConsoleTestWindow& window, ConsoleDestination destination,
                                     const QString& name, QList<QPointer<QWidget>> around)
{
    const QString rowless = rowlessName(name);
    for (int removed = 0; removed < 12; ++removed) {
        QWidget* next = nullptr;
        for (QWidget* control : roleControls(window.window))
            if (rowlessName(control->objectName()) == rowless) {
                next = control;
                break;
            }
        if (!next)
            break;
        around.clear();
        for (QWidget* up = next->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
            around.append(up);
        next->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        for (int turn = 0; turn < 10; ++turn) {
            QTest::qWait(20);
            const QWidget* focus = QApplication::focusWidget();
            QVERIFY2(
                !focus || focus == next || !ConsoleFocus::roleOf(*focus),
                qPrintable(
                    QStringLiteral("the keyboard went from %1 to %2").arg(name, describe(focus))));
        }
    }
    QCOMPARE(window.workspace.activeDestination(), destination);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && !focus->isWindow() && !ConsoleFocus::roleOf(*focus),
             qPrintable(QStringLiteral("the list emptied, the keyboard is on ") + describe(focus)));
    const ConsoleFocusRing* ring = ConsoleFocusRing::of(&window.window);
    QVERIFY2(ring && ring->target() == focus,
             qPrintable(QStringLiteral("no ring around ") + describe(focus)));
    // The nearest part still shown around the last row that holds a control the keyboard may
    // stand on: the list's panel, or the list's screen.
    const QWidget* part = nullptr;
    for (const QPointer<QWidget>& up : std::as_const(around))
        if (up && up->isVisible() && ConsoleFocus::firstControl(*up) &&
            ConsoleFocus::firstControl(*up) != up) {
            part = up;
            break;
        }
    QVERIFY(part);
    QVERIFY2(part->isAncestorOf(focus),
             qPrintable(QStringLiteral("the list emptied, the keyboard went out of %1 to %2")
                            .arg(describe(part), describe(focus))));
}

void tst_KeyboardRoles::enteringAScreenNeverLeavesTheKeyboardOnAControlOfARole_data()
{
    keyboardNeverLandsOnAnotherControlOfItsRole_data();
}

// The keyboard on a control of a role, the user goes to every other screen by its shortcut, and
// back: on no screen is the keyboard left on a control that sends or destroys, whether the
// control stands on the screen that went or on the header all screens share, or is the one the
// user left the screen from.
void tst_KeyboardRoles::enteringAScreenNeverLeavesTheKeyboardOnAControlOfARole()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QStringList, tabs);
    QFETCH(QString, name);
    QFETCH(int, rank);
    QFETCH(bool, signedIn);
    auto window = preparedWindow(m_service, signedIn);
    QVERIFY(window);
    window->workspace.setActiveDestination(destination);
    QTest::qWait(0);
    for (const QString& tab : std::as_const(tabs))
        chooseTab(window->window, tab);
    QWidget* found = nullptr;
    QTRY_VERIFY((found = shownNamesakes(window->window, name).value(rank)));
    QWidget* stop = found;
    if (auto* strip = qobject_cast<ConsoleSegmentedTabStrip*>(found))
        stop = strip->buttonFor(strip->selection());
    QVERIFY(stop);
    stop->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), stop);

    // Every other screen in turn, the control put back under the keyboard while it stands (the
    // header's), then back to the first screen, where the control left is remembered.
    QList<ConsoleDestination> entering;
    for (const ConsoleDestination other : ConsoleDestinations::allCases)
        if (other != destination)
            entering.append(other);
    entering.append(destination);
    const QPointer<QWidget> control = stop;
    for (const ConsoleDestination entered : std::as_const(entering)) {
        if (control && isShownStop(*control))
            control->setFocus(Qt::TabFocusReason);
        const QChar digit = ConsoleDestinations::shortcutDigit(entered);
        window->press(Qt::Key_0 + digit.digitValue());
        QCOMPARE(window->workspace.activeDestination(), entered);
        // Watched while the screen settles: tabs shown again, the control left found again.
        for (int turn = 0; turn < 5; ++turn) {
            QTest::qWait(10);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && !ConsoleFocus::roleOf(*focus),
                     qPrintable(QStringLiteral("entering %1 from %2 left the keyboard on %3")
                                    .arg(ConsoleDestinations::rawValue(entered), name,
                                         describe(focus ? controlOf(focus) : nullptr))));
        }
    }
}

void tst_KeyboardRoles::navigationMovesAPickerThatSendsAndRestingSendsOnce_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QStringList>("tabs"); // "strip:tab" that show the picker, in order
    QTest::addColumn<QString>("picker");
    QTest::addColumn<int>("rank"); // among the shown controls of a role of its name
    QTest::addColumn<QList<int>>("keys");
    // Between two keys, as a user walking the choices: shorter than the rest after the last.
    QTest::addColumn<int>("pace");
    QTest::addColumn<QString>("path"); // where the choice is sent; empty: any request
    const QString analyze = QStringLiteral("/api/nimbo/lab/analyze");
    const QString attribute = QStringLiteral("/api/v1/research/positions/attribute");
    const auto forecast = ConsoleDestination::nimboForecast;
    const auto position = ConsoleDestination::positionAttribution;
    const QString shownAtFirst;
    const QString shocks = QStringLiteral("positionTabStrip:Presets & Shocks");
    const auto row = [](const char* name, ConsoleDestination destination, const QString& tab,
                        const char* picker, const QList<int>& keys, const QString& path) {
        QTest::newRow(name) << destination << (tab.isEmpty() ? QStringList() : QStringList{tab})
                            << QString::fromLatin1(picker) << 0 << keys << 0 << path;
    };
    // The forecast opens on Benchmark, on the first dataset: every move below ends elsewhere.
    row("forecast mode, End", forecast, shownAtFirst, "nimboModePicker", {Qt::Key_End}, analyze);
    row("forecast mode, Right twice", forecast, shownAtFirst, "nimboModePicker",
        {Qt::Key_Right, Qt::Key_Right}, analyze);
    row("forecast mode, End then Home and Right", forecast, shownAtFirst, "nimboModePicker",
        {Qt::Key_End, Qt::Key_Home, Qt::Key_Right}, analyze);
    row("forecast dataset, Down", forecast, shownAtFirst, "nimboDatasetPicker", {Qt::Key_Down},
        analyze);
    row("forecast dataset, End", forecast, shownAtFirst, "nimboDatasetPicker", {Qt::Key_End},
        analyze);
    row("forecast dataset, Page Up then Down", forecast, shownAtFirst, "nimboDatasetPicker",
        {Qt::Key_PageUp, Qt::Key_Down}, analyze);
    row("position engine, Down", position, shocks, "pricingEnginePicker", {Qt::Key_Down},
        attribute);
    row("position engine, End then Up", position, shocks, "pricingEnginePicker",
        {Qt::Key_End, Qt::Key_Up}, attribute);

    // Every stepping control that sends, found over the whole window (the position's shock
    // sliders), walked from where it rests: whatever it sends is counted.
    auto window = preparedWindow(m_service);
    QVERIFY(window);
    QStringList seen;
    walkScreensAndTabs(*window, [&seen](ConsoleDestination destination, const QStringList& tabs) {
        QHash<QString, int> ranks;
        for (QWidget* control : roleControls(*QApplication::activeWindow())) {
            const int rank = ranks[control->objectName()]++;
            const QString where = ConsoleDestinations::rawValue(destination) + u' ' +
                                  control->objectName() + u' ' + QString::number(rank);
            if (!steps(*control) ||
                ConsoleFocus::roleOf(*control) != ConsoleFocus::ControlRole::sends ||
                seen.contains(where))
                continue;
            seen.append(where);
            const int walkingPace = ConsoleSettledChoice::restMilliseconds * 4 / 9;
            QTest::newRow(qPrintable(where + u", Right five times at a walking pace"_s))
                << destination << tabs << control->objectName() << rank
                << QList<int>(5, Qt::Key_Right) << walkingPace << QString();
            const QList<std::pair<const char*, QList<int>>> walks = {
                {"Right five times", QList<int>(5, Qt::Key_Right)},
                {"End", {Qt::Key_End}},
                {"Page Up", {Qt::Key_PageUp}},
                {"Home then Right twice", {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right}}};
            for (const auto& [keysName, keys] : walks)
                QTest::newRow(qPrintable(where + u", "_s + QString::fromLatin1(keysName)))
                    << destination << tabs << control->objectName() << rank << keys << 0
                    << QString();
        }
    });
    QVERIFY2(!seen.isEmpty(), "no stepping control that sends was found");
}

// Arrows, Home, End and the page keys move a picker's choice; the request goes once, for the
// choice the user rests on, whatever the choices passed on the way.
void tst_KeyboardRoles::navigationMovesAPickerThatSendsAndRestingSendsOnce()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QStringList, tabs);
    QFETCH(QString, picker);
    QFETCH(int, rank);
    QFETCH(QList<int>, keys);
    QFETCH(int, pace);
    QFETCH(QString, path);
    auto window = preparedWindow(m_service);
    QVERIFY(window);
    window->workspace.setActiveDestination(destination);
    for (const QString& tab : std::as_const(tabs))
        chooseTab(window->window, tab);
    QWidget* found = nullptr;
    QTRY_VERIFY((found = shownNamesakes(window->window, picker).value(rank)));
    QVERIFY2(ConsoleFocus::roleOf(*found) == ConsoleFocus::ControlRole::sends,
             "the picker is marked as sending its choice");
    // What the screen asks for on arrival is answered first.
    QTest::qWait(ConsoleSettledChoice::restMilliseconds);
    m_service.clearRequests();

    auto* strip = qobject_cast<ConsoleSegmentedTabStrip*>(found);
    QWidget* stop = strip ? strip->buttonFor(strip->selection()) : found;
    stop->setFocus(Qt::TabFocusReason);
    const QString before = choiceShown(*found);
    const auto sent = [this, &path] {
        return path.isEmpty() ? int(m_service.requests().size()) : m_service.requestCount(path);
    };
    for (qsizetype index = 0; index < keys.size(); ++index) {
        if (index > 0)
            QTest::qWait(pace);
        press(Qt::Key(keys.at(index)));
    }
    const QString shown = choiceShown(*found);
    QVERIFY2(shown != before, "the keys moved the choice");
    QVERIFY2(sent() == 0, "a navigation key sent the choice at once");
    QTRY_COMPARE(sent(), 1);
    QTest::qWait(2 * ConsoleSettledChoice::restMilliseconds);
    QCOMPARE(sent(), 1);
    // The choice sent is the one the picker shows, which stays.
    QCOMPARE(choiceShown(*found), shown);
    QVERIFY(stop->hasFocus() || (strip && strip->isAncestorOf(QApplication::focusWidget())));
}

void tst_KeyboardRoles::aSheetsRefusalPutsTheKeyboardOnTheRefusedField_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("de_DE, a thousands point")
        << "de_DE"
        << "1.000"
        << "Not a number (write it as 142,5, without thousands separators).";
    QTest::newRow("fr_FR, a thousands space")
        << "fr_FR"
        << "1 000"
        << "Not a number (write it as 142,5, without thousands separators).";
    QTest::newRow("en_US, a thousands comma") << "en_US"
                                              << "1,000"
                                              << "Not a number (write it as 142.5).";
}

// A field refused on confirming a sheet gets the keyboard, beside its reason, wherever the user
// was: the next keys mend it. Under a decimal comma the reason says that thousands separators
// are not taken.
void tst_KeyboardRoles::aSheetsRefusalPutsTheKeyboardOnTheRefusedField()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    QMainWindow owner;
    owner.show();
    int added = 0;
    const PositionSheetInput::CheckpointDefaults defaults{{QStringLiteral("100"), 100},
                                                          {QStringLiteral("20"), 0.2},
                                                          {QStringLiteral("4"), 0.04},
                                                          {QStringLiteral("0"), 0}};
    auto* sheet = new AddCheckpointSheet(
        defaults, [&added](const QString&, double, double, double, double, double) { ++added; },
        &owner);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    auto* spot = sheet->findChild<QLineEdit*>(QStringLiteral("checkpointSpotField"));
    QVERIFY(spot);
    spot->setFocus(Qt::TabFocusReason);
    spot->selectAll();
    QTest::keyClicks(spot, typed);
    press(Qt::Key_Tab);
    QVERIFY(!spot->hasFocus());
    press(Qt::Key_Return);
    QTRY_VERIFY(spot->hasFocus());
    QCOMPARE(added, 0);
    QVERIFY(sheet->isVisible());
    auto* message =
        sheet->findChild<ConsoleFieldMessage*>(QStringLiteral("checkpointSpotFieldMessage"));
    QVERIFY(message);
    QCOMPARE(message->message(), refusal);
}

void tst_KeyboardRoles::shiftF10OpensTheContextMenuOfTheField_data()
{
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("modeler spot, Shift+F10") << ConsoleDestination::modeler << "underlyingSpotField"
                                             << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("assistant composer, Shift+F10")
        << ConsoleDestination::intelligence << "intelligenceComposerEditor" << int(Qt::Key_F10)
        << int(Qt::ShiftModifier);
}

// Shift+F10 opens a field's context menu as the Menu key does, on keyboards without one.
void tst_KeyboardRoles::shiftF10OpensTheContextMenuOfTheField()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    YarvoMacApp app;
    app.workspace().setActiveDestination(destination);
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    QWidget* target = nullptr;
    QTRY_VERIFY((target = app.window().findChild<QWidget*>(field)) && target->isVisible());
    target->setFocus(Qt::TabFocusReason);
    qsizetype items = -1; // of the menu opened
    // A menu that runs its own loop is looked at, and closed, from within it.
    const auto lookAtTheMenu = [&items] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            items = menu->actions().size();
            menu->close();
        }
    };
    QTimer::singleShot(0, this, lookAtTheMenu);
    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    lookAtTheMenu();
    QTRY_VERIFY2(items > 0, "no context menu opened");
}

// F10 opens the menu bar at its first menu, whose items the arrows then walk.
void tst_KeyboardRoles::f10OpensTheMenuBar()
{
    YarvoMacApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    QMenuBar* bar = app.window().menuBar();
    QVERIFY(bar && !bar->actions().isEmpty());
    press(Qt::Key_F10);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QCOMPARE(bar->activeAction(), bar->actions().constFirst());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->menuAction(), bar->actions().constFirst());
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
}

// A strip whose selection the program changes (a restore showing another tab) moves the
// keyboard, and its ring, to the tab selected: a ring on a tab not shown tells the user wrong.
void tst_KeyboardRoles::theRingFollowsATabSelectedByTheProgram()
{
    QWidget window;
    auto* strip = new ConsoleSegmentedTabStrip(
        {{QStringLiteral("setup"), QStringLiteral("Setup"), QString()},
         {QStringLiteral("surface"), QStringLiteral("3D Surface & Payoff"), QString()},
         {QStringLiteral("compare"), QStringLiteral("Compare & Greeks"), QString()}},
        QStringLiteral("compare"), &window);
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->move(0, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    strip->buttonFor(QStringLiteral("compare"))->setFocus(Qt::TabFocusReason);
    strip->setSelection(QStringLiteral("surface"));
    QCOMPARE(QApplication::focusWidget(), strip->buttonFor(QStringLiteral("surface")));
    // The keyboard elsewhere stays there.
    elsewhere->setFocus(Qt::TabFocusReason);
    strip->setSelection(QStringLiteral("setup"));
    QVERIFY(elsewhere->hasFocus());
}

// The library's second visit puts the keyboard on the control of the snapshot it was on, found by
// the snapshot's identity: a snapshot saved meanwhile comes first in the list and moves every row.
void tst_KeyboardRoles::aSecondVisitFindsTheSameSnapshotByItsIdentity()
{
    auto window = preparedWindow(m_service);
    QVERIFY(window);
    const auto& saved = window->workspace.savedResearchStore().artifacts();
    const QString kept = saved.at(1).title;
    const QUuid keptId = saved.at(1).id;
    window->press(Qt::Key_6);
    QWidget* exportButton = nullptr;
    QTRY_VERIFY(window->view->activeModuleScreen()->isVisible());
    const QList<QWidget*> exports = window->view->activeModuleScreen()->findChildren<QWidget*>(
        QStringLiteral("exportArtifactButton"));
    for (QWidget* button : exports)
        if (button->parentWidget()->property("consoleFocusItem").toString() ==
            keptId.toString(QUuid::WithoutBraces))
            exportButton = button;
    QVERIFY(exportButton);
    exportButton->setFocus(Qt::TabFocusReason);
    window->press(Qt::Key_2);
    window->press(Qt::Key_S);
    QVERIFY(VaultWrites::settle(window->workspace.savedResearchStore()));
    QCOMPARE(window->workspace.savedResearchStore().artifacts().size(), saved.size());
    window->press(Qt::Key_6);
    QWidget* focus = nullptr;
    QTRY_VERIFY((focus = QApplication::focusWidget()) &&
                focus->objectName() == u"exportArtifactButton");
    QCOMPARE(focus->parentWidget()->property("consoleFocusItem").toString(),
             keptId.toString(QUuid::WithoutBraces));
    QCOMPARE(focus->parentWidget()->accessibleName(), kept);
}

// The assistant's banner stands over the composer: Tab reads it before the composer and its
// Submit, as the eye does.
void tst_KeyboardRoles::aBannerOverTheComposerIsReadBeforeIt()
{
    auto window = preparedWindow(m_service);
    QVERIFY(window);
    window->press(Qt::Key_1);
    window->viewModel<IntelligenceLaboratory>().setErrorMessage(
        QStringLiteral("The research service is unreachable."));
    QWidget* composer = nullptr;
    QTRY_VERIFY((composer = window->find(QStringLiteral("intelligenceComposerEditor"))) &&
                composer->isVisible());
    auto* banner = window->find<ConsoleBannerBar>(QStringLiteral("intelligenceBanner"));
    QVERIFY(banner);
    QWidget* dismiss = nullptr;
    QTRY_VERIFY((dismiss = banner->findChild<QWidget*>(QStringLiteral("bannerDismissButton"))) &&
                dismiss->isVisible());
    dismiss->setFocus(Qt::TabFocusReason);
    QStringList after;
    for (int presses = 0; presses < 4; ++presses) {
        press(Qt::Key_Tab);
        after.append(describe(QApplication::focusWidget()));
    }
    // Right after the banner comes the composer.
    QVERIFY2(after.first() == u"intelligenceComposerEditor", qPrintable(after.join(u", ")));
    composer->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY2(banner->isAncestorOf(QApplication::focusWidget()),
             qPrintable(describe(QApplication::focusWidget())));
}

QTEST_MAIN(tst_KeyboardRoles)
#include "tst_KeyboardRoles.moc"
