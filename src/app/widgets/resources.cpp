// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtGlobal>

// The program's icons and help guide live in a resource file of this static
// library; it has to be registered by hand.
void tactikoInitResources()
{
    Q_INIT_RESOURCE(resources);
}
