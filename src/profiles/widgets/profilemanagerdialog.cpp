// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilemanagerdialog.h"

#include "profiles/core/profileactions.h"
#include "common/widgets/messagebox.h"
#include "editor/core/unitcommands.h"
#include "profiles/core/profilestore.h"
#include "ui_profilemanagerdialog.h"

#include <QStyle>

namespace Tactiko {

ProfileManagerDialog::ProfileManagerDialog(const DataFolder &data, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
    , m_ui(std::make_unique<Ui::ProfileManagerDialog>())
{
    m_ui->setupUi(this);
    // The toolbar actions are created here rather than in the form, and each one is wired to the
    // command of the same name.
    QToolBar *bar = m_ui->Toolbar1;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *add = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("cmdAdd"));
    add->setToolTip(QStringLiteral("Adds your current profile to the profiles list"));
    QAction *del = bar->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Delete"));
    del->setObjectName(QStringLiteral("cmdDelete"));
    del->setToolTip(QStringLiteral("Removes the selected profile from the list"));
    bar->addSeparator();
    QAction *load = bar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Load"));
    load->setObjectName(QStringLiteral("cmdLoad"));
    load->setToolTip(QStringLiteral("Loads the selected profile"));
    connect(add, &QAction::triggered, this, &ProfileManagerDialog::addProfile);
    connect(del, &QAction::triggered, this, &ProfileManagerDialog::deleteProfile);
    connect(load, &QAction::triggered, this, &ProfileManagerDialog::loadProfile);
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    // finished fires for Close, Esc and the close box alike, so profilesChanged runs on every
    // exit, even after Add has already run it.
    connect(this, &QDialog::finished, this, [this] {
        if (profilesChanged)
            profilesChanged();
    });
    m_ui->ListView1->header()->setStretchLastSection(true);

    // The folder is ensured before the first listing, so names() reads a folder that exists.
    ProfileStore(m_data).ensureFolder();
    loadProfiles();
}

ProfileManagerDialog::~ProfileManagerDialog() = default;

void ProfileManagerDialog::loadProfiles()
{
    // The list is rebuilt from scratch out of ProfileStore::names(), and each entry gets the file
    // icon.
    m_ui->ListView1->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    const QStringList names = ProfileStore(m_data).names();
    for (const QString &name : names)
        new QTreeWidgetItem(m_ui->ListView1, QStringList{name});
    for (int i = 0; i < m_ui->ListView1->topLevelItemCount(); ++i)
        m_ui->ListView1->topLevelItem(i)->setIcon(0, icon);
    // The first profile becomes current, so Delete and Load have a target without a click; an
    // empty list leaves none.
    if (m_ui->ListView1->topLevelItemCount() > 0)
        m_ui->ListView1->setCurrentItem(m_ui->ListView1->topLevelItem(0));
}

QString ProfileManagerDialog::selectedName() const
{
    const QTreeWidgetItem *item = m_ui->ListView1->currentItem();
    // With no current item the name is empty, and Delete and Load report that as no selection.
    return item ? item->text(0) : QString();
}

void ProfileManagerDialog::somethingHappened(const QString &reason)
{
    MessageBox::warning(this, QStringLiteral("Something Happened: ") + reason);
}

void ProfileManagerDialog::addProfile()
{
    // Blanks at the ends would be invisible in the list: they are not kept.
    const QString name = MessageBox::inputText(
        this, QStringLiteral("Enter a name for this profile"), QStringLiteral("Enter Profile Name"))
                             .trimmed();
    // An empty name, after trimming, ends Add without a message and without a profile.
    if (name.isEmpty())
        return;
    QString error;
    // On failure the reason is shown and the list is left as it was.
    if (!ProfileActions::add(m_data, name, &error)) {
        somethingHappened(error);
        return;
    }
    loadProfiles();
    if (profilesChanged)
        profilesChanged();
}

void ProfileManagerDialog::deleteProfile()
{
    // With an empty list, Delete does nothing and shows no message; Load below does the same.
    if (m_ui->ListView1->topLevelItemCount() == 0)
        return;
    const QString name = selectedName();
    if (name.isEmpty()) {
        somethingHappened(QStringLiteral("No profile is selected."));
        return;
    }
    // Only an explicit Yes goes on; any other answer keeps the profile.
    if (MessageBox::question(this, QStringLiteral("Are you sure you want to remove ") + name
                                       + QStringLiteral(" from the list ?"))
        != QMessageBox::Yes)
        return;
    QString error;
    if (!ProfileActions::remove(m_data, name, &error)) {
        somethingHappened(error);
        return;
    }
    loadProfiles();
}

void ProfileManagerDialog::loadProfile()
{
    if (m_ui->ListView1->topLevelItemCount() == 0)
        return;
    const QString name = selectedName();
    if (name.isEmpty()) {
        somethingHappened(QStringLiteral("No profile is selected."));
        return;
    }
    if (MessageBox::question(this, QStringLiteral("This will overwrite your current settings with those found in the "
                                                  "profile\r\nAre you sure you want to continue ?"))
        != QMessageBox::Yes)
        return;
    QString error;
    // The load runs inside recordUnitDatabaseChange, so it is one step of `history` when one is
    // set; the lambda fills `error`, which is shown on failure, and the dialog then stays open.
    if (!recordUnitDatabaseChange(history, QStringLiteral("load of profile %1").arg(name),
                                  [&] { return ProfileActions::loadNamed(m_data, name, &error); })) {
        somethingHappened(error);
        return;
    }
    // A restart is requested only after a successful load, and before the dialog closes.
    if (restartRequested)
        restartRequested();
    accept();
}

} // namespace Tactiko
