#include "Platform/CsvField.h"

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

QString text(const QString& value)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    static const QRegularExpression needsQuotes(QStringLiteral("[\",\r\n]"));
    QString field = value;
    const qsizetype visible = leadingInvisibleMarks(field);
    const bool formula = visible < field.size() && formulaStarts.contains(field.at(visible));
    if (formula)
        field.prepend(u'\'');
    if (!formula && !field.contains(needsQuotes))
        return field;
    return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace CsvField
