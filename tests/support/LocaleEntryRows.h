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

// The columns: the locale; the text typed; the number the field reads, or none when the text
// is refused; how the field then shows the number (accepted rows only); the example the
// refusal gives, in the locale's own notation; whether the entry ends by leaving the field
// (Tab) rather than by Return.
inline void addColumns()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("read");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("example");
    QTest::addColumn<bool>("leavesTheField");
}

// Numbers the fields under test take whatever their ranges: a rate of 14.5 %, -3.25 %; a count
// of 60.
inline void addRows(Kind kind)
{
    const std::optional<double> refused;
    const auto row = [](const char* name, const char* locale, const QString& typed,
                        std::optional<double> read, const char* shown, bool leaves = false) {
        const QString example = QString::fromLatin1(locale) == u"en_US" ? QStringLiteral("142.5")
                                                                        : QStringLiteral("142,5");
        QTest::newRow(name) << QString::fromLatin1(locale) << typed << read
                            << QString::fromUtf8(shown) << example << leaves;
    };
    const auto wholeRow = [](const char* name, const char* locale, const QString& typed,
                             std::optional<double> read, const char* shown, bool leaves = false) {
        QTest::newRow(name) << QString::fromLatin1(locale) << typed << read
                            << QString::fromUtf8(shown) << QStringLiteral("30") << leaves;
    };
    if (kind == Kind::decimal) {
        row("en_US decimal point", "en_US", QStringLiteral("14.5"), 14.5, "14.5");
        row("en_US comma is refused", "en_US", QStringLiteral("14,5"), refused, "");
        row("en_US grouping is refused", "en_US", QStringLiteral("1,014.5"), refused, "");
        row("en_US negative between blanks", "en_US", QStringLiteral(" -3.25 "), -3.25, "-3.25",
            true);
        row("de_DE decimal comma", "de_DE", QStringLiteral("14,5"), 14.5, "14,5");
        row("de_DE point is refused", "de_DE", QStringLiteral("14.5"), refused, "");
        row("de_DE grouping is refused", "de_DE", QStringLiteral("1.014,5"), refused, "");
        row("de_DE negative", "de_DE", QStringLiteral("-3,25"), -3.25, "-3,25", true);
        row("fr_FR decimal comma", "fr_FR", QStringLiteral("14,5"), 14.5, "14,5", true);
        row("fr_FR grouping with a narrow no-break space is refused", "fr_FR",
            QStringLiteral("1\u202f014,5"), refused, "");
        row("fr_FR point is refused", "fr_FR", QStringLiteral("14.5"), refused, "");
        row("de_DE nan is refused", "de_DE", QStringLiteral("nan"), refused, "", true);
    } else {
        wholeRow("en_US whole number", "en_US", QStringLiteral("60"), 60.0, "60");
        wholeRow("en_US fraction is refused", "en_US", QStringLiteral("60.5"), refused, "");
        wholeRow("en_US grouping is refused", "en_US", QStringLiteral("1,000"), refused, "");
        wholeRow("de_DE whole number", "de_DE", QStringLiteral("60"), 60.0, "60", true);
        wholeRow("de_DE fraction is refused", "de_DE", QStringLiteral("60,5"), refused, "");
        wholeRow("de_DE grouping is refused", "de_DE", QStringLiteral("1.000"), refused, "", true);
        wholeRow("fr_FR whole number between blanks", "fr_FR", QStringLiteral(" 60 "), 60.0, "60");
        wholeRow("fr_FR grouping with a narrow no-break space is refused", "fr_FR",
                 QStringLiteral("1\u202f000"), refused, "");
        wholeRow("fr_FR zero fraction is whole", "fr_FR", QStringLiteral("60,0"), 60.0, "60", true);
    }
}

// The current row of a table made by addColumns() and addRows().
struct Row
{
    QString locale;
    QString typed;
    std::optional<double> read;
    QString shown;
    QString example;
    bool leavesTheField = false;
};

inline Row currentRow()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, read);
    QFETCH(QString, shown);
    QFETCH(QString, example);
    QFETCH(bool, leavesTheField);
    return {locale, typed, read, shown, example, leavesTheField};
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

// How typing into a field ends: Return, leaving it with Tab, or not at all (a sheet's field,
// where Return would confirm the sheet).
enum class Ending
{
    returnKey,
    tab,
    none
};

// Replaces a field's text as a user does, key by key, and ends as asked; after Tab the focus
// has left the field.
inline void enterKeys(QLineEdit* field, const QString& text, Ending ending)
{
    QVERIFY(field);
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeKeys(field, text);
    if (ending == Ending::returnKey)
        QTest::keyClick(field, Qt::Key_Return);
    if (ending == Ending::tab) {
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(!field->hasFocus());
    }
}

// What a field that keeps its value says beneath itself after refusing typed text.
inline QString keptValueRefusal(Kind kind, const QString& example)
{
    return (kind == Kind::whole ? QStringLiteral("Not a whole number")
                                : QStringLiteral("Not a number")) +
           QStringLiteral(" (write it as ") + example + QStringLiteral("). The value stays.");
}

// What a field that reads an empty text as `fallback` says after refusing typed text.
inline QString fallbackRefusal(Kind kind, const QString& example, const QString& fallback)
{
    return (kind == Kind::whole ? QStringLiteral("Not a whole number")
                                : QStringLiteral("Not a number")) +
           QStringLiteral(" (write it as ") + example + QStringLiteral(", or leave it empty for ") +
           fallback + QStringLiteral(").");
}

} // namespace LocaleEntryRows
