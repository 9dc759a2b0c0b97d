#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleNumberField.h"
#include "support/LocaleEntryRows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// How a command reaches the window while the keyboard is still in the field.
enum class Command
{
    shortcut,      // Ctrl+R, the action's shortcut
    toolbarButton, // a toolbar button, which takes no focus when clicked
    pushButton,    // a push button, which takes the focus from the field as it is pressed
    menuItem,      // the action chosen in its menu with the keyboard
    menuClick,     // the action chosen in its menu with the mouse
    menuLetter,    // the menu opened by its letter (Alt+R), the action chosen by its own (R)
    sheetReturn    // Return in a sheet's field, which the sheet hands to its default button
};

// Where the keyboard is when the command comes, the text typed into the field not yet entered.
enum class Keyboard
{
    inTheField,
    // A menu was opened by its letter and closed with Escape: the keyboard went to the menus and
    // the field no longer has it.
    leftForTheMenus
};

// Presses a key as the user's keyboard does: to the open menu, else the widget with the keyboard,
// else the active window; a shortcut wherever the keyboard is.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

// A window with a spot field (up to three decimals, the modeler's) and one command offered
// every way a window offers it. The command notes the spot it finds.
class CommandWindow : public QMainWindow
{
public:
    CommandWindow()
        : field(new ConsoleNumberField(ConsoleNumberField::Kind::decimal, 3)),
          message(new ConsoleFieldMessage), refresh(new QAction(QStringLiteral("Refresh"), this)),
          pushButton(new QPushButton(QStringLiteral("Render")))
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(field);
        column->addWidget(message);
        column->addWidget(pushButton);
        column->addStretch();
        setCentralWidget(content);
        field->setObjectName(QStringLiteral("spotField"));
        field->setMessage(message);
        field->setValue(142);
        field->setCommit([this](double entry) -> std::optional<QString> {
            spot = entry;
            field->setValue(entry);
            return std::nullopt;
        });

        refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        refresh->setText(QStringLiteral("&Refresh"));
        connect(refresh, &QAction::triggered, this, [this] { found.append(spot); });
        connect(pushButton, &QPushButton::clicked, refresh, &QAction::trigger);
        menu = menuBar()->addMenu(QStringLiteral("&Research"));
        menu->addAction(QStringLiteral("&Terms of Service"));
        menu->addAction(refresh);
        auto* toolbar = addToolBar(QStringLiteral("Console"));
        toolbarButton = new QToolButton(toolbar);
        toolbarButton->setDefaultAction(refresh);
        toolbarButton->setFocusPolicy(Qt::NoFocus);
        toolbar->addWidget(toolbarButton);
        resize(600, 300);
    }

    ConsoleNumberField* field;
    ConsoleFieldMessage* message;
    QAction* refresh;
    QPushButton* pushButton;
    QToolButton* toolbarButton = nullptr;
    QMenu* menu = nullptr;
    double spot = 142;
    QList<double> found; // the spot each run of the command found
};

// A sheet with a field and a default button that notes the spot it finds.
class Sheet : public QDialog
{
public:
    Sheet()
        : field(new ConsoleNumberField(ConsoleNumberField::Kind::decimal, 3)),
          confirm(new QPushButton(QStringLiteral("Add Checkpoint")))
    {
        auto* column = new QVBoxLayout(this);
        column->addWidget(field);
        column->addWidget(confirm);
        confirm->setDefault(true);
        field->setValue(142);
        field->setCommit([this](double entry) -> std::optional<QString> {
            spot = entry;
            field->setValue(entry);
            return std::nullopt;
        });
        connect(confirm, &QPushButton::clicked, this, [this] { found.append(spot); });
    }

    ConsoleNumberField* field;
    QPushButton* confirm;
    double spot = 142;
    QList<double> found;
};

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Keyboard)

// The number field of every laboratory: what a command finds in it while the keyboard is still
// there, and the digits it holds against the digits it shows.
class tst_ConsoleNumberField : public QObject
{
    Q_OBJECT

private slots:
    void commandsFindWhatTheFieldShows_data();
    void commandsFindWhatTheFieldShows();
    void aFieldHoldsNoDigitItDoesNotShow_data();
    void aFieldHoldsNoDigitItDoesNotShow();
    void aValueItsOwnerSetShowsEveryDigit_data();
    void aValueItsOwnerSetShowsEveryDigit();
    void enteringTellsWhetherTheTextWasTaken();
    void typedTextTellsWhetherItShowsAnotherFigure_data();
    void typedTextTellsWhetherItShowsAnotherFigure();
};

void tst_ConsoleNumberField::commandsFindWhatTheFieldShows_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<Keyboard>("keyboard");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("taken");
    QTest::addColumn<QString>("refusal");
    const QString notANumber = QStringLiteral("Not a number (write it as 142.5). The value stays.");
    const QString decimals =
        QStringLiteral("At most 3 decimals (write it as 142.125). The value stays.");
    const std::optional<double> refused;
    const std::pair<Command, const char*> commands[] = {
        {Command::shortcut, "Ctrl+R"},
        {Command::toolbarButton, "toolbar button"},
        {Command::pushButton, "push button"},
        {Command::menuItem, "menu item by key"},
        {Command::menuClick, "menu item by click"},
        {Command::menuLetter, "menu item by its letter"},
        {Command::sheetReturn, "Return to the sheet's default button"}};
    for (const auto& [command, name] : commands) {
        for (const Keyboard keyboard : {Keyboard::inTheField, Keyboard::leftForTheMenus}) {
            if (command == Command::sheetReturn && keyboard != Keyboard::inTheField)
                continue; // a sheet has no menus
            const QString prefix =
                QString::fromLatin1(name) +
                (keyboard == Keyboard::inTheField ? QStringLiteral(": ")
                                                  : QStringLiteral(", after Alt+R and Escape: "));
            QTest::newRow(qPrintable(prefix + QStringLiteral("a number typed")))
                << command << keyboard << QStringLiteral("160.5") << std::optional<double>(160.5)
                << QString();
            QTest::newRow(qPrintable(prefix + QStringLiteral("no number")))
                << command << keyboard << QStringLiteral("16o") << refused << notANumber;
            QTest::newRow(qPrintable(prefix + QStringLiteral("a decimal more than shown")))
                << command << keyboard << QStringLiteral("160.5555") << refused << decimals;
        }
    }
}

// A command given before the typed text was entered, however it is given and wherever the
// keyboard went meanwhile, first enters what was typed: it runs on the number the field shows.
// Text the field refuses stops it, and the keyboard goes to the field beside the refusal; given
// again, the command runs on the value the field kept.
void tst_ConsoleNumberField::commandsFindWhatTheFieldShows()
{
    QFETCH(Command, command);
    QFETCH(Keyboard, keyboard);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, taken);
    QFETCH(QString, refusal);
    const LocaleEntryRows::DefaultLocale userLocale(QStringLiteral("en_US"));

    if (command == Command::sheetReturn) {
        Sheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        LocaleEntryRows::enterKeys(sheet.field, typed, LocaleEntryRows::Ending::returnKey);
        QCOMPARE(sheet.found, taken ? QList<double>{*taken} : QList<double>{});
        QCOMPARE(sheet.field->refusal(), refusal);
        QCOMPARE(sheet.isVisible(), true);
        if (!taken) {
            QCOMPARE(sheet.field->text(), QStringLiteral("142"));
            QCOMPARE(QApplication::focusWidget(), sheet.field);
            QTest::keyClick(sheet.field, Qt::Key_Return);
            QCOMPARE(sheet.found, QList<double>{142});
        }
        return;
    }

    CommandWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto give = [&window, command] {
        switch (command) {
        case Command::shortcut:
            press(Qt::Key_R, Qt::ControlModifier);
            break;
        case Command::toolbarButton:
            QTest::mouseClick(window.toolbarButton, Qt::LeftButton);
            break;
        case Command::pushButton:
            QTest::mouseClick(window.pushButton, Qt::LeftButton);
            break;
        case Command::menuItem:
        case Command::menuClick:
            window.menu->popup(window.mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(window.menu));
            if (command == Command::menuItem) {
                window.menu->setActiveAction(window.refresh);
                press(Qt::Key_Return);
            } else {
                QTest::mouseClick(window.menu, Qt::LeftButton, Qt::NoModifier,
                                  window.menu->actionGeometry(window.refresh).center());
            }
            QTRY_VERIFY(!window.menu->isVisible());
            break;
        case Command::menuLetter:
            press(Qt::Key_R, Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), window.menu);
            press(Qt::Key_R);
            QTRY_VERIFY(!window.menu->isVisible());
            break;
        case Command::sheetReturn:
            break;
        }
    };
    window.field->setFocus(Qt::MouseFocusReason);
    window.field->selectAll();
    LocaleEntryRows::typeKeys(window.field, typed);
    if (keyboard == Keyboard::leftForTheMenus) {
        press(Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), window.menu);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!window.menu->isVisible());
        QVERIFY(!window.field->hasFocus());
        QCOMPARE(window.field->text(), typed); // neither entered nor lost
        QCOMPARE(window.field->refusal(), QString());
    }
    give();

    QCOMPARE(window.found, taken ? QList<double>{*taken} : QList<double>{});
    QCOMPARE(window.field->refusal(), refusal);
    QCOMPARE(window.message->message(), refusal);
    if (taken) {
        QCOMPARE(window.field->text(), typed);
        return;
    }
    QCOMPARE(window.field->text(), QStringLiteral("142"));
    QTRY_COMPARE(QApplication::focusWidget(), window.field);
    give();
    QCOMPARE(window.found, QList<double>{142});
}

void tst_ConsoleNumberField::aFieldHoldsNoDigitItDoesNotShow_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("shownDecimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("held");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refusal");
    const std::optional<double> refused;
    const QString three =
        QStringLiteral("At most 3 decimals (write it as 142,125). The value stays.");
    // The modeler's fields show three decimals, the comparative form's four.
    QTest::newRow("de_DE modeler, three decimals")
        << "de_DE" << 3 << "142,555" << std::optional<double>(142.555) << "142,555" << QString();
    QTest::newRow("de_DE modeler, four decimals")
        << "de_DE" << 3 << "142,5555" << refused << "142" << three;
    QTest::newRow("de_DE comparative, four decimals")
        << "de_DE" << 4 << "100,1234" << std::optional<double>(100.1234) << "100,1234" << QString();
    QTest::newRow("de_DE comparative, five decimals")
        << "de_DE" << 4 << "100,12345" << refused << "142"
        << "At most 4 decimals (write it as 142,125). The value stays.";
    QTest::newRow("en_US modeler, zeros beyond the third")
        << "en_US" << 3 << "142.50000" << std::optional<double>(142.5) << "142.5" << QString();
    QTest::newRow("fr_FR modeler, a fourth decimal after zeros")
        << "fr_FR" << 3 << "142,0001" << refused << "142" << three;
    QTest::newRow("en_US modeler, a whole number with a point")
        << "en_US" << 3 << "160." << std::optional<double>(160) << "160" << QString();
}

// What a field holds is what it shows: a number with more decimals than the field shows is
// refused in words rather than held behind a rounded text.
void tst_ConsoleNumberField::aFieldHoldsNoDigitItDoesNotShow()
{
    QFETCH(QString, locale);
    QFETCH(int, shownDecimals);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, held);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    const LocaleEntryRows::DefaultLocale userLocale(locale);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new ConsoleNumberField(ConsoleNumberField::Kind::decimal, shownDecimals);
    auto* elsewhere = new ConsoleNumberField(ConsoleNumberField::Kind::decimal, shownDecimals);
    column->addWidget(field);
    column->addWidget(elsewhere);
    field->setValue(142);
    std::optional<double> entered;
    field->setCommit([&](double entry) -> std::optional<QString> {
        entered = entry;
        field->setValue(entry);
        return std::nullopt;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    LocaleEntryRows::enterKeys(field, typed, LocaleEntryRows::Ending::tab);
    QCOMPARE(entered, held);
    QCOMPARE(field->text(), shown);
    QCOMPARE(field->value(), held.value_or(142.0));
    QCOMPARE(field->refusal(), refusal);
}

void tst_ConsoleNumberField::aValueItsOwnerSetShowsEveryDigit_data()
{
    QTest::addColumn<int>("usualDecimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("within the usual three") << 3 << 142.5 << "142,5";
    QTest::newRow("a handed volatility of six decimals") << 3 << 23.456789 << "23,456789";
    QTest::newRow("the comparative form's fifth decimal") << 4 << 100.12345 << "100,12345";
    QTest::newRow("a product that is three decimals but for binary noise")
        << 3 << 142.5 * 1.05 << "149,625";
    QTest::newRow("binary noise beyond ten decimals") << 3 << 0.1 + 0.2 << "0,3";
}

// A hand-off or a service's figure can carry more decimals than a user may type: the field
// shows them rather than holding a number its text does not say.
void tst_ConsoleNumberField::aValueItsOwnerSetShowsEveryDigit()
{
    QFETCH(int, usualDecimals);
    QFETCH(double, value);
    QFETCH(QString, shown);
    const LocaleEntryRows::DefaultLocale userLocale(QStringLiteral("de_DE"));
    ConsoleNumberField field(ConsoleNumberField::Kind::decimal, usualDecimals);
    field.setValue(value);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.value(), value);
}

// A command asks the field to enter what was typed and learns whether it was taken.
void tst_ConsoleNumberField::enteringTellsWhetherTheTextWasTaken()
{
    const LocaleEntryRows::DefaultLocale userLocale(QStringLiteral("de_DE"));
    ConsoleNumberField field(ConsoleNumberField::Kind::whole, 0);
    field.setValue(30);
    int commits = 0;
    field.setCommit([&](double entry) -> std::optional<QString> {
        ++commits;
        if (entry > 1095)
            return QStringLiteral("At most 1095 days.");
        field.setValue(entry);
        return std::nullopt;
    });
    QVERIFY(field.enterTypedText()); // nothing typed: nothing to enter
    QCOMPARE(commits, 0);
    field.setText(QStringLiteral("45"));
    field.setModified(true);
    QVERIFY(field.enterTypedText());
    QCOMPARE(field.value(), 45.0);
    field.setText(QStringLiteral("2000"));
    field.setModified(true);
    QVERIFY(!field.enterTypedText()); // the owner's refusal
    QCOMPARE(field.text(), QStringLiteral("45"));
    field.setText(QStringLiteral("45,5"));
    field.setModified(true);
    QVERIFY(!field.enterTypedText());
    QCOMPARE(field.refusal(), QStringLiteral("Not a whole number (write it as 30, without "
                                             "thousands separators). The value stays."));
    QCOMPARE(commits, 2);
    QVERIFY(field.enterTypedText()); // entered once: the refusal stays, nothing new is entered
    QCOMPARE(commits, 2);
}

void tst_ConsoleNumberField::typedTextTellsWhetherItShowsAnotherFigure_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("ownerSets");
    QTest::addColumn<bool>("showsAnotherFigure");
    const std::optional<double> nothing;
    QTest::newRow("another figure") << QStringLiteral("36") << nothing << true;
    QTest::newRow("the same figure in other digits") << QStringLiteral("142,0") << nothing << false;
    // Text that Return refuses never becomes the value: it changes nothing the owner holds.
    QTest::newRow("no number") << QStringLiteral("14x") << nothing << false;
    QTest::newRow("the text deleted") << QString() << nothing << false;
    QTest::newRow("a figure in another notation") << QStringLiteral("142.0") << nothing << false;
    QTest::newRow("more decimals than the field shows")
        << QStringLiteral("142,0001") << nothing << false;
    QTest::newRow("another figure, which the owner then sets")
        << QStringLiteral("36") << std::optional(36.0) << false;
    QTest::newRow("the same figure, then the owner sets another")
        << QStringLiteral("142") << std::optional(40.0) << true;
}

// A figure typed and not yet entered is what the user sees: the field tells its owner while its
// text reads as another value than the one it holds (and Return would take it), and when that
// ends.
void tst_ConsoleNumberField::typedTextTellsWhetherItShowsAnotherFigure()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, ownerSets);
    QFETCH(bool, showsAnotherFigure);
    const LocaleEntryRows::DefaultLocale userLocale(QStringLiteral("de_DE"));
    CommandWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ConsoleNumberField& field = *window.field;
    QSignalSpy told(&field, &ConsoleNumberField::typedChangeChanged);
    field.setFocus();
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, typed);
    if (ownerSets)
        field.setValue(*ownerSets);
    QCOMPARE(field.text(), typed); // the typing stays until it is entered
    QCOMPARE(field.holdsTypedChange(), showsAnotherFigure);
    QCOMPARE(told.count() % 2 == 1, showsAnotherFigure); // told of each change, once

    QTest::keyClick(&field, Qt::Key_Return); // entered or refused: the field shows its value
    QVERIFY(!field.holdsTypedChange());
    QCOMPARE(told.count() % 2, 0);
}

QTEST_MAIN(tst_ConsoleNumberField)
#include "tst_ConsoleNumberField.moc"
