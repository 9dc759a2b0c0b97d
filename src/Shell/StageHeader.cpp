/*
 * Lays out the stage's title block and its two buttons, and forwards their clicks to actions that
 * the caller owns. The labels start empty, so showDestination() has to run before the header says
 * anything; WorkspaceView calls it at the end of its own construction and again at each change of
 * destination.
 */
#include "Shell/StageHeader.h"

#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A bordered button in the header's own style that triggers the action.
QPushButton* makeHeaderButton(QAction& action, const QString& objectName, QWidget* parent)
{
    // Icon, text and tip are read from the action once, here; after that only the click links the
    // two, so a later change to the action's text does not reach the button.
    auto* button = new QPushButton(action.icon(), action.iconText(), parent);
    button->setObjectName(objectName);
    ConsolePlainText::setToolTip(*button, action.toolTip());
    button->setFont(ConsoleFont::control());
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, &action, &QAction::trigger);
    return button;
}

} // namespace

StageHeader::StageHeader(QAction& saveSnapshot, QAction& refresh, QWidget* parent)
    : SurfaceFill(ConsoleTheme::surfacePrimary(), parent),
      m_title(new ConsoleTextLabel(QString(), ConsoleFont::windowTitle(),
                                   ConsoleTheme::primaryInk(), this)),
      m_subtitle(new ConsoleTextLabel(QString(), ConsoleFont::secondary(),
                                      ConsoleTheme::secondaryInk(), this)),
      m_saveButton(makeHeaderButton(saveSnapshot, QStringLiteral("stageSaveSnapshotButton"), this)),
      m_refreshButton(makeHeaderButton(refresh, QStringLiteral("stageRefreshButton"), this))
{
    setObjectName(QStringLiteral("stageHeader"));
    // WorkspaceView looks for such a role when the destination changes, and moves a keyboard focus
    // left on Refresh to the new screen.
    ConsoleFocus::setRole(*m_refreshButton, ConsoleFocus::ControlRole::sends);
    m_title->setObjectName(QStringLiteral("stageTitle"));
    m_subtitle->setObjectName(QStringLiteral("stageSubtitle"));
    m_title->setMaximumLineCount(1);
    m_subtitle->setMaximumLineCount(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 12, 22, 12);
    row->setSpacing(14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    // The stretch of 1 gives the titles all spare width and keeps the buttons at the right edge.
    row->addLayout(titles, 1);
    row->addSpacing(12);
    row->addWidget(m_saveButton);
    row->addWidget(m_refreshButton);
}

void StageHeader::showDestination(const QString& title, const QString& subtitle,
                                  bool savesSnapshots)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // A hidden button takes no room in the layout, so the titles gain its width.
    m_saveButton->setVisible(savesSnapshots);
}
