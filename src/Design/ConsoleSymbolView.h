#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

// A console symbol drawn in a tint, sized to sit beside text of a given point size. An
// unknown symbol name keeps the space and draws nothing.
class ConsoleSymbolView : public QWidget
{
    Q_OBJECT

public:
    ConsoleSymbolView(const QString& symbolName, const ConsoleColor& tint, qreal points,
                      QWidget* parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString& symbolName);

    ConsoleColor tint() const { return m_tint; }
    void setTint(const ConsoleColor& tint);

    qreal points() const { return m_points; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    ConsoleColor m_tint;
    qreal m_points;
};
