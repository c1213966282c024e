// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>

namespace Tactiko {

class AiFileWindow;
class MainWindow;

/// "Open AI File...": lists the AI files of the game folder (the one the unit
/// extraction remembers, else the usual place of the game), loose and inside
/// its archives as the Maps window finds them, or lets the user browse for
/// one, and opens the chosen file in a window of its own, read against the
/// units of the unit table. A file already open is brought forward instead.
/// The windows are no children of the main window: they stay open across its
/// restarts, and "Apply working values" takes the unit table as it then is.
void openAiFile(MainWindow &window);

/// The AI file windows open now.
QList<AiFileWindow *> aiFileWindows();

/// Closes every AI file window, each asking about its unsaved changes; false
/// when one stays open (the user cancelled, or its save failed).
bool closeAiFileWindows();

} // namespace Tactiko
