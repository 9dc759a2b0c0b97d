#include "Platform/CsvField.h"

#include <QRegularExpression>

namespace CsvField {

QString text(const QString& value)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    static const QRegularExpression needsQuotes(QStringLiteral("[\",\r\n]"));
    QString field = value;
    const bool formula = !field.isEmpty() && formulaStarts.contains(field.front());
    if (formula)
        field.prepend(u'\'');
    if (!formula && !field.contains(needsQuotes))
        return field;
    return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace CsvField
