// SPDX-License-Identifier: GPL-3.0-or-later
#include "helpwindow.h"

#include "common/savefile.h"
#include "common/textfile.h"
#include "common/widgets/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace Tactiko {

namespace {
// The same name is used for the copy in the data folder and for the resource under ":/help/".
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
    // The filter sits on the viewport because the viewport's width, not the browser's, sets the
    // room for pictures.
    m_browser->viewport()->installEventFilter(this);
    resize(720, 600);
}

bool HelpWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Every viewport resize refits the pictures; the event is then passed on and not consumed.
    if (watched == m_browser->viewport() && event->type() == QEvent::Resize)
        fitPictures();
    return QDialog::eventFilter(watched, event);
}

void HelpWindow::fitPictures()
{
    QTextDocument *document = m_browser->document();
    // The room is the viewport width less the document margin on both sides and 4 pixels. For
    // example, 700 − 2 × 4 − 4 = 688.
    const qreal available = m_browser->viewport()->width() - 2 * document->documentMargin() - 4;
    if (available <= 0)
        return;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image = document->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (image.isNull())
                continue;
            // Pictures shrink to fit but never grow past their own width. For example, a 1000 ×
            // 500 image in 688 pixels becomes 688 × 344.
            const qreal width = std::min<qreal>(image.width(), available);
            // A picture already at the target width is skipped, so a resize does not rewrite
            // formats that are unchanged.
            if (qFuzzyCompare(format.width(), width))
                continue;
            format.setWidth(width);
            format.setHeight(image.height() * width / image.width());
            // Selecting exactly the fragment and setting its format replaces the size of this one
            // image.
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

QString HelpWindow::guidePath(const DataFolder &data)
{
    return data.path(kGuideName);
}

bool HelpWindow::installGuide(const DataFolder &data, QString *error)
{
    // An existing guide is never overwritten, so the pictures are copied only when the guide is
    // missing. A failed picture save is not reported.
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
    // The result and error of the guide's own save are what the caller sees.
    return saveFileAtomically(guidePath(data), shipped.readAll(), error);
}

HelpWindow *HelpWindow::showGuide(QWidget *parent, const DataFolder &data)
{
    QString error;
    // The result is not checked here: a failed install leaves the guide missing, and its error
    // text then fills the message below.
    installGuide(data, &error);
    const QString path = guidePath(data);
    QByteArray html;
    // The isFile check also catches a directory at the guide's path, for which the message falls
    // back to its own reason.
    if (!QFileInfo(path).isFile() || !readFileBytes(path, &html, &error)) {
        MessageBox::warning(parent, QStringLiteral("The help guide \"%1\" could not be opened: %2")
                                        .arg(QDir::toNativeSeparators(path),
                                             error.isEmpty() ? QStringLiteral("it is not a readable file.") : error));
        return nullptr;
    }
    // The window deletes itself when closed, so the returned pointer is only good while it is
    // open.
    auto *window = new HelpWindow(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The search path lets relative picture names such as "tiles.png" resolve beside the installed
    // guide.
    window->m_browser->setSearchPaths({QFileInfo(path).absolutePath()});
    window->m_browser->setHtml(QString::fromUtf8(html));
    window->show();
    // The pictures are fitted once after show, when the viewport has its width; later resizes go
    // through eventFilter.
    window->fitPictures();
    return window;
}

} // namespace Tactiko
