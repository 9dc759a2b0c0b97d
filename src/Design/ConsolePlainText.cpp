#include "Design/ConsolePlainText.h"

#include "Platform/OutsideText.h"

#include <QAbstractButton>
#include <QTextDocument>
#include <QWidget>

namespace ConsolePlainText {

QString toolTip(const QString& text)
{
    // Blank lines around the text would only make the tip taller.
    const QString plain = OutsideText::plain(text).trimmed();
    if (plain.isEmpty())
        return {};
    // Qt::convertFromPlainText escapes "<", ">", "&" and quotes and writes line breaks as
    // "<br>" inside a paragraph, so the tool tip is HTML that holds nothing but the text.
    return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}

void setToolTip(QWidget& widget, const QString& text)
{
    widget.setToolTip(toolTip(text));
}

void setAccessibleName(QWidget& widget, const QString& text)
{
    widget.setAccessibleName(OutsideText::plain(text));
}

void setAccessibleDescription(QWidget& widget, const QString& text)
{
    widget.setAccessibleDescription(OutsideText::plain(text));
}

void setButtonTitle(QAbstractButton& button, const QString& title)
{
    const QString shown = OutsideText::title(title);
    button.setText(QString(shown).replace(u'&', QStringLiteral("&&")));
    const bool cut = shown != OutsideText::oneLine(title);
    setToolTip(button, cut ? title : QString());
    setAccessibleName(button, cut ? OutsideText::oneLine(title) : shown);
}

void setWindowTitle(QWidget& widget, const QString& text)
{
    widget.setWindowTitle(OutsideText::oneLine(text));
}

} // namespace ConsolePlainText
