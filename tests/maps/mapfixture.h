// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QString>
#include <QTest>

namespace MapFixture {

/// A map file with one schema per "Type=profile" pair; a pair without "="
/// gives a schema without "aiprofile".
inline QByteArray ota(const QString &title, const QStringList &schemas)
{
    QByteArray text = "[GlobalHeader]\r\n\t{\r\n\tmissionname=" + title.toLatin1() + ";\r\n";
    for (int i = 0; i < schemas.size(); ++i) {
        const QStringList parts = schemas[i].split('=');
        text += "\t[Schema " + QByteArray::number(i) + "]\r\n\t\t{\r\n\t\tType=" + parts[0].toLatin1() + ";\r\n";
        if (parts.size() > 1)
            text += "\t\taiprofile=" + parts[1].toLatin1() + ";\r\n";
        text += "\t\t[specials]\r\n\t\t\t{\r\n\t\t\t[special0]\r\n\t\t\t\t{\r\n\t\t\t\tXPos=1;\r\n\t\t\t\t}\r\n"
                "\t\t\t}\r\n\t\t}\r\n";
    }
    return text + "\t}\r\n";
}

inline bool writeArchive(const QString &path, const QList<std::pair<QString, QByteArray>> &files)
{
    Tactiko::HpiWriter writer;
    for (const auto &[name, bytes] : files) {
        if (!writer.addFile(name, bytes)) {
            qWarning("%s", qPrintable(writer.error()));
            return false;
        }
    }
    QString error;
    if (!writer.save(path, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

/// A game folder: "Metal Heck" in totala1.hpi, in rev31.gp3 and loose (as
/// "metal heck.ota"); "Lost" in zz.ufo naming a profile that exists nowhere;
/// "Island" loose, naming a loose profile and none; a broken map in
/// totala1.hpi; an archive that is none (bad.ufo). The profile "Metal" is in
/// ccdata.ccx and aa.ufo, "default" in totala1.hpi and rev31.gp3.
inline void build(const QString &game)
{
    using TestSupport::writeFile;
    QVERIFY(writeArchive(game + "/totala1.hpi",
        { { "maps/Metal Heck.ota", ota("Metal Heck", { "Network 1=default", "Network 2=Metal" }) },
            { "maps/Broken.ota", "[GlobalHeader]\r\n{\r\n" }, { "maps/readme.txt", "not a map" },
            { "ai/DEFAULT.txt", "[EASY]\r\n{\r\n}\r\n" } }));
    QVERIFY(writeArchive(game + "/rev31.gp3",
        { { "MAPS/Metal Heck.OTA", ota("Metal Heck", { "Network 1=DEFAULT" }) },
            { "ai/default.txt", "[EASY]\r\n{\r\n}\r\n" } }));
    QVERIFY(writeArchive(game + "/ccdata.ccx", { { "ai/metal.txt", "cc" } }));
    QVERIFY(writeArchive(game + "/aa.ufo", { { "ai/Metal.txt", "aa" }, { "units/x.fbi", "x" } }));
    QVERIFY(writeArchive(game + "/zz.ufo", { { "maps/Lost.ota", ota("Lost", { "Network 1=Missng" }) } }));
    writeFile(game + "/bad.ufo", "HAPI but no archive");
    writeFile(game + "/readme.txt", "not an archive");
    writeFile(game + "/Maps/metal heck.ota", ota("Metal Heck, mended", { "Network 1=default" }));
    writeFile(game + "/Maps/Island.ota", ota("Island", { "Network 1=loose", "Network 2" }));
    writeFile(game + "/Maps/notes.txt", "not a map");
    writeFile(game + "/AI/Loose.txt", "[EASY]\r\n{\r\n}\r\n");
}

} // namespace MapFixture
