#pragma once

#include <QScrollArea>

// Content wider than its room (a Markdown table, a row of follow-up buttons) scrolls sideways
// within the width it is given; the scroller is as tall as its content, plus the scroll bar
// while the content overflows (Linux mice have no sideways gesture, so the bar must show).
class IntelligenceSidewaysScroller : public QScrollArea
{
public:
    explicit IntelligenceSidewaysScroller(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
