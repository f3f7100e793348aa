// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessMemory.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>

namespace torvix::test {
namespace {

// VmRSS of /proc/<pid>/status, in bytes; 0 for a process that is gone.
qint64 ResidentBytesOf(const QString& pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

// The parent of each process, from the fourth field of /proc/<pid>/stat (after the name, which
// is in parentheses and may hold blanks).
QMap<QString, QString> Parents() {
    QMap<QString, QString> parents;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) {
            parents.insert(pid, QString::fromLatin1(fields[1]));
        }
    }
    return parents;
}

} // namespace

ResidentMemory ResidentMemoryNow() {
    const QString self = QString::number(::getpid());
    ResidentMemory memory;
    memory.main = ResidentBytesOf(self);
    const QMap<QString, QString> parents = Parents();
    QList<QString> family{self};
    for (qsizetype i = 0; i < family.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == family[i]) {
                family.append(it.key());
                memory.helpers += ResidentBytesOf(it.key());
            }
        }
    }
    return memory;
}

} // namespace torvix::test
