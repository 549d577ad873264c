// The element buttons: the main groups as in the periodic table, the d-block below them and
// the special codes last. The chosen element stays pressed and is named under the grid.
#pragma once
#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;

namespace orvex::desktop {

class ElementPalette : public QWidget {
    Q_OBJECT
public:
    explicit ElementPalette(QWidget* parent = nullptr);
    int chosen() const { return chosen_; }
    void choose(int code);
    QToolButton* button(int code) const;

signals:
    void elementChosen(int code);

private:
    QButtonGroup* group_;
    QLabel* chosenLabel_;
    int chosen_ = -1;
};

}  // namespace orvex::desktop
