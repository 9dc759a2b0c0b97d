#pragma once

#include <QWidget>

class QHBoxLayout;

// The control bar of the laboratory screens: leading controls at the left, trailing controls
// at the right, a flexible gap between them, all on the primary surface.
class ConsoleModuleControlBar : public QWidget
{
    Q_OBJECT

public:
    explicit ConsoleModuleControlBar(QWidget* parent = nullptr);

    // Appends to the leading group (left of the gap); the bar takes ownership.
    void addLeading(QWidget* widget);
    // Appends to the trailing group (right of the gap); the bar takes ownership.
    void addTrailing(QWidget* widget);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
    int m_leadingCount = 0;
};
