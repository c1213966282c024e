#include "helpwindow.h"

#include "common/savefile.h"
#include "common/textfile.h"
#include "common/widgets/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Tactiko {

namespace {
const QString kGuideName = QStringLiteral("TACTIKO 2.5A.html");
}

HelpWindow::HelpWindow(QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tactiko Help Guide"));
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(720, 600);
}

QString HelpWindow::guidePath(const DataFolder &data)
{
    return data.path(kGuideName);
}

bool HelpWindow::installGuide(const DataFolder &data, QString *error)
{
    if (QFileInfo::exists(guidePath(data)))
        return true;
    // The guide's pictures go beside it.
    for (const QString &picture : {QStringLiteral("tiles.png")}) {
        QFile shippedPicture(QStringLiteral(":/help/") + picture);
        if (shippedPicture.open(QIODevice::ReadOnly))
            saveFileAtomically(data.path(picture), shippedPicture.readAll());
    }
    QFile shipped(QStringLiteral(":/help/") + kGuideName);
    if (!shipped.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The help guide is missing from the program.");
        return false;
    }
    return saveFileAtomically(guidePath(data), shipped.readAll(), error);
}

HelpWindow *HelpWindow::showGuide(QWidget *parent, const DataFolder &data)
{
    QString error;
    installGuide(data, &error);
    const QString path = guidePath(data);
    QByteArray html;
    if (!QFileInfo(path).isFile() || !readFileBytes(path, &html, &error)) {
        MessageBox::warning(parent, QStringLiteral("The help guide \"%1\" could not be opened: %2")
                                        .arg(QDir::toNativeSeparators(path),
                                             error.isEmpty() ? QStringLiteral("it is not a readable file.") : error));
        return nullptr;
    }
    auto *window = new HelpWindow(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->m_browser->setSearchPaths({QFileInfo(path).absolutePath()});
    window->m_browser->setHtml(QString::fromUtf8(html));
    window->show();
    return window;
}

} // namespace Tactiko
