// The raw event lines, for people who script the plug-in.
#pragma once
#include <QDockWidget>

class QPlainTextEdit;

namespace orvex::desktop {

class EventLog : public QDockWidget {
    Q_OBJECT
public:
    // Older lines go first beyond this many.
    static constexpr int kMaxLines = 2000;
    explicit EventLog(QWidget* parent = nullptr);
    void append(const QString& line);
    QString text() const;
    void setVisible(bool visible) override;

private:
    QPlainTextEdit* view_;
    bool fontSet_ = false;
};

}  // namespace orvex::desktop
