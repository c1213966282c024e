// SPDX-License-Identifier: GPL-3.0-or-later
#include "firstrunpanel.h"

#include "extract/core/extraction.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tactiko {

// The panel only lays out its widgets and forwards clicks. The folder label stays empty until
// findGameFolders fills it.
FirstRunPanel::FirstRunPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FirstRun"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *intro = new QLabel(QStringLiteral("<h3>No units yet</h3><p>Tactiko edits the AI's values of the "
                                            "game's units. Load them from the game's archives, or try the "
                                            "editor on a small set of demo units first.</p>"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *load = new QPushButton(QStringLiteral("Load units from the game"), this);
    load->setObjectName(QStringLiteral("cmdFirstLoad"));
    load->setToolTip(QStringLiteral("Open the window that extracts the units from the game's archives"));
    // The click is passed straight on as the panel's signal; the panel itself does nothing with
    // it.
    connect(load, &QPushButton::clicked, this, &FirstRunPanel::loadUnitsClicked);
    auto *demo = new QPushButton(QStringLiteral("Try the demo units"), this);
    demo->setObjectName(QStringLiteral("cmdFirstDemo"));
    demo->setToolTip(QStringLiteral("Start Tactiko on its demo units, with settings of their own"));
    connect(demo, &QPushButton::clicked, this, &FirstRunPanel::demoClicked);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(demo);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_folders = new QLabel(this);
    m_folders->setObjectName(QStringLiteral("lblGameFolders"));
    m_folders->setWordWrap(true);
    // The text is selectable, so a found path can be copied.
    m_folders->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_folders);
    layout->addStretch(1);
}

void FirstRunPanel::findGameFolders()
{
    QStringList found;
    const QStringList usual = usualGameFolders(QDir::homePath(), qEnvironmentVariable("WINEPREFIX"));
    // Each usual folder is tested on its own: a non-empty proposal for a one-item list means that
    // folder holds the game.
    for (const QString &folder : usual) {
        if (!proposeGameFolder({ folder }).isEmpty())
            found.append(QDir::toNativeSeparators(folder));
    }
    // The text is replaced on each call, so the list can be refreshed. Found folders appear one
    // per line, with native separators.
    m_folders->setText(found.isEmpty() ? QStringLiteral("No game folder was found in the usual places (Wine and the "
                                                        "store launchers); the extraction window lets you choose it.")
                                       : QStringLiteral("Game folders found:\n") + found.join(QLatin1Char('\n')));
}

} // namespace Tactiko
