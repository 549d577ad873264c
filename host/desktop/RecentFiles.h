// The files opened or saved last (or other texts used last), newest first, kept in the user's
// settings.
#pragma once
#include <QString>
#include <QStringList>

namespace orvex::desktop {

class RecentFiles {
public:
    static constexpr int kMax = 8;
    // key: where in the settings (tests use their own).
    // paths: the entries are files, kept as absolute paths; else texts kept as they are.
    explicit RecentFiles(QString key = QStringLiteral("recentFiles"), bool paths = true);
    void add(const QString& path);
    void remove(const QString& path);
    QStringList list() const { return paths_; }

private:
    void store() const;
    QString key_;
    bool files_;
    QStringList paths_;
};

}  // namespace orvex::desktop
