#pragma once

#include "Design/ConsolePlainButton.h"

// One camera preset of the surface view: its title in the system font at 12 points, on an
// elevated plate with a strong hairline while its preset is the one on screen, bare otherwise.
class SurfaceCameraPresetButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit SurfaceCameraPresetButton(const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }

    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    // Kept apart from QAbstractButton::text, which would read an "&" as a keyboard mnemonic.
    QString m_title;
    bool m_active = false;
};
