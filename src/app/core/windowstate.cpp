// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowstate.h"

#include "common/settings.h"

namespace Tactiko::WindowState {

namespace {

    std::optional<int> number(Settings::Key key)
    {
        bool ok = false;
        const int value = Settings::get(key).toInt(&ok);
        // A key never saved, or holding text that is no integer, gives no value, so callers can
        // tell it apart from a saved 0.
        return ok ? std::optional<int>(value) : std::nullopt;
    }

    QByteArray base64(Settings::Key key)
    {
        // Byte arrays are kept as Base64 text, the form that save and saveAllUnits write.
        return QByteArray::fromBase64(Settings::get(key).toLatin1());
    }

} // namespace

QByteArray geometry()
{
    return base64(Settings::Key::WindowGeometry);
}

std::optional<int> splitterLeft()
{
    return number(Settings::Key::WindowSplitter);
}

QString race()
{
    return Settings::get(Settings::Key::WindowRace);
}

QString category()
{
    return Settings::get(Settings::Key::WindowCategory);
}

std::optional<int> tileScroll()
{
    return number(Settings::Key::WindowTileScroll);
}

QByteArray allUnitsGeometry()
{
    return base64(Settings::Key::AllUnitsGeometry);
}

bool allUnitsOpen()
{
    // Only the exact text "1" counts as open; "0" or any other value reads as closed.
    return Settings::get(Settings::Key::AllUnitsOpen) == QLatin1String("1");
}

void save(const Snapshot &snapshot)
{
    // Geometry and splitter position are written on every close.
    Settings::set(Settings::Key::WindowGeometry, QString::fromLatin1(snapshot.geometry.toBase64()));
    Settings::set(Settings::Key::WindowSplitter, QString::number(snapshot.splitterLeft));
    // Without units, the race, category and scroll keys are not written. The values from an
    // earlier close with units stay in the store and are read back on the next start.
    if (!snapshot.haveUnits)
        return;
    Settings::set(Settings::Key::WindowRace, snapshot.race);
    Settings::set(Settings::Key::WindowCategory, snapshot.category);
    Settings::set(Settings::Key::WindowTileScroll, QString::number(snapshot.tileScroll));
}

void saveAllUnits(const QByteArray &geometry, bool open)
{
    Settings::set(Settings::Key::AllUnitsGeometry, QString::fromLatin1(geometry.toBase64()));
    Settings::set(Settings::Key::AllUnitsOpen, open ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace Tactiko::WindowState
