// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// The entry points of the fuzz targets (fuzz/) and of the test that replays
// the inputs they found (tests/reliability/tst_fuzzregressions.cpp): each
// feeds one input to one reader of outside input and checks what the reader
// promises. A crash or a sanitizer report is a finding; so is a returned
// text, which names the broken promise.
namespace Tactiko::Fuzz {

/// Opens the bytes as a game archive and extracts every entry into a fresh
/// folder; no entry may be written outside it.
QString archive(QByteArrayView bytes);
/// Decodes the bytes as a PCX picture.
QString pcx(QByteArrayView bytes);
/// Reads the bytes as an INI file (in memory and on disk) and writes to it.
QString ini(QByteArrayView bytes);
/// Imports the bytes as an AI text into an empty data folder.
QString textAi(QByteArrayView bytes);
/// Parses the bytes as a text definition file (a map's ".ota").
QString tdf(QByteArrayView bytes);

/// The targets by name ("archive", "pcx", "ini", "textai", "tdf"); nullptr
/// for an unknown name.
using Entry = QString (*)(QByteArrayView);
Entry entry(QStringView name);

} // namespace Tactiko::Fuzz
