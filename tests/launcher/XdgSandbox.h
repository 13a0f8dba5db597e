#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away freedesktop desktop for real launches, set up before the
// application object exists so that every process started later sees it:
// XDG folders whose default application ("test-opener") for text files,
// folders and https links is a script that writes its arguments to a marker
// file. A second script does the same for programs started directly.
class XdgSandbox
{
public:
    bool setUp(QString *error)
    {
        if (!root.isValid())
            return fail(error, "no temporary folder");
        for (const char *tool : {"xdg-open", "xdg-mime", "file"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return fail(error, QStringLiteral("%1 is missing (see scripts/packages.sh)").arg(tool));
        }
        for (const char *dir : {"data/applications", "sysdata", "config", "sysconfig", "bin", "markers", "work", "runtime"}) {
            if (!QDir(root.path()).mkpath(dir))
                return fail(error, QStringLiteral("cannot create %1").arg(dir));
        }
        // Written to a temporary name and renamed, so a marker is never seen
        // half written.
        const QByteArray recorder = "#!/bin/sh\n"
                                    "out=\"" + markerPath("%1").toUtf8() + "\"\n"
                                    "{ printf '%s\\0' \"$0\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >\"$out.$$\"\n"
                                    "mv \"$out.$$\" \"$out\"\n";
        // The opener also notes what its standard input is ("opener-input").
        const QByteArray opener = "#!/bin/sh\n"
                                  "out=\"" + markerPath("opener").toUtf8() + "\"\n"
                                  "readlink /proc/$$/fd/0 >\"$out-input.$$\"\n"
                                  "mv \"$out-input.$$\" \"$out-input\"\n"
                                  "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >\"$out.$$\"\n"
                                  "mv \"$out.$$\" \"$out\"\n";
        // A terminal emulator that records the option it was given and runs
        // the rest as the command, in place of whatever the machine has.
        const QByteArray terminal = "#!/bin/sh\n"
                                    "option=$1\n"
                                    "shift\n"
                                    "LAUNCH_PROBE_TERMINAL=\"$option\" exec \"$@\"\n";
        if (!writeExecutable(binPath("terminal"), terminal)
            || !writeExecutable(binPath("opener"), opener)
            || !writeExecutable(binPath("recorder"), QByteArray(recorder).replace("%1", "program")))
            return fail(error, "cannot write the helper scripts");
        programScript = QByteArray(recorder).replace("%1", "program");

        if (!write(root.filePath("data/applications/test-opener.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Test Opener\nExec=" + binPath("opener").toUtf8()
                       + " %f\n")
            || !write(root.filePath("config/mimeapps.list"),
                      "[Default Applications]\n"
                      "text/plain=test-opener.desktop\n"
                      "image/png=test-opener.desktop\n"
                      "image/jpeg=test-opener.desktop\n"
                      "inode/directory=test-opener.desktop\n"
                      "x-scheme-handler/https=test-opener.desktop\n"
                      "text/markdown=term-editor.desktop\n"))
            return fail(error, "cannot write the desktop files");

        qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
        // The system folders stay for the MIME database; the defaults of
        // XDG_CONFIG_HOME come before any of theirs.
        qputenv("XDG_DATA_DIRS", root.filePath("sysdata").toUtf8() + ":/usr/local/share:/usr/share");
        qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", root.filePath("sysconfig").toUtf8());
        qputenv("TERMINAL", binPath("terminal").toUtf8());
        qputenv("LAUNCH_PROBE_OUT", markerPath("probe").toUtf8());
        // The plain freedesktop way, whatever desktop the machine runs.
        qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
        QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root.filePath("runtime").toUtf8());
        for (const char *name : {"DESKTOP_SESSION", "XDG_SESSION_DESKTOP", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG",
                                 "BROWSER"})
            qunsetenv(name);
        // Anything a shell would run by mistake lands here, where it is seen.
        QDir::setCurrent(root.filePath("work"));
        return true;
    }

    QString path() const { return root.path(); }
    QString filePath(const QString &relative) const { return root.filePath(relative); }
    QString binPath(const QString &name) const { return root.filePath("bin/" + name); }
    QString markerPath(const QString &name) const { return root.filePath("markers/" + name); }
    QString workPath() const { return root.filePath("work"); }

    // A shell script that records its own path and its arguments as the
    // marker "program".
    QByteArray programScript;

    // The arguments a helper recorded, or an empty list while there is no marker.
    QStringList marker(const QString &name) const
    {
        QFile f(markerPath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        const QList<QByteArray> parts = f.readAll().split('\0');
        for (int i = 0; i + 1 < parts.size(); ++i)
            out << QString::fromUtf8(parts.at(i));
        return out;
    }
    void clearMarkers() const
    {
        QDir markers(root.filePath("markers"));
        for (const QString &name : markers.entryList(QDir::Files))
            markers.remove(name);
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    static bool writeExecutable(const QString &path, const QByteArray &bytes)
    {
        return write(path, bytes)
               && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup);
    }

private:
    static bool fail(QString *error, const QString &text)
    {
        *error = text;
        return false;
    }

    QTemporaryDir root;
};
