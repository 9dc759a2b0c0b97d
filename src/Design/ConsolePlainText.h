#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// The one way a widget is given text it does not own, from a service, a file or the library: as
// plain text, never through Qt's rich-text detection, with control characters dropped and
// direction controls set apart (OutsideText).
// A tool tip guesses whether its text is HTML: "<b>x</b> <img src=...>" would draw bold text and
// a picture from the disk. The tool tip is therefore always written as HTML that holds the text
// escaped, which reads back as exactly the text, line breaks kept.
namespace ConsolePlainText {

// The tool tip that shows `text` as it is; empty when the text is empty or blank.
QString toolTip(const QString& text);

void setToolTip(QWidget& widget, const QString& text);
void setAccessibleName(QWidget& widget, const QString& text);
void setAccessibleDescription(QWidget& widget, const QString& text);
// A button named by outside text (a suggested question, a saved entry): its title on one line and
// cut to a title's length, never read as a mnemonic ("&" stays), and whole in its tool tip and
// accessible name when it was cut.
void setButtonTitle(QAbstractButton& button, const QString& title);
// A window title is one line.
void setWindowTitle(QWidget& widget, const QString& text);

} // namespace ConsolePlainText
