// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QDialog>

class QTextBrowser;

namespace Tactiko {

/// The help guide, shown in a window of its own.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    QTextBrowser *browser() const { return m_browser; }

    /// The guide's file in the data folder: "TACTIKO 2.5A.html".
    static QString guidePath(const DataFolder &data);
    /// Writes the guide that ships with the program into the data folder when
    /// it is not there yet.
    static bool installGuide(const DataFolder &data, QString *error = nullptr);

    /// Shows the guide of the data folder (installing it first when missing).
    /// When it cannot be read, says so in a message naming the path and
    /// returns null; the program goes on.
    static HelpWindow *showGuide(QWidget *parent, const DataFolder &data);

    /// Scales the guide's pictures down to the text's width (never up).
    void fitPictures();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextBrowser *m_browser;
};

} // namespace Tactiko
