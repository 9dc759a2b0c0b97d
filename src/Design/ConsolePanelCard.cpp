#include "Design/ConsolePanelCard.h"

#include "Design/ConsoleBadge.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleEyebrow.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int inset = 18;
constexpr int headerToContent = 14;
constexpr int headerSpacing = 12;
constexpr int eyebrowToTitle = 3;
// A box layout puts no spacing around a spacer item, so the spacer carries the header spacing
// on one side of the flexible gap besides its own minimum length.
constexpr int minimumHeaderGap = 8 + headerSpacing;
constexpr qreal cornerRadius = 8.0;
constexpr qreal bevelInset = 2.0;
// The most of the header's width a trailing badge takes before it elides.
constexpr double largestBadgeShare = 0.4;
constexpr int maximumTitleLines = 2;

} // namespace

ConsolePanelCard::ConsolePanelCard(QWidget* parent)
    : ConsolePanelCard(QString(), QString(), QString(), ConsoleTheme::electricBlue(), parent)
{
}

ConsolePanelCard::ConsolePanelCard(const QString& title, const QString& eyebrow,
                                   const QString& trailingBadge, const ConsoleColor& badgeTint,
                                   QWidget* parent)
    : QWidget(parent), m_eyebrow(new ConsoleEyebrow(QString(), ConsoleTheme::secondaryInk(), this)),
      m_title(new ConsoleTextLabel(QString(), ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(),
                                   this)),
      m_badge(new ConsoleBadge(QString(), badgeTint, this)), m_content(new QWidget(this))
{
    m_eyebrow->setObjectName(QStringLiteral("panelEyebrow"));
    m_title->setObjectName(QStringLiteral("panelTitle"));
    m_title->setBreaksOnlyBetweenWords(true);
    // A title word longer than the room (a service's long symbol) is cut, never pushed under
    // the badge or past the card.
    m_title->setElidesLongWords(true);
    // A title is a title, not a paragraph: one that needs more lines (a service's name as long
    // as a page) is cut, whole in its tool tip, and leaves the badge beside it its room.
    m_title->setMaximumLineCount(maximumTitleLines);
    m_badge->setObjectName(QStringLiteral("panelBadge"));
    // A long badge (a service's classification) gives up room before the title does.
    m_badge->setElidesText(true);
    m_content->setObjectName(QStringLiteral("panelContent"));

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setContentsMargins(0, 0, 0, 0);
    titleBlock->setSpacing(eyebrowToTitle);
    titleBlock->addWidget(m_eyebrow);
    titleBlock->addWidget(m_title);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(headerSpacing);
    header->addLayout(titleBlock);
    header->addSpacerItem(
        new QSpacerItem(minimumHeaderGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    header->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(headerToContent);
    layout->addLayout(header);
    layout->addWidget(m_content, 1);

    setTitle(title);
    setEyebrow(eyebrow);
    setTrailingBadge(trailingBadge);
}

void ConsolePanelCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A layout shrinks the title and the badge alike; a badge as long as a service's
    // classification would then cut the title first. The badge takes at most this share of the
    // header and elides the rest; it never shrinks below its first word.
    const int header = width() - 2 * inset;
    m_badge->setMaximumWidth(
        std::max(m_badge->minimumSizeHint().width(), int(header * largestBadgeShare)));
}

QString ConsolePanelCard::title() const
{
    return m_title->text();
}

void ConsolePanelCard::setTitle(const QString& title)
{
    // A panel's title often names what a service sent (a symbol, a strategy, an estimator).
    m_title->setTitleText(title);
}

QString ConsolePanelCard::eyebrow() const
{
    return m_eyebrow->text();
}

void ConsolePanelCard::setEyebrow(const QString& eyebrow)
{
    m_eyebrow->setText(eyebrow);
    m_eyebrow->setHidden(eyebrow.isEmpty());
}

QString ConsolePanelCard::trailingBadge() const
{
    return m_badge->text();
}

void ConsolePanelCard::setTrailingBadge(const QString& text)
{
    m_badge->setText(text);
    m_badge->setHidden(text.isEmpty());
}

ConsoleColor ConsolePanelCard::badgeTint() const
{
    return m_badge->tint();
}

void ConsolePanelCard::setBadgeTint(const ConsoleColor& tint)
{
    m_badge->setTint(tint);
}

void ConsolePanelCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ConsoleCardPainter::paintRaisedPlate(painter, rect(), cornerRadius, bevelInset);
}
