#pragma once

#include "Design/ConsoleColor.h"

#include <QIconEngine>

// Draws a console symbol in a tint that is resolved against the appearance at paint time, so
// an icon on a button follows a change of the application palette.
class ConsoleTintedIconEngine : public QIconEngine
{
public:
    ConsoleTintedIconEngine(const QString& symbolName, const ConsoleColor& tint);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    QColor tintFor(QIcon::Mode mode) const;

    QString m_symbolName;
    ConsoleColor m_tint;
};
