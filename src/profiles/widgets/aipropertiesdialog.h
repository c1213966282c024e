// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "unitdb/core/aiproperties.h"

#include <QDialog>

class QLineEdit;

#include <functional>
#include <memory>

namespace Ui {
class AIPropertiesDialog;
}

namespace Tactiko {

class UndoHistory;

/// "AI Information": the AI's name, description, author and contact. Opening
/// fills the boxes from the unit database file. OK checks the boxes, stores
/// them in the unit database file, copies them into the main window's state,
/// saves the profile of the AI's name, makes it the current profile
/// ("lastprofile") and calls profilesChanged. When the boxes are refused or
/// the file cannot be written, the reason is shown and the dialog stays open,
/// to try OK again or to leave with Cancel.
///
/// Cancel, Esc and the close box leave without changing anything (file,
/// profiles, "lastprofile", the main window's properties) and set the state's
/// `cancelled`, which ends an export that opened the dialog.
class AIPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    AIPropertiesDialog(const DataFolder &data, AIState &state, QWidget *parent = nullptr);
    ~AIPropertiesDialog() override;

    /// Called after OK saved the profile: the profile drop-down is to be
    /// refilled and the Save item updated.
    std::function<void()> profilesChanged;
    /// Where OK's write of the properties is recorded (none: not recorded).
    UndoHistory *history = nullptr;

    /// Fills the boxes from the "AIProperties" section of the unit database
    /// file; a failure leaves the remaining boxes empty, without a message.
    void loadProperties();
    /// The OK button.
    void confirm();

    /// Cancel, Esc and the close box.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateWrapHint();
    /// Marks `box` as one that must be filled in (its "missing" property,
    /// colours and hover text), or takes the mark away.
    void markMissing(QLineEdit *box, bool missing);

    DataFolder m_data;
    AIState &m_state;
    std::unique_ptr<Ui::AIPropertiesDialog> m_ui;
};

/// Shows the AI properties dialog over `parent` (the main window, which owns
/// it); the dialog is deleted when it closes. Modal: returns once OK or Cancel
/// has closed it, as the export and the start-up need (Cancel sets
/// `state.cancelled`). Non-modal (the View menu):
/// returns at once, and `state` must outlive the dialog. While a non-modal
/// one is up, another call brings it to the front, or makes it modal when
/// asked to.
/// The properties' write is a step of `history` (none: not recorded).
void showAIProperties(QWidget *parent, const DataFolder &data, AIState &state,
                      const std::function<void()> &profilesChanged, bool modal, UndoHistory *history = nullptr);

} // namespace Tactiko
