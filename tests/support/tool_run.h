#pragma once

// Runs another program the tests make their files with (libtiff's tools,
// say), in folder: true once it ended well; else false, its output logged.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

inline bool RunTool(const QString& folder, const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) return true;
    qWarning("%s failed: %s", qPrintable(program), tool.readAll().constData());
    return false;
}
