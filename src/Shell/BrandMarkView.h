#pragma once

#include <QSvgRenderer>
#include <QWidget>

// The brand mark, slightly enlarged inside a circle with a fine border.
class BrandMarkView : public QWidget
{
    Q_OBJECT

public:
    explicit BrandMarkView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer m_renderer;
};
