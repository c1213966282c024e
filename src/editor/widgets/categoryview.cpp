#include "categoryview.h"

#include "unitdb/core/categories.h"

namespace Tactiko {

CategoryView::CategoryView(UnitTable &table, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
{
    setObjectName(QStringLiteral("frmUnitScroll"));
}

int CategoryView::chooseCategory(const QString &race, const QString &category)
{
    unloadFrames();
    for (int u = 0; u < m_table.size(); ++u) {
        if (isShownIn(m_table.at(u), race, category))
            m_units.append(u);
    }
    return int(m_units.size());
}

void CategoryView::unloadFrames()
{
    m_units.clear();
}

} // namespace Tactiko
