// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;

namespace Ui {
class ProfileManagerDialog;
}

namespace Tactiko {

class UndoHistory;

/// "Profile Manager": add the working profile under a name, delete a saved
/// profile, load one. A command that fails shows "Something Happened: " with
/// the reason and stops there.
class ProfileManagerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProfileManagerDialog(const DataFolder &data, QWidget *parent = nullptr);
    ~ProfileManagerDialog() override;

    /// After Add: the profile lists and the Save command are to be refreshed.
    std::function<void()> profilesChanged;
    /// After Load: the main window is to restart (the unit database file was
    /// replaced).
    std::function<void()> restartRequested;
    /// Where a Load is recorded as one step (none: not recorded).
    UndoHistory *history = nullptr;

    void loadProfiles();
    void addProfile();
    void deleteProfile();
    void loadProfile();

private:
    QString selectedName() const;
    void somethingHappened(const QString &reason);

    DataFolder m_data;
    std::unique_ptr<Ui::ProfileManagerDialog> m_ui;
};

} // namespace Tactiko
