// The files opened or saved last, newest first, kept in the user's settings.
#pragma once
#include <QString>
#include <QStringList>

namespace orvex::desktop {

class RecentFiles {
public:
    static constexpr int kMax = 8;
    // key: where in the settings (tests use their own).
    explicit RecentFiles(QString key = QStringLiteral("recentFiles"));
    void add(const QString& path);
    void remove(const QString& path);
    QStringList list() const { return paths_; }

private:
    void store() const;
    QString key_;
    QStringList paths_;
};

}  // namespace orvex::desktop
