// SPDX-License-Identifier: GPL-3.0-or-later
#include "startupchooserdialog.h"

#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "editor/core/unitcommands.h"
#include "profiles/core/profileactions.h"
#include "profiles/core/profilestore.h"
#include "ui_startupchooserdialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace Tactiko {

StartupChooserDialog::StartupChooserDialog(const DataFolder &data, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
    , m_ui(std::make_unique<Ui::StartupChooserDialog>())
{
    m_ui->setupUi(this);
    m_ui->ListView1->header()->setStretchLastSection(true);
    // New and Continue share one handler and Load has its own; each runs only when its button
    // turns on, not when it turns off.
    connect(m_ui->Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionNewOrContinue();
    });
    connect(m_ui->Option3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionNewOrContinue();
    });
    connect(m_ui->Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionLoad();
    });
    connect(m_ui->Command1, &QPushButton::clicked, this, &StartupChooserDialog::confirm);
    connect(m_ui->ListView1, &QTreeWidget::itemDoubleClicked, this, &StartupChooserDialog::confirm);
    // Only this button sets ExitProgram; Esc and the close box also reject, but leave m_outcome at
    // its initial Continue.
    connect(m_ui->Command2, &QPushButton::clicked, this, [this] {
        m_outcome = ExitProgram;
        reject();
    });
    // Only the user's own clicks change the setting.
    connect(m_ui->Check1, &QCheckBox::clicked, this, [](bool checked) {
        // setChecked does not emit clicked, so the setChecked(true) further down writes no
        // setting.
        Settings::set(Settings::Key::ShowOnStart, checked ? QStringLiteral("1") : QStringLiteral("0"));
    });

    // Opening.
    const QString last = ProfileActions::currentProfile();
    // Without a last profile the Continue option is disabled; otherwise its text names that
    // profile.
    if (last.isEmpty())
        m_ui->Option3->setEnabled(false);
    else
        m_ui->Option3->setText(QStringLiteral("Continue with my last profile (") + last + QLatin1Char(')'));
    ProfileStore(m_data).ensureFolder();
    // With ShowOnStart "0" the rest of the set-up is skipped, and choose() returns Continue
    // without showing the dialog; any other value, an unset one included, shows it.
    if (Settings::get(Settings::Key::ShowOnStart) == QLatin1String("0")) {
        m_skip = true;
        return;
    }
    fillList();
    // Load can be chosen only when at least one profile is listed.
    m_ui->Option2->setEnabled(m_ui->ListView1->topLevelItemCount() > 0);
    m_ui->Check1->setChecked(true);
    // Enter must never wipe the working values: "Continue" is preselected
    // whenever there is a profile to continue with.
    (m_ui->Option3->isEnabled() ? m_ui->Option3 : m_ui->Option1)->setChecked(true);
    // toggled fires only on a change, so the handler is called directly to make sure the list and
    // frame start cleared and disabled.
    optionNewOrContinue();
    // The dialog is centred on the primary screen's available area; with no screen it stays where
    // it was placed.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

StartupChooserDialog::~StartupChooserDialog() = default;

StartupChooserDialog::Outcome StartupChooserDialog::choose()
{
    if (m_skip)
        return Continue;
    exec();
    return m_outcome;
}

void StartupChooserDialog::fillList()
{
    m_ui->ListView1->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    const QStringList names = ProfileStore(m_data).names();
    for (const QString &name : names)
        (new QTreeWidgetItem(m_ui->ListView1, QStringList{name}))->setIcon(0, icon);
}

void StartupChooserDialog::optionNewOrContinue()
{
    // New and Continue use no list, so it is emptied and disabled along with its frame.
    m_ui->ListView1->clear();
    m_ui->ListView1->setEnabled(false);
    m_ui->Frame1->setEnabled(false);
}

void StartupChooserDialog::optionLoad()
{
    fillList();
    if (m_ui->ListView1->topLevelItemCount() > 0) {
        m_ui->Frame1->setEnabled(true);
        m_ui->ListView1->setEnabled(true);
        m_ui->ListView1->setCurrentItem(m_ui->ListView1->topLevelItem(0));
        return;
    }
    // With no profiles, Load is switched off for the rest of the dialog's life, and the choice
    // falls back to Continue.
    m_ui->Option2->setEnabled(false);
    MessageBox::information(this, QStringLiteral("There are no unit profiles to display"));
    m_ui->Option3->setChecked(true);
}

void StartupChooserDialog::confirm()
{
    QString error;
    // The same commands as New and the Profile Manager's Load: the unit
    // database file and the current profile change together or not at all.
    if (m_ui->Option1->isChecked()) {
        if (!recordUnitDatabaseChange(history, QStringLiteral("New"),
                                      [&] { return ProfileActions::createNewAI(m_data, &error); })) {
            MessageBox::warning(this, error);
            return;
        }
    } else if (m_ui->Option2->isChecked()) {
        const QTreeWidgetItem *item = m_ui->ListView1->currentItem();
        // Load with no current item does nothing, and the dialog stays open.
        if (!item)
            return;
        // The working profile is replaced only by a complete copy.
        const QString name = item->text(0);
        if (!recordUnitDatabaseChange(history, QStringLiteral("load of profile %1").arg(name),
                                      [&] { return ProfileActions::loadNamed(m_data, name, &error); })) {
            MessageBox::warning(this, error);
            return;
        }
    }
    // Continue itself changes no file; it only reaches this line.
    m_outcome = Continue;
    accept();
}

} // namespace Tactiko
