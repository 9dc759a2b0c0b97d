#include "Platform/CsvField.h"

#include "Platform/OutsideText.h"

#include <QRegularExpression>

namespace CsvField {

bool isInvisibleMark(char32_t character)
{
    return QChar::category(character) == QChar::Other_Format || character == U'\u034F';
}

qsizetype leadingInvisibleMarks(QStringView value)
{
    qsizetype at = 0;
    while (at < value.size()) {
        char32_t character = value[at].unicode();
        qsizetype units = 1;
        if (value[at].isHighSurrogate() && at + 1 < value.size() &&
            value[at + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(value[at], value[at + 1]);
            units = 2;
        }
        if (!isInvisibleMark(character))
            break;
        at += units;
    }
    return at;
}

namespace {

bool isFormulaStart(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool isListSeparator(QChar c)
{
    return c == u';' || c == u',' || c == u'\t';
}

// Whether a spreadsheet that starts a cell at `at` reads a formula there: the first character
// that is neither a blank nor an invisible mark starts one. At the field's start a tab or a
// carriage return is a formula start of its own; after a separator it is a blank.
bool formulaAt(QStringView field, qsizetype at)
{
    const bool fieldStart = at == 0;
    while (at < field.size()) {
        const QChar c = field[at];
        if (fieldStart && (c == u'\t' || c == u'\r'))
            return true;
        if (c.isSpace()) {
            ++at;
            continue;
        }
        const qsizetype marks = leadingInvisibleMarks(field.mid(at));
        if (marks == 0)
            return isFormulaStart(c);
        at += marks;
    }
    return false;
}

} // namespace

QString text(const QString& value)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[\",\r\n]"));
    // A line break or a tab inside a cell is one a reader of the file meets raw (a tab splits the
    // cell where tabs separate, a break starts a row in a tool that reads line by line): they fold
    // to a space, as on a line of a brief.
    const QString cleaned = OutsideText::oneLine(value);
    QString field;
    field.reserve(cleaned.size() + 2);
    bool guarded = formulaAt(cleaned, 0);
    if (guarded)
        field.append(u'\'');
    for (qsizetype at = 0; at < cleaned.size(); ++at) {
        field.append(cleaned[at]);
        if (isListSeparator(cleaned[at]) && formulaAt(cleaned, at + 1)) {
            field.append(u'\'');
            guarded = true;
        }
    }
    if (!guarded && !field.contains(needsQuotes))
        return field;
    return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace CsvField
