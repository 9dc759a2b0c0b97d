#pragma once

#include <QWidget>

// The brand mark and name at the top of the rail.
class BrandHeader : public QWidget
{
    Q_OBJECT

public:
    explicit BrandHeader(QWidget* parent = nullptr);
};
