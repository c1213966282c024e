// SPDX-License-Identifier: GPL-3.0-or-later

#include "aitextview.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace Tactiko {

// A strip at the left of the view that holds the line numbers. It is sized and painted by
// AiTextView, which knows the blocks and the marks.
class AiTextLineNumbers : public QWidget
{
public:
    explicit AiTextLineNumbers(AiTextView *view)
        : QWidget(view)
        , m_view(view)
    { }
    QSize sizeHint() const override { return { m_view->numberAreaWidth(), 0 }; }

protected:
    // Painting is passed to the view, because only the view can place the numbers against the
    // text's scroll position.
    void paintEvent(QPaintEvent *event) override { m_view->paintNumbers(event); }

private:
    AiTextView *m_view;
};

AiTextView::AiTextView(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_numbers(new AiTextLineNumbers(this))
{
    setReadOnly(true);
    // Read-only, yet the keyboard moves through the text and selects in it.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setUndoRedoEnabled(false);
    // The strip is widened when the line count gains a digit, for example going from 999 to 1000
    // lines.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(numberAreaWidth(), 0, 0, 0); });
    // When the text scrolls (dy not 0) the strip moves by the same amount. When it does not, only
    // the band that is being repainted is redrawn.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            m_numbers->scroll(0, dy);
        else
            m_numbers->update(0, rect.y(), m_numbers->width(), rect.height());
    });
    setViewportMargins(numberAreaWidth(), 0, 0, 0);
}

AiTextView::~AiTextView()
{
    // The text's own teardown must not reach the line numbers.
    disconnect(this, &QPlainTextEdit::updateRequest, nullptr, nullptr);
    disconnect(this, &QPlainTextEdit::blockCountChanged, nullptr, nullptr);
}

QColor AiTextView::changedColor()
{
    return QColor(0xdf, 0xf0, 0xd8); // pale green: changed, saved
}

QColor AiTextView::unsavedColor()
{
    return QColor(0xff, 0xe0, 0x8a); // amber: changed, not saved
}

void AiTextView::setAiText(const QByteArray &text)
{
    // Splits only at LF and drops one CR before each LF. Any other CR becomes the visible symbol
    // U+240D. For example "a\r\nb\rc\n" gives three blocks: "a", "b␍c" and an empty last line.
    QStringList lines = QString::fromLatin1(text).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The editor would take a lone CR for a line break; the game does not.
        line.replace(QLatin1Char('\r'), QChar(0x240D));
    }
    // setPlainText resets the scroll bars and the cursor, so both are saved here and restored
    // afterwards; a cursor line past the new end is not restored.
    const int scroll = verticalScrollBar()->value();
    const int across = horizontalScrollBar()->value();
    const int line = currentLine();
    setPlainText(lines.join(QLatin1Char('\n')));
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (block.isValid())
        setTextCursor(QTextCursor(block));
    verticalScrollBar()->setValue(scroll);
    horizontalScrollBar()->setValue(across);
    // The marks refer to blocks of the old document, so they are built again for the new one.
    updateMarks();
}

void AiTextView::setMarks(const QList<int> &changed, const QList<int> &unsaved, const QList<int> &serious)
{
    // Kept as sets, so a line listed twice is marked once.
    m_changed = QSet<int>(changed.begin(), changed.end());
    m_unsaved = QSet<int>(unsaved.begin(), unsaved.end());
    m_serious = QSet<int>(serious.begin(), serious.end());
    updateMarks();
}

void AiTextView::updateMarks()
{
    QList<QTextEdit::ExtraSelection> marks;
    // A line that is both changed and unsaved gets the unsaved colour. Lines past the end of the
    // text are skipped, and serious lines get no background, only a red number.
    for (int line : m_changed + m_unsaved) {
        const QTextBlock block = document()->findBlockByNumber(line - 1);
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(m_unsaved.contains(line) ? unsavedColor() : changedColor());
        // The background covers the whole row and not just the characters, so empty lines show
        // their mark too.
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        mark.cursor = QTextCursor(block);
        marks.append(mark);
    }
    setExtraSelections(marks);
    m_numbers->update();
}

void AiTextView::selectLine(int line)
{
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    centerCursor();
}

void AiTextView::showLine(int line)
{
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid())
        return;
    setTextCursor(QTextCursor(block));
    centerCursor();
}

int AiTextView::currentLine() const
{
    return textCursor().blockNumber() + 1;
}

int AiTextView::numberAreaWidth() const
{
    // Counts the digits of the line count, so 12345 lines give 5 digits. At least 3 digits' width
    // is kept, so 42 lines take 10 pixels plus three widths of the digit "9".
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    // Room for the digits and the mark bar at the left edge.
    return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void AiTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // The strip sits over the left margin reserved by setViewportMargins and runs the full height
    // of the view.
    m_numbers->setGeometry(QRect(r.left(), r.top(), numberAreaWidth(), r.height()));
}

void AiTextView::paintNumbers(QPaintEvent *event)
{
    QPainter painter(m_numbers);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    QTextBlock block = firstVisibleBlock();
    // Starts at the first visible block in viewport coordinates; each block's bottom becomes the
    // next block's top.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = m_numbers->width();
    // Stops at the first block below the repainted area; hidden blocks and blocks above it draw
    // nothing.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            const int line = block.blockNumber() + 1;
            // The 4-pixel bar at the left edge is amber for unsaved lines and green for lines that
            // are only changed. The number is drawn right-aligned just to the right of it.
            if (m_unsaved.contains(line) || m_changed.contains(line))
                painter.fillRect(0, top, 4, bottom - top,
                    m_unsaved.contains(line) ? QColor(0xe0, 0x90, 0x00) : QColor(0x50, 0xa0, 0x40));
            painter.setPen(m_serious.contains(line) ? QColor(Qt::red) : palette().color(QPalette::PlaceholderText));
            painter.drawText(0, top, width - 4, fontMetrics().height(), Qt::AlignRight, QString::number(line));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

} // namespace Tactiko
