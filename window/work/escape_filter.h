#pragma once

#include <QObject>

// Takes the Escape key from the widget that it watches and says so instead:
// for a dialog that must not close itself on Escape, because what it shows
// decides when it ends. Install it with the widget's installEventFilter;
// Escape pressed anywhere inside the widget arrives here unless a child
// takes it first.
//
// Not copyable (a QObject).
class TEscapeFilter final : public QObject {
    Q_OBJECT

public:
    explicit TEscapeFilter(QObject* parent = nullptr);

signals:
    // Escape was pressed in the watched widget; the key goes no further.
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
