#pragma once

#include "Design/ConsolePlainButton.h"

// The connection status in the header bar: a small filled circle (emerald while live, soft
// violet offline) and the mode's status label; clicking opens the endpoint sheet.
class PositionEndpointButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit PositionEndpointButton(QWidget* parent = nullptr);

    QString label() const { return m_label; }
    bool isLive() const { return m_live; }
    void setStatus(const QString& label, bool live);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_live = true;
};
