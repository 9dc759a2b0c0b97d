/*
 * Paints a rounded, tinted notice and lays a symbol and a stretching text over it. The tint given
 * at construction fixes the symbol, the wash and the border for the widget's life, while the text
 * starts empty and is replaced through setText.
 */
#include "Identity/Views/AccountBannerRow.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int inset = 12;
constexpr int spacing = 10;
constexpr qreal symbolPoints = 13.0;
constexpr qreal cornerRadius = 7.0;
constexpr qreal washOpacity = 0.1;
constexpr qreal borderOpacity = 0.32;

QString symbolFor(const ConsoleColor& tint)
{
    return tint == ConsoleTheme::crimson() ? QStringLiteral("exclamationmark.triangle.fill")
                                           : QStringLiteral("checkmark.circle.fill");
}

} // namespace

AccountBannerRow::AccountBannerRow(const ConsoleColor& tint, QWidget* parent)
    : QWidget(parent), m_tint(tint),
      m_symbol(new ConsoleSymbolView(symbolFor(tint), tint, symbolPoints, this)),
      m_text(new ConsoleTextLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::primaryInk(),
                                  this))
{
    m_symbol->setObjectName(QStringLiteral("bannerSymbol"));
    m_text->setObjectName(QStringLiteral("bannerText"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    // The row's height follows from its width: in a narrower window the text may take more lines,
    // and the layout around it has to ask for that height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString AccountBannerRow::text() const
{
    return m_text->text();
}

void AccountBannerRow::setText(const QString& text)
{
    m_text->setText(text);
    // Kept equal to the visible text, so a screen reader does not announce an earlier message.
    setAccessibleName(text);
}

QString AccountBannerRow::symbolName() const
{
    return m_symbol->symbolName();
}

void AccountBannerRow::paintEvent(QPaintEvent*)
{
    // Both colours are resolved at each paint instead of being stored. The fill comes first, so
    // the border is drawn on top of it.
    QPainter painter(this);
    ConsoleCardPainter::fillCard(painter, rect(), cornerRadius,
                                 m_tint.withOpacity(washOpacity).resolved());
    ConsoleCardPainter::strokeCardBorder(painter, rect(), cornerRadius,
                                         m_tint.withOpacity(borderOpacity).resolved());
}
