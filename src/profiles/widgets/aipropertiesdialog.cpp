// SPDX-License-Identifier: GPL-3.0-or-later
#include "aipropertiesdialog.h"

#include "aiscript/core/aiscriptwriter.h"
#include "common/widgets/messagebox.h"
#include "editor/core/unitcommands.h"
#include "profiles/core/profileactions.h"
#include "profiles/core/profilestore.h"
#include "ui_aipropertiesdialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace Tactiko {

// `data` is copied into m_data, but `state` is held by reference, so the caller's AIState must
// outlive the dialog.
AIPropertiesDialog::AIPropertiesDialog(const DataFolder &data, AIState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
    , m_state(state)
    , m_ui(std::make_unique<Ui::AIPropertiesDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->Command1, &QPushButton::clicked, this, &AIPropertiesDialog::confirm);
    connect(m_ui->Command2, &QPushButton::clicked, this, &AIPropertiesDialog::reject);
    // Only the description, author and contact boxes feed the wrap hint; the AI name is never
    // measured against a header line.
    for (QLineEdit *box : { m_ui->Text2, m_ui->Text3, m_ui->Text4 })
        connect(box, &QLineEdit::textChanged, this, &AIPropertiesDialog::updateWrapHint);
    // A box marked as missing loses the mark once something is typed into it.
    for (QLineEdit *box : { m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4 }) {
        // The handler only removes the mark and never sets it, so an emptied box is flagged only
        // by the next OK; text of blanks alone does not count.
        connect(box, &QLineEdit::textChanged, this, [this, box](const QString &text) {
            if (!text.trimmed().isEmpty())
                markMissing(box, false);
        });
    }
    loadProperties();
}

AIPropertiesDialog::~AIPropertiesDialog() = default;

void AIPropertiesDialog::loadProperties()
{
    AIProperties properties;
    const QFileInfo file(m_data.unitInfoPath());
    // A missing or zero-length file is not read; the boxes then show a default-constructed
    // AIProperties.
    if (file.exists() && file.size() > 0)
        properties = readAIProperties(m_data.unitInfoPath());
    m_ui->Text1->setText(properties.AIName);
    m_ui->Text2->setText(properties.AIDes);
    m_ui->Text3->setText(properties.Username);
    m_ui->Text4->setText(properties.Usercontact);
    // setText emits textChanged only when the text changes, so this call also sets the hint when
    // the boxes stay empty.
    updateWrapHint();
}

void AIPropertiesDialog::markMissing(QLineEdit *box, bool missing)
{
    // An unset property reads as false, so clearing a box that was never marked, or repeating the
    // same value, changes nothing.
    if (box->property("missing").toBool() == missing)
        return;
    box->setProperty("missing", missing);
    // Its label turns red and the box takes a light red ground; the hover
    // text says why.
    QWidget *label = nullptr;
    // The label is found through its buddy; if several labels share the box, the last one found is
    // coloured.
    for (QLabel *l : findChildren<QLabel *>()) {
        if (l->buddy() == box)
            label = l;
    }
    if (missing) {
        QPalette boxPalette = box->palette();
        boxPalette.setColor(QPalette::Base, QColor(255, 220, 220));
        box->setPalette(boxPalette);
        box->setToolTip(QStringLiteral("This box must not be empty."));
        if (label) {
            QPalette labelPalette = label->palette();
            labelPalette.setColor(QPalette::WindowText, QColor(192, 0, 0));
            label->setPalette(labelPalette);
        }
    } else {
        // A default-constructed QPalette undoes the colours set above, for the box and its label.
        box->setPalette(QPalette());
        box->setToolTip(QString());
        if (label)
            label->setPalette(QPalette());
    }
}

void AIPropertiesDialog::updateWrapHint()
{
    // Any of the three values that splits into more than one line after its header prefix shows
    // the hint.
    const bool wraps = wrapHeaderLine(descriptionLineStart(), m_ui->Text2->text()).size() > 1
        || wrapHeaderLine(authorLineStart(), m_ui->Text3->text()).size() > 1
        || wrapHeaderLine(contactLineStart(), m_ui->Text4->text()).size() > 1;
    m_ui->lblWrapHint->setVisible(wraps);
}

void AIPropertiesDialog::confirm()
{
    AIProperties properties;
    // Blanks at the ends are not kept, and the boxes show what is stored.
    for (QLineEdit *box : { m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4 })
        box->setText(box->text().trimmed());
    // Trimming comes first, so a box of blanks counts as empty below; the setText calls also fire
    // the textChanged handlers.
    properties.AIName = m_ui->Text1->text();
    properties.AIDes = m_ui->Text2->text();
    properties.Username = m_ui->Text3->text();
    properties.Usercontact = m_ui->Text4->text();
    if (properties.AIName.isEmpty() || properties.AIDes.isEmpty() || properties.Username.isEmpty()
        || properties.Usercontact.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("You must enter the requested information"));
        // The empty boxes are marked, and the first of them takes the focus.
        QLineEdit *first = nullptr;
        // Every box is re-marked from its own text, which also clears boxes filled since a failed
        // OK; focus goes to the first empty one in the order name, description, author, contact.
        for (QLineEdit *box : { m_ui->Text1, m_ui->Text2, m_ui->Text3, m_ui->Text4 }) {
            markMissing(box, box->text().isEmpty());
            if (!first && box->text().isEmpty())
                first = box;
        }
        if (first)
            first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The AI name becomes the profile's file name: it must not name a path.
    const QString reason = ProfileStore::invalidNameReason(properties.AIName);
    // An empty reason means the name is accepted.
    if (!reason.isEmpty()) {
        MessageBox::warning(this,
            QStringLiteral("The AI name \"%1\" cannot be used, because it is also the name of "
                           "the profile file: %2.")
                .arg(properties.AIName, reason));
        m_ui->Text1->setFocus();
        return;
    }

    QString error;
    // When `history` is set, the write is recorded there; on failure the state and profiles are
    // untouched and the dialog stays open.
    if (!writeSectionKeys(history, m_data.unitInfoPath(), aiPropertiesSection(), aiPropertiesKeyValues(properties),
            QStringLiteral("AI properties"), &error)) {
        MessageBox::warning(this, error);
        return;
    }
    // The state is copied only after the write succeeded.
    m_state.Username = properties.Username;
    m_state.Usercontact = properties.Usercontact;
    m_state.AIDes = properties.AIDes;
    m_state.AIName = properties.AIName;

    // A profile that could not be saved does not become the current one; the
    // copy and the name go together under the data folder's lock.
    if (ProfileActions::add(m_data, properties.AIName, &error)) {
        if (profilesChanged)
            profilesChanged();
        QCoreApplication::processEvents();
    } else {
        MessageBox::warning(this, error);
    }
    // The dialog closes even when the profile could not be added; the properties already written
    // stay in the file.
    accept();
}

void AIPropertiesDialog::reject()
{
    // The flag is set before closing, so a caller blocked in exec() sees it when exec() returns.
    m_state.cancelled = true;
    QDialog::reject();
}

void AIPropertiesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each show, and each resize below, returns focus to the AI name box.
    m_ui->Text1->setFocus();
}

void AIPropertiesDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_ui->Text1->setFocus();
}

void showAIProperties(QWidget *parent, const DataFolder &data, AIState &state,
    const std::function<void()> &profilesChanged, bool modal, UndoHistory *history)
{
    AIPropertiesDialog *dialog = nullptr;
    if (parent) {
        // Only visible direct children count, so a closed dialog awaiting deletion is ignored; if
        // several match, the last is used.
        for (auto *open : parent->findChildren<AIPropertiesDialog *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (open->isVisible())
                dialog = open;
        }
    }
    if (dialog && !modal) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    // A reused dialog keeps the DataFolder and AIState it was built with; this call's `data` and
    // `state` are not applied to it.
    if (dialog) {
        // The open dialog, with what was typed into it, becomes modal.
        dialog->hide();
    } else {
        dialog = new AIPropertiesDialog(data, state, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Callback and history are replaced on every call, for a reused dialog too.
    dialog->profilesChanged = profilesChanged;
    dialog->history = history;
    if (modal) {
        // exec() shows the dialog, a hidden reused one too, and returns only once it has closed.
        dialog->exec();
        return;
    }
    dialog->show();
}

} // namespace Tactiko
