#pragma once

// Damage put into a TIFF by hand, for the tests of pages that a file with a
// broken chain or a wrong entry must give: classic little-endian TIFFs, as
// libtiff's tools write them on this machine.

#include <QByteArray>
#include <QList>
#include <QTest>
#include <QtEndian>

// Where each directory is, in the order of the chain (at most 100).
inline QList<quint32> Directories(const QByteArray& tiff) {
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(tiff.constData() + at); };
    QList<quint32> offsets;
    for (quint32 at = u32(4); at != 0 && at + 2 <= tiff.size() && offsets.size() < 100;
         at = u32(at + 2 + 12 * qFromLittleEndian<quint16>(tiff.constData() + at)))
        offsets << at;
    return offsets;
}

// Makes directory index (from 0) link to the directory at offset.
inline void Relink(QByteArray& tiff, int index, quint32 offset) {
    const quint32 at = Directories(tiff)[index];
    const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + at);
    qToLittleEndian(offset, tiff.data() + at + 2 + 12 * entries);
}

// Sets the one value of entry tag of directory index, a SHORT or LONG held
// in the entry itself.
inline void SetEntry(QByteArray& tiff, int index, quint16 tag, quint32 value) {
    const quint32 at = Directories(tiff)[index];
    const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + at);
    for (quint16 k = 0; k < entries; ++k) {
        char* entry = tiff.data() + at + 2 + 12 * k;
        if (qFromLittleEndian<quint16>(entry) != tag) continue;
        if (qFromLittleEndian<quint16>(entry + 2) == 3) qToLittleEndian(static_cast<quint16>(value), entry + 8);
        else qToLittleEndian(value, entry + 8);
        return;
    }
    QFAIL("no such entry");
}
