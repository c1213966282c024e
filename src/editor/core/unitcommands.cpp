// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitcommands.h"

#include "common/folderlock.h"
#include "common/savefile.h"
#include "common/textfile.h"
#include "undohistory.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/storedvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Tactiko {

namespace {

    QString withoutSemicolon(const QString &text)
    {
        return text.endsWith(QLatin1Char(';')) ? text.chopped(1) : text;
    }

    // Stored values read back as written; a number may have been written in
    // another form by another program ("05"), which is the same value.
    bool sameValue(const QString &stored, const QString &expected)
    {
        return sameStoredValue(stored, expected);
    }

    // How many changed values a question names before it ends in "...".
    constexpr qsizetype kNamedChanges = 3;

    // One changed value as a question names it: `Limit of ARMC is "12", not "7"`.
    QString changedValue(const QString &key, const QString &section, const QString &now, const QString &expected)
    {
        return QStringLiteral("%1 of %2 is \"%3\", not \"%4\"")
            .arg(key, withoutSemicolon(section), now.trimmed(), expected.trimmed());
    }

    // The file's bytes, or none when it does not exist; `error` when it exists
    // but cannot be read.
    std::optional<QByteArray> fileBytes(const QString &path, QString *error = nullptr)
    {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        QByteArray bytes;
        if (!readFileBytes(path, &bytes, error, MaxIniFileBytes))
            return std::nullopt;
        return bytes;
    }

    // A section's keys written as one replacement of the file, under the data
    // folder's lock.
    bool writeKeysLocked(
        const QString &path, const QString &section, const SectionKeysCommand::KeyValues &keyValues, QString *error)
    {
        const FolderLock lock = FolderLock::forFileIn(path);
        return lock.ok(error) && Ini::writeKeys(path, section, keyValues, error);
    }

    QString displayPath(const QString &path)
    {
        return QDir::toNativeSeparators(path);
    }

    // The question's first line: the file and the values that changed in it
    // (`found`, with "..." after the first few); "" when none did.
    QString changedSince(const QString &path, QStringList found)
    {
        if (found.isEmpty())
            return {};
        if (found.size() > kNamedChanges) {
            found.resize(kNamedChanges);
            found.append(QStringLiteral("..."));
        }
        return QStringLiteral("%1 was changed since: %2.").arg(displayPath(path), found.join(QStringLiteral("; ")));
    }

    // The key of a unit file that a move writes.
    const QString kUnitInfoSection = QStringLiteral("UnitInfo");
    const QString kTedClassKey = QStringLiteral("TEDClass");

} // namespace

// --- UnitCommand ----------------------------------------------------------------

UnitCommand::UnitCommand(UndoHistory &history, const QString &text)
    : QUndoCommand(text)
    , m_history(history)
{ }

void UnitCommand::redo()
{
    if (m_firstRedo) {
        m_firstRedo = false;
        if (!m_firstRedoDone)
            apply(true);
        return;
    }
    if (m_history.beginStep(this, true))
        apply(true);
}

void UnitCommand::undo()
{
    if (m_history.beginStep(this, false))
        apply(false);
}

void UnitCommand::giveUpContents()
{
    if (m_givenUp)
        return;
    m_givenUp = true;
    dropContents();
    setText(text() + QStringLiteral(" (too old to undo)"));
}

// --- unit values ----------------------------------------------------------------

UnitValueChange UnitValueChange::of(const UnitTable &table, int unit, UnitField field, const QString &after)
{
    UnitValueChange change;
    change.unit = unit;
    change.field = field;
    change.after = after;
    if (unit >= 0 && unit < table.size()) {
        change.section = table.at(unit).UnitName;
        change.before = fieldText(table.at(unit), field);
    }
    return change;
}

SetUnitValuesCommand::SetUnitValuesCommand(
    UndoHistory &history, const QList<UnitValueChange> &changes, const QString &text, bool mergeable)
    : UnitCommand(history, text)
    , m_changes(changes)
    , m_mergeable(mergeable && changes.size() == 1)
{ }

SetUnitValuesCommand *SetUnitValuesCommand::single(
    UndoHistory &history, int unit, UnitField field, const QString &after, bool mergeable)
{
    const UnitValueChange change = UnitValueChange::of(history.table(), unit, field, after);
    const QString name = withoutSemicolon(change.section);
    QString text;
    switch (field) {
    case UnitField::Weight:
        text = QStringLiteral("weight of %1").arg(name);
        break;
    case UnitField::Limit:
        text = QStringLiteral("limit of %1").arg(name);
        break;
    case UnitField::BuildMe:
        text = (after.trimmed() == QLatin1String("0") ? QStringLiteral("Don't Build %1") : QStringLiteral("Build %1"))
                   .arg(name);
        break;
    case UnitField::IncludeMe:
        text = (after.trimmed() == QLatin1String("0") ? QStringLiteral("exclude %1") : QStringLiteral("include %1"))
                   .arg(name);
        break;
    }
    return new SetUnitValuesCommand(history, { change }, text, mergeable);
}

bool SetUnitValuesCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const SetUnitValuesCommand *>(other);
    if (!next || !m_mergeable || !next->m_mergeable || hasGivenUpContents())
        return false;
    const UnitValueChange &mine = m_changes.first();
    const UnitValueChange &theirs = next->m_changes.first();
    if (mine.unit != theirs.unit || mine.field != theirs.field || mine.section != theirs.section)
        return false;
    m_changes.first().after = theirs.after;
    // A drag that ends where it began leaves nothing to undo.
    setObsolete(mine.before == theirs.after);
    return true;
}

int SetUnitValuesCommand::resolve(const UnitValueChange &change) const
{
    const UnitTable &table = history().table();
    if (change.unit >= 0 && change.unit < table.size() && table.at(change.unit).UnitName == change.section)
        return change.unit;
    // The table was built anew since (a restart): the unit may stand elsewhere.
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).UnitName.compare(change.section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void SetUnitValuesCommand::apply(bool forward)
{
    UnitValues &values = history().values();
    auto write = [&](const UnitValueChange &change) {
        QString error;
        if (!values.setField(
                resolve(change), change.section, change.field, forward ? change.after : change.before, &error))
            history().addError(error);
    };
    if (m_changes.size() == 1) {
        write(m_changes.first());
        return;
    }
    // Many units: one write of the file, under the data folder's lock.
    const FolderLock lock = FolderLock::forFileIn(values.unitInfoPath());
    IniBatch batch;
    for (const UnitValueChange &change : std::as_const(m_changes))
        write(change);
    QString error;
    if (!batch.commit(&error))
        history().addError(error);
}

QString SetUnitValuesCommand::conflict(bool forward) const
{
    const QString path = history().values().unitInfoPath();
    QStringList found;
    for (const UnitValueChange &change : m_changes) {
        const QString expected = forward ? change.before : change.after;
        QString error;
        const QString stored = Ini::read(path, change.section, keyOf(change.field), &error);
        if (!error.isEmpty())
            return error;
        if (!sameValue(stored, expected)) {
            found.append(changedValue(keyOf(change.field), change.section, stored, expected));
            if (found.size() > kNamedChanges)
                break;
        }
    }
    return changedSince(path, found);
}

// --- moving a unit ----------------------------------------------------------------

MoveUnitCommand::MoveUnitCommand(UndoHistory &history, int unit, const QString &category)
    : UnitCommand(history, QString())
    , m_unit(unit)
    , m_category(category)
{
    const UnitTable &table = history.table();
    if (unit >= 0 && unit < table.size()) {
        const UnitRecord &record = table.at(unit);
        m_section = record.UnitName;
        m_unitFile = record.FbiPath;
        m_tedClassBefore = record.TedClass;
    }
    m_before = fileBytes(m_unitFile).value_or(QByteArray());
    setText(QStringLiteral("move %1 to %2").arg(withoutSemicolon(m_section), category));
}

void MoveUnitCommand::apply(bool forward)
{
    UnitTable &table = history().table();
    QString error;
    bool ok;
    if (forward && m_after.isNull()) {
        // The move itself: the unit file's TedClass is written.
        ok = writeUnitCategory(m_unitFile, m_category, &error);
        if (ok)
            m_after = fileBytes(m_unitFile, &error).value_or(QByteArray());
    } else if (fileBytes(m_unitFile) == (forward ? m_before : m_after)) {
        // The file as the step left it: it is given back byte for byte.
        ok = saveFileAtomically(m_unitFile, forward ? m_after : m_before, &error);
    } else {
        // Changed since in what the step did not write: only the category
        // goes back, and the rest stays as it is now.
        const FolderLock lock(history().data().root(), FolderLock::editWaitMs());
        ok = lock.ok(&error) && Ini::write(m_unitFile, kUnitInfoSection, kTedClassKey, tedClass(forward), &error);
    }
    if (!ok)
        history().addError(error);
    int unit = m_unit;
    if (unit < 0 || unit >= table.size() || table.at(unit).UnitName != m_section) {
        unit = -1;
        for (int i = 0; i < table.size() && unit < 0; ++i) {
            if (table.at(i).FbiPath == m_unitFile)
                unit = i;
        }
    }
    if (unit < 0)
        return;
    // As the move itself, the record takes the category even when the file
    // could not be written; the failure is reported.
    table[unit].TedClass = tedClass(forward);
    if (UnitChanges *changes = history().changes()) {
        emit changes->unitMoved(unit);
        emit changes->unitChanged(unit);
    }
}

QString MoveUnitCommand::tedClass(bool forward) const
{
    return forward ? m_category + QLatin1Char(';') : m_tedClassBefore;
}

QString MoveUnitCommand::conflict(bool forward) const
{
    QString error;
    const std::optional<QByteArray> now = fileBytes(m_unitFile, &error);
    if (!error.isEmpty())
        return error;
    if (!now)
        return QStringLiteral("%1 was deleted since.").arg(displayPath(m_unitFile));
    if (*now == (forward ? m_before : m_after))
        return {};
    // The step wrote the category only: other changes of the file are kept
    // and need no question.
    const QString expected = tedClass(!forward);
    const QString stored
        = IniDocument::fromBytes(*now, IniDocument::Dialect::UnitFile).value(kUnitInfoSection, kTedClassKey);
    if (sameValue(stored, expected))
        return {};
    return changedSince(m_unitFile, { changedValue(kTedClassKey, m_section, stored, expected) });
}

void MoveUnitCommand::dropContents()
{
    m_before = QByteArray();
    m_after = QByteArray();
}

// --- keys of a section ----------------------------------------------------------------

SectionKeysCommand::SectionKeysCommand(
    UndoHistory &history, const QString &section, const KeyValues &after, const QString &text)
    : UnitCommand(history, text)
    , m_section(section)
    , m_after(after)
{
    const QString path = history.values().unitInfoPath();
    for (const auto &[key, value] : after)
        m_before.append({ key, Ini::read(path, section, key) });
}

void SectionKeysCommand::apply(bool forward)
{
    const QString path = history().values().unitInfoPath();
    QString error;
    if (!writeKeysLocked(path, m_section, forward ? m_after : m_before, &error)) {
        history().addError(error);
        return;
    }
    if (UnitChanges *changes = history().changes())
        emit changes->sectionChanged(m_section);
}

QString SectionKeysCommand::conflict(bool forward) const
{
    const QString path = history().values().unitInfoPath();
    const KeyValues &expected = forward ? m_before : m_after;
    QStringList found;
    for (const auto &[key, value] : expected) {
        QString error;
        const QString stored = Ini::read(path, m_section, key, &error);
        if (!error.isEmpty())
            return error;
        if (!sameValue(stored, value)) {
            found.append(changedValue(key, m_section, stored, value));
            if (found.size() > kNamedChanges)
                break;
        }
    }
    return changedSince(path, found);
}

// --- the whole unit database file ---------------------------------------------------

UnitDatabaseCommand::Snapshot UnitDatabaseCommand::take(UndoHistory &history)
{
    Snapshot snapshot;
    snapshot.bytes = fileBytes(history.values().unitInfoPath(), &snapshot.error);
    if (history.currentProfile)
        snapshot.profile = history.currentProfile();
    return snapshot;
}

UnitDatabaseCommand::UnitDatabaseCommand(UndoHistory &history, const Snapshot &before, const QString &text)
    : UnitCommand(history, text)
    , m_before(before.bytes)
    , m_profileBefore(before.profile)
{
    const Snapshot now = take(history);
    m_after = now.bytes;
    m_profileAfter = now.profile;
    markDone();
    history.requestSettle(this);
}

qint64 UnitDatabaseCommand::savedBytes() const
{
    return (m_before ? m_before->size() : 0) + (m_after ? m_after->size() : 0);
}

void UnitDatabaseCommand::apply(bool forward)
{
    m_forward = forward;
    const QString path = history().values().unitInfoPath();
    const std::optional<QByteArray> &bytes = forward ? m_after : m_before;
    QString error;
    {
        const FolderLock lock(history().data().root());
        bool ok = lock.ok(&error);
        if (ok && bytes) {
            ok = saveFileAtomically(path, *bytes, &error);
        } else if (ok && QFileInfo::exists(path) && !QFile::remove(path)) {
            ok = false;
            error = QStringLiteral("Could not delete %1.").arg(displayPath(path));
        }
        if (!ok) {
            // The file is as it was: nothing to restart for.
            history().addError(error);
            return;
        }
        // The current profile goes with the file, under the same lock.
        if (history().setCurrentProfile)
            history().setCurrentProfile(forward ? m_profileAfter : m_profileBefore);
    }
    history().requestSettle(this);
    if (history().restartWindow)
        history().restartWindow();
}

QString UnitDatabaseCommand::conflict(bool forward) const
{
    const QString path = history().values().unitInfoPath();
    QString error;
    const std::optional<QByteArray> now = fileBytes(path, &error);
    if (!error.isEmpty())
        return error;
    const std::optional<QByteArray> &expected = forward ? m_before : m_after;
    if (now == expected)
        return {};
    if (!now)
        return QStringLiteral("%1 was deleted since.").arg(displayPath(path));
    // The step puts back the whole file: any value changed since would be
    // lost, while bytes that read as the same values may go (a section of
    // empty keys, another spelling of a number).
    QStringList found;
    const QList<StoredValueChange> changes
        = storedValueChanges(expected.value_or(QByteArray()), *now, kNamedChanges + 1);
    for (const StoredValueChange &change : changes)
        found.append(changedValue(change.key, change.section, change.now, change.was));
    return changedSince(path, found);
}

void UnitDatabaseCommand::settle()
{
    (m_forward ? m_after : m_before) = fileBytes(history().values().unitInfoPath());
}

void UnitDatabaseCommand::dropContents()
{
    m_before.reset();
    m_after.reset();
}

bool writeSectionKeys(UndoHistory *history, const QString &unitInfoPath, const QString &section,
    const SectionKeysCommand::KeyValues &keyValues, const QString &text, QString *error)
{
    if (history) {
        auto *command = new SectionKeysCommand(*history, section, keyValues, text);
        if (!command->changesNothing())
            return history->push(command, error);
        delete command;
    }
    return writeKeysLocked(unitInfoPath, section, keyValues, error);
}

bool recordUnitDatabaseChange(UndoHistory *history, const QString &text, const std::function<bool()> &command)
{
    if (!history)
        return command();
    const UnitDatabaseCommand::Snapshot before = UnitDatabaseCommand::take(*history);
    if (!command())
        return false;
    // A file that could not be read before cannot be given back: no step.
    if (before.error.isEmpty())
        history->push(new UnitDatabaseCommand(*history, before, text));
    return true;
}

} // namespace Tactiko
