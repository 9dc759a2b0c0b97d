#pragma once

#include "Design/ConsoleColor.h"
#include "Intelligence/Views/IntelligenceTextLayout.h"

#include <QHash>
#include <QWidget>

// A run of text in a font and an adaptive colour that wraps to the width it is given (at any
// character inside a word longer than a line) and can be selected with the mouse and copied: a
// question as the user typed it.
class IntelligenceRichText : public QWidget
{
    Q_OBJECT

public:
    // Text shown exactly as given, with no inline reading at all.
    static IntelligenceRichText* plain(const QString& text, const QFont& font,
                                       const ConsoleColor& color, QWidget* parent = nullptr);

    QString plainText() const { return m_layout.plainText(); }
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    IntelligenceRichText(QList<IntelligenceInlineRun> runs, const QFont& font,
                         const ConsoleColor& color, QWidget* parent);
    qreal idealWidth() const;
    int positionAt(const QPoint& widgetPoint) const;

    // Laid out on demand for the width asked about; mutable because measuring is not a change.
    mutable IntelligenceTextLayout m_layout;
    ConsoleColor m_color;
    // The height at each width asked about, until the text or its margins change.
    mutable QHash<int, int> m_heights;
    int m_selectionAnchor = -1;
    int m_selectionCursor = -1;
};
