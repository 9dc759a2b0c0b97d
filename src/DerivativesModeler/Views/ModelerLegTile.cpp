/*
 * Shows the three texts of one leg as labels stacked on a bordered plate. The texts are taken
 * once, in the constructor, and there is no setter, so a changed leg needs a new tile. The getters
 * read from the labels themselves, which are the only place the tile keeps its texts.
 */
#include "DerivativesModeler/Views/ModelerLegTile.h"

#include "DerivativesModeler/ModelerLegTileTexts.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QVBoxLayout>

namespace {

constexpr int inset = 12;
constexpr int lineSpacing = 6;
constexpr qreal cornerRadius = 7.0;

} // namespace

ModelerLegTile::ModelerLegTile(const ModelerLegTileTexts& texts, QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(), cornerRadius, parent),
      m_label(new ConsoleTextLabel(texts.label, ConsoleFont::sectionTitle(),
                                   ConsoleTheme::primaryInk(), this)),
      m_quantityAndValue(new ConsoleTextLabel(texts.quantityAndValue, ConsoleFont::numericReadout(),
                                              ConsoleTheme::signalCyan(), this)),
      m_greeks(new ConsoleTextLabel(texts.greeks, ConsoleFont::technicalID(),
                                    ConsoleTheme::secondaryInk(), this))
{
    m_label->setObjectName(QStringLiteral("legLabel"));
    m_quantityAndValue->setObjectName(QStringLiteral("legQuantityAndValue"));
    m_greeks->setObjectName(QStringLiteral("legGreeks"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(lineSpacing);
    column->addWidget(m_label);
    column->addWidget(m_quantityAndValue);
    column->addWidget(m_greeks);
    // The stretch takes up spare height, so the three lines stay together at the top when the tile
    // is made taller than its content.
    column->addStretch(1);
}

QString ModelerLegTile::label() const
{
    return m_label->text();
}

// Returns the finished text as shown, not numbers to calculate with.
QString ModelerLegTile::quantityAndValue() const
{
    return m_quantityAndValue->text();
}

QString ModelerLegTile::greeks() const
{
    return m_greeks->text();
}
