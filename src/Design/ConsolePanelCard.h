#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

class ConsoleBadge;
class ConsoleEyebrow;
class ConsoleTextLabel;

// The titled panel that holds most of the console's content: an optional eyebrow over the
// title, an optional tinted badge at the trailing end of the header, and a content area below
// that the caller fills with its own layout and widgets. An empty eyebrow or badge text shows
// nothing and leaves no gap.
class ConsolePanelCard : public QWidget
{
    Q_OBJECT

public:
    explicit ConsolePanelCard(QWidget* parent = nullptr);
    ConsolePanelCard(const QString& title, const QString& eyebrow, const QString& trailingBadge,
                     const ConsoleColor& badgeTint, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);

    QString eyebrow() const;
    void setEyebrow(const QString& eyebrow);

    QString trailingBadge() const;
    void setTrailingBadge(const QString& text);

    ConsoleColor badgeTint() const;
    void setBadgeTint(const ConsoleColor& tint);

    // The card's body; give it a layout and widgets (objectName "panelContent").
    QWidget* contentArea() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ConsoleEyebrow* m_eyebrow;
    ConsoleTextLabel* m_title;
    ConsoleBadge* m_badge;
    QWidget* m_content;
};
