#include "aipreviewdialog.h"

#include "aiscript/core/aiscriptwriter.h"
#include "common/savefile.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "ui_aipreviewdialog.h"

#include <QTextDocument>

namespace Tactiko {

AIPreviewDialog::AIPreviewDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::AIPreviewDialog>())
{
    m_ui->setupUi(this);
    setFixedSize(720, 540);
    connect(m_ui->cmdSave, &QPushButton::clicked, this, &AIPreviewDialog::save);
    connect(m_ui->cmdclose, &QPushButton::clicked, this, [this] {
        m_ui->Text1->clear();
        accept();
    });
}

AIPreviewDialog::~AIPreviewDialog() = default;

void AIPreviewDialog::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_ui->Text1->setPlainText(plain);
}

QString AIPreviewDialog::text() const
{
    // The raw text keeps every character as typed (toPlainText would turn a
    // no-break space into a blank); only the block separators become "\n".
    QString raw = m_ui->Text1->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

void AIPreviewDialog::setSaveTarget(const QString &folder, const QString &aiName)
{
    m_folder = folder;
    m_aiName = aiName;
}

QString AIPreviewDialog::proposedFileName() const
{
    return m_aiName.isEmpty() ? QString() : m_aiName + QStringLiteral(".txt");
}

bool AIPreviewDialog::save()
{
    const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Save AI"), m_folder,
                                                     QStringLiteral("Text (*.txt)|*.txt"), QString(),
                                                     proposedFileName());
    if (path.isEmpty())
        return false;
    QString error;
    if (!saveFileAtomically(path, aiFileBytes(text()), &error)) {
        MessageBox::warning(this, error);
        return false;
    }
    return true;
}

} // namespace Tactiko
