#pragma once

#include "unitdb/core/unitrecord.h"

#include <QWidget>

namespace Tactiko {

/// The tile view: the units of one race and category as tiles.
class CategoryView : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryView(UnitTable &table, QWidget *parent = nullptr);

    /// Builds the tiles of `race` and `category`; returns the number shown.
    int chooseCategory(const QString &race, const QString &category);
    /// Removes all tiles.
    void unloadFrames();
    int tileCount() const { return int(m_units.size()); }
    /// The table positions of the units shown, in tile order.
    QList<int> shownUnits() const { return m_units; }
    void hideHoverFrame() {}

private:
    UnitTable &m_table;
    QList<int> m_units;
};

} // namespace Tactiko
