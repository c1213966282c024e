// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aiscript/core/exportoptions.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class ExportOptionsDialog;
}

namespace Tactiko {

class UndoHistory;

/// The export options: the plans to write and the global weights. The
/// dialog is hidden, not destroyed, between exports, so its ticks and texts
/// stay as the user left them; the global weights are read from the unit
/// database file when it is created and stored there on every OK.
///
/// A global weight box holds nothing or a number that the text AI import
/// reads back, short enough for its line of the AI file
/// (globalWeightProblem). A box holding anything else is marked, the reason
/// is shown under the boxes, and OK is disabled until it is mended, so that
/// nothing else is stored or exported.
class ExportOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExportOptionsDialog(const QString &unitInfoPath, QWidget *parent = nullptr);
    ~ExportOptionsDialog() override;

    /// "Options...": shows the program's options dialog over this one. The
    /// button is disabled when this is empty.
    std::function<void(QWidget *parent)> showOptions;
    /// Where the write of the global weights is recorded (none: not recorded).
    UndoHistory *history = nullptr;

    /// Shows the dialog modally. Returns true after OK (at least one plan
    /// ticked), false after Cancel.
    bool ask();

    /// The ticks and the global weights; the other members keep their
    /// defaults.
    ExportOptions options() const;

    /// Fills the eleven boxes from the "AdvancedWeights" section.
    void loadAdditionalWeights();
    /// Writes the eleven boxes to the "AdvancedWeights" section; a failure is
    /// shown in a message box.
    void saveAdditionalWeights();

private:
    void enableWeightBoxes();
    void checkWeights();
    void confirm();
    GlobalWeights boxTexts() const;
    QList<QLineEdit *> boxes() const;

    QString m_unitInfoPath;
    std::unique_ptr<Ui::ExportOptionsDialog> m_ui;
};

} // namespace Tactiko
