// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QDialog>

#include <memory>

namespace Ui {
class StartupChooserDialog;
}

namespace Tactiko {

class UndoHistory;

/// The start-up chooser: start a new profile, continue with the current one
/// or load a saved one. It acts on the unit database file and "lastprofile"
/// only; the build that follows reads the result.
class StartupChooserDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StartupChooserDialog(const DataFolder &data, QWidget *parent = nullptr);
    ~StartupChooserDialog() override;

    enum Outcome { Continue, ExitProgram };

    /// Runs the chooser (unless "ShowonStart" is "0") and returns whether the
    /// program goes on or is to end.
    Outcome choose();

    /// "OK", or a double click on a profile.
    void confirm();

    /// Where New and Load are recorded as one step each (none: not recorded).
    UndoHistory *history = nullptr;

private:
    void optionNewOrContinue();
    void optionLoad();
    void fillList();

    DataFolder m_data;
    std::unique_ptr<Ui::StartupChooserDialog> m_ui;
    Outcome m_outcome = Continue;
    bool m_skip = false;
};

} // namespace Tactiko
