#pragma once

#include <QTextDocument>
#include <QWidget>

// A widget's tool tip as the user reads it: a tool tip that Qt takes for HTML is shown as its
// document's text, any other as it stands.
inline QString shownToolTip(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

inline QString shownToolTip(const QWidget& widget)
{
    return shownToolTip(widget.toolTip());
}
