#pragma once

#include <QLineEdit>
#include <QString>
#include <QtTest>

#include <optional>

// The typed texts every kind of number field of the console is tried with, under the three
// locales the console is checked in: en_US (point, comma grouping), de_DE (comma, point
// grouping) and fr_FR (comma, grouping with the narrow no-break space U+202F). Every laboratory
// and sheet reads a typed number by one rule: its locale's decimal separator, no grouping,
// surrounding blanks ignored. Each screen's test feeds these rows through its own real fields.
namespace LocaleEntryRows {

enum class Kind
{
    decimal,
    whole
};

// How typing into a field ends: Return; leaving it with Tab; Return and then leaving it by Tab
// or by a click on another field (the refusal of the entry must stay); not at all (a sheet's
// field, where Return would confirm the sheet); or by a command's shortcut pressed while the
// keyboard is still in the field, Ctrl+R (Refresh) or Ctrl+S (Save Snapshot).
enum class Ending
{
    returnKey,
    tab,
    returnThenTab,
    returnThenClick,
    none,
    refreshShortcut,
    saveShortcut
};

// The columns: the locale; the text typed; the number the field reads, or none when the text
// is refused; how the field then shows the number (accepted rows only); the example the
// refusal gives, in the locale's own notation; how the entry ends.
inline void addColumns()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("read");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("example");
    QTest::addColumn<Ending>("ending");
}

// Numbers the fields under test take whatever their ranges: a rate of 14.5 %, -3.25 %; a count
// of 60. A field takes digits, the locale's separator and a sign only: "1e3" is no 1000.
inline void addRows(Kind kind)
{
    const std::optional<double> refused;
    using E = Ending;
    const auto row = [](const char* name, const char* locale, const QString& typed,
                        std::optional<double> read, const char* shown, Ending ending) {
        const QString example = QString::fromLatin1(locale) == u"en_US" ? QStringLiteral("142.5")
                                                                        : QStringLiteral("142,5");
        QTest::newRow(name) << QString::fromLatin1(locale) << typed << read
                            << QString::fromUtf8(shown) << example << ending;
    };
    const auto wholeRow = [](const char* name, const char* locale, const QString& typed,
                             std::optional<double> read, const char* shown, Ending ending) {
        QTest::newRow(name) << QString::fromLatin1(locale) << typed << read
                            << QString::fromUtf8(shown) << QStringLiteral("30") << ending;
    };
    if (kind == Kind::decimal) {
        row("en_US decimal point", "en_US", QStringLiteral("14.5"), 14.5, "14.5", E::returnKey);
        row("en_US comma is refused, then Tab", "en_US", QStringLiteral("14,5"), refused, "",
            E::returnThenTab);
        row("en_US grouping is refused", "en_US", QStringLiteral("1,014.5"), refused, "",
            E::returnKey);
        row("en_US negative between blanks", "en_US", QStringLiteral(" -3.25 "), -3.25, "-3.25",
            E::tab);
        row("en_US exponent is refused, then Tab", "en_US", QStringLiteral("1e3"), refused, "",
            E::returnThenTab);
        row("de_DE decimal comma, then a click", "de_DE", QStringLiteral("14,5"), 14.5, "14,5",
            E::returnThenClick);
        row("de_DE point is refused", "de_DE", QStringLiteral("14.5"), refused, "", E::returnKey);
        row("de_DE point is refused, then Tab", "de_DE", QStringLiteral("14.5"), refused, "",
            E::returnThenTab);
        row("de_DE point is refused, then a click", "de_DE", QStringLiteral("14.5"), refused, "",
            E::returnThenClick);
        row("de_DE point is refused on leaving", "de_DE", QStringLiteral("14.5"), refused, "",
            E::tab);
        row("de_DE grouping is refused", "de_DE", QStringLiteral("1.014,5"), refused, "",
            E::returnKey);
        row("de_DE negative", "de_DE", QStringLiteral("-3,25"), -3.25, "-3,25", E::tab);
        row("de_DE exponent is refused", "de_DE", QStringLiteral("1,5e3"), refused, "",
            E::returnThenClick);
        row("fr_FR decimal comma", "fr_FR", QStringLiteral("14,5"), 14.5, "14,5", E::tab);
        row("fr_FR grouping with a narrow no-break space is refused", "fr_FR",
            QStringLiteral("1\u202f014,5"), refused, "", E::returnThenClick);
        row("fr_FR point is refused", "fr_FR", QStringLiteral("14.5"), refused, "", E::returnKey);
        row("de_DE nan is refused", "de_DE", QStringLiteral("nan"), refused, "", E::tab);
    } else {
        wholeRow("en_US whole number", "en_US", QStringLiteral("60"), 60.0, "60", E::returnKey);
        wholeRow("en_US fraction is refused, then Tab", "en_US", QStringLiteral("60.5"), refused,
                 "", E::returnThenTab);
        wholeRow("en_US grouping is refused", "en_US", QStringLiteral("1,000"), refused, "",
                 E::returnKey);
        wholeRow("en_US exponent is refused, then a click", "en_US", QStringLiteral("1e3"), refused,
                 "", E::returnThenClick);
        wholeRow("de_DE whole number", "de_DE", QStringLiteral("60"), 60.0, "60", E::tab);
        wholeRow("de_DE fraction is refused, then a click", "de_DE", QStringLiteral("60,5"),
                 refused, "", E::returnThenClick);
        wholeRow("de_DE fraction is refused, then Tab", "de_DE", QStringLiteral("60,5"), refused,
                 "", E::returnThenTab);
        wholeRow("de_DE grouping is refused", "de_DE", QStringLiteral("1.000"), refused, "",
                 E::tab);
        wholeRow("fr_FR whole number between blanks, then Tab", "fr_FR", QStringLiteral(" 60 "),
                 60.0, "60", E::returnThenTab);
        wholeRow("fr_FR grouping with a narrow no-break space is refused", "fr_FR",
                 QStringLiteral("1\u202f000"), refused, "", E::returnKey);
        wholeRow("fr_FR zero fraction is whole", "fr_FR", QStringLiteral("60,0"), 60.0, "60",
                 E::tab);
    }
}

// Numbers typed and left in the field when a command's shortcut is pressed: the command sends and
// saves what the field shows, or, for text the field refuses, does not run. A spot of 160.5, a
// count of 45.
inline void addShortcutRows(Kind kind)
{
    const std::optional<double> refused;
    using E = Ending;
    const auto row = [kind](const char* name, const char* locale, const QString& typed,
                            std::optional<double> read, const char* shown, Ending ending) {
        const bool point = QString::fromLatin1(locale) == u"en_US";
        const QString example = kind == Kind::whole ? QStringLiteral("30")
                                : point             ? QStringLiteral("142.5")
                                                    : QStringLiteral("142,5");
        QTest::newRow(name) << QString::fromLatin1(locale) << typed << read
                            << QString::fromUtf8(shown) << example << ending;
    };
    if (kind == Kind::decimal) {
        row("en_US typed, Ctrl+R", "en_US", QStringLiteral("160.5"), 160.5, "160.5",
            E::refreshShortcut);
        row("en_US typed, Ctrl+S", "en_US", QStringLiteral("160.5"), 160.5, "160.5",
            E::saveShortcut);
        row("de_DE typed, Ctrl+R", "de_DE", QStringLiteral("160,5"), 160.5, "160,5",
            E::refreshShortcut);
        row("de_DE typed, Ctrl+S", "de_DE", QStringLiteral("160,5"), 160.5, "160,5",
            E::saveShortcut);
        row("fr_FR typed, Ctrl+S", "fr_FR", QStringLiteral("170"), 170.0, "170", E::saveShortcut);
        row("de_DE point is refused, Ctrl+R runs nothing", "de_DE", QStringLiteral("160.5"),
            refused, "", E::refreshShortcut);
        row("de_DE point is refused, Ctrl+S saves nothing", "de_DE", QStringLiteral("160.5"),
            refused, "", E::saveShortcut);
        row("en_US grouping is refused, Ctrl+R runs nothing", "en_US", QStringLiteral("1,160"),
            refused, "", E::refreshShortcut);
    } else {
        row("en_US whole number, Ctrl+R", "en_US", QStringLiteral("45"), 45.0, "45",
            E::refreshShortcut);
        row("de_DE whole number, Ctrl+S", "de_DE", QStringLiteral("45"), 45.0, "45",
            E::saveShortcut);
        row("de_DE fraction is refused, Ctrl+R runs nothing", "de_DE", QStringLiteral("45,5"),
            refused, "", E::refreshShortcut);
    }
}

// Decimals beyond those a field shows (`shownDecimals`) are refused, so that the field never
// holds a number other than the one it shows; zeros beyond them change nothing. The example is
// the one the refusal gives, with as many decimals as the field shows.
inline void addDecimalsRows(int shownDecimals)
{
    const std::optional<double> refused;
    using E = Ending;
    // "142.555" for three decimals, and the number it reads as.
    const QString asMany = QStringLiteral("142.") + QStringLiteral("5").repeated(shownDecimals);
    const QString oneMore = asMany + u'5';
    const auto row = [](const char* name, const char* locale, const QString& cTyped,
                        std::optional<double> read, const QString& cShown, Ending ending) {
        const auto localized = [locale](QString text) {
            return QString::fromLatin1(locale) == u"en_US" ? text : text.replace(u'.', u',');
        };
        QTest::newRow(name) << QString::fromLatin1(locale) << localized(cTyped) << read
                            << localized(cShown) << localized(QStringLiteral("142.125")) << ending;
    };
    row("de_DE as many decimals as shown", "de_DE", asMany, asMany.toDouble(), asMany,
        E::returnKey);
    row("de_DE one decimal more is refused", "de_DE", oneMore, refused, QString(), E::returnKey);
    row("en_US one decimal more is refused on leaving", "en_US", oneMore, refused, QString(),
        E::tab);
    row("fr_FR one decimal more is refused, Ctrl+R runs nothing", "fr_FR", oneMore, refused,
        QString(), E::refreshShortcut);
    row("de_DE one decimal more is refused, Ctrl+S saves nothing", "de_DE", oneMore, refused,
        QString(), E::saveShortcut);
    row("de_DE zeros beyond change nothing", "de_DE", QStringLiteral("142.5000000"), 142.5,
        QStringLiteral("142.5"), E::returnKey);
}

// The current row of a table made by addColumns() and addRows().
struct Row
{
    QString locale;
    QString typed;
    std::optional<double> read;
    QString shown;
    QString example;
    Ending ending = Ending::returnKey;
};

inline Row currentRow()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, read);
    QFETCH(QString, shown);
    QFETCH(QString, example);
    QFETCH(Ending, ending);
    return {locale, typed, read, shown, example, ending};
}

// The user's locale for the life of a case, as QLocale() reads it; the one before comes back.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~DefaultLocale() { QLocale::setDefault(m_before); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale m_before;
};

// Types `text` key by key as a keyboard of the locale would send it: QTest's own typing knows
// ASCII keys only, so other characters (U+202F) arrive as key events carrying that text.
inline void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces a field's text as a user does, key by key, and ends as asked; after Tab the focus
// has left the field. A click ends on `elsewhere`, another field of the same form.
inline void enterKeys(QLineEdit* field, const QString& text, Ending ending,
                      QWidget* elsewhere = nullptr)
{
    QVERIFY(field);
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeKeys(field, text);
    if (ending == Ending::returnKey || ending == Ending::returnThenTab ||
        ending == Ending::returnThenClick)
        QTest::keyClick(field, Qt::Key_Return);
    if (ending == Ending::tab || ending == Ending::returnThenTab) {
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(!field->hasFocus());
    }
    if (ending == Ending::returnThenClick) {
        QVERIFY2(elsewhere, "a click ends on another field");
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QTRY_VERIFY(!field->hasFocus());
    }
    if (ending == Ending::refreshShortcut)
        QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    if (ending == Ending::saveShortcut)
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
}

// The example of a refusal of text that is no number, under the default locale: under a decimal
// comma, with the word that thousands separators are not taken ("1.000" is no thousand there).
inline QString exampleOfANumber(const QString& example)
{
    return QLocale().decimalPoint() == QStringLiteral(",")
               ? example + QStringLiteral(", without thousands separators")
               : example;
}

// What a field that keeps its value says beneath itself after refusing typed text.
inline QString keptValueRefusal(Kind kind, const QString& example)
{
    return (kind == Kind::whole ? QStringLiteral("Not a whole number")
                                : QStringLiteral("Not a number")) +
           QStringLiteral(" (write it as ") + exampleOfANumber(example) +
           QStringLiteral("). The value stays.");
}

// What a field says beneath itself after refusing more decimals than the `shownDecimals` it shows.
inline QString decimalsRefusal(int shownDecimals, const QString& example)
{
    return QStringLiteral("At most %1 decimals (write it as %2). The value stays.")
        .arg(shownDecimals)
        .arg(example);
}

// What a field that reads an empty text as `fallback` says after refusing typed text.
inline QString fallbackRefusal(Kind kind, const QString& example, const QString& fallback)
{
    return (kind == Kind::whole ? QStringLiteral("Not a whole number")
                                : QStringLiteral("Not a number")) +
           QStringLiteral(" (write it as ") + exampleOfANumber(example) +
           QStringLiteral(", or leave it empty for ") + fallback + QStringLiteral(").");
}

} // namespace LocaleEntryRows
