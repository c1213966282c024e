// SPDX-License-Identifier: GPL-3.0-or-later
#include "exportoptionsdialog.h"

#include "aiscript/core/aiscriptwriter.h"
#include "common/widgets/messagebox.h"
#include "editor/core/unitcommands.h"
#include "ui_exportoptionsdialog.h"

#include <QLabel>

namespace Tactiko {

// The window flags give a tool window with a title bar and no other title-bar buttons. The order
// of the steps matters: the boxes are connected before they are filled, the warning colour is set
// before anything is checked, and enableWeightBoxes runs last so that the enabled state, the marks
// and OK match the loaded texts before the first ask.
ExportOptionsDialog::ExportOptionsDialog(const QString &unitInfoPath, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_unitInfoPath(unitInfoPath)
    , m_ui(std::make_unique<Ui::ExportOptionsDialog>())
{
    m_ui->setupUi(this);
    // Ticking or unticking "Include Additional Weights" enables or disables all eleven boxes and
    // rechecks them, since the background of a valid box depends on that tick.
    connect(m_ui->Check5, &QCheckBox::toggled, this, &ExportOptionsDialog::enableWeightBoxes);
    // OK runs confirm, not accept, so the weights are saved and the difficulty ticks are checked
    // before the dialog closes.
    connect(m_ui->Command1, &QPushButton::clicked, this, &ExportOptionsDialog::confirm);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::reject);
    // showOptions is a public member that can be set or cleared at any time, so it is tested on
    // each click and not once here.
    connect(m_ui->Command3, &QPushButton::clicked, this, [this] {
        if (showOptions)
            showOptions(this);
    });
    // Every edit reruns checkWeights, so the marks, the problem line and the OK button follow each
    // keystroke.
    for (QLineEdit *box : boxes())
        connect(box, &QLineEdit::textChanged, this, &ExportOptionsDialog::checkWeights);
    // This is the same dark red that checkWeights gives to the text of a refused box.
    QPalette warning = m_ui->lblWeightProblem->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    m_ui->lblWeightProblem->setPalette(warning);
    // Filling the boxes fires textChanged on each one, and each of those runs checkWeights;
    // enableWeightBoxes then checks once more with the enabled state in place.
    loadAdditionalWeights();
    enableWeightBoxes();
}

ExportOptionsDialog::~ExportOptionsDialog() = default;

bool ExportOptionsDialog::ask()
{
    // The button state is set on each ask because showOptions may have changed since the last one.
    m_ui->Command3->setEnabled(bool(showOptions));
    return exec() == QDialog::Accepted;
}

QList<QLineEdit *> ExportOptionsDialog::boxes() const
{
    // The order is Text1 to Text11, the same order that boxTexts and loadAdditionalWeights use
    // (Arm to Kbot). checkWeights reports the first refused box in this order.
    return {m_ui->Text1, m_ui->Text2, m_ui->Text3,  m_ui->Text4,  m_ui->Text5, m_ui->Text6,
            m_ui->Text7, m_ui->Text8, m_ui->Text9, m_ui->Text10, m_ui->Text11};
}

// The texts are copied as they stand, with no parsing or trimming; checkWeights decides whether
// they are acceptable.
GlobalWeights ExportOptionsDialog::boxTexts() const
{
    GlobalWeights w;
    w.Arm = m_ui->Text1->text();
    w.Core = m_ui->Text2->text();
    w.Energy = m_ui->Text3->text();
    w.Metal = m_ui->Text4->text();
    w.Constr = m_ui->Text5->text();
    w.Fort = m_ui->Text6->text();
    w.Plant = m_ui->Text7->text();
    w.Ship = m_ui->Text8->text();
    w.Vtol = m_ui->Text9->text();
    w.Tank = m_ui->Text10->text();
    w.Kbot = m_ui->Text11->text();
    return w;
}

// The weights are filled in even when "Include Additional Weights" is unticked;
// includeAdditionalWeights tells the caller whether to use them.
ExportOptions ExportOptionsDialog::options() const
{
    ExportOptions o;
    o.easy = m_ui->Check1->isChecked();
    o.medium = m_ui->Check2->isChecked();
    o.hard = m_ui->Check3->isChecked();
    o.includeAdditionalWeights = m_ui->Check5->isChecked();
    o.weights = boxTexts();
    return o;
}

void ExportOptionsDialog::loadAdditionalWeights()
{
    const GlobalWeights w = readGlobalWeights(m_unitInfoPath);
    m_ui->Text1->setText(w.Arm);
    m_ui->Text2->setText(w.Core);
    m_ui->Text3->setText(w.Energy);
    m_ui->Text4->setText(w.Metal);
    m_ui->Text5->setText(w.Constr);
    m_ui->Text6->setText(w.Fort);
    m_ui->Text7->setText(w.Plant);
    m_ui->Text8->setText(w.Ship);
    m_ui->Text9->setText(w.Vtol);
    m_ui->Text10->setText(w.Tank);
    m_ui->Text11->setText(w.Kbot);
}

// history may be null, and the write is then not recorded. A failed write is only reported:
// confirm goes on to the difficulty check and may still accept.
void ExportOptionsDialog::saveAdditionalWeights()
{
    QString error;
    if (!writeSectionKeys(history, m_unitInfoPath, globalWeightsSection(), globalWeightsKeyValues(boxTexts()),
                          QStringLiteral("global weights"), &error))
        MessageBox::warning(this, error);
}

void ExportOptionsDialog::enableWeightBoxes()
{
    // Disabling a box keeps its text, so a refused value stays refused while the box is greyed.
    const bool on = m_ui->Check5->isChecked();
    for (QLineEdit *box : boxes())
        box->setEnabled(on);
    checkWeights();
}

// A valid box gets the Base background when the boxes are on and the Button background when they
// are off, so it looks disabled. A refused box gets a pink background and dark red text either
// way. Its tooltip gives the reason, and an empty problem clears the tooltip. Only the first
// refused box is named under the boxes.
void ExportOptionsDialog::checkWeights()
{
    const bool on = m_ui->Check5->isChecked();
    const QColor background = palette().color(on ? QPalette::Base : QPalette::Button);
    QString firstProblem;
    const QList<QLineEdit *> all = boxes();
    for (QLineEdit *box : all) {
        const QString problem = globalWeightProblem(box->text());
        QPalette p = palette();
        p.setColor(QPalette::Base, problem.isEmpty() ? background : QColor(255, 220, 220));
        if (!problem.isEmpty())
            p.setColor(QPalette::Text, QColor(176, 0, 0));
        box->setPalette(p);
        box->setToolTip(problem);
        if (problem.isEmpty() || !firstProblem.isEmpty())
            continue;
        // The box's label names it ("Core").
        const auto *label = findChild<QLabel *>(QStringLiteral("Label") + box->objectName().mid(4));
        firstProblem = (label ? label->text() + QStringLiteral(": ") : QString()) + problem;
        // While the boxes are disabled the user cannot edit the refused text, so the message says
        // how to enable them.
        if (!on)
            firstProblem += QStringLiteral(" Tick \"Include Additional Weights\" to mend it.");
    }
    m_ui->lblWeightProblem->setText(firstProblem);
    m_ui->lblWeightProblem->setVisible(!firstProblem.isEmpty());
    // OK is disabled for a refused box even when the weights will not be exported, because confirm
    // saves them in every case.
    m_ui->Command1->setEnabled(firstProblem.isEmpty());
}

void ExportOptionsDialog::confirm()
{
    // OK is disabled while a box is refused; Enter must not get round that.
    if (!m_ui->Command1->isEnabled())
        return;
    // The global weights are kept whatever "Include Additional Weights" says.
    saveAdditionalWeights();
    // Saving has already happened by this point, so the weights are stored even when this warning
    // keeps the dialog open.
    if (!m_ui->Check1->isChecked() && !m_ui->Check2->isChecked() && !m_ui->Check3->isChecked()) {
        MessageBox::warning(this, QStringLiteral("You must select at least one difficulty level"));
        return;
    }
    accept();
}

} // namespace Tactiko
