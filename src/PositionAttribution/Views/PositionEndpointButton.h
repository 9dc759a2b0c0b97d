#pragma once

#include "Design/ConsolePlainButton.h"
#include "PositionAttribution/PositionFiguresSource.h"

// The source badge in the header bar: a small filled circle (emerald while the figures are the
// service's, soft violet while they are replayed or saved, crimson once the service failed) and
// where the figures come from; the tool tip tells the whole of it, and a click opens the
// endpoint sheet. Its text is never cut: "Bundled Preset · Service Error" is the one place that
// says which presets are shown, so it takes its whole width and a narrow header wraps instead.
class PositionEndpointButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit PositionEndpointButton(QWidget* parent = nullptr);

    const PositionSourceStatus& status() const { return m_status; }
    QString label() const { return m_status.label; }
    void setStatus(const PositionSourceStatus& status);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PositionSourceStatus m_status;
};
