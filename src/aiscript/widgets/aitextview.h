// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>
#include <QSet>

namespace Tactiko {

/// An AI text shown read-only, one block per line as the game splits the
/// lines (at LF; a CR before it is not shown, any other CR shows as a
/// symbol), with line numbers beside it. Lines changed since the file was
/// opened are marked, those not yet saved more strongly, and the numbers of
/// lines with findings that crash or misdirect the game are red.
class AiTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit AiTextView(QWidget *parent = nullptr);
    ~AiTextView() override;

    /// Shows `text` (8-bit); the scroll position stays where it was.
    void setAiText(const QByteArray &text);
    /// Lines from 1: changed since opened, not yet saved, and lines with
    /// serious findings.
    void setMarks(const QList<int> &changed, const QList<int> &unsaved, const QList<int> &serious);
    const QSet<int> &changedMarks() const { return m_changed; }
    const QSet<int> &unsavedMarks() const { return m_unsaved; }

    /// Selects line `line` (from 1) and scrolls it into view.
    void selectLine(int line);
    /// Puts the cursor at the start of line `line` (from 1), selecting
    /// nothing, and scrolls it into view.
    void showLine(int line);
    /// The line (from 1) of the text cursor.
    int currentLine() const;

    /// The colours of the marks.
    static QColor changedColor();
    static QColor unsavedColor();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class AiTextLineNumbers;
    int numberAreaWidth() const;
    void paintNumbers(QPaintEvent *event);
    void updateMarks();

    QWidget *m_numbers;
    QSet<int> m_changed;
    QSet<int> m_unsaved;
    QSet<int> m_serious;
};

} // namespace Tactiko
