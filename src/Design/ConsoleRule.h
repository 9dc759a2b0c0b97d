#pragma once

#include <QWidget>

// A one-point hairline across the full width: the rule between a screen's bars and its content.
class ConsoleRule : public QWidget
{
    Q_OBJECT

public:
    explicit ConsoleRule(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
