// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hpiarchive.h"

#include <QFile>

#include <algorithm>
#include <functional>

// The decoders of an archive entry's data, for HpiArchive.

namespace Tactiko {

/// Archive scrambling: every byte from the directory on is XORed with a key
/// byte and the low byte of its own file offset, so any slice can be undone
/// on its own once its offset is known.
class HpiScrambling
{
public:
    explicit HpiScrambling(quint8 x)
        : m_on(x != 0)
    {
        for (int j = 0; j < 512; ++j)
            m_pattern[j] = uchar(x ^ (j & 0xFF));
    }

    void apply(uchar *data, qsizetype size, quint64 offset) const
    {
        if (!m_on)
            return;
        // The pattern repeats every 256 bytes, so each run of 256 starts at
        // the same phase; the inner loop is plain enough to vectorise.
        const uchar *pattern = m_pattern + (offset & 0xFF);
        while (size > 0) {
            const qsizetype run = std::min<qsizetype>(size, 256);
            for (qsizetype i = 0; i < run; ++i)
                data[i] ^= pattern[i];
            data += run;
            size -= run;
        }
    }

private:
    bool m_on;
    uchar m_pattern[512];
};

/// Takes the unpacked bytes of an entry piece by piece, in order; returns
/// false, with `why` set, to stop.
using HpiSink = std::function<bool(const uchar *data, qsizetype size, QString *why)>;

/// Passes a stored entry's data to `sink` in pieces of at most a chunk.
bool decodeStoredEntry(QFile &file, const HpiEntry &entry, const HpiScrambling &scrambling, const HpiSink &sink,
    QString *why, HpiFault &fault);

/// Unpacks a chunked (LZ77 or zlib) entry chunk by chunk, checking each
/// chunk's header, sizes and checksum, and passes each chunk's bytes to
/// `sink`. At most one chunk is held in memory, in buffers kept per thread.
bool decodeChunkedEntry(QFile &file, qint64 fileSize, const HpiEntry &entry, const HpiScrambling &scrambling,
    const HpiSink &sink, QString *why, HpiFault &fault);

} // namespace Tactiko
