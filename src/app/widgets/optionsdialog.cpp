// SPDX-License-Identifier: GPL-3.0-or-later
#include "optionsdialog.h"

#include "common/settings.h"
#include "ui_optionsdialog.h"

#include <QLineEdit>

namespace Tactiko {

namespace {

QString number(int value)
{
    return QString::number(value);
}

} // namespace

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::OptionsDialog>())
{
    m_ui->setupUi(this);
    // The slider maxima are set with the spinners only; the percentages may
    // also be typed (a whole number from 0 to 100 becomes the spinner's value).
    m_ui->UpDown2->findChild<QLineEdit *>()->setReadOnly(true);
    m_ui->UpDown1->findChild<QLineEdit *>()->setReadOnly(true);
    m_ui->UpDown2->findChild<QLineEdit *>()->setObjectName(QStringLiteral("Text2"));
    m_ui->UpDown1->findChild<QLineEdit *>()->setObjectName(QStringLiteral("Text1"));
    m_ui->UpDown3->findChild<QLineEdit *>()->setObjectName(QStringLiteral("txtHardPercent"));
    m_ui->UpDown4->findChild<QLineEdit *>()->setObjectName(QStringLiteral("txtMediumpercent"));
    m_ui->UpDown5->findChild<QLineEdit *>()->setObjectName(QStringLiteral("txteasypercent"));

    // Opening: the controls take the stored values; their handlers store the
    // same values back, which changes nothing.
    m_ui->UpDown2->setValue(Settings::get(Settings::Key::UnitMaxLimit).toInt());
    m_ui->UpDown1->setValue(Settings::get(Settings::Key::UnitMaxWeight).toInt());
    m_ui->chkWeightHundredths->setChecked(Settings::get(Settings::Key::WeightHundredths).toInt() != 0);
    m_ui->UpDown1->setEnabled(!m_ui->chkWeightHundredths->isChecked());
    m_ui->Check1->setChecked(Settings::get(Settings::Key::OverrideUnselectable).toInt() != 0);
    m_ui->UpDown3->setValue(Settings::get(Settings::Key::DifficultyHard).toInt());
    m_ui->UpDown4->setValue(Settings::get(Settings::Key::DifficultyMedium).toInt());
    m_ui->UpDown5->setValue(Settings::get(Settings::Key::DifficultyEasy).toInt());
    m_ui->Check2->setChecked(Settings::get(Settings::Key::ShowOnStart) == QLatin1String("1"));
    sliderMaximumChanged = false;

    connect(m_ui->UpDown2, &QSpinBox::valueChanged, this, [this](int v) {
        Settings::set(Settings::Key::UnitMaxLimit, number(v));
        sliderMaximumChanged = true;
    });
    connect(m_ui->UpDown1, &QSpinBox::valueChanged, this, [this](int v) {
        Settings::set(Settings::Key::UnitMaxWeight, number(v));
        sliderMaximumChanged = true;
    });
    // The scale changes the sliders as a maximum does: the tiles are built
    // again when the dialog closes. "Weight Max" applies to the tenths only.
    connect(m_ui->chkWeightHundredths, &QCheckBox::clicked, this, [this](bool on) {
        Settings::set(Settings::Key::WeightHundredths, on ? QStringLiteral("1") : QStringLiteral("0"));
        m_ui->UpDown1->setEnabled(!on);
        sliderMaximumChanged = true;
    });
    connect(m_ui->UpDown3, &QSpinBox::valueChanged, this,
            [](int v) { Settings::set(Settings::Key::DifficultyHard, number(v)); });
    connect(m_ui->UpDown4, &QSpinBox::valueChanged, this,
            [](int v) { Settings::set(Settings::Key::DifficultyMedium, number(v)); });
    connect(m_ui->UpDown5, &QSpinBox::valueChanged, this,
            [](int v) { Settings::set(Settings::Key::DifficultyEasy, number(v)); });
    connect(m_ui->Check1, &QCheckBox::clicked, this, [](bool on) {
        Settings::set(Settings::Key::OverrideUnselectable, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_ui->Check2, &QCheckBox::clicked, this, [](bool on) {
        Settings::set(Settings::Key::ShowOnStart, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_ui->Command1, &QPushButton::clicked, this, &QDialog::accept);
}

OptionsDialog::~OptionsDialog() = default;

} // namespace Tactiko
